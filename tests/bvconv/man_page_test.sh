#!/usr/bin/env bash
# cmake --install puts the man page bvconv(1) under share/man/man1, it
# covers both modes and every option, and it reads as meant, through man
# (groff) and through mandoc (as scripts/dist.sh makes bvconv.html): no
# scdoc markup shows as text. Usage: man_page_test.sh BUILD_DIR
# Exits 77 (skipped) without scdoc, or without mandoc once the rest passed.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
page=$(find "$prefix" -path '*/man1/bvconv.1')
if [ -z "$page" ]; then
  command -v scdoc >/dev/null || { echo "scdoc is not installed: no man page to install"; exit 77; }
  echo "no man1/bvconv.1 installed"
  exit 1
fi
for word in '\-\-text' '\-\-to=bv' '\-\-encoding' 'EXIT STATUS' 'Line mode' 'Text mode' 'BVID_IMPLEMENTATION'; do
  grep -q -e "$word" "$page" || { echo "the man page does not mention $word"; exit 1; }
done

# As man shows it, and as mandoc writes it as text and as HTML (its tags
# taken out): the escape notation reads \xHH, with HH in italics.
markup_test=$(dirname "$0")/stray_markup.sh
without_overstrikes() { sed 's/.\x08//g'; }
check_rendered() {  # NAME, the rendering on standard input
  local name=$1 text
  text=$(cat)
  [ -n "$text" ] || { echo "$name: nothing rendered"; exit 1; }
  if ! bash "$markup_test" <<<"$text" >"$prefix/stray"; then
    echo "$name shows markup as text:"
    cut -c1-200 "$prefix/stray"
    exit 1
  fi
  grep -q -F -e '\xHH' <<<"$text" || { echo "$name: no \\xHH"; exit 1; }
}
if command -v man >/dev/null; then
  MANWIDTH=1000 MANPAGER=cat man -l "$page" 2>/dev/null | without_overstrikes | check_rendered "man bvconv"
else
  groff -k -man -Tutf8 -P-cbou -rLL=1000n "$page" 2>/dev/null | check_rendered "groff"
fi
command -v mandoc >/dev/null || { echo "mandoc is not installed: the page is not checked as bvconv.html"; exit 77; }
mandoc -man -Tutf8 -Owidth=1000 "$page" | without_overstrikes | check_rendered "mandoc"
html=$(mandoc -man -Thtml "$page")
sed -e 's/<[^>]*>//g' -e 's/&amp;/\&/g' -e 's/&lt;/</g' -e 's/&gt;/>/g' <<<"$html" | check_rendered "bvconv.html"
grep -q -F -e '<b>\x</b><i>HH</i>' <<<"$html" || { echo "bvconv.html: HH of \\xHH is not in italics"; exit 1; }
echo ok
