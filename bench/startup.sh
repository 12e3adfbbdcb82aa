#!/usr/bin/env bash
# Measures the report tool's fixed costs, side by side in one hyperfine run each (whole processes, files in
# the page cache), and prints the medians and ratios as Markdown rows:
#   - a tiny file (10 ms of 16-bit stereo):  pelarion-cli FILE   against  sox FILE -n stats
#   - 1000 files of 10 KiB in one run:       pelarion-cli FILES  against  cat FILES
#
#   bench/startup.sh                 # 1000 runs of the tiny file, 30 of the 1000 files
#   RUNS=3000 bench/startup.sh       # more runs of the tiny file
#   CLI=/usr/bin/pelarion-cli bench/startup.sh   # an installed tool instead of the release build
#
# Installs sox and hyperfine when they are missing (apt-get) and builds the release preset's pelarion-cli
# (the one the packages hold) unless CLI names one.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-1000}
bash scripts/setup.sh sox hyperfine >/dev/null
if [ -z "${CLI:-}" ]; then
  cmake --preset release >/dev/null
  cmake --build build/release -j2 --target pelarion-cli >/dev/null
  CLI=$(pwd)/build/release/cli/pelarion-cli
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sox -R -n -r 44100 -c 2 -b 16 "$dir/tiny.wav" synth 0.01 sine 440
mkdir "$dir/small"
# 10 KiB: 44 bytes of header and 2558 frames of 16-bit stereo.
sox -R -n -r 44100 -c 2 -b 16 "$dir/small/0000.wav" synth 2558s whitenoise vol 0.8
for i in $(seq -w 1 999); do cp "$dir/small/0000.wav" "$dir/small/0$i.wav"; done
small=("$dir"/small/*.wav)
cat "${small[@]}" "$dir/tiny.wav" >/dev/null

# Medians of a hyperfine JSON export, in ms, in the order of the commands.
medians() { /usr/bin/python3 -c 'import json,sys
print(" ".join("%.2f" % (r["median"] * 1e3) for r in json.load(open(sys.argv[1]))["results"]))' "$1"; }

hyperfine -N -w 50 -r "$runs" --export-json "$dir/tiny.json" -n pelarion-cli -n sox \
  "$CLI --no-progress $dir/tiny.wav" "sox $dir/tiny.wav -n stats" >&2
read -r tiny_cli tiny_sox < <(medians "$dir/tiny.json")
hyperfine -N -w 3 -r "${SMALL_RUNS:-30}" --export-json "$dir/small.json" -n pelarion-cli -n cat \
  "$CLI --no-progress ${small[*]}" "cat ${small[*]}" >&2
read -r small_cli small_cat < <(medians "$dir/small.json")

echo "| files | pelarion-cli ms | other | other ms | pelarion ÷ other |"
echo "|---|---:|---|---:|---:|"
awk -v a="$tiny_cli" -v b="$tiny_sox" 'BEGIN { printf "| tiny file (10 ms) | %.2f | sox -n stats | %.2f | %.2f |\n", a, b, a / b }'
awk -v a="$small_cli" -v b="$small_cat" 'BEGIN { printf "| 1000 files of 10 KiB | %.2f | cat | %.2f | %.2f |\n", a, b, a / b }'
