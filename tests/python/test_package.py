"""The installed package: version, type stubs, docstrings and their examples."""

import ast
import doctest
import importlib.metadata
import inspect
import os
import pickle
import pydoc
import re
import subprocess
import sys
from pathlib import Path

import pytest

import bvid
from bvid_test_data import BVCONV, SOURCE_DIR, known_pairs, library_version

PACKAGE_DIR = Path(bvid.__file__).resolve().parent
PUBLIC = {"MAX_AID", "convert_text", "decode", "decode_many", "encode", "encode_many", "find_all", "implementation",
          "implementations", "parse", "parse_many"}
CLASSES = {"FoundId", "Implementation", "InvalidIdError"}
# The functions that convert, whose first parameter is what they convert.
CONVERSIONS = PUBLIC - {"MAX_AID", "implementation", "implementations"}


def test_version_is_the_librarys():
    assert bvid.__version__ == library_version()


def test_the_built_package_is_tested_not_its_sources():
    # The sources (python/bvid) hold no module: one found there would be
    # left by an in-place build, perhaps of older sources.
    assert PACKAGE_DIR != (SOURCE_DIR / "python" / "bvid").resolve()
    expected_prefix = os.environ.get("BVID_INSTALLED_IN")
    if expected_prefix:
        assert PACKAGE_DIR.is_relative_to(Path(expected_prefix).resolve())


def test_the_package_is_typed():
    assert (PACKAGE_DIR / "py.typed").is_file()


def test_the_public_names_are_ordinary_functions_with_signatures():
    assert set(bvid.__all__) == PUBLIC | CLASSES
    for name in PUBLIC - {"MAX_AID"}:
        function = getattr(bvid, name)
        assert inspect.isfunction(function), name
        assert function.__module__ == "bvid" and function.__qualname__ == name
        if name in CONVERSIONS:
            assert list(inspect.signature(function).parameters)[0] in ("aid", "aids", "bvid", "bvids", "text", "texts")
        if "errors" in inspect.signature(function).parameters:
            assert inspect.signature(function).parameters["errors"].default == "raise"


def test_help_shows_the_functions_with_their_signatures():
    shown = pydoc.render_doc(bvid, renderer=pydoc.plaintext)
    assert "PyCapsule" not in shown and "built-in" not in shown
    for line in ("    encode(aid: ", "    decode(bvid: str) -> int", "    decode_many(bvids: ", "    convert_text(text: str, to: ",
                 "    find_all(text: str) -> List[bvid.FoundId]"):
        assert "\n" + line in shown, line


@pytest.mark.parametrize("name", sorted(PUBLIC - {"MAX_AID"}))
def test_every_function_pickles_by_reference(name):
    function = getattr(bvid, name)
    pickled = pickle.dumps(function)
    assert b"bvid" in pickled and len(pickled) < 100
    assert pickle.loads(pickled) is function


def test_every_function_has_a_docstring_with_an_example():
    for name in PUBLIC - {"MAX_AID"}:
        assert ">>> " + name + "(" in inspect.getdoc(getattr(bvid, name)), name


def test_the_examples_in_the_docstrings_work():
    for module in (bvid,):
        failures, tried = doctest.testmod(module, globs=vars(bvid).copy(), optionflags=doctest.ELLIPSIS)
        assert tried > 0 and failures == 0
    for name in PUBLIC - {"MAX_AID"}:
        finder = doctest.DocTestFinder()
        for test in finder.find(getattr(bvid, name), name, globs=vars(bvid).copy()):
            result = doctest.DocTestRunner().run(test)
            assert result.failed == 0, name


# Lines of a program that uses the package; those ending in "# refused"
# must be the only ones mypy --strict reports.
TYPED_USE = """\
import array
from typing import Any
import numpy as np
import numpy.typing as npt
import bvid
a: str = bvid.encode(1)
a = bvid.encode(np.uint32(5))
a = bvid.encode(np.int64(5))
b: int = bvid.decode('BV17x411w7KC') + bvid.parse('av1') + bvid.MAX_AID
c: list[str] = bvid.encode_many(array.array('q', [1]))
c = bvid.encode_many(range(3))
d: list[str | None] = bvid.encode_many([1], errors='none')
e: list[int | None] = bvid.decode_many(iter(['x']), errors='none')
f: str = bvid.convert_text('x', to='av') + bvid.__version__
g: npt.NDArray[np.str_] = bvid.encode_many(np.arange(3))
h: np.ma.MaskedArray[Any, np.dtype[np.int64]] = bvid.decode_many(np.array(['x']), errors='none')
i: list[int | None] = bvid.parse_many(['av1', None], errors='none')
j: list[bvid.FoundId] = bvid.find_all('av10')
k: int = j[0].start + j[0].aid
form: str = j[0].form
l: str = bvid.implementation()
g = bvid.encode_many(np.arange(3), out=np.empty(3, dtype='U12'))
p: npt.NDArray[np.int64] = bvid.decode_many(np.array(['x']), out=np.empty(1, dtype=np.int64))
m: list[bvid.Implementation] = bvid.implementations()
n: bool = m[0].available and m[0].name == m[0].description
wrong: int = bvid.encode(1)  # refused
c = bvid.encode_many("123")  # refused
a = bvid.encode(1.0)  # refused
j = bvid.find_all(b'av10')  # refused
k = j[0].form  # refused
n = bvid.implementations()[0].name  # refused
c = bvid.encode_many([1], out=np.empty(1, dtype='U12'))  # refused
"""


