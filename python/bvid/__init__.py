"""AV numbers and BV ids of bilibili videos, converted exactly.

Every id the site uses today: AV numbers 0 to MAX_AID (2**51 - 1) and their
twelve-character BV ids. The conversions are those of the C++ library bvid
(and of its command-line tool bvconv)::

    >>> import bvid
    >>> bvid.encode(170001)
    'BV17x411w7KC'
    >>> bvid.decode("BV17x411w7KC")
    170001
    >>> bvid.encode_many(range(3))
    ['BV1xx411c7mX', 'BV1xx411c7mQ', 'BV1xx411c7mD']
"""

from ._core import (
    MAX_AID as MAX_AID,
    __version__ as __version__,
    convert_text as convert_text,
    decode as decode,
    decode_many as decode_many,
    encode as encode,
    encode_many as encode_many,
    parse as parse,
)

__all__ = [
    "MAX_AID",
    "convert_text",
    "decode",
    "decode_many",
    "encode",
    "encode_many",
    "parse",
]
