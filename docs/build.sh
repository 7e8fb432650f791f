#!/usr/bin/env bash
# Builds the documentation site with Sphinx, warnings as errors, and runs
# every example in it: the Python ones (Sphinx's doctest builder, on the
# working tree's package) and the shell ones (docs/tests/shell_examples.sh,
# on the programs of BUILD_DIR), README.md's too. The C++ examples are CTest's
# (docs/examples/CMakeLists.txt).
#   docs/build.sh [BUILD_DIR]    BUILD_DIR: a build of the project with its
#                                programs (default build); the shell
#                                examples of the JavaScript page need
#                                web/dist/ (npm run build in web/)
#   docs/build.sh --html-only    the HTML alone (scripts/dist.sh)
# The site goes to build-docs/html (DOCS_BUILD=folder puts it elsewhere).
set -euo pipefail
cd "$(dirname "$0")/.."
html_only=false
[ "${1:-}" = --html-only ] && { html_only=true; shift; }
build=${1:-build}
out=${DOCS_BUILD:-build-docs}
# Sphinx and its extensions for Markdown (MyST), the C++ API (Breathe, on
# Doxygen's XML) and the theme (furo); matplotlib draws the performance
# plot; scdoc and mandoc render the man pages; Debian's Python builds the
# package whose API autodoc reads.
scripts/install-deps.sh python3-sphinx python3-myst-parser python3-breathe doxygen furo python3-matplotlib \
  scdoc mandoc groff-base python3-dev python3-venv python3-setuptools python3-pybind11 python3-numpy python3-pandas

# The working tree's package, installed into a virtual environment that
# sees Debian's packages; built again only when its sources changed.
venv=$PWD/$out/venv
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
stamp=$(git ls-files -co --exclude-standard -- python bvid setup.py pyproject.toml MANIFEST.in CMakeLists.txt cmake | LC_ALL=C sort |
  while IFS= read -r file; do [ ! -f "$file" ] || cat -- "$file"; done | sha256sum | cut -c1-16)
if [ "$(cat "$venv/bvid-sources" 2>/dev/null)" != "$stamp" ]; then
  "$venv/bin/pip" install --quiet --no-build-isolation --no-deps --no-cache-dir --force-reinstall . >&2
  echo "$stamp" >"$venv/bvid-sources"
fi

# README.md stays a front page: what it is, how to start, links into docs/.
readme_lines=$(wc -l <README.md)
[ "$readme_lines" -le 250 ] || { echo "docs: README.md has $readme_lines lines, more than 250" >&2; exit 1; }

sphinx=("$venv/bin/python" -m sphinx -W --keep-going -q -j 2)
rm -rf "$out/html"
"${sphinx[@]}" -b html docs "$out/html"
echo "docs: $out/html/index.html"
$html_only && exit 0

"${sphinx[@]}" -b doctest docs "$out/doctest"
[ -f web/dist/bvid.js ] || { echo "docs: web/dist/bvid.js is not built (npm run build in web/)" >&2; exit 1; }
BVID_WEB_PACKAGE=$PWD/web bash docs/tests/shell_examples.sh "$build:$venv/bin" "$build/src/abtrans.1" docs/*.md README.md