def test_the_stubs_type_check_a_use_of_the_package(tmp_path):
    api = pytest.importorskip("mypy.api")
    program = tmp_path / "use.py"
    program.write_text(TYPED_USE, encoding="utf-8")
    report, _, status = api.run(["--strict", "--no-incremental", "--cache-dir", os.devnull, str(program)])
    reported = sorted({int(line.split(":")[1]) for line in report.splitlines() if ": error:" in line})
    refused = [number for number, line in enumerate(TYPED_USE.splitlines(), 1) if line.endswith("# refused")]
    assert reported == refused, report
    assert status == 1


def run_module(*arguments, stdin=""):
    return subprocess.run(
        [sys.executable, "-m", "bvid", *arguments], input=stdin, capture_output=True, text=True, timeout=60
    )


def test_python_m_bvid_converts_arguments_and_lines_like_bvconv():
    number, id_ = known_pairs()[-1]
    run = run_module(f"av{number}", id_, f"https://www.bilibili.com/video/{id_}/?p=2")
    assert (run.returncode, run.stdout, run.stderr) == (0, f"{id_}\nAV{number}\nAV{number}\n", "")
    run = run_module("--to=bv", "bv" + id_[2:])
    assert run.stdout == f"{id_}\n"
    run = run_module(stdin=f"{number}\r\nnot an id\n\n  {id_}  \n")
    assert run.stdout == f"{id_}\n\n\nAV{number}\n"
    assert run.stderr == "bvid: line 2: 'not an id': not an AV number or BV id\n"
    assert run.returncode == 1
    run = run_module("")
    assert (run.returncode, run.stdout) == (1, "\n") and "nothing but white space" in run.stderr
    assert run_module("--to=xx").returncode == 2


# Standard input as bvconv's line mode reads it: (the bytes, the output, the
# lines reported as failures).
LINES_AS_BVCONV_READS_THEM = [
    (b"\xef\xbb\xbfav170001\n", "BV17x411w7KC\n", []),  # a byte-order mark (Notepad, Excel)
    (b"\xef\xbb\xbf  bv17x411w7KC \r\nav2", "AV170001\nBV1xx411c7mD\n", []),
    (b"\xef\xbb\xbf\n\n", "\n\n", []),
    (b"\xef\xbb\xbf", "", []),  # the mark alone is no line
    (b"\xef\xbb\n", "\n", [1]),  # part of a mark is no mark
    (b"\xef\xbb\xbf\xef\xbb\xbfav1\n", "\n", [1]),  # one mark is skipped ...
    (b" \xef\xbb\xbfav1\n", "\n", [1]),  # ... at the very start only
    (b"av1\n\xef\xbb\xbfav1\n", "BV1xx411c7mQ\n\n", [2]),
    (b" \t\x0b\x0c\r\n\n", "\n\n", []),  # blank lines: ASCII white space
    (b"\xe3\x80\x80\n\x1c\n\xc2\x85\n", "\n\n\n", [1, 2, 3]),  # other white space is no blank
    (b"\xff\nav1\n", "\nBV1xx411c7mQ\n", [1]),  # not UTF-8
    (b"av1\rav2\n", "\n", [1]),  # a line ends at \n only
]


