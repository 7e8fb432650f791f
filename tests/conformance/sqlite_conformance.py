"""The SQLite functions on the conformance table (tests/data/conformance.tsv),
loaded by Python's sqlite3 module: bvid_parse and bvid_problem against the
parse column, bvid_encode and bvid_decode against the form line mode reads,
bvid_convert_text with each target against the text columns.
Each input is bound as the bytes of a TEXT value, so NUL and bytes that are
not UTF-8 reach the functions as they stand.

Usage: sqlite_conformance.py EXTENSION_FILE [TABLE]
Exit status 77 (skipped) when the extension was not built or the module
cannot load extensions.
"""

import sqlite3
import sys
from pathlib import Path

from conformance_table import TABLE, TARGETS, read_table
from line_mode import report

SKIPPED = 77


def main() -> int:
    extension = sys.argv[1] if len(sys.argv) > 1 else ""
    table = read_table(sys.argv[2] if len(sys.argv) > 2 else TABLE)
    if not extension:
        print("skipped: the extension was not built (no SQLite headers)")
        return SKIPPED
    db = sqlite3.connect(":memory:")
    if not hasattr(db, "enable_load_extension"):
        print("skipped: this Python's sqlite3 module cannot load extensions")
        return SKIPPED
    db.enable_load_extension(True)
    db.load_extension(extension)
    db.enable_load_extension(False)

    def one(sql, *parameters):
        return db.execute(sql, parameters).fetchone()[0]

    by_words = {words: name for name, words in table.reasons.items()}
    differences = []
    for row in table.rows:
        value = "CAST(? AS TEXT)"
        aid = one(f"SELECT bvid_parse({value})", row.input)
        words = one(f"SELECT bvid_problem({value})", row.input)
        problem = by_words.get(words, words)
        # SQL has no blank value of its own: white space is no identifier.
        expected_problem = "not_an_identifier" if row.parse.problem == "blank" else row.parse.problem
        if aid != row.parse.aid or problem != expected_problem:
            differences.append(
                f"{row.name()}: bvid_parse {row.input!r} gave {aid} (bvid_problem {problem}),"
                f" not {row.parse.aid} ({expected_problem})"
            )
        # bvid_encode takes an AV number only, bvid_decode a BV id only: the
        # form line mode reads, which it writes the other of.
        written = row.line[None].written if row.parse.aid is not None else None
        expected_encode = written if written is not None and written.startswith("BV") else None
        expected_decode = row.parse.aid if written is not None and written.startswith("AV") else None
        encoded = one(f"SELECT bvid_encode({value})", row.input)
        decoded = one(f"SELECT bvid_decode({value})", row.input)
        if encoded != expected_encode or decoded != expected_decode:
            differences.append(
                f"{row.name()}: bvid_encode and bvid_decode of {row.input!r} gave {encoded}, {decoded},"
                f" not {expected_encode}, {expected_decode}"
            )
        for target in TARGETS:
            call = f"bvid_convert_text({value})" if target is None else f"bvid_convert_text({value}, '{target}')"
            converted = one(f"SELECT CAST({call} AS BLOB)", row.input)
            if converted != row.text[target]:
                differences.append(f"{row.name()}: {call} of {row.input!r} gave {converted!r}, not {row.text[target]!r}")
    return report(differences, f"SQLite functions ({Path(extension).name}, {len(table.rows)} inputs)")


if __name__ == "__main__":
    sys.exit(main())
