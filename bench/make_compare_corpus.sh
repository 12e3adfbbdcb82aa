#!/usr/bin/env bash
# Writes the corpus that bench/compare_outputs.sh runs two builds over:
#
#   bench/make_compare_corpus.sh OUTDIR [FUZZ_SEEDS]
#
# OUTDIR/made     the files of bench/make_corpus.sh (src: float sources, wav: about 600 coded files)
# OUTDIR/seeds    the fuzzer's seeds, written by fuzz_seeds (FUZZ_SEEDS, default build/fuzz/fuzz/fuzz_seeds,
#                 built by the fuzz preset when it is missing)
# OUTDIR/damaged  files made here: empty, text, cut headers, cut data (PCM, float, coded), RIFX, random
#                 bytes behind a RIFF header, and names with spaces, tabs, a line feed, bytes that are not
#                 UTF-8, an upper-case extension, a leading dot, no .wav at all, and a name met twice
# Files already there are kept; everything is repeatable (sox -R, a fixed random seed).
set -euo pipefail
out=${1:?usage: bench/make_compare_corpus.sh OUTDIR [FUZZ_SEEDS]}
cd "$(dirname "$0")/.."
root=$(pwd)
seeds=${2:-$root/build/fuzz/fuzz/fuzz_seeds}

bash bench/make_corpus.sh "$out/made"

if [ ! -x "$seeds" ]; then
  [ -f build/fuzz/CMakeCache.txt ] || cmake --preset fuzz >/dev/null
  cmake --build build/fuzz -j2 --target fuzz_seeds >/dev/null
  seeds=$root/build/fuzz/fuzz/fuzz_seeds
fi
"$seeds" "$out/seeds"

d=$out/damaged
mkdir -p "$d/sub"
sx() { sox -R -V1 "$@"; }
base=$d/whole-s16-stereo.wav
[ -f "$base" ] || sx -n -r 8000 -c 2 -b 16 -e signed-integer "$base" synth 0.5 sine 440 sine 660 vol 0.5
[ -f "$d/whole-f32-mono.wav" ] ||
  sx -n -r 11025 -c 1 -b 32 -e floating-point "$d/whole-f32-mono.wav" synth 0.3 sine 1000 vol 0.7
[ -f "$d/whole-ima-adpcm.wav" ] ||
  sx -n -r 8000 -c 1 -e ima-adpcm "$d/whole-ima-adpcm.wav" synth 0.5 sine 300 vol 0.6
# RIFX: sox -B writes every number big-endian.
[ -f "$d/rifx-s16.wav" ] || sx -n -B -r 8000 -c 2 -b 16 -e signed-integer "$d/rifx-s16.wav" synth 0.4 sine 500
[ -f "$d/rifx-s24.wav" ] || sx -n -B -r 8000 -c 1 -b 24 -e signed-integer "$d/rifx-s24.wav" synth 0.4 sine 700
[ -f "$d/rifx-f32.wav" ] || sx -n -B -r 8000 -c 2 -b 32 -e floating-point "$d/rifx-f32.wav" synth 0.4 sine 900
[ -f "$d/rifx-mulaw.wav" ] || sx -n -B -r 8000 -c 1 -e u-law "$d/rifx-mulaw.wav" synth 0.4 sine 250

first_bytes() { # SOURCE BYTES OUT: the first BYTES bytes of SOURCE
  head -c "$2" "$1" >"$3"
}
: >"$d/empty.wav"
printf 'This is not a sound file.\nJust two lines of text.\n' >"$d/text.wav"
printf 'notes\n' >"$d/notes.txt"
for n in 3 11 20 30 38 42; do # in the tag, the form, the format fields, the data tag and its length
  first_bytes "$base" "$n" "$d/header-cut-$n.wav"
done
first_bytes "$base" 4000 "$d/data-cut-frame.wav"         # on a frame's end
first_bytes "$base" 4003 "$d/data-cut-odd.wav"           # inside a frame
first_bytes "$d/whole-f32-mono.wav" 1001 "$d/data-cut-f32.wav"
first_bytes "$d/whole-ima-adpcm.wav" 700 "$d/data-cut-ima-adpcm.wav" # inside a block
first_bytes "$d/rifx-s16.wav" 999 "$d/rifx-cut.wav"
first_bytes "$d/rifx-s16.wav" 30 "$d/rifx-header-cut.wav"
# A RIFF header and format chunk followed by random bytes, and random bytes alone.
/usr/bin/python3 - "$base" "$d" <<'EOF'
import random, sys
rng = random.Random(1234)
base = open(sys.argv[1], "rb").read()
open(sys.argv[2] + "/random-after-header.wav", "wb").write(base[:44] + rng.randbytes(3001))
open(sys.argv[2] + "/random-bytes.wav", "wb").write(rng.randbytes(5000))
EOF
# Names: the same file under names that paths, rows and picture files must carry through.
for name in "with space.wav" $'tab\there.wav' $'line\nfeed.wav' $'not-utf8-\xff\xfe.wav' $'caf\xc3\xa9.wav' \
  "Upper.WAV" ".hidden.wav" "no-extension" "sub/whole-s16-stereo.wav"; do
  cp "$base" "$d/$name"
done
cp "$d/header-cut-30.wav" "$d/sub/cut"$'\t'"header.wav"
echo "$(find "$out" -type f | wc -l) files in $out"
