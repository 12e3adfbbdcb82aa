#!/usr/bin/env bash
# Builds the Debian packages of Pelarion and checks them with lintian:
#   dist/pelarion_VERSION_amd64.deb          the window program, the report tool, their documents
#   dist/python3-pelarion_VERSION_amd64.deb  the Python module for Debian's python3, the Dask example
#
#   bash scripts/package.sh          # OUT=folder for another place than dist/
#
# A release build with Debian's build flags (dpkg-buildflags: hardening, no build paths in the binaries)
# into build/package, installed under /usr and packed by CPack (cmake/packaging.cmake), dependencies from
# dpkg-shlibdeps. Installs what it needs first (scripts/setup.sh --packaging).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-$root/build/package}
out=$(realpath -m "${OUT:-$root/dist}")
bash scripts/setup.sh --packaging

eval "$(dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPELARION_BUILD_TESTS=OFF -DPELARION_BUILD_PYTHON=ON -DPython3_EXECUTABLE=/usr/bin/python3 \
  -DPELARION_PYTHON_INSTALL_DIR=lib/python3/dist-packages >/dev/null
cmake --build "$build" -j2
mkdir -p "$out"
rm -f "$out"/pelarion_*.deb "$out"/python3-pelarion_*.deb
(cd "$build" && cpack -G DEB -B "$out/cpack" >/dev/null)
mv "$out"/cpack/*.deb "$out"/
rm -rf "$out/cpack"
ls -1 "$out"/*.deb

# No errors allowed; what lintian still warns about is listed (docs/PACKAGING.md says why each is left).
lintian --fail-on error --no-tag-display-limit "$out"/pelarion_*.deb "$out"/python3-pelarion_*.deb
