#!/usr/bin/env bash
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
#
# Runs a Windows program under Wine for the tests. Now and then Wine's own
# Linux process fails an assertion of the system's dynamic loader as it exits
# ("Inconsistency detected by ld.so: dl-fini.c: ..."), with exit status 127,
# after the program itself has finished. Such a run says nothing about the
# program, so it is made again with the same standard input, three tries in
# all, and each repeat is noted in the file $WINE_RUN_LOG when that is set.
# Every other result, failures included, is passed on as it came.
#
# WINE names the Wine loader (default: Debian's wine64).
set -uo pipefail
wine=${WINE:-/usr/lib/wine/wine64}
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Standard input is kept for a repeat; a closed one stays empty.
cat >"$scratch/in" 2>/dev/null || true

status=0
for try in 1 2 3; do
  status=0
  "$wine" "$@" <"$scratch/in" >"$scratch/out" 2>"$scratch/err" || status=$?
  [ "$try" -lt 3 ] && [ "$status" -eq 127 ] &&
    grep -q '^Inconsistency detected by ld.so: dl-fini\.c' "$scratch/err" || break
  [ -z "${WINE_RUN_LOG:-}" ] || echo "try $try of $*: $(head -c 200 "$scratch/err")" >>"$WINE_RUN_LOG"
done
cat "$scratch/out"
cat "$scratch/err" >&2
exit "$status"
