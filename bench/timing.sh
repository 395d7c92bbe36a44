# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the benchmark scripts, sourced after they set $here (their own folder).

# bench_setup NAME DEFAULT_N [BUILD-FOLDER]: the build measured ($build, a Release build:
# build-rel beside the sources unless named), $linkwerk in it, $n (N, else DEFAULT_N),
# $runs (R, else 3), and a scratch folder $tmp removed at exit.
bench_setup() {
    if [[ -n ${3:-} ]]; then build=$(cd "$3" && pwd); else build=$(cd "$here/../build-rel" && pwd); fi
    linkwerk=$build/linkwerk
    n=${N:-$2}
    runs=${R:-3}
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/lw-$1-XXXXXX")
    trap 'rm -rf "$tmp"' EXIT
}

# best_of COMMAND...: "wall cpu" (seconds) of the run with the least CPU time of $runs
# runs, after one untimed run that warms the caches.
best_of() {
    local line best=""
    "$@" >/dev/null
    for ((r = 0; r < runs; r++)); do
        /usr/bin/time -o "$tmp/time" -f '%e %U %S' "$@" >/dev/null
        line=$(awk '{printf "%.2f %.2f", $1, $2 + $3}' "$tmp/time")
        if [[ -z $best ]] || awk -v a="$line" -v b="$best" 'BEGIN{split(a,x);split(b,y);exit !(x[2]<y[2])}'; then
            best=$line
        fi
    done
    echo "$best"
}

# The scripts that set $tmp and $runs themselves use these two and timed:

# timed LABEL COMMAND...: the run of $runs with the least CPU time (user+sys; the machine
# is shared and its wall times swing), with that run's wall time and peak memory. Sets
# best_s, best_cpu and best_kb and prints them. $prepare (if set) runs untimed before
# each run. The command's stdout lands in $tmp/stdout.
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
        if [[ -z $best_s ]] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then
            best_s=$s best_cpu=$cpu best_kb=$kb
        fi
    done
    printf '  %-34s %7.3f s wall %7.2f s CPU %7.1f MB\n' "$label" "$best_s" "$best_cpu" \
        "$(awk -v k="$best_kb" 'BEGIN { print k / 1024 }')"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "ok" : "VERFEHLT") }'; }
