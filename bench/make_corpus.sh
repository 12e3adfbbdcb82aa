#!/usr/bin/env bash
# Writes a corpus of real WAV files in many codings, each written by an outside program (sox, ffmpeg,
# and libsndfile through python3-soundfile for G.721), for bench/compare_levels.py.
#
#   bench/make_corpus.sh /tmp/pelarion-corpus
#
# OUTDIR/src holds the sources (32-bit float): speech from espeak-ng, sox-synthesised sines, sweeps,
# noise, a full-scale square, a signal that never goes below zero, a source that goes over full scale,
# mixed stereo material, 6 and 8 channels; 0.5 to 20 s, 8000 to 48000 Hz. OUTDIR/wav holds the coded
# files, named CODING_TOOL_SOURCE.wav (about 600 files, about 550 MB). Files already there are kept, so
# a second run only adds what is missing. Repeatable: sox runs with -R (fixed dither and noise seeds).
#
# Codings: PCM 8/16/24/32-bit, float 32/64-bit, mu-law, A-law, IMA ADPCM, MS ADPCM, GSM 6.10 (sox and
# ffmpeg); MP3 inside WAV (ffmpeg with LAME, and with shine at 44100/48000 Hz); G.726 at 16 to 40 kbit/s
# (ffmpeg, tag 0x45); G.721 (libsndfile, tag 0x40); RF64 (ffmpeg -rf64 always); LIST/INFO chunks with
# the word "data" in a comment ahead of the data chunk, alone and behind a bext chunk (ffmpeg);
# WAVE_FORMAT_EXTENSIBLE (ffmpeg writes it for more than two channels and for more than 16 bits).
# Neither sox nor ffmpeg writes fewer valid bits than the container holds (20 in 24, 12 in 16), so the
# corpus has none.
set -euo pipefail
out=${1:?usage: bench/make_corpus.sh OUTDIR}
cd "$(dirname "$0")/.."
bash scripts/setup.sh sox ffmpeg espeak-ng python3-numpy python3-soundfile >/dev/null
mkdir -p "$out/src" "$out/wav" "$out/tmp"
src=$(cd "$out/src" && pwd)
dst=$(cd "$out/wav" && pwd)
tmp=$(cd "$out/tmp" && pwd)
trap 'rm -rf "$tmp"' EXIT

sx() { sox -R -V1 "$@"; }
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
float=(-e floating-point -b 32)

# --- sources -------------------------------------------------------------------------------------------
# Sources are made once; a source's name ends in RATE-CHANNELS.
speak() { # VOICE SPEED TEXT OUT
  [ -f "$4" ] || espeak-ng -v "$1" -s "$2" -w "$4" "$3"
}
speak en 160 "The quick brown fox jumps over the lazy dog. Field data, take three." "$tmp/en.wav"
speak de 150 "Guten Morgen. Die Messung beginnt jetzt, bitte warten Sie einen Augenblick." "$tmp/de.wav"
speak fr 150 "Bonjour a tous. Voici le premier enregistrement de la journee." "$tmp/fr.wav"
speak es 150 "Uno, dos, tres. Probando el microfono, probando, probando." "$tmp/es.wav"
speak en-us+f3 135 "This is a longer recording. It keeps talking for a while, so that the file is long \
enough to matter: twenty seconds of speech at forty four point one kilohertz, with pauses between the \
sentences, numbers like three hundred and twelve, and a quiet ending. Thank you for listening to this \
test, and have a good day." "$tmp/long.wav"

