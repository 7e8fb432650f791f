#!/usr/bin/env python3
"""Speed of the Python package against a plain Python loop of the algorithm.

Converts 1,000,000 AV numbers to BV ids and back, with bvid.encode_many /
bvid.decode_many and with the loop below, and prints both times and their
ratio; then the time of one bvid.encode / bvid.decode call.

Both sides make the same million result objects, and with Python's own
allocator each run gets fresh memory for them from the system. Where a page
fault is dear (virtual machines), that alone can take longer than converting;
so the table is printed twice: with the default allocator, and again (in a
child process) with PYTHONMALLOC=malloc, where the memory of one run's
results is reused by the next.

    python bench/python/bench_many.py [COUNT]

Run it with a Python that has bvid installed (see README.md).
"""

import os
import random
import subprocess
import sys
import time
import timeit

import bvid

# The 51-bit scheme as a script would write it.
ALPHABET = "FcwAPNKTMug3GV5Lj7EJnHpWsx4tb8haYeviqBz6rkCy12mUSDQX9RdoZf"
SYMBOL_VALUES = {symbol: value for value, symbol in enumerate(ALPHABET)}
DIGIT_POSITIONS = (11, 10, 3, 8, 4, 6, 5, 7, 9)  # least significant digit first
XOR_CODE = 23442827791579
MARKER = 1 << 51
MAX_AID = MARKER - 1


def python_encode(aid):
    if not 0 <= aid <= MAX_AID:
        raise ValueError(aid)
    scrambled = (MARKER | aid) ^ XOR_CODE
    symbols = ["B", "V", "1"] + [""] * 9
    for position in DIGIT_POSITIONS:
        scrambled, digit = divmod(scrambled, 58)
        symbols[position] = ALPHABET[digit]
    return "".join(symbols)


def python_decode(text):
    if len(text) != 12 or text[:2].upper() != "BV" or text[2] != "1":
        raise ValueError(text)
    scrambled = 0
    for position in reversed(DIGIT_POSITIONS):
        value = SYMBOL_VALUES.get(text[position])
        if value is None:
            raise ValueError(text)
        scrambled = scrambled * 58 + value
    if not MARKER <= scrambled < 2 * MARKER:
        raise ValueError(text)
    return (scrambled & MAX_AID) ^ XOR_CODE


def best_time(function, argument, repeats=3):
    """The shortest of a few runs, and the result; freeing the previous
    result is not timed."""
    best = float("inf")
    result = None
    for _ in range(repeats):
        result = None
        start = time.perf_counter()
        output = function(argument)
        best = min(best, time.perf_counter() - start)
        result, output = output, None
    return best, result


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    generator = random.Random(51)
    aids = [generator.randrange(MAX_AID + 1) for _ in range(count)]
    ids = [python_encode(aid) for aid in aids]

    child = os.environ.get("BVID_BENCH_CHILD") == "1"
    if not child:
        print(f"bvid {bvid.__version__}, Python {sys.version.split()[0]}, {count:,} values, best of 3")
    print(f"{'PYTHONMALLOC=' + os.environ.get('PYTHONMALLOC', '(default)'):28}{'Python loop':>14}{'bvid':>14}{'ratio':>9}")
    rows = [
        ("encode_many (list of int)", lambda values: [python_encode(v) for v in values], bvid.encode_many, aids, ids),
        ("decode_many (list of str)", lambda values: [python_decode(v) for v in values], bvid.decode_many, ids, aids),
    ]
    try:
        import numpy

        array = numpy.array(aids, dtype=numpy.int64)
        rows.append(("encode_many (int64 array)", lambda values: [python_encode(int(v)) for v in values],
                     bvid.encode_many, array, ids))
    except ImportError:
        pass
    for name, loop, many, values, expected in rows:
        loop_time, loop_result = best_time(loop, values)
        many_time, many_result = best_time(many, values)
        assert loop_result == expected and many_result == expected, name
        print(f"{name:28}{loop_time * 1000:11.0f} ms{many_time * 1000:11.1f} ms{loop_time / many_time:8.1f}x")

    if child:
        return
    sys.stdout.flush()
    subprocess.run([sys.executable, __file__, str(count)], check=True,
                   env=dict(os.environ, PYTHONMALLOC="malloc", BVID_BENCH_CHILD="1"))

    calls = 1_000_000
    print("one call (ns)")
    names = {"bvid": bvid, "python_encode": python_encode, "python_decode": python_decode}
    for statement in (
        "bvid.encode(170001)",
        "bvid.decode('BV17x411w7KC')",
        "python_encode(170001)",
        "python_decode('BV17x411w7KC')",
    ):
        seconds = min(timeit.repeat(statement, number=calls, repeat=3, globals=names))
        print(f"  {statement:32}{seconds / calls * 1e9:8.0f}")

if __name__ == "__main__":
    main()
