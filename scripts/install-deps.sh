#!/usr/bin/env bash
# Installs what Linkwerk needs to build, run and test, from Debian 12's packages: the
# validators of the install check, and dpkg-dev for `cpack -G DEB`, included.
set -euo pipefail
packages=(
    cmake make g++ pkgconf
    qt6-base-dev qt6-translations-l10n libqt6svg6 libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libicu-dev
    clang libclang-rt-14-dev
    xvfb xauth time
    python3
    appstream desktop-file-utils shared-mime-info libxml2-utils groff-base mandoc zsh
    dpkg-dev file
    fonts-liberation2
    fusefat dosfstools fuse
)
run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
run apt-get update -q
run apt-get install -y -q --no-install-recommends "${packages[@]}"
