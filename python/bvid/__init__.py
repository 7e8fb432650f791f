"""AV numbers and BV ids of bilibili videos, converted exactly.

Every id the site uses today: AV numbers 0 to MAX_AID (2**51 - 1) and their
twelve-character BV ids. The conversions are those of the C++ library bvid
(and of its command-line tool bvconv), compiled into the extension module
bvid._bvid; the functions here are ordinary Python functions around it, so
they pickle by reference and have signatures::

    >>> import bvid
    >>> bvid.encode(170001)
    'BV17x411w7KC'
    >>> bvid.decode("BV17x411w7KC")
    170001
    >>> bvid.parse("https://www.bilibili.com/video/av170001/?p=2")
    170001
    >>> bvid.encode_many(range(3))
    ['BV1xx411c7mX', 'BV1xx411c7mQ', 'BV1xx411c7mD']

The batch functions take NumPy arrays of any shape and pandas columns too,
and give NumPy arrays of the same shape, with no Python object made per
element.
"""

import sys
from typing import TYPE_CHECKING, Any, Final, Iterable, List, Literal, NamedTuple, Optional, SupportsIndex, Tuple, Union, overload

from . import _bvid

if TYPE_CHECKING:
    import numpy
    import numpy.typing
    import pandas

__all__ = [
    "MAX_AID",
    "FoundId",
    "Implementation",
    "InvalidIdError",
    "convert_text",
    "decode",
    "decode_many",
    "encode",
    "encode_many",
    "find_all",
    "implementation",
    "implementations",
    "parse",
    "parse_many",
]

MAX_AID: Final[int] = _bvid.MAX_AID
"""The largest AV number with a BV id: 2**51 - 1."""

__version__: Final[str] = _bvid.VERSION


class InvalidIdError(ValueError):
    """A value that has no conversion: a number without a BV id, a text that
    is no id, a missing value. ``reason`` says why ("a negative number", "not
    a real BV id"); ``index`` is the element's index for the batch functions
    (in the flattened array for an array of more than one dimension), None for
    a single value. It pickles, so it comes back from a process pool whole.

        >>> try:
        ...     decode_many(["BV17x411w7KC", "BV1zzzzzzzzz"])
        ... except InvalidIdError as error:
        ...     print(error.index, error.reason)
        1 not a real BV id
    """

    def __init__(self, message: str, reason: str = "", index: Optional[int] = None) -> None:
        super().__init__(message)
        self.reason = reason
        self.index = index

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.args[0], self.reason, self.index))


def encode(aid: SupportsIndex) -> str:
    """The BV id of an AV number.

    Raises InvalidIdError (a ValueError) for a number below 0 or above
    MAX_AID, TypeError for
    anything that is not an int (bools and floats included; NumPy integers
    are ints).

        >>> encode(170001)
        'BV17x411w7KC'
    """
    return _bvid.encode(aid)


def decode(bvid: str) -> int:
    """The AV number of a BV id: "BV" in any case, then "1" and nine symbols
    (case-sensitive). Nothing else, not even white space, is part of the id.

    Raises InvalidIdError (a ValueError) for a text that is no real id, with the reason bvconv
    gives; TypeError for anything that is not a str.

        >>> decode("bv17x411w7KC")
        170001
    """
    return _bvid.decode(bvid)


def parse(text: str) -> int:
    """The AV number of any form bvconv reads in line mode: a number
    ("170001"), an AV number ("av170001", "AV170001"), a BV id, or a link to a
    video page on bilibili.com or one of its subdomains. White space around it
    is ignored.

    Raises InvalidIdError (a ValueError), with the reason, for anything
    else; TypeError for
    anything that is not a str.

        >>> parse("https://m.bilibili.com/video/BV17x411w7KC?p=2")
        170001
    """
    return _bvid.parse(text)


# The batch functions' element types: a str is no iterable of numbers.
Number = Union[SupportsIndex, float, None]


def _as_array(values: object) -> "Optional[Tuple[numpy.ndarray[Any, Any], Optional[numpy.ndarray[Any, Any]]]]":
    """A NumPy array (of any subclass: matrix, memmap, ...), masked array, or
    pandas Series, Index or extension array as its data (a plain ndarray)
    and its mask of missing elements; None for anything else. TypeError for
    a NumPy scalar."""
    np = sys.modules.get("numpy")
    if np is None:  # then it is no array
        return None
    pd = sys.modules.get("pandas")
    if pd is not None and isinstance(values, (pd.Series, pd.Index, pd.api.extensions.ExtensionArray)):
        numpy_dtype = getattr(values.dtype, "numpy_dtype", None)
        if numpy_dtype is not None and numpy_dtype.kind in "iuf":  # pandas' nullable Int64, Float64, ...
            return np.asarray(values.to_numpy(dtype=numpy_dtype, na_value=0)), np.asarray(values.isna())
        return np.asarray(values.to_numpy()), None
    if isinstance(values, np.generic) and not isinstance(values, (str, bytes)):
        # One value, not many (a datetime64 would be read as its eight bytes).
        raise TypeError(f"an iterable expected, not a single numpy.{type(values).__name__}")
    if isinstance(values, np.ma.MaskedArray):
        return np.asarray(np.ma.getdata(values)), np.asarray(np.ma.getmaskarray(values))
    if isinstance(values, np.ndarray):
        return np.asarray(values), None
    return None


