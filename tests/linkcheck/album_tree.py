#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small tree of album folders through batch mode, every link read as a browser does.

    album_tree.py LINKWERK

The tree is generated with and without "--recursive", in both modes, with the output
beside the music and elsewhere, with names inserted as they are and escaped. Every link of every page, first and last included, must
reach the file or page it stands for: names and pages are written relative to the page
that holds them.

The photos of the tree (real PNG files) are also made into a gallery with pages: the set
"Seite pro Datei" per link into the output folder, then the set "Bildergalerie mit Seiten"
as index.html into the same folder, with both ways of naming pages, and the plain
"Bildergalerie" beside them, whose thumbnails open the photos' web copies. Each thumbnail of the
gallery must open the page the per-link run wrote for its photo, and every link of those
pages ("Start" and the home address included, from subfolders too) must reach its target.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkcheck  # noqa: E402

HOME = "https://example.org/"

# Files of the tree; the hidden folder is never listed.
FILES = ["top.mp3", "Album 1/01 Intro.mp3", "Album 1/02 Lied.mp3", "Album 10/x.mp3",
         "Album 2/01.mp3", "Album 2/Bonus/b.mp3", ".versteckt/h.mp3", "Album 1/cover.jpg"]
# Photos, as real pictures; "cover.jpg" above is none and so gets no thumbnail.
PHOTOS = ["Bild #1.png", "a&b.png", "Album 1/Front.png", "Album 2/Bonus/Rück.png"]

# Per link: both neighbour pages, then the three names; one file: the three names.
PER_LINK = '<p><a href="#">zur\xfcck</a> <a href="|">weiter</a></p>\n' \
           '<p><a href="%">%</a> <a href="\xa7">\xa7</a> <a href="$">$</a></p>\n'
ONE_FILE = '<p><a href="%">%</a> <a href="\xa7">\xa7</a> <a href="$">$</a></p>\n'


def listed(recursive):
    """The list as "Einlesen" reads it: by name, without case, folder by folder."""
    names = [f for f in FILES if f.endswith(".mp3") and not f.startswith(".")]
    if not recursive:
        names = [f for f in names if "/" not in f]
    return sorted(names, key=lambda n: ([c.lower() for c in n.replace("/", "\0")], n))


def page_of(name):
    return name[:name.rfind(".")] + ".html"


def web_copy(photos, out_folder, name, per_page):
    """Where the web copy of photo `name` lies: in "webbild" beside the gallery, or beside its
    own page; a file that is no picture has none, and the link goes to the file itself."""
    if not name.endswith(".png"):
        return os.path.join(photos, name)
    if per_page:
        folder, file = os.path.split(name)
        return os.path.join(out_folder, folder, "webbild", file + ".jpg")
    return os.path.join(out_folder, "webbild", name + ".jpg")


def target(path, page_folder):
    """The expectation for a link to `path` (absolute) from a page in page_folder."""
    if path is None:
        return None  # the home address: external, not checked
    return urllib.parse.quote(os.path.relpath(path, page_folder))


def run(binary, work, recursive, mode, elsewhere, escape):
    music = os.path.join(work, "music")
    for f in FILES:
        os.makedirs(os.path.dirname(os.path.join(music, f)), exist_ok=True)
        with open(os.path.join(music, f), "w") as out:
            out.write(f)
    out_folder = os.path.join(work, "web") if elsewhere else music
    os.makedirs(out_folder, exist_ok=True)
    with open(os.path.join(work, "link.txt"), "w", encoding="cp1252") as f:
        f.write(PER_LINK if mode == "per-link" else ONE_FILE)
    args = [binary, "generate", "--folder", music, "--home", HOME, "--mode", mode,
            "--template", os.path.join(work, "link.txt"), "--output",
            out_folder + "/" if mode == "per-link" else os.path.join(out_folder, "index.html")]
    if recursive:
        args.append("--recursive")
    if escape:
        args += ["--escape", "all"]
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        return ["exit %d: %s" % (done.returncode, done.stderr.decode("utf-8", "replace"))]

    names = listed(recursive)
    files = [os.path.join(music, n) for n in names]
    pages = [os.path.join(out_folder, page_of(n)) for n in names]

    def at(paths, i):
        return paths[i] if 0 <= i < len(paths) else None

    expected = {}
    if mode == "per-link":
        for i, page in enumerate(pages):
            folder = os.path.dirname(page)
            expected[page] = [target(at(pages, i - 1), folder), target(at(pages, i + 1), folder),
                              target(at(files, i - 1), folder), target(files[i], folder),
                              target(at(files, i + 1), folder)]
    else:
        page = os.path.join(out_folder, "index.html")
        expected[page] = []
        for i in range(len(files)):
            expected[page] += [target(at(files, i - 1), out_folder),
                               target(files[i], out_folder), target(at(files, i + 1), out_folder)]

    faults = []
    written = sorted(os.path.relpath(os.path.join(d, f), out_folder)
                     for d, _, fs in os.walk(out_folder) for f in fs if f.endswith(".html"))
    want = sorted(os.path.relpath(p, out_folder) for p in expected)
    if written != want:
        faults.append("pages written: %s; expected %s" % (written, want))
    for page, links in expected.items():
        if not os.path.exists(page):
            continue
        p = linkcheck.read_page(page)
        faults += linkcheck.check_links(p, links, os.fsencode(work))
        if recursive:
            continue
        # Without subfolders the names are the bare names, as they always were.
        for link in p.links:
            if link.value != HOME and "/" in link.value:
                faults.append("%s: %r is not a bare name" % (page, link.value))
    return faults


