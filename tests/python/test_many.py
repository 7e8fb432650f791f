"""bvid.encode_many, bvid.decode_many: every kind of input, both error modes,
and the GIL let go while converting (convert_text's too)."""

import array
import os
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import bvid
from bvid_test_data import known_pairs

PAIRS = known_pairs()
NUMBERS = [number for number, _ in PAIRS]
IDS = [id_ for _, id_ in PAIRS]
SMALL = [number for number in NUMBERS if number < 2**31]


@pytest.mark.parametrize(
    "make",
    [list, tuple, iter, lambda values: (value for value in values), lambda values: {v: None for v in values}.keys()],
    ids=["list", "tuple", "iterator", "generator", "dict keys"],
)
def test_any_iterable(make):
    assert bvid.encode_many(make(NUMBERS)) == IDS
    assert bvid.decode_many(make(IDS)) == NUMBERS


def test_empty_input():
    assert bvid.encode_many([]) == []
    assert bvid.decode_many([]) == []
    assert bvid.encode_many(np.array([], dtype=np.int64)) == []


def test_integers_of_every_kind_in_an_iterable():
    assert bvid.encode_many([np.int64(170001), np.uint8(2), 1]) == [
        "BV17x411w7KC",
        "BV1xx411c7mD",
        "BV1xx411c7mQ",
    ]
    assert bvid.encode_many(range(3)) == IDS[:3]


@pytest.mark.parametrize("dtype", ["int64", "uint64", ">i8", "<u8"])
def test_numpy_64_bit_arrays(dtype):
    assert bvid.encode_many(np.array(NUMBERS, dtype=dtype)) == IDS


@pytest.mark.parametrize("dtype", ["int8", "uint8", "int16", ">u2", "int32", "uint32", ">i4", "intp", "uintp"])
def test_numpy_arrays_of_any_integer_width(dtype):
    numbers = [n for n in SMALL if n <= np.iinfo(dtype).max]
    assert bvid.encode_many(np.array(numbers, dtype=dtype)) == [bvid.encode(n) for n in numbers]


def test_numpy_arrays_that_are_not_contiguous():
    numbers = np.array(NUMBERS * 2, dtype=np.int64)
    assert bvid.encode_many(numbers[::2]) == [bvid.encode(int(n)) for n in numbers[::2]]
    assert bvid.encode_many(numbers[::-1]) == IDS[::-1] * 2
    table = np.array([NUMBERS, NUMBERS], dtype=np.uint64)
    assert bvid.encode_many(table[:, 0]) == [IDS[0], IDS[0]]


@pytest.mark.parametrize("typecode", ["q", "Q", "l", "L", "i", "I", "h", "b", "B"])
def test_array_module_buffers(typecode):
    numbers = [n for n in SMALL if n < 2 ** (8 * array.array(typecode).itemsize - 1)]
    assert bvid.encode_many(array.array(typecode, numbers)) == [bvid.encode(n) for n in numbers]


def test_memoryview_buffers():
    numbers = array.array("q", NUMBERS)
    assert bvid.encode_many(memoryview(numbers)) == IDS
    assert bvid.encode_many(memoryview(numbers.tobytes()).cast("Q")) == IDS


def test_numpy_object_arrays_are_read_as_iterables():
    assert bvid.encode_many(np.array(NUMBERS, dtype=object)) == IDS
    assert bvid.encode_many(np.array([1, 2**64, None], dtype=object)[:2], errors="none") == [IDS[1], None]
    with pytest.raises(TypeError, match="^element 2: "):
        bvid.encode_many(np.array([1, 2, None], dtype=object))


