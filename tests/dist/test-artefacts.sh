#!/usr/bin/env bash
# Tests the artefacts scripts/dist.sh put in dist/, as users get them:
#   the Windows zip unpacked into an empty folder and run under Wine;
#   the Debian package unpacked (dpkg-deb -x) into a scratch root;
#   the wheel in a fresh virtual environment; the npm tarball, if there is one;
#   the browser extension's zips, if there are any (unpacked: each manifest
#   valid, with the library's version, naming only files the zip holds);
#   SHA256SUMS.
# Usage: test-artefacts.sh [DIST_DIR [TRANSCRIPT_TEST]]
#   TRANSCRIPT_TEST: a native abtrans_transcript_test, to run abtrans's
#   transcripts against abtrans.exe (left out when not given).
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
scripts/install-deps.sh wine64 g++-mingw-w64-x86-64 unzip sqlite3 man-db locales python3-venv pkg-config cmake g++
dist=$(cd "${1:-dist}" && pwd)
transcript_test=${2:-}
pairs_file=$source_dir/tests/data/known_pairs.tsv
work=$(mktemp -d)
# Wine's server may still write into its prefix at the end: stop it first.
trap 'WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true; rm -rf "$work" 2>/dev/null || { sleep 2; rm -rf "$work"; }' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# (A pipe into grep -c, not grep -q: grep -q may end the writer with SIGPIPE,
# which pipefail counts as a failure.)
# expect NAME EXPECTED_FILE ACTUAL_FILE
expect() { cmp -s "$2" "$3" || { fail "$1"; diff <(od -An -c "$2") <(od -An -c "$3") | head -n 10; }; }
known_pairs() { grep -v '^#' "$pairs_file"; }

echo "== SHA256SUMS"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"

echo "== Windows zip"
zip_file=$(ls "$dist"/bvid-*-windows-x86_64.zip)
mkdir "$work/zip"
(cd "$work/zip" && unzip -q "$zip_file")
app=$(ls -d "$work"/zip/bvid-*-windows-x86_64)
[ "$(cd "$app" && ls | sort | tr '\n' ' ')" = "LICENSE README.txt abtrans.exe bvconv.exe bvconv.html bvid_sqlite.dll " ] \
  || fail "zip holds: $(cd "$app" && ls | tr '\n' ' ')"
