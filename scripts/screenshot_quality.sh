#!/usr/bin/env bash
# Takes the Quality window's screenshot in a real window on a virtual X screen (1280 x 900): four generated
# files in a neutral music folder (default /home/user/Music, or $MUSIC), from which the program is started
# with them on its command line; once their report is in, Ctrl+L opens the Quality window, which measures
# them, and the screen is taken a few seconds later. The preset to build is release, or
# $PRESET. Installs what it needs through scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
preset=${PRESET:-release}
bash scripts/setup.sh imagemagick xdotool openbox sox >/dev/null
cmake --preset "$preset" >/dev/null
cmake --build "build/$preset" --target pelarion
app=$root/build/$preset/app/pelarion
music=${MUSIC:-/home/user/Music}
mkdir -p "$music"
samples=("$music/Interview.wav" "$music/Song master.wav" "$music/Room tone (24 bit).wav"
         "$music/Drums, too hot.wav")
shot=$(mktemp -d)
trap 'rm -rf "$shot" "${samples[@]}"' EXIT
sox -n -r 48000 -c 1 -b 16 "${samples[0]}" synth 8 pinknoise tremolo 3 90 vol 0.4
sox -n -r 44100 -c 2 -b 16 "${samples[1]}" synth 10 sine 220 sine 330 vol 0.7
sox -n -r 48000 -c 2 -b 24 "${samples[2]}" synth 6 brownnoise vol 0.01 pad 1 1
sox -n -r 44100 -c 2 -b 16 "${samples[3]}" synth 4 square 60 vol 1.2 2>/dev/null

cd "$music"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  openbox 2>/dev/null &
  sleep 1
  "$2" "${@:3}" 2>/dev/null &
  program=$!
  xdotool search --sync --name "^Pelarion - " >/dev/null; sleep 2
  xdotool key ctrl+l
  xdotool search --sync --name "^Pelarion - Quality" >/dev/null
  # The files are measured on worker threads, in well under a second for these.
  sleep 3
  import -window root "$1/quality.png"
  kill "$program"
' screenshot "$shot" "$app" "${samples[@]##*/}"
cd "$root"
mkdir -p docs
# The black screen around the windows is cut off.
convert "$shot/quality.png" -bordercolor black -border 1 -trim +repage docs/quality-window.png
echo "Saved docs/quality-window.png"
