"""Reads tests/data/conformance.tsv, the table every surface is checked
against (its header says what each column holds)."""

import re
from pathlib import Path
from typing import Dict, List, NamedTuple, Optional, Union

TABLE = Path(__file__).resolve().parents[1] / "data" / "conformance.tsv"
KNOWN_PAIRS = TABLE.with_name("known_pairs.tsv")

COLUMNS = ("input", "parse", "line", "line_av", "line_bv", "field", "extract", "text", "text_av", "text_bv")
# The three ways of converting, as bvconv's --to names them (None: no --to).
TARGETS = (None, "av", "bv")
PROBLEMS = ("not_an_identifier", "not_a_symbol", "number_too_large", "not_a_real_id", "blank")

_ESCAPE = re.compile(rb"\\(?:x([0-9A-Fa-f]{2})|u\{([0-9A-Fa-f]{1,6})\}|(.)|$)", re.DOTALL)
_SIMPLE_ESCAPES = {b"t": b"\t", b"r": b"\r", b"n": b"\n", b"0": b"\0", b"\\": b"\\"}


class TableError(ValueError):
    pass


def unescape(cell: str, where: str) -> bytes:
    """The bytes a cell writes: \\xHH a byte, \\u{H...} a character's UTF-8,
    \\t \\r \\n \\0 \\\\."""
    raw = cell.encode("ascii")

    def replace(match: "re.Match[bytes]") -> bytes:
        byte, character, simple = match.groups()
        if byte is not None:
            return bytes([int(byte, 16)])
        if character is not None:
            return chr(int(character, 16)).encode("utf-8", "surrogatepass")
        if simple in _SIMPLE_ESCAPES:
            return _SIMPLE_ESCAPES[simple]
        raise TableError(f"{where}: no such escape: {match.group(0)!r}")

    return _ESCAPE.sub(replace, raw)


class Parsed(NamedTuple):
    """What parse gives: the AV number, or the problem's name."""

    aid: Optional[int]
    problem: Optional[str]


class LineAnswer(NamedTuple):
    """One line of line mode's output: the id written (None for an empty
    line), and the problem reported for it (None: no message)."""

    written: Optional[str]
    problem: Optional[str]


class FieldAnswer(NamedTuple):
    """Field 2 of the record "N<tab>input" after --field=2: its bytes, and
    the problem reported for it."""

    field: bytes
    problem: Optional[str]


class Found(NamedTuple):
    """An identifier extraction finds: its byte offset and how bvconv -o
    writes it."""

    offset: int
    written: str


class Row(NamedTuple):
    line_number: int
    input: bytes
    parse: Parsed
    line: Dict[Optional[str], LineAnswer]
    field: Optional[FieldAnswer]  # None: the input holds a tab, so it is no field
    extract: List[Found]
    text: Dict[Optional[str], bytes]

    def name(self) -> str:
        return f"conformance.tsv line {self.line_number}"


class Table(NamedTuple):
    rows: List[Row]
    reasons: Dict[str, str]  # a problem's name: its words, as bvconv's messages give them


def _problem(name: str, where: str) -> str:
    if name not in PROBLEMS:
        raise TableError(f"{where}: no such problem: {name!r}")
    return name


def _parse_cell(cell: str, where: str) -> Parsed:
    if re.fullmatch(r"0|[1-9][0-9]*", cell):
        return Parsed(int(cell), None)
    return Parsed(None, _problem(cell, where))


def _line_cell(cell: str, where: str) -> LineAnswer:
    if cell == "-":
        return LineAnswer(None, None)
    if cell.startswith("!"):
        return LineAnswer(None, _problem(cell[1:], where))
    if not re.fullmatch(r"AV(0|[1-9][0-9]*)|BV1[0-9A-Za-z]{9}", cell):
        raise TableError(f"{where}: not an id as line mode writes one: {cell!r}")
    return LineAnswer(cell, None)


def _field_cell(cell: str, source: bytes, where: str) -> Optional[FieldAnswer]:
    if cell == "*":
        if b"\t" not in source:
            raise TableError(f"{where}: only an input with a tab is no field")
        return None
    if cell == "~":
        return FieldAnswer(source, None)
    if cell.startswith("!"):
        return FieldAnswer(source, _problem(cell[1:], where))
    return FieldAnswer(unescape(cell, where), None)


