"""The library's implementations as the package uses them: the one
BVID_IMPLEMENTATION names, an error for a name it cannot use, and the same
results from each, arrays converted in bulk included."""

import json
import os
import subprocess
import sys

import numpy as np
import pytest

import bvid
from bvid_test_data import known_pairs

AVAILABLE = [each.name for each in bvid.implementations() if each.available]
NOT_AVAILABLE = [each.name for each in bvid.implementations() if not each.available]


def run_python(program, implementation):
    """Runs a program of Python with BVID_IMPLEMENTATION set (None: unset)."""
    environment = {key: value for key, value in os.environ.items() if key != "BVID_IMPLEMENTATION"}
    if implementation is not None:
        environment["BVID_IMPLEMENTATION"] = implementation
    return subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, env=environment, timeout=300)


def test_every_implementation_is_listed_in_the_order_of_choice():
    names = [each.name for each in bvid.implementations()]
    assert names == ["avx512", "avx2", "neon", "fallback"]
    assert AVAILABLE[-1] == "fallback" and bvid.implementations()[-1].available
    assert all(isinstance(each, bvid.Implementation) and each.description for each in bvid.implementations())


@pytest.mark.parametrize("setting", [None, ""])
def test_without_a_name_the_first_available_is_used(setting):
    run = run_python("import bvid; print(bvid.implementation())", setting)
    assert (run.returncode, run.stdout, run.stderr) == (0, AVAILABLE[0] + "\n", "")


# "\udcff": the byte 0xff, which is no UTF-8, as os.environ holds it.
@pytest.mark.parametrize("name", ["avx3", "AVX2", " fallback", "fallback ", "fallback,avx2", "\udcff", "avx\u00e9",
                                  *NOT_AVAILABLE])
def test_a_name_it_cannot_use_fails_the_import_and_lists_the_names(name):
    run = run_python("import bvid", name)
    assert run.returncode == 1
    last_line = run.stderr.splitlines()[-1]
    assert last_line.startswith("ImportError: BVID_IMPLEMENTATION: "), run.stderr
    shown = name.encode("utf-8", "surrogateescape").decode("utf-8", "backslashreplace")
    assert f'"{shown}"' in last_line
    assert last_line.endswith(f"(available here: {', '.join(AVAILABLE)})")


