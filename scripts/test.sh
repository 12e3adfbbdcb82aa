#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal build, a short fuzz run,
# and the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"

bash scripts/fuzz.sh "${PELARION_FUZZ_SECONDS:-60}" 2>&1 | tail -n 4

cmake --preset dev-asan >/dev/null
cmake --build --preset dev-asan -j "$jobs"
ctest --preset dev-asan -j "$jobs"
