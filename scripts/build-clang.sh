#!/usr/bin/env bash
# Builds everything (library, programs, bindings, tests, benchmarks) with
# clang, warnings as errors: the sources build clean with both compilers.
# The tests themselves run on the g++ build (scripts/test.sh) and under the
# sanitizers (scripts/test-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh clang
cmake -S . -B build-clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DBVID_WERROR=ON \
  -DBVID_BUILD_TESTS=ON -DBVID_BUILD_BENCHMARKS=ON >/dev/null
cmake --build build-clang --parallel "$(nproc)"
