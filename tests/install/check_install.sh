#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary prefix and checks what desktops, shells and
# package tools read from it: the man page, the completions, the AppStream metainfo, the
# MIME type, the .desktop file and the icons; and that the installed `linkwerk` runs batch
# mode without loading Qt and finds its window program.
#
#   check_install.sh BUILD_DIR WITH_WINDOW(0|1)
set -euo pipefail
export LC_ALL=C.UTF-8

build=$1
with_window=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/linkwerk-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
share=$prefix/share
failed=0

fail() {
    echo "FEHLER: $*" >&2
    failed=1
}
# expect_empty WHAT TEXT: TEXT is what a validator said; anything at all is a failure.
expect_empty() {
    [[ -z $2 ]] || fail "$1: $2"
}

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
    cat "$tmp/install.log" >&2
    exit 1
}

# --- the program --------------------------------------------------------------------
# The release history (debian/changelog) gives the version and date of the release.
changelog=$(dirname "$0")/../../debian/changelog
version=$(sed -n '1s/^linkwerk (\([^)]*\)).*/\1/p' "$changelog")
release_date=$(date -u -d "$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)" +%F)
lw=$prefix/bin/linkwerk
[[ $("$lw" --version) == "Linkwerk $version" ]] || fail "linkwerk --version: $("$lw" --version), changelog: $version"
mkdir "$tmp/leer"
for args in "--version" "--help" "generate --output - --quiet"; do
    # shellcheck disable=SC2086
    qt=$(cd "$tmp/leer" && LD_DEBUG=libs "$lw" $args 2>&1 >/dev/null |
        grep -iE 'libqt|libtag|libexiv2|libav|libswscale|libpoppler|linkwerk-(media|video|pdf)' ||
        true)
    expect_empty "linkwerk $args lädt Qt, TagLib, Exiv2, FFmpeg oder poppler" "$qt"
done
# The parts for music tags and photo facts, videos and PDFs lie in the package's library
# folder.
for name in media video pdf; do
    part=$(find "$prefix" -name "linkwerk-$name.so")
    [[ -n $part ]] || fail "linkwerk-$name.so nicht installiert"
done
if [[ $with_window == 1 ]]; then
    # The window program is found from the installed `linkwerk`; a platform Qt cannot
    # load ends it with a message and exit code 1.
    set +e
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=keine-solche-plattform \
        "$lw" "$tmp/x.PRJ" 2>&1)
    rc=$?
    set -e
    [[ $rc == 1 && $out == *"das Fenster lässt sich nicht öffnen"* ]] ||
        fail "Fensterprogramm nicht gestartet (Rückgabewert $rc): $out"
    [[ -f $share/doc/linkwerk/help/index.html ]] || fail "Hilfeseiten fehlen"
fi

