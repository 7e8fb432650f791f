#!/usr/bin/env bash
# The shell completions that cmake --install puts in place offer exactly
# the options --help lists, and the values of --to that --help names: each
# script is loaded into its shell and asked.
# Usage: completions_test.sh BVCONV BUILD_DIR
# A shell that is not installed is skipped; with none at all, exit 77.
set -euo pipefail
bvconv=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$2" --prefix "$prefix" >/dev/null
bash_script=$prefix/share/bash-completion/completions/bvconv
zsh_script=$(find "$prefix/share/zsh" -name _bvconv)
fish_script=$prefix/share/fish/vendor_completions.d/bvconv.fish
for script in "$bash_script" "$zsh_script" "$fish_script"; do
  [ -f "$script" ] || { echo "not installed: ${script:-_bvconv}"; exit 1; }
done
failed=0
tested=0

# The options of --help: the words starting with "-" before each
# description in the Options section ("--" itself, the end of options, left out).
"$bvconv" --help | awk '/^Options:/ { inside = 1; next } inside && /^[^ ]/ { exit }
  inside && /^  -/ { sub(/^  /, ""); sub(/   .*/, ""); print }' |
  grep -oE -- '--?[A-Za-z][-A-Za-z]*' | sort -u >"$prefix/help-options"
help_options=$(cat "$prefix/help-options")
help_targets=$("$bvconv" --help | grep -oE -- '--to=[a-z]+' | sed 's/--to=//' | sort -u)
[ -n "$help_options" ] || { echo "no options found in --help"; exit 1; }

compare() {  # NAME WHAT EXPECTED ACTUAL
  tested=$((tested + 1))
  if [ "$3" != "$4" ]; then
    echo "$1: the $2 differ from --help:"
    diff <(printf '%s\n' "$3") <(printf '%s\n' "$4") || true
    failed=1
  fi
}

if command -v bash >/dev/null; then
  ask_bash() {  # the words of a command line, the last one being completed
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _bvconv; printf "%s\n" "${COMPREPLY[@]}"' \
      _ "$bash_script" "$@"
  }
  compare bash options "$help_options" "$(ask_bash bvconv - | sed 's/=$//' | grep -vx -- -- | sort -u)"
  compare bash "--to values" "$help_targets" "$(ask_bash bvconv --to= | sort -u)"
  compare bash "--to values" "$help_targets" "$(ask_bash bvconv --to = '' | sort -u)"
  # Line mode's arguments are ids, not files; a text mode's are files.
  [ -z "$(ask_bash bvconv '')" ] || { echo "bash: line mode offered files"; failed=1; }
  [ -n "$(cd "$prefix" && ask_bash bvconv --text '')" ] || { echo "bash: --text offered no files"; failed=1; }
else
  echo "bash is not installed: skipped"
fi

if command -v zsh >/dev/null; then
  # _arguments stood in for: its specs name every option ("(excluded)-o[...]").
  specs=$(zsh -f -c '_arguments() { printf "%s\n" "$@"; }; _files() { :; }; words=(bvconv); source "$1"' _ "$zsh_script")
  zsh_options=$(printf '%s\n' "$specs" | grep -E -- '^(\([^)]*\))?-' | sed -E 's/^\([^)]*\)//; s/\[.*//; s/=.*//; s/:.*//' |
    grep -vx -- -- | grep -vxE -- '-[sS]' | sort -u)
  compare zsh options "$help_options" "$zsh_options"
  compare zsh "--to values" "$help_targets" "$(printf '%s\n' "$specs" | grep -- '^--to=' | sed -E 's/.*\((.*)\)$/\1/' | tr ' ' '\n' | sort -u)"
else
  echo "zsh is not installed: skipped"
fi

if command -v fish >/dev/null; then
  ask_fish() { fish --no-config -c "source '$fish_script'; complete -C '$1'" | cut -f1; }
  fish_options=$( (ask_fish 'bvconv -'; ask_fish 'bvconv --') | sort -u)
  compare fish options "$help_options" "$fish_options"
  compare fish "--to values" "$help_targets" "$(ask_fish 'bvconv --to=' | sed 's/--to=//' | sort -u)"
else
  echo "fish is not installed: skipped"
fi

[ "$tested" -gt 0 ] || exit 77
[ "$failed" -eq 0 ] && echo "ok: $tested comparisons"
exit "$failed"
