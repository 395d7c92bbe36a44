#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Awkward file names through batch mode, every generated link read as a browser does.

    awkward_names.py LINKWERK

One folder of files with awkward names is generated with both charsets, with "Namen
kodieren" at its start value ("Nötige Zeichen": no --escape given), at "all" and off, in
both modes, with the default template and with templates that
link every neighbour; once as the folder alone, once with its subfolders (--recursive),
which hold more awkward names: a folder name that is not valid UTF-8, a page name whose
folder has a dot, a hidden file. Per-link pages are named both ways (--page-names). The
link checker then reads every page:

- with escaping (at start or "all"), every link reaches the file or page it stands for, and its text
  shows the name;
- with it off, every name without '"', '#', '?' or '%' (and valid as UTF-8, since a page
  cannot spell other bytes without escapes) still reaches its file from a double-quoted
  href; every other link still holds the right neighbour's name.

Exit status 77 (skipped) when the program has no "--escape".
"""

import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkcheck  # noqa: E402

SKIP = 77

# Names on disk (bytes). "caf\xe9.mp3" is not valid UTF-8 (Windows-1252 "café.mp3"), and
# "\xe4.mp3" (Latin-1) shows as "ä.mp3" does: each must still reach its own file.
NAMES = [n.encode() for n in [
    "$dollar.txt", "01 intro.txt", "50%.jpg", "<b>.txt", 'a&b "x".txt', "Grüße.mp3",
    "hash#1.txt", "it's.txt", "pipe|x.txt", "what?.txt", "日本.mp3", "Rome", "bild.jpeg",
    "<img src=x onerror=alert(1)>.jpg", "x');alert(1);('.mp3", "javascript:alert(1).mp3",
    "ä.mp3", "L" * 246 + ".mp3",  # 250 bytes
]] + [b"caf\xe9.mp3", b"\xe4.mp3"]
# Names that, put in as they are ("Namen kodieren" off), change the page itself: an element
# of their own, a link with a scheme. They are on disk in every run but listed only with
# escaping.
UNSAFE_AS_IS = [b"<img src=x onerror=alert(1)>.jpg", b"javascript:alert(1).mp3"]
# Names in subfolders, listed with --recursive only: a folder not valid UTF-8, a folder
# with a dot in its name, a hidden file.
SUB_NAMES = [b"Caf\xe9/a&b.mp3", b"Caf\xe9/b.mp3", b"Vol. 2/README", b"sub/.hidden"]

HOME = "../start.html"  # inserted as typed at both ends of the list

# Per-link template: every neighbour, in double-quoted, single-quoted and unquoted hrefs,
# and as text and in title attributes.
CHAIN = (
    '<p><a href="#" title="#">#</a> <a href="|" title="|">|</a></p>\n'
    '<p><a href="%">%</a> <a href="\xa7" title="\xa7">\xa7</a> <a href="$">$</a></p>\n'
    "<p><a href='#'>#</a> <a href=|>|</a> <a href='%'>%</a> <a href=$>$</a></p>\n"
)
# One-file template: the neighbours there are files.
NEIGHBOURS = '<p><a href="%">%</a> <a href="\xa7" title=\xa7>\xa7</a> <a href=\'$\'>$</a></p>\n'


def shown(raw):
    """The name as the program holds it: UTF-8, other names byte by byte Windows-1252."""
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp1252")


def shown_path(raw):
    """A path as the program shows it: each part on its own."""
    return "/".join(shown(part) for part in raw.split(b"/"))


def page_of(name, full=False):
    """The page of a name or path (bytes): the last part's extension replaced, or kept."""
    if full:
        return name + b".html"
    start = name.rfind(b"/") + 1
    dot = name.rfind(b".")
    return (name[:dot] if dot > start else name) + b".html"


def sort_key(raw):
    """The list's order "Name": by folded characters, a '/' before every other one, then
    by the characters, then by the bytes on disk."""
    name = shown_path(raw)
    return ([ch.lower() if ch != "/" else "\0" for ch in name], name, raw)


def from_page(page, target):
    """The target (bytes below src) as a link from the page's folder reaches it."""
    if target == HOME.encode():
        return target
    return os.path.relpath(target, os.path.dirname(page) or b".")


