#!/usr/bin/env bash
# The Python package as a user gets it from a clean checkout: a clone of the
# committed tree (HEAD); its source distribution, which must hold the
# library, the package and their build definition, and no program and no
# test; that source distribution installed with pip into a virtual
# environment of Debian's Python (--no-build-isolation: Debian's setuptools
# and pybind11, CMake building the module from what the sdist holds); then
# the clone's tests/python run with pytest against the installed package.
# (CTest's python_package tests the working tree's build instead.)
# Usage: tests/dist/test-python-checkout.sh [SOURCE_DIR [BVCONV_PROGRAM]]
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=${1:-.}
bvconv=${2:-}
[ -z "$bvconv" ] || [ -x "$bvconv" ] || { echo "no program $bvconv: reasons not compared with bvconv's" >&2; bvconv=; }
[ -z "$bvconv" ] || bvconv=$(realpath "$bvconv")
scripts/install-deps.sh cmake g++ git python3-dev python3-venv python3-setuptools python3-wheel python3-pybind11 \
  python3-pytest python3-numpy
python=/usr/bin/python3  # Debian's; a python elsewhere on PATH may lack the packages

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$source_dir" "$work/clone"

echo "== source distribution"
(cd "$work/clone" && "$python" setup.py --quiet sdist --dist-dir "$work/dist" >"$work/sdist.log" 2>&1) ||
  { cat "$work/sdist.log"; exit 1; }
contents=$(tar -tzf "$work"/dist/bvid-*.tar.gz | cut -d/ -f2- | grep -v '/$' | sort)
needed=$(git -C "$work/clone" ls-files pyproject.toml setup.py CMakeLists.txt cmake/packaging.cmake cmake/bvid.pc.in \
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

echo "== installed from it, tested"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index --no-deps --no-cache-dir \
  --disable-pip-version-check "$work"/dist/bvid-*.tar.gz
cd "$work"
env -u BVID_IMPLEMENTATION BVID_SOURCE_DIR="$work/clone" BVID_INSTALLED_IN="$work/venv" BVCONV="$bvconv" \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$work/clone/tests/python"
