#!/usr/bin/env bash
# Takes the README's screenshots in a real window on a virtual X screen: the main window with a report of
# three generated files, the file selection window with them selected, the About box, and the graphs window
# with the sweep's graphs. The files lie in a neutral music folder (default /home/user/Music, or $MUSIC),
# from which the program is started with them on its command line; then it is driven with the keyboard as
# a user would (Ctrl+O, Tab to the file list, Ctrl+A, Enter; Alt+H, A; Enter; Ctrl+G, End), and the pointer
# rests on the spectrogram for the readout. Installs what it needs through scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh imagemagick xdotool openbox sox >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release
app=$root/build/release/app/pelarion
music=${MUSIC:-/home/user/Music}
mkdir -p "$music"
samples=("$music/Sine 440 Hz.wav" "$music/Pink noise (8 bit).wav" "$music/Sweep.wav")
shots=$(mktemp -d)
trap 'rm -rf "$shots" "${samples[@]}"' EXIT
sox -n -r 44100 -c 2 -b 16 "${samples[0]}" synth 10 sine 440 vol 0.5
sox -n -r 48000 -c 1 -b 8 "${samples[1]}" synth 3 pinknoise vol 0.3
sox -n -r 44100 -c 2 -b 16 "${samples[2]}" synth 5 sine 100-8000 vol 0.9

cd "$music"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  openbox 2>/dev/null &
  sleep 1
  "$2" "${@:3}" 2>/dev/null &
  program=$!
  xdotool search --sync --name "^Pelarion - " >/dev/null; sleep 1
  xdotool key ctrl+o
  xdotool search --sync --name "^Select WAV-file" >/dev/null 2>&1 || sleep 1.5
  sleep 0.5
  xdotool key Tab Tab Tab Tab; sleep 0.3; xdotool key ctrl+a; sleep 0.5
  import -window root "$1/dialog.png"
  xdotool key Return; sleep 1.5
  import -window root "$1/main.png"
  xdotool key alt+h; sleep 0.5; xdotool key a
  xdotool search --sync --name "^About" >/dev/null 2>&1 || sleep 1
  sleep 0.5
  import -window root "$1/about.png"
  xdotool key Return; sleep 0.5
  xdotool key ctrl+g
  graphs=$(xdotool search --sync --name "^Pelarion - Graphs" | head -n 1)
  sleep 0.5
  # The last file, the sweep; its graphs are computed while the window waits for the pointer.
  xdotool key End
  xdotool search --sync --name "^Pelarion - Graphs - Sweep" >/dev/null; sleep 2
  eval "$(xdotool getwindowgeometry --shell "$graphs")"
  # On the sweep in the spectrogram of the first channel, at about 3.2 s (the window is 1000 x 750 pixels).
  xdotool mousemove --window "$graphs" $((WIDTH * 699 / 1000)) $((HEIGHT * 7 / 10)); sleep 0.5
  import -window root "$1/graphs.png"
  kill "$program"
' screenshot "$shots" "$app" "${samples[@]##*/}"
cd "$root"
mkdir -p docs
for name in main dialog about graphs; do
  # The black screen around the windows is cut off.
  convert "$shots/$name.png" -bordercolor black -border 1 -trim +repage "docs/screenshot-$name.png"
done
echo "Saved docs/screenshot-main.png, docs/screenshot-dialog.png, docs/screenshot-about.png and docs/screenshot-graphs.png"