def png(width, height, rgb):
    """A small PNG picture of one colour."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def gallery(binary, work, recursive, elsewhere, full):
    """The two sets into one folder: every thumbnail opens its photo's page."""
    photos = os.path.join(work, "photos")
    for i, f in enumerate(PHOTOS + ["Album 1/cover.jpg"]):
        path = os.path.join(photos, f)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png(40 + 8 * i, 30, (200, 40 * i, 90)) if f.endswith(".png") else b"x")
    out_folder = os.path.join(work, "web") if elsewhere else photos
    os.makedirs(out_folder, exist_ok=True)
    common = ["generate", "--folder", photos, "--filter", "*.png;*.jpg"]
    if recursive:
        common.append("--recursive")
    if full:
        common += ["--page-names", "full"]
    gallery = os.path.join(out_folder, "galerie.html")
    for preset, output in (("seite-pro-datei", out_folder + "/"),
                           ("bildergalerie-seiten", os.path.join(out_folder, "index.html")),
                           ("bildergalerie", gallery)):
        done = subprocess.run([binary] + common + ["--preset", preset, "--output", output],
                              capture_output=True)
        if done.returncode != 0:
            return ["%s: exit %d: %s" % (preset, done.returncode,
                                         done.stderr.decode("utf-8", "replace"))]

    names = sorted((f for f in PHOTOS + ["Album 1/cover.jpg"] if recursive or "/" not in f),
                   key=lambda n: ([c.lower() for c in n.replace("/", "\0")], n))
    pages = [os.path.join(out_folder, (n + ".html") if full else page_of(n)) for n in names]
    index = os.path.join(out_folder, "index.html")
    # The gallery: per photo its page, then its thumbnail (or the file), which must exist.
    expected = {index: [], gallery: []}
    for page in pages:
        expected[index] += [target(page, out_folder), None]
    # The plain gallery: per photo its web copy (the file itself when it is no picture), its
    # thumbnail and the photo itself to download, wherever the gallery lies.
    for name in names:
        expected[gallery] += [target(web_copy(photos, out_folder, name, False), out_folder), None,
                              target(os.path.join(photos, name), out_folder)]
    # Each page, in a subfolder too: back, "Start", next (the home address at the ends), its
    # web copy (beside the page) and its file.
    for i, (name, page) in enumerate(zip(names, pages)):
        here = os.path.dirname(page)
        expected[page] = [target(pages[i - 1] if i > 0 else index, here),
                          target(index, here),
                          target(pages[i + 1] if i + 1 < len(pages) else index, here),
                          target(web_copy(photos, out_folder, name, True), here),
                          target(os.path.join(photos, name), here)]
    faults = []
    for page, links in expected.items():
        if not os.path.exists(page):
            faults.append("%s: missing" % os.path.relpath(page, work))
            continue
        faults += linkcheck.check_links(linkcheck.read_page(page), links, os.fsencode(work))
    thumbs = [l for l in linkcheck.read_page(index).links if l.tag == "img"]
    made = [l for l in thumbs
            if l.resolved.path and l.resolved.path.startswith(os.fsencode(out_folder + "/vorschau/"))]
    pictures = [n for n in names if n.endswith(".png")]  # cover.jpg is no picture
    if len(made) != len(pictures):
        faults.append("%d thumbnails for %d pictures: %r" % (
            len(made), len(pictures), [l.value for l in thumbs]))
    return faults


def checked(label, kind, check, program, *how):
    """Runs one check in a scratch folder of its own, prints its verdict and first faults;
    1 when it failed."""
    work = tempfile.mkdtemp(prefix="linkwerk-%s-" % kind)
    try:
        faults = check(program, work, *how)
    finally:
        shutil.rmtree(work)
    print("%s %s" % ("FAIL" if faults else "ok  ", label))
    for f in faults[:12]:
        print("    " + f)
    return int(bool(faults))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    failed = runs = 0
    for recursive in (True, False):
        for mode in ("per-link", "one"):
            for elsewhere, escape in ((False, False), (True, False), (True, True)):
                if elsewhere and not recursive:
                    continue  # bare names reach files beside the pages only
                label = "%s %s %s%s" % ("--recursive" if recursive else "flat", mode,
                                        "output elsewhere" if elsewhere else "output beside",
                                        " --escape" if escape else "")
                failed += checked(label, "albums", run, argv[1], recursive, mode, elsewhere,
                                  escape)
                runs += 1
    for recursive, elsewhere, full in ((False, False, False), (False, False, True),
                                       (False, True, False), (True, False, False),
                                       (True, True, True)):
        label = "gallery with pages %s %s%s" % (
            "--recursive" if recursive else "flat",
            "output elsewhere" if elsewhere else "output beside",
            " --page-names full" if full else "")
        failed += checked(label, "gallery", gallery, argv[1], recursive, elsewhere, full)
        runs += 1
    print("%d of %d runs failed" % (failed, runs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
