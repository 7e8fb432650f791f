#!/usr/bin/env bash
# Tests the Python package as a user gets it: a fresh clone of the committed
# tree, a virtual environment of Debian's Python (with its setuptools,
# pybind11, pytest and NumPy), `pip install --no-build-isolation`, then pytest
# against the installed package. Also checks that a source distribution holds
# the library and the package, none of the console programs.
# Usage: run_tests.sh SOURCE_DIR [BVCONV_PROGRAM]
set -euo pipefail
source_dir=$1
bvconv=${2:-}
[ -z "$bvconv" ] || [ -x "$bvconv" ] || { echo "no program $bvconv: reasons not compared with bvconv's" >&2; bvconv=; }
python=/usr/bin/python3  # Debian's; a python elsewhere on PATH may lack the packages

missing=()
for module_and_package in venv:python3-venv setuptools:python3-setuptools wheel:python3-wheel \
    pybind11:python3-pybind11 pytest:python3-pytest numpy:python3-numpy ensurepip:python3-venv; do
  "$python" -c "import ${module_and_package%%:*}" 2>/dev/null || missing+=("${module_and_package#*:}")
done
include_dir=$("$python" -c 'import sysconfig; print(sysconfig.get_paths()["include"])')
[ -f "$include_dir/Python.h" ] || missing+=(python3-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: missing Debian packages: ${missing[*]} (scripts/install-deps.sh ${missing[*]})" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$source_dir" "$work/clone"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index --no-deps --no-cache-dir \
  --disable-pip-version-check "$work/clone"

cd "$work"
BVID_SOURCE_DIR="$work/clone" BVID_INSTALLED_IN="$work/venv" BVCONV="$bvconv" \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$work/clone/tests/python"

# The source distribution: made from a second clone, so the build above leaves nothing in it.
git clone --quiet "$source_dir" "$work/sdist-clone"
(cd "$work/sdist-clone" && "$work/venv/bin/python" setup.py --quiet sdist --dist-dir "$work/dist" >/dev/null 2>&1)
contents=$(tar -tzf "$work"/dist/bvid-*.tar.gz | cut -d/ -f2- | grep -v '/$' | sort)
needed=$(git -C "$work/sdist-clone" ls-files pyproject.toml setup.py CMakeLists.txt cmake/packaging.cmake cmake/bvid.pc.in \
  LICENSE CHANGELOG.md bvid python | sort)
if lacking=$(comm -23 <(echo "$needed") <(echo "$contents")) && [ -n "$lacking" ]; then
  echo "source distribution lacks:"; echo "$lacking"
  exit 1
fi
if grep -E '^(src|tools|platform|sqlite|tests|bench|fuzz|scripts|docs|web|extension)/|^README.md$' <<<"$contents" ||
   grep '^cmake/' <<<"$contents" | grep -vxE 'cmake/(packaging\.cmake|bvid\.pc\.in)'; then
  echo "source distribution holds more than the library, the package and their build"
  exit 1
fi
echo "source distribution holds the library, the package and their build only"