def test_negative_and_too_large_array_elements():
    signed = np.array([170001, -1, -(2**63), 2**51, 2**63 - 1], dtype=np.int64)
    assert bvid.encode_many(signed, errors="none") == ["BV17x411w7KC", None, None, None, None]
    with pytest.raises(ValueError, match=r"^element 1: -1: a negative number$"):
        bvid.encode_many(signed)
    unsigned = np.array([2**51 - 1, 2**51, 2**64 - 1, 0], dtype=np.uint64)
    assert bvid.encode_many(unsigned, errors="none") == ["BV1aPPTfmvQq", None, None, "BV1xx411c7mX"]
    with pytest.raises(ValueError, match=r"^element 1: 2251799813685248: a number above 2251799813685247$"):
        bvid.encode_many(unsigned)
    with pytest.raises(ValueError, match=r"^element 2: -3: a negative number$"):
        bvid.encode_many(array.array("b", [1, 2, -3]))


@pytest.mark.parametrize(
    "values",
    [np.zeros(3), np.zeros(3, dtype=np.float32), np.zeros(3, dtype=bool), np.zeros(3, dtype="U12"), array.array("d", [1.0]), np.int64(3)],
    ids=["float64", "float32", "bool", "str", "array d", "0-d"],
)
def test_buffers_of_anything_but_integers(values):
    with pytest.raises(TypeError):
        bvid.encode_many(values)


def test_buffers_of_more_than_one_dimension():
    with pytest.raises(ValueError, match="one-dimensional"):
        bvid.encode_many(np.zeros((2, 2), dtype=np.int64))


def test_encode_many_errors_raise_names_the_first_bad_element():
    with pytest.raises(ValueError, match=r"^element 2: -1: a negative number$"):
        bvid.encode_many([0, 1, -1, 2**51])
    with pytest.raises(ValueError, match=r"^element 3: a number above 2251799813685247$"):
        bvid.encode_many(iter([0, 1, 2, 10**100, -1]))


def test_encode_many_errors_none_gives_none_for_bad_elements():
    assert bvid.encode_many([0, -1, 2**51, 10**100, -(10**100), 170001], errors="none") == [
        "BV1xx411c7mX",
        None,
        None,
        None,
        None,
        "BV17x411w7KC",
    ]


@pytest.mark.parametrize("errors", ["raise", "none"])
def test_encode_many_refuses_elements_that_are_not_ints_in_both_modes(errors):
    for bad in (1.5, "2", None, True, b"3"):
        with pytest.raises(TypeError, match=r"^element 1: an int expected"):
            bvid.encode_many([0, bad, 2], errors=errors)


def test_decode_many_errors_raise_names_the_first_bad_element():
    with pytest.raises(ValueError, match=r"^element 2: 'BV1zzzzzzzzz': not a real BV id$"):
        bvid.decode_many(["BV17x411w7KC", "bv17x411w7KC", "BV1zzzzzzzzz", "x"])
    with pytest.raises(ValueError, match=r"^element 1: 'BV17x411w70C': a character that is not a symbol"):
        bvid.decode_many(iter(["BV17x411w7KC", "BV17x411w70C"]))


def test_decode_many_errors_none_gives_none_for_bad_elements():
    texts = ["BV17x411w7KC", "BV1zzzzzzzzz", "", " BV17x411w7KC", "170001", "\udcff", "bV1aPPTfmvQq"]
    assert bvid.decode_many(texts, errors="none") == [170001, None, None, None, None, None, 2**51 - 1]


def test_decode_many_refuses_elements_that_are_not_strs():
    with pytest.raises(TypeError, match=r"^element 1: a str expected for a BV id, not bytes$"):
        bvid.decode_many(["BV17x411w7KC", b"BV17x411w7KC"], errors="none")
    with pytest.raises(TypeError, match=r"^element 2: a str expected for a BV id, not int$"):
        bvid.decode_many(["BV17x411w7KC", "BV17x411w7KC", 170001])
    # A bad id before the wrong type is the first bad element.
    with pytest.raises(ValueError, match=r"^element 0: "):
        bvid.decode_many(["x", 170001])


def test_decode_many_reads_numpy_str_arrays():
    assert bvid.decode_many(np.array(IDS)) == NUMBERS


def test_a_single_str_is_not_taken_for_many():
    with pytest.raises(TypeError, match="not a single str"):
        bvid.decode_many("BV17x411w7KC")
    with pytest.raises(TypeError, match="not a single str"):
        bvid.encode_many("170001")
    with pytest.raises(TypeError):
        bvid.encode_many(170001)


