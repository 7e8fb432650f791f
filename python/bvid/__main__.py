"""python -m bvid: converts its arguments, or each line of standard input,
as bvconv's line mode does: an AV number (170001, av170001) gives its BV id,
a BV id gives "AV" and its number, a link to a video page gives the other
form of its identifier. A line that cannot be converted gives an empty line
and a message on standard error; the exit status is then 1. Standard input
is read as bvconv reads it: as bytes (in UTF-8, whatever the locale), lines
ending at "\\n", white space around a line ignored, a blank line kept as a
blank line, and a UTF-8 byte-order mark at its very start skipped.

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
from typing import BinaryIO, Iterator, List, Optional

from . import InvalidIdError, _bvid

# The UTF-8 byte-order mark that Notepad and Excel write before a text.
BYTE_ORDER_MARK = b"\xef\xbb\xbf"


def _lines(stream: BinaryIO) -> Iterator[str]:
    """The lines of a binary stream, each without its "\\n", as a str: its
    bytes read as UTF-8, a byte that is not UTF-8 as a lone surrogate (so it
    is reported, not fatal). A byte-order mark at the very start is skipped,
    as bvconv skips it; anywhere else it is part of the line."""
    first = True
    for line in stream:
        if first:
            first = False
            if line.startswith(BYTE_ORDER_MARK):
                line = line[len(BYTE_ORDER_MARK) :]
                if not line:  # the mark alone: no line
                    continue
        if line.endswith(b"\n"):
            line = line[:-1]
        yield line.decode("utf-8", "surrogateescape")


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

    def write_converted(text: str, where: str, blank_allowed: bool) -> None:
        """Writes the conversion of text (an empty line when it has none, and
        then a message right after it; an empty line for a blank text when
        blank_allowed)."""
        nonlocal failed
        try:
            print(_bvid.convert_line(text, options.to, blank_allowed), flush=True)
        except InvalidIdError as error:
            failed = True
            print(flush=True)
            print(f"bvid: {where}: {error}", file=sys.stderr, flush=True)

    try:
        if options.identifiers:
            for number, text in enumerate(options.identifiers, 1):
                write_converted(text, f"argument {number}", blank_allowed=False)
        else:
            # Each line is answered before the next is read.
            for number, line in enumerate(_lines(sys.stdin.buffer), 1):
                write_converted(line, f"line {number}", blank_allowed=True)
        sys.stdout.flush()
    except BrokenPipeError:
        # The reader went away: say nothing more, and no second failure at exit.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
