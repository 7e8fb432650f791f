#!/usr/bin/env bash
# Builds everything and runs every test, the long exhaustive check included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBVID_BUILD_TESTS=ON -DBVID_WERROR=ON -DBVID_BUILD_BENCHMARKS=ON
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# The JavaScript package and its page (web/): built with emscripten, tested
# in Node and in Chromium (a Chinese font for its screenshots). Node and npm
# are Debian's unless the machine has them already.
scripts/install-deps.sh emscripten chromium fonts-wqy-microhei
command -v npm >/dev/null || scripts/install-deps.sh nodejs npm
(cd web && npm ci --no-audit --no-fund && npm run build && BVCONV="$PWD/../build/bvconv" npm test)
# The documentation site (docs/), warnings as errors, and every Python and
# shell example in it run (the C++ ones are CTest's).
docs/build.sh build
# The browser extension (extension/): built from the package's module just
# built (web/dist/bvid.js) and the page's sources, and tested in Chromium
# and Firefox with the extension loaded; Chromium's own languages for the
# extension's Chinese, openssl for the test server's certificate.
scripts/install-deps.sh chromium-l10n firefox-esr openssl
(cd extension && npm ci --no-audit --no-fund && npm run build && npm test)
