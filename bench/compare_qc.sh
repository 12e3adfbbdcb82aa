#!/usr/bin/env bash
# Times the quality figures of one large file side by side with hyperfine (whole processes, the file in
# the page cache): pelarion-cli --qc, libebur128 fed by libsndfile (integrated, range, momentary,
# short-term, true peak; bench/qc_speed.cpp), and ffmpeg's ebur128 filter with true peak. Then prints
# pelarion-qc-speed's own timing of the pass on one and on two threads, with both meters' figures.
#
#   bench/compare_qc.sh                 # a 250 MiB 16-bit stereo 44.1 kHz file of pink noise
#   FILE=/path/to/file.wav bench/compare_qc.sh
#   RUNS=5 bench/compare_qc.sh          # runs per command (default 5)
#
# Installs sox, ffmpeg and hyperfine when they are missing (apt-get), builds the Release binaries into
# build/bench, and writes the generated file into $BENCH_DIR (default: a temporary folder, removed at the
# end).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-5}
build=${BUILD_DIR:-$root/build/bench}

bash scripts/setup.sh sox ffmpeg hyperfine libebur128-dev >/dev/null

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELARION_BUILD_UI=OFF -DPELARION_BUILD_TESTS=OFF \
  -DPELARION_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target pelarion-cli pelarion-qc-speed >/dev/null
cli=$build/cli/pelarion-cli
speed=$build/bench/pelarion-qc-speed

if [ -z "${FILE:-}" ]; then
  dir=${BENCH_DIR:-$(mktemp -d)}
  [ -n "${BENCH_DIR:-}" ] || trap 'rm -rf "$dir"' EXIT
  FILE=$dir/qc-250MiB-16bit-stereo-44100.wav
  # 65536000 frames of 4 bytes: 250 MiB of samples.
  [ -f "$FILE" ] || sox -R -V1 -n -r 44100 -c 2 -b 16 "$FILE" synth 1486.0771 pinknoise vol 0.5
fi
cat "$FILE" >/dev/null # into the page cache

hyperfine --style basic --warmup 1 --runs "$runs" -N \
  -n pelarion-cli "$cli --qc --format qc $FILE" \
  -n libebur128+libsndfile "$speed $FILE 1 0 theirs" \
  -n ffmpeg-ebur128 "ffmpeg -nostdin -nostats -i $FILE -af ebur128=peak=true -f null -"

echo
echo "The pass alone (pelarion-qc-speed), best of $runs:"
"$speed" "$FILE" "$runs" 1 ours | sed 's/^/  one thread:  /'
"$speed" "$FILE" "$runs" 2 | sed 's/^/  two threads: /'
