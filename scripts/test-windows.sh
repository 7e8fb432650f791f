#!/usr/bin/env bash
# Builds abtrans.exe and bvconv.exe with MinGW-w64 and runs the transcript
# tests against abtrans.exe under Wine, expecting Windows line ends and GBK
# (Wine gives a program without a console its default code page, not 65001).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh g++-mingw-w64-x86-64 wine64

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBVID_BUILD_TESTS=OFF -DBVID_WERROR=ON >/dev/null
cmake --build build-windows --parallel "$(nproc)"
# The native test runner drives the Windows program.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBVID_WERROR=ON >/dev/null
cmake --build build --parallel "$(nproc)" --target abtrans_transcript_test bvconv

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
export WINEDEBUG=-all WINEPREFIX WINE=$wine WINE_RUN_LOG
WINEPREFIX=$(mktemp -d)
WINE_RUN_LOG=$WINEPREFIX/repeated-runs
run_exe=$PWD/scripts/wine-run.sh
# Wine's server may still write into its prefix while the script ends: stop
# it first, so that removing the prefix cannot fail (and fail the run).
stop_wine() {
  [ ! -s "$WINE_RUN_LOG" ] || echo "Wine's loader failed at exit in $(wc -l <"$WINE_RUN_LOG") run(s), each made again"
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX" 2>/dev/null || { sleep 2; rm -rf "$WINEPREFIX"; }
}
trap stop_wine EXIT
"$wine" wineboot --init >/dev/null 2>&1 || true

echo "== transcripts on abtrans.exe"
ABTRANS_COMMAND="$run_exe $PWD/build-windows/abtrans.exe" ABTRANS_LINE_END=crlf ABTRANS_CONSOLES=gbk \
  build/abtrans_transcript_test --gtest_brief=1 --gtest_filter="Fixtures/Transcript.*"

echo "== bvconv.exe: CRLF input, byte 0x1A inside a line, Windows line ends"
status=0
out=$(printf 'av170001\r\nBV17x411w\x1a7KC\r\nBV17x411w7KC\r\n' | "$run_exe" build-windows/bvconv.exe 2>/dev/null | od -An -c | tr -s ' ') || status=$?
expected=$(printf 'BV17x411w7KC\r\n\r\nAV170001\r\n' | od -An -c | tr -s ' ')
if [ "$out" != "$expected" ] || [ "$status" -ne 1 ]; then
  echo "bvconv.exe wrote:$out (status $status); expected:$expected (status 1)"
  exit 1
fi
echo "ok"

echo "== bvconv.exe: 2,000 numbers and 2,000 ids, many at a time where the processor can, as bvconv on Linux"
scratch=$(mktemp -d)
python3 -c 'import random; random.seed(1); print("".join(f"av{random.randrange(1 << random.randrange(1, 52))}\r\n" for _ in range(2000)), end="")' >"$scratch/numbers"
build/bvconv <"$scratch/numbers" >"$scratch/ids"
build/bvconv <"$scratch/ids" >"$scratch/back"
"$run_exe" build-windows/bvconv.exe <"$scratch/numbers" >"$scratch/ids.exe" 2>/dev/null
sed 's/$/\r/' "$scratch/ids" >"$scratch/ids.crlf"
"$run_exe" build-windows/bvconv.exe <"$scratch/ids.crlf" >"$scratch/back.exe" 2>/dev/null
if ! cmp -s "$scratch/ids.exe" "$scratch/ids.crlf" || ! cmp -s "$scratch/back.exe" <(sed 's/$/\r/' "$scratch/back"); then
  echo "bvconv.exe's output differs from bvconv's (with CRLF line ends) in $scratch"
  exit 1
fi
rm -rf "$scratch"
echo "ok"

echo "== bvconv.exe on the conformance table (tests/data/conformance.tsv), as bvconv answers on Linux"
python3 tests/conformance/bvconv_conformance.py --line-end=crlf "$run_exe" build-windows/bvconv.exe

# (--to=bv: a repeated run leaves the files as the first left them.)
echo "== bvconv.exe -i: files rewritten in place (a.md named twice, once), one without ids left alone"
scratch=$(mktemp -d)
printf 'see av170001\r\n' >"$scratch/a.md"
printf 'nothing here\r\n' >"$scratch/b.md"
printf 'see av170001\r\n' >"$scratch/c.md"
touch -d 2000-01-01 "$scratch/b.md"
(cd "$scratch" && "$run_exe" "$OLDPWD/build-windows/bvconv.exe" --to=bv -i a.md b.md a.md c.md) || { echo "bvconv.exe -i failed"; exit 1; }
if [ "$(cat "$scratch/a.md")" != $'see BV17x411w7KC\r' ] || [ "$(cat "$scratch/c.md")" != $'see BV17x411w7KC\r' ] ||
  [ "$(date -r "$scratch/b.md" +%Y)" != 2000 ] || [ "$(ls -A "$scratch" | wc -l)" -ne 3 ]; then
  echo "bvconv.exe -i: a.md holds $(od -An -c "$scratch/a.md"), c.md $(od -An -c "$scratch/c.md"), b.md is from $(date -r "$scratch/b.md" +%Y); $(ls -A "$scratch")"
  exit 1
fi
rm -rf "$scratch"
echo "ok"
