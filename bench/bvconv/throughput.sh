#!/usr/bin/env bash
# Times bvconv against a plain copy of the same bytes, file to file, on
# three inputs: 2,000,000 lines of AV numbers (half below 2^28, half above,
# as av..., AV... and bare numbers), 2,000,000 lines of BV ids, and 40 MB of
# running text (bvconv --text).
#
# The reference is dd bs=128k: like bvconv it reads every byte into its own
# memory and writes it out again. cat is shown for the record only, since it
# may copy inside the kernel (copy_file_range) without touching the bytes.
#
# Runs are paired and interleaved (dd, cat, bvconv, dd, cat, bvconv, ...) so
# a change in the machine's speed affects all three alike; each figure is
# the MEDIAN over the runs, and the ratio is the median of the per-run
# ratios bvconv/dd. Peak memory is bvconv's largest resident size in one run
# (needs GNU time). Usage: bench/bvconv/throughput.sh [BUILD_DIR] [RUNS]
# (defaults: build, 11).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
runs=${2:-11}
lines=2000000
text_bytes=40000000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target bvconv make_bench_input >/dev/null
"$build/make_bench_input" av "$lines" >"$work/numbers.txt"
"$build/make_bench_input" bv "$lines" >"$work/ids.txt"
"$build/make_bench_input" text "$text_bytes" >"$work/text.txt"
bvconv=$PWD/$build/bvconv

# Wall time of one run in microseconds: the command reads the file and
# writes a file, as a script would.
run_us() {
  local input=$1 start end
  shift
  start=$(date +%s%N)
  "$@" <"$input" >"$work/out" 2>/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_kib() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$@" <"$input_file" 2>&1 >/dev/null | tail -1
  else
    echo "-"
  fi
}

printf '%-10s %9s %9s %9s %12s %14s\n' input "dd ms" "cat ms" "bvconv ms" "bvconv/dd" "bvconv peak"
for input in numbers ids text; do
  input_file="$work/$input.txt"
  options=()
  [ "$input" = text ] && options=(--text)
  : >"$work/dd" && : >"$work/cat" && : >"$work/bvconv" && : >"$work/ratio"
  # One run of each first, not counted: the input is then in the page cache.
  run_us "$input_file" dd bs=128k >/dev/null
  run_us "$input_file" "$bvconv" "${options[@]}" >/dev/null
  for _ in $(seq "$runs"); do
    dd_us=$(run_us "$input_file" dd bs=128k)
    cat_us=$(run_us "$input_file" cat)
    bvconv_us=$(run_us "$input_file" "$bvconv" "${options[@]}")
    echo "$dd_us" >>"$work/dd"
    echo "$cat_us" >>"$work/cat"
    echo "$bvconv_us" >>"$work/bvconv"
    awk -v b="$bvconv_us" -v d="$dd_us" 'BEGIN { printf "%.4f\n", b / (d > 0 ? d : 1) }' >>"$work/ratio"
  done
  ms() { median <"$work/$1" | awk '{ printf "%.1f", $1 / 1000 }'; }
  ratio=$(median <"$work/ratio" | awk '{ printf "%.2f", $1 }')
  peak=$(peak_kib "$bvconv" "${options[@]}")
  [ "$peak" = "-" ] || peak=$(awk -v k="$peak" 'BEGIN { printf "%.1f MiB", k / 1024 }')
  printf '%-10s %9s %9s %9s %12s %14s\n' "$input" "$(ms dd)" "$(ms cat)" "$(ms bvconv)" "$ratio" "$peak"
done
echo "(median of $runs interleaved runs each; $(nproc) processors)"