grep -q $'[^\r]$' "$app/README.txt" && fail "README.txt has a line without CRLF"
grep -q -- '--encoding' "$app/bvconv.html" && grep -q '<html' "$app/bvconv.html" || fail "bvconv.html is no manual"
sed 's/<[^>]*>//g' "$app/bvconv.html" | bash tests/bvconv/stray_markup.sh || fail "bvconv.html shows markup as text"
# Nothing beyond what every Windows 10 has: no MinGW runtime DLLs.
for binary in abtrans.exe bvconv.exe bvid_sqlite.dll; do
  imports=$(x86_64-w64-mingw32-objdump -p "$app/$binary" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  [ -z "$(echo "$imports" | tr ' ' '\n' | grep -v -x -e '' -e kernel32.dll -e msvcrt.dll -e advapi32.dll -e user32.dll \
      -e shell32.dll -e ws2_32.dll -e bcrypt.dll)" ] || fail "$binary needs $imports"
done
x86_64-w64-mingw32-objdump -p "$app/bvid_sqlite.dll" | grep -c 'sqlite3_bvidsqlite_init' >/dev/null \
  || fail "bvid_sqlite.dll exports no sqlite3_bvidsqlite_init"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
export WINEDEBUG=-all WINEPREFIX=$work/wine WINE=$wine WINE_RUN_LOG=$work/wine-repeated-runs
run_exe=$source_dir/scripts/wine-run.sh
"$wine" wineboot --init >/dev/null 2>&1 || true
# Wine takes the ANSI and OEM code pages from the Unix locale (LC_ALL): zh_CN gives
# 936, hi_IN (a locale without an ANSI code page) 65001. The two locales are
# compiled into a folder of this test's own (LOCPATH), not installed.
export LOCPATH=$work/locales
mkdir "$LOCPATH"
for locale in zh_CN hi_IN zh_TW ja_JP ko_KR en_US; do
  localedef -i $locale -f UTF-8 "$LOCPATH/$locale.UTF-8" 2>/dev/null || true
done
code_page() {  # the ANSI code page Wine gives programs under LC_ALL=$1
  LC_ALL=$1 "$run_exe" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null |
    tr -d '\r' | awk '$1 == "ACP" { print $3 }'
}
[ "$(code_page zh_CN.UTF-8)" = 936 ] || fail "Wine under zh_CN.UTF-8 does not give code page 936"
[ "$(code_page hi_IN.UTF-8)" = 65001 ] || fail "Wine under hi_IN.UTF-8 does not give code page 65001"
bvconv() { (cd "$app" && "$run_exe" bvconv.exe "$@"); }

# Line mode: every known pair both ways, CRLF in and out.
known_pairs | awk -F'\t' '{ printf "%s\r\nBV%s\r\n", $1, substr($2, 3) }' >"$work/lines.in"
known_pairs | awk -F'\t' '{ printf "%s\r\nAV%s\r\n", $2, $1 }' >"$work/lines.expected"
LC_ALL=zh_CN.UTF-8 bvconv <"$work/lines.in" >"$work/lines.out" 2>"$work/lines.err" || fail "bvconv.exe line mode exit status"
expect "bvconv.exe line mode" "$work/lines.expected" "$work/lines.out"
printf 'BV1zzzzzzzzz\r\n170001\r\n' | LC_ALL=zh_CN.UTF-8 bvconv >"$work/bad.out" 2>/dev/null && fail "bvconv.exe: exit 0 for a bad line"
printf '\r\nBV17x411w7KC\r\n' >"$work/bad.expected"
expect "bvconv.exe line mode, a bad line" "$work/bad.expected" "$work/bad.out"

# Text mode: the byte 0x81 starts a GBK character that swallows the "a" after
# it, so under code page 936 "av170001" is no identifier there; read as UTF-8
# it is. --encoding overrides the code page.
text_case() {  # NAME LANG EXPECTED_CONVERTED(yes|no) [OPTION...]
  local name=$1 lang=$2 converted=$3
  shift 3
  printf 'x av170001 y\r\n\x81av170001\r\nBV17x411w7KC' >"$work/text.in"
  if [ "$converted" = yes ]; then
    printf 'x BV17x411w7KC y\r\n\x81BV17x411w7KC\r\nav170001' >"$work/text.expected"
  else
    printf 'x BV17x411w7KC y\r\n\x81av170001\r\nav170001' >"$work/text.expected"
  fi
  LC_ALL=$lang bvconv --text "$@" <"$work/text.in" >"$work/text.out" || fail "$name: exit status"
  expect "$name" "$work/text.expected" "$work/text.out"
}
text_case "bvconv.exe --text under code page 936: GBK" zh_CN.UTF-8 no
text_case "bvconv.exe --text under code page 65001: UTF-8" hi_IN.UTF-8 yes
text_case "bvconv.exe --text --encoding=utf-8 under code page 936" zh_CN.UTF-8 yes --encoding=utf-8
text_case "bvconv.exe --text --encoding=gbk under code page 65001" hi_IN.UTF-8 no --encoding=gbk

# README.txt's table of code pages and character sets is bvconv.html's, and
# it is what bvconv.exe does: under each code page (a locale that gives it),
# a line of bytes that each character set reads differently gets the
# message bvconv.exe gives with --encoding= the table's character set.
readme_code_pages=$(tr -d '\r' <"$app/README.txt" | awk '
  $1 == "code" && $2 == "page" && $3 ~ /^[0-9]+$/ && NF == 4 { print $3, tolower($4) }
  $1 == "any" && $2 == "other" && NF == 3 { print "other", tolower($3) }' | sort)
manual_code_pages=$(sed 's/<[^>]*>//g' "$app/bvconv.html" | tr '\n' ' ' | tr -s ' ' |
  sed -n 's/.*On Windows the ANSI code page decides: \([^.]*\)\..*/\1/p' | tr ',' '\n' |
  sed 's/^ *//; s/^any other /other /' | tr 'A-Z' 'a-z' | sort)
[ -n "$readme_code_pages" ] && [ "$readme_code_pages" = "$manual_code_pages" ] ||
  fail "README.txt's code pages ($(echo $readme_code_pages)) are not bvconv.html's ($(echo $manual_code_pages))"
locale_of_code_page() {
  case $1 in 936) echo zh_CN.UTF-8 ;; 950) echo zh_TW.UTF-8 ;; 932) echo ja_JP.UTF-8 ;; 949) echo ko_KR.UTF-8 ;;
    other) echo en_US.UTF-8 ;; esac
}
printf '\x81\x30\x84\x36 \xa4\x42 \xb1 \xc7\xd1 \xa1\x40 \x81\x90 \xe8\xa7\x86\r\n' >"$work/charsets.in"
: >"$work/charsets.references"
while read -r code_page charset <&3; do
  locale=$(locale_of_code_page "$code_page")
  [ -n "$locale" ] || { fail "README.txt: no locale known here for code page $code_page"; continue; }
  given=$(code_page "$locale") || true
  if [ "$code_page" = other ]; then
    grep -q "^$given " <<<"$readme_code_pages" && fail "$locale gives code page $given, which is not any other"
  else
    [ "$given" = "$code_page" ] || { fail "Wine under $locale does not give code page $code_page"; continue; }
  fi
  # (Exit status 1 for the line, which is no id.)
  LC_ALL=$locale bvconv --encoding="$charset" <"$work/charsets.in" 2>"$work/charset.expected" >/dev/null || true
  LC_ALL=$locale bvconv <"$work/charsets.in" 2>"$work/charset.out" >/dev/null || true
  expect "README.txt: under code page $code_page bvconv.exe reads $charset" "$work/charset.expected" "$work/charset.out"
  echo "$charset $(md5sum <"$work/charset.expected")" >>"$work/charsets.references"