@pytest.mark.parametrize("encoding", [None, "ascii"], ids=["locale's", "PYTHONIOENCODING=ascii"])
@pytest.mark.parametrize("stdin, stdout, reported", LINES_AS_BVCONV_READS_THEM)
def test_python_m_bvid_reads_standard_input_as_bvconv_does(stdin, stdout, reported, encoding):
    environment = {**os.environ, "PYTHONIOENCODING": encoding} if encoding else None
    run = subprocess.run(
        [sys.executable, "-m", "bvid"], input=stdin, capture_output=True, env=environment, timeout=60
    )
    assert run.stdout.decode() == stdout, run.stderr
    assert [int(n) for n in re.findall(rb"^bvid: line (\d+): ", run.stderr, re.MULTILINE)] == reported
    assert len(run.stderr.splitlines()) == len(reported)
    assert run.returncode == (1 if reported else 0)
    if BVCONV:
        reference = subprocess.run([BVCONV], input=stdin, capture_output=True, timeout=60)
        assert (reference.stdout, reference.returncode) == (run.stdout, run.returncode)
        assert re.findall(rb"^bvconv: line (\d+): ", reference.stderr, re.MULTILINE) == re.findall(
            rb"^bvid: line (\d+): ", run.stderr, re.MULTILINE
        )


@pytest.mark.parametrize(
    "line, too_long",
    [
        (b"a" * 65536 + b"\n", False),
        (b"a" * 65537 + b"\n", True),
        (b"a" * 65536 + b"\r\n", False),  # the CR of a CRLF line end does not count
        (b"a" * 65537 + b"\r\n", True),
        (b"\xef\xbb\xbf" + b"a" * 65536 + b"\n", False),  # nor does a byte-order mark
        (b"a" * 65536 + b"\r", False),
        (b"a" * 65538, True),
        ("视".encode() * 30000 + b"\n", True),
    ],
    ids=["65536", "65537", "65536 CRLF", "65537 CRLF", "byte-order mark and 65536", "65536 CR at the end",
         "65538 at the end", "90000 in characters of 3 bytes"],
)
def test_python_m_bvid_reports_lines_too_long_as_bvconv_does(line, too_long):
    stdin = line + b"av1\n" if line.endswith(b"\n") else line
    run = subprocess.run([sys.executable, "-m", "bvid"], input=stdin, capture_output=True, timeout=60)
    assert run.stdout == (b"\nBV1xx411c7mQ\n" if line.endswith(b"\n") else b"\n")
    assert run.returncode == 1 and run.stderr.startswith(b"bvid: line 1: ") and len(run.stderr.splitlines()) == 1
    assert (b": a line longer than 65536 bytes\n" in run.stderr) == too_long, run.stderr[-200:]
    assert len(run.stderr) < 200
    if BVCONV:
        reference = subprocess.run([BVCONV], input=stdin, capture_output=True, timeout=60)
        assert (reference.stdout, reference.returncode) == (run.stdout, run.returncode)
        assert (b"a line longer than 65536 bytes" in reference.stderr) == too_long


def test_python_m_bvid_never_holds_a_line_whole():
    # A line of 300 MB, read under an address-space limit of 128 MB more than the interpreter uses.
    program = """
import resource, runpy
with open("/proc/self/statm") as statm:
    in_use = int(statm.read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (in_use + (128 << 20), resource.RLIM_INFINITY))
runpy.run_module("bvid", run_name="__main__")
"""
    child = subprocess.Popen(
        [sys.executable, "-c", program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
    )
    try:
        for _ in range(300):
            child.stdin.write(b"a" * (1 << 20))
    except BrokenPipeError:  # it has ended
        pass
    out, errors = child.communicate(b"\nav1\n", timeout=120)
    assert (child.returncode, out) == (1, b"\nBV1xx411c7mQ\n"), errors[-2000:]
    assert errors == b"bvid: line 1: '" + b"a" * 40 + b"'...: a line longer than 65536 bytes\n"


def test_python_m_bvid_answers_each_line_before_reading_the_next():
    child = subprocess.Popen([sys.executable, "-m", "bvid"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        for line, answer in ((b"\xef\xbb\xbfav1\n", b"BV1xx411c7mQ\n"), (b"BV1xx411c7mD\r\n", b"AV2\n")):
            child.stdin.write(line)
            child.stdin.flush()
            assert child.stdout.readline() == answer
    finally:
        child.communicate(timeout=60)


def test_python_m_bvid_stops_quietly_when_its_reader_goes():
    reader = subprocess.Popen(
        [sys.executable, "-m", "bvid"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE
    )
    reader.stdout.close()  # nobody reads
    _, errors = reader.communicate(b"av170001\n" * 100_000, timeout=120)
    assert reader.returncode == 1 and b"Traceback" not in errors


@pytest.mark.skipif(not os.environ.get("BVID_INSTALLED_IN"), reason="the package is built, not installed (tests/dist installs it)")
def test_the_package_metadata():
    metadata = importlib.metadata.metadata("bvid")
    assert metadata["License"] == "MIT"
    assert "bvid authors" in metadata["Author"]
    assert any(url.startswith("Source, https://") for url in metadata.get_all("Project-URL"))
