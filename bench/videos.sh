#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Video frames for {Vorschaubild}: N videos (default 40) of 30 s at 1280x720 (H.264, made
# here with ffmpeg), one gallery page with a thumbnail of 240 pixels each, on one core
# (taskset -c 0), against `ffmpegthumbnailer -s 240` on each file (its frame at a tenth
# as well). R rounds (default 5), the two taken in turns; prints the median wall and CPU
# time (user+sys) of each, and the ratio of the CPU times.
#   bench/videos.sh [BUILD-FOLDER]   (a Release build: cmake -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for tool in ffmpeg ffmpegthumbnailer /usr/bin/time taskset; do
    command -v "$tool" >/dev/null || { echo "$tool fehlt (scripts/install-deps.sh)"; exit 1; }
done
source "$here/timing.sh"
bench_setup videos 40 "${1:-}"
runs=${R:-5}

mkdir "$tmp/in" "$tmp/ft"
ffmpeg -v error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=30 -c:v libx264 \
    -pix_fmt yuv420p -g 250 "$tmp/clip.mp4"
for ((i = 0; i < n; i++)); do cp "$tmp/clip.mp4" "$tmp/in/video$(printf %03d "$i").mp4"; done
echo "$n Videos 1280x720, 30 s, je $(($(stat -c %s "$tmp/clip.mp4") / 1024)) KiB"
printf '<img src="{Vorschaubild}" alt="{Stamm}">\r\n' > "$tmp/thumbs.txt"

lw() {
    rm -rf "$tmp/vorschau"
    taskset -c 0 "$linkwerk" generate --folder "$tmp/in" --filter '*.mp4' \
        --template "$tmp/thumbs.txt" --fields --output "$tmp/seite.html" -q
}
ft() {
    for f in "$tmp"/in/*.mp4; do
        taskset -c 0 ffmpegthumbnailer -i "$f" -o "$tmp/ft/$(basename "$f").jpg" -s 240 -q 8
    done
}
# "wall cpu" of one run.
measure() {
    /usr/bin/time -o "$tmp/time" -f '%e %U %S' bash -c "$(declare -f lw ft); linkwerk=$linkwerk tmp=$tmp; $1"
    awk '{printf "%.3f %.3f\n", $1, $2 + $3}' "$tmp/time"
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

lw
ft # warm the caches
[[ $(ls -A "$tmp/vorschau" | wc -l) == "$((n + 1))" && $(ls "$tmp/ft" | wc -l) == "$n" ]] || {
    echo "nicht jedes Video hat ein Vorschaubild" >&2
    exit 1
}
: >"$tmp/lw" && : >"$tmp/ft.t"
for ((r = 0; r < runs; r++)); do
    measure lw >>"$tmp/lw"
    measure ft >>"$tmp/ft.t"
done
lw_wall=$(cut -d' ' -f1 "$tmp/lw" | median) lw_cpu=$(cut -d' ' -f2 "$tmp/lw" | median)
ft_wall=$(cut -d' ' -f1 "$tmp/ft.t" | median) ft_cpu=$(cut -d' ' -f2 "$tmp/ft.t" | median)
printf '%-40s %8s s Wand %8s s CPU\n' "Linkwerk, 1 Kern" "$lw_wall" "$lw_cpu"
printf '%-40s %8s s Wand %8s s CPU\n' "ffmpegthumbnailer -s 240, 1 Kern" "$ft_wall" "$ft_cpu"
echo "CPU Linkwerk / ffmpegthumbnailer: $(awk -v a="$lw_cpu" -v b="$ft_cpu" 'BEGIN{printf "%.2f", a / b}')  (Ziel <= 1.2; Mediane aus $runs Runden im Wechsel)"
