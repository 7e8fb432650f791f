#!/usr/bin/env bash
# Times bvconv against dd bs=128k, file to file, on the inputs users feed it,
# with each implementation of the library this machine has (chosen with
# BVID_IMPLEMENTATION), side by side:
#   numbers     2,000,000 AV numbers, one a line, half of them 2^28 or above
#               (up to 16 digits), as av..., AV... and bare numbers, mixed
#   ids         2,000,000 BV ids, one a line
#   text        40 MB of running text (--text), an identifier about every 150 bytes
#   sparse      40 MB of running text (--text), an identifier about every 10 KB
#   gbk         the dense text in GBK (--text --encoding=gbk)
#
# The reference is dd bs=128k: like bvconv it reads every byte into its own
# memory and writes it out again (cat may copy inside the kernel without
# touching the bytes).
#
# Before timing, every implementation's output of each input is checked to
# be the same, byte for byte; the script fails otherwise.
#
# Only the command is timed. hyperfine runs each command through a shell,
# subtracts the shell's own start-up, and runs the --prepare command, which
# removes the last output file, outside the timed interval; the command then
# writes a new file. Input files are read once before timing, so they are in
# the page cache. Runs are paired and interleaved: each round times dd and
# bvconv on each implementation once, the order turning from round to round.
# Reported per input and implementation: the median wall time of each and
# the median of the round-by-round ratios bvconv/dd, each with its spread
# (min-max); the same ratio of CPU time (user and system), which a busy
# machine disturbs less; bvconv's peak resident memory (when GNU time is
# installed); and the goal of issue 27 for the ratio of wall times (lines:
# 1.5 with avx512, 1.8 with avx2; dense text: 1.5).
#
# The files live in memory (/dev/shm) where there is such a folder, so that
# the kernel's write-back of earlier runs does not land in later ones;
# BENCH_DIR=folder puts them elsewhere (a disk, to include its cost).
# IMPLEMENTATIONS="avx512 fallback" times only those; INPUTS="ids text" only
# those inputs.
#
# Usage: bench/bvconv/throughput.sh [BUILD_DIR] [ROUNDS]
# (defaults: build, 21; a relative BUILD_DIR is taken from the repository).
# JSON_DIR=folder keeps hyperfine's JSON of every round there (each bvconv
# command starts with BVID_IMPLEMENTATION=NAME), and each input's size and
# bvconv's peak memory on each implementation (docs/performance draws from
# them).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
rounds=${2:-21}
case $build in /*) ;; *) build=$root/$build ;; esac
for tool in hyperfine python3 iconv; do
  command -v "$tool" >/dev/null || { echo "throughput.sh: needs $tool (apt-get install hyperfine)" >&2; exit 2; }
done

lines=2000000
text_bytes=40000000
bench_dir=${BENCH_DIR:-/dev/shm}
[ -d "$bench_dir" ] && [ -w "$bench_dir" ] || bench_dir=${TMPDIR:-/tmp}
work=$(mktemp -d "$bench_dir/bvconv-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target bvconv make_bench_input >/dev/null
bvconv=$build/bvconv
# The implementations this machine has, as bvconv --version names them.
available=$(env -u BVID_IMPLEMENTATION "$bvconv" --version | sed -n 's/.*(available here: \(.*\))$/\1/p' | tr -d ,)
implementations=${IMPLEMENTATIONS:-$available}
for implementation in $implementations; do
  case " $available " in
    *" $implementation "*) ;;
    *) echo "throughput.sh: implementation $implementation is not available here ($available)" >&2; exit 2 ;;
  esac
done
echo "$implementations" >"$work/implementations"
"$build/make_bench_input" av "$lines" >"$work/numbers.in"
"$build/make_bench_input" bv "$lines" >"$work/ids.in"
"$build/make_bench_input" text "$text_bytes" 150 >"$work/text.in"
"$build/make_bench_input" text "$text_bytes" 10000 >"$work/sparse.in"
iconv -f UTF-8 -t GBK <"$work/text.in" >"$work/gbk.in"

options_of() {
  case $1 in
    numbers | ids) ;;
    gbk) echo "--text --encoding=gbk" ;;
    *) echo "--text" ;;
  esac
}

inputs=${INPUTS:-numbers ids text sparse gbk}
echo "$inputs" >"$work/inputs"
for input in $inputs; do
  in=$work/$input.in
  out=$work/$input.out
  commands=("dd bs=128k status=none if='$in' of='$out'")
  first=
  for implementation in $implementations; do
    # shellcheck disable=SC2046 # the options are single words
    commands+=("BVID_IMPLEMENTATION=$implementation '$bvconv' $(options_of "$input") <'$in' >'$out'")
    # Once each, untimed: the input, the programs and the output folder are
    # warm; and every implementation writes the same bytes.
    # shellcheck disable=SC2046
    BVID_IMPLEMENTATION=$implementation "$bvconv" $(options_of "$input") <"$in" >"$work/$input.$implementation.out"
    if [ -z "$first" ]; then
      first=$implementation
    elif ! cmp -s "$work/$input.$first.out" "$work/$input.$implementation.out"; then
      echo "throughput.sh: $input: the output of $implementation differs from that of $first" >&2
      exit 1
    fi
  done
  rm -f "$work/$input".*.out
  sh -c "${commands[0]}"
  for round in $(seq "$rounds"); do
    # Each command goes first as often as the others.
    order=()
    for ((k = 0; k < ${#commands[@]}; k++)); do order+=("${commands[(k + round) % ${#commands[@]}]}"); done
    hyperfine --runs 1 --style none --prepare "rm -f '$out'" \
      --export-json "$work/$input.round$round.json" "${order[@]}"
  done
  for implementation in $implementations; do
    peak=-
    if [ -x /usr/bin/time ]; then
      # shellcheck disable=SC2046
      peak=$(BVID_IMPLEMENTATION=$implementation /usr/bin/time -f %M "$bvconv" $(options_of "$input") <"$in" 2>&1 \
        >/dev/null | tail -1)
    fi
    echo "$peak" >"$work/$input.$implementation.peak"
  done
done

if [ -n "${JSON_DIR:-}" ]; then
  mkdir -p "$JSON_DIR"
  cp "$work"/*.json "$work"/*.peak "$JSON_DIR"/
  for input in numbers ids text sparse gbk; do stat -c %s "$work/$input.in" >"$JSON_DIR/$input.size"; done
fi

python3 - "$work" "$rounds" <<'EOF'
import json, os, re, statistics, sys

work, rounds = sys.argv[1], int(sys.argv[2])
with open(f"{work}/implementations") as f:
    implementations = f.read().split()
with open(f"{work}/inputs") as f:
    inputs = f.read().split()
goals = {("numbers", "avx512"): 1.5, ("ids", "avx512"): 1.5, ("numbers", "avx2"): 1.8, ("ids", "avx2"): 1.8,
         ("text", "avx512"): 1.5, ("text", "avx2"): 1.5, ("gbk", "avx512"): 1.5, ("gbk", "avx2"): 1.5}

def spread(values, unit, scale):
    return (f"{statistics.median(values) * scale:.{unit}f} "
            f"({min(values) * scale:.{unit}f}-{max(values) * scale:.{unit}f})")

print(f"{'input':<8} {'size':>6} {'implementation':<14} {'dd ms (min-max)':>20} {'bvconv ms (min-max)':>22} "
      f"{'bvconv/dd (min-max)':>21} {'goal':>5} {'CPU bvconv/dd':>20} {'bvconv peak':>12}")
for name in inputs:
    dd, bv = [], {implementation: [] for implementation in implementations}
    dd_cpu, bv_cpu = [], {implementation: [] for implementation in implementations}
    for r in range(1, rounds + 1):
        with open(f"{work}/{name}.round{r}.json") as f:
            for result in json.load(f)["results"]:
                command = result["command"]
                cpu = result["user"] + result["system"]
                if command.startswith("dd "):
                    dd.append(result["times"][0])
                    dd_cpu.append(cpu)
                else:
                    implementation = re.match(r"BVID_IMPLEMENTATION=(\S+) ", command).group(1)
                    bv[implementation].append(result["times"][0])
                    bv_cpu[implementation].append(cpu)
    size = os.path.getsize(f"{work}/{name}.in") / 1e6
    for implementation in implementations:
        times = bv[implementation]
        ratios = [b / d for b, d in zip(times, dd)]
        cpu_ratios = [b / max(d, 1e-4) for b, d in zip(bv_cpu[implementation], dd_cpu)]
        with open(f"{work}/{name}.{implementation}.peak") as f:
            peak = f.read().strip()
        peak = "-" if peak == "-" else f"{int(peak) / 1024:.1f} MiB"
        goal = goals.get((name, implementation))
        goal = "-" if goal is None else f"{goal:.1f}"
        print(f"{name:<8} {size:>4.0f}MB {implementation:<14} {spread(dd, 1, 1e3):>20} {spread(times, 1, 1e3):>22} "
              f"{spread(ratios, 2, 1):>21} {goal:>5} {spread(cpu_ratios, 2, 1):>20} {peak:>12}")
print(f"(medians of {rounds} interleaved rounds, the order turning; every implementation's output the same; "
      f"{os.cpu_count()} processors, load {os.getloadavg()[0]:.1f})")
EOF
