#!/usr/bin/env bash
# Runs every example of the man page bvconv(1) as man shows it (after scdoc
# and groff) and compares what it writes, standard error included, with
# what the page says, with the documentation's example runner
# (docs/tests/shell_examples.sh). Usage: man_page_examples_test.sh MAN_PAGE BVCONV
# Exits 77 (skipped) without groff or scdoc.
set -euo pipefail
page=$1
bvconv=$2
command -v groff >/dev/null && command -v preconv >/dev/null || { echo "groff is not installed"; exit 77; }
if [ ! -f "$page" ]; then
  command -v scdoc >/dev/null || { echo "scdoc is not installed: no man page"; exit 77; }
  echo "no man page $page"
  exit 1
fi
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
ln -s "$bvconv" "$bin/bvconv"
bash "$(dirname "$0")/../../docs/tests/shell_examples.sh" "$bin" "$page"
