#!/usr/bin/env bash
# Installs what building and testing Pelarion needs on Debian 12 (as root, or with sudo), plus any
# packages named as arguments; skips what is already there. With --packaging it adds what
# scripts/package.sh and scripts/test_install.sh need (the packages' tools, lintian, mmdebstrap).
set -euo pipefail
packaging=(dpkg-dev fakeroot file lintian mmdebstrap appstream desktop-file-utils bash-completion)
arguments=()
for argument in "$@"; do
  if [ "$argument" = --packaging ]; then
    arguments+=("${packaging[@]}")
  else
    arguments+=("$argument")
  fi
done
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsndfile1-dev libfftw3-dev libebur128-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-liberation xvfb xauth xdg-utils
  clang libclang-rt-14-dev
  python3-dev pybind11-dev python3-pytest python3-dask python3-distributed
  sox
  "${arguments[@]}"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
