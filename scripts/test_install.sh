#!/usr/bin/env bash
# Installs the Debian packages into a clean Debian 12 root made from Debian's archive, as a user would
# (apt-get install ./pelarion_*.deb), and runs the installed programs there:
#   pelarion-cli --version, a report and the graphs of a generated WAV file, import pelarion in python3,
#   pelarion --help on Qt's offscreen platform, and the man pages, completion and desktop files in place.
#
#   bash scripts/test_install.sh            # the packages in dist/ (scripts/package.sh makes them)
#   DEBS=folder MIRROR=http://... bash scripts/test_install.sh
#
# Slow (it downloads and unpacks Qt and its dependencies), so not part of scripts/test.sh. Needs root
# (mmdebstrap's root mode) and installs mmdebstrap first (scripts/setup.sh --packaging).
set -euo pipefail
cd "$(dirname "$0")/.."
debs=$(realpath "${DEBS:-dist}")
mirror=${MIRROR:-http://deb.debian.org/debian}
security=${SECURITY_MIRROR:-http://deb.debian.org/debian-security}
bash scripts/setup.sh --packaging >/dev/null
shopt -s nullglob
packages=("$debs"/pelarion_*_amd64.deb "$debs"/python3-pelarion_*_amd64.deb)
if ((${#packages[@]} != 2)); then
  echo "test_install.sh: no packages in $debs (run scripts/package.sh first)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "${packages[@]}" "$work/"

# What runs inside the new root, after the packages are installed (mmdebstrap mounts /proc and /dev).
cat >"$work/check.sh" <<'CHECK'
#!/bin/sh
set -eu
fail() { echo "test_install: $*" >&2; exit 1; }
cd /tmp
pelarion-cli --version | grep -qx 'pelarion-cli [0-9.]*' || fail "pelarion-cli --version"
python3 - <<'PY'
import math, struct, wave
with wave.open("/tmp/tone.wav", "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", int(16384 * math.sin(i / 10)), 0) for i in range(44100)))
PY
pelarion-cli --no-progress /tmp/tone.wav >report.txt || fail "pelarion-cli report: $?"
grep -q "Nr of channels:" report.txt || fail "the report has no channel line"
pelarion-cli --no-progress --format tsv /tmp/tone.wav | grep -q "	ok$" || fail "the rows say the file is not ok"
pelarion-cli --no-progress --graph-size 320x200 --graphs /tmp/pictures /tmp/tone.wav >/dev/null ||
  fail "pelarion-cli --graphs: $?"
test -s /tmp/pictures/tone-levels.png && test -s /tmp/pictures/tone-spectrogram.png || fail "no pictures"
python3 -c "import pelarion; assert pelarion.analyze('/tmp/tone.wav')['status'] == 'ok'" || fail "import pelarion"
QT_QPA_PLATFORM=offscreen pelarion --help | grep -q "^Usage: pelarion " || fail "pelarion --help"
QT_QPA_PLATFORM=offscreen pelarion --version | grep -qx 'pelarion [0-9.]*' || fail "pelarion --version"
for f in /usr/share/man/man1/pelarion.1.gz /usr/share/man/man1/pelarion-cli.1.gz \
  /usr/share/bash-completion/completions/pelarion-cli /usr/share/applications/pelarion.desktop \
  /usr/share/metainfo/example.pelarion.Pelarion.metainfo.xml /usr/share/icons/hicolor/256x256/apps/pelarion.png \
  /usr/share/doc/python3-pelarion/examples/dask_archive.py; do
  test -s "$f" || fail "missing $f"
done
echo "test_install: every check passed"
CHECK

mmdebstrap --mode=root --variant=apt --format=directory bookworm "$work/root" \
  "deb $mirror bookworm main" "deb $mirror bookworm-updates main" "deb $security bookworm-security main" \
  --customize-hook="copy-in $work/${packages[0]##*/} $work/${packages[1]##*/} $work/check.sh /tmp" \
  --customize-hook="chroot \"\$1\" sh -c 'cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ./${packages[0]##*/} ./${packages[1]##*/}'" \
  --customize-hook='chroot "$1" sh /tmp/check.sh'
