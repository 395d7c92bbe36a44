#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the dependencies, checks that every source is laid out as .clang-format says,
# builds Linkwerk with warnings as errors and with
# AddressSanitizer and UndefinedBehaviorSanitizer, gives each fuzz target a short run on
# its seed corpus, runs every test, and builds the Release configuration (tests and
# benchmarks included) with warnings as errors. Fails when a test did not run or was
# skipped. Run as root or as a user who may use sudo: the tests with the label "root"
# (they mount file systems and make files of other users) then run through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
# Every source laid out as .clang-format says (checked where the tree is a git checkout).
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror
fi
jobs=$(nproc)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DLINKWERK_WERROR=ON -DLINKWERK_SANITIZE=ON \
    "${launcher[@]}"
cmake --build build-test -j"$jobs"
if [ -f tests/fuzz/run.sh ]; then
    bash tests/fuzz/run.sh "${FUZZ_SECONDS:-10}"
fi
log=build-test/ctest.log
set +e
if [ "$(id -u)" -eq 0 ]; then
    ctest --test-dir build-test --output-on-failure -j"$jobs" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
else
    ctest --test-dir build-test --output-on-failure -j"$jobs" -LE '^root$' 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    echo "test.sh: the tests that need root, through sudo:"
    sudo ctest --test-dir build-test --output-on-failure -j"$jobs" -L '^root$' 2>&1 |
        tee -a "$log"
    root_status=${PIPESTATUS[0]}
    # What root's run left in the build tree stays the caller's.
    sudo chown -R "$(id -u):$(id -g)" build-test
    [ "$status" -ne 0 ] || status=$root_status
fi
set -e
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
# A test that skips is a test that did not run: name it and fail.
if grep -E 'Not Run|\*\*\*Skipped|\[  SKIPPED \]|No tests were found' "$log"; then
    echo "test.sh: the tests above did not run" >&2
    exit 1
fi
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLINKWERK_WERROR=ON -DBUILD_TESTING=ON \
    -DLINKWERK_BUILD_BENCH=ON "${launcher[@]}"
cmake --build build-release -j"$jobs"
