#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Linkwerk needs to build, run and test, from Debian 12's packages: the
# validators of the install check, the fonts the window tests measure captions with, and
# node with html-validate for the check of the HTML template sets.
set -euo pipefail
packages=(
    cmake make g++ pkgconf ccache
    qt6-base-dev qt6-translations-l10n libqt6svg6 libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev libicu-dev libtag1-dev libexiv2-dev
    clang libclang-rt-14-dev
    xvfb xauth time
    python3 python3-mutagen exiv2
    appstream desktop-file-utils shared-mime-info libxml2-utils groff-base mandoc man-db zsh
    dpkg-dev file ca-certificates
    fonts-dejavu-core fonts-liberation2
    fusefat dosfstools fuse
    libvips-dev libvips-tools imagemagick libgdk-pixbuf-2.0-dev libjpeg-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libpoppler-cpp-dev
    ffmpeg poppler-utils ffmpegthumbnailer
)
# Node.js from Debian, unless a node with npm is there already (another source's nodejs
# package brings its own npm and conflicts with Debian's).
if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
    packages+=(nodejs npm)
fi
html_validate=9.7.1 # the last release that runs on Debian 12's Node.js 18

run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
run apt-get update -q
run apt-get install -y -q --no-install-recommends "${packages[@]}"
if [[ $(html-validate --version 2>/dev/null) != *"$html_validate"* ]]; then
    run npm install --global --no-audit --no-fund --loglevel=error "html-validate@$html_validate"
fi

# Every tool a test calls must be here now: a missing one stops the set-up loudly.
missing=()
for tool in cmake g++ clang xvfb-run appstreamcli desktop-file-validate update-mime-database \
    xmllint groff mandoc man zsh python3 exiv2 node npm html-validate fc-list \
    ffmpeg ffprobe pdfinfo vips convert identify; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -d /usr/share/fonts/truetype/dejavu ]] || missing+=(fonts-dejavu-core)
/usr/bin/python3 -c 'import mutagen' 2>/dev/null || missing+=(python3-mutagen)
if ((${#missing[@]})); then
    echo "install-deps.sh: missing after installation: ${missing[*]}" >&2
    exit 1
fi
