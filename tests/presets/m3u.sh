#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The playlist set ("Wiedergabeliste (M3U)") read back as a player reads extended M3U:
# "#EXTM3U" first, then for every file an "#EXTINF:<Sekunden>,<Anzeige>" line and a line
# with its path, which must name the listed file from where the playlist lies. Names that
# a playlist could misread (a leading '#', a colon, '&', quotes, umlauts) are among them;
# the files carry no tags, so each entry shows its name without extension.
#
#   tests/presets/m3u.sh LINKWERK WORK_DIR
set -euo pipefail
linkwerk=$1
work=$2
command -v python3 >/dev/null || { echo "FEHLER: python3 fehlt"; exit 1; }

rm -rf "$work"
mkdir -p "$work/musik/Live & <1>" "$work/listen"
for name in 'lied.mp3' '#1 intro.mp3' 'a:b.mp3' 'a&b "x".ogg' 'Grüße.flac' '50%.mp3' \
    'Live & <1>/#2 zugabe.mp3'; do
    : >"$work/musik/$name"
done

check() { # PLAYLIST EXPECTED_ENTRIES
    python3 - "$1" "$2" <<'PY'
import os, re, sys
path, expected = sys.argv[1], int(sys.argv[2])
lines = [l.rstrip("\r") for l in open(path, encoding="utf-8").read().split("\n")]
lines = [l for l in lines if l.strip()]
assert lines and lines[0] == "#EXTM3U", "erste Zeile ist nicht #EXTM3U: %r" % lines[:1]
entries, info = [], None
for line in lines[1:]:
    if line.startswith("#"):
        m = re.fullmatch(r"#EXTINF:(-?\d+),(.+)", line)
        assert m, "keine #EXTINF-Zeile: %r" % line
        assert info is None, "zwei #EXTINF-Zeilen ohne Pfad dazwischen"
        info = (int(m.group(1)), m.group(2))
        continue
    assert info is not None, "Pfad ohne #EXTINF davor: %r" % line
    file = os.path.join(os.path.dirname(path), line)
    assert os.path.isfile(file), "Pfad nennt keine Datei: %r" % line
    stem = os.path.splitext(os.path.basename(line))[0]
    assert info == (-1, stem), "Anzeige %r, erwartet (-1, %r)" % (info, stem)
    entries.append(line)
    info = None
assert info is None, "#EXTINF am Ende ohne Pfad"
assert len(entries) == expected, "%d Einträge, erwartet %d" % (len(entries), expected)
print("ok   %s: %d Einträge" % (os.path.basename(path), len(entries)))
PY
}

# The playlist beside the files, and one elsewhere with the subfolders.
"$linkwerk" generate --preset wiedergabeliste-m3u --folder "$work/musik" --filter '*.*' \
    --output "$work/musik/liste.m3u8" --quiet
check "$work/musik/liste.m3u8" 6
"$linkwerk" generate --preset wiedergabeliste-m3u --folder "$work/musik" --filter '*.*' \
    --recursive --output "$work/listen/alles.m3u8" --quiet
check "$work/listen/alles.m3u8" 8
