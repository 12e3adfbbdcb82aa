#!/usr/bin/env bash
# The speed-up of pelarion-cli -j over many small files in the page cache: writes FILES half-second 16-bit
# stereo files (repeatable noise) into folders of 100, checks that every -j gives the same output, and
# times -j 1, -j 2 (and -j of all cores) with hyperfine. Figures: bench/README.md, "Several files at once".
#
#   bench/jobs.sh            FILES=3000 RUNS=20 BENCH_DIR=/tmp/pelarion-jobs
set -euo pipefail
cd "$(dirname "$0")/.."
files=${FILES:-3000}
runs=${RUNS:-20}
dir=${BENCH_DIR:-/tmp/pelarion-jobs}
build=build/bench-jobs

bash scripts/setup.sh hyperfine python3
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELARION_BUILD_UI=OFF -DPELARION_BUILD_TESTS=OFF \
  -DPELARION_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" --target pelarion-cli >/dev/null
cli=$build/cli/pelarion-cli

if [ "$(find "$dir" -name '*.wav' 2>/dev/null | wc -l)" -ne "$files" ]; then
  rm -rf "$dir"
  python3 - "$dir" "$files" <<'PY'
import os, random, struct, sys
root, count = sys.argv[1], int(sys.argv[2])
rate, frames = 44100, 22050  # half a second
noise = random.Random(1)
for i in range(count):
    data = noise.randbytes(frames * 4)
    head = (b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, rate, rate * 4, 4, 16) + b"data" + struct.pack("<I", len(data)))
    folder = os.path.join(root, "d%03d" % (i // 100))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "take%d.wav" % i), "wb") as f:
        f.write(head + data)
PY
fi
echo "$files files, $(du -sh "$dir" | cut -f1), $(nproc) cores: $(lscpu | sed -n 's/^Model name: *//p')"
find "$dir" -name '*.wav' -exec cat {} + >/dev/null # into the page cache
# On a shared machine other users' work takes turns with the runs: as root, the runs get a real-time
# priority, so that the figures are the tool's own.
prio=()
if [ "$(id -u)" -eq 0 ] && command -v chrt >/dev/null; then prio=(chrt -f 50); fi

# The same output whatever -j (calculation times aside).
strip() { sed -E 's/time = [0-9]+\.[0-9]{2} sec/time = T sec/'; }
"$cli" -r -j 1 "$dir" | strip | md5sum >"$dir.j1"
for j in 2 "$(nproc)"; do
  "$cli" -r -j "$j" "$dir" | strip | md5sum | cmp -s - "$dir.j1" || { echo "-j $j differs from -j 1"; exit 1; }
done
"$cli" -r -j 1 --format tsv "$dir" | md5sum >"$dir.t1"
"$cli" -r -j 2 --format tsv "$dir" | md5sum | cmp -s - "$dir.t1" || { echo "tsv -j 2 differs"; exit 1; }

jobs_list=1,2
[ "$(nproc)" -gt 2 ] && jobs_list=1,2,$(nproc)
"${prio[@]}" hyperfine -N --warmup 3 --runs "$runs" -L j "$jobs_list" --export-json "$dir.json" \
  "$cli -r -j {j} --no-progress $dir" >/dev/null
python3 - "$dir.json" "$files" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
files = int(sys.argv[2])
base = statistics.median(results[0]["times"])
print("| -j | median ms | min ms | files/s | speed-up (medians) |")
print("|---:|---:|---:|---:|---:|")
for r in results:
    med = statistics.median(r["times"])
    print(f"| {r['parameters']['j']} | {med * 1000:.1f} | {min(r['times']) * 1000:.1f} | {files / med:.0f} | {base / med:.2f} |")
PY
