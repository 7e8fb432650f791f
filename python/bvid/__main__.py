"""python -m bvid: converts its arguments, or each line of standard input,
as bvconv's line mode does: an AV number (170001, av170001) gives its BV id,
a BV id gives "AV" and its number, a link to a video page gives the other
form of its identifier. A line that cannot be converted gives an empty line
and a message on standard error; the exit status is then 1. Standard input
is read as bvconv reads it: as bytes (in UTF-8, whatever the locale), lines
ending at "\\n", white space around a line ignored, a blank line kept as a
blank line, a UTF-8 byte-order mark at its very start skipped, and a line
longer than 65,536 bytes reported as too long without being held whole.

    $ python -m bvid av170001 BV1xx411c7mD
    BV17x411w7KC
    AV2
    $ printf '170001\\nnot an id\\n' | python -m bvid --to=av
    AV170001

    bvid: line 2: 'not an id': not an AV number or BV id
"""

import argparse
import os
import sys
from typing import BinaryIO, Iterator, List, Optional, Tuple

from . import InvalidIdError, _bvid

# The UTF-8 byte-order mark that Notepad and Excel write before a text.
BYTE_ORDER_MARK = b"\xef\xbb\xbf"

# The longest line read, without its line end ("\n" or "\r\n"), as bvconv's;
# a longer one is reported by its start, and never held whole.
MAX_LINE_BYTES = 64 * 1024

# How much of a line too long its message shows.
SHOWN_START_BYTES = 40


def _lines(stream: BinaryIO) -> Iterator[Tuple[str, bool]]:
    """The lines of a binary stream, each without its "\\n", as a str: its
    bytes read as UTF-8, a byte that is not UTF-8 as a lone surrogate (so it
    is reported, not fatal). A byte-order mark at the very start is skipped,
    as bvconv skips it; anywhere else it is part of the line. Each comes with
    True, or for a line longer than MAX_LINE_BYTES its start with False."""
    most = MAX_LINE_BYTES + len(b"\r\n")  # the most bytes of a line read, its end included
    line = stream.readline(most + len(BYTE_ORDER_MARK))
    if line.startswith(BYTE_ORDER_MARK):
        line = line[len(BYTE_ORDER_MARK) :]
    while line:
        if line.endswith(b"\n"):
            line = line[:-1]
        elif len(line) >= most:  # too long whatever follows: its rest is skipped
            rest = line
            while rest and not rest.endswith(b"\n"):
                rest = stream.readline(most)
        whole = len(line) - line.endswith(b"\r") <= MAX_LINE_BYTES
        yield (line if whole else line[:SHOWN_START_BYTES]).decode("utf-8", "surrogateescape"), whole
        line = stream.readline(most)


def main(arguments: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python -m bvid",
        description="Converts AV numbers, BV ids and video links to the other form, "
        "one a line: the arguments, or the lines of standard input.",
    )
    parser.add_argument("--to", choices=["bv", "av"], help="write every result in this form")
    parser.add_argument("identifiers", nargs="*", help="AV numbers, BV ids or links (default: standard input)")
    options = parser.parse_args(arguments)
    failed = False

    def write_failure(where: str, message: object) -> None:
        """Writes an empty line, then the message right after it."""
        nonlocal failed
        failed = True
        print(flush=True)
        print(f"bvid: {where}: {message}", file=sys.stderr, flush=True)

    def write_converted(text: str, where: str, blank_allowed: bool) -> None:
        """Writes the conversion of text, or the failure (an empty line for a
        blank text when blank_allowed)."""
        try:
            print(_bvid.convert_line(text, options.to, blank_allowed), flush=True)
        except InvalidIdError as error:
            write_failure(where, error)

    try:
        if options.identifiers:
            for number, text in enumerate(options.identifiers, 1):
                write_converted(text, f"argument {number}", blank_allowed=False)
        else:
            # Each line is answered before the next is read.
            for number, (line, whole) in enumerate(_lines(sys.stdin.buffer), 1):
                if whole:
                    write_converted(line, f"line {number}", blank_allowed=True)
                else:
                    write_failure(f"line {number}", f"{line!r}...: a line longer than {MAX_LINE_BYTES} bytes")
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader went away: say nothing more, and no second failure at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
