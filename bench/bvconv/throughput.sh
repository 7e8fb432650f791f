#!/usr/bin/env bash
# Times bvconv against cat on the same 2,000,000 lines, in each direction,
# and prints the ratio. Usage: bench/bvconv/throughput.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
lines=2000000
runs=7
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target bvconv make_bench_input >/dev/null
"$build/make_bench_input" av "$lines" >"$work/numbers.txt"
"$build/make_bench_input" bv "$lines" >"$work/ids.txt"

# Best of several runs of a command reading the file, in milliseconds; output
# into a file, as a script would.
best_ms() {
  local input=$1 best=""
  shift
  for _ in $(seq "$runs"); do
    local start end ms
    start=$(date +%s%N)
    "$@" <"$input" >"$work/out.txt"
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

printf '%-22s %10s %10s %8s\n' "input ($lines lines)" "cat ms" "bvconv ms" "ratio"
for input in numbers ids; do
  file="$work/$input.txt"
  cat_ms=$(best_ms "$file" cat)
  bvconv_ms=$(best_ms "$file" "$build/bvconv")
  [ "$cat_ms" -gt 0 ] || cat_ms=1
  ratio=$(awk -v b="$bvconv_ms" -v c="$cat_ms" 'BEGIN { printf "%.2f", b / c }')
  printf '%-22s %10s %10s %8s\n' "$input" "$cat_ms" "$bvconv_ms" "$ratio"
done
