#!/usr/bin/env bash
# Measures pelarion-cli against cat and sox on the same files, side by side in one hyperfine run per file
# (whole processes; files on disk or in the page cache), and prints the tables of medians as Markdown.
#
#   bench/compare.sh                   # every format in three page states, a 3 GiB file, small files, coded
#                                      # files, kernels
#   RUNS=20 bench/compare.sh           # more runs per command (default 10; LARGE_RUNS for 3 GiB, default 5)
#   STATES=readback bench/compare.sh   # one page state only (cold, readback, fresh)
#   ONLY='24-bit' bench/compare.sh     # only the formats whose name contains this
#   LARGE=no bench/compare.sh          # without the 3 GiB file
#   PRIORITY= bench/compare.sh         # at normal priority (as root the default is `chrt -f 50`, so that
#                                      # other work on the machine does not count in the figures)
#
# "cold": before every run the page cache is dropped (as root: `echo 3 > /proc/sys/vm/drop_caches`, so the
# programs themselves start from disk too); without root only the measured file's pages are dropped
# (`dd iflag=nocache`), which the table's heading then says.
#
# Installs sox and hyperfine when they are missing (apt-get), builds the Release binaries into build/bench,
# and writes the test files into $BENCH_DIR (default: a temporary folder, removed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${RUNS:-10}
states=${STATES:-cold readback fresh}
only=${ONLY:-}
large_runs=${LARGE_RUNS:-5}
large=${LARGE:-yes}
if [ "$(id -u)" = 0 ] && command -v chrt >/dev/null; then
  priority=${PRIORITY-chrt -f 50}
else
  priority=${PRIORITY-}
fi
build=${BUILD_DIR:-$root/build/bench}

# --- tools ---------------------------------------------------------------------------------------------
bash scripts/setup.sh sox hyperfine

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
# name|file|channels|bits|encoding|frames: 250 MiB of samples each (262144000 bytes, rounded down to frames).
formats=(
  "16-bit stereo|s16x2|2|16|signed-integer|65536000"
  "8-bit mono|u8x1|1|8|unsigned-integer|262144000"
  "24-bit stereo|s24x2|2|24|signed-integer|43690666"
  "32-bit float stereo|f32x2|2|32|floating-point|32768000"
  "24-bit, 8 channels|s24x8|8|24|signed-integer|10922666"
  "32-bit integer stereo|s32x2|2|32|signed-integer|32768000"
  "64-bit float mono|f64x1|1|64|floating-point|32768000"
  "16-bit, 6 channels (5.1)|s16x6|6|16|signed-integer|21845333"
  "8-bit stereo|u8x2|2|8|unsigned-integer|131072000"
)
# Long multichannel recordings pass 2 GiB, more than the free memory the whole-file decision works with.
if [ "$large" = yes ]; then
  formats+=("24-bit stereo, 3 GiB|s24x2-3g|2|24|signed-integer|536870912")
fi
# Repeatable noise (-R): white in odd channels, pink in even ones.
for entry in "${formats[@]}"; do
  IFS='|' read -r name file channels bits encoding frames <<<"$entry"
  f=$dir/$file.wav
  [ -f "$f" ] || sox -R -r 44100 -n -r 44100 -c "$channels" -b "$bits" -e "$encoding" -D "$f" \
    synth "${frames}s" whitenoise pinknoise vol 0.8
done
small=$dir/small
if [ ! -d "$small" ]; then
  mkdir -p "$small"
  sox -R -r 44100 -n -r 44100 -c 2 -b 16 -e signed-integer -D "$small/0000.wav" synth 2549s whitenoise vol 0.8
  for i in $(seq -w 1 999); do cp "$small/0000.wav" "$small/0$i.wav"; done
