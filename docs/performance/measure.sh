#!/usr/bin/env bash
# Makes the data the performance page is drawn from, into docs/performance/data/:
#   bvid_bench.json   the library's benchmark (Google Benchmark's JSON), 9
#                     repetitions, interleaved at random
#   throughput/       bvconv against dd bs=128k, file to file: hyperfine's
#                     JSON of each paired round (bench/bvconv/throughput.sh),
#                     each input's size and bvconv's peak memory
#   run.json          when, on what, at which load, at which commit
# Paths of the machine are taken out of the JSON.
# Usage: docs/performance/measure.sh [BUILD_DIR] [ROUNDS]
# (a build configured with -DBVID_BUILD_BENCHMARKS=ON; defaults build, 21).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
rounds=${2:-21}
case $build in /*) ;; *) build=$root/$build ;; esac
data=$root/docs/performance/data
# The commit measured: described before the old data goes, which would
# make every run "dirty".
commit=$(git -C "$root" describe --always --dirty)
rm -rf "$data"
mkdir -p "$data/throughput"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
cmake --build "$build" --target bvid_bench >/dev/null
"$build/bvid_bench" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_format=json >"$data/bvid_bench.json"
JSON_DIR=$data/throughput bash "$root/bench/bvconv/throughput.sh" "$build" "$rounds"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$data" "$root" "$build" "$rounds" "$load_before" "$load_after" "$commit" <<'PY'
import datetime, json, os, platform, re, sys
from pathlib import Path

data, root, build, rounds, load_before, load_after, commit = sys.argv[1:]
data = Path(data)
def scrub(text):
    text = text.replace(build, "BUILD").replace(root, ".")
    return re.sub(r"/[^ ']*/bvconv-bench\.[A-Za-z0-9]+", "WORK", text)
bench = json.loads((data / "bvid_bench.json").read_text())
for key in ("executable", "host_name"):
    bench["context"].pop(key, None)
(data / "bvid_bench.json").write_text(json.dumps(bench, indent=1) + "\n")
for path in (data / "throughput").glob("*.json"):
    path.write_text(scrub(path.read_text()))
cpu = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")), "")
run = {
    "date": datetime.date.today().isoformat(),
    "commit": commit,
    "processor": cpu,
    "processors": os.cpu_count(),
    "system": f"{platform.system()} {platform.release()}",
    "rounds": int(rounds),
    "load_average_before": load_before,
    "load_average_after": load_after,
    "made_by": f"docs/performance/measure.sh BUILD {rounds}",
}
(data / "run.json").write_text(json.dumps(run, indent=1) + "\n")
PY
echo "data in docs/performance/data; the docs draw the page from it"