class Slot:
    """One link the page must hold: what it must reach and show."""

    def __init__(self, target, text, quoted, title=None):
        self.target = target  # bytes on disk relative to the page's folder
        self.text = text      # the name as shown, or None for a link without text check
        self.quoted = quoted  # in a double-quoted href
        self.title = title    # the link's title holds the name: "quoted", "unquoted" or None


def expectation(slot, escape):
    e = {}
    text_ok = slot.text is not None and (escape or not any(c in slot.text for c in "<&"))
    if text_ok:
        e["text"] = slot.text
    if slot.title and (escape or slot.title == "quoted" and not any(c in slot.text for c in '"&')):
        e["title"] = slot.text
    target = urllib.parse.quote_from_bytes(slot.target)
    spelled = slot.target.decode("utf-8", "replace")
    reachable = (escape or slot.quoted and not any(c in spelled for c in '"#?%')
                 and slot.target.decode("utf-8", "ignore").encode() == slot.target)
    if slot.target == HOME.encode():
        reachable = True  # the home address is a plain relative URL
    if reachable:
        e["target"] = target
    else:
        e["dead"] = True
        if slot.quoted and '"' not in spelled and slot.text is not None:
            e["value"] = slot.text  # the right neighbour, even where the browser stops
    return e


def files_under(folder):
    """Every file below folder, as paths (bytes) relative to it."""
    out = []
    for top, _, files in os.walk(folder):
        out += [os.path.relpath(os.path.join(top, f), folder) for f in files]
    return out


# How each level is asked for: "needed" is the start value, given by no option at all.
LEVEL_ARGS = {"needed": [], "all": ["--escape", "all"], "none": ["--no-escape"]}


def run(binary, work, charset, level, mode, template, pages, recursive, full):
    escape = level != "none"
    src = os.path.join(work, "src")
    os.makedirs(src)
    with open(os.path.join(work, "start.html"), "w") as f:
        f.write("<p>Start</p>\n")
    listed = NAMES + SUB_NAMES
    for n in listed:
        path = os.path.join(os.fsencode(src), n)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"x")
    if not recursive:
        listed = NAMES
    if not escape:
        listed = [n for n in listed if n not in UNSAFE_AS_IS]
    pattern = "*.*" if escape else "*.*;" + ";".join("!" + n.decode() for n in UNSAFE_AS_IS)
    args = [binary, "generate", "--folder", src, "--filter", pattern, "--home", HOME,
            "--charset", charset, "--mode", mode] + LEVEL_ARGS[level]
    if recursive:
        args.append("--recursive")
    if full:
        args += ["--page-names", "full"]
    if template is not None:
        with open(os.path.join(work, "link.txt"), "w", encoding="utf-8") as f:
            f.write(template)
        args += ["--template", os.path.join(work, "link.txt")]
    args += ["--output", os.path.join(src, "index.html") if mode == "one" else src + "/"]
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        return ["exit %d: %s" % (done.returncode, done.stderr.decode("utf-8", "replace"))]

    faults = []
    names = sorted(listed, key=sort_key)
    written = sorted(set(files_under(os.fsencode(src))) - set(NAMES + SUB_NAMES))
    # A page is named after the file's bytes on disk, below the same folders.
    page_files = {n: page_of(n, full) for n in names}
    want_written = sorted(page_files.values()) if mode == "per-link" else [b"index.html"]
    if written != want_written:
        faults.append("pages written: %s; expected %s" % (
            ", ".join(map(linkcheck.show, written)), ", ".join(map(linkcheck.show, want_written))))
    for page, slots in pages(names, page_files):
        path = os.path.join(os.fsencode(src), page)
        if not os.path.exists(path):
            faults.append("src/%s: missing" % linkcheck.show(page))
            continue
        p = linkcheck.read_page(path)
        if p.charset != charset:
            faults.append("src/%s: read as %s" % (linkcheck.show(page), p.charset))
        faults += linkcheck.check_links(p, [expectation(s, escape) for s in slots], os.fsencode(work))
    return faults


def default_pages(mode):
    def pages(names, page_files):
        if mode == "one":
            yield b"index.html", [Slot(n, shown_path(n), True) for n in names]
        else:
            for n in names:
                target = from_page(page_files[n], n)
                yield page_files[n], [Slot(target, shown_path(target), True)]
    return pages


