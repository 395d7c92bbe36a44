#!/usr/bin/env bash
# Times `linkwerk generate` on a large folder against programs that only do the bare work:
#   one file:  N .mp3 files (default 100,000) against a find | sort | sed pipeline and
#              bare_onefile; targets: within 1.5x of bare_onefile, peak memory < 64 MB
#   per link:  NP .mp3 files (default 10,000) against bare_perlink; target: within 1.3x
#   charsets:  both runs again with --charset utf-8; target: not slower than Windows-1252
# Every output is checked byte for byte against linkwerk's. Each run is repeated (RUNS,
# default 5) and the fastest one counts; CPU time (user + sys) is shown beside the wall
# time, as it is the steadier figure on a busy machine.
#
#   bench/scale.sh [BUILD_DIR] [N] [NP]       (BUILD_DIR: a Release build, default build-rel)
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-rel}" && pwd)
n=${2:-100000}
np=${3:-10000}
runs=${RUNS:-5}

linkwerk=$build/linkwerk
bare_onefile=$build/bench/bare_onefile
bare_perlink=$build/bench/bare_perlink
for exe in "$linkwerk" "$bare_onefile" "$bare_perlink"; do
    [[ -x $exe ]] || { echo "fehlt: $exe (erst bauen)" >&2; exit 2; }
done
if [[ ! -x /usr/bin/time ]]; then
    echo "/usr/bin/time fehlt: apt-get install time" >&2
    exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/linkwerk-scale.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# A folder of `count` .mp3 files in mixed case, a link to one of them, and things that
# must not be listed: other extensions, a folder named like an .mp3 file, a FIFO.
make_folder() {
    local dir=$1 count=$2
    mkdir -p "$dir"
    (
        cd "$dir"
        seq 0 2 $((count - 1)) | awk '{ printf "track %06d.mp3\n", $1 }' | xargs -d '\n' touch
        seq 1 2 $((count - 1)) | awk '{ printf "Track %06d.MP3\n", $1 }' | xargs -d '\n' touch
        seq 0 999 | awk '{ printf "cover %03d.jpg\nnotes %03d.txt\n", $1, $1 }' | xargs -d '\n' touch
        mkdir "album.mp3"
        mkfifo "pipe.mp3"
        ln -s "track 000000.mp3" "link.mp3"
    )
}

# The template of linkwerk_bench and the bare programs: '#' and '|' only take effect per link.
printf '<p><a href="#">zurueck</a> <a href="|">weiter</a></p>\r\n<a href="\xA7">\xA7</a>\r\n<!-- %% $ -->\r\n' \
    >"$tmp/template.txt"

