"""bvid.encode, bvid.decode, bvid.parse: results, errors and their reasons."""

import subprocess

import numpy as np
import pytest

import bvid
from bvid_test_data import BVCONV, known_pairs

PAIRS = known_pairs()
NUMBERS = [number for number, _ in PAIRS]
IDS = [bvid_ for _, bvid_ in PAIRS]


@pytest.mark.parametrize("number, expected", PAIRS)
def test_encode_gives_the_known_id(number, expected):
    assert bvid.encode(number) == expected


@pytest.mark.parametrize("number, id_", PAIRS)
def test_decode_gives_the_known_number_for_any_case_of_the_prefix(number, id_):
    for prefix in ("BV", "bv", "Bv", "bV"):
        assert bvid.decode(prefix + id_[2:]) == number


@pytest.mark.parametrize("number, id_", PAIRS)
def test_parse_reads_every_form(number, id_):
    forms = [
        str(number),
        f"av{number}",
        f"AV{number}",
        f"av000{number}",
        id_,
        f" \t{id_}\r\n",
        f"https://www.bilibili.com/video/{id_}/?p=2",
        f"http://m.bilibili.com/video/av{number}#reply",
        f"bilibili.com/video/{id_}",
    ]
    for form in forms:
        assert bvid.parse(form) == number, form


def test_max_aid_is_the_largest_number_with_an_id():
    assert bvid.MAX_AID == 2**51 - 1
    bvid.encode(bvid.MAX_AID)
    with pytest.raises(ValueError):
        bvid.encode(bvid.MAX_AID + 1)


class Index:
    """An integer by __index__ only, as NumPy integers are."""

    def __index__(self):
        return 170001


def test_encode_takes_every_kind_of_integer():
    assert bvid.encode(np.int64(170001)) == "BV17x411w7KC"
    assert bvid.encode(np.uint64(170001)) == "BV17x411w7KC"
    assert bvid.encode(np.int16(2)) == "BV1xx411c7mD"
    assert bvid.encode(Index()) == "BV17x411w7KC"

    class Number(int):
        pass

    assert bvid.encode(Number(170001)) == "BV17x411w7KC"


@pytest.mark.parametrize(
    "number, reason",
    [
        (-1, "-1: a negative number"),
        (np.int64(-5), "-5: a negative number"),
        (-(2**63), "-9223372036854775808: a negative number"),
        (-(2**63) - 1, "a negative number"),
        (-(10**100), "a negative number"),
        (2**51, "2251799813685248: a number above 2251799813685247"),
        (2**64 - 1, "18446744073709551615: a number above 2251799813685247"),
        (2**64, "a number above 2251799813685247"),
        (10**100, "a number above 2251799813685247"),
        # More digits than str() of an int shows.
        pytest.param(10**5000, "a number above 2251799813685247", id="10**5000"),
    ],
)
def test_encode_refuses_numbers_without_an_id(number, reason):
    with pytest.raises(ValueError) as raised:
        bvid.encode(number)
    assert str(raised.value) == reason


@pytest.mark.parametrize("value", [1.0, 170001.0, "170001", "av170001", None, True, False, np.True_, b"1", [1], np.float64(1)])
def test_encode_refuses_what_is_not_an_int(value):
    with pytest.raises(TypeError, match="an int expected"):
        bvid.encode(value)


DECODE_FAILURES = [
    ("BV1zzzzzzzzz", "not a real BV id"),
    ("BV27x411w7KC", "not a real BV id"),
    ("BV17x411w70C", "a character that is not a symbol of BV ids ('0' at index 10)"),
    ("BV1é7x411w7", "a character that is not a symbol of BV ids ('é' at index 3)"),
    ("BV17x411w7Ké", "a character that is not a symbol of BV ids ('é' at index 11)"),
    ("BV17x411w7K", "not an AV number or BV id"),
    ("BV17x411w7KCC", "not an AV number or BV id"),
    ("BV17x411w7K\0", "a character that is not a symbol of BV ids ('\\x00' at index 11)"),
    ("x" * 100, "not an AV number or BV id"),
    ("\udcff", "not an AV number or BV id"),
    ("", "not a BV id"),
    ("170001", "an AV number, not a BV id"),
    ("av170001", "an AV number, not a BV id"),
    (" BV17x411w7KC", "not a BV id alone"),
    ("https://www.bilibili.com/video/BV17x411w7KC", "not a BV id alone"),
]


@pytest.mark.parametrize("text, reason", DECODE_FAILURES)
def test_decode_refuses_what_is_not_a_real_id_and_says_why(text, reason):
    with pytest.raises(ValueError) as raised:
        bvid.decode(text)
    message = str(raised.value)
    assert reason in message
    assert message.startswith(repr(text[:40]))


def test_messages_show_long_texts_shortened():
    with pytest.raises(ValueError) as raised:
        bvid.decode("y" * 10000)
    assert str(raised.value) == repr("y" * 40) + "... (10000 characters): not an AV number or BV id"


@pytest.mark.parametrize("value", [b"BV17x411w7KC", bytearray(b"BV17x411w7KC"), 170001, None, ["BV17x411w7KC"]])
def test_decode_and_parse_refuse_what_is_not_a_str(value):
    with pytest.raises(TypeError, match="a str expected"):
        bvid.decode(value)
    with pytest.raises(TypeError, match="a str expected"):
        bvid.parse(value)


@pytest.mark.parametrize(
    "text, reason",
    [
        ("", "nothing but white space"),
        (" \t\r\n", "nothing but white space"),
        ("hello", "not an AV number or BV id"),
        ("av", "not an AV number or BV id"),
        ("av2251799813685248", "a number above 2251799813685247"),
        ("99999999999999999999999", "a number above 2251799813685247"),
        ("BV1zzzzzzzzz", "not a real BV id"),
        ("https://www.bilibili.com/video/BV17x411w70C", "('0' at index 41)"),
        ("https://evil.com/video/av170001", "not an AV number or BV id"),
        ("https://bilibili.com.evil.com/video/av170001", "not an AV number or BV id"),
        ("https://www.bilibili.com/watch/av170001", "not an AV number or BV id"),
    ],
)
def test_parse_refuses_what_bvconv_refuses(text, reason):
    with pytest.raises(ValueError) as raised:
        bvid.parse(text)
    assert reason in str(raised.value)


@pytest.mark.skipif(not BVCONV, reason="BVCONV (the bvconv program) not given")
@pytest.mark.parametrize(
    "text",
    ["BV1zzzzzzzzz", "BV17x411w70C", "hello", "av2251799813685248", "https://evil.com/video/av1", "BV17x411w7K"],
)
def test_reasons_are_those_of_bvconv(text):
    run = subprocess.run([BVCONV, text], capture_output=True, text=True)
    assert run.returncode == 1
    bvconv_reason = run.stderr.strip().rsplit('": ', 1)[1]
    bvconv_reason = bvconv_reason.split(" (")[0]  # bvconv counts bytes, Python characters
    for function in (bvid.parse, bvid.decode):
        with pytest.raises(ValueError) as raised:
            function(text)
        assert bvconv_reason in str(raised.value)
