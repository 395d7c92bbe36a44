#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The cost of links that spell every byte outside ASCII as %XX ("Nötige Zeichen"): one
# page of N names (default 100,000), half of them with umlauts, start settings
# (Windows-1252, the default template), written by two linkwerk programs in turn. CPU
# time (user + sys) from each run's rusage in microseconds, medians of R runs (default
# 11), wall time beside. Target: AFTER at most 5 % more CPU than BEFORE.
#
#   bench/umlaut_links.sh BEFORE AFTER   (two linkwerk programs, Release builds)
set -euo pipefail
export LC_ALL=C
before=$(realpath "$1") after=$(realpath "$2")
n=${N:-100000}
runs=${R:-11}
base=${TMPDIR:-/tmp}
[[ $(stat -f -c %T /dev/shm 2>/dev/null) == tmpfs && -w /dev/shm ]] && base=/dev/shm
tmp=$(mktemp -d "$base/linkwerk-umlauts.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/in"
python3 - "$tmp/in" "$n" "$before" "$after" "$runs" <<'PY'
import os, statistics, sys, time
folder, n, before, after, runs = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
for i in range(n):
    name = ("Grüße Überall %06d.mp3" if i % 2 else "track number %06d.mp3") % i
    open(os.path.join(folder, name), "wb").close()

def run(program, out):
    args = [program, "generate", "--folder", folder, "--filter", "*.mp3", "--output", out, "-q"]
    t0 = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        os.execv(program, args)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    assert os.waitstatus_to_exitcode(status) == 0, args
    return usage.ru_utime + usage.ru_stime, wall

results = {before: [], after: []}
for p in (before, after):  # warm the caches
    run(p, os.path.join(folder, "..", "warm.html"))
for r in range(runs):
    order = (before, after) if r % 2 == 0 else (after, before)
    for p in order:
        results[p].append(run(p, os.path.join(folder, "..", "page.html")))
cpu = {p: statistics.median(c for c, _ in results[p]) for p in results}
wall = {p: statistics.median(w for _, w in results[p]) for p in results}
print("%d names, half with umlauts, one page, %d runs each, interleaved (medians):" % (n, runs))
print("  before %8.3f s CPU %8.3f s wall   %s" % (cpu[before], wall[before], before))
print("  after  %8.3f s CPU %8.3f s wall   %s" % (cpu[after], wall[after], after))
ratio = cpu[after] / cpu[before]
print("  after/before CPU: %.3f (target <= 1.05)" % ratio)
sys.exit(0 if ratio <= 1.05 else 1)
PY
