"""The package on the conformance table (tests/data/conformance.tsv), which
every surface answers alike: parse and parse_many (of a list and of NumPy
arrays of str and of bytes), convert_text with each target, find_all, and
python -m bvid as line mode. Inputs are read as Python reads
bytes from a file or argv (a byte that is not UTF-8 a lone surrogate)."""

import sys

import numpy
import pytest

import bvid
from bvid_test_data import SOURCE_DIR

sys.path.insert(0, str(SOURCE_DIR / "tests" / "conformance"))
from conformance_table import TARGETS, gives_reason, read_table, text_of  # noqa: E402
from line_mode import line_mode_differences  # noqa: E402

TABLE = read_table(SOURCE_DIR / "tests" / "data" / "conformance.tsv")
ROWS = TABLE.rows
NAMES = [row.name() for row in ROWS]


def utf8_bytes(text):
    return text.encode("utf-8", "surrogateescape")


@pytest.mark.parametrize("row", ROWS, ids=NAMES)
def test_parse(row):
    if row.parse.problem is None:
        assert bvid.parse(text_of(row.input)) == row.parse.aid
    else:
        with pytest.raises(bvid.InvalidIdError) as raised:
            bvid.parse(text_of(row.input))
        assert gives_reason(raised.value.reason, TABLE.reasons[row.parse.problem]), raised.value.reason


def test_parse_many():
    expected = [row.parse.aid for row in ROWS]
    assert bvid.parse_many([text_of(row.input) for row in ROWS], errors="none") == expected
    # NumPy's fixed-width strings end at their trailing NULs: an input ending
    # in one is another text there.
    kept = [row for row in ROWS if not row.input.endswith(b"\0")]
    for array in (numpy.array([text_of(row.input) for row in kept]), numpy.array([row.input for row in kept])):
        found = bvid.parse_many(array, errors="none")
        assert found.filled(-1).tolist() == [-1 if row.parse.aid is None else row.parse.aid for row in kept], array.dtype


@pytest.mark.parametrize("row", ROWS, ids=NAMES)
@pytest.mark.parametrize("target", TARGETS)
def test_convert_text(row, target):
    assert utf8_bytes(bvid.convert_text(text_of(row.input), target)) == row.text[target]


@pytest.mark.parametrize("row", ROWS, ids=NAMES)
def test_find_all(row):
    text = text_of(row.input)
    found = []
    for item in bvid.find_all(text):
        written = text[item.start : item.end]
        canonical = f"AV{item.aid}" if item.form == "av" else "BV" + written[2:]
        assert written[:2].lower() == item.form and bvid.parse(written) == item.aid
        found.append((len(utf8_bytes(text[: item.start])), canonical))
    assert found == [(item.offset, item.written) for item in row.extract]


def test_line_mode():
    differences = line_mode_differences([sys.executable, "-m", "bvid"], TABLE, "bvid")
    assert not differences, "\n".join(differences)
