#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What it costs that thumbnails are made without libvips' vector code (liborc), which
# crashed now and then with two workers: N photos of 12 megapixels (default 40) shrunk to
# 240 pixels by `vipsthumbnail` with the vector code and without it (VIPS_NOVECTOR=1), and
# by Linkwerk (always without it), one worker each. The runs are interleaved, R rounds
# (default 5); prints the median CPU time (user+sys, microseconds from getrusage) and wall
# time of each, and the ratios. F=png measures PNG photos instead (no shrink on load: the
# whole picture goes through the resampler, where the vector code is used most).
#   bench/vips_vector.sh [BUILD-FOLDER]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in vips vipsthumbnail python3; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt (scripts/install-deps.sh)"; exit 1; }
done
source "$here/timing.sh"
bench_setup vector 40 "${1:-}"
runs=${R:-5}

mkdir "$tmp/in" "$tmp/vt"
cd "$tmp"
vips gaussnoise big.v 4000 3000 --sigma 60 --mean 128
vips gaussblur big.v blur.v 12
vips linear blur.v soft.v 6 -- -640
vips bandjoin "soft.v soft.v blur.v" colour.v
ext=${F:-jpg}
if [[ $ext == png ]]; then vips cast colour.v photo.png uchar; else vips cast colour.v "photo.jpg[Q=90]" uchar; fi
rm -f ./*.v
cd - >/dev/null
for ((i = 0; i < n; i++)); do cp "$tmp/photo.$ext" "$tmp/in/foto$(printf %04d "$i").$ext"; done
printf '<img src="{Vorschaubild}" alt="{Stamm}">\r\n' >"$tmp/t.txt"

# "cpu wall" in seconds of one run of a command, from the rusage of the child.
measure() {
    python3 - "$@" <<'EOF'
import resource, subprocess, sys, time
t = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
wall = time.monotonic() - t
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{r.ru_utime + r.ru_stime:.6f} {wall:.6f}")
EOF
}
on=() off=() lw=()
for ((r = 0; r < runs; r++)); do
    on+=("$(measure vipsthumbnail --size 240 -o "$tmp/vt/%s.jpg[Q=85,strip]" "$tmp"/in/*."$ext")")
    off+=("$(VIPS_NOVECTOR=1 measure vipsthumbnail --size 240 -o "$tmp/vt/%s.jpg[Q=85,strip]" \
        "$tmp"/in/*."$ext")")
    rm -rf "$tmp/vorschau"
    lw+=("$(measure "$linkwerk" generate --folder "$tmp/in" --filter "*.$ext" --template "$tmp/t.txt" \
        --fields --jobs 1 --output "$tmp/index.html" -q)")
done
col() { local k=$1; shift; printf '%s\n' "$@" | awk -v k="$k" '{print $k}' | sort -g |
    awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '%-44s %10s %10s\n' "$n Fotos 4000x3000 ($ext), Median aus $runs" "CPU s" "Wand s"
printf '%-44s %10s %10s\n' "vipsthumbnail, mit Vektorcode" "$(col 1 "${on[@]}")" "$(col 2 "${on[@]}")"
printf '%-44s %10s %10s\n' "vipsthumbnail, VIPS_NOVECTOR=1" "$(col 1 "${off[@]}")" "$(col 2 "${off[@]}")"
printf '%-44s %10s %10s\n' "Linkwerk --jobs 1 (ohne Vektorcode)" "$(col 1 "${lw[@]}")" "$(col 2 "${lw[@]}")"
echo "CPU ohne / mit Vektorcode (vipsthumbnail): $(ratio "$(col 1 "${off[@]}")" "$(col 1 "${on[@]}")")"
echo "CPU Linkwerk / vipsthumbnail mit Vektorcode: $(ratio "$(col 1 "${lw[@]}")" "$(col 1 "${on[@]}")")"
