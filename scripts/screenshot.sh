#!/usr/bin/env bash
# Takes the README's screenshots in a real window on a virtual X screen: the main window with a report of
# three generated files, the file selection window with them selected, and the About box. Drives the
# program with the keyboard as a user would (Ctrl+O, Tab to the file list, Ctrl+A, Enter; Alt+H, A).
# Needs xvfb, imagemagick, xdotool, openbox and sox (apt-get install ...).
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in import xvfb-run xdotool openbox sox; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh needs $tool" >&2; exit 1; }
done
cmake --preset release >/dev/null
cmake --build --preset release
app=build/release/app # the first opening of the file window shows the program's folder
samples=("$app/sine-10s.wav" "$app/noise-mono8.wav" "$app/sweep.wav")
shots=$(mktemp -d)
trap 'rm -rf "$shots" "${samples[@]}"' EXIT
sox -n -r 44100 -c 2 -b 16 "${samples[0]}" synth 10 sine 440 vol 0.5
sox -n -r 48000 -c 1 -b 8 "${samples[1]}" synth 3 pinknoise vol 0.3
sox -n -r 44100 -c 2 -b 16 "${samples[2]}" synth 5 sine 100-8000 vol 0.9

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox 2>/dev/null &
  sleep 1
  '"$app"'/pelarion 2>/dev/null &
  program=$!
  sleep 2
  xdotool key ctrl+o; sleep 1.5
  xdotool key Tab Tab Tab Tab; sleep 0.3; xdotool key ctrl+a; sleep 0.5
  import -window root "$1/dialog.png"
  xdotool key Return; sleep 2
  import -window root "$1/main.png"
  xdotool key alt+h; sleep 0.5; xdotool key a; sleep 1
  import -window root "$1/about.png"
  kill "$program"
' screenshot "$shots"
mkdir -p docs
for name in main dialog about; do
  # The black screen around the windows is cut off.
  convert "$shots/$name.png" -bordercolor black -border 1 -trim +repage "docs/screenshot-$name.png"
done
echo "Saved docs/screenshot-main.png, docs/screenshot-dialog.png and docs/screenshot-about.png"
