#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `linkwerk generate` on large folders against the floor: the simplest C programs
# that do the same job (bench/bare_*.c: readdir, qsort with strcasecmp, stdio). The ratios
# are of CPU time (user + sys), the steadier figure on a busy machine; wall time is shown
# beside it. Targets:
#   one file:  N .mp3 files (default 500,000) and NH (default 1,000,000; 0 skips it), ASCII
#              names and names with umlauts: CPU <= 1.2x bare_onefile, peak memory <= 1.5x;
#              "--sort natural" within 2x of "Name"; "Einlesen" in the window
#              (window_einlesen, Qt offscreen) within 1.5x of the whole batch run
#   per link:  NP .mp3 files (default 30,000): new pages <= 1.2x bare_perlink; replacing
#              pages <= 1.5x bare_perlink replacing by rename; regenerating unchanged pages
#              <= 0.5x that rewrite
#   charsets:  runs again with --charset utf-8; target: not slower than Windows-1252
#   escaping:  --escape needed (the start value) against --escape none; target: CPU time
#              at most 5 % more
#   recursive: N files in about 1,000 folders (bench/recursive.sh): one page <= 1.2x,
#              per link <= 1.3x bare_recursive, memory <= 1.5x
#   start:     `linkwerk --version` and `linkwerk generate` over an empty folder against
#              /bin/true (hyperfine if installed, else a loop); target: within 2x. And
#              LD_DEBUG=libs showing that batch mode maps no Qt library.
# The folders lie on a tmpfs (/dev/shm) where there is one, so that the disk does not
# decide. Every output is checked byte for byte against linkwerk's. Each run is repeated
# (RUNS, default 5), programs compared run in turn, and the medians count (bench/timing.sh).
#
#   bench/scale.sh [BUILD_DIR] [N] [NP] [NH]  (BUILD_DIR: a Release build, default build-rel;
#                                              N, NP or NH 0 leaves that part out)
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-rel}" && pwd)
n=${2:-500000}
np=${3:-30000}
nh=${4:-1000000}
runs=${RUNS:-5}

linkwerk=$build/linkwerk
bare_onefile=$build/bench/bare_onefile
bare_perlink=$build/bench/bare_perlink
window_einlesen=$build/bench/window_einlesen
for exe in "$linkwerk" "$bare_onefile" "$bare_perlink"; do
    [[ -x $exe ]] || { echo "fehlt: $exe (erst bauen)" >&2; exit 2; }
done