def _extract_cell(cell: str, where: str) -> List[Found]:
    if cell == "-":
        return []
    found = []
    for item in cell.split(" "):
        match = re.fullmatch(r"([0-9]+):(AV[1-9][0-9]*|BV1[0-9A-Za-z]{9})", item)
        if not match:
            raise TableError(f"{where}: not OFFSET:ID: {item!r}")
        found.append(Found(int(match.group(1)), match.group(2)))
    return found


def _check_known_pairs(rows: List[Row], known_pairs: Path) -> None:
    """Every AV number of the table that known_pairs.tsv holds has its BV id
    there in the table too (line mode's answer with --to=bv)."""
    pairs = {}
    for line in known_pairs.read_text(encoding="ascii").splitlines():
        if line and not line.startswith("#"):
            number, bv = line.split("\t")
            pairs[int(number)] = bv
    checked = 0
    for row in rows:
        written = row.line["bv"].written
        if row.parse.aid in pairs and written is not None:
            if pairs[row.parse.aid] != written:
                raise TableError(f"{row.name()}: AV {row.parse.aid} is {pairs[row.parse.aid]} in {known_pairs.name}, not {written}")
            checked += 1
    if checked == 0:
        raise TableError(f"no AV number of {known_pairs.name} in the table")


def read_table(path: Union[str, Path] = TABLE) -> Table:
    rows: List[Row] = []
    reasons: Dict[str, str] = {}
    header_seen = False
    text = Path(path).read_bytes()
    try:
        lines = text.decode("ascii").split("\n")
    except UnicodeDecodeError as error:
        raise TableError(f"{path}: not plain ASCII (write other characters as escapes): {error}") from None
    for number, line in enumerate(lines, 1):
        where = f"conformance.tsv line {number}"
        if not line or line.startswith("#"):
            continue
        cells = line.split("\t")
        if cells[0] == "@reason":
            if len(cells) != 3:
                raise TableError(f"{where}: @reason, a problem and its words")
            reasons[_problem(cells[1], where)] = cells[2]
            continue
        if not header_seen:
            if tuple(cells) != COLUMNS:
                raise TableError(f"{where}: the column names must be {COLUMNS}")
            header_seen = True
            continue
        if len(cells) != len(COLUMNS):
            raise TableError(f"{where}: {len(cells)} cells, not {len(COLUMNS)}")
        cell = dict(zip(COLUMNS, cells))
        source = unescape(cell["input"], where)
        if b"\n" in source:
            raise TableError(f"{where}: an input is one line: no \\n in it")
        rows.append(
            Row(
                number,
                source,
                _parse_cell(cell["parse"], where),
                {target: _line_cell(cell["line" if target is None else f"line_{target}"], where) for target in TARGETS},
                _field_cell(cell["field"], source, where),
                _extract_cell(cell["extract"], where),
                {
                    target: source if value == "~" else unescape(value, where)
                    for target in TARGETS
                    for value in [cell["text" if target is None else f"text_{target}"]]
                },
            )
        )
    _check_known_pairs(rows, Path(path).with_name(KNOWN_PAIRS.name))
    if set(reasons) != set(PROBLEMS):
        raise TableError(f"{path}: @reason lines for {sorted(set(PROBLEMS) - set(reasons))} missing")
    if len(rows) < 50:
        raise TableError(f"{path}: only {len(rows)} rows")
    return Table(rows, reasons)


def text_of(data: bytes) -> str:
    """Bytes as Python holds them from a file or argv: UTF-8, every byte that
    is not as a lone surrogate."""
    return data.decode("utf-8", "surrogateescape")


def gives_reason(said: str, words: str) -> bool:
    """Whether a reason as a message or error says it ends with the
    problem's words, for not_a_symbol followed by where the character stands
    ("a character that is not a symbol of BV ids ('0' at index 11)")."""
    return re.search(f"(^|: ){re.escape(words)}( \\(.*\\))?$", said) is not None


def reported_problems(stderr: str, program: str, reasons: Dict[str, str]) -> Dict[int, str]:
    """The problem of each line that a line-mode program's messages
    ("PROGRAM: line N: TEXT: REASON") report, by line number."""
    by_words = {words: name for name, words in reasons.items()}
    reported: Dict[int, str] = {}
    for message in stderr.splitlines():
        match = re.match(rf"{re.escape(program)}: line ([0-9]+): ", message)
        if not match:
            raise AssertionError(f"a message of another kind: {message!r}")
        problem = next((name for words, name in by_words.items() if gives_reason(message, words)), None)
        if problem is None:
            raise AssertionError(f"a message with no known reason: {message!r}")
        reported[int(match.group(1))] = problem
    return reported