def neighbour(names, i, step, files, page):
    """(target, text) of the item `step` away from item i: its file or page as reached
    from `page`, or home."""
    j = i + step
    if 0 <= j < len(names):
        t = from_page(page, files[names[j]])
        return t, shown_path(t)
    return HOME.encode(), HOME


def chain_pages(names, page_files):
    files = {n: n for n in names}
    for i, n in enumerate(names):
        def s(step, kind, quoted):
            target, text = neighbour(names, i, step, page_files if kind == "page" else files,
                                     page_files[n])
            titled = quoted and (step == 0 or kind == "page")
            return Slot(target, text, quoted, "quoted" if titled else None)
        yield page_files[n], [
            s(-1, "page", True), s(1, "page", True),
            s(-1, "file", True), s(0, "file", True), s(1, "file", True),
            s(-1, "page", False), s(1, "page", False), s(-1, "file", False), s(1, "file", False),
        ]


def neighbour_pages(names, page_files):
    files = {n: n for n in names}
    slots = []
    for i in range(len(names)):
        slots += [Slot(*neighbour(names, i, -1, files, b"index.html"), True),
                  Slot(*neighbour(names, i, 0, files, b"index.html"), True, "unquoted"),
                  Slot(*neighbour(names, i, 1, files, b"index.html"), False)]
    yield b"index.html", slots


# Names a server or a player easily gets wrong: spaces a browser strips from a link,
# umlauts in UTF-8 and in Latin-1, a line break. Each page is read twice, as UTF-8 and as
# Windows-1252 (both ways a server may label a page that it cannot tell); every link
# must reach its file either way. A playlist holds every name by its bytes but the one a
# line cannot hold.
EDGE_NAMES = [b" vorn.mp3", b"  zwei vorn.mp3", b"hinten.mp3 ", b"Gr\xc3\xbc\xc3\x9fe.mp3",
              b"caf\xe9.mp3", b"Zeile\numbruch.mp3"]
EDGE_SUB = [b" Ordner vorn/a b.mp3", b"Ordner hinten /\xe4.mp3"]


def edge_run(binary, work, charset, kind):
    src = os.path.join(os.fsencode(work), b"src")
    for n in EDGE_NAMES + EDGE_SUB:
        os.makedirs(os.path.dirname(os.path.join(src, n)), exist_ok=True)
        with open(os.path.join(src, n), "wb") as f:
            f.write(b"x")
    names = EDGE_NAMES + EDGE_SUB
    args = [binary, "generate", "--folder", src, "--filter", "*", "--recursive",
            "--charset", charset, "--quiet"]
    if kind == "m3u":
        out = os.path.join(src, b"liste.m3u8")
        args += ["--preset", "wiedergabeliste-m3u", "--output", out]
    elif kind == "one":
        out = os.path.join(src, b"index.html")
        args += ["--output", out]
    else:
        args += ["--mode", "per-link", "--output", src + b"/"]
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        return ["exit %d: %s" % (done.returncode, done.stderr.decode("utf-8", "replace"))]
    faults = []
    if kind == "m3u":
        with open(out, "rb") as f:
            lines = [l for l in f.read().split(b"\r\n") if l and not l.startswith(b"#")]
        want = sorted(n for n in names if b"\n" not in n)
        if sorted(lines) != want:
            faults.append("playlist %r, expected %r" % (lines, want))
        if b"umbruch" not in done.stderr:
            faults.append("no warning for the name with a line break: %r" % done.stderr)
        return faults
    pages = [out] if kind == "one" else [os.path.join(src, page_of(n)) for n in names]
    for page in pages:
        for label in ("utf-8", "windows-1252"):
            p = linkcheck.read_page(page, label)
            if not p.links:
                faults.append("%s: no links" % linkcheck.show(page))
            for link in p.links:
                if link.dead():
                    faults.append("%s read as %s: %r reaches nothing" % (
                        linkcheck.show(os.path.relpath(page, src)), label, link.value))
            if kind == "one" and len(p.links) != len(names):
                faults.append("%d links, expected %d" % (len(p.links), len(names)))
    return faults


def edge_cases(binary):
    failed = 0
    for charset in ("windows-1252", "utf-8"):
        for kind in ("one", "per-link", "m3u"):
            work = tempfile.mkdtemp(prefix="linkwerk-edges-")
            try:
                faults = edge_run(binary, work, charset, kind)
            finally:
                shutil.rmtree(work)
            print("%s edge names %s %s" % ("FAIL" if faults else "ok  ", charset, kind))
            for f in faults[:12]:
                print("    " + f)
            failed += bool(faults)
    return failed