@pytest.mark.parametrize("function, values", [(bvid.encode_many, [1]), (bvid.decode_many, ["BV17x411w7KC"])])
def test_errors_must_be_raise_or_none(function, values):
    for errors in ("ignore", "Raise", "None", "", "raise "):
        with pytest.raises(ValueError, match="errors must be"):
            function(values, errors=errors)
    with pytest.raises(TypeError):
        function(values, errors=None)


def test_an_iterable_that_fails_passes_its_exception_on():
    def numbers():
        yield 1
        raise RuntimeError("source failed")

    with pytest.raises(RuntimeError, match="source failed"):
        bvid.encode_many(numbers(), errors="none")
    with pytest.raises(RuntimeError, match="source failed"):
        bvid.decode_many((bvid.encode(n) for n in numbers()), errors="none")


def test_many_round_trips_a_range_of_numbers():
    numbers = np.arange(2**51 - 200000, 2**51, dtype=np.uint64)
    ids = bvid.encode_many(numbers)
    assert len(set(ids)) == len(ids)
    assert bvid.decode_many(ids) == numbers.tolist()


def test_other_threads_run_while_converting():
    """With switching between threads left to the threads themselves (a long
    switch interval), a thread that counts and then lets go of the GIL can
    only count during one long call if the call lets go of it too."""
    ids = bvid.encode_many(np.arange(2_000_000, dtype=np.int64))
    numbers = np.arange(2_000_000, dtype=np.int64)
    count = 0
    stop = threading.Event()

    def counter():
        nonlocal count
        while not stop.is_set():
            count += 1
            time.sleep(0)  # lets go of the GIL

    interval = sys.getswitchinterval()
    sys.setswitchinterval(100)
    thread = threading.Thread(target=counter)
    thread.start()
    try:
        progress = {}
        text = " ".join(ids)
        for name, convert, values in (
            ("decode_many", bvid.decode_many, ids),
            ("encode_many", bvid.encode_many, numbers),
            ("convert_text", bvid.convert_text, text),
        ):
            for _ in range(5):  # a busy machine may not run the thread at once
                before = count
                convert(values)
                progress[name] = count - before
                if progress[name]:
                    break
    finally:
        stop.set()
        thread.join()
        sys.setswitchinterval(interval)
    assert all(progress.values()), progress


def test_threads_converting_at_once_get_their_own_results():
    def work(seed):
        numbers = np.arange(seed, seed + 100_000, dtype=np.int64)
        ids = bvid.encode_many(numbers)
        text = bvid.convert_text(" ".join(ids), to="av")
        return bvid.decode_many(ids) == numbers.tolist() and text.split() == [f"av{n}" for n in numbers]

    with ThreadPoolExecutor(max_workers=4) as pool:
        assert all(pool.map(work, range(0, 8_000_000, 1_000_000)))


@pytest.mark.skipif(not os.path.exists("/proc/self/statm"), reason="needs Linux's /proc")
def test_running_out_of_memory_raises_memory_error():
    """Under an address-space limit, what does not fit raises MemoryError and
    the interpreter goes on."""
    program = """
import itertools, resource, sys
import bvid
with open("/proc/self/statm") as statm:
    in_use = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (in_use + 128 * 2**20, resource.RLIM_INFINITY))
attempts = [
    lambda: bvid.encode_many(range(60_000_000)),
    lambda: bvid.decode_many(itertools.repeat("BV17x411w7KC", 60_000_000)),
    lambda: bvid.convert_text("av170001 " * 10_000_000),
]
for attempt in attempts:
    try:
        attempt()
        print("fitted")
    except MemoryError:
        print("MemoryError")
print(bvid.decode_many(["BV17x411w7KC"]))
"""
    run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.split()
    assert lines[:2] == ["MemoryError", "MemoryError"] and lines[2] in ("MemoryError", "fitted")
    assert lines[3] == "[170001]"
