#!/usr/bin/env bash
# Files per second of examples/dask_archive.py on local clusters of 1 and 2 workers (one thread each) over
# FILES half-second 16-bit stereo files in the page cache, beside pelarion-cli -r -j 1 and -j 2 on the same
# files. Uses the files of bench/jobs.sh (written if missing). Figures: bench/README.md.
#
#   bench/dask_archive.sh    FILES=3000 RUNS=5 BENCH_DIR=/tmp/pelarion-jobs BATCH=64
set -euo pipefail
cd "$(dirname "$0")/.."
files=${FILES:-3000}
runs=${RUNS:-5}
dir=${BENCH_DIR:-/tmp/pelarion-jobs}
batch=${BATCH:-64}
build=build/bench-dask

bash scripts/setup.sh pybind11-dev python3-dev python3-dask python3-distributed
[ "$(find "$dir" -name '*.wav' 2>/dev/null | wc -l)" -eq "$files" ] || RUNS=1 FILES="$files" BENCH_DIR="$dir" bash bench/jobs.sh >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELARION_BUILD_UI=OFF -DPELARION_BUILD_TESTS=OFF \
  -DPELARION_BUILD_PYTHON=ON >/dev/null
cmake --build "$build" --target pelarion_python pelarion-cli >/dev/null
find "$dir" -name '*.wav' -exec cat {} + >/dev/null # into the page cache
# On a shared machine other users' work takes turns with the runs: as root, the runs get a real-time
# priority, so that the figures are the tool's own.
prio=()
if [ "$(id -u)" -eq 0 ] && command -v chrt >/dev/null; then prio=(chrt -f 50); fi

echo "$files files, $(nproc) cores: $(lscpu | sed -n 's/^Model name: *//p'); medians of $runs runs"
echo "| what | files/s (whole run) |"
echo "|---|---:|"
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
for workers in 1 2; do
  rates=$(for _ in $(seq "$runs"); do
    PYTHONPATH=$build/python "${prio[@]}" /usr/bin/python3 examples/dask_archive.py "$dir" "$dir.dask.tsv" \
      --local-workers "$workers" --batch "$batch" 2>&1 >/dev/null | sed -n 's/.*(\([0-9]*\) files\/s).*/\1/p'
  done | median)
  echo "| dask_archive.py, local cluster of $workers worker(s), batches of $batch (cluster start included) | $rates |"
done
"$build/cli/pelarion-cli" -r --format tsv "$dir" | cmp -s - "$dir.dask.tsv" || { echo "the example's rows differ"; exit 1; }
for j in 1 2; do
  rates=$(for _ in $(seq "$runs"); do
    "${prio[@]}" python3 -c 'import subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL, check=False)
print(int(sys.argv[1]) / (time.perf_counter() - start))' "$files" "$build/cli/pelarion-cli" -r -j "$j" --format tsv "$dir"
  done | median)
  echo "| pelarion-cli -r -j $j --format tsv | $(printf '%.0f' "$rates") |"
done
