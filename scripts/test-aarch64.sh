#!/usr/bin/env bash
# Cross-builds the library and bvconv for 64-bit ARM Linux (aarch64) with
# Debian's g++-aarch64-linux-gnu and GoogleTest from Debian's arm64 packages,
# and runs their tests under qemu-user: every test of tests/bvid,
# tests/bvconv and tests/platform, the long ones included, but those left
# out below. Build folder: build-aarch64.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh g++-aarch64-linux-gnu qemu-user-static libgtest-dev:arm64 libgmock-dev:arm64

build=$PWD/build-aarch64
sysroot=/usr/aarch64-linux-gnu  # the cross C library: the emulated programs' loader and libraries
qemu=$(command -v qemu-aarch64-static)
cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$qemu;-L;$sysroot" -DCMAKE_BUILD_TYPE=Release -DBVID_BUILD_TESTS=ON \
  -DBVID_WERROR=ON -DBVID_BUILD_SQLITE=OFF >/dev/null
# Only what these tests need (and what that needs): abtrans's tests are not run here.
for folder in tools/bvconv tests/bvid tests/bvconv tests/platform; do
  make -C "$build/$folder" --no-print-directory -j "$(nproc)" all
done

# This machine's kernel cannot start an aarch64 program by itself (no
# binfmt_misc entry), so a test that starts one is handed a launcher that
# runs it under qemu: emulated/NAME for build-aarch64/NAME. A launcher is a
# static program, so that a library a test preloads into bvconv
# (LD_PRELOAD) reaches only the emulated loader, not a native one on the
# way, which would complain on standard error.
mkdir -p "$build/emulated"
cat >"$build/emulated/launcher.c" <<'END'
#include <stdio.h>
#include <unistd.h>
int main(int argc, char** argv) {
    char* args[argc + 4];
    args[0] = QEMU;
    args[1] = "-L";
    args[2] = SYSROOT;
    args[3] = PROGRAM;
    for (int i = 1; i <= argc; ++i) args[i + 3] = argv[i];
    execv(QEMU, args);
    perror(QEMU);
    return 127;
}
END
for program in bvconv make_bench_input; do
  gcc -static -O2 -o "$build/emulated/$program" "$build/emulated/launcher.c" \
    -DQEMU="\"$qemu\"" -DSYSROOT="\"$sysroot\"" -DPROGRAM="\"$build/$program\""
done

# Left out of CTest's run here, each for its reason (tests labelled package
# too: an outside project would be built natively against the aarch64
# library, and what is installed is the same on every processor):
left_out=(
  # Start a program by its path, which this kernel cannot run: abtrans (not
  # tested here), and the shell scripts run below with the launchers.
  'bvconv/Bvconv\.AgreesWithTheConsoleConverter.*'
  'bvconv_man_page_examples'
  'bvconv_implementations_agree'
  # ulimit -v limits qemu's address space, not bvconv's, and qemu does not
  # start under the limits it tries.
  'bvconv/MemoryLimit\.(TooLittleMemoryIsAFailureNotAnAbort|AFileOfManyBlocksUnderALimit)'
  # Derive their bytes with the C library's iconv, and Debian's cross C
  # library has no converters (gconv modules).
  'bvconv/Messages\.(DirectionControlsInALineAreEscaped|C1ControlsInGb18030AreEscaped)'
  # Its preloaded library runs shell commands inside bvconv, which hand the
  # aarch64 library in LD_PRELOAD on to native programs, which complain.
  'bvconv/InPlace\.AFileChangedWhileItIsRewrittenIsLeftAsItIs'
)
# The tests that run bvconv as another user (nobody, through setpriv, when
# run as root): qemu opens the program by its path as that user, which a
# checkout inside a folder only its owner may enter (mktemp -d, a home of
# mode 700) does not allow; there they are left out, and said so.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
    ! setpriv --reuid=65534 --regid=65534 --clear-groups "$build/emulated/bvconv" --version >/dev/null 2>&1; then
  left_out+=('bvconv/TextFiles\.AnUnreadableFileIsNamedAndTheOthersAreDone'
             'bvconv/InPlace\.(AFolderItCannotWriteInLeavesTheFile|AnOwnerThatCannotBeKeptIsNamed)')
fi
# The exhaustive line checks (every number and id below 2^28 as a line) run
# after the rest, on neon alone: on each implementation they take one to two
# minutes of CPU under qemu, and the portable one, the same C++ on every
# processor, is checked over the same range on x86-64 (scripts/test.sh).
exhaustive_lines='bvid/Exhaustive\.Every(Number|Id)LineBelow2To28'
echo "Left out under qemu: the tests labelled package, ${left_out[*]}"
# A test that hangs fails after 10 minutes (the longest here take under two
# on a busy machine), not after CTest's default 25.
BVCONV_PROGRAM="$build/emulated/bvconv" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" \
  --timeout 600 --tests-regex '^(bvid|bvconv|platform)[/_]' --label-exclude package \
  --exclude-regex "^($(IFS='|' && echo "${left_out[*]}|$exhaustive_lines"))( |\$)"
echo "== the exhaustive line checks, on neon alone, under qemu"
BVID_TEST_IMPLEMENTATIONS=neon ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 900 \
  --tests-regex "^($exhaustive_lines)\$"
echo "== bvconv_man_page_examples, under qemu"
bash tests/bvconv/man_page_examples_test.sh "$build/tools/bvconv/bvconv.1" "$build/emulated/bvconv" || [ $? -eq 77 ]
echo "== bvconv_implementations_agree, under qemu"
bash tests/bvconv/implementations_test.sh "$build/emulated/bvconv" "$build/emulated/make_bench_input"
echo "== the conformance table on bvconv, under qemu"
python3 tests/conformance/bvconv_conformance.py "$build/emulated/bvconv"
