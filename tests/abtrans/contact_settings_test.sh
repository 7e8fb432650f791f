#!/usr/bin/env bash
# Configuring the build checks the about screen's contact settings.
# Usage: contact_settings_test.sh SOURCE_DIR
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

configure() {  # configure NAME ARGS...: prints cmake's messages, returns its status
  local name=$1
  shift
  cmake -S "$source" -B "$work/$name" -DBVID_BUILD_TESTS=OFF "$@" 2>&1
}

expect_refused() {  # expect_refused SETTING VALUE
  local output
  if output=$(configure "bad$RANDOM" "-D$1=$2"); then
    echo "accepted $1='$2'"
    failed=1
  elif ! grep -q "$1 must be" <<<"$output"; then
    echo "refused $1='$2' without saying why:"
    echo "$output" | tail -n 5
    failed=1
  fi
}

expect_refused BVID_CONTACT_NUMBER "12a45"
expect_refused BVID_CONTACT_NUMBER ""
expect_refused BVID_CONTACT_NUMBER "+8610000"
expect_refused BVID_CONTACT_EMAIL "name at example.com"
expect_refused BVID_CONTACT_EMAIL "a b@example.com"
expect_refused BVID_CONTACT_EMAIL "one@example.com,two@example.com"
expect_refused BVID_CONTACT_EMAIL 'x"@example.com'

if ! configure good -DBVID_CONTACT_NUMBER=123456789 -DBVID_CONTACT_EMAIL=someone.else@example.org >/dev/null; then
  echo "refused good settings"
  failed=1
elif ! grep -q '"someone.else@example.org"' "$work/good/src/generated/contact.h"; then
  echo "the setting did not reach the build"
  failed=1
fi
exit "$failed"
