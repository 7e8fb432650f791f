#!/usr/bin/env bash
# Installs, from Debian's archive, whatever of the given packages is missing
# (with no argument: what building and testing need). NAME:ARCH names a
# package for another architecture, such as libgtest-dev:arm64.
set -euo pipefail

packages=("$@")
if [ ${#packages[@]} -eq 0 ]; then
  packages=(g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev pkg-config liburiparser-dev scdoc groff-base mandoc
            python3-dev python3-venv python3-setuptools python3-wheel python3-pybind11 python3-pytest
            python3-numpy python3-mypy python3-pandas python3-dask python3-distributed git libsqlite3-dev sqlite3
            zsh fish)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
# A package for another architecture (libgtest-dev:arm64) needs that
# architecture added to dpkg first (multiarch).
for package in "${missing[@]}"; do
  architecture=${package#*:}
  [ "$architecture" != "$package" ] || continue
  case $architecture in all | any | "$(dpkg --print-architecture)") continue ;; esac
  dpkg --print-foreign-architectures | grep -qx "$architecture" || "${sudo[@]}" dpkg --add-architecture "$architecture"
done
# Another apt-get or dpkg may hold the lock (an unattended upgrade, a second
# set-up): wait for it rather than fail.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${wait_for_lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends \
  "${missing[@]}" >&2
