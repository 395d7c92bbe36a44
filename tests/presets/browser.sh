#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The HTML5 template sets' pages in headless chromium (tests/presets/browser.js): search
# and sort of the file list, the music list's player, the gallery's viewer, and axe-core in
# light and dark at 360 and 1920 px. The screenshots stay in WORK_DIR/shots.
#
#   tests/presets/browser.sh LINKWERK WORK_DIR
set -euo pipefail
linkwerk=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in node npm chromium python3 convert; do
    command -v "$tool" >/dev/null || { echo "FEHLER: $tool fehlt (scripts/install-deps.sh)"; exit 1; }
done
NODE_PATH=$(npm root --global)
export NODE_PATH

rm -rf "$work"
mkdir -p "$work/dateien/Ordner Ü" "$work/musik" "$work/bilder" "$work/shots"
# Sizes whose texts sort otherwise than their bytes: "900 Bytes" > "2,0 KB" > "13 KB" as text.
head -c 900 /dev/zero >"$work/dateien/kurz.txt"
head -c 2048 /dev/zero >"$work/dateien/Grüße.txt"
head -c 13000 /dev/zero >"$work/dateien/lang & <x>.bin"
head -c 5 /dev/zero >"$work/dateien/Ordner Ü/über.txt"
# Short silent tracks, so that one ends soon and the player goes on.
python3 - "$work/musik" <<'PY'
import sys, wave
for i, name in enumerate(["a eins.wav", "b zwei.wav", "c drei.wav", "Grüße & <x>.wav"]):
    w = wave.open("%s/%s" % (sys.argv[1], name), "wb")
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(b"\0\0" * int(8000 * (0.4 + 0.3 * i)))
    w.close()
PY
convert -size 640x480 xc:steelblue "$work/bilder/IMG_001.jpg"
convert -size 480x640 xc:darkred "$work/bilder/Grüße & <x>.jpg"
convert -size 800x400 xc:seagreen "$work/bilder/see 3.jpg"
# A name that a link must spell with %23 and %25, or the viewer loses it.
convert -size 300x300 xc:gold "$work/bilder/Nr. #4 50%.jpg"

gen() { "$linkwerk" generate --quiet --filter '*.*' "$@" >/dev/null; }
gen --preset dateiliste --folder "$work/dateien" --recursive --output "$work/dateien/index.html"
gen --preset html5-linkliste --folder "$work/dateien" --output "$work/dateien/links.html"
gen --preset musikliste --folder "$work/musik" --filter '*.wav' --output "$work/musik/index.html"
gen --preset bildergalerie --folder "$work/bilder" --filter '*.jpg' --output "$work/bilder/index.html"
gen --preset seite-pro-datei --folder "$work/bilder" --filter '*.jpg' --output "$work/bilder/"
gen --preset bildergalerie-seiten --folder "$work/bilder" --filter '*.jpg' \
    --output "$work/bilder/seiten.html"

node "$here/browser.js" "$work/shots" \
    "liste=$work/dateien/index.html" "seite=$work/dateien/links.html" \
    "musik=$work/musik/index.html" "galerie=$work/bilder/index.html" \
    "galerie=$work/bilder/seiten.html" "seite=$work/bilder/IMG_001.html"
