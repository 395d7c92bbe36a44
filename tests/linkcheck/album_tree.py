#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A small tree of album folders through batch mode, every link read as a browser does.

    album_tree.py LINKWERK

The tree is generated with and without "--recursive", in both modes, with the output
beside the music and elsewhere, with names inserted as they are and escaped. Every link of every page, first and last included, must
reach the file or page it stands for: names and pages are written relative to the page
that holds them.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkcheck  # noqa: E402

HOME = "https://example.org/"

# Files of the tree; the hidden folder is never listed.
FILES = ["top.mp3", "Album 1/01 Intro.mp3", "Album 1/02 Lied.mp3", "Album 10/x.mp3",
         "Album 2/01.mp3", "Album 2/Bonus/b.mp3", ".versteckt/h.mp3", "Album 1/cover.jpg"]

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
        args.append("--escape")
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
                work = tempfile.mkdtemp(prefix="linkwerk-albums-")
                try:
                    faults = run(argv[1], work, recursive, mode, elsewhere, escape)
                finally:
                    shutil.rmtree(work)
                print("%s %s" % ("FAIL" if faults else "ok  ", label))
                for f in faults[:12]:
                    print("    " + f)
                runs += 1
                failed += bool(faults)
    print("%d of %d runs failed" % (failed, runs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