# --- man page -----------------------------------------------------------------------
man=$share/man/man1/linkwerk.1.gz
if [[ -f $man ]]; then
    expect_empty "groff -ww" "$(zcat "$man" | groff -ww -man -Tutf8 -z 2>&1)"
    if command -v mandoc >/dev/null; then
        expect_empty "mandoc -T lint" "$(zcat "$man" | mandoc -T lint 2>&1)"
    fi
    if command -v man >/dev/null; then
        expect_empty "man -l" "$(MANWIDTH=80 man -l "$man" 2>&1 >/dev/null)"
        expect_empty "man -l (C locale)" "$(LC_ALL=C MANWIDTH=80 man -l "$man" 2>&1 >/dev/null)"
    fi
    # Every option of --help is in the man page.
    text=$(zcat "$man" | groff -man -Tutf8 2>/dev/null | sed 's/\x08.//g')
    for option in $("$lw" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
        grep -qF -- "$option" <<<"$text" || fail "man page lacks $option"
    done
else
    fail "man page missing: $man"
fi

# --- completions --------------------------------------------------------------------
bash_comp=$share/bash-completion/completions/linkwerk
if bash -n "$bash_comp"; then
    mkdir -p "$tmp/c/alben" && touch "$tmp/c/liste.txt" "$tmp/c/site.PRJ"
    # complete WORD...: the words a user typed, the last one being completed.
    got=$(
        cd "$tmp/c" && bash --norc --noprofile -c '
            source "$1"
            complete_words() {
                COMP_WORDS=("$@")
                COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
                COMPREPLY=()
                _linkwerk
                echo "$* => ${COMPREPLY[*]}"
            }
            complete_words linkwerk gen
            complete_words linkwerk generate --mo
            complete_words linkwerk generate --mode ""
            complete_words linkwerk generate --mode = p
            complete_words linkwerk generate --folder ""
            complete_words linkwerk generate -q --pro
            complete_words linkwerk frob --mo
            complete_words linkwerk generate --preset bilder
        ' _ "$bash_comp" 2>&1
    )
    want='linkwerk gen => generate
linkwerk generate --mo => --mode
linkwerk generate --mode  => one per-link
linkwerk generate --mode = p => per-link
linkwerk generate --folder  => alben
linkwerk generate -q --pro => --project
linkwerk frob --mo => 
linkwerk generate --preset bilder => bildergalerie bildergalerie-seiten'
    [[ $got == "$want" ]] || fail "bash-Vervollständigung:
$got
erwartet:
$want"
else
    fail "bash -n $bash_comp"
fi
zsh_comp=$share/zsh/vendor-completions/_linkwerk
[[ -f $zsh_comp ]] || fail "zsh completion missing"
if command -v zsh >/dev/null; then
    zsh -n "$zsh_comp" || fail "zsh -n $zsh_comp"
fi

if [[ $with_window == 1 ]]; then
    # --- desktop integration ------------------------------------------------------------
    metainfo=$share/metainfo/com.example.linkwerk.metainfo.xml
    appstreamcli validate --pedantic --no-net "$metainfo" >"$tmp/as.log" 2>&1 ||
        fail "appstreamcli validate --pedantic: $(cat "$tmp/as.log")"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
        fail "metainfo ohne project_license"
    # The release in the metainfo is the newest entry of the changelog.
    release=$(grep -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | head -n 1)
    [[ $release == "<release version=\"$version\" date=\"$release_date\"" ]] ||
        fail "metainfo: $release, changelog: $version vom $release_date"

    desktop=$share/applications/linkwerk.desktop
    expect_empty "desktop-file-validate" "$(desktop-file-validate "$desktop" 2>&1)"
    grep -q '^Exec=linkwerk %F$' "$desktop" || fail ".desktop ohne %F"

    mime=$share/mime/packages/linkwerk.xml
    xmllint --noout "$mime" || fail "xmllint $mime"
    mkdir -p "$tmp/mime/packages"
    cp "$mime" "$tmp/mime/packages/"
    update-mime-database "$tmp/mime" >"$tmp/mime.log" 2>&1 || fail "update-mime-database: $(cat "$tmp/mime.log")"
    for glob in '50:application/x-linkwerk-project:\*\.prj$' \
        '50:application/x-linkwerk-project:\*\.PRJ:cs$'; do
        grep -q "$glob" "$tmp/mime/globs2" || fail "MIME-Muster fehlt: $glob"
    done
    grep -q '^MimeType=application/x-linkwerk-project;$' "$desktop" || fail ".desktop ohne MimeType"

    for size in 16 22 24 32 48 64 128 256; do
        icon=$share/icons/hicolor/${size}x${size}/apps/linkwerk.png
        if [[ -f $icon ]]; then
            # PNG width and height: big-endian at bytes 16 and 20.
            read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$icon")
            w=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
            h=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
            [[ $w == "$size" && $h == "$size" ]] || fail "$icon ist ${w}x$h"
        else
            fail "icon missing: $icon"
        fi
    done
    xmllint --noout "$share/icons/hicolor/scalable/apps/linkwerk.svg" || fail "scalable icon"
fi

[[ -f $share/doc/linkwerk/copyright && -f $share/doc/linkwerk/changelog.gz ]] ||
    fail "copyright or changelog missing"
# The copyright file is machine-readable (DEP-5) and names the licence of every file.
copyright=$share/doc/linkwerk/copyright
[[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "copyright: not DEP-5"
grep -q '^License: GPL-3+$' "$copyright" || fail "copyright names no licence"
[[ $(grep -c '^Files: ' "$copyright") -ge 1 ]] || fail "copyright without a Files paragraph"
zcat "$share/doc/linkwerk/changelog.gz" | head -n 1 | grep -qF "linkwerk ($version)" ||
    fail "installed changelog is not the release history"

exit $failed