def png_bytes(width, height):
    """A grey PNG picture."""
    import struct
    import zlib

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + b"\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def gallery_with_pages(binary):
    """"Bildergalerie mit Seiten" alone: its own pattern finds the photos, one run writes
    the gallery and each photo's page, and every link of every page reaches its file; a
    photo without a thumbnail (a broken one) is never shown as itself."""
    work = tempfile.mkdtemp(prefix="linkwerk-gallery-")
    faults = []
    try:
        src = os.path.join(os.fsencode(work), b"fotos")
        os.makedirs(src)
        photos = [b"Gr\xc3\xbc\xc3\x9fe.png", b" vorn.png", b"caf\xe9.png"]
        for n in photos:
            with open(os.path.join(src, n), "wb") as f:
                f.write(png_bytes(40, 30))
        with open(os.path.join(src, b"kaputt.jpg"), "wb") as f:
            f.write(b"no picture")
        with open(os.path.join(src, b"notiz.txt"), "wb") as f:
            f.write(b"text")
        done = subprocess.run([binary, "generate", "--preset", "bildergalerie-seiten", "--folder",
                               src, "--output", os.path.join(src, b"index.html")],
                              capture_output=True)
        if done.returncode != 0:
            return ["gallery: exit %d: %s" % (done.returncode, done.stderr.decode("utf-8", "replace"))]
        listed = photos + [b"kaputt.jpg"]
        pages = [os.path.join(src, page_of(n)) for n in listed]
        gallery = linkcheck.read_page(os.path.join(src, b"index.html"))
        hrefs = [l for l in gallery.links if l.attr == "href"]
        if len(hrefs) != len(listed):
            faults.append("gallery: %d links, expected %d" % (len(hrefs), len(listed)))
        for l in gallery.links:
            if l.attr == "src" and l.resolved.path == os.path.join(src, b"kaputt.jpg"):
                faults.append("gallery shows the photo without thumbnail as itself")
        for page in [os.path.join(src, b"index.html")] + pages:
            if not os.path.exists(page):
                faults.append("gallery: %s missing" % linkcheck.show(page))
                continue
            faults += ["gallery: " + f for f in linkcheck.check_links(linkcheck.read_page(page))]
    finally:
        shutil.rmtree(work)
    print("%s gallery with pages, one run" % ("FAIL" if faults else "ok  "))
    for f in faults[:12]:
        print("    " + f)
    return faults


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = argv[1]
    usage = subprocess.run([binary, "--help"], capture_output=True).stdout.decode("utf-8", "replace")
    if "--escape none|needed|all" not in usage:
        print("SKIP: %s has no --escape (\"Namen kodieren\") yet" % binary)
        return SKIP
    cases = []
    for charset in ("windows-1252", "utf-8"):
        for escape in ("needed", "all", "none"):
            for recursive in (False, True):
                cases += [
                    (charset, escape, "one", None, default_pages("one"), recursive, False),
                    (charset, escape, "per-link", None, default_pages("per-link"), recursive,
                     False),
                    (charset, escape, "per-link", CHAIN, chain_pages, recursive, False),
                    (charset, escape, "one", NEIGHBOURS, neighbour_pages, recursive, False),
                ]
            cases.append((charset, escape, "per-link", CHAIN, chain_pages, True, True))
    failed = edge_cases(binary) + bool(gallery_with_pages(binary))
    for charset, escape, mode, template, pages, recursive, full in cases:
        label = "%s %s %s %s%s%s" % (
            charset, " ".join(LEVEL_ARGS[escape]) or "(start)", mode,
            "default template" if template is None else "neighbours",
            " --recursive" if recursive else "", " --page-names full" if full else "")
        work = tempfile.mkdtemp(prefix="linkwerk-names-")
        try:
            faults = run(binary, work, charset, escape, mode, template, pages, recursive, full)
        finally:
            shutil.rmtree(work)
        print("%s %s" % ("FAIL" if faults else "ok  ", label))
        for f in faults[:12]:
            print("    " + f)
        if len(faults) > 12:
            print("    ... %d more" % (len(faults) - 12))
        failed += bool(faults)
    print("%d of %d runs failed" % (failed, len(cases) + 7))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
