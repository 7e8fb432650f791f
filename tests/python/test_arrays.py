"""NumPy arrays and pandas columns in and out of the batch functions: the
same shape back, no Python object per element, missing and bad elements."""

import warnings

import numpy as np
import pytest

import bvid
from bvid_test_data import known_pairs

PAIRS = known_pairs()
NUMBERS = np.array([number for number, _ in PAIRS], dtype=np.int64)
IDS = np.array([id_ for _, id_ in PAIRS])


def small(dtype):
    """The known numbers that a dtype holds, as an array of it."""
    limit = np.iinfo(dtype).max if np.dtype(dtype).kind in "iu" else 2 ** (np.finfo(dtype).nmant + 1)
    return np.array([n for n in NUMBERS if n <= limit], dtype=dtype)


@pytest.mark.parametrize(
    "dtype",
    ["int8", "uint8", "int16", ">u2", "int32", "uint32", ">i4", "int64", "uint64", ">i8", "<u8", "intp",
     "float16", "float32", "float64", ">f8", "longdouble"],
)
def test_encode_many_takes_arrays_of_every_number_type(dtype):
    numbers = small(dtype) if np.dtype(dtype).itemsize < 8 or np.dtype(dtype).kind == "f" else NUMBERS.astype(dtype)
    expected = np.array([bvid.encode(int(n)) for n in numbers])
    ids = bvid.encode_many(numbers)
    assert type(ids) is np.ndarray and ids.dtype == np.dtype("U12")
    assert (ids == expected).all()


@pytest.mark.parametrize("shape", [(0,), (len(NUMBERS),), (2, len(NUMBERS)), (2, 1, len(NUMBERS)), (0, 3)])
def test_the_result_has_the_shape_of_the_input(shape):
    numbers = np.resize(NUMBERS, shape)
    ids = bvid.encode_many(numbers)
    assert ids.shape == shape and ids.dtype == np.dtype("U12")
    assert ids.tolist() == np.vectorize(lambda n: bvid.encode(int(n)), otypes=["U12"])(numbers).tolist()
    back = bvid.decode_many(ids)
    assert back.shape == shape and back.dtype == np.int64 and (back == numbers).all()
    assert (bvid.parse_many(ids) == numbers).all()


def test_arrays_that_are_not_contiguous():
    numbers = np.array([NUMBERS, NUMBERS[::-1]])
    for view in (numbers[:, ::2], numbers.T, numbers[::-1, ::-3], np.asfortranarray(numbers)):
        assert (bvid.encode_many(view) == np.vectorize(lambda n: bvid.encode(int(n)))(view)).all()
    ids = np.array([IDS, IDS])
    assert (bvid.decode_many(ids.T[::-1]) == np.array([NUMBERS, NUMBERS]).T[::-1]).all()


@pytest.mark.parametrize(
    "make",
    [
        lambda ids: ids.astype("U12"),
        lambda ids: ids.astype("U40"),
        lambda ids: ids.astype(">U12"),
        lambda ids: ids.astype("S12"),
        lambda ids: ids.astype("S20"),
        lambda ids: ids.astype(object),
    ],
    ids=["U12", "U40", "U12 big-endian", "S12", "S20", "object"],
)
def test_decode_many_takes_str_bytes_and_object_arrays(make):
    numbers = bvid.decode_many(make(IDS))
    assert type(numbers) is np.ndarray and numbers.dtype == np.int64
    assert (numbers == NUMBERS).all()


def test_bad_elements_come_back_masked_with_errors_none():
    numbers = np.array([[170001, -1], [2**51, 2]], dtype=np.int64)
    ids = bvid.encode_many(numbers, errors="none")
    assert isinstance(ids, np.ma.MaskedArray) and ids.shape == (2, 2)
    assert ids.mask.tolist() == [[False, True], [True, False]]
    assert ids.tolist() == [["BV17x411w7KC", None], [None, "BV1xx411c7mD"]]
    texts = np.array(["BV17x411w7KC", "BV1zzzzzzzzz", "", "bv1xx411c7mD", "BV17x411w7K視"])
    back = bvid.decode_many(texts, errors="none")
    assert back.tolist() == [170001, None, None, 2, None] and back.dtype == np.int64
    # Nothing bad: still a masked array, with nothing masked.
    assert not bvid.decode_many(IDS, errors="none").mask.any()


