#!/usr/bin/env bash
# Takes the README's screenshot of the main window: builds the release program, starts it on a virtual
# X screen (Xvfb) and saves the window as docs/screenshot-main.png. Needs xvfb and ImageMagick; with
# openbox installed the window gets its frame and caption bar.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v import >/dev/null || ! command -v xvfb-run >/dev/null; then
  echo "screenshot.sh needs xvfb and imagemagick (apt-get install xvfb imagemagick)" >&2
  exit 1
fi
cmake --preset release >/dev/null
cmake --build --preset release
mkdir -p docs
screen=$(mktemp --suffix=.png)
trap 'rm -f "$screen"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  if command -v openbox >/dev/null; then
    openbox 2>/dev/null &
    sleep 1
  fi
  build/release/app/pelarion &
  program=$!
  sleep 3
  import -window root "$1"
  kill "$program"
' screenshot "$screen"
# The black screen around the window is cut off.
convert "$screen" -bordercolor black -border 1 -trim +repage docs/screenshot-main.png
echo "Saved docs/screenshot-main.png"
