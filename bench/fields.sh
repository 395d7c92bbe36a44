#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One page of N files (default 100,000) with {Größe} and {Datum} against the same page
# without them, and both against the floor (floor_fields.c). Prints CPU time (user+sys)
# beside wall time, the best of R runs (default 3).
#   bench/fields.sh [BUILD-FOLDER]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timing.sh"
bench_setup fields 100000 "${1:-}"
floor=$tmp/floor_fields
cc -O2 -o "$floor" "$here/floor_fields.c"

mkdir "$tmp/in"
(cd "$tmp/in" && for ((i = 0; i < n; i++)); do : > "lied$i.mp3"; done)
printf '<a href="\xa7">\xa7</a>\r\n' > "$tmp/plain.txt"
printf '<a href="\xa7">\xa7</a> {Gr\xf6\xdfe} {Datum}\r\n' > "$tmp/fields.txt"

lw() { echo "$linkwerk" generate --folder "$tmp/in" --template "$tmp/$1.txt" --fields \
    --output "$tmp/$1.html" -q; }

plain=$(best_of $(lw plain))
fields=$(best_of $(lw fields))
floorPlain=$(best_of "$floor" "$tmp/in" "$tmp/floor-plain.html" plain)
floorFields=$(best_of "$floor" "$tmp/in" "$tmp/floor-fields.html")
printf '%-28s %8s %8s\n' "" "wall s" "cpu s"
printf '%-28s %8s %8s\n' "linkwerk, no size/date" $plain
printf '%-28s %8s %8s\n' "linkwerk, {Größe} {Datum}" $fields
printf '%-28s %8s %8s\n' "floor, no size/date" $floorPlain
printf '%-28s %8s %8s\n' "floor, size and date" $floorFields
awk -v a="$fields" -v b="$plain" -v c="$floorFields" -v d="$floorPlain" 'BEGIN {
    split(a, f); split(b, p); split(c, g); split(d, h)
    printf "with/without (cpu): %.2fx (target <= 1.1x); floor with/without: %.2fx\n", f[2] / p[2], g[2] / h[2]
    printf "with fields vs floor with size and date (cpu): %.2fx\n", f[2] / g[2] }'