@pytest.mark.parametrize(
    "values, index, message",
    [
        (np.array([1, 2, -3]), 2, "element 2: -3: a negative number"),
        (np.array([[1, 2], [3, 2**51]], dtype=np.uint64), 3, "element 3: 2251799813685248: a number above 2251799813685247"),
        (np.array([1.0, np.nan]), 1, "element 1: a missing value"),
        (np.array([1.0, 2.5]), 1, "element 1: 2.5: not a whole number"),
        (np.ma.MaskedArray([1, 2], mask=[False, True]), 1, "element 1: a missing value"),
        (np.array([1, None], dtype=object), 1, "element 1: a missing value"),
    ],
)
def test_errors_raise_names_the_index_in_the_flattened_array(values, index, message):
    with pytest.raises(bvid.InvalidIdError) as raised:
        bvid.encode_many(values)
    assert str(raised.value) == message and raised.value.index == index
    assert bvid.encode_many(values, errors="none").mask.reshape(-1).tolist() == [i == index for i in range(values.size)]


def test_missing_and_fractional_floats():
    numbers = np.array([170001.0, np.nan, 2.5, 2.0, np.inf, -np.inf, -0.0], dtype=np.float64)
    ids = bvid.encode_many(numbers, errors="none")
    assert ids.tolist() == ["BV17x411w7KC", None, None, "BV1xx411c7mD", None, None, "BV1xx411c7mX"]
    assert bvid.encode_many(numbers.astype(np.float32), errors="none").tolist() == ids.tolist()


@pytest.mark.skipif(np.finfo(np.longdouble).nmant <= np.finfo(np.float64).nmant, reason="long double is float64 here")
def test_long_double_fractions_that_float64_cannot_hold_stay_fractions():
    numbers = np.array([170001, 2, 2**51 - 1, np.nan], dtype=np.longdouble)
    numbers[1] += np.longdouble(2) ** -60
    assert bvid.encode_many(numbers, errors="none").tolist() == ["BV17x411w7KC", None, "BV1aPPTfmvQq", None]
    with pytest.raises(bvid.InvalidIdError, match=r"^element 1: 2\.0000000000000004: not a whole number$"):
        bvid.encode_many(numbers)


def test_masked_arrays_in():
    numbers = np.ma.MaskedArray([170001, 2, 3], mask=[False, True, False])
    assert bvid.encode_many(numbers, errors="none").tolist() == ["BV17x411w7KC", None, bvid.encode(3)]
    texts = np.ma.MaskedArray(["BV17x411w7KC", "BV1xx411c7mD"], mask=[True, False])
    assert bvid.decode_many(texts, errors="none").tolist() == [None, 2]


# Arrays of kinds no batch function reads: each is a TypeError naming the dtype.
NEITHER_NUMBERS_NOR_TEXTS = {
    "bool": np.zeros(3, dtype=bool),
    "complex": np.zeros(3, dtype=np.complex128),
    "datetime64": np.array(["2020-01-01", "NaT"], dtype="datetime64[D]"),
    "timedelta64": np.array([5, 6], dtype="timedelta64[s]"),
    "0-d datetime64": np.array("2020-01-01", dtype="datetime64[D]"),
    "structured": np.zeros(2, dtype=[("aid", "i8")]),
    "structured of str": np.zeros((2, 2), dtype=[("bvid", "U12")]),
    "void": np.zeros(2, dtype="V8"),
}


@pytest.mark.parametrize(
    "values",
    [np.zeros(3, dtype="U12"), np.zeros(3, dtype="S12"), *NEITHER_NUMBERS_NOR_TEXTS.values()],
    ids=["str", "bytes", *NEITHER_NUMBERS_NOR_TEXTS],
)
def test_encode_many_refuses_arrays_of_anything_but_numbers(values):
    with pytest.raises(TypeError, match=r"^an array of numbers expected for AV numbers, not one of dtype "):
        bvid.encode_many(values)


