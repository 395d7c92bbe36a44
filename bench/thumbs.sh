#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Thumbnails for {Vorschaubild}: N photos of 12 megapixels (default 200; N=1000 for the full
# set) made here, one gallery page with a thumbnail of 240 pixels each. Compares
#   - the CPU of Linkwerk with that of `vipsthumbnail` and ImageMagick's
#     `mogrify -thumbnail` (convert's thumbnailer, one process for all files) at the same size;
#   - the wall time with two workers against one (taskset -c 0);
#   - a second run, every thumbnail found in the list, against the same page without
#     thumbnails;
#   - the peak memory of the run with two workers.
# Prints wall time, CPU time (user+sys) and peak memory of each, then the ratios.
#   bench/thumbs.sh [BUILD-FOLDER]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in vips vipsthumbnail mogrify /usr/bin/time taskset; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt (scripts/install-deps.sh)"; exit 1; }
done
source "$here/timing.sh"
bench_setup thumbs 200 "${1:-}"

# A photo-like picture (bench/timing.sh), copied N times.
mkdir "$tmp/in"
photo_copies "$tmp/in" "$n"
echo "$n Fotos 4000x3000, je $photo_kib KiB"

printf '<img src="{Vorschaubild}" width="{Vorschaubild-Breite}" height="{Vorschaubild-H\xf6he}" alt="{Stamm}">\r\n' \
    > "$tmp/thumbs.txt"
printf '<img src="{Name}" alt="{Stamm}">\r\n' > "$tmp/plain.txt"
lw() { "$linkwerk" generate --jobs "${2:-2}" --folder "$tmp/in" --filter '*.jpg' --template "$tmp/$1.txt" \
    --fields --output "$tmp/$1.html" -q; }

# "wall cpu maxrss-MB" of one run of a command.
measure() {
    /usr/bin/time -o "$tmp/time" -f '%e %U %S %M' "$@" > /dev/null
    awk '{printf "%.2f %.2f %.0f", $1, $2 + $3, $4 / 1024}' "$tmp/time"
}
row() { printf '%-44s %8s s %8s s %6s MB\n' "$1" $2; }

printf '%-44s %10s %10s %9s\n' "" "Wand" "CPU" "Speicher"
one=$(measure taskset -c 0 bash -c "$(declare -f lw); linkwerk=$linkwerk tmp=$tmp; lw thumbs 1")
row "Linkwerk, 1 Arbeiter (taskset -c 0)" "$one"
rm -rf "$tmp/vorschau"
two=$(measure bash -c "$(declare -f lw); linkwerk=$linkwerk tmp=$tmp; lw thumbs")
row "Linkwerk, 2 Arbeiter" "$two"
cached=$(measure bash -c "$(declare -f lw); linkwerk=$linkwerk tmp=$tmp; lw thumbs")
row "Linkwerk, zweiter Lauf (Liste)" "$cached"
plain=$(measure bash -c "$(declare -f lw); linkwerk=$linkwerk tmp=$tmp; lw plain")
row "Linkwerk, dieselbe Seite ohne Vorschaubilder" "$plain"
mkdir "$tmp/vt" "$tmp/im"
vt=$(measure vipsthumbnail --size 240 -o "$tmp/vt/%s.jpg[Q=85,strip]" "$tmp"/in/*.jpg)
row "vipsthumbnail --size 240" "$vt"
im=$(measure mogrify -path "$tmp/im" -thumbnail 240x240 -quality 85 "$tmp"/in/*.jpg)
row "mogrify -thumbnail 240x240 (ImageMagick)" "$im"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else print "-" }'; }
field() { echo "$1" | awk -v k="$2" '{print $k}'; }
echo
echo "CPU Linkwerk / vipsthumbnail:          $(ratio "$(field "$two" 2)" "$(field "$vt" 2)")  (Ziel <= 1.1)"
echo "CPU ImageMagick / Linkwerk:            $(ratio "$(field "$im" 2)" "$(field "$two" 2)")  (Ziel >= 5)"
echo "Wand 2 Arbeiter / 1 Arbeiter:          $(ratio "$(field "$two" 1)" "$(field "$one" 1)")  (Ziel <= 0.6)"
echo "Wand zweiter Lauf / ohne Vorschaubild: $(ratio "$(field "$cached" 1)" "$(field "$plain" 1)")  (Ziel <= 1.2)"
echo "CPU zweiter Lauf / ohne Vorschaubild:  $(ratio "$(field "$cached" 2)" "$(field "$plain" 2)")"
echo "Speicher 2 Arbeiter: $(field "$two" 3) MB (Ziel <= 300)"
