#!/usr/bin/env bash
# Times bvconv's file modes against the everyday tools that do the nearest
# thing, side by side:
#   in-place   bvconv -i on 1,000 files of running text (about 4 KB each, an
#              identifier about every 150 bytes), against sed -i doing a plain
#              substitution (s/av170001/BV17x411w7KC/g) on the same files.
#              bvconv puts each new file's text on the disk before it renames
#              it over the original, flushing the files in batches; sed -i
#              renames without flushing.
#   field      bvconv --field=2 --delimiter=, on a CSV of 2,000,000 rows
#              (a row number, an AV number in one of its forms, a quoted title),
#              against cut -d, -f2 on it.
#
# Only the command is timed: hyperfine runs it through a shell, subtracts the
# shell's start-up, and runs its --prepare step outside the timed interval;
# that step makes each run's output new (a fresh copy of the 1,000 files,
# put on the disk with sync so that neither command flushes the copy, or the
# last output file removed). Runs are paired and interleaved: each round
# is one hyperfine call timing both commands once, the order alternating
# from round to round. Reported: the median wall time of each with its
# spread (min-max), and the median of the round-by-round ratios, with the
# load average before and after.
#
# The files live on the disk of the build folder, in a folder made there and
# removed at the end; BENCH_DIR=folder puts them elsewhere (/dev/shm: in
# memory, where flushing costs nothing). The file system is named in the
# report.
# Then, in the same run, SQLite's bvid_encode() against hex() over a million
# rows (build/bvid_sqlite_bench), where the build has the SQLite extension.
#
# Usage: bench/bvconv/files.sh [BUILD_DIR] [ROUNDS]
# (defaults: build, 21; the build needs -DBVID_BUILD_BENCHMARKS=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
rounds=${2:-21}
case $build in /*) ;; *) build=$root/$build ;; esac
for tool in hyperfine python3 sed cut split; do
  command -v "$tool" >/dev/null || { echo "files.sh: needs $tool (apt-get install hyperfine)" >&2; exit 2; }
done

cmake --build "$build" --target bvconv make_bench_input >/dev/null
bvconv=$build/bvconv
bench_dir=${BENCH_DIR:-$build}
work=$(mktemp -d "$bench_dir/bvconv-files-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
file_system=$(df -T "$work" | awk 'NR == 2 { print $2 " (" $1 ", mounted at " $7 ")" }')

# 1,000 files of about 4 KB, cut from one text at line ends.
mkdir "$work/pristine"
"$build/make_bench_input" text 4000000 150 >"$work/text"
split -n l/1000 -a 4 "$work/text" "$work/pristine/note-"
# The table: row, AV number, quoted title.
"$build/make_bench_input" av 2000000 >"$work/numbers"
awk '{ printf "%d,%s,\"title, number %d\"\n", NR, $0, NR }' "$work/numbers" >"$work/table.csv"

fresh="rm -rf '$work/files' && cp -r '$work/pristine' '$work/files' && sync"
in_place_bvconv="'$bvconv' -i '$work'/files/*"
in_place_sed="sed -i 's/av170001/BV17x411w7KC/g' '$work'/files/*"
field_bvconv="'$bvconv' --field=2 --delimiter=, <'$work/table.csv' >'$work/field.out'"
field_cut="cut -d, -f2 <'$work/table.csv' >'$work/field.out'"

load_before=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || uptime)
run_pair() {  # NAME PREPARE REFERENCE BVCONV
  local name=$1 prepare=$2 reference=$3 ours=$4 round first second
  # Once each, untimed: the input, the programs and the output folder are warm.
  sh -c "$prepare" && sh -c "$reference"
  sh -c "$prepare" && sh -c "$ours" 2>/dev/null
  for round in $(seq "$rounds"); do
    if ((round % 2)); then first=$reference second=$ours; else first=$ours second=$reference; fi
    hyperfine --runs 1 --style none --prepare "$prepare" --export-json "$work/$name.round$round.json" \
      --command-name "$([ "$first" = "$ours" ] && echo bvconv || echo reference)" "$first" \
      --command-name "$([ "$second" = "$ours" ] && echo bvconv || echo reference)" "$second" >/dev/null
  done
}
run_pair in-place "$fresh" "$in_place_sed" "$in_place_bvconv"
run_pair field "rm -f '$work/field.out'" "$field_cut" "$field_bvconv"
load_after=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || uptime)

python3 - "$work" "$rounds" "$load_before" "$load_after" "$file_system" <<'PY'
import json, os, statistics, sys

work, rounds, load_before, load_after, file_system = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
rows = (("in-place", "sed -i", "bvconv -i", "1,000 files, 4 MB"),
        ("field", "cut -d, -f2", "bvconv --field=2", f"{os.path.getsize(work + '/table.csv') / 1e6:.0f} MB, 2,000,000 rows"))

def shown(values, digits, scale=1.0):
    return (f"{statistics.median(values) * scale:.{digits}f} "
            f"({min(values) * scale:.{digits}f}-{max(values) * scale:.{digits}f})")

print(f"{'task':<9} {'input':<26} {'reference ms':>22} {'bvconv ms':>22} {'bvconv/reference':>18}")
for name, reference, ours, input_text in rows:
    times = {"reference": [], "bvconv": []}
    for r in range(1, rounds + 1):
        with open(f"{work}/{name}.round{r}.json") as f:
            for result in json.load(f)["results"]:
                times[result["command"]].append(result["times"][0])
    ratios = [b / a for a, b in zip(times["reference"], times["bvconv"])]
    print(f"{name:<9} {input_text:<26} {shown(times['reference'], 1, 1e3):>22} "
          f"{shown(times['bvconv'], 1, 1e3):>22} {shown(ratios, 2):>18}")
    print(f"{'':<9} {'':<26} {reference:>22} {ours:>22}")
print(f"(medians (min-max) of {rounds} paired rounds, order alternating; files on {file_system}; "
      f"{os.cpu_count()} processors; load average {load_before} before, {load_after} after)")
PY

if cmake --build "$build" --target bvid_sqlite_bench >/dev/null 2>&1; then
  echo
  "$build/bvid_sqlite_bench"
else
  echo "(no SQLite extension in $build: SELECT count(bvid_encode(aid)) against count(hex(aid)) not timed)"
fi