fi
small_files=("$small"/*.wav)
# Coded WAV files, ten minutes of noise each (GSM 6.10: 50 minutes at 8 kHz, as telephone sound).
coded=(
  "mu-law stereo|c-ulaw|-r 44100 -c 2 -e mu-law|600"
  "A-law stereo|c-alaw|-r 44100 -c 2 -e a-law|600"
  "IMA ADPCM stereo|c-ima|-r 44100 -c 2 -e ima-adpcm|600"
  "MS ADPCM stereo|c-ms|-r 44100 -c 2 -e ms-adpcm|600"
  "GSM 6.10 mono|c-gsm|-r 8000 -c 1 -e gsm-full-rate|3000"
)
for entry in "${coded[@]}"; do
  IFS='|' read -r name file options seconds <<<"$entry"
  f=$dir/$file.wav
  # shellcheck disable=SC2086 # the options are words
  [ -f "$f" ] || sox -R -r 44100 -n $options "$f" synth "$seconds" whitenoise pinknoise vol 0.8
done

# Into the page cache as files read from disk are: drop what writing them left there, then read them back.
# Recent kernels cache a file read from disk in large folios; a file that was just written (or copied)
# sits in small pages, which a mapping maps with far more page faults.
read_back() {
  dd if="$1" iflag=nocache count=0 status=none
  cat "$1" >/dev/null
}

# --- measurements ----------------------------------------------------------------------------------------
results=$dir/results.tsv
: >"$results"
: >"$dir/paths.txt"

# Cold files: the page cache dropped before every run, as far as this user may.
if [ -w /proc/sys/vm/drop_caches ]; then
  cold_note="cold: the page cache dropped before every run (drop_caches)"
  drop_cold() { sync && echo 3 >/proc/sys/vm/drop_caches; }
else
  cold_note="cold: only the measured files' pages dropped before every run (not root: no drop_caches)"
  drop_cold() { for f in "$@"; do dd if="$f" iflag=nocache count=0 status=none; done; }
fi
export -f drop_cold

# hyperfine_medians LABEL NAME CMD [NAME CMD]...: one hyperfine run; appends "label<TAB>name<TAB>median s"
# (tabs: the labels hold commas). PREPARE, when set, runs before every run; RUNS_NOW sets the runs.
hyperfine_medians() {
  local label=$1 csv args=() warm=(-w 3)
  shift
  while [ $# -gt 0 ]; do
    args+=(-n "$1" "$2")
    shift 2
  done
  [ -n "${PREPARE:-}" ] && warm=(-w 1 --prepare "$PREPARE")
  csv=$(mktemp)
  # shellcheck disable=SC2086 # the priority command is words
  $priority hyperfine -N "${warm[@]}" -r "${RUNS_NOW:-$runs}" --export-csv "$csv" "${args[@]}" >/dev/null
  tail -n +2 "$csv" | awk -F, -v label="$label" '{print label "\t" $1 "\t" $4}' >>"$results"
  rm -f "$csv"
}

# path_of FILE: the way pelarion-cli has the file's samples in the file's present page state.
path_of() { "$paths" auto "$1" 2>&1 >/dev/null | sed -n 's/^scan path: //p'; }

echo "Measuring ($runs runs per command; this takes about twenty minutes) ..." >&2
for state in $states; do
  for entry in "${formats[@]}"; do
    IFS='|' read -r name file _ <<<"$entry"
    [[ -z "$only" || "$name" == *"$only"* ]] || continue
    f=$dir/$file.wav
    PREPARE=
    RUNS_NOW=$runs
    sox_command=(sox "sox $f -n stats")
    if [[ "$name" == *GiB* ]]; then
      RUNS_NOW=$large_runs
      sox_command=() # 3 GiB through sox: half a minute a run, and no new figure
    fi
    if [ "$state" = fresh ]; then
      # Just written, as a recorder leaves it: a copy, measured at once.
      target=$dir/$file.fresh.wav
      rm -f "$target"
      cp "$f" "$target"
      [ ${#sox_command[@]} -gt 0 ] && sox_command=(sox "sox $target -n stats")
    elif [ "$state" = cold ]; then
      target=$f
      PREPARE="bash -c 'drop_cold $target'"
      sox_command=() # sox reads at a tenth of the disk's speed: cold or not changes nothing
      drop_cold "$target"
    else
      target=$f
      read_back "$f"
    fi
    echo "$name|$state|$(path_of "$target")" >>"$dir/paths.txt"
    [ "$state" = readback ] && read_back "$f"
    PREPARE=$PREPARE RUNS_NOW=$RUNS_NOW hyperfine_medians "$name|$state" pelarion "$cli $target" \
      blocks "$paths blocks $target" cat "cat $target" "${sox_command[@]}"
    [ "$state" = fresh ] && rm -f "$target"
  done
done
# The loop's last file may have been a cold one: what follows runs without its dropping of the page cache.
PREPARE=
for f in "${small_files[@]}"; do dd if="$f" iflag=nocache count=0 status=none; done
cat "${small_files[@]}" >/dev/null
hyperfine_medians "1000 files of 10 KiB|readback" pelarion "$cli ${small_files[*]}" cat "cat ${small_files[*]}"
if [[ " $states " == *" cold "* ]]; then
  printf '%s\n' "${small_files[@]}" >"$dir/small.txt"
  PREPARE="bash -c 'drop_cold \$(cat $dir/small.txt)'" hyperfine_medians "1000 files of 10 KiB|cold" \
    pelarion "$cli ${small_files[*]}" cat "cat ${small_files[*]}"
fi
for entry in "${coded[@]}"; do
  IFS='|' read -r name file _ <<<"$entry"
  read_back "$dir/$file.wav"
  hyperfine_medians "$name|coded" pelarion "$cli $dir/$file.wav" sox "sox $dir/$file.wav -n stats"
done

# --- tables ----------------------------------------------------------------------------------------------
echo
echo "Whole processes${priority:+ run by \`$priority\`}, medians of $runs runs ($large_runs for 3 GiB), $(date +%F), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo |
  cut -d: -f2 | sed 's/^ //'), Linux $(uname -r), kernel $("$build/bench/pelarion-bench" --kernel)"
[[ " $states " == *" cold "* ]] && echo "($cold_note.)"
echo
awk -F'\t' '
  FILENAME != ARGV[2] { split($0, key, "|"); path[key[1], key[2]] = key[3]; next }
  { split($1, key, "|"); file = key[1]; state = key[2]
    if (!(file in seen)) { seen[file] = 1; order[++n] = file }
    if (!((file, state) in known)) { known[file, state] = 1; states[file] = states[file] " " state }
    t[file, state, $2] = $3 * 1000 }
  function cell(x) { return x == "" ? "" : sprintf("%.1f", x) }
  END {
    print "| file | page state | pelarion-cli ms | block-wise ms | cat ms | sox ms | pelarion ÷ cat | sox ÷ pelarion | path |"
    print "|---|---|---:|---:|---:|---:|---:|---:|---|"
    for (i = 1; i <= n; i++) {
      f = order[i]; m = split(states[f], list, " ")
      for (j = 1; j <= m; j++) {
        s = list[j]; p = t[f, s, "pelarion"]; c = t[f, s, "cat"]; x = t[f, s, "sox"]
        printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", f, s, cell(p), cell(t[f, s, "blocks"]), cell(c),
          cell(x), c == "" ? "" : sprintf("%.2f", p / c), x == "" ? "" : sprintf("%.1f", x / p), path[f, s]
      }
    }
  }' "$dir/paths.txt" "$results"

echo
echo "Peak resident memory of the two paths (KiB):"
echo
echo "| file | whole-file path | block-wise path |"
echo "|---|---:|---:|"
for entry in "${formats[@]}"; do
  IFS='|' read -r name file _ <<<"$entry"
  [[ -z "$only" || "$name" == *"$only"* ]] || continue
  [[ "$name" == *GiB* ]] && continue
  memory=()
  for path in whole blocks; do
    memory+=("$("$paths" "$path" "$dir/$file.wav" 2>&1 >/dev/null | sed -n 's/^peak resident memory: //; s/ KiB//p')")
  done
  echo "| $name | ${memory[0]} | ${memory[1]} |"
done

echo
echo "Kernels on 256 KiB of noise in the level-2 cache (Google Benchmark), samples per second:"
echo
"$build/bench/pelarion-bench" --benchmark_filter='Kernel/' --benchmark_min_time=0.2 2>/dev/null |
  awk '/^Kernel\// { split($1, part, "/"); kernel = part[2]; data = part[3]
    for (i = 1; i <= NF; i++) if ($i ~ /^samples\/s=/) { v = $i; sub("samples/s=", "", v); sub("/s$", "", v) }
    if (!(data in seen)) { seen[data] = 1; rows[++n] = data }
    if (!(kernel in known)) { known[kernel] = 1; kernels[++k] = kernel }
    speed[data, kernel] = v }
    END {
      printf "| data |"; for (j = 1; j <= k; j++) printf " %s |", kernels[j]; print ""
      printf "|---|"; for (j = 1; j <= k; j++) printf "---:|"; print ""
      for (i = 1; i <= n; i++) {
        printf "| %s |", rows[i]; for (j = 1; j <= k; j++) printf " %s |", speed[rows[i], kernels[j]]; print ""
      }
    }'
