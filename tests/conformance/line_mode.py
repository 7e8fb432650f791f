"""Checks a program that converts standard input line by line (bvconv, python
-m bvid) against the line columns of the conformance table."""

import subprocess
from typing import List, Sequence

from conformance_table import TARGETS, Row, Table, reported_problems

BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def _runs(rows: Sequence[Row]) -> List[List[Row]]:
    """The rows in groups, each group one standard input, a line a row. Line
    mode skips a byte-order mark at the start of its input only, so an input
    starting with one gets a standard input of its own."""
    runs = [[row for row in rows if not row.input.startswith(BYTE_ORDER_MARK)]]
    runs += [[row] for row in rows if row.input.startswith(BYTE_ORDER_MARK)]
    return [run for run in runs if run]


def line_mode_differences(
    command: Sequence[str], table: Table, program: str, line_end: bytes = b"\n", timeout: float = 600
) -> List[str]:
    """Runs COMMAND [--to=...] on the inputs of the table as lines of standard
    input and lists every output line, message or exit status that differs
    from the table. PROGRAM is the name its messages start with; LINE_END
    what it ends each output line with."""
    differences: List[str] = []
    for target in TARGETS:
        option = [] if target is None else [f"--to={target}"]
        for run in _runs(table.rows):
            result = subprocess.run(
                [*command, *option],
                input=b"".join(row.input + b"\n" for row in run),
                capture_output=True,
                timeout=timeout,
            )
            how = f"{' '.join(command[-1:] + option)}"
            if not result.stdout.endswith(line_end) and run:
                differences.append(f"{how}: the output does not end with {line_end!r}: {result.stdout[-40:]!r}")
            written = result.stdout.split(line_end)[:-1]
            if len(written) != len(run):
                differences.append(f"{how}: {len(written)} output lines for {len(run)} input lines")
                continue
            try:
                reported = reported_problems(result.stderr.decode("utf-8", "replace"), program, table.reasons)
            except AssertionError as error:
                differences.append(f"{how}: {error}")
                continue
            for number, (row, output) in enumerate(zip(run, written), 1):
                answer = row.line[target]
                expected = b"" if answer.written is None else answer.written.encode("ascii")
                if output != expected or reported.get(number) != answer.problem:
                    differences.append(
                        f"{row.name()}, {how}: {row.input!r} gave {output!r}"
                        f" (problem {reported.get(number)}), not {expected!r} (problem {answer.problem})"
                    )
            failed = any(row.line[target].problem is not None for row in run)
            if result.returncode != (1 if failed else 0):
                differences.append(f"{how}: exit status {result.returncode}, not {1 if failed else 0}")
    return differences


def report(differences: List[str], surface: str) -> int:
    """Prints the differences; the exit status of a runner."""
    for difference in differences:
        print(difference)
    print(f"{surface}: {len(differences)} differences from the conformance table")
    return 1 if differences else 0

