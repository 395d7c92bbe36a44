#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The template sets' pages for N files (default 2,000) in headless chromium: first paint,
# first contentful paint and one keystroke in the search field, medians of R loads
# (default 5). The gallery gets real thumbnails.
#   bench/browser.sh [BUILD-FOLDER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
n=${N:-2000}
runs=${R:-5}
linkwerk=$build/linkwerk
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
NODE_PATH=$(npm root --global)
export NODE_PATH
mkdir -p "$tmp/musik" "$tmp/dateien" "$tmp/bilder"
for ((i = 0; i < n; i++)); do
    head -c $((i * 37 % 100000)) /dev/zero >"$tmp/dateien/Datei $i mit Namen.txt"
    : >"$tmp/musik/Lied $i von Band $((i % 50)).mp3"
done
convert -size 640x480 xc:steelblue "$tmp/bilder/vorlage.jpg"
for ((i = 0; i < n; i++)); do cp "$tmp/bilder/vorlage.jpg" "$tmp/bilder/Bild $i.jpg"; done
rm "$tmp/bilder/vorlage.jpg"
gen() { "$linkwerk" generate --quiet --filter '*.*' "$@" >/dev/null; }
gen --preset musikliste --folder "$tmp/musik" --output "$tmp/musik/index.html"
gen --preset dateiliste --folder "$tmp/dateien" --output "$tmp/dateien/index.html"
gen --preset html5-linkliste --folder "$tmp/dateien" --output "$tmp/dateien/links.html"
gen --preset bildergalerie --folder "$tmp/bilder" --output "$tmp/bilder/index.html"
node "$here/browser.js" "$runs" "$tmp/musik/index.html" "$tmp/dateien/index.html" \
    "$tmp/dateien/links.html" "$tmp/bilder/index.html"
