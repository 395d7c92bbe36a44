#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sets "Podcast-Feed (RSS)" and "Sitemap (XML)" read back as feed readers and search
# engines read them: well-formed XML (xmllint), a feed feedparser reads without complaint
# (no bozo) whose every enclosure's address lies beneath the base address and names its
# file, with length, type, date, duration and the title and artist from the tags; a
# sitemap whose every <loc> does the same. Without a base address both sets stop with a
# message naming the setting.
#
#   tests/presets/feeds.sh LINKWERK WORK_DIR
set -euo pipefail
linkwerk=$1
work=$2
# Debian's python3, which holds python3-feedparser and python3-mutagen.
python=/usr/bin/python3
for tool in xmllint $python; do
    command -v "$tool" >/dev/null || { echo "FEHLER: $tool fehlt (scripts/install-deps.sh)"; exit 1; }
done
$python -c 'import feedparser, mutagen' || { echo "FEHLER: python3-feedparser fehlt"; exit 1; }

rm -rf "$work"
mkdir -p "$work/pod/Live & <1>" "$work/site/Über uns"
# Short tracks, names that a URL must encode (blank, '&', '<', '#', '%', umlauts), one
# tagged with title and artist.
$python - "$work/pod" <<'PY'
import sys, wave
from mutagen.wave import WAVE
from mutagen.id3 import TIT2, TPE1
root = sys.argv[1]
for i, name in enumerate(["Track 01.wav", "#2 50% Grüße.wav", "Live & <1>/a&b.wav"]):
    w = wave.open("%s/%s" % (root, name), "wb")
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(b"\0\0" * 8000 * (2 + 61 * i))
    w.close()
tagged = WAVE("%s/Track 01.wav" % root)
tagged.add_tags()
tagged.tags.add(TIT2(encoding=3, text="Erste Folge & mehr"))
tagged.tags.add(TPE1(encoding=3, text="Die Sprecherin"))
tagged.save()
PY
for name in index.html 'Über uns/kontakt & mehr.html' 'a b.html'; do
    echo '<!DOCTYPE html><title>x</title>' >"$work/site/$name"
done
base_encoded='https://www.example.com/mein%20podcast/'

failed=0
# Without a base address: exit 1, the setting named, nothing written.
for preset in podcast-feed-rss sitemap-xml; do
    if "$linkwerk" generate --preset "$preset" --folder "$work/pod" --filter '*.wav' \
        --output "$work/ohne.xml" --quiet 2>"$work/message"; then
        echo "FEHLER $preset: ohne Basisadresse generiert"; failed=1
    elif ! grep -q 'Basisadresse' "$work/message" || [[ -e $work/ohne.xml ]]; then
        echo "FEHLER $preset: Meldung ohne die Einstellung: $(cat "$work/message")"; failed=1
    else
        echo "ok   $preset: ohne Basisadresse angehalten"
    fi
done

"$linkwerk" generate --preset podcast-feed-rss --folder "$work/pod" --filter '*.wav' \
    --recursive --base-url "$base_encoded" --output "$work/pod/feed.xml" --quiet
"$linkwerk" generate --preset sitemap-xml --folder "$work/site" --filter '*.html' \
    --recursive --base-url "https://www.example.com/" --output "$work/site/sitemap.xml" --quiet
xmllint --noout "$work/pod/feed.xml" "$work/site/sitemap.xml" || failed=1

$python - "$work" "$base_encoded" <<'PY' || failed=1
import os, re, sys, urllib.parse, xml.etree.ElementTree as ET
import feedparser
work, base = sys.argv[1], sys.argv[2]
bad = 0
def check(ok, what):
    global bad
    print(("ok   " if ok else "FEHLER ") + what)
    bad += not ok
def file_of(url, base, root):
    """The file beneath root that url names, or None when it lies outside base."""
    if not url.startswith(base):
        return None
    rest = url[len(base):]
    if any(c in rest for c in " &<>#?\"'"):
        return None  # not encoded as a URL must be
    return os.path.join(root, urllib.parse.unquote(rest))

feed = feedparser.parse(os.path.join(work, "pod/feed.xml"))
check(not feed.bozo, "Feed ohne bozo %s" % (feed.get("bozo_exception") or ""))
check(feed.feed.get("title") == "pod", "Kanal heißt wie der Ordner: %r" % feed.feed.get("title"))
check(len(feed.entries) == 3, "3 Folgen: %d" % len(feed.entries))
for entry in feed.entries:
    enclosure = entry.enclosures[0]
    path = file_of(enclosure.href, base, os.path.join(work, "pod"))
    check(path is not None and os.path.isfile(path),
          "%s: %s führt zur Datei" % (entry.title, enclosure.href))
    if path and os.path.isfile(path):
        check(int(enclosure.length) == os.path.getsize(path), "%s: length" % entry.title)
    check(enclosure.type == "audio/wav", "%s: type %s" % (entry.title, enclosure.type))
    check(entry.id == enclosure.href, "%s: guid" % entry.title)
    check(entry.get("published_parsed") is not None, "%s: pubDate %s" % (entry.title, entry.get("published")))
    check(re.fullmatch(r"\d\d:\d\d:\d\d", entry.get("itunes_duration", "")) is not None,
          "%s: itunes:duration %s" % (entry.title, entry.get("itunes_duration")))
first = [e for e in feed.entries if e.enclosures[0].href.endswith("Track%2001.wav")]
check(bool(first) and first[0].title == "Erste Folge & mehr" and first[0].get("author") == "Die Sprecherin",
      "Titel und Interpret aus den Angaben: %r" % [(e.title, e.get("author")) for e in first])
long = [e for e in feed.entries if "a%26b.wav" in e.enclosures[0].href]
check(bool(long) and long[0].get("itunes_duration") == "00:02:04", "Dauer 00:02:04")

ns = {"s": "http://www.sitemaps.org/schemas/sitemap/0.9"}
urls = ET.parse(os.path.join(work, "site/sitemap.xml")).getroot().findall("s:url", ns)
check(len(urls) == 3, "Sitemap: 3 Adressen: %d" % len(urls))
for url in urls:
    loc = url.find("s:loc", ns).text
    path = file_of(loc, "https://www.example.com/", os.path.join(work, "site"))
    check(path is not None and os.path.isfile(path), "Sitemap: %s führt zur Datei" % loc)
    check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", url.find("s:lastmod", ns).text) is not None,
          "Sitemap: lastmod")
sys.exit(1 if bad else 0)
PY
exit $failed
