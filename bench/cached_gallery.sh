#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A gallery page whose thumbnails are all made already (every one found in the list, no
# picture read) against the same page without thumbnails: N photos (default 1,000,
# small ones: only the list counts here), run in turn R times (default 41), medians.
# Target: CPU <= 1.5x.
#   N=1000 R=41 bench/cached_gallery.sh [BUILD-FOLDER]   (a Release build)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
command -v vips >/dev/null || { echo "vips fehlt (scripts/install-deps.sh)"; exit 1; }
source "$here/timing.sh"
R=${R:-41}
bench_setup cached-gallery 1000 "${1:-}"
runs=$R
mkdir "$tmp/in"
vips gaussnoise "$tmp/photo.jpg[Q=90]" 320 240 --sigma 60 --mean 128
for ((i = 0; i < n; i++)); do cp "$tmp/photo.jpg" "$tmp/in/foto$(printf %04d "$i").jpg"; done
printf '<img src="{Vorschaubild}" width="{Vorschaubild-Breite}" height="{Vorschaubild-H\xf6he}" alt="{Stamm}">\r\n' \
    >"$tmp/thumbs.txt"
printf '<img src="{Name}" alt="{Stamm}">\r\n' >"$tmp/plain.txt"
lw() { echo "$linkwerk" generate --folder "$tmp/in" --filter '*.jpg' --template "$tmp/$1.txt" \
    --fields --output "$tmp/$1.html" -q; }
# The first run makes the thumbnails; every later one finds them in the list.
$(lw thumbs)
[[ -s $tmp/vorschau/.linkwerk-vorschau ]] || ls -a "$tmp" "$tmp"/vorschau* >&2
echo "Galerie aus der Liste: $n Fotos"
# shellcheck disable=SC2046
versus "mit Vorschaubildern (Liste)" "ohne Vorschaubilder" $(lw thumbs) --vs $(lw plain)
echo "  Ziel <= 1.5: $(verdict "$vs_cpu" 1.5)"
