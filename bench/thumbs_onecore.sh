#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# JPEG thumbnails on one core (taskset -c 0): N photos of 12 megapixels (default 100, as
# bench/thumbs.sh makes them), 240 pixels, Linkwerk against `vipsthumbnail --size 240`, R
# rounds (default 5) taken in turns; prints the median wall and CPU time (user+sys) of
# each and the ratio of the CPU times. With OTHER=FOLDER, a folder of parts (another
# build's plugins/) runs as a third contender, for a before and after.
#   bench/thumbs_onecore.sh [BUILD-FOLDER]   (a Release build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in vips vipsthumbnail /usr/bin/time taskset; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt (scripts/install-deps.sh)"; exit 1; }
done
source "$here/timing.sh"
bench_setup thumbs1 100 "${1:-}"
runs=${R:-5}

# The same photo-like picture as bench/thumbs.sh (bench/timing.sh), copied N times.
mkdir "$tmp/in" "$tmp/vt"
photo_copies "$tmp/in" "$n"
echo "$n Fotos 4000x3000, je $photo_kib KiB, ein Kern"
printf '<img src="{Vorschaubild}" alt="{Stamm}">\r\n' >"$tmp/thumbs.txt"

lw() { # lw PLUGIN-FOLDER
    rm -rf "$tmp/vorschau"
    LINKWERK_PLUGIN_DIR=$1 LINKWERK_THREADS=1 taskset -c 0 "$linkwerk" generate --folder "$tmp/in" \
        --filter '*.jpg' --template "$tmp/thumbs.txt" --fields --output "$tmp/seite.html" -q
}
vt() { taskset -c 0 vipsthumbnail --size 240 -o "$tmp/vt/%s.jpg[Q=85,strip]" "$tmp"/in/*.jpg; }
measure() { # measure FILE COMMAND...: appends "wall cpu"
    local file=$1
    shift
    /usr/bin/time -o "$tmp/time" -f '%e %U %S' \
        bash -c "$(declare -f lw vt); tmp=$tmp linkwerk=$linkwerk; $*"
    awk '{printf "%.3f %.3f\n", $1, $2 + $3}' "$tmp/time" >>"$file"
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

lw "$build/plugins" && vt # warm the caches
: >"$tmp/t.lw" && : >"$tmp/t.vt" && : >"$tmp/t.other"
for ((r = 0; r < runs; r++)); do
    measure "$tmp/t.lw" lw "$build/plugins"
    measure "$tmp/t.vt" vt
    [[ -n ${OTHER:-} ]] && measure "$tmp/t.other" lw "$OTHER"
done
show() { # show LABEL FILE
    printf '%-36s %8s s Wand %8s s CPU\n' "$1" "$(cut -d' ' -f1 "$2" | median)" \
        "$(cut -d' ' -f2 "$2" | median)"
}
show "Linkwerk" "$tmp/t.lw"
show "vipsthumbnail --size 240" "$tmp/t.vt"
[[ -n ${OTHER:-} ]] && show "Linkwerk mit $OTHER" "$tmp/t.other"
ratio() { awk -v a="$(cut -d' ' -f2 "$1" | median)" -v b="$(cut -d' ' -f2 "$2" | median)" 'BEGIN{printf "%.3f", a / b}'; }
echo "CPU Linkwerk / vipsthumbnail: $(ratio "$tmp/t.lw" "$tmp/t.vt")  (Ziel <= 0.95; Mediane aus $runs Runden im Wechsel)"
[[ -n ${OTHER:-} ]] && echo "CPU $OTHER / vipsthumbnail: $(ratio "$tmp/t.other" "$tmp/t.vt")"
true
