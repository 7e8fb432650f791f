#!/usr/bin/env bash
# Builds the console converter and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel --target abtrans >/dev/null
exec build/abtrans
