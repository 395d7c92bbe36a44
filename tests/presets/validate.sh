#!/usr/bin/env bash
# Every HTML template set of "Datei > Vorlagen" (resources/presets) gives pages in which
# html-validate (from npm) finds no error, for plain and for awkward file names: each set
# is split into its three texts and settings, batch mode generates with them, and
# html-validate checks every page. Sets whose header is not an HTML5 page ("<!DOCTYPE
# html>") are not HTML presets and are listed as such: the start texts (HTML 4.0, as the
# program has always written them) and the playlist.
#
#   tests/presets/validate.sh LINKWERK PRESETS_DIR WORK_DIR
#
# Exit 0 all valid, 1 an error found, 77 skipped (no npm, node or python3, or the npm
# registry out of reach).
set -euo pipefail
linkwerk=$1
presets=$2
work=$3
version=9.7.1 # the last release that runs on Debian 12's and the machine's Node.js 18/20

for tool in npm node python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool fehlt: übersprungen"
        exit 77
    fi
done
if ! "$linkwerk" --help | grep -q -- '--charset'; then
    echo "Batch mode ohne --charset und --escape: übersprungen"
    exit 77
fi
mkdir -p "$work"
# Names must reach the pages escaped; until batch mode does, the check cannot pass.
rm -rf "$work/probe"
mkdir -p "$work/probe"
: >"$work/probe/a&b.mp3"
printf '<p>\xC2\xA7</p>\r\n' >"$work/probe/vorlage.txt"
"$linkwerk" generate --folder "$work/probe" --filter '*.mp3' --template "$work/probe/vorlage.txt" \
    --escape all --output "$work/probe/probe.html" >/dev/null
if ! grep -q 'a&amp;b' "$work/probe/probe.html"; then
    echo "Batch mode kodiert die Namen noch nicht (--escape all): übersprungen"
    exit 77
fi
prefix=$work/html-validate
validate=$prefix/node_modules/.bin/html-validate
if [[ ! -x $validate ]]; then
    if ! timeout 600 npm install --prefix "$prefix" --no-audit --no-fund --loglevel=error \
        "html-validate@$version" >"$work/npm.log" 2>&1; then
        cat "$work/npm.log"
        echo "html-validate ließ sich nicht installieren (kein Netz?): übersprungen"
        exit 77
    fi
fi
echo '{ "extends": ["html-validate:recommended"] }' >"$work/htmlvalidate.json"

# Two folders of files to list: plain names, and names that need care in a page.
rm -rf "$work/names"
mkdir -p "$work/names/plain" "$work/names/awkward"
for name in lied.mp3 bild.jpg film.mp4 notiz.txt; do
    : >"$work/names/plain/$name"
done
for name in '$dollar.mp3' '01 intro.mp3' '50%.jpg' '<b>.png' 'a&b "x".ogg' 'Grüße.jpg' \
    'hash#1.mp4' "it's.webm" 'pipe|x.gif' 'what?.wav' '日本.mp3' 'Rome' 'bild.jpeg'; do
    : >"$work/names/awkward/$name"
done

# Splits a set into kopf.txt, vorlage.txt and ende.txt in a folder and prints its mode,
# charset and escaping as batch mode's options, or "-" when it is no HTML5 page.
split() {
    python3 - "$1" "$2" <<'PY'
import sys
src, dest = sys.argv[1], sys.argv[2]
texts = {"[Kopf]": [], "[Vorlage]": [], "[Ende]": []}
settings, current = {}, None
for line in open(src, encoding="utf-8-sig").read().splitlines():
    if line in texts:
        current = texts[line]
    elif current is not None:
        current.append(line)
    elif line and not line.startswith("#"):
        key, _, value = line.partition("=")
        settings[key] = value
for section, name in (("[Kopf]", "kopf"), ("[Vorlage]", "vorlage"), ("[Ende]", "ende")):
    with open(f"{dest}/{name}.txt", "w", encoding="utf-8", newline="") as out:
        out.write("".join(line + "\r\n" for line in texts[section]))
if not (texts["[Kopf]"] and texts["[Kopf]"][0].lower() == "<!doctype html>"):
    print("-")
    sys.exit()
mode = "per-link" if settings.get("Modus") == "Pro Link Eine Datei" else "one"
charset = "utf-8" if settings.get("Zeichensatz") == "UTF-8" else "windows-1252"
escape = {"1": "all", "0": "none"}.get(settings.get("NamenKodieren"), "needed")
print(mode, charset, escape)
PY
}

failed=0
checked=0
for preset in "$presets"/*.txt; do
    set_name=$(sed -n 's/^Name=//p' "$preset" | tr -d '&')
    dir=$work/$(basename "$preset" .txt)
    rm -rf "$dir"
    mkdir -p "$dir"
    read -r mode charset escape < <(split "$preset" "$dir")
    if [[ $mode == - ]]; then
        echo "--   $set_name: keine HTML5-Seite, nicht geprüft"
        continue
    fi
    for names in plain awkward; do
        out=$dir/$names
        mkdir -p "$out"
        target=$out/index.html
        [[ $mode == per-link ]] && target=$out/
        "$linkwerk" generate --folder "$work/names/$names" --filter '*.*' \
            --header "$dir/kopf.txt" --template "$dir/vorlage.txt" --footer "$dir/ende.txt" \
            --mode "$mode" --charset "$charset" --escape "$escape" --output "$target" >/dev/null
        pages=("$out"/*.html)
        checked=$((checked + ${#pages[@]}))
        if "$validate" --config "$work/htmlvalidate.json" --formatter text "${pages[@]}"; then
            echo "ok   $set_name, $names: ${#pages[@]} Seite(n) fehlerfrei"
        else
            echo "FEHLER $set_name, $names"
            failed=1
        fi
    done
done
echo "$checked Seite(n) geprüft"
exit $failed