# timed LABEL COMMAND...: best wall time of $runs runs, with that run's CPU time and peak
# memory. Sets best_s, best_cpu and best_kb. $prepare (if set) runs untimed before each run.
timed() {
    local label=$1
    shift
    best_s= best_cpu= best_kb=
    for ((r = 0; r < runs; r++)); do
        [[ -n ${prepare:-} ]] && eval "$prepare"
        local t0 t1 kb cpu s
        t0=$(date +%s%N)
        /usr/bin/time -f '%M %U %S' -o "$tmp/mem" "$@" >"$tmp/stdout" 2>"$tmp/stderr" || {
            echo "$label ist fehlgeschlagen:" >&2
            cat "$tmp/stderr" >&2
            exit 1
        }
        t1=$(date +%s%N)
        read -r kb cpu < <(tail -n 1 "$tmp/mem" | awk '{ print $1, $2 + $3 }')
        s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
        if [[ -z $best_s ]] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
            best_s=$s best_cpu=$cpu best_kb=$kb
        fi
    done
    printf '  %-34s %7.3f s wall %7.2f s CPU %7.1f MB\n' "$label" "$best_s" "$best_cpu" \
        "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "ok" : "VERFEHLT") }'; }

status=0

# --- one file -----------------------------------------------------------------------
echo "Eine Datei: $n Dateien"
make_folder "$tmp/one" "$n"
cd "$tmp/one"

prepare="rm -f '$tmp/lw.html'"
timed "linkwerk generate" "$linkwerk" generate --template "$tmp/template.txt" \
    --home index.html --output "$tmp/lw.html"
lw_s=$best_s lw_cpu=$best_cpu lw_kb=$best_kb

# The same bytes from standard tools: list, sort case-insensitively (ties by bytes), and
# pair every name with its neighbours.
cat >"$tmp/pipeline.sh" <<'EOF'
set -eo pipefail
out=$1
find -L . -maxdepth 1 -type f -iname '*.mp3' -printf '%f\n' | sort -f >"$out.names"
{
    printf '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">\r\n<html>\r\n<head>\r\n\t<title>Bild</title>\r\n</head>\r\n<body>\r\n\r\n'
    paste <({ echo index.html; head -n -1 "$out.names"; }) "$out.names" \
          <({ tail -n +2 "$out.names"; echo index.html; }) |
        sed 's|^\([^\t]*\)\t\([^\t]*\)\t\(.*\)$|<p><a href="#">zurueck</a> <a href="\|">weiter</a></p>\r\n<a href="\2">\2</a>\r\n<!-- \1 \3 -->\r|'
    printf '</body>\r\n</html>\r\n\r\n\r\n'
} >"$out"
rm -f "$out.names"
EOF
prepare="rm -f '$tmp/sed.html'"
timed "find | sort | sed" bash "$tmp/pipeline.sh" "$tmp/sed.html"
sed_s=$best_s

prepare="rm -f '$tmp/bare.html'"
timed "bare_onefile" "$bare_onefile" "$tmp/one" "$tmp/bare.html"
bare_s=$best_s bare_cpu=$best_cpu
prepare=

cmp "$tmp/lw.html" "$tmp/sed.html"
cmp "$tmp/lw.html" "$tmp/bare.html"
echo "  Ausgaben gleich ($(stat -c %s "$tmp/lw.html") Bytes)"

r_bare=$(ratio "$lw_s" "$bare_s")
r_sed=$(ratio "$lw_s" "$sed_s")
mb=$(awk -v k="$lw_kb" 'BEGIN { printf "%.1f", k / 1024 }')
v1=$(verdict "$r_bare" 1.5)
v2=$(awk -v k="$lw_kb" 'BEGIN { print (k < 64 * 1024 ? "ok" : "VERFEHLT") }')
echo "  linkwerk / bare_onefile = $r_bare (Ziel <= 1.5: $v1)"
echo "  linkwerk / Pipeline     = $r_sed"
echo "  CPU-Zeit linkwerk / bare_onefile = $(ratio "$lw_cpu" "$bare_cpu")"
echo "  Spitzenspeicher linkwerk = $mb MB (Ziel < 64 MB: $v2)"
[[ $v1 == ok && $v2 == ok ]] || status=1

# The same run writing UTF-8 (the same bytes after the byte order mark, as all names are
# ASCII), timed right after Windows-1252 again so that both meet the same load.
charsets() { # LABEL OUTPUT_PREPARE ARGS...: sets u8_ratio and u8_cpu
    local label=$1 prep=$2
    shift 2
    prepare=$prep
    timed "$label windows-1252" "$@" --charset windows-1252
    local w_s=$best_s w_cpu=$best_cpu
    timed "$label utf-8" "$@" --charset utf-8
    prepare=
    u8_ratio=$(ratio "$best_s" "$w_s") u8_cpu=$(ratio "$best_cpu" "$w_cpu")
}
charsets "linkwerk" "rm -f '$tmp/lw8.html'" "$linkwerk" generate --template "$tmp/template.txt" \
    --home index.html --output "$tmp/lw8.html"
cmp <(tail -c +4 "$tmp/lw8.html") "$tmp/lw.html"
v4=$(verdict "$u8_ratio" 1.05)
echo "  UTF-8 / Windows-1252 = $u8_ratio, CPU-Zeit $u8_cpu (Ziel <= 1.0, 5 % Messrauschen: $v4)"

# --- per link -----------------------------------------------------------------------
echo "Pro Link Eine Datei: $np Dateien"
make_folder "$tmp/per" "$np"
cd "$tmp/per"

prepare="rm -rf '$tmp/pages-lw' && mkdir '$tmp/pages-lw'"
timed "linkwerk generate --mode per-link" "$linkwerk" generate --template "$tmp/template.txt" \
    --home index.html --mode per-link --output "$tmp/pages-lw"
lwp_s=$best_s lwp_cpu=$best_cpu

prepare="rm -rf '$tmp/pages-bare' && mkdir '$tmp/pages-bare'"
timed "bare_perlink" "$bare_perlink" "$tmp/per" "$tmp/pages-bare"
barep_s=$best_s barep_cpu=$best_cpu
prepare=

diff -r "$tmp/pages-lw" "$tmp/pages-bare" >/dev/null
echo "  Seiten gleich ($(find "$tmp/pages-lw" -type f | wc -l) Dateien)"
r_per=$(ratio "$lwp_s" "$barep_s")
v3=$(verdict "$r_per" 1.3)
echo "  linkwerk / bare_perlink = $r_per (Ziel <= 1.3: $v3)"
echo "  CPU-Zeit linkwerk / bare_perlink = $(ratio "$lwp_cpu" "$barep_cpu")"
[[ $v3 == ok ]] || status=1

charsets "linkwerk per-link" "rm -rf '$tmp/pages-u8' && mkdir '$tmp/pages-u8'" "$linkwerk" \
    generate --template "$tmp/template.txt" --home index.html --mode per-link \
    --output "$tmp/pages-u8"
v5=$(verdict "$u8_ratio" 1.05)
echo "  UTF-8 / Windows-1252 = $u8_ratio, CPU-Zeit $u8_cpu (Ziel <= 1.0, 5 % Messrauschen: $v5)"

# Generating again over the pages of the last run: linkwerk now replaces each page
# atomically (temporary file and rename), the bare loop truncates it in place.
echo "Pro Link Eine Datei, vorhandene Seiten ersetzen:"
timed "linkwerk generate --mode per-link" "$linkwerk" generate --template "$tmp/template.txt" \
    --home index.html --mode per-link --output "$tmp/pages-lw"
lwo_s=$best_s
timed "bare_perlink" "$bare_perlink" "$tmp/per" "$tmp/pages-bare"
bareo_s=$best_s
diff -r "$tmp/pages-lw" "$tmp/pages-bare" >/dev/null
echo "  linkwerk / bare_perlink = $(ratio "$lwo_s" "$bareo_s") (ohne Ziel)"

exit $status