# The kinds of array each conversion reads (NumPy's dtype.kind), and what it
# says it expected of any other: integers and floats for AV numbers, str and
# bytes for texts, and objects (each element read as a list's would be).
_NUMBERS = ("iufO", "numbers expected for AV numbers")
_BV_IDS = ("USO", "str expected for BV ids")
_IDENTIFIERS = ("USO", "str expected for identifiers")


def _as_float64(data: "numpy.ndarray[Any, Any]") -> "numpy.ndarray[Any, Any]":
    """Floats of another width (float16, long double) as float64, each
    keeping whether it is a whole number: a long double whose fraction
    float64 cannot hold (1 + 2**-60) becomes the next float64 towards it,
    which has one, where rounding would have made it whole."""
    import numpy as np

    rounded = data.astype(np.float64)
    inexact = rounded != data  # NaN stays NaN
    if inexact.any():
        towards = np.where(data > rounded, np.inf, -np.inf)
        rounded[inexact] = np.nextafter(rounded, towards)[inexact]
    return rounded


def _checked_out(out: Any, data: "numpy.ndarray[Any, Any]", dtype: str) -> Any:
    """The array out, for writing the results of data into: TypeError unless
    it is a NumPy array of the result's dtype, ValueError unless it has
    data's shape, is contiguous and writeable, and shares no memory with it."""
    import numpy as np

    if type(out) is not np.ndarray or out.dtype != np.dtype(dtype):
        raise TypeError(f"out must be a numpy.ndarray of dtype {np.dtype(dtype)}, not {_described(out)}")
    if out.shape != data.shape:
        raise ValueError(f"out has shape {out.shape}, not the input's {data.shape}")
    if not out.flags.c_contiguous or not out.flags.writeable:
        raise ValueError("out must be C-contiguous and writeable")
    if np.shares_memory(out, data):
        raise ValueError("out shares memory with the input")
    return out.reshape(-1)


def _described(value: object) -> str:
    dtype = getattr(value, "dtype", None)
    return f"{type(value).__name__} of dtype {dtype}" if dtype is not None else type(value).__name__


def _convert_array(convert: Any, data: "numpy.ndarray[Any, Any]", mask: "Optional[numpy.ndarray[Any, Any]]", errors: str, reads: Tuple[str, str], *how: Any, out: Any = None, out_dtype: str = "") -> Any:
    """convert (a function of bvid._bvid) applied to an array of any shape,
    0-dimensional included: the result has the same shape, masked where bad
    with errors="none", written into out when given. TypeError for an array
    of a kind it does not read."""
    import numpy as np

    kinds, expected = reads
    if data.dtype.kind not in kinds:
        raise TypeError(f"an array of {expected}, not one of dtype {data.dtype}")
    flat_out = None if out is None else _checked_out(out, data, out_dtype)
    if data.dtype.kind == "f" and data.dtype.itemsize not in (4, 8):
        data = _as_float64(data)
    result, bad = convert(data.reshape(-1), None if mask is None else mask.reshape(-1), errors, *how, flat_out)
    result = out if out is not None else result.reshape(data.shape)
    if bad is None:
        return result
    return np.ma.MaskedArray(result, mask=bad.reshape(data.shape))


