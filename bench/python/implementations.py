#!/usr/bin/env python3
"""Speed of encode_many and decode_many on NumPy arrays with each of the
library's implementations, side by side.

Each implementation runs in a process of its own, started with
BVID_IMPLEMENTATION=NAME (the choice holds for a whole process), on the same
COUNT values (1,000,000 unless given): random AV numbers (int64 -> U12) and
their ids (U12 -> int64). In each of ROUNDS rounds every process times one
call of each conversion, in turn, the order rotating from round to round, so
a busy machine slows all of them alike. It prints, per conversion and
implementation, the median time an id and the spread (lowest to highest),
and beside them the floor of the memory alone: a new array the size of the
result, written once (np.ones), which every call pays too, but those given
an array to write into (out=), timed too. Goal: at most 8 ns an id.

    python3 bench/python/implementations.py [COUNT] [ROUNDS]

Run it with a Python that has bvid and NumPy (Debian's python3 with the
package installed, or PYTHONPATH=BUILD/python for a build folder's).
"""

import json
import os
import statistics
import subprocess
import sys

import bvid

WORKER = r"""
import json, sys, time
import numpy as np
import bvid

count = int(sys.argv[1])
rng = np.random.default_rng(51)
numbers = rng.integers(0, bvid.MAX_AID + 1, count, dtype=np.int64)
ids = bvid.encode_many(numbers)
assert (bvid.decode_many(ids) == numbers).all()
ids_out = np.empty(count, dtype="U12")
numbers_out = np.empty(count, dtype=np.int64)
calls = {
    "encode_many, int64 -> U12": lambda: bvid.encode_many(numbers),
    "decode_many, U12 -> int64": lambda: bvid.decode_many(ids),
    "encode_many, int64 -> U12, out=": lambda: bvid.encode_many(numbers, out=ids_out),
    "decode_many, U12 -> int64, out=": lambda: bvid.decode_many(ids, out=numbers_out),
    "floor: a new U12 result (np.ones)": lambda: np.ones(count * 12, dtype=np.uint32),
    "floor: a new int64 result (np.ones)": lambda: np.ones(count, dtype=np.int64),
}
print(json.dumps({"implementation": bvid.implementation(), "digest": int(numbers.sum() % 1000003),
                  "check": ids[:3].tolist()}), flush=True)
for line in sys.stdin:
    call = calls[line.strip()]
    start = time.perf_counter()
    result = call()
    seconds = time.perf_counter() - start
    del result
    print(seconds, flush=True)
"""

CONVERSIONS = ["encode_many, int64 -> U12", "encode_many, int64 -> U12, out=", "decode_many, U12 -> int64",
               "decode_many, U12 -> int64, out="]
FLOORS = {"encode_many, int64 -> U12": "floor: a new U12 result (np.ones)",
          "decode_many, U12 -> int64": "floor: a new int64 result (np.ones)"}


def start_worker(implementation, count):
    environment = {**os.environ, "BVID_IMPLEMENTATION": implementation}
    worker = subprocess.Popen([sys.executable, "-c", WORKER, str(count)], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True, env=environment)
    hello = json.loads(worker.stdout.readline())
    assert hello["implementation"] == implementation, hello
    return worker, hello


def time_call(worker, call):
    worker.stdin.write(call + "\n")
    worker.stdin.flush()
    return float(worker.stdout.readline())


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    names = [each.name for each in bvid.implementations() if each.available]
    workers, hellos = {}, {}
    for name in names:
        workers[name], hellos[name] = start_worker(name, count)
        # The same values in each, and the same ids of them.
        assert {**hellos[name], "implementation": names[0]} == hellos[names[0]], hellos
    # (row name, process): each implementation's conversions, and the floors in the first process.
    rows = [(f"{conversion}: {name}", name, conversion) for conversion in CONVERSIONS for name in names]
    rows += [(floor, names[0], floor) for floor in FLOORS.values()]
    times = {row: [] for row, _, _ in rows}
    for round_number in range(rounds):
        shift = round_number % len(rows)
        for row, name, call in rows[shift:] + rows[:shift]:
            times[row].append(time_call(workers[name], call))
    for worker in workers.values():
        worker.stdin.close()
        worker.wait()

    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    print(f"bvid {bvid.__version__}, {count:,} ids, {rounds} rounds, each call in turn, rotating; "
          f"ns an id: median (lowest-highest); load average {load:.1f}, {os.cpu_count()} processors")
    for row, _, _ in rows:
        figures = [seconds * 1e9 / count for seconds in times[row]]
        print(f"  {row:48}{statistics.median(figures):8.1f}  ({min(figures):.1f}-{max(figures):.1f})")
    print("  goal: encode_many and decode_many at most 8 ns an id")


if __name__ == "__main__":
    main()