done 3<<<"$readme_code_pages"
[ -z "$(sort -u "$work/charsets.references" | cut -d' ' -f2 | sort | uniq -d)" ] ||
  fail "the test line does not tell README.txt's character sets apart"

# abtrans.exe: its transcripts, GBK with CRLF. A program without a console
# gets no console code page under Wine, so abtrans writes GBK under both
# settings; all of them under 65001, a few under 936 (scripts/test-windows.sh
# runs all of them under Wine's default, 1252).
if [ -n "$transcript_test" ]; then
  for lang_and_filter in "hi_IN.UTF-8 *" "zh_CN.UTF-8 *trace_on:*screen_about:*crlf_input:*error_chinese_token"; do
    lang=${lang_and_filter%% *}
    # The runner sets LC_ALL for its console; env sets it again for Wine.
    ABTRANS_COMMAND="env LC_ALL=$lang $run_exe $app/abtrans.exe" ABTRANS_LINE_END=crlf ABTRANS_CONSOLES=gbk \
      "$transcript_test" --gtest_brief=1 --gtest_filter="Fixtures/Transcript.${lang_and_filter#* }" \
      >"$work/transcripts.log" 2>&1 || { fail "abtrans.exe transcripts under $lang"; tail -n 20 "$work/transcripts.log"; }
  done
else
  echo "no transcript test program given: abtrans.exe transcripts left out"
fi

