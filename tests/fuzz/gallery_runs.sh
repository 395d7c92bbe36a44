#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Many gallery runs in a row, each making every thumbnail afresh with two workers, to find
# crashes that come only now and then (libvips and its helpers under two threads). Run by
# hand with the ASan/UBSan build; counts runs that crashed, reported a sanitizer error,
# failed, or left a temporary file behind.
#   tests/fuzz/gallery_runs.sh [RUNS] [BUILD-FOLDER]   (default 1000 runs, build-test)
# The photos are made with ImageMagick (scripts/install-deps.sh installs it). The same
# race without our program around it, thousands of thumbnails a second: vips_threads.c.
set -euo pipefail
runs=${1:-1000}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${2:-$root/build-test}" && pwd)
linkwerk=$build/linkwerk
[ -x "$linkwerk" ] || { echo "$linkwerk fehlt: erst bauen" >&2; exit 1; }
command -v convert >/dev/null || { echo "convert fehlt (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/linkwerk-gallery-runs.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
mkdir "$work/in" "$work/out"
cd "$work/in"
# Every format the gallery reads, in sizes that shrink on load and ones that do not.
convert -size 1600x1200 plasma:red-blue -quality 90 a.jpg
convert -size 640x480 plasma:green-yellow b.jpg
convert -size 800x600 plasma:orange-purple c.png
convert -size 300x200 xc:none -fill red -draw 'circle 150,100 150,20' png32:d.png
convert -size 900x700 plasma:blue-white e.webp
convert -size 200x150 xc:red -size 200x150 xc:blue -loop 0 f.gif
convert -size 700x500 plasma:pink-navy g.tif
convert -size 1200x900 plasma:grey-black -colorspace Gray h.jpg
convert -size 500x400 plasma:teal-red -depth 16 i.png
for k in 1 2 3; do for f in a.jpg c.png e.webp g.tif; do cp "$f" "$k-$f"; done; done
cd - >/dev/null
printf '<img src="{Vorschaubild}" width="{Vorschaubild-Breite}" alt="{Stamm}">\r\n' \
    >"$work/tpl.txt"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export LINKWERK_PLUGIN_DIR=$build/plugins
crashed=0 reported=0 failed=0 leftover=0
start=$(date +%s)
for ((r = 1; r <= runs; r++)); do
    rm -rf "$work/out/vorschau"
    # Each run makes every thumbnail: no list to take them from.
    set +e
    "$linkwerk" generate --folder "$work/in" --filter '*' --template "$work/tpl.txt" \
        --fields --jobs 2 --thumb-size $((64 + r % 3 * 32)) --output "$work/out/index.html" \
        -q 2>"$work/stderr"
    code=$?
    set -e
    if [ "$code" -ge 128 ]; then
        crashed=$((crashed + 1))
        cp "$work/stderr" "$work/../linkwerk-gallery-crash-$r.txt" 2>/dev/null || true
    elif grep -q 'Sanitizer\|runtime error' "$work/stderr"; then
        reported=$((reported + 1))
        cp "$work/stderr" "$work/../linkwerk-gallery-report-$r.txt" 2>/dev/null || true
    elif [ "$code" -ne 0 ]; then
        failed=$((failed + 1))
    fi
    for f in "$work/out/vorschau"/.linkwerk-vorschau-*; do
        [ -e "$f" ] && leftover=$((leftover + 1)) && break
    done
    if ((r % 50 == 0)); then
        echo "$r Läufe: $crashed abgestürzt, $reported Sanitizer-Meldungen, $failed Fehler," \
            "$leftover mit Resten ($(($(date +%s) - start)) s)"
    fi
done
echo "$runs Läufe mit --jobs 2: $crashed abgestürzt, $reported Sanitizer-Meldungen," \
    "$failed Fehler, $leftover mit Resten ($(($(date +%s) - start)) s)"
[ $((crashed + reported + failed + leftover)) -eq 0 ]