base=${TMPDIR:-/tmp}
[[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs && -w /dev/shm ]] && base=/dev/shm
tmp=$(mktemp -d "$base/linkwerk-scale.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# A folder of `count` .mp3 files in mixed case, a link to one of them, and things that
# must not be listed: other extensions, a folder named like an .mp3 file, a FIFO.
# With a third and fourth argument, names with umlauts: "grüße" and "Grüße" instead of
# "track" and "Track".
make_folder() {
    local dir=$1 count=$2 word=${3:-track} Word=${4:-Track}
    mkdir -p "$dir"
    (
        cd "$dir"
        seq 0 2 $((count - 1)) | awk -v w="$word" '{ printf "%s %06d.mp3\n", w, $1 }' | xargs -d '\n' touch
        seq 1 2 $((count - 1)) | awk -v w="$Word" '{ printf "%s %06d.MP3\n", w, $1 }' | xargs -d '\n' touch
        seq 0 999 | awk '{ printf "cover %03d.jpg\nnotes %03d.txt\n", $1, $1 }' | xargs -d '\n' touch
        mkdir "album.mp3"
        mkfifo "pipe.mp3"
        ln -s "$word 000000.mp3" "link.mp3"
    )
}

# The template of linkwerk_bench and the bare programs: '#' and '|' only take effect per link.
printf '<p><a href="#">zurueck</a> <a href="|">weiter</a></p>\r\n<a href="\xA7">\xA7</a>\r\n<!-- %% $ -->\r\n' \
    >"$tmp/template.txt"

source "$here/timing.sh"

status=0

# --- start --------------------------------------------------------------------------
echo "Start: linkwerk gegen /bin/true"
mkdir "$tmp/leer"
start_cmds=("/bin/true" "$linkwerk --version"
    "$linkwerk generate --folder $tmp/leer --output - --quiet")
start_labels=("/bin/true" "linkwerk --version" "linkwerk generate (leerer Ordner)")
declare -a start_ms start_cpu
if command -v hyperfine >/dev/null; then
    hyperfine -N --warmup 20 --min-runs 300 --export-csv "$tmp/start.csv" \
        "${start_cmds[@]}" >/dev/null 2>&1
    # command,mean,stddev,median,user,system,min,max (seconds): the median counts.
    mapfile -t start_ms < <(tail -n +2 "$tmp/start.csv" | awk -F, '{ printf "%.3f\n", $4 * 1000 }')
    mapfile -t start_cpu < <(tail -n +2 "$tmp/start.csv" | awk -F, '{ printf "%.3f\n", ($5 + $6) * 1000 }')
    how="hyperfine, Median"
else
    for cmd in "${start_cmds[@]}"; do
        reps=300
        t0=$(date +%s%N)
        for ((r = 0; r < reps; r++)); do $cmd >/dev/null; done
        t1=$(date +%s%N)
        start_ms+=("$(awk -v a="$t0" -v b="$t1" -v n=$reps 'BEGIN { printf "%.3f", (b - a) / n / 1e6 }')")
    done
    how="Schleife, Mittel"
fi
for i in 0 1 2; do
    printf '  %-34s %7.2f ms (%s)' "${start_labels[$i]}" "${start_ms[$i]}" "$how"
    [[ -n ${start_cpu[$i]:-} ]] && printf ', CPU %.2f ms' "${start_cpu[$i]}"
    echo
done
for i in 1 2; do
    r=$(ratio "${start_ms[$i]}" "${start_ms[0]}")
    v=$(verdict "$r" 2)
    cpu=
    [[ -n ${start_cpu[$i]:-} ]] && cpu=", CPU-Zeit $(ratio "${start_cpu[$i]}" "${start_cpu[0]}")"
    echo "  ${start_labels[$i]} / /bin/true = $r (Ziel <= 2: $v)$cpu"
    [[ $v == ok ]] || status=1
done
# Which libraries batch mode maps: none of Qt's.
for args in "--version" "generate --folder $tmp/leer --output - --quiet"; do
    # shellcheck disable=SC2086
    LD_DEBUG=libs "$linkwerk" $args 2>"$tmp/ld.log" >/dev/null
    libs=$(awk '/calling init:/ { print $NF }' "$tmp/ld.log" | sort -u)
    qt=$(grep -ci 'libqt' "$tmp/ld.log" || true)
    echo "  LD_DEBUG=libs linkwerk $args: $(wc -l <<<"$libs") Bibliotheken, davon Qt: $qt"
    sed 's/^/    /' <<<"$libs"
    [[ $qt == 0 ]] || status=1
done

# --- one file -----------------------------------------------------------------------
if ((n > 0)); then
echo "Eine Datei: $n Dateien"
make_folder "$tmp/one" "$n"
cd "$tmp/one"

prepare_a="rm -f '$tmp/lw.html'" prepare_b="rm -f '$tmp/bare.html'"
versus "linkwerk generate" "bare_onefile" "$linkwerk" generate --template "$tmp/template.txt" \
    --home index.html --output "$tmp/lw.html" --vs "$bare_onefile" "$tmp/one" "$tmp/bare.html"
prepare_a= prepare_b=
lw_s=$a_s lw_cpu=$a_cpu lw_kb=$a_kb bare_s=$b_s bare_cpu=$b_cpu bare_kb=$b_kb
r_bare=$vs_cpu r_bare_spread=$vs_spread r_bare_wall=$vs_wall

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

prepare=

cmp "$tmp/lw.html" "$tmp/sed.html"
cmp "$tmp/lw.html" "$tmp/bare.html"
echo "  Ausgaben gleich ($(stat -c %s "$tmp/lw.html") Bytes)"

r_mem=$(ratio "$lw_kb" "$bare_kb")
v1=$(verdict "$r_bare" 1.2)
v2=$(verdict "$r_mem" 1.5)
echo "  CPU-Zeit linkwerk / bare_onefile = $r_bare ($r_bare_spread; Ziel <= 1.2: $v1), Wand $r_bare_wall"
echo "  Wand linkwerk / Pipeline = $(ratio "$lw_s" "$sed_s")"
echo "  Spitzenspeicher linkwerk / bare_onefile = $r_mem (Ziel <= 1.5: $v2)"
[[ $v1 == ok && $v2 == ok ]] || status=1

# Names with umlauts: the same work, no slower.
make_folder "$tmp/umlaut" "$n" "grüße" "Grüße"
prepare_a="rm -f '$tmp/lwu.html'" prepare_b="rm -f '$tmp/bareu.html'"
versus "linkwerk generate (Umlaute)" "bare_onefile (Umlaute)" "$linkwerk" generate \
    --template "$tmp/template.txt" --home index.html --folder "$tmp/umlaut" --charset utf-8 \
    --output "$tmp/lwu.html" --vs "$bare_onefile" "$tmp/umlaut" "$tmp/bareu.html"
prepare_a= prepare_b=
cmp <(tail -c +4 "$tmp/lwu.html") "$tmp/bareu.html"
r_u=$vs_cpu
v_u=$(verdict "$r_u" 1.2)
echo "  CPU-Zeit linkwerk / bare_onefile, Umlaute = $r_u ($vs_spread; Ziel <= 1.2: $v_u)"
[[ $v_u == ok ]] || status=1
rm -rf "$tmp/umlaut"

# The same run writing UTF-8 (the same bytes after the byte order mark, as all names are
# ASCII), timed right after Windows-1252 again so that both meet the same load.
charsets() { # LABEL OUTPUT_PREPARE ARGS...: sets u8_ratio and u8_cpu
    local label=$1 prep=$2
    shift 2
    prepare_a=$prep prepare_b=$prep
    versus "$label utf-8" "$label windows-1252" "$@" --charset utf-8 --vs "$@" --charset windows-1252
    prepare_a= prepare_b=
    u8_ratio=$vs_wall u8_cpu=$vs_cpu
    eval "$prep"
    "$@" --charset utf-8 >/dev/null # the output compared below
}
charsets "linkwerk" "rm -f '$tmp/lw8.html'" "$linkwerk" generate --template "$tmp/template.txt" \
    --home index.html --output "$tmp/lw8.html"
cmp <(tail -c +4 "$tmp/lw8.html") "$tmp/lw.html"
v4=$(verdict "$u8_ratio" 1.05)
echo "  UTF-8 / Windows-1252 = $u8_ratio, CPU-Zeit $u8_cpu (Ziel <= 1.0, 5 % Messrauschen: $v4)"

# "Namen kodieren" at its start value, "Nötige Zeichen", against "Aus", timed one after the
# other so that both meet the same load; the pages are the same bytes (plain names).
prepare_a="rm -f '$tmp/lwe.html'" prepare_b=$prepare_a
versus "linkwerk --escape needed (Start)" "linkwerk --escape none" "$linkwerk" generate \
    --template "$tmp/template.txt" --home index.html --escape needed --output "$tmp/lwe.html" \
    --vs "$linkwerk" generate --template "$tmp/template.txt" --home index.html --escape none \
    --output "$tmp/lwe.html"
prepare_a= prepare_b=
cmp "$tmp/lwe.html" "$tmp/lw.html"
esc_ratio=$vs_wall esc_cpu=$vs_cpu
v6=$(verdict "$esc_cpu" 1.05)
echo "  needed / none = $esc_ratio, CPU-Zeit $esc_cpu (Ziel <= 1.05: $v6)"
[[ $v6 == ok ]] || status=1

# The order "Natürlich" makes one collation key per name on top of the same work.
prepare="rm -f '$tmp/lwn.html'"
timed "linkwerk generate --sort natural" "$linkwerk" generate --template "$tmp/template.txt" \
    --home index.html --output "$tmp/lwn.html" --sort natural
prepare=
r_nat=$(ratio "$best_cpu" "$lw_cpu")
v_nat=$(verdict "$r_nat" 2)
echo "  CPU-Zeit natural / name = $r_nat (Ziel <= 2: $v_nat)"
[[ $v_nat == ok ]] || status=1

# "Einlesen" in the window: the click until the list is laid out, against the whole
# batch run (reading and writing).
if [[ -x $window_einlesen ]]; then
    read -r win_s win_cpu win_n < <(QT_QPA_PLATFORM=offscreen "$window_einlesen" "$tmp/one" "$runs" 2>/dev/null)
    printf '  %-34s %7.3f s wall %7.2f s CPU (%d Einträge)\n' "Fenster: Einlesen" "$win_s" "$win_cpu" "$win_n"
    r_win=$(ratio "$win_cpu" "$lw_cpu")
    v_win=$(verdict "$r_win" 1.5)
    echo "  CPU-Zeit Fenster-Einlesen / linkwerk generate = $r_win (Ziel <= 1.5: $v_win)"
    [[ $v_win == ok ]] || status=1
else
    echo "  (window_einlesen fehlt: Fenster-Einlesen nicht gemessen)"
fi
fi

# --- one file, huge folder ------------------------------------------------------------
if ((nh > 0)); then
    echo "Eine Datei: $nh Dateien"
    make_folder "$tmp/huge" "$nh"
    cd "$tmp/huge"
    prepare_a="rm -f '$tmp/lwh.html'" prepare_b="rm -f '$tmp/bareh.html'"
    versus "linkwerk generate" "bare_onefile" "$linkwerk" generate --template "$tmp/template.txt" \
        --home index.html --output "$tmp/lwh.html" --vs "$bare_onefile" "$tmp/huge" "$tmp/bareh.html"
    prepare_a= prepare_b=
    lwh_s=$a_s lwh_cpu=$a_cpu lwh_kb=$a_kb bareh_s=$b_s bareh_cpu=$b_cpu bareh_kb=$b_kb
    cmp "$tmp/lwh.html" "$tmp/bareh.html"
    echo "  Ausgaben gleich ($(stat -c %s "$tmp/lwh.html") Bytes)"
    rm -f "$tmp/lwh.html" "$tmp/bareh.html"
    r_h=$vs_cpu
    r_hm=$(ratio "$lwh_kb" "$bareh_kb")
    v_h=$(verdict "$r_h" 1.2)
    v_hm=$(verdict "$r_hm" 1.5)
    echo "  CPU-Zeit linkwerk / bare_onefile = $r_h ($vs_spread; Ziel <= 1.2: $v_h), Wand $vs_wall"
    echo "  Spitzenspeicher linkwerk / bare_onefile = $r_hm (Ziel <= 1.5: $v_hm)"
    [[ $v_h == ok && $v_hm == ok ]] || status=1
    cd "$tmp"
    rm -rf "$tmp/huge"
fi

# --- per link -----------------------------------------------------------------------
if ((np > 0)); then
echo "Pro Link Eine Datei: $np Dateien"
make_folder "$tmp/per" "$np"
cd "$tmp/per"

prepare_a="rm -rf '$tmp/pages-lw' && mkdir '$tmp/pages-lw'"
prepare_b="rm -rf '$tmp/pages-bare' && mkdir '$tmp/pages-bare'"
versus "linkwerk generate --mode per-link" "bare_perlink" "$linkwerk" generate \
    --template "$tmp/template.txt" --home index.html --mode per-link --output "$tmp/pages-lw" \
    --vs "$bare_perlink" "$tmp/per" "$tmp/pages-bare"
prepare_a= prepare_b=
r_per=$vs_cpu r_per_spread=$vs_spread r_per_wall=$vs_wall

diff -r "$tmp/pages-lw" "$tmp/pages-bare" >/dev/null
echo "  Seiten gleich ($(find "$tmp/pages-lw" -type f | wc -l) Dateien)"
v3=$(verdict "$r_per" 1.2)
echo "  CPU-Zeit linkwerk / bare_perlink = $r_per ($r_per_spread; Ziel <= 1.2: $v3), Wand $r_per_wall"
[[ $v3 == ok ]] || status=1

charsets "linkwerk per-link" "rm -rf '$tmp/pages-u8' && mkdir '$tmp/pages-u8'" "$linkwerk" \
    generate --template "$tmp/template.txt" --home index.html --mode per-link \
    --output "$tmp/pages-u8"
v5=$(verdict "$u8_ratio" 1.05)
echo "  UTF-8 / Windows-1252 = $u8_ratio, CPU-Zeit $u8_cpu (Ziel <= 1.0, 5 % Messrauschen: $v5)"

# Generating again over pages whose bytes differ (emptied before each run): linkwerk
# replaces each page safely, the floor writes a temporary file and renames it.
echo "Pro Link Eine Datei, vorhandene Seiten ersetzen:"
prepare_a="find '$tmp/pages-lw' -type f -exec truncate -s 0 {} +"
prepare_b="find '$tmp/pages-bare' -type f -exec truncate -s 0 {} +"
versus "linkwerk generate --mode per-link" "bare_perlink rename" "$linkwerk" generate \
    --template "$tmp/template.txt" --home index.html --mode per-link --output "$tmp/pages-lw" \
    --vs "$bare_perlink" "$tmp/per" "$tmp/pages-bare" rename
prepare_a= prepare_b=
bareo_s=$b_s bareo_cpu=$b_cpu
diff -r "$tmp/pages-lw" "$tmp/pages-bare" >/dev/null
r_o=$vs_cpu
v_o=$(verdict "$r_o" 1.5)
echo "  CPU-Zeit linkwerk / bare_perlink rename = $r_o ($vs_spread; Ziel <= 1.5: $v_o), Wand $vs_wall"
[[ $v_o == ok ]] || status=1

# Generating again over pages that are already current: linkwerk compares and leaves
# them alone; the floor rewrites them by rename.
echo "Pro Link Eine Datei, Seiten schon aktuell:"
timed "linkwerk generate --mode per-link" "$linkwerk" generate --template "$tmp/template.txt" \
    --home index.html --mode per-link --output "$tmp/pages-lw"
lwc_s=$best_s lwc_cpu=$best_cpu
r_c=$(ratio "$lwc_cpu" "$bareo_cpu")
v_c=$(verdict "$r_c" 0.5)
echo "  CPU-Zeit linkwerk (unverändert) / bare_perlink rename = $r_c (Ziel <= 0.5: $v_c), Wand $(ratio "$lwc_s" "$bareo_s")"
[[ $v_c == ok ]] || status=1
fi

# --- recursive ----------------------------------------------------------------------
# N files in about 1,000 folders, one page and per link, against bare_recursive.
if [[ $n -gt 0 && -x $build/bench/bare_recursive ]]; then
    echo "Mit Unterordnern (bench/recursive.sh):"
    RUNS=$runs bash "$here/recursive.sh" "$build" "$n" | tail -n +2 || status=1
fi

exit $status
