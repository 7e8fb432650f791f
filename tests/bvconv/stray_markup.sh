#!/usr/bin/env bash
# Reads a man page as rendered (plain text, or HTML with its tags taken out)
# and prints each line that still shows scdoc's markup (_word_, *word*,
# also right after other text, as in \x_HH_), a troff font escape (\fB) or
# a code fence as text: what an italic or bold looks like when the markup
# was not understood. Exits 1 when there is one.
# Usage: stray_markup.sh < RENDERED
set -euo pipefail
grep -n -E \
  -e '_[^_[:space:]]+_($|[^[:alnum:]_])' \
  -e '(^|[^[:alnum:]_])_[^_[:space:]][^_]*[^_[:space:]]_($|[^[:alnum:]_])' \
  -e '\*[^*[:space:]]+\*($|[^[:alnum:]*])' \
  -e '(^|[^[:alnum:]*])\*[^*[:space:]][^*]*[^*[:space:]]\*($|[^[:alnum:]*])' \
  -e '\\f[BIRP(]' \
  -e '```' && exit 1
exit 0