@overload
def encode_many(aids: "numpy.ndarray[Any, Any]", errors: Literal["raise"] = "raise", *, out: "Optional[numpy.ndarray[Any, Any]]" = None) -> "numpy.typing.NDArray[numpy.str_]": ...
@overload
def encode_many(aids: "numpy.ndarray[Any, Any]", errors: Literal["none"], *, out: "Optional[numpy.ndarray[Any, Any]]" = None) -> "numpy.ma.MaskedArray[Any, numpy.dtype[numpy.str_]]": ...
@overload
def encode_many(aids: Iterable[Number], errors: Literal["raise"] = "raise") -> List[str]: ...
@overload
def encode_many(aids: Iterable[Number], errors: Literal["none"]) -> List[Optional[str]]: ...
@overload
def encode_many(aids: Iterable[Number], errors: str) -> Any: ...
def encode_many(aids: Iterable[Number], errors: str = "raise", *, out: "Optional[numpy.ndarray[Any, Any]]" = None) -> Any:
    """The BV ids of many AV numbers.

    A NumPy array of any shape, 0-dimensional included (of integers of any
    width, of floats, or of objects), a masked array, or a pandas Series,
    Index or extension array gives a NumPy array of str (dtype U12) of the
    same shape, with no Python object made per element; an array of any
    other dtype (bool, complex, str, datetime64, structured) raises TypeError,
    and so does a NumPy scalar. Any other iterable (of ints, floats or missing
    values), or a buffer such as array.array, gives a list. The conversion
    runs without holding the GIL.

    A float that holds a whole number converts (pandas keeps integers with
    gaps as floats); one with a fraction is an error. None, NaN, pandas.NA and
    masked elements are missing values.

    errors="raise": a bad or missing element raises InvalidIdError naming its
    index. errors="none": it gives None in a list, a masked element (an empty
    str under the mask) in an array (a numpy.ma.MaskedArray).
    An element of another type (a str, a bool) raises TypeError in both modes.

    out: for an array, a C-contiguous NumPy array of dtype U12 and the
    input's shape to write the ids into, which is then returned (wrapped in
    a masked array with errors="none"): a caller converting many arrays
    reuses it instead of a new array each time. After an error its contents
    are unspecified.

        >>> encode_many([170001, -1, None, 2.0], errors="none")
        ['BV17x411w7KC', None, None, 'BV1xx411c7mD']
        >>> import numpy as np
        >>> encode_many(np.array([[170001], [2]]))
        array([['BV17x411w7KC'],
               ['BV1xx411c7mD']], dtype='<U12')
        >>> encode_many(np.array([170001.0, np.nan, 1.5]), errors="none")
        masked_array(data=['BV17x411w7KC', --, --],
                     mask=[False,  True,  True],
               fill_value='N/A',
                    dtype='<U12')
    """
    array = _as_array(aids)
    if array is not None:
        return _convert_array(_bvid.encode_array, *array, errors, _NUMBERS, out=out, out_dtype="U12")
    if out is not None:
        raise TypeError("out is for an array of AV numbers, not for " + _described(aids))
    return _bvid.encode_list(aids, errors)


def _read_many(texts: Any, errors: str, any_form: bool, out: Any = None) -> Any:
    array = _as_array(texts)
    if array is not None:
        return _convert_array(_bvid.decode_array, *array, errors, _IDENTIFIERS if any_form else _BV_IDS, any_form,
                              out=out, out_dtype="int64")
    if out is not None:
        raise TypeError("out is for an array of texts, not for " + _described(texts))
    return _bvid.decode_list(texts, errors, any_form)


@overload
def decode_many(bvids: "numpy.ndarray[Any, Any]", errors: Literal["raise"] = "raise", *, out: "Optional[numpy.ndarray[Any, Any]]" = None) -> "numpy.typing.NDArray[numpy.int64]": ...
@overload
def decode_many(bvids: "numpy.ndarray[Any, Any]", errors: Literal["none"], *, out: "Optional[numpy.ndarray[Any, Any]]" = None) -> "numpy.ma.MaskedArray[Any, numpy.dtype[numpy.int64]]": ...
@overload
def decode_many(bvids: Iterable[Optional[str]], errors: Literal["raise"] = "raise") -> List[int]: ...
@overload
def decode_many(bvids: Iterable[Optional[str]], errors: Literal["none"]) -> List[Optional[int]]: ...
@overload
def decode_many(bvids: Iterable[Optional[str]], errors: str) -> Any: ...
def decode_many(bvids: Iterable[Optional[str]], errors: str = "raise", *, out: "Optional[numpy.ndarray[Any, Any]]" = None) -> Any:
    """The AV numbers of many BV ids, as decode reads them.

    A NumPy array of any shape, 0-dimensional included (of str (U), of bytes
    (S) or of objects), a masked array, or a pandas Series, Index or
    extension array gives a NumPy int64 array of the same shape, with no
    Python object made per element; an array of any other dtype (numbers,
    datetime64, structured) raises TypeError, and so does a NumPy scalar. Any
    other iterable of strs gives a list. The conversion runs without holding
    the GIL.

    errors="raise": a text that is no real id, or a missing value (None, NaN,
    pandas.NA, masked), raises InvalidIdError naming its index.
    errors="none": it gives None in a list, a masked element (0 under the
    mask) in an array (a numpy.ma.MaskedArray).
    An element of another type raises TypeError in both modes.

    out: for an array, a C-contiguous int64 array of the input's shape to
    write the numbers into, returned as for encode_many.

        >>> decode_many(["BV17x411w7KC", "BV1zzzzzzzzz", None], errors="none")
        [170001, None, None]
        >>> import numpy as np
        >>> decode_many(np.array(["BV17x411w7KC", "BV1xx411c7mD"]))
        array([170001,      2])
    """
    return _read_many(bvids, errors, False, out)


