"""bvid.find_all: where each identifier of a text stands, by the rules of
convert_text, which rewrites exactly the ids it finds (but those after
"bvid=")."""

import pickle
import random
import re
import subprocess
import sys

import pytest

import bvid
from bvid_test_data import known_pairs, text_cases

FoundId = bvid.FoundId

CASES = [
    # text, [(start, end, aid, form)]
    ("", []),
    ("no ids at all ✓", []),
    ("av170001", [(0, 8, 170001, "av")]),
    ("视频BV17x411w7KC很好", [(2, 14, 170001, "bv")]),
    ("视频BV17x411w7KC ?bvid=BV1xx411c7mD av10", [(2, 14, 170001, "bv"), (21, 33, 2, "bv"), (34, 38, 10, "av")]),
    # characters beyond the Basic Multilingual Plane are one index each
    ("😀😀av170001 🎉BV1aPPTfmvQq", [(2, 10, 170001, "av"), (12, 24, 2251799813685247, "bv")]),
    # lone surrogates (bytes read with surrogateescape) are characters too
    ("\udcff\ud800av170001\udc80", [(2, 10, 170001, "av")]),
    ("?BVID=bv17x411w7KC _bvid=BV17x411w7KC xbvid=BV17x411w7KC", [(6, 18, 170001, "bv"), (25, 37, 170001, "bv"), (44, 56, 170001, "bv")]),
    ("AV1编码 av01 cave170001 av170001p BV1zzzzzzzzz av2251799813685248 170001", []),
    ("AV170001,Av22\r\naV10\0", [(0, 8, 170001, "av"), (9, 13, 22, "av"), (15, 19, 10, "av")]),
]


@pytest.mark.parametrize("text, expected", CASES)
def test_find_all(text, expected):
    found = bvid.find_all(text)
    assert found == [FoundId(*item) for item in expected]
    assert all(type(item) is FoundId for item in found)


def test_a_found_id_is_a_named_tuple_that_pickles():
    found = bvid.find_all("see av170001")[0]
    assert (found.start, found.end, found.aid, found.form) == (4, 12, 170001, "av")
    assert found._fields == ("start", "end", "aid", "form")
    start, end, aid, form = found
    assert pickle.loads(pickle.dumps(found)) == found and (start, end, aid, form) == tuple(found)


def test_every_known_pair_is_found_in_both_forms():
    pairs = known_pairs()
    text = "，".join(f"【av{number}】BV{bv[2:]}" for number, bv in pairs if number >= 10)
    found = bvid.find_all(text)
    assert [(text[item.start : item.end], item.aid) for item in found] == [
        pair for number, bv in pairs if number >= 10 for pair in ((f"av{number}", number), (f"BV{bv[2:]}", number))
    ]


# ---- find_all against convert_text ----------------------------------------

WORD = re.compile(r"[A-Za-z0-9]")
KEPT_BV = re.compile(r"(?<![A-Za-z0-9])[Bb][Vv][Ii][Dd]=([Bb][Vv]1[A-Za-z0-9]{9})(?![A-Za-z0-9])")


def is_after_bvid(text, item):
    return item.form == "bv" and bool(re.fullmatch(r"[Bb][Vv][Ii][Dd]=", text[max(0, item.start - 5) : item.start])) and not (
        item.start >= 6 and WORD.match(text[item.start - 6])
    )


def check_against_convert_text(text):
    """The ids find_all finds, but for those after "bvid=", are exactly the
    ones convert_text rewrites: putting each one's other form in its place
    gives convert_text's result. The BV ids after "bvid=" are all found."""
    found = bvid.find_all(text)
    rebuilt, at = [], 0
    for item in found:
        assert at <= item.start < item.end <= len(text)
        written = text[item.start : item.end]
        assert written[:2].lower() == item.form and bvid.parse(written) == item.aid
        if not is_after_bvid(text, item):
            other = bvid.encode(item.aid) if item.form == "av" else f"av{item.aid}"
            rebuilt += [text[at : item.start], other]
            at = item.end
    rebuilt.append(text[at:])
    assert "".join(rebuilt) == bvid.convert_text(text)
    kept = [match.start(1) for match in KEPT_BV.finditer(text) if bvid.parse_many([match.group(1)], errors="none")[0] is not None]
    assert kept == [item.start for item in found if is_after_bvid(text, item)]
    return found