mksrc() { # NAME, then a command line that writes the file given as @OUT
  local o=$src/$1.wav a=() x
  shift
  [ -f "$o" ] && return
  for x in "$@"; do if [ "$x" = @OUT ]; then a+=("$o"); else a+=("$x"); fi; done
  "${a[@]}"
}
mksrc speech-en-22050-1 sx "$tmp/en.wav" "${float[@]}" @OUT norm -1
mksrc speech-de-8000-1 sx "$tmp/de.wav" "${float[@]}" @OUT rate 8000 norm -3
mksrc speech-fr-11025-1 sx "$tmp/fr.wav" "${float[@]}" @OUT rate 11025 norm -6
mksrc speech-long-44100-1 sx "$tmp/long.wav" "${float[@]}" @OUT rate 44100 trim 0 20 norm -2
mksrc speech-dc-48000-1 sx "$tmp/es.wav" "${float[@]}" @OUT rate 48000 norm -4 dcshift 0.03
mksrc speech-stereo-44100-2 sx -M "$tmp/en.wav" "$tmp/es.wav" "${float[@]}" @OUT rate 44100 reverb 30 norm -1
mksrc phone-8000-2 sx -M "$tmp/de.wav" "$tmp/fr.wav" "${float[@]}" @OUT rate 8000 sinc 300-3400 norm -2
mksrc speech-short-11025-2 sx "$tmp/en.wav" "${float[@]}" -c 2 @OUT rate 11025 trim 0.3 0.5 norm -1
mksrc sine-8000-1 sx -n -r 8000 -c 1 "${float[@]}" @OUT synth 1 sine 440 vol 0.9
mksrc sine-48000-2 sx -n -r 48000 -c 2 "${float[@]}" @OUT synth 2 sine 1000 sine 250 vol 0.5
mksrc chirp-44100-1 sx -n -r 44100 -c 1 "${float[@]}" @OUT synth 5 sine 20/20000 vol 0.7
mksrc chirp-22050-2 sx -n -r 22050 -c 2 "${float[@]}" @OUT synth 3 sine 100/10000 sine 10000/100 vol 0.6
mksrc whitenoise-11025-1 sx -n -r 11025 -c 1 "${float[@]}" @OUT synth 0.5 whitenoise vol 0.3
mksrc pinknoise-44100-2 sx -n -r 44100 -c 2 "${float[@]}" @OUT synth 20 pinknoise vol 0.5
mksrc brownnoise-48000-1 sx -n -r 48000 -c 1 "${float[@]}" @OUT synth 10 brownnoise vol 0.8
mksrc square-8000-1 sx -n -r 8000 -c 1 "${float[@]}" @OUT synth 2 square 100 norm 0
mksrc positive-22050-1 sx -n -r 22050 -c 1 "${float[@]}" @OUT synth 1.5 sine 300 vol 0.3 dcshift 0.4
# Chords with tremolo, then mixed with speech and noise; the hot one goes past full scale.
[ -f "$tmp/chord.wav" ] || sx -n -r 44100 -c 2 "${float[@]}" "$tmp/chord.wav" \
  synth 8 pluck C3 pluck E3 synth 8 sine mix 330 tremolo 5 40 fade 0 8 1
[ -f "$tmp/pink8.wav" ] || sx -n -r 44100 -c 2 "${float[@]}" "$tmp/pink8.wav" synth 8 pinknoise
[ -f "$tmp/speech8.wav" ] || sx -M "$tmp/en.wav" "$tmp/es.wav" "${float[@]}" "$tmp/speech8.wav" \
  rate 44100 pad 1 8 trim 0 8
mksrc mixed-44100-2 sx -m -v 0.5 "$tmp/speech8.wav" -v 0.3 "$tmp/chord.wav" -v 0.05 "$tmp/pink8.wav" \
  "${float[@]}" @OUT
# sox clips at full scale inside its effects; ffmpeg's volume filter on floats does not.
[ -f "$tmp/hot.wav" ] || sx -n -r 48000 -c 2 "${float[@]}" "$tmp/hot.wav" \
  synth 12 sine 220 sine 277 synth 12 sine amod 0.5 60 tremolo 3 30 norm -1
mksrc hot-48000-2 ff -i "$tmp/hot.wav" -af volume=1.6 -c:a pcm_f32le @OUT
[ -f "$tmp/speech48.wav" ] || sx "$tmp/long.wav" "${float[@]}" "$tmp/speech48.wav" rate 48000 trim 0 6 norm -3
[ -f "$tmp/synth5.wav" ] || sx -n -r 48000 -c 5 "${float[@]}" "$tmp/synth5.wav" \
  synth 6 sine 100 sine 440 pinknoise brownnoise sine 50/5000 vol 0.4
mksrc multi6-48000-6 sx -M "$tmp/speech48.wav" "$tmp/synth5.wav" "${float[@]}" @OUT
mksrc multi8-44100-8 sx -n -r 44100 -c 8 "${float[@]}" @OUT \
  synth 4 sine 60 sine 120 sine 240 sine 480 square 960 whitenoise pinknoise sine 30/15000 vol 0.6

