#!/usr/bin/env bash
# The set-up of scripts/run.sh and scripts/test.sh, with apt-get, dpkg-query,
# sudo, cmake, ctest and npm replaced by stand-ins that record how they are
# called (nothing is installed or built): run.sh installs only what
# building abtrans needs, test.sh the rest; apt-get waits for the dpkg lock;
# builds use as many jobs as there are processors, not an unbounded number.
# And a plain configure works without GoogleTest, leaving the tests out.
# Usage: setup_scripts_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
real_cmake=$(command -v cmake)
mkdir -p "$root/scripts" "$root/bin" "$root/build" "$root/web" "$root/extension"
cp "$source_dir"/scripts/{run.sh,test.sh,install-deps.sh} "$root/scripts/"
log=$root/calls.log
for tool in apt-get cmake ctest npm; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$log" >"$root/bin/$tool"
done
printf '#!/bin/sh\nexit 1\n' >"$root/bin/dpkg-query"  # nothing is installed
printf '#!/bin/sh\nexec "$@"\n' >"$root/bin/sudo"
printf '#!/bin/sh\necho abtrans started\n' >"$root/build/abtrans"
mkdir -p "$root/docs"
printf '#!/bin/sh\necho "docs/build.sh $*" >>"%s"\n' "$log" >"$root/docs/build.sh"
chmod +x "$root"/bin/* "$root/build/abtrans" "$root/docs/build.sh"
export PATH="$root/bin:$PATH"
jobs=$(nproc)
failed=0
fail() { echo "$1"; cat "$log"; failed=1; }

: >"$log"
started=$("$root/scripts/run.sh" 2>/dev/null)
[ "$started" = "abtrans started" ] || fail "run.sh did not start abtrans: $started"
[ "$(grep -c 'apt-get .*DPkg::Lock::Timeout=' "$log")" -eq 2 ] || fail "run.sh: apt-get does not wait for the lock"
install=$(grep '^apt-get .* install ' "$log" | sed 's/.*--no-install-recommends //')
[ "$install" = "g++ cmake make" ] || fail "run.sh installs more than building abtrans needs: $install"
grep -q "^cmake --build build --parallel $jobs " "$log" || fail "run.sh: not --parallel $jobs"

: >"$log"
"$root/scripts/test.sh" >/dev/null 2>&1 || fail "test.sh failed"
install=$(grep '^apt-get .* install ' "$log")
for package in libgtest-dev python3-pytest scdoc; do
  [[ $install == *" $package"* ]] || fail "test.sh does not install $package"
done
grep -q "^cmake --build build --parallel $jobs\$" "$log" || fail "test.sh: not --parallel $jobs"
configured=$("$real_cmake" -S "$source_dir" -B "$root/plain" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON 2>&1) ||
  fail "a configure without GoogleTest fails: $configured"
[[ $configured == *"GoogleTest not found: the tests are left out"* ]] || fail "no word that the tests are left out"
[ "$failed" -eq 0 ] && echo ok
exit "$failed"