@pytest.mark.parametrize(
    "values",
    [np.zeros(3, dtype=np.int64), np.zeros(3), *NEITHER_NUMBERS_NOR_TEXTS.values()],
    ids=["int64", "float64", *NEITHER_NUMBERS_NOR_TEXTS],
)
def test_decode_many_refuses_arrays_of_anything_but_texts(values):
    for function in (bvid.decode_many, bvid.parse_many):
        with pytest.raises(TypeError, match=r"^an array of str expected for (BV ids|identifiers), not one of dtype "):
            function(values)


@pytest.mark.parametrize(
    "values", [np.array([2.0, "1"], dtype=object), np.array([[1], [True]], dtype=object)], ids=["a str", "a bool"]
)
def test_encode_many_refuses_object_arrays_holding_anything_but_numbers(values):
    with pytest.raises(TypeError, match=r"^element 1: "):
        bvid.encode_many(values)
    with pytest.raises(TypeError, match=r"^element 0: "):
        bvid.decode_many(np.array([b"x", 1], dtype=object))


@pytest.mark.parametrize(
    "value",
    [np.datetime64("2020-01-01"), np.timedelta64(5, "s"), np.int64(170001), np.float64(2.0), np.void(b"\0" * 8)],
    ids=["datetime64", "timedelta64", "int64", "float64", "void"],
)
def test_numpy_scalars_are_single_values_not_many(value):
    # A datetime64 exports its eight bytes as a buffer; they are no numbers.
    for function in (bvid.encode_many, bvid.decode_many, bvid.parse_many):
        with pytest.raises(TypeError, match=r"not (a single )?numpy\."):
            function(value)


def as_ids(numbers):
    """What encode_many gives for numbers of any shape, element by element."""
    flat = [bvid.encode(int(n)) for n in np.asarray(numbers).reshape(-1)]
    return np.array(flat, dtype="U12").reshape(np.shape(numbers))


