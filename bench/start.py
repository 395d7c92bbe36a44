#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Window start to first paint: linkwerk's main window against a bare Qt 6 window that
shows one QLabel (window_start bare). Each sample starts the program STARTS times in a row
(so that a sample takes 0.3 s or more); the two programs take turns, sample by sample.
Prints the medians of CPU (user+system, from wait4's rusage in microseconds) and wall
time per start, and their ratio.

    python3 bench/start.py [BUILD-FOLDER]   (default build-rel; env SAMPLES, STARTS)
"""
import os
import statistics
import sys
import time

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build-rel")
program = os.path.join(build, "bench", "window_start")
samples = int(os.environ.get("SAMPLES", "11"))
starts = int(os.environ.get("STARTS", "5"))
env = dict(os.environ)
env.setdefault("QT_QPA_PLATFORM", "offscreen")


def one(args):
    cpu = 0.0
    begin = time.perf_counter()
    for _ in range(starts):
        pid = os.posix_spawn(program, [program] + args, env)
        _, status, usage = os.wait4(pid, 0)
        if status != 0:
            sys.exit(f"{args}: exit status {status}")
        cpu += usage.ru_utime + usage.ru_stime
    return cpu / starts, (time.perf_counter() - begin) / starts


runs = {"bare": [], "linkwerk": []}
one(["bare"]), one([])  # warm the caches
for _ in range(samples):
    runs["bare"].append(one(["bare"]))
    runs["linkwerk"].append(one([]))
median = {k: (statistics.median(c for c, _ in v), statistics.median(w for _, w in v))
          for k, v in runs.items()}
for k, (cpu, wall) in median.items():
    print(f"{k:9s} cpu {cpu * 1000:7.1f} ms  wall {wall * 1000:7.1f} ms  (median of {samples}, per start)")
print(f"ratio     cpu {median['linkwerk'][0] / median['bare'][0]:.2f}x  "
      f"wall {median['linkwerk'][1] / median['bare'][1]:.2f}x")
