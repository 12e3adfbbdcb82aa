#!/usr/bin/env bash
# Builds the fuzzer and runs it for the given number of seconds (default 60) on the seed corpus plus
# whatever earlier runs found (build/fuzz/corpus). A crash stops it and leaves crash-* in build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/corpus build/fuzz/seeds
build/fuzz/fuzz/fuzz_seeds build/fuzz/seeds
cd build/fuzz
./fuzz/fuzz_analysis -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 \
  -print_final_stats=1 corpus seeds
