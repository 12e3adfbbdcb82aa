#!/usr/bin/env bash
# The quality figures of every WAV of a corpus made by bench/make_corpus.sh against libebur128 fed by
# libsndfile (loudness, loudness range, momentary and short-term maxima, true peak: pelarion-qc-agreement)
# and against sox's stats (peak and RMS level, crest factor, bits in use, peak count), summed up per coding
# and per source by bench/compare_qc_figures.py.
#
#   bench/compare_qc_figures.sh /tmp/pelarion-corpus
#
# Builds the Release binaries into build/bench (BUILD_DIR to change), and keeps the raw outputs in
# OUT (default: CORPUS/qc-figures): agreement.tsv, cli.tsv and sox/NAME.txt. Exits 1 where
# pelarion-qc-agreement found a figure over its tolerance.
set -euo pipefail
corpus=$(cd "${1:?usage: bench/compare_qc_figures.sh CORPUS}" && pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-$root/build/bench}
out=${OUT:-$corpus/qc-figures}

bash scripts/setup.sh sox libebur128-dev libsndfile1-dev python3-numpy python3-soundfile >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELARION_BUILD_UI=OFF -DPELARION_BUILD_TESTS=OFF \
  -DPELARION_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target pelarion-cli pelarion-qc-agreement >/dev/null

mkdir -p "$out/sox"
files=("$corpus"/wav/*.wav)
status=0
"$build/bench/pelarion-qc-agreement" "${files[@]}" >"$out/agreement.tsv" || status=$?
"$build/cli/pelarion-cli" --qc --format tsv "${files[@]}" >"$out/cli.tsv" 2>/dev/null || true
for f in "${files[@]}"; do
  # sox cannot read every coding of the corpus (MP3 and G.726 inside WAV); those are left out.
  t=$out/sox/$(basename "$f").txt
  if LC_ALL=C sox -V1 "$f" -n stats >"$t" 2>&1; then
    echo "Frames $(soxi -V1 -s "$f")" >>"$t"
  else
    rm -f "$t"
  fi
done
/usr/bin/python3 bench/compare_qc_figures.py "$out/agreement.tsv" "$out/cli.tsv" "$out/sox"
exit "$status"