@overload
def parse_many(texts: "numpy.ndarray[Any, Any]", errors: Literal["raise"] = "raise") -> "numpy.typing.NDArray[numpy.int64]": ...
@overload
def parse_many(texts: "numpy.ndarray[Any, Any]", errors: Literal["none"]) -> "numpy.ma.MaskedArray[Any, numpy.dtype[numpy.int64]]": ...
@overload
def parse_many(texts: Iterable[Optional[str]], errors: Literal["raise"] = "raise") -> List[int]: ...
@overload
def parse_many(texts: Iterable[Optional[str]], errors: Literal["none"]) -> List[Optional[int]]: ...
@overload
def parse_many(texts: Iterable[Optional[str]], errors: str) -> Any: ...
def parse_many(texts: Iterable[Optional[str]], errors: str = "raise") -> Any:
    """The AV numbers of many texts in any form parse reads (numbers, AV
    numbers, BV ids, video links): for a column of links. Arrays, lists,
    missing values and errors= as for decode_many.

        >>> parse_many(["https://www.bilibili.com/video/BV17x411w7KC?p=2", "av2", "x"], errors="none")
        [170001, 2, None]
    """
    return _read_many(texts, errors, True)


def convert_text(text: str, to: Optional[Literal["bv", "av"]] = None) -> str:
    """The text with every identifier in it converted where it stands, as
    `bvconv --text` does; every other character is kept. An identifier is "av"
    and a number, or a real BV id, with no ASCII letter or digit right before
    or after it. A bare number is never touched.

    to=None converts each to the other form: a BV id to "av" and its number,
    an AV number to its BV id. to="bv" converts only AV numbers, to="av" only
    BV ids; the others stay as they are. Any other `to` raises ValueError. A
    long text is converted without holding the GIL.

        >>> convert_text("see av170001.")
        'see BV17x411w7KC.'
    """
    return _bvid.convert_text(text, to)


class FoundId(NamedTuple):
    """An identifier that find_all found: ``text[start:end]`` is the id as it
    stands in the text, ``aid`` its AV number, ``form`` "av" for an AV number
    ("av170001") or "bv" for a BV id ("BV17x411w7KC")."""

    start: int
    end: int
    aid: int
    form: Literal["av", "bv"]


def find_all(text: str) -> List[FoundId]:
    """Every identifier in a text, in order, each a FoundId (start, end, aid,
    form): the identifiers convert_text converts, by the same rules, and also
    the BV ids right after "bvid=", which convert_text keeps. start and end
    are indices into the str, so ``text[start:end]`` is the identifier, also
    in a text of Chinese characters, emoji or lone surrogates.

    Raises TypeError for anything that is not a str (bytes included). A long
    text is searched without holding the GIL, in memory that does not grow
    with it (beyond the list returned).

        >>> find_all("视频BV17x411w7KC ?bvid=BV1xx411c7mD av10")
        [FoundId(start=2, end=14, aid=170001, form='bv'), FoundId(start=21, end=33, aid=2, form='bv'), FoundId(start=34, end=38, aid=10, form='av')]
        >>> text = "👍 av170001!"
        >>> [text[found.start:found.end] for found in find_all(text)]
        ['av170001']
    """
    return _bvid.find_all(text, FoundId)


class Implementation(NamedTuple):
    """One of the library's implementations: the same conversions, built for
    a kind of processor ("avx512", "avx2", "neon", "fallback"), with what it
    needs in a few words, and whether this build and processor can run it."""

    name: str
    description: str
    available: bool


def implementations() -> List[Implementation]:
    """Every implementation of the conversions, available here or not, in the
    order of choice: the first available one is used, unless the environment
    variable BVID_IMPLEMENTATION names another when bvid is imported (as for
    bvconv). A name that is none of these, or one not available here, makes
    the import fail with ImportError, which lists the available names. Every
    implementation gives the same results; they differ only in speed.

        >>> implementations()[-1]
        Implementation(name='fallback', description='any processor: portable C++', available=True)
    """
    return _bvid.implementations(Implementation)


def implementation() -> str:
    """The name of the implementation in use.

        >>> implementation() in [each.name for each in implementations() if each.available]
        True
    """
    return _bvid.implementation()