# --- coded files ---------------------------------------------------------------------------------------
out_of() { echo "$dst/$1_$2_$3.wav"; } # CODING TOOL SOURCE
failed=0
try() { # OUTPUT, then the command that writes it; a writer's refusal is reported, not fatal
  local o=$1; shift
  [ -f "$o" ] && return
  if ! "$@" 2>"$tmp/err" || [ ! -s "$o" ]; then
    echo "not written: $(basename "$o"): $(head -c 300 "$tmp/err")" >&2
    rm -f "$o"
    failed=$((failed + 1))
  fi
}
wsox() { # CODING SOURCE ENCODING-OPTIONS...
  local o; o=$(out_of "$1" sox "$2")
  local s=$2; shift 2
  try "$o" sx "$src/$s.wav" "$@" "$o"
}
wff() { # CODING SOURCE OUTPUT-OPTIONS...
  local o; o=$(out_of "$1" ffmpeg "$2")
  local s=$2; shift 2
  try "$o" ff -i "$src/$s.wav" "$@" "$o"
}
sf_write() { # SOURCE OUT SUBTYPE RATE: mono at RATE, written by libsndfile through python3-soundfile
  sx "$src/$1.wav" -c 1 "$tmp/sf.wav" rate "$4" &&
    /usr/bin/python3 -c 'import sys, soundfile as sf
d, r = sf.read(sys.argv[1]); sf.write(sys.argv[2], d, r, subtype=sys.argv[3], format="WAV")' \
      "$tmp/sf.wav" "$2" "$3"
}
wsf() { # CODING SOURCE SUBTYPE RATE
  local o; o=$(out_of "$1" libsndfile "$2")
  try "$o" sf_write "$2" "$o" "$3" "$4"
}

g726_rates=(16k 24k 32k 40k)
mp3_high=("-b:a 128k" "-q:a 2" "-b:a 320k" "-q:a 6" "-b:a 96k") # 32000 Hz and up (MPEG-1)
mp3_low=("-b:a 32k" "-q:a 4" "-b:a 64k" "-q:a 7" "-b:a 24k")   # below (MPEG-2 and 2.5)
i=0
for path in "$src"/*.wav; do
  s=$(basename "$path" .wav)
  ch=${s##*-}
  rest=${s%-*}
  rate=${rest##*-}
  i=$((i + 1))
  # Plain PCM and float, both writers.
  wsox pcm-u8 "$s" -e unsigned-integer -b 8
  wsox pcm-s16 "$s" -e signed-integer -b 16
  wsox pcm-s24 "$s" -e signed-integer -b 24
  wsox pcm-s32 "$s" -e signed-integer -b 32
  wsox float32 "$s" -e floating-point -b 32
  wsox float64 "$s" -e floating-point -b 64
  wff pcm-u8 "$s" -c:a pcm_u8
  wff pcm-s16 "$s" -c:a pcm_s16le
  wff pcm-s24 "$s" -c:a pcm_s24le
  wff pcm-s32 "$s" -c:a pcm_s32le
  wff float32 "$s" -c:a pcm_f32le
  wff float64 "$s" -c:a pcm_f64le
  # G.711, both writers (ffmpeg writes WAVE_FORMAT_EXTENSIBLE for more than two channels).
  wsox mulaw "$s" -e u-law
  wsox alaw "$s" -e a-law
  wff mulaw "$s" -c:a pcm_mulaw
  wff alaw "$s" -c:a pcm_alaw
  # RF64 and chunks ahead of the data.
  wff rf64-pcm-s16 "$s" -c:a pcm_s16le -rf64 always
  wff rf64-float32 "$s" -c:a pcm_f32le -rf64 always
  wff list-pcm-s16 "$s" -c:a pcm_s16le -metadata comment="field data, take 3" -metadata title="$s"
  wff bext-list-pcm-s24 "$s" -c:a pcm_s24le -write_bext 1 -metadata comment="field data, take 3" \
    -metadata encoded_by="Pelarion corpus"
  # ADPCM: sox writes any channel count, ffmpeg's encoders take one or two.
  wsox ima-adpcm "$s" -e ima-adpcm
  wsox ms-adpcm "$s" -e ms-adpcm
  [ "$ch" -gt 2 ] && continue
  wff ima-adpcm "$s" -c:a adpcm_ima_wav
  wff ms-adpcm "$s" -c:a adpcm_ms
  wff list-ima-adpcm "$s" -c:a adpcm_ima_wav -metadata comment="field data, take 3"
  # GSM 6.10 and G.72x are mono; ffmpeg's GSM and G.726 take 8000 Hz only.
  if [ "$ch" -eq 1 ]; then
    wsox gsm610 "$s" -e gsm-full-rate
  fi
  wff gsm610 "$s" -c:a libgsm_ms -ac 1 -ar 8000
  g=${g726_rates[i % 4]}
  wff "g726-$g" "$s" -c:a g726 -b:a "$g" -ac 1 -ar 8000
  wsf g721 "$s" G721_32 8000
  # MP3 inside WAV.
  if [ "$rate" -ge 32000 ]; then mode=${mp3_high[i % 5]}; else mode=${mp3_low[i % 5]}; fi
  # shellcheck disable=SC2086 # two words, an option and its value
  wff mp3-lame "$s" -c:a libmp3lame $mode
  case $rate in 44100 | 48000) wff mp3-shine "$s" -c:a libshine -b:a 192k ;; esac
done
n=$(find "$dst" -name '*.wav' | wc -l)
echo "$n files, $(du -sh "$dst" | cut -f1) in $dst; $failed not written"