def matrix(values):
    """An np.matrix, which NumPy warns against but users still have."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PendingDeprecationWarning)
        return np.matrix(values)


SQUARE = np.array([[170001, 2], [3, 2251799813685247]], dtype=np.int64)
SQUARE_IDS = as_ids(SQUARE)

# Arrays of every shape, layout and kind of subclass: each gives the result
# of the shape it has.
ODD_NUMBER_ARRAYS = {
    "0-d": np.array(170001),
    "0-d uint8": np.array(7, dtype=np.uint8),
    "0-d float": np.array(2.0),
    "0-d object": np.array(170001, dtype=object),
    "numpy scalar in a 0-d array": np.asarray(np.int64(170001)),
    "matrix": matrix(SQUARE),
    "matrix row": matrix([170001, 2]),
    "memmap": None,  # made in the test, in a file of its own
    "read-only": np.frombuffer(SQUARE.tobytes(), dtype=np.int64).reshape(2, 2),
    "unaligned": np.frombuffer(b"\0" + SQUARE.tobytes(), dtype=np.int64, offset=1).reshape(2, 2),
    "byte-swapped": SQUARE.astype(">i8"),
    "byte-swapped float32": SQUARE[:, :1].astype(">f4"),
    "Fortran order": np.asfortranarray(SQUARE),
    "negative strides": SQUARE[::-1, ::-1],
    "every other column": np.arange(12, dtype=np.int32).reshape(3, 4)[:, ::2],
    "broadcast (stride 0)": np.broadcast_to(np.int16(5), (3, 2)),
    "transposed 3-d": np.arange(24, dtype=np.uint32).reshape(2, 3, 4).transpose(2, 0, 1),
    "empty": np.zeros(0, dtype=np.int64),
    "empty 0x3": np.zeros((0, 3), dtype=np.int64),
    "empty 3x0": np.zeros((3, 0), dtype=np.uint16),
    "empty 2x0x2 float": np.zeros((2, 0, 2)),
    "empty object": np.zeros((0, 2), dtype=object),
    "empty matrix": matrix(np.zeros((0, 2), dtype=np.int64)),
}


@pytest.mark.parametrize("name", list(ODD_NUMBER_ARRAYS))
def test_arrays_of_every_shape_and_layout_give_results_of_their_shape(name, tmp_path):
    numbers = ODD_NUMBER_ARRAYS[name]
    if numbers is None:
        numbers = np.memmap(tmp_path / "numbers", dtype=np.int64, mode="w+", shape=SQUARE.shape)
        numbers[:] = SQUARE
    expected = as_ids(numbers)
    for errors in ("raise", "none"):
        ids = bvid.encode_many(numbers, errors=errors)
        assert type(ids) is (np.ndarray if errors == "raise" else np.ma.MaskedArray)
        assert ids.shape == np.shape(numbers) and ids.dtype == np.dtype("U12")
        assert (ids == expected).all() and not np.ma.getmaskarray(ids).any()
    for texts in (expected, expected.astype("S12"), expected.astype(object)):
        for function in (bvid.decode_many, bvid.parse_many):
            back = function(texts)
            assert type(back) is np.ndarray and back.shape == expected.shape and back.dtype == np.int64
            assert (back == np.asarray(numbers)).all()


def test_0_d_arrays_of_bad_and_missing_values():
    assert bvid.encode_many(np.array(-1), errors="none").mask.shape == ()
    assert bvid.encode_many(np.array(-1), errors="none").tolist() is None
    assert bvid.decode_many(np.array("BV1zzzzzzzzz"), errors="none").tolist() is None
    assert bvid.encode_many(np.ma.masked_array(5, mask=True), errors="none").tolist() is None
    with pytest.raises(bvid.InvalidIdError, match=r"^element 0: -1: a negative number$") as raised:
        bvid.encode_many(np.array(-1))
    assert raised.value.index == 0
    with pytest.raises(bvid.InvalidIdError, match=r"^element 0: a missing value$"):
        bvid.decode_many(np.array(None, dtype=object))


def test_masked_matrices():
    numbers = np.ma.masked_array(matrix(SQUARE), mask=[[False, True], [False, False]])
    ids = bvid.encode_many(numbers, errors="none")
    assert ids.shape == (2, 2) and ids.mask.tolist() == [[False, True], [False, False]]
    assert ids.tolist() == [[SQUARE_IDS[0, 0], None], SQUARE_IDS[1].tolist()]


def test_bytes_that_are_no_text_get_a_message():
    with pytest.raises(bvid.InvalidIdError, match=r"^element 0: '\\\\xff': not an AV number or BV id$"):
        bvid.decode_many(np.array([b"\xff"]))


def test_lists_and_other_iterables_still_give_lists():
    assert bvid.encode_many(NUMBERS.tolist()) == IDS.tolist()
    assert bvid.decode_many(iter(IDS.tolist())) == NUMBERS.tolist()


def test_parse_many_reads_links_in_arrays_and_lists():
    links = [f"https://www.bilibili.com/video/{id_}/?p=2" for id_ in IDS] + [f"av{n}" for n in NUMBERS]
    expected = NUMBERS.tolist() * 2
    assert bvid.parse_many(links) == expected
    assert bvid.parse_many(np.array(links)).tolist() == expected
    assert bvid.parse_many(["https://evil.com/video/av1", "  av2 "], errors="none") == [None, 2]
    with pytest.raises(bvid.InvalidIdError, match=r"^element 1: ' ': nothing but white space$"):
        bvid.parse_many(["av1", " "])


pd = pytest.importorskip("pandas")


@pytest.mark.parametrize(
    "column, expected",
    [
        (pd.Series([170001, 2], dtype="int64"), ["BV17x411w7KC", "BV1xx411c7mD"]),
        (pd.Series([170001, None, 2]), ["BV17x411w7KC", None, "BV1xx411c7mD"]),  # float64 with NaN
        (pd.Series([170001, None, 2], dtype="Int64"), ["BV17x411w7KC", None, "BV1xx411c7mD"]),
        (pd.Series([170001, pd.NA, 2], dtype="UInt32"), ["BV17x411w7KC", None, "BV1xx411c7mD"]),
        (pd.Series([170001.0, None, 2.5], dtype="Float64"), ["BV17x411w7KC", None, None]),
        (pd.Series([170001, None, pd.NA, 2], dtype=object), ["BV17x411w7KC", None, None, "BV1xx411c7mD"]),
        (pd.Index([170001, 2]), ["BV17x411w7KC", "BV1xx411c7mD"]),
    ],
    ids=["int64", "float64 with NaN", "Int64", "UInt32", "Float64", "object", "Index"],
)
def test_pandas_columns_are_taken_as_their_arrays(column, expected):
    ids = bvid.encode_many(column, errors="none")
    assert isinstance(ids, np.ndarray) and ids.tolist() == expected
    if None in expected:
        with pytest.raises(bvid.InvalidIdError, match=r"^element \d: "):
            bvid.encode_many(column)


@pytest.mark.parametrize(
    "values, expected",
    [
        (pd.array([170001, None, 2], dtype="Int64"), ["BV17x411w7KC", None, "BV1xx411c7mD"]),
        (pd.array([170001.0, None, 2.5], dtype="Float32"), ["BV17x411w7KC", None, None]),
        (pd.arrays.SparseArray([170001, 0, 2]), ["BV17x411w7KC", "BV1xx411c7mX", "BV1xx411c7mD"]),
        (pd.Categorical([170001, 2, 170001]), ["BV17x411w7KC", "BV1xx411c7mD", "BV17x411w7KC"]),
    ],
    ids=["IntegerArray", "FloatingArray", "SparseArray", "Categorical"],
)
def test_pandas_extension_arrays_are_taken_as_arrays(values, expected):
    ids = bvid.encode_many(values, errors="none")
    assert isinstance(ids, np.ndarray) and ids.shape == (len(values),) and ids.tolist() == expected


def test_pandas_extension_arrays_of_texts_and_refused_columns():
    texts = pd.array(["BV17x411w7KC", None, "x"], dtype="string")
    numbers = bvid.decode_many(texts, errors="none")
    assert isinstance(numbers, np.ma.MaskedArray) and numbers.tolist() == [170001, None, None]
    assert bvid.parse_many(pd.Categorical(["av2", "BV17x411w7KC"])).tolist() == [2, 170001]
    with pytest.raises(TypeError, match=r"dtype datetime64\[ns\]$"):
        bvid.encode_many(pd.Series(pd.to_datetime(["2020-01-01"])))
    with pytest.raises(TypeError, match=r"dtype timedelta64\[ns\]$"):
        bvid.encode_many(pd.Series(pd.to_timedelta([5], unit="s")))
    with pytest.raises(TypeError, match=r"^element 0: "):
        bvid.encode_many(pd.array([True, None], dtype="boolean"), errors="none")


def test_pandas_text_columns_and_assigning_the_result():
    frame = pd.DataFrame({"bv": pd.Series(["BV17x411w7KC", None, "BV1xx411c7mD", "x"], dtype="string")})
    numbers = bvid.decode_many(frame["bv"], errors="none")
    frame["av"] = pd.arrays.IntegerArray(numbers.data, numbers.mask)  # a nullable Int64 column
    assert frame["av"].dtype == "Int64"
    assert frame["av"].tolist() == [170001, pd.NA, 2, pd.NA]
    frame["again"] = bvid.encode_many(frame["av"], errors="none")
    assert frame["again"].tolist()[::2] == ["BV17x411w7KC", "BV1xx411c7mD"]
    assert frame["again"].isna().tolist() == [False, True, False, True]


@pytest.mark.parametrize("dtype", ["U12", ">U12", "U60"])
def test_elements_of_str_arrays_beyond_ascii_are_read_whole(dtype):
    # An element that is no id is read as UTF-8 all the same: its reason
    # shows its character, and a link with one in its query still parses.
    texts = np.array(["BV17x411w7KC", "BV17x411w7Ké"], dtype=dtype)
    with pytest.raises(bvid.InvalidIdError, match=r"'BV17x411w7Ké': .*\('é' at index 11\)") as error:
        bvid.decode_many(texts)
    assert error.value.index == 1
    if dtype == "U60":
        links = np.array(["https://www.bilibili.com/video/BV17x411w7KC?t=视频😀", "av2"], dtype=dtype)
        assert bvid.parse_many(links).tolist() == [170001, 2]
