#!/usr/bin/env bash
# Short coverage-guided fuzz runs, SECONDS each (default 60):
#  1. libFuzzer on the identifier library, the line parser and both console
#     directions (with AddressSanitizer and UndefinedBehaviorSanitizer);
#  2. AFL++ on the abtrans program through its standard input, built with
#     the sanitizers; afterwards every input AFL++ kept is replayed and must
#     end with exit status 0 and no sanitizer report.
# Seeds: fuzz/bvid/corpus/parse and the transcript inputs in tests/abtrans/transcripts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/install-deps.sh clang libclang-rt-14-dev afl++ cmake make
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== libFuzzer: parse_fuzzer, ${seconds}s"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DABTRANS_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build build-fuzz --parallel --target parse_fuzzer >/dev/null
mkdir -p "$work/parse"
build-fuzz/parse_fuzzer -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  "$work/parse" fuzz/bvid/corpus/parse 2>&1 | tail -n 12

echo "== AFL++: abtrans through standard input, ${seconds}s"
CC=afl-clang-fast CXX=afl-clang-fast++ AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1 \
  cmake -S . -B build-afl -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1 cmake --build build-afl --parallel --target abtrans >/dev/null
mkdir -p "$work/seeds"
for seed in tests/abtrans/transcripts/*.in; do
  [ -s "$seed" ] && [ "$(stat -c %s "$seed")" -le 1024 ] && cp "$seed" "$work/seeds/"
done
AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_AFFINITY=1 \
  afl-fuzz -V "$seconds" -m none -t 2000 -i "$work/seeds" -o "$work/afl" -- build-afl/abtrans >"$work/afl.log" 2>&1 ||
  { tail -n 30 "$work/afl.log"; exit 1; }
grep -E "^\s*(execs_done|corpus_count|saved_crashes|saved_hangs)" "$work/afl/default/fuzzer_stats" || true

failed=0
for found in "$work"/afl/default/crashes/id* "$work"/afl/default/hangs/id*; do
  [ -e "$found" ] || continue
  echo "AFL++ found a crash or hang: $(basename "$found")"
  failed=1
done
replayed=0
for input in "$work"/afl/default/queue/id*; do
  status=0
  ASAN_OPTIONS=abort_on_error=1 timeout 10 build-afl/abtrans <"$input" >/dev/null 2>"$work/replay.err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$work/replay.err" ]; then
    echo "abtrans ended with status $status on $(basename "$input"):"
    head -n 20 "$work/replay.err"
    failed=1
  fi
  replayed=$((replayed + 1))
done
echo "replayed $replayed inputs"
exit "$failed"
