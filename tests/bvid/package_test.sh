#!/usr/bin/env bash
# The library as other projects use it:
#  1. the whole project's build installed (static libbvid): both programs,
#     only the public headers, and a CMake package that an outside project
#     links into an executable and into a shared library of its own;
#  2. the library alone, built shared and installed: the same outside
#     project, and only the public functions exported;
#  3. the whole project with a shared libbvid: the installed programs run;
#  4. a parent project that takes the project in with add_subdirectory and
#     keeps its own build type and its own tests.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# consume PREFIX NAME: builds the outside project against PREFIX and runs it.
consume() {
  local prefix=$1 name=$2 out
  cmake -S "$source/tests/bvid/package_consumer" -B "$work/$name" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/$name" >/dev/null
  out=$("$work/$name/consumer")
  [[ "$out" == "BV17x411w7KC "* ]] || fail "$name: consumer printed '$out'"
  out=$("$work/$name/plugin_user")
  [ "$out" = "170001" ] || fail "$name: plugin_user printed '$out'"
}

public_headers="detail/id51_steps.h detail/lookup_tables.h export.h id51.h implementation.h lines.h many.h parse.h scheme.h text.h version.h"
check_headers() {
  local prefix=$1 listed
  listed=$(cd "$prefix/include" && find . -type f | sed 's#^\./##' | sort | tr '\n' ' ')
  local expected
  expected=$(for h in $public_headers; do echo "bvid/$h"; done | sort | tr '\n' ' ')
  [ "$listed" = "$expected" ] || fail "installed headers are '$listed', expected '$expected'"
}

echo "== static library, installed with the programs"
cmake --install "$build" --prefix "$work/static" >/dev/null
test -x "$work/static/bin/abtrans" || fail "abtrans not installed"
test -x "$work/static/bin/bvconv" || fail "bvconv not installed"
ls "$work"/static/lib*/libbvid.a >/dev/null 2>&1 || fail "libbvid.a not installed"
check_headers "$work/static"
consume "$work/static" static

echo "== shared library, the library project alone"
cmake -S "$source/bvid" -B "$work/shared-build" -DBUILD_SHARED_LIBS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/shared-build" >/dev/null
cmake --install "$work/shared-build" --prefix "$work/shared" >/dev/null
library=$(ls "$work"/shared/lib*/libbvid.so.* 2>/dev/null | head -n 1)
[ -n "$library" ] || fail "libbvid.so not installed"
ls "$work"/shared/lib*/libbvid.a >/dev/null 2>&1 && fail "a shared build installed a static library too"
check_headers "$work/shared"
if [ -n "$library" ]; then
  exported=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt)
  grep -q '^bvid::parse(' <<<"$exported" || fail "bvid::parse is not exported"
  internal=$(grep -v '^bvid::' <<<"$exported" | grep -v -E '^_(init|fini|edata|end|_bss_start)$|^__bss_start$|^_edata$|^_end$|^$' || true)
  hidden_helpers=$(grep -E 'anonymous namespace|write_decimal|number_value' <<<"$exported" || true)
  [ -z "$hidden_helpers" ] || fail "internal functions are exported: $hidden_helpers"
  [ -z "$internal" ] || fail "symbols outside bvid are exported: $internal"
fi
consume "$work/shared" shared

echo "== the whole project with a shared libbvid: installed programs find it"
cmake -S "$source" -B "$work/whole-shared" -DBUILD_SHARED_LIBS=ON -DBVID_BUILD_TESTS=OFF -DBVID_BUILD_PYTHON=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/whole-shared" --parallel 2 >/dev/null
cmake --install "$work/whole-shared" --prefix "$work/whole" >/dev/null
out=$(env -u LD_LIBRARY_PATH "$work/whole/bin/bvconv" av170001) || true
[ "$out" = "BV17x411w7KC" ] || fail "the installed bvconv with a shared libbvid printed '$out'"

echo "== add_subdirectory from a parent project"
cmake -S "$source/tests/bvid/parent_project" -B "$work/parent-default" -DBVID_SOURCE_DIR="$source" >/dev/null
grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$work/parent-default/CMakeCache.txt" ||
  fail "the subproject set a build type in a parent that chose none: $(grep '^CMAKE_BUILD_TYPE' "$work/parent-default/CMakeCache.txt")"
cmake -S "$source/tests/bvid/parent_project" -B "$work/parent" -DBVID_SOURCE_DIR="$source" -DCMAKE_BUILD_TYPE=Debug >/dev/null
grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$work/parent/CMakeCache.txt" || fail "the parent's build type changed"
cmake --build "$work/parent" --parallel 2 --target parent_app >/dev/null
tests=$(ctest --test-dir "$work/parent" -N | grep -c 'Test *#' || true)
[ "$tests" = "1" ] || fail "the parent has $tests tests, expected only its own one"
ctest --test-dir "$work/parent" >/dev/null || fail "the parent's own test failed"

[ "$failed" -eq 0 ] && echo "the library works installed static, installed shared, under the programs and as a subproject"
exit "$failed"
