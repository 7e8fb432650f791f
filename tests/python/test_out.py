"""encode_many and decode_many writing into an array the caller gives (out=)."""

import numpy as np
import pytest

import bvid
from bvid_test_data import known_pairs

PAIRS = known_pairs()
NUMBERS = np.array([number for number, _ in PAIRS], dtype=np.int64)
IDS = np.array([bv for _, bv in PAIRS], dtype="U12")


@pytest.mark.parametrize("convert, values, expected, dtype", [
    (bvid.encode_many, NUMBERS, IDS, "U12"),
    (bvid.decode_many, IDS, NUMBERS, np.int64),
])
def test_the_results_are_written_into_out_and_it_is_returned(convert, values, expected, dtype):
    out = np.empty(len(values), dtype=dtype)
    assert convert(values, out=out) is out
    assert (out == expected).all()
    # Used again for other values: all of them are written.
    assert convert(values[::-1].copy(), out=out) is out
    assert (out == expected[::-1]).all()
    # Of any shape.
    square = np.empty((2, 2), dtype=dtype)
    assert convert(values[:4].reshape(2, 2), out=square) is square
    assert (square == expected[:4].reshape(2, 2)).all()


def test_bad_elements_are_masked_over_out():
    out = np.empty(3, dtype="U12")
    result = bvid.encode_many(np.array([170001, -1, 2]), errors="none", out=out)
    assert np.shares_memory(result.data, out)
    assert result.mask.tolist() == [False, True, False] and out.tolist() == ["BV17x411w7KC", "", "BV1xx411c7mD"]
    numbers = np.empty(2, dtype=np.int64)
    result = bvid.decode_many(np.array(["BV1zzzzzzzzz", "BV17x411w7KC"]), errors="none", out=numbers)
    assert np.shares_memory(result.data, numbers) and result.mask.tolist() == [True, False]
    assert numbers.tolist() == [0, 170001]


def test_a_bad_element_still_raises():
    with pytest.raises(bvid.InvalidIdError) as raised:
        bvid.encode_many(np.array([1, -1]), out=np.empty(2, dtype="U12"))
    assert raised.value.index == 1


def overlapping():
    numbers = np.zeros(24, dtype=np.int64)  # 192 bytes: four ids of 48
    return numbers[:4], numbers.view("U12")


@pytest.mark.parametrize("convert, values, out, error", [
    (bvid.encode_many, NUMBERS, np.empty(len(NUMBERS), dtype="U13"), TypeError),
    (bvid.encode_many, NUMBERS, np.empty(len(NUMBERS), dtype=">U12"), TypeError),
    (bvid.encode_many, NUMBERS, [None] * len(NUMBERS), TypeError),
    (bvid.encode_many, NUMBERS, np.ma.MaskedArray(np.empty(len(NUMBERS), dtype="U12")), TypeError),
    (bvid.encode_many, list(NUMBERS), np.empty(len(NUMBERS), dtype="U12"), TypeError),
    (bvid.encode_many, NUMBERS, np.empty(len(NUMBERS) + 1, dtype="U12"), ValueError),
    (bvid.encode_many, NUMBERS[:4], np.empty((2, 2), dtype="U12"), ValueError),
    (bvid.encode_many, NUMBERS[:4], np.empty(8, dtype="U12")[::2], ValueError),
    (bvid.encode_many, NUMBERS[:4], np.broadcast_to(np.array("x", dtype="U12"), (4,)), ValueError),
    (bvid.encode_many, *overlapping(), ValueError),
    (bvid.decode_many, IDS, np.empty(len(IDS), dtype=np.int32), TypeError),
    (bvid.decode_many, IDS, np.empty(len(IDS), dtype=np.uint64), TypeError),
    (bvid.decode_many, list(IDS), np.empty(len(IDS), dtype=np.int64), TypeError),
    (bvid.decode_many, IDS, np.empty(len(IDS) - 1, dtype=np.int64), ValueError),
])
def test_an_out_that_does_not_fit_is_refused_untouched(convert, values, out, error):
    before = np.array(out, copy=True) if isinstance(out, np.ndarray) else None
    with pytest.raises(error):
        convert(values, out=out)
    if before is not None and out.flags.writeable:
        assert (np.asarray(out) == before).all()
