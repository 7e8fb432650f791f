"""Shared test data: the known AV/BV pairs and the library's version, read
from the source tree (BVID_SOURCE_DIR, or the tree this file is in)."""

import os
import re
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("BVID_SOURCE_DIR") or Path(__file__).resolve().parents[2])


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
