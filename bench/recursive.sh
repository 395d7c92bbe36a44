#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A folder read with its subfolders against the floor (bare_recursive.c: readdir
# recursion, qsort with strcasecmp, stdio): N .mp3 files (default 100,000) in about
# 1,000 folders (40 artists of 25 albums), the start texts, once as one page beside the
# folder and once as new pages per link into a tree of their own. Prints CPU time
# (user+sys) beside wall time and peak memory, the best of RUNS runs (default 3), and the
# ratios to the floor (targets: one page <= 1.2x, per link <= 1.3x, memory <= 1.5x).
# Every output is compared byte for byte with the floor's.
#
# With BEFORE=<another linkwerk>, the same runs and a set of templates with every
# placeholder and field over a small tree of awkward names (not UTF-8 among them) are
# made by both programs and must give the same bytes.
#
#   bench/recursive.sh [BUILD_DIR] [N]   (BUILD_DIR: a Release build, default build-rel)
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-rel}" && pwd)
n=${2:-100000}
runs=${RUNS:-3}
linkwerk=$build/linkwerk
bare=$build/bench/bare_recursive
for exe in "$linkwerk" "$bare"; do
    [[ -x $exe ]] || { echo "fehlt: $exe (erst bauen)" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time fehlt: apt-get install time" >&2; exit 2; }

base=${TMPDIR:-/tmp}
[[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs && -w /dev/shm ]] && base=/dev/shm
tmp=$(mktemp -d "$base/linkwerk-recursive.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# in/artist_AA/album_BB/track_NNNNNN.mp3, a cover per album, and a hidden folder.
per=$(((n + 999) / 1000))
mkdir -p "$tmp/in/.cache"
: >"$tmp/in/.cache/hidden.mp3"
(
    cd "$tmp/in"
    seq 0 $((n - 1)) | awk -v per="$per" '{
        f = int($1 / per); a = int(f / 25); b = f % 25
        d = sprintf("artist_%02d/album_%02d", a, b)
        if (d != last) { system("mkdir -p " d); print d "/cover.jpg"; last = d }
        printf "%s/track_%06d.mp3\n", d, $1 }' | xargs -d '\n' touch
)
folders=$(find "$tmp/in" -mindepth 1 -type d ! -path '*/.cache*' | wc -l)
echo "$n Dateien in $folders Ordnern ($tmp)"

source "$here/timing.sh"
status=0

common=(generate --folder "$tmp/in" --filter '*.mp3' --recursive --quiet)

report() { # WHAT TARGET_CPU TARGET_MEM
    local r m
    r=$(ratio "$lw_cpu" "$floor_cpu") m=$(ratio "$lw_kb" "$floor_kb")
    printf '  %s: CPU %sx (Ziel <= %s, %s), Wand %sx, Speicher %sx (Ziel <= %s, %s)\n' "$1" \
        "$r" "$2" "$(verdict "$r" "$2")" "$(ratio "$lw_s" "$floor_s")" "$m" "$3" \
        "$(verdict "$m" "$3")"
    [[ $(verdict "$r" "$2") == ok && $(verdict "$m" "$3") == ok ]] || status=1
}

echo "Eine Seite neben dem Ordner:"
prepare=
timed "bare_recursive" "$bare" "$tmp/in" "$tmp/floor.html"
floor_s=$best_s floor_cpu=$best_cpu floor_kb=$best_kb
timed "linkwerk" "$linkwerk" "${common[@]}" --output "$tmp/lw.html"
lw_s=$best_s lw_cpu=$best_cpu lw_kb=$best_kb
cmp "$tmp/floor.html" "$tmp/lw.html" || { echo "  FEHLER: andere Bytes als bare_recursive"; status=1; }
report "eine Seite" 1.2 1.5

echo "Pro Link, neue Seiten in einem eigenen Baum:"
prepare='rm -rf "$tmp/floor" "$tmp/out"; mkdir "$tmp/floor"'
timed "bare_recursive" "$bare" "$tmp/in" "$tmp/floor/"
floor_s=$best_s floor_cpu=$best_cpu floor_kb=$best_kb
prepare='rm -rf "$tmp/out"'
timed "linkwerk" "$linkwerk" "${common[@]}" --mode per-link --output "$tmp/out/"
lw_s=$best_s lw_cpu=$best_cpu lw_kb=$best_kb
diff -r -q "$tmp/floor" "$tmp/out" >/dev/null || { echo "  FEHLER: andere Seiten als bare_recursive"; status=1; }
report "pro Link" 1.3 1.5

if [[ -n ${BEFORE:-} ]]; then
    echo "Gleiche Bytes wie $BEFORE:"
    prepare=
    timed "vorher, eine Seite" "$BEFORE" "${common[@]}" --output "$tmp/before.html"
    cmp "$tmp/before.html" "$tmp/lw.html" || { echo "  FEHLER: eine Seite anders"; status=1; }
    prepare='rm -rf "$tmp/before"'
    timed "vorher, pro Link" "$BEFORE" "${common[@]}" --mode per-link --output "$tmp/before/"
    diff -r -q "$tmp/before" "$tmp/out" >/dev/null || { echo "  FEHLER: pro Link anders"; status=1; }
    # Awkward names, every placeholder and field, pages inside and outside the tree.
    w=$tmp/awkward
    mkdir -p "$w/musik/Caf"$'\xe9'" & Co/50% #1" "$w/musik/A:b" "$w/musik/Grüße"
    for f in 'a&b "x".mp3' $'\xe4.mp3' 'Caf'$'\xe9'' & Co/lied.mp3' 'Caf'$'\xe9'' & Co/50% #1/<b>.mp3' \
        'A:b/#1.mp3' 'Grüße/Übel.mp3' 'Grüße/z.mp3' 'z.mp3'; do
        : >"$w/musik/$f"
    done
    printf '<a href="#">#</a> <a href="|">|</a> <a href="%%">%%</a> <a href="\xa7">\xa7</a> <a href="$">$</a>\r\n' >"$w/all.txt"
    printf '<a href="{Pfad}">{Ordner"/"Name|Name}</a> {Nr}/{Anzahl} \xa7\r\n' >"$w/fields.txt"
    same=0 differ=0
    for template in all fields; do
        for escape in needed all none; do
            for mode in one per-link; do
                for target in musik/seiten musik rest; do
                    out=$target/$template-$escape-$mode
                    [[ $mode == one ]] && out=$out.html || out=$out/
                    for prog in "$BEFORE" "$linkwerk"; do
                        tag=$([[ $prog == "$BEFORE" ]] && echo a || echo b)
                        mkdir -p "$(dirname "$w/$tag/$out")"
                        "$prog" generate --folder "$w/musik" --filter '*.mp3' --recursive \
                            --template "$w/$template.txt" --home H --escape "$escape" \
                            --mode "$mode" --output "$w/$tag/$out" --fields --quiet \
                            --charset utf-8 >/dev/null 2>&1 || echo "  ($tag: $out fehlgeschlagen)"
                    done
                done
            done
        done
    done
    if diff -r "$w/a" "$w/b" >/dev/null; then
        echo "  $(find "$w/b" -type f | wc -l) Seiten mit allen Platzhaltern und Feldern: gleiche Bytes"
    else
        echo "  FEHLER: Seiten mit Platzhaltern und Feldern unterscheiden sich"
        diff -r "$w/a" "$w/b" | head -20
        status=1
    fi
fi
exit $status
