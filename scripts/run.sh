#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and starting need (not the test tools), builds Linkwerk and
# starts its window. Run as root or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLINKWERK_BUILD_BENCH=OFF \
    "${launcher[@]}"
cmake --build build -j"$(nproc)"
exec ./build/linkwerk "$@"
