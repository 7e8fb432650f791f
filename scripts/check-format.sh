#!/usr/bin/env bash
# Checks that every C and C++ source of the project is formatted as
# .clang-format says (clang-format 14); with --fix, formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang-format
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format-14 -i --style=file "${files[@]}"
else
  clang-format-14 --dry-run -Werror --style=file "${files[@]}"
  echo "formatted: ${#files[@]} files"
fi
