#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs a small
# outside project that finds the library with find_package.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null
test -x "$work/prefix/bin/abtrans" && test -x "$work/prefix/bin/bvconv"
cmake -S "$source/tests/package_consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
output=$("$work/consumer/consumer")
[ "$output" = "BV17x411w7KC" ] || { echo "consumer printed '$output'"; exit 1; }
echo "installed package found and used"