# Conversions whose results each implementation prints, as JSON: arrays of
# several layouts (converted in bulk, or by the general reading for the
# others), lists, and single values, with bad and edge values among good ones.
CONVERSIONS = r"""
import json, sys
import numpy as np
import bvid

def single(convert, value):
    try:
        return convert(value)
    except bvid.InvalidIdError:
        return None

def masked(result):
    return [None if bad else value for value, bad in zip(result.data.tolist(), np.ma.getmaskarray(result).tolist())]

def raised(convert, values):
    try:
        convert(values)
    except bvid.InvalidIdError as error:
        return [str(error), error.reason, error.index]

pairs = json.loads(sys.stdin.read())
rng = np.random.default_rng(51)
numbers = [number for number, _ in pairs] + [0, 1, bvid.MAX_AID, bvid.MAX_AID + 1, 2**63 - 1, -1, -2**63]
numbers += rng.integers(0, bvid.MAX_AID + 1, 5000).tolist() + rng.integers(-2**63, 2**63 - 1, 100).tolist()
signed = np.array(numbers, dtype=np.int64)
texts = [bv for _, bv in pairs] + ["bv17x411w7KC", "bV17x411w7KC", "BV17x411w7Kc", "BV1zzzzzzzzz", "BV17x411w7K",
                                   "BV17x411w7K\u0143", "BV17x411w7\u0143C", "\u0142V17x411w7KC", "BV17x411w7K\0",
                                   "BV0xxxxxxxxx", "", " BV17x411w7K"]
texts += bvid.encode_many(rng.integers(0, bvid.MAX_AID + 1, 5000)).tolist()
ids = np.array(texts, dtype="U12")

print(json.dumps({
    "implementation": bvid.implementation(),
    "encode": [single(bvid.encode, number) for number in numbers],
    "int64": masked(bvid.encode_many(signed, errors="none")),
    "int32, swapped": masked(bvid.encode_many(signed.astype(">i4"), errors="none")),
    "uint16": masked(bvid.encode_many(signed.astype(np.uint16), errors="none")),
    "strided": masked(bvid.encode_many(signed[::3], errors="none")),
    "unaligned": masked(bvid.encode_many(np.frombuffer(b"\0" + signed.tobytes(), np.int64, offset=1), errors="none")),
    "list": bvid.encode_many(numbers, errors="none"),
    "int32 single": [single(bvid.encode, int(number)) for number in signed.astype(">i4")],
    "uint16 single": [single(bvid.encode, int(number)) for number in signed.astype(np.uint16)],
    "decode": [single(bvid.decode, text) for text in ids.tolist()],
    "U12": masked(bvid.decode_many(ids, errors="none")),
    "U12, swapped": masked(bvid.decode_many(ids.astype(">U12"), errors="none")),
    "U13": masked(bvid.decode_many(ids.astype("U13"), errors="none")),
    "U12, strided": masked(bvid.decode_many(ids[::2], errors="none")),
    "S12": masked(bvid.decode_many(np.char.encode(ids, "utf-8").astype("S12"), errors="none")),
    "S12 single": [single(bvid.decode, text.decode("utf-8", "replace")) for text in
                   np.char.encode(ids, "utf-8").astype("S12").tolist()],
    "str list": bvid.decode_many(ids.tolist(), errors="none"),
    "raised by encode": raised(bvid.encode_many, signed),
    "raised by decode": raised(bvid.decode_many, ids),
    "raised by encode, list": raised(bvid.encode_many, numbers),
    "raised by decode, list": raised(bvid.decode_many, ids.tolist()),
}))
"""


def conversions_with(implementation):
    environment = {**os.environ, "BVID_IMPLEMENTATION": implementation}
    run = subprocess.run([sys.executable, "-c", CONVERSIONS], input=json.dumps(known_pairs()), capture_output=True,
                         text=True, env=environment, timeout=300)
    assert run.returncode == 0, run.stderr
    return json.loads(run.stdout)


@pytest.fixture(scope="module")
def results():
    return {name: conversions_with(name) for name in AVAILABLE}


@pytest.mark.parametrize("name", AVAILABLE)
def test_each_layout_converts_as_the_single_functions(results, name):
    got = results[name]
    assert got["implementation"] == name
    pairs = known_pairs()
    assert got["int64"][: len(pairs)] == [bv for _, bv in pairs]
    assert got["U12"][: len(pairs)] == [number for number, _ in pairs]
    for layout in ("int64", "unaligned", "list"):
        assert got[layout] == got["encode"], layout
    assert got["strided"] == got["encode"][::3]
    assert got["int32, swapped"] == got["int32 single"]
    assert got["uint16"] == got["uint16 single"]
    for layout in ("U12", "U12, swapped", "U13", "str list"):
        assert got[layout] == got["decode"], layout
    assert got["U12, strided"] == got["decode"][::2]
    assert got["S12"] == got["S12 single"]
    # The first bad element is reported, the same way for arrays and lists.
    first_bad_number = got["encode"].index(None)
    assert got["raised by encode"][2] == first_bad_number == got["raised by encode, list"][2]
    assert got["raised by encode"] == got["raised by encode, list"]
    first_bad_id = got["decode"].index(None)
    assert got["raised by decode"][2] == first_bad_id
    assert got["raised by decode"] == got["raised by decode, list"]


def test_each_implementation_gives_the_same_results(results):
    reference = {key: value for key, value in results["fallback"].items() if key != "implementation"}
    for name in AVAILABLE:
        assert {key: value for key, value in results[name].items() if key != "implementation"} == reference, name
