"""Shared test data: the known AV/BV pairs and the library's version, read
from the source tree (BVID_SOURCE_DIR, or the tree this file is in)."""

import os
import re
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("BVID_SOURCE_DIR") or Path(__file__).resolve().parents[2])
# The bvconv program to compare with, when given.
BVCONV = os.environ.get("BVCONV")


def known_pairs():
    """(AV number, BV id) of every line of tests/data/known_pairs.tsv."""
    pairs = []
    text = (SOURCE_DIR / "tests" / "data" / "known_pairs.tsv").read_text(encoding="utf-8")
    for line in text.splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        number, bvid = line.split("\t")
        pairs.append((int(number), bvid))
    assert pairs, "no known pairs"
    return pairs


def library_version():
    header = (SOURCE_DIR / "bvid" / "include" / "bvid" / "version.h").read_text(encoding="utf-8")
    return re.search(r'^#define BVID_VERSION_STRING "([^"]+)"$', header, re.MULTILINE).group(1)


_ESCAPES = {"t": b"\t", "r": b"\r", "n": b"\n", "0": b"\0", "\\": b"\\"}


def _unescape(cell, line):
    """The bytes a cell of text_cases.tsv writes (\\xHH \\t \\r \\n \\0 \\\\)."""
    out = bytearray()
    raw = cell.encode("utf-8")
    i = 0
    while i < len(raw):
        if raw[i : i + 1] != b"\\":
            out += raw[i : i + 1]
            i += 1
            continue
        kind = raw[i + 1 : i + 2].decode("ascii", "replace")
        if kind == "x":
            out.append(int(raw[i + 2 : i + 4].decode("ascii"), 16))
            i += 4
        elif kind in _ESCAPES:
            out += _ESCAPES[kind]
            i += 2
        else:
            raise ValueError(f"text_cases.tsv line {line}: unknown escape \\{kind}")
    return bytes(out)


def text_cases():
    """(line number, target, text, expected) of every case of
    tests/data/text_cases.tsv, the running-text cases every language is tested
    on: target is None, "bv" or "av" (as convert_text takes it), text and
    expected the bytes of the text and of its result read as UTF-8."""
    cases = []
    text = (SOURCE_DIR / "tests" / "data" / "text_cases.tsv").read_text(encoding="utf-8")
    for number, line in enumerate(text.split("\n"), 1):
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != 7 or cells[0] not in ("other", "bv", "av"):
            raise ValueError(f"text_cases.tsv line {number}: not a case of seven cells: {line!r}")
        source = _unescape(cells[1], number)
        expected = source if cells[2] == "~" else _unescape(cells[2], number)
        cases.append((number, None if cells[0] == "other" else cells[0], source, expected))
    assert len(cases) > 50, "too few text cases"
    return cases


def link_cases():
    """(line number, text, answer) of every case of tests/data/link_cases.tsv,
    the texts read as one identifier that every language is tested on:
    answer is ("av" or "bv", the AV number) or the problem's name."""
    cases = []
    text = (SOURCE_DIR / "tests" / "data" / "link_cases.tsv").read_text(encoding="utf-8")
    for number, line in enumerate(text.split("\n"), 1):
        if not line or line.startswith("#"):
            continue
        source, answer = line.split("\t")
        form, _, aid = answer.partition(" ")
        cases.append((number, source, (form, int(aid)) if form in ("av", "bv") else answer))
    assert len(cases) > 40, "too few link cases"
    return cases
