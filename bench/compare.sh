#!/usr/bin/env bash
# Measures the sample scan of pelarion-cli against sox, ffmpeg and cat on the same files, side by side in
# one run, with hyperfine (whole processes, files in the page cache), and prints one table of medians.
#
#   bench/compare.sh              # everything: the two large files, 1000 small files, the kernels
#   RUNS=30 bench/compare.sh      # more runs per command (default 15)
#
# Installs sox, ffmpeg and hyperfine when they are missing (apt-get), builds the Release binaries into
# build/bench, and writes the test files into $BENCH_DIR (default: a temporary folder, removed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-15}
build=${BUILD_DIR:-$root/build/bench}

# --- tools ---------------------------------------------------------------------------------------------
bash scripts/setup.sh sox ffmpeg hyperfine

# --- build ---------------------------------------------------------------------------------------------
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELARION_BUILD_UI=OFF -DPELARION_BUILD_TESTS=OFF \
  -DPELARION_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target pelarion-cli pelarion-scan-path pelarion-bench >/dev/null
cli=$build/cli/pelarion-cli
paths=$build/bench/pelarion-scan-path

# --- files ---------------------------------------------------------------------------------------------
if [ -n "${BENCH_DIR:-}" ]; then
  dir=$BENCH_DIR
  mkdir -p "$dir"
else
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' EXIT
fi
s16=$dir/noise-16bit-stereo-250MiB.wav
u8=$dir/noise-8bit-mono-50MiB.wav
# Repeatable noise (-R), 250 MiB and 50 MiB of samples; white noise in channel 1, pink in channel 2.
[ -f "$s16" ] || sox -R -r 44100 -n -r 44100 -c 2 -b 16 -e signed-integer -D "$s16" \
  synth 65536000s whitenoise pinknoise vol 0.8
[ -f "$u8" ] || sox -R -r 44100 -n -r 44100 -c 1 -b 8 -e unsigned-integer -D "$u8" \
  synth 52428800s whitenoise vol 0.8
small=$dir/small
if [ ! -d "$small" ]; then
  mkdir -p "$small"
  sox -R -r 44100 -n -r 44100 -c 2 -b 16 -e signed-integer -D "$small/0000.wav" synth 2549s whitenoise vol 0.8
  for i in $(seq -w 1 999); do cp "$small/0000.wav" "$small/0$i.wav"; done
fi
small_files=("$small"/*.wav)
# Into the page cache as files read from disk are: drop what writing them left there, then read them back.
# (Recent kernels cache a file read from disk in large folios, which a mapping maps with far fewer page
# faults than the small pages a file that was just written sits in.)
for f in "$s16" "$u8" "${small_files[@]}"; do dd if="$f" iflag=nocache count=0 status=none; done
cat "$s16" "$u8" "${small_files[@]}" >/dev/null

# --- measurements ----------------------------------------------------------------------------------------
results=$dir/results.csv
: >"$results"

# measure FILE LABEL: one hyperfine run over all commands on FILE; appends "label,command,median,bytes".
measure() {
  local file=$1 label=$2 csv
  csv=$(mktemp)
  hyperfine -N -w 3 -r "$runs" --export-csv "$csv" \
    -n "pelarion-cli" "$cli $file" \
    -n "pelarion block-wise path" "$paths blocks $file" \
    -n "sox stats" "sox $file -n stats" \
    -n "ffmpeg astats 1 thread" "ffmpeg -nostdin -v error -filter_threads 1 -i $file -af astats -f null -" \
    -n "ffmpeg astats default" "ffmpeg -nostdin -v error -i $file -af astats -f null -" \
    -n "cat" "cat $file" >/dev/null
  local bytes
  bytes=$(stat -c %s "$file")
  tail -n +2 "$csv" | awk -F, -v label="$label" -v bytes="$bytes" '{print label "," $1 "," $4 "," bytes}' >>"$results"
  rm -f "$csv"
}

echo "Measuring ($runs runs per command; this takes a few minutes) ..."
measure "$s16" "250 MiB 16-bit stereo"
measure "$u8" "50 MiB 8-bit mono"

# 1000 files of 10 KiB in one run.
small_bytes=$(cat "${small_files[@]}" | wc -c)
csv=$(mktemp)
hyperfine -N -w 3 -r "$runs" --export-csv "$csv" \
  -n "pelarion-cli" "$cli ${small_files[*]}" \
  -n "cat" "cat ${small_files[*]}" >/dev/null
tail -n +2 "$csv" | awk -F, -v bytes="$small_bytes" '{print "1000 files of 10 KiB," $1 "," $4 "," bytes}' >>"$results"
rm -f "$csv"

# --- table -----------------------------------------------------------------------------------------------
echo
echo "Whole processes, files in the page cache, medians of $runs runs ($(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
awk -F, '
  { key = $1; name[NR] = $2; set[NR] = key; median[NR] = $3; bytes[NR] = $4
    if ($2 == "cat") cat[key] = $3
    if ($2 == "sox stats") sox[key] = $3 }
  END {
    printf "%-22s %-26s %10s %8s %9s %9s\n", "file", "command", "median ms", "GB/s", "x cat", "sox / x"
    for (i = 1; i <= NR; i++) {
      k = set[i]
      soxratio = (k in sox) ? sprintf("%9.1f", sox[k] / median[i]) : sprintf("%9s", "")
      printf "%-22s %-26s %10.1f %8.2f %9.2f %s\n", (k == last ? "" : k), name[i], median[i] * 1000,
        bytes[i] / median[i] / 1e9, median[i] / cat[k], soxratio
      last = k
    }
  }' "$results"

echo
echo "Peak resident memory of the two paths:"
for f in "$s16" "$u8"; do
  for path in whole blocks; do
    printf "  %-34s %-7s %s\n" "$(basename "$f")" "$path" "$("$paths" "$path" "$f" 2>&1 >/dev/null | sed 's/peak resident memory: //')"
  done
done

echo
echo "Kernels, data in the cache (Google Benchmark):"
"$build/bench/pelarion-bench" --benchmark_filter='Kernel/' --benchmark_min_time=0.2 2>/dev/null |
  awk '/^Kernel/ { for (i = 1; i <= NF; i++) if ($i ~ /^samples\/s=/) { sub("samples/s=", "", $i); sub("/s$", "", $i); printf "  %-30s %s samples/s\n", $1, $i } }'
