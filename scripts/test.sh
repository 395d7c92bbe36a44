#!/usr/bin/env bash
# Installs the dependencies, builds Linkwerk with warnings as errors and with
# AddressSanitizer and UndefinedBehaviorSanitizer, gives each fuzz target a short run on
# its seed corpus, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DLINKWERK_WERROR=ON -DLINKWERK_SANITIZE=ON
cmake --build build-test -j"$(nproc)"
if [ -f tests/fuzz/run.sh ]; then
    bash tests/fuzz/run.sh "${FUZZ_SECONDS:-10}"
fi
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
