#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every HTML template set of "Datei > Vorlagen" (resources/presets) gives pages in which
# html-validate (from npm) finds no error, for plain and for awkward file and folder names,
# in one folder and read with subfolders into pages outside it: each set is split into its
# three texts and settings, batch mode generates with them, and html-validate checks every
# page. Sets whose header is not an HTML5 page ("<!DOCTYPE
# html>") are not HTML presets and are listed as such: the start texts (HTML 4.0, as the
# program has always written them) and the playlist.
#
#   tests/presets/validate.sh LINKWERK PRESETS_DIR WORK_DIR
#
# Exit 0 all valid, 1 an error found or a tool missing (scripts/install-deps.sh installs
# node, npm and html-validate).
set -euo pipefail
linkwerk=$1
presets=$2
work=$3

for tool in node python3 html-validate convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "FEHLER: $tool fehlt (scripts/install-deps.sh installiert es)"
        exit 1
    fi
done
validate=$(command -v html-validate)
mkdir -p "$work"
echo '{ "extends": ["html-validate:recommended"] }' >"$work/htmlvalidate.json"

# Two folders of files to list: plain names, and names that need care in a page.
rm -rf "$work/names"
mkdir -p "$work/names/plain" "$work/names/awkward"
for name in lied.mp3 bild.jpg film.mp4 notiz.txt; do
    : >"$work/names/plain/$name"
done
for name in '$dollar.mp3' '01 intro.mp3' '50%.jpg' '<b>.png' 'a&b "x".ogg' 'Grüße.jpg' \
    'hash#1.mp4' "it's.webm" 'pipe|x.gif' 'what?.wav' '日本.mp3' 'Rome' 'bild.jpeg'; do
    : >"$work/names/awkward/$name"
done
# A folder name that needs care too: only the runs with subfolders see it.
mkdir -p "$work/names/awkward/Lieder & <Ü> #1"
: >"$work/names/awkward/Lieder & <Ü> #1/50% \"x\".mp3"
# Real pictures among them, so that the gallery shows thumbnails beside files without one.
convert -size 64x48 xc:blue "$work/names/plain/bild.jpg"
convert -size 48x64 xc:red "$work/names/awkward/Grüße.jpg"

# Prints a set's mode as batch mode's option value, or "-" when its header is no HTML5
# page.
mode_of() {
    python3 - "$1" <<'PY'
import sys
settings, head = {}, None
for line in open(sys.argv[1], encoding="utf-8-sig").read().splitlines():
    if line == "[Kopf]":
        head = []
    elif line.startswith("[") and line.endswith("]"):
        break
    elif head is not None:
        head.append(line)
    elif line and not line.startswith("#"):
        key, _, value = line.partition("=")
        settings[key] = value
if not (head and head[0].lower() == "<!doctype html>"):
    print("-")
else:
    print("per-link" if settings.get("Modus") == "Pro Link Eine Datei" else "one")
PY
}

# Each set is applied as batch mode's --preset applies it: its texts and its own settings.
failed=0
checked=0
for preset in "$presets"/*.txt; do
    set_name=$(sed -n 's/^Name=//p' "$preset" | tr -d '&')
    slug=$(basename "$preset" .txt)
    slug=${slug#[0-9][0-9]-}
    dir=$work/$slug
    rm -rf "$dir"
    mkdir -p "$dir"
    mode=$(mode_of "$preset")
    if [[ $mode == - ]]; then
        echo "--   $set_name: keine HTML5-Seite, nicht geprüft"
        continue
    fi
    # "nested": both folders read with their subfolders, the pages outside them, so
    # that paths and folder names with awkward characters land in the pages too.
    for names in plain awkward nested; do
        out=$dir/$names
        mkdir -p "$out"
        target=$out/index.html
        [[ $mode == per-link ]] && target=$out/
        listing=(--folder "$work/names/$names")
        [[ $names == nested ]] && listing=(--folder "$work/names" --recursive)
        "$linkwerk" generate --preset "$slug" "${listing[@]}" --filter '*.*' \
            --output "$target" --quiet >/dev/null
        [[ $mode == per-link ]] && shopt -s globstar nullglob
        pages=("$out"/*.html)
        [[ $mode == per-link ]] && pages=("$out"/**/*.html)
        shopt -u globstar nullglob
        checked=$((checked + ${#pages[@]}))
        if "$validate" --config "$work/htmlvalidate.json" --formatter text "${pages[@]}"; then
            echo "ok   $set_name, $names: ${#pages[@]} Seite(n) fehlerfrei"
        else
            echo "FEHLER $set_name, $names"
            failed=1
        fi
    done
done
echo "$checked Seite(n) geprüft"
exit $failed
