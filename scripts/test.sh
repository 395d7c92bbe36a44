#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the dependencies, builds Linkwerk with warnings as errors and with
# AddressSanitizer and UndefinedBehaviorSanitizer, gives each fuzz target a short run on
# its seed corpus, runs every test, and builds the Release configuration (benchmarks
# included) with warnings as errors. Fails when a test did not run or was skipped.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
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
ctest --test-dir build-test --output-on-failure -j"$jobs" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
    exit "$status"
fi
# A test that skips is a test that did not run: name it and fail.
if grep -E 'Not Run|\*\*\*Skipped|\[  SKIPPED \]' "$log"; then
    echo "test.sh: the tests above did not run" >&2
    exit 1
fi
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLINKWERK_WERROR=ON -DBUILD_TESTING=OFF \
    -DLINKWERK_BUILD_BENCH=ON "${launcher[@]}"
cmake --build build-release -j"$jobs"