UTF8_CASES = []
for line, _, data, _ in text_cases():
    try:
        UTF8_CASES.append(pytest.param(data.decode("utf-8"), id=f"line {line}"))
    except UnicodeDecodeError:
        UTF8_CASES.append(pytest.param(data.decode("utf-8", "surrogateescape"), id=f"line {line}, surrogateescape"))


@pytest.mark.parametrize("text", UTF8_CASES + [pytest.param(text, id=text) for text, _ in CASES])
def test_find_all_finds_what_convert_text_rewrites_on_the_shared_cases(text):
    check_against_convert_text(text)


FRAGMENTS = [
    "av", "AV", "Av", "bv", "BV", "bvid=", "BVID=", "_bvid=", "x", "1", "0", "17", "170001", "2251799813685247",
    "22517998136852470", "BV17x411w7KC", "bv1xx411c7mD", "BV1aPPTfmvQq", "BV1zzzzzzzzz", "x411w7KC", " ", "\n",
    "\r\n", "\0", "?", "=", "/", "视频", "，", "😀", "\udcff", "\ud800", "é",
]


@pytest.mark.parametrize("seed", range(20))
def test_find_all_finds_what_convert_text_rewrites_in_random_texts(seed):
    generator = random.Random(seed)
    found_any = 0
    for _ in range(300):
        text = "".join(generator.choice(FRAGMENTS) for _ in range(generator.randrange(1, 30)))
        found_any += len(check_against_convert_text(text))
    assert found_any > 0


# ---- hostile input -----------------------------------------------------------


@pytest.mark.parametrize("value", [None, b"av170001", bytearray(b"av170001"), 170001, ["av170001"], memoryview(b"av10")])
def test_find_all_takes_strs_only_like_convert_text(value):
    with pytest.raises(TypeError, match="a str expected for a text, not"):
        bvid.find_all(value)
    with pytest.raises(TypeError, match="a str expected for a text, not"):
        bvid.convert_text(value)


def test_a_str_subclass_is_a_str():
    class Text(str):
        pass

    assert bvid.find_all(Text("av10")) == [FoundId(0, 4, 10, "av")]


@pytest.mark.parametrize("filler", ["x ", "视频 ", "😀 ", "\udcff "])
def test_a_long_text_is_found_whole_with_exact_indices(filler):
    # Longer than the pieces it is read in, with ids across piece boundaries.
    unit = filler * 997 + "av170001 bvid=BV17x411w7KC\n"
    text = unit * 200
    found = bvid.find_all(text)
    assert len(found) == 400
    assert {text[item.start : item.end] for item in found} == {"av170001", "BV17x411w7KC"}
    assert found[-1].end == len(text) - 1 and found[0].start == len(filler) * 997


def test_many_ids_at_once():
    text = "av10 " * 1_000_000
    found = bvid.find_all(text)
    assert len(found) == 1_000_000 and found[-1] == FoundId(len(text) - 5, len(text) - 1, 10, "av")


def test_out_of_memory_is_a_memory_error_and_the_module_goes_on():
    # In a child process limited to 400 MB of address space: ten million ids
    # need more than that for their list.
    program = """
import resource, bvid
text = "av10 " * 10_000_000
resource.setrlimit(resource.RLIMIT_AS, (400 << 20, 400 << 20))
try:
    bvid.find_all(text)
    print("no error")
except MemoryError:
    print("MemoryError")
print(bvid.find_all("x av10"))
"""
    run = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=120)
    assert run.stdout.splitlines() == ["MemoryError", "[FoundId(start=2, end=6, aid=10, form='av')]"], run.stderr
