#!/usr/bin/env bash
# Times the real main window showing the complete report of 1000 and 2000 one-second WAV files
# (pelarion-bench-window), on the offscreen platform and on an X server (Xvfb with the openbox window
# manager), and checks each report against pelarion-cli's.
#
#   bench/window.sh                        # 3 runs of each N on each platform
#   REPS=5 bench/window.sh 500 1000 2000   # more runs; other file counts
#   PLATFORMS=offscreen bench/window.sh    # one platform only (offscreen, xcb)
#
# Installs xvfb, xauth, openbox and x11-utils when missing and builds Release into build/bench-ui (UI and
# benchmarks on, tests off).
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-3}
build=${BUILD_DIR:-build/bench-ui}
platforms=${PLATFORMS:-offscreen xcb}

bash scripts/setup.sh xvfb xauth openbox x11-utils >/dev/null
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELARION_BUILD_UI=ON -DPELARION_BUILD_TESTS=OFF \
  -DPELARION_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target pelarion-bench-window >/dev/null
bench=$(realpath "$build/bench/pelarion-bench-window")

echo "$(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(date -I)"
status=0
for platform in $platforms; do
  case $platform in
    offscreen) QT_QPA_PLATFORM=offscreen "$bench" --reps "$reps" "$@" || status=1 ;;
    xcb)
      # The benchmark starts once openbox has taken the screen (it then sets the root window's property).
      xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
        openbox --sm-disable >/dev/null 2>&1 &
        wm=$!
        until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.1; done
        status=0
        QT_QPA_PLATFORM=xcb "$@" || status=$?
        kill "$wm"
        exit "$status"' window "$bench" --reps "$reps" "$@" || status=1 ;;
    *) echo "unknown platform $platform (offscreen, xcb)" >&2; status=2 ;;
  esac
done
exit "$status"
