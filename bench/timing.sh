# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the benchmark scripts (sourced; they set $tmp and $runs first).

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
