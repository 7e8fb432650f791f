#!/usr/bin/env bash
# bvconv on the inputs of the throughput benchmark (bench/bvconv/throughput.sh,
# written by make_bench_input), on every implementation of the library this
# machine has (BVID_IMPLEMENTATION): the same output, byte for byte, as on
# the fallback, and the same exit status.
# Usage: implementations_test.sh BVCONV MAKE_BENCH_INPUT
set -euo pipefail
bvconv=$1
make_input=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_input" av 2000000 >"$work/numbers"
"$make_input" bv 2000000 >"$work/ids"
"$make_input" text 40000000 150 >"$work/text"
"$make_input" text 40000000 10000 >"$work/sparse"
iconv -f UTF-8 -t GBK <"$work/text" >"$work/gbk"

available=$(env -u BVID_IMPLEMENTATION "$bvconv" --version | sed -n 's/.*(available here: \(.*\))$/\1/p' | tr -d ,)
[ -n "$available" ] || { echo "bvconv --version names no implementation"; exit 1; }
failed=0
run() {  # run IMPLEMENTATION INPUT OPTIONS...: the output into INPUT.IMPLEMENTATION, the status into .status
  local implementation=$1 input=$2
  shift 2
  local status=0
  BVID_IMPLEMENTATION=$implementation "$bvconv" "$@" <"$work/$input" >"$work/$input.$implementation" 2>&1 || status=$?
  echo "$status" >"$work/$input.$implementation.status"
}
for input in numbers ids text sparse gbk; do
  case $input in
    numbers | ids) options=() ;;
    gbk) options=(--text --encoding=gbk) ;;
    *) options=(--text) ;;
  esac
  run fallback "$input" "${options[@]}"
  for implementation in $available; do
    [ "$implementation" = fallback ] && continue
    run "$implementation" "$input" "${options[@]}"
    if ! cmp -s "$work/$input.fallback" "$work/$input.$implementation" ||
      ! cmp -s "$work/$input.fallback.status" "$work/$input.$implementation.status"; then
      echo "FAILED: $input: $implementation does not give what fallback gives"
      failed=1
    fi
  done
  echo "$input: $(wc -c <"$work/$input.fallback") bytes out, the same on $available"
done
exit "$failed"
