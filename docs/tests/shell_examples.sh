#!/usr/bin/env bash
# Runs the shell examples of the documentation and compares what each
# writes, standard error included, with what the page shows.
#   shell_examples.sh BIN_DIR[:DIR...] PAGE...
# BIN_DIR holds the programs (abtrans, bvconv) and the SQLite extension the
# examples call; further folders go on PATH after it (python3 with bvid).
# With BVID_WEB_PACKAGE=folder, the examples import that npm package as
# bvid. A PAGE is
# a man page (NAME.1, its EXAMPLES section as man shows it) or a Markdown
# page (its ```console blocks). An example is a line "$ COMMAND" and the
# lines after it up to the next "$ " line; blanks at the ends of lines are
# not compared. An exit status of 2 or more fails. Each page's examples run
# in one scratch folder, in order, so an example may use files an earlier
# one wrote. Exits 77 (skipped) when groff is missing for a man page.
set -euo pipefail
IFS=: read -r -a folders <<<"$1"
shift
path=""
for folder in "${folders[@]}"; do path+="$(cd "$folder" && pwd):"; done
bin=${path%%:*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

examples_of_man_page() {  # the EXAMPLES section as shown: its code block is indented deeper than its prose
  groff -k -man -Tutf8 -P-cbou -rLL=1000n "$1" 2>/dev/null | awk '
    /^EXAMPLES/ { inside = 1; next }
    inside && /^[^ ]/ { exit }
    inside && /^ +\$ / && !indent { match($0, /^ +/); indent = RLENGTH }
    inside && indent {
      if ($0 != "" && substr($0, 1, indent) !~ /^ +$/) { indent = 0; next }
      print substr($0, indent + 1)
    }'
}
examples_of_markdown() {
  awk '/^```console$/ { inside = 1; next } inside && /^```/ { inside = 0; next } inside' "$1"
}

failed=0
count=0
check() {  # COMMAND EXPECTED-LINE...
  local command=$1 expected actual status=0
  shift
  expected=$(printf '%s\n' "$@" | sed 's/[[:blank:]]*$//')
  actual=$(cd "$work/run" && PATH="$path$PATH" LD_LIBRARY_PATH="$bin" LC_ALL=C.UTF-8 bash -c "$command" 2>&1 | sed 's/[[:blank:]]*$//') || status=$?
  count=$((count + 1))
  if [ "$status" -ge 2 ] || [ "$actual" != "$expected" ]; then
    echo "$page: \$ $command"
    echo "status $status; the page says:"; printf '%s\n' "$expected"
    echo "it writes:"; printf '%s\n' "$actual"
    failed=1
  fi
}

for page in "$@"; do
  case $page in
    *.[1-9])
      command -v groff >/dev/null || { echo "groff is not installed"; exit 77; }
      examples_of_man_page "$page" >"$work/examples" ;;
    *) examples_of_markdown "$page" >"$work/examples" ;;
  esac
  sed -i -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$work/examples"  # trailing blank lines
  if [ ! -s "$work/examples" ]; then
    case $page in *.[1-9]) echo "$page: no examples found"; failed=1 ;; esac
    continue
  fi
  rm -rf "$work/run" && mkdir "$work/run"
  if [ -n "${BVID_WEB_PACKAGE:-}" ]; then
    mkdir "$work/run/node_modules" && ln -s "$BVID_WEB_PACKAGE" "$work/run/node_modules/bvid"
  fi
  command=""
  expected=()
  while IFS= read -r line; do
    if [[ $line == '$ '* ]]; then
      [ -z "$command" ] || check "$command" "${expected[@]}"
      command=${line#\$ }
      expected=()
    else
      expected+=("$line")
    fi
  done <"$work/examples"
  check "$command" "${expected[@]}"
done
echo "$count examples"
exit "$failed"
