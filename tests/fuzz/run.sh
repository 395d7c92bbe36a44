#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each one for a bounded time on a copy
# of its seed corpus. Exits non-zero when a target crashes or fails a check.
#   tests/fuzz/run.sh [SECONDS]      (default 10 per target)
# Environment: BUILD_DIR (default <repo>/build-fuzz), FUZZ_TARGETS (default all),
# FUZZ_JOBS for make (default 2).
set -eu

seconds=${1:-10}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
targets=${FUZZ_TARGETS:-"fuzz_linereader fuzz_project fuzz_wildcard fuzz_placeholders fuzz_codepage fuzz_escaper fuzz_options fuzz_patterns fuzz_media fuzz_fields fuzz_thumbs"}

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" \
    -DLINKWERK_FUZZ=ON -DBUILD_TESTING=OFF -DLINKWERK_BUILD_APP=OFF \
    -DLINKWERK_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target $targets

work=$(mktemp -d "${TMPDIR:-/tmp}/linkwerk-fuzz-run.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

failed=""
for t in $targets; do
    name=${t#fuzz_}
    corpus="$work/corpus-$name"
    mkdir -p "$corpus" "$work/artifacts-$name" "$work/tmp-$name"
    if [ -d "$here/corpus/$name" ]; then
        cp "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    # Music, photo, video and PDF files are made, not kept: the fixture scripts write the
    # seeds.
    if [ "$name" = media ]; then
        /usr/bin/python3 "$root/tests/support/make_media.py" --seeds "$corpus"
        /usr/bin/python3 "$root/tests/support/make_kinds.py" --seeds "$corpus"
    fi
    # Videos, BMP, HEIC and PDFs for the thumbnail maker, beside the pictures kept here.
    if [ "$name" = thumbs ]; then
        /usr/bin/python3 "$root/tests/support/make_kinds.py" --thumb-seeds "$corpus"
    fi
    echo "== $t: $seconds s"
    # A target that needs files makes them below TMPDIR: a crash leaves them in $work.
    if TMPDIR="$work/tmp-$name" "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$work/artifacts-$name/" "$corpus" >"$work/$name.log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
    else
        echo "!! $t failed; last lines of its log:"
        tail -n 40 "$work/$name.log"
        for a in "$work/artifacts-$name"/*; do
            [ -e "$a" ] || continue
            echo "!! input that fails: $(basename "$a") (hex follows)"
            od -A x -t x1z "$a" | head -n 20
        done
        failed="$failed $t"
    fi
done

if [ -n "$failed" ]; then
    echo "Fuzzing found failures in:$failed"
    exit 1
fi
echo "All fuzz targets ran without failure."
