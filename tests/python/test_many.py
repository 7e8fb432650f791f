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

try:
    import pandas as pd
except ImportError:  # the missing value pandas.NA is then left out
    pd = None

import bvid
from bvid_test_data import known_pairs

PAIRS = known_pairs()
PAIRS_INDEX = {number: i for i, (number, _) in enumerate(PAIRS)}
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


def test_integers_of_every_kind_in_an_iterable():
    assert bvid.encode_many([np.int64(170001), np.uint8(2), 1]) == [
        "BV17x411w7KC",
        "BV1xx411c7mD",
        "BV1xx411c7mQ",
    ]
    assert bvid.encode_many(range(3)) == IDS[:3]


@pytest.mark.parametrize("typecode", ["q", "Q", "l", "L", "i", "I", "h", "b", "B"])
def test_array_module_buffers(typecode):
    numbers = [n for n in SMALL if n < 2 ** (8 * array.array(typecode).itemsize - 1)]
    assert bvid.encode_many(array.array(typecode, numbers)) == [bvid.encode(n) for n in numbers]


def test_memoryview_buffers():
    numbers = array.array("q", NUMBERS)
    assert bvid.encode_many(memoryview(numbers)) == IDS
    assert bvid.encode_many(memoryview(numbers.tobytes()).cast("Q")) == IDS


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


def test_negative_buffer_elements():
    with pytest.raises(bvid.InvalidIdError, match=r"^element 2: -3: a negative number$"):
        bvid.encode_many(array.array("b", [1, 2, -3]))
    assert bvid.encode_many(array.array("b", [1, 2, -3]), errors="none") == [IDS[1], IDS[2], None]


def test_buffers_of_more_than_one_dimension_or_of_anything_but_numbers():
    with pytest.raises(ValueError, match="one-dimensional"):
        bvid.encode_many(memoryview(array.array("q", [1, 2, 3, 4])).cast("B").cast("q", (2, 2)))
    with pytest.raises(TypeError, match="format '\\?'"):
        bvid.encode_many(memoryview(b"\x01").cast("?"))


@pytest.mark.parametrize("errors", ["raise", "none"])
def test_encode_many_refuses_elements_that_are_not_numbers_in_both_modes(errors):
    for bad in ("2", True, b"3", np.True_, [1], 1j):
        with pytest.raises(TypeError, match=r"^element 1: an int expected"):
            bvid.encode_many([0, bad, 2], errors=errors)


MISSING = [None, float("nan"), np.nan, np.float32("nan")] + ([pd.NA] if pd else [])


def test_missing_values_in_lists():
    for missing in MISSING:
        assert bvid.encode_many([170001, missing], errors="none") == [IDS[PAIRS_INDEX[170001]], None]
        assert bvid.decode_many(["BV17x411w7KC", missing], errors="none") == [170001, None]
        assert bvid.parse_many(["av170001", missing], errors="none") == [170001, None]
        for function, values in ((bvid.encode_many, [1, 2, missing]), (bvid.decode_many, IDS[:2] + [missing])):
            with pytest.raises(bvid.InvalidIdError, match=r"^element 2: a missing value$") as raised:
                function(values)
            assert raised.value.index == 2 and raised.value.reason == "a missing value"


@pytest.mark.parametrize(
    "value, result, reason",
    [
        (170001.0, "BV17x411w7KC", None),
        (np.float32(2.0), "BV1xx411c7mD", None),
        (2.0**51 - 1, "BV1aPPTfmvQq", None),
        (1.5, None, "1.5: not a whole number"),
        (-1.0, None, "-1: a negative number"),
        (2.0**51, None, "2251799813685248: a number above 2251799813685247"),
        (float("inf"), None, "inf: a number above 2251799813685247"),
    ],
)
def test_float_elements(value, result, reason):
    assert bvid.encode_many([value], errors="none") == [result]
    if reason is None:
        assert bvid.encode_many([value]) == [result]
    else:
        with pytest.raises(bvid.InvalidIdError) as raised:
            bvid.encode_many([0, value])
        assert str(raised.value) == "element 1: " + reason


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


def test_parse_many_names_what_it_reads_in_a_type_error():
    with pytest.raises(TypeError, match=r"^element 1: a str expected for an identifier, not bytes$"):
        bvid.parse_many(["av170001", b"av170001"])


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
    ids = bvid.encode_many(numbers.tolist())
    assert len(set(ids)) == len(ids)
    assert bvid.decode_many(ids) == numbers.tolist()
    assert (bvid.decode_many(bvid.encode_many(numbers)) == numbers).all()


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
        return (bvid.decode_many(ids) == numbers).all() and text.split() == [f"av{n}" for n in numbers]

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
