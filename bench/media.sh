#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# One page of N tagged MP3 files (default 10,000, made by tests/support/make_media.py)
# with {Titel} and {Dauer}: linkwerk on one thread and on two against the floor
# (floor_media.cpp: TagLib's FileRef file by file). Prints CPU time (user+sys) beside
# wall time, the best of R runs (default 3).
#   bench/media.sh [BUILD-FOLDER]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/timing.sh"
bench_setup media 10000 "${1:-}"
floor=$tmp/floor_media
# shellcheck disable=SC2046
c++ -O2 -std=c++20 -o "$floor" "$here/floor_media.cpp" $(pkg-config --cflags --libs taglib)

/usr/bin/python3 "$here/../tests/support/make_media.py" --bench "$n" "$tmp/in"
printf '<a href="\xa7">{Titel}</a> {Dauer}\r\n' > "$tmp/tags.txt"

lw() { echo "$linkwerk" generate --jobs "$1" --folder "$tmp/in" \
    --template "$tmp/tags.txt" --fields --output "$tmp/page$1.html" -q; }

one=$(best_of $(lw 1))
two=$(best_of $(lw 2))
bare=$(best_of "$floor" "$tmp/in" "$tmp/floor.html")
printf '%-28s %8s %8s\n' "$n files" "wall s" "cpu s"
printf '%-28s %8s %8s\n' "linkwerk, 1 thread" $one
printf '%-28s %8s %8s\n' "linkwerk, 2 threads" $two
printf '%-28s %8s %8s\n' "floor (TagLib FileRef)" $bare
awk -v a="$one" -v b="$two" -v c="$bare" 'BEGIN {
    split(a, o); split(b, t); split(c, f)
    printf "cpu, 1 thread vs floor: %.2fx; 2 threads vs floor: %.2fx (target <= 1.2x)\n", o[2] / f[2], t[2] / f[2]
    printf "wall, 2 threads vs 1: %.2fx (target <= 0.6x)\n", t[1] / o[1] }'
