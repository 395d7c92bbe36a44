#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Per-link pages against the floor (floor_pages.c): N new pages (default 10,000), the
# same pages replaced with other bytes, and the same pages regenerated unchanged. Prints
# CPU time (user+sys) beside wall time, the best of R runs (default 3), and the ratios
# to the floor (targets: new <= 1.2x, replacing <= 1.5x, unchanged <= 0.5x the floor's
# rewrite, all in CPU time).
#   bench/pages.sh [BUILD-FOLDER]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timing.sh"
bench_setup pages 10000 "${1:-}"
floor=$tmp/floor_pages
cc -O2 -o "$floor" "$here/floor_pages.c"

mkdir "$tmp/in"
(cd "$tmp/in" && for ((i = 0; i < n; i++)); do : > "lied$i.mp3"; done)
printf '<p><a href="#">zurueck</a> <a href="|">weiter</a></p>\r\n<a href="\xa7">\xa7</a>\r\n' > "$tmp/a.txt"
printf '<p><a href="#">zur\xfcck</a> <a href="|">weiter</a></p>\r\n<a href="\xa7">\xa7</a>\r\n' > "$tmp/b.txt"

# Runs a command, appends "wall cpu" to the file named first.
measure() {
    local into=$1
    shift
    local t0 t1 c0 c1
    c0=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
    t0=$(date +%s.%N)
    "$@" > /dev/null
    t1=$(date +%s.%N)
    c1=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
    awk -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$(getconf CLK_TCK)" \
        'BEGIN { printf "%.3f %.3f\n", t1 - t0, (c1 - c0) / hz }' >> "$into"
}

lw() { "$linkwerk" generate --folder "$tmp/in" --filter '*.mp3' --template "$1" \
    --home index.html --mode per-link --output "$tmp/out" -q; }

for ((r = 0; r < runs; r++)); do
    rm -rf "$tmp/out" && mkdir "$tmp/out"
    measure "$tmp/lw-new" lw "$tmp/a.txt"
    measure "$tmp/lw-replace" lw "$tmp/b.txt"
    measure "$tmp/lw-same" lw "$tmp/b.txt"
    rm -rf "$tmp/out" && mkdir "$tmp/out"
    measure "$tmp/floor-new" "$floor" new "$tmp/in" "$tmp/out"
    measure "$tmp/floor-replace" "$floor" replace "$tmp/in" "$tmp/out"
done

best() { sort -n -k2 "$1" | head -1; }
row() {
    local lw fl
    lw=$(best "$tmp/$2")
    fl=$(best "$tmp/$3")
    printf '%-34s linkwerk %6.3f s CPU %6.3f s Wand | Boden %6.3f s CPU %6.3f s Wand | CPU %5.2fx  Wand %5.2fx (Ziel <= %s)\n' \
        "$1" "${lw#* }" "${lw% *}" "${fl#* }" "${fl% *}" \
        "$(awk -v a="${lw#* }" -v b="${fl#* }" 'BEGIN { print a / b }')" \
        "$(awk -v a="${lw% *}" -v b="${fl% *}" 'BEGIN { print a / b }')" "$4"
}
echo "Pro Link, $n Seiten, bestes von $runs Läufen (Linkwerk liest den Ordner mit ein):"
row "neue Seiten (open/write/close)" lw-new floor-new 1.2
row "ersetzte Seiten (rename)" lw-replace floor-replace 1.5
row "unveraenderte Seiten" lw-same floor-replace 0.5
