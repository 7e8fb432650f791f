"""bvconv on the conformance table (tests/data/conformance.tsv): line mode
with each --to, --field=2, --extract --with-position and --text with each
--to. Any answer other than the table's is a difference, and fails.

Usage: bvconv_conformance.py [--line-end=crlf] [--table=FILE] COMMAND...
COMMAND runs bvconv (for bvconv.exe, e.g. "wine64 bvconv.exe"); with
--line-end=crlf the lines it writes end in CR LF, as on Windows.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path
from typing import List, Sequence

from conformance_table import TABLE, TARGETS, Table, read_table, reported_problems
from line_mode import line_mode_differences, report

TIMEOUT = 600


def run(command: Sequence[str], *arguments: str, stdin: bytes = b"", cwd=None) -> subprocess.CompletedProcess:
    return subprocess.run([*command, *arguments], input=stdin, capture_output=True, timeout=TIMEOUT, cwd=cwd)


def field_differences(command: Sequence[str], table: Table) -> List[str]:
    """--field=2 on records "N<tab>INPUT", one a row (an input with a tab
    is no field); every other byte of a record stays, its line end too (on
    Windows as well)."""
    rows = [row for row in table.rows if row.field is not None]
    records = [str(number).encode() + b"\t" + row.input for number, row in enumerate(rows, 1)]
    result = run(command, "--field=2", stdin=b"".join(record + b"\n" for record in records))
    written = result.stdout.split(b"\n")
    differences = []
    if written[-1] != b"" or len(written) - 1 != len(rows):
        return [f"--field=2: {len(written) - 1} records written for {len(rows)}: {result.stdout[-60:]!r}"]
    try:
        reported = reported_problems(result.stderr.decode("utf-8", "replace"), "bvconv", table.reasons)
    except AssertionError as error:
        return [f"--field=2: {error}"]
    for number, (row, output) in enumerate(zip(rows, written), 1):
        expected = str(number).encode() + b"\t" + row.field.field
        if output != expected or reported.get(number) != row.field.problem:
            differences.append(
                f"{row.name()}, --field=2: {row.input!r} gave {output!r} (problem {reported.get(number)}),"
                f" not {expected!r} (problem {row.field.problem})"
            )
    failed = any(row.field.problem is not None for row in rows)
    if result.returncode != (1 if failed else 0):
        differences.append(f"--field=2: exit status {result.returncode}, not {1 if failed else 0}")
    return differences


def write_inputs(table: Table, folder: Path) -> List[str]:
    """Each input in a file of its own: row-N (N its line in the table)."""
    names = []
    for row in table.rows:
        name = f"row-{row.line_number}"
        (folder / name).write_bytes(row.input)
        names.append(name)
    return names


def extract_differences(command: Sequence[str], table: Table, folder: Path, names: List[str], line_end: bytes) -> List[str]:
    """--extract --with-position over every input's file in one run."""
    result = run(command, "--extract", "--with-position", "--encoding=utf-8", *names, cwd=folder)
    if result.returncode != 0 or result.stderr:
        return [f"--extract: exit status {result.returncode}: {result.stderr[:200]!r}"]
    found = {name: [] for name in names}
    for line in result.stdout.split(line_end)[:-1]:
        name, offset, written = line.decode("ascii").split(":")
        found[name].append(f"{offset}:{written}")
    differences = []
    for row, name in zip(table.rows, names):
        expected = [f"{item.offset}:{item.written}" for item in row.extract]
        if found[name] != expected:
            differences.append(f"{row.name()}, --extract: {row.input!r} gave {found[name]}, not {expected}")
    return differences


def text_differences(command: Sequence[str], table: Table, folder: Path, names: List[str]) -> List[str]:
    """--text with each --to over every input's file (each a text of its own)
    in one run; where the whole differs, each input alone shows which."""
    differences = []
    for target in TARGETS:
        option = ["--encoding=utf-8"] + ([] if target is None else [f"--to={target}"])
        result = run(command, "--text", *option, *names, cwd=folder)
        expected = b"".join(row.text[target] for row in table.rows)
        if result.returncode == 0 and not result.stderr and result.stdout == expected:
            continue
        found = len(differences)
        for row, name in zip(table.rows, names):
            alone = run(command, "--text", *option, name, cwd=folder)
            if alone.stdout != row.text[target] or alone.returncode != 0:
                differences.append(
                    f"{row.name()}, --text {' '.join(option)}: {row.input!r} gave {alone.stdout!r}"
                    f" (exit status {alone.returncode}), not {row.text[target]!r}"
                )
        if len(differences) == found:
            differences.append(f"--text {' '.join(option)}: all inputs together: exit status {result.returncode}, {result.stderr[:200]!r}")
    return differences


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--line-end", choices=["lf", "crlf"], default="lf")
    parser.add_argument("--table", default=str(TABLE))
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()
    # The inputs' files are named from a folder of their own.
    command = [os.path.abspath(part) if os.path.exists(part) else part for part in options.command]
    line_end = b"\r\n" if options.line_end == "crlf" else b"\n"
    table = read_table(options.table)
    differences = line_mode_differences(command, table, "bvconv", line_end, TIMEOUT)
    differences += field_differences(command, table)
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch)
        names = write_inputs(table, folder)
        differences += extract_differences(command, table, folder, names, line_end)
        differences += text_differences(command, table, folder, names)
    return report(differences, f"{Path(command[-1]).name} ({len(table.rows)} inputs)")


if __name__ == "__main__":
    sys.exit(main())
