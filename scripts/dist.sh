#!/usr/bin/env bash
# Builds every artefact a user downloads into dist/:
#   bvid-VERSION-windows-x86_64.zip   abtrans.exe, bvconv.exe, bvid_sqlite.dll,
#                                     README.txt (CRLF), LICENSE, bvconv.html
#   bvid_VERSION-1_amd64.deb          the Debian package (CPack), checked by lintian
#   bvid-VERSION-*.whl, bvid-VERSION.tar.gz   the Python wheel and source distribution
#   bvid-*.tgz                        the npm tarball, when the web package is there
#   index.html                        the offline page (web/dist/index.html), with the npm tarball
#   bvid-VERSION-docs.zip             the documentation site as HTML, offline (docs/build.sh)
#   bvid-extension-VERSION-chromium.zip, bvid-extension-VERSION-firefox.zip
#                                     the browser extension for each browser's store,
#                                     when the npm package was built
#   SHA256SUMS
# Builds go to build-dist/ (the Windows one to build-windows/). tests/dist/test-artefacts.sh tests what is in dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/install-deps.sh g++-mingw-w64-x86-64 zip mandoc lintian python3-build python3-pip

version=$(sed -n 's/^#define BVID_VERSION_STRING "\([0-9.]*\)"$/\1/p' bvid/include/bvid/version.h)
[ -n "$version" ] || { echo "no version in bvid/include/bvid/version.h" >&2; exit 1; }
jobs=${DIST_JOBS:-2}
dist=$PWD/dist
work=$PWD/build-dist
rm -rf "$dist" "$work/zip" "$work/deb-package"
mkdir -p "$dist" "$work"

echo "== Windows zip"
# The same folder and settings as scripts/test-windows.sh, so CI builds it once.
windows_build=$PWD/build-windows
cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBVID_BUILD_TESTS=OFF -DBVID_WERROR=ON >/dev/null
cmake --build "$windows_build" --parallel "$jobs"
name=bvid-$version-windows-x86_64
stage=$work/zip/$name
mkdir -p "$stage"
for file in abtrans.exe bvconv.exe bvid_sqlite.dll; do
  x86_64-w64-mingw32-strip -o "$stage/$file" "$windows_build/$file"
done
# README.txt is the docs' page on the zip, the version in place of VERSION.
sed -e "s/VERSION/$version/g" -e "1s/^# bvid /bvid $version /" -e 's/$/\r/' docs/windows.md >"$stage/README.txt"
cp LICENSE "$stage/LICENSE"
mandoc -man -Thtml "$windows_build/tools/bvconv/bvconv.1" >"$stage/bvconv.html"
(cd "$work/zip" && TZ=UTC zip -q -X -r "$dist/$name.zip" "$name")

echo "== Debian package"
cmake -S . -B "$work/deb" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX=/usr \
  -DBVID_BUILD_TESTS=OFF -DBVID_WERROR=ON -DBVID_BUILD_PYTHON=OFF -DBVID_DEBIAN_PACKAGE=ON >/dev/null
cmake --build "$work/deb" --parallel "$jobs"
(cd "$work/deb" && cpack -G DEB -B "$work/deb-package" >/dev/null)
cp "$work"/deb-package/*.deb "$dist/"
# Clean but for the exceptions stated in cmake/bvid.lintian-overrides.
lintian --fail-on error,warning "$dist"/*.deb 2> >(grep -v 'root privileges' >&2)

echo "== Python wheel and source distribution"
/usr/bin/python3 -m pip wheel --quiet --no-build-isolation --no-deps --no-cache-dir --wheel-dir "$dist" .
/usr/bin/python3 -m build --sdist --no-isolation --outdir "$dist" . >/dev/null

if [ -f web/package.json ]; then
  echo "== npm tarball"
  scripts/install-deps.sh emscripten
  command -v npm >/dev/null || scripts/install-deps.sh nodejs npm
  (cd web && npm run --silent build >/dev/null && npm pack --silent --pack-destination "$dist" >/dev/null)
  cp web/dist/index.html "$dist/index.html"
else
  echo "== no web/package.json: no npm tarball"
fi

if [ -f extension/package.json ] && [ -f web/dist/bvid.js ]; then
  echo "== browser extension"
  (cd extension && npm ci --silent --no-audit --no-fund && npm run --silent build >/dev/null)
  for browser in chromium firefox; do
    (cd "extension/build/$browser" && find . -type f | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$dist/bvid-extension-$version-$browser.zip")
  done
else
  echo "== no npm package built: no browser extension"
fi

echo "== documentation"
DOCS_BUILD=$work/docs docs/build.sh --html-only >/dev/null
rm -rf "$work/docs-zip" && mkdir -p "$work/docs-zip" && cp -r "$work/docs/html" "$work/docs-zip/bvid-$version-docs"
rm -rf "$work/docs-zip/bvid-$version-docs/.doctrees" "$work/docs-zip/bvid-$version-docs/.buildinfo"
(cd "$work/docs-zip" && find "bvid-$version-docs" -type f | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$dist/bvid-$version-docs.zip")

(cd "$dist" && sha256sum -- * >SHA256SUMS)
echo "== dist/"
ls -l "$dist"
