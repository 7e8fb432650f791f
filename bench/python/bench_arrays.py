#!/usr/bin/env python3
"""Speed of the Python package's batch functions, side by side.

On COUNT values (1,000,000 unless given), in rounds that run every contender
of a table once each, in turn (so that a busy machine slows all of them
alike), it prints each contender's median time and the spread (lowest to
highest) over the rounds, and the ratio of the first row's median to each:

  1. encoding and decoding: a plain Python loop of the algorithm, the list
     forms (a list in, a list out) and the array forms (a NumPy array in and
     out); goal: arrays at least 30x the loop;
  2. the list forms against the floor of making as many objects,
     list(map(str.upper, ids)); goal: within 1.3x of it;
  3. one thread converting a whole array against two threads converting its
     halves at once (the GIL is let go while converting); goal: at least 1.6x;
     and the same for hashlib.sha256 (which lets the GIL go too), to show what
     two threads can gain on the machine at the time.

    python bench/python/bench_arrays.py [COUNT] [ROUNDS]

Run it with a Python that has bvid and NumPy installed (see README.md).
"""

import hashlib
import random
import statistics
import sys
import threading
import time

import numpy as np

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


def timed(function):
    """Seconds one call takes; the result is freed after the clock stops."""
    start = time.perf_counter()
    result = function()
    seconds = time.perf_counter() - start
    del result
    return seconds


def compare(title, contenders, rounds):
    """Runs the contenders (name, function) interleaved and prints the table."""
    times = {name: [] for name, _ in contenders}
    for _ in range(rounds):
        for name, function in contenders:
            times[name].append(timed(function))
    reference = statistics.median(times[contenders[0][0]])
    print(title)
    for name, _ in contenders:
        median = statistics.median(times[name])
        print(f"  {name:36}{median * 1000:9.1f} ms  ({min(times[name]) * 1000:7.1f} to {max(times[name]) * 1000:7.1f})"
              f"{reference / median:8.2f}x")
    sys.stdout.flush()


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    generator = random.Random(51)
    aid_list = [generator.randrange(MAX_AID + 1) for _ in range(count)]
    id_list = bvid.encode_many(aid_list)
    aid_array = np.array(aid_list, dtype=np.int64)
    id_array = np.array(id_list, dtype="U12")
    assert (bvid.encode_many(aid_array) == id_array).all() and (bvid.decode_many(id_array) == aid_array).all()
    assert [python_encode(a) for a in aid_list[:1000]] == id_list[:1000]
    assert [python_decode(t) for t in id_list[:1000]] == aid_list[:1000]

    print(f"bvid {bvid.__version__}, Python {sys.version.split()[0]}, NumPy {np.__version__}, {count:,} values;"
          f" median of {rounds} interleaved rounds (lowest to highest); first row's median / this row's")
    compare("encode", [
        ("plain Python loop", lambda: [python_encode(a) for a in aid_list]),
        ("encode_many, list of int", lambda: bvid.encode_many(aid_list)),
        ("encode_many, int64 array -> U12", lambda: bvid.encode_many(aid_array)),
    ], rounds)
    compare("decode", [
        ("plain Python loop", lambda: [python_decode(t) for t in id_list]),
        ("decode_many, list of str", lambda: bvid.decode_many(id_list)),
        ("decode_many, U12 array -> int64", lambda: bvid.decode_many(id_array)),
    ], rounds)
    compare("lists against the object floor", [
        ("list(map(str.upper, ids))", lambda: list(map(str.upper, id_list))),
        ("encode_many, list of int", lambda: bvid.encode_many(aid_list)),
        ("decode_many, list of str", lambda: bvid.decode_many(id_list)),
    ], rounds)

    # One half on a second thread, the other on this one. A pool of two
    # workers measures its own hand-offs at these sizes: in one process on a
    # quiet machine, decoding halves through ThreadPoolExecutor(2) was 1.1x
    # one thread where two plain threads were 1.8x.
    def halves(function, values):
        half = len(values) // 2

        def both():
            other = threading.Thread(target=function, args=(values[half:],))
            other.start()
            function(values[:half])
            other.join()
        return both

    compare("threads, encode (arrays)", [
        ("encode_many, one thread", lambda: bvid.encode_many(aid_array)),
        ("encode_many, two threads on halves", halves(bvid.encode_many, aid_array)),
    ], rounds)
    compare("threads, decode (arrays)", [
        ("decode_many, one thread", lambda: bvid.decode_many(id_array)),
        ("decode_many, two threads on halves", halves(bvid.decode_many, id_array)),
    ], rounds)
    # What two threads gain on this machine now, for work that surely
    # runs without the GIL: on a machine others are using, the figures
    # above cannot beat this.
    # (The data goes to update(), which lets the GIL go for long data;
    # Python 3.11's hashlib.sha256(data) holds it.)
    id_bytes = memoryview(id_array.tobytes())

    def sha256(part):
        digest = hashlib.sha256()
        digest.update(part)
        return digest.digest()

    compare("threads, a reference: hashlib.sha256 of the ids' bytes", [
        ("sha256, one thread", lambda: sha256(id_bytes)),
        ("sha256, two threads on halves", halves(sha256, id_bytes)),
    ], rounds)


if __name__ == "__main__":
    main()
