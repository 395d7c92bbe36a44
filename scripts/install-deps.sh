#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Linkwerk needs from Debian 12's packages, as root or through sudo:
#   scripts/install-deps.sh build   compiler, CMake, the libraries and the fonts: what
#                                   building and starting the window need (scripts/run.sh)
#   scripts/install-deps.sh test    that and the test tools (scripts/test.sh, the default):
#                                   GoogleTest, Benchmark, clang for the fuzz targets, the
#                                   validators of the install check, a display server,
#                                   FAT and FUSE for the disk tests, and node with
#                                   html-validate for the check of the HTML template sets,
#                                   chromium with puppeteer-core and axe-core for the
#                                   browser tests of the sets, feedparser for their feeds
# At the end it says how many packages it installed.
set -euo pipefail
set_name=${1:-test}
build=(
    cmake make g++ pkgconf ccache
    qt6-base-dev qt6-translations-l10n libqt6svg6 libgl-dev
    libicu-dev libtag1-dev libexiv2-dev libvips-dev unicode-data
    libgdk-pixbuf-2.0-dev libjpeg-dev libpoppler-cpp-dev
    libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
    fonts-dejavu-core fonts-liberation2
)
test=(
    git
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    xvfb xauth time
    python3 python3-mutagen exiv2
    appstream desktop-file-utils shared-mime-info libxml2-utils groff-base mandoc man-db zsh
    dpkg-dev file ca-certificates
    fusefat dosfstools fuse
    libvips-tools imagemagick ffmpeg poppler-utils ffmpegthumbnailer
    chromium python3-feedparser
)
case $set_name in
    build) packages=("${build[@]}") ;;
    test)
        packages=("${build[@]}" "${test[@]}")
        # Node.js from Debian, unless a node with npm is there already (another source's
        # nodejs package brings its own npm and conflicts with Debian's).
        if ! command -v npm >/dev/null || ! command -v node >/dev/null; then
            packages+=(nodejs npm)
        fi
        ;;
    *)
        echo "usage: install-deps.sh [build|test]" >&2
        exit 2
        ;;
esac
html_validate=9.7.1 # the last release that runs on Debian 12's Node.js 18
# The browser tests drive Debian's chromium (no browser of their own) and check with axe-core.
browser_modules=(puppeteer-core@21.11.0 axe-core@4.10.3)

run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
installed() { dpkg-query -W -f='${db:Status-Abbrev}\n' 2>/dev/null | grep -c '^ii' || true; }
before=$(installed)
export DEBIAN_FRONTEND=noninteractive
run apt-get update -q
run apt-get install -y -q --no-install-recommends "${packages[@]}"
if [[ $set_name == test && $(html-validate --version 2>/dev/null) != *"$html_validate"* ]]; then
    run npm install --global --no-audit --no-fund --loglevel=error "html-validate@$html_validate"
fi
if [[ $set_name == test ]] && ! NODE_PATH=$(npm root --global) node -e \
    'require("puppeteer-core"); require("axe-core")' 2>/dev/null; then
    run env PUPPETEER_SKIP_DOWNLOAD=1 npm install --global --no-audit --no-fund \
        --loglevel=error "${browser_modules[@]}"
fi

# Every tool the build or a test calls must be here now: a missing one stops the set-up
# loudly.
missing=()
tools=(cmake g++ pkgconf fc-list)
[[ $set_name == test ]] && tools+=(clang xvfb-run appstreamcli desktop-file-validate
    update-mime-database xmllint groff mandoc man zsh python3 exiv2 node npm html-validate git clang-format
    ffmpeg ffprobe pdfinfo vips convert identify chromium)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -d /usr/share/fonts/truetype/dejavu ]] || missing+=(fonts-dejavu-core)
if [[ $set_name == test ]] && ! /usr/bin/python3 -c 'import mutagen' 2>/dev/null; then
    missing+=(python3-mutagen)
fi
if [[ $set_name == test ]] && ! /usr/bin/python3 -c 'import feedparser' 2>/dev/null; then
    missing+=(python3-feedparser)
fi
if [[ $set_name == test ]] && ! NODE_PATH=$(npm root --global) node -e \
    'require("puppeteer-core"); require("axe-core")' 2>/dev/null; then
    missing+=(puppeteer-core axe-core)
fi
if ((${#missing[@]})); then
    echo "install-deps.sh: missing after installation: ${missing[*]}" >&2
    exit 1
fi
echo "install-deps.sh $set_name: $(($(installed) - before)) packages installed" \
    "(${#packages[@]} named), $(installed) in all"