echo "== Debian package"
deb=$(ls "$dist"/*.deb)
root=$work/root
dpkg-deb -x "$deb" "$root"
libdir=$(dirname "$(find "$root" -name 'libbvid.so.*.*.*')")
# The programs find the library beside them, without LD_LIBRARY_PATH.
[ "$("$root/usr/bin/bvconv" av170001 BV1aPPTfmvQq)" = $'BV17x411w7KC\nAV2251799813685247' ] || fail ".deb bvconv"
printf 'BV17x411w7KC n x\n' | LC_ALL=C.UTF-8 "$root/usr/bin/abtrans" | grep -c -x 'AV170001' >/dev/null || fail ".deb abtrans"
MANPATH=$root/usr/share/man man -w bvconv | grep -c "^$root/usr/share/man/man1/bvconv.1.gz$" >/dev/null || fail "man finds no bvconv(1)"
MANPATH=$root/usr/share/man MANPAGER=cat MANWIDTH=80 man bvconv 2>/dev/null | grep -c -- '--encoding' >/dev/null || fail "man bvconv shows no page"
MANPATH=$root/usr/share/man MANPAGER=cat MANWIDTH=80 man abtrans 2>/dev/null | grep -c 'updatehistory' >/dev/null || fail "man abtrans shows no page"
[ "$(printf '.load %s\nSELECT bvid_encode(170001);\n' "$libdir/bvid_sqlite" | sqlite3 -batch)" = BV17x411w7KC ] \
  || fail ".deb SQLite extension"
# An outside CMake project, then a pkg-config build, each linking the shared library.
cmake -S "$source_dir/tests/bvid/package_consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null &&
  cmake --build "$work/consumer" --target consumer >/dev/null &&
  [ "$(LD_LIBRARY_PATH=$libdir "$work/consumer/consumer")" = "BV17x411w7KC $(sed -n 's/^#define BVID_VERSION_STRING "\(.*\)"$/\1/p' "$root/usr/include/bvid/version.h")" ] ||
  fail "an outside CMake project with the .deb's library"
export PKG_CONFIG_PATH=$libdir/pkgconfig
g++ -std=c++20 -o "$work/pc_consumer" "$source_dir/tests/bvid/package_consumer/consumer.cpp" $(pkg-config --cflags --libs bvid) &&
  LD_LIBRARY_PATH=$libdir "$work/pc_consumer" | grep -c '^BV17x411w7KC ' >/dev/null || fail "a pkg-config build with the .deb's library"
unset PKG_CONFIG_PATH

echo "== Python wheel"
/usr/bin/python3 -m venv "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --no-cache-dir "$dist"/bvid-*.whl || fail "wheel does not install"
"$work/venv/bin/python" - "$pairs_file" <<'PY' || fail "the installed wheel"
import sys
from importlib import metadata

import bvid

pairs = [line.split("\t") for line in open(sys.argv[1], encoding="utf-8").read().splitlines() if not line.startswith("#")]
for av, bv in pairs:
    assert bvid.encode(int(av)) == bv and bvid.decode(bv) == int(av), (av, bv)
assert bvid.convert_text("视频BV17x411w7KC很好") == "视频av170001很好"
meta = metadata.metadata("bvid")
assert meta["License"] == "MIT", meta["License"]
assert "https://github.com/bvid-project/bvid" in str(meta.get_all("Project-URL")), meta.get_all("Project-URL")
# Each implementation the wheel has here, forced, gives the same ids.
import os, subprocess
names = [each.name for each in bvid.implementations() if each.available]
assert names[-1] == "fallback" and bvid.implementation() == names[0], names
program = "import bvid; print(bvid.implementation(), bvid.encode_many(range(0, 2**51, 2**40)))"
runs = {name: subprocess.run([sys.executable, "-c", program], capture_output=True, text=True,
                             env={**os.environ, "BVID_IMPLEMENTATION": name}).stdout.split(" ", 1) for name in names}
assert all(run[0] == name and run[1] == runs["fallback"][1] for name, run in runs.items()), runs
print("wheel ok:", bvid.__version__, "implementations:", ", ".join(names))
PY
tar -tzf "$(ls "$dist"/bvid-*.tar.gz)" | grep -c '/LICENSE$' >/dev/null || fail "the source distribution has no LICENSE"

if ls "$dist"/*.tgz >/dev/null 2>&1; then
  echo "== npm tarball"
  mkdir "$work/npm"
  printf '{ "name": "scratch", "private": true, "type": "module" }\n' >"$work/npm/package.json"
  (cd "$work/npm" && npm install --silent --offline --no-audit --no-fund "$(ls "$dist"/*.tgz)") ||
    fail "the npm tarball does not install"
  known_pairs >"$work/npm/pairs.tsv"
  cat >"$work/npm/smoke.mjs" <<'JS'
import { readFileSync } from 'node:fs';
import { encode, decode, convertText, version } from 'bvid';
for (const line of readFileSync(new URL('pairs.tsv', import.meta.url), 'utf8').trim().split('\n')) {
  const [av, bv] = line.split('\t');
  if (encode(Number(av)) !== bv || Number(decode(bv)) !== Number(av)) throw new Error(`pair ${av} ${bv}`);
}
if (convertText('视频BV17x411w7KC很好') !== '视频av170001很好') throw new Error('convertText');
const meta = JSON.parse(readFileSync(new URL('node_modules/bvid/package.json', import.meta.url), 'utf8'));
if (meta.license !== 'MIT' || !String(meta.homepage).startsWith('https://github.com/bvid-project/bvid')) throw new Error('metadata');
console.log('npm ok:', version);
JS
  (cd "$work/npm" && node smoke.mjs) || fail "the installed npm package"
  cmp -s LICENSE "$work/npm/node_modules/bvid/LICENSE" || fail "the npm tarball has no LICENSE, or another one"
else
  echo "== no npm tarball in $dist"
fi

if ls "$dist"/bvid-extension-*.zip >/dev/null 2>&1; then
  echo "== browser extension"
  library_version=$(sed -n 's/^#define BVID_VERSION_STRING "\(.*\)"$/\1/p' "$source_dir/bvid/include/bvid/version.h")
  for browser in chromium firefox; do
    zip_file=$dist/bvid-extension-$library_version-$browser.zip
    [ -f "$zip_file" ] || { fail "no $(basename "$zip_file")"; continue; }
    mkdir "$work/extension-$browser"
    (cd "$work/extension-$browser" && unzip -q "$zip_file") || { fail "$browser zip does not unpack"; continue; }
    /usr/bin/python3 - "$work/extension-$browser" "$browser" "$library_version" <<'PY' || fail "the $browser extension's manifest"
import json
import os
import sys

root, browser, version = sys.argv[1:]
manifest = json.load(open(os.path.join(root, "manifest.json"), encoding="utf-8"))
assert manifest["manifest_version"] == 3, manifest["manifest_version"]
assert manifest["version"] == version, (manifest["version"], version)
background = manifest["background"]
if browser == "chromium":
    assert set(background) == {"service_worker"}, background
    scripts = [background["service_worker"]]
else:
    assert set(background) == {"scripts"}, background
    assert manifest["browser_specific_settings"]["gecko"]["id"], "no add-on id"
    scripts = background["scripts"]
named = scripts + [manifest["action"]["default_popup"], manifest["options_ui"]["page"]]
named += [path for entry in manifest["content_scripts"] for path in entry["js"]]
named += list(manifest["icons"].values())
for path in named:
    assert os.path.isfile(os.path.join(root, path)), f"{path} is not in the zip"
for locale in ("zh_CN", "en"):
    messages = json.load(open(os.path.join(root, "_locales", locale, "messages.json"), encoding="utf-8"))
    for key in ("name", "description"):
        name = manifest[key].removeprefix("__MSG_").removesuffix("__")
        assert messages[name]["message"], (locale, name)
assert manifest["default_locale"] == "zh_CN"
print(f"{browser} extension ok: {version}")
PY
  done
else
  echo "== no browser extension zips in $dist"
fi

echo "== the offline page and the documentation"
grep -q 'Content-Security-Policy' "$dist/index.html" 2>/dev/null || fail "dist/ has no offline page index.html"
grep -q ' index.html$' "$dist/SHA256SUMS" || fail "SHA256SUMS has no index.html"
docs_zip=$(ls "$dist"/bvid-*-docs.zip)
mkdir "$work/docs" && (cd "$work/docs" && unzip -q "$docs_zip")
for page in index getting-started abtrans bvconv cpp python javascript sqlite performance faq; do
  [ -s "$work/docs/$(basename "$docs_zip" .zip)/$page.html" ] || fail "the documentation zip has no $page.html"
done
grep -q 'id="_CPPv4N4bvid6encode' "$work/docs/$(basename "$docs_zip" .zip)/cpp.html" || fail "the C++ API page has no bvid::encode"
if grep -rlq --include='*.html' -e '<script[^>]*src="https\?://' -e '<link[^>]*href="https\?://[^"]*\.css' "$work/docs"; then
  fail "the documentation loads from the network"
fi

[ ! -s "$WINE_RUN_LOG" ] || echo "Wine's loader failed at exit in $(wc -l <"$WINE_RUN_LOG") run(s), each made again"
if [ "$failures" -ne 0 ]; then
  echo "$failures artefact checks failed"
  exit 1
fi
echo "all artefact checks passed"
