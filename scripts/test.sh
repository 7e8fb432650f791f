#!/usr/bin/env bash
# Builds everything and runs every test, the long exhaustive check included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DABTRANS_WERROR=ON -DABTRANS_BUILD_BENCHMARKS=ON
cmake --build build --parallel
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
