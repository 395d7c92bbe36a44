# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the benchmark scripts, sourced after they set $here (their own folder).

# Every figure here is one child's rusage to the microsecond (bench/rusage_run.c, built on
# first use), not /usr/bin/time's 10 ms steps. A figure is the median of $runs runs, and
# two programs compared are run in turn (A B A B ...), so that both meet the same load.

# rusage_run: the measuring program, built once per source change.
rusage_run=${XDG_CACHE_HOME:-$HOME/.cache}/linkwerk-bench/rusage_run
if [[ ! -x $rusage_run || $here/rusage_run.c -nt $rusage_run ]]; then
    mkdir -p "$(dirname "$rusage_run")"
    cc -O2 -o "$rusage_run" "$here/rusage_run.c" || { echo "rusage_run: cc fehlt" >&2; exit 2; }
fi

# bench_setup NAME DEFAULT_N [BUILD-FOLDER]: the build measured ($build, a Release build:
# build-rel beside the sources unless named), $linkwerk in it, $n (N, else DEFAULT_N),
# $runs (R, else 5), and a scratch folder $tmp removed at exit.
bench_setup() {
    if [[ -n ${3:-} ]]; then build=$(cd "$3" && pwd); else build=$(cd "$here/../build-rel" && pwd); fi
    linkwerk=$build/linkwerk
    n=${N:-$2}
    runs=${R:-5}
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/lw-$1-XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
}

# median_of NUMBERS...: the median (the mean of the middle two for an even count).
median_of() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# spread_of NUMBERS...: "MIN-MAX".
spread_of() { printf '%s\n' "$@" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3g-%.3g", lo, hi }'; }

# rusage_once COMMAND...: one run; sets m_s (wall), m_cpu (user + sys) and m_kb (peak memory).
# The command's stdout lands in $tmp/stdout, its stderr in $tmp/stderr.
rusage_once() {
    "$rusage_run" "$tmp/rusage" "$@" >"$tmp/stdout" 2>"$tmp/stderr" || {
        echo "$* ist fehlgeschlagen:" >&2
        cat "$tmp/stderr" >&2
        exit 1
    }
    read -r m_s m_cpu m_kb <"$tmp/rusage"
}

# best_of COMMAND...: "wall cpu" (seconds, medians of $runs runs), after one untimed run
# that warms the caches.
best_of() {
    local r walls=() cpus=()
    "$@" >/dev/null
    for ((r = 0; r < runs; r++)); do
        rusage_once "$@"
        walls+=("$m_s") cpus+=("$m_cpu")
    done
    printf '%.4f %.4f\n' "$(median_of "${walls[@]}")" "$(median_of "${cpus[@]}")"
}

# timed LABEL COMMAND...: $runs runs; sets best_s, best_cpu and best_kb to the medians of
# wall, CPU (user+sys) and peak memory and prints them with the CPU's spread. $prepare (if
# set) runs untimed before each run. The command's stdout lands in $tmp/stdout.
timed() {
    local label=$1 r walls=() cpus=() kbs=()
    shift
    for ((r = 0; r < runs; r++)); do
        [[ -n ${prepare:-} ]] && eval "$prepare"
        rusage_once "$@"
        walls+=("$m_s") cpus+=("$m_cpu") kbs+=("$m_kb")
    done
    best_s=$(median_of "${walls[@]}") best_cpu=$(median_of "${cpus[@]}") best_kb=$(median_of "${kbs[@]}")
    printf '  %-34s %7.3f s wall %7.3f s CPU (%s) %7.1f MB\n' "$label" "$best_s" "$best_cpu" \
        "$(spread_of "${cpus[@]}")" "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')"
}

# versus LABEL_A LABEL_B COMMAND_A... --vs COMMAND_B...: $runs pairs, A and B in turn
# ($prepare_a and $prepare_b, if set, run untimed before each). Sets a_s a_cpu a_kb and
# b_s b_cpu b_kb (medians), vs_cpu (the median of the pairs' CPU ratios A/B) with vs_spread
# (their MIN-MAX), vs_wall and vs_kb, and prints them.
versus() {
    local la=$1 lb=$2 r i
    shift 2
    local cmd_a=() cmd_b=() seen=
    for i in "$@"; do
        if [[ -z $seen && $i == --vs ]]; then seen=1; continue; fi
        if [[ -z $seen ]]; then cmd_a+=("$i"); else cmd_b+=("$i"); fi
    done
    local as=() ac=() ak=() bs=() bc=() bk=() rc=() rw=()
    for ((r = 0; r < runs; r++)); do
        [[ -n ${prepare_a:-} ]] && eval "$prepare_a"
        rusage_once "${cmd_a[@]}"
        as+=("$m_s") ac+=("$m_cpu") ak+=("$m_kb")
        [[ -n ${prepare_b:-} ]] && eval "$prepare_b"
        rusage_once "${cmd_b[@]}"
        bs+=("$m_s") bc+=("$m_cpu") bk+=("$m_kb")
        rc+=("$(ratio "${ac[r]}" "$m_cpu")") rw+=("$(ratio "${as[r]}" "$m_s")")
    done
    a_s=$(median_of "${as[@]}") a_cpu=$(median_of "${ac[@]}") a_kb=$(median_of "${ak[@]}")
    b_s=$(median_of "${bs[@]}") b_cpu=$(median_of "${bc[@]}") b_kb=$(median_of "${bk[@]}")
    vs_cpu=$(median_of "${rc[@]}") vs_spread=$(spread_of "${rc[@]}") vs_wall=$(median_of "${rw[@]}")
    vs_kb=$(ratio "$a_kb" "$b_kb")
    local mb
    for i in a b; do
        local s=${i}_s c=${i}_cpu k=${i}_kb l=la
        [[ $i == b ]] && l=lb
        mb=$(awk -v k="${!k}" 'BEGIN { print k / 1024 }')
        printf '  %-34s %7.3f s wall %7.3f s CPU %7.1f MB\n' "${!l}" "${!s}" "${!c}" "$mb"
    done
    printf '  %-34s CPU %.3f (%s, %d Paare), Wand %.3f, Speicher %.3f\n' "$la / $lb" "$vs_cpu" \
        "$vs_spread" "$runs" "$vs_wall" "$vs_kb"
}

# photo_copies FOLDER N: a photo-like picture (soft patches of colour: blurred noise,
# stretched, with fine grain), 4000 x 3000, JPEG quality 90, about 4 MB as a camera's
# photo, as $tmp/photo.jpg and N times in FOLDER (foto0000.jpg, ...). Sets photo_kib.
photo_copies() {
    local folder=$1 count=$2 r i
    (
        cd "$tmp"
        vips gaussnoise big.v 4000 3000 --sigma 60 --mean 128
        vips gaussnoise grain.v 4000 3000 --sigma 6 --mean 0
        for r in 12 20; do
            vips gaussblur big.v "blur$r.v" "$r"
            vips linear "blur$r.v" "soft$r.v" 6 -- -640
            vips add "soft$r.v" grain.v "band$r.v"
        done
        vips bandjoin "band12.v band20.v soft12.v" colour.v
        vips cast colour.v "photo.jpg[Q=90]" uchar
        rm -f ./*.v
    )
    for ((i = 0; i < count; i++)); do cp "$tmp/photo.jpg" "$folder/foto$(printf %04d "$i").jpg"; done
    photo_kib=$(($(stat -c %s "$tmp/photo.jpg") / 1024))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else printf "-" }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "ok" : "VERFEHLT") }'; }
