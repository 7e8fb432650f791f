"""convert_text on the running-text cases every language is tested on
(tests/data/text_cases.tsv), read as UTF-8."""

import pytest

import bvid
from bvid_test_data import text_cases


def utf8_or_none(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return None


CASES = text_cases()
VALID = [case for case in CASES if utf8_or_none(case[2]) is not None and utf8_or_none(case[3]) is not None]
INVALID = [case for case in CASES if case not in VALID]


@pytest.mark.parametrize("line, to, text, expected", CASES, ids=[f"line {case[0]}" for case in CASES])
def test_convert_text_on_the_shared_cases(line, to, text, expected):
    if (line, to, text, expected) in INVALID:
        pytest.skip("the text is not valid UTF-8, so no str holds it (see the surrogateescape test)")
    assert bvid.convert_text(text.decode("utf-8"), to) == expected.decode("utf-8")


@pytest.mark.parametrize("line, to, text, expected", INVALID, ids=[f"line {case[0]}" for case in INVALID])
def test_bytes_that_are_no_utf8_read_with_surrogateescape_stay_as_they_are(line, to, text, expected):
    # Python holds such bytes (from a file or argv) as lone surrogates; they
    # are characters of their own, like the bytes in a UTF-8 text.
    converted = bvid.convert_text(text.decode("utf-8", "surrogateescape"), to)
    assert converted.encode("utf-8", "surrogateescape") == expected


def test_the_shared_cases_are_mostly_utf8():
    assert len(VALID) >= 50
