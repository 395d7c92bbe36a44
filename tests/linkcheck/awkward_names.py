#!/usr/bin/env python3
"""Awkward file names through batch mode, every generated link read as a browser does.

    awkward_names.py LINKWERK

One folder of files with awkward names is generated with both charsets, with "Namen
kodieren" on and off, in both modes, with the default template and with templates that
link every neighbour. The link checker then reads every page:

- with escaping on, every link reaches the file or page it stands for, and its text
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

# Names on disk (bytes). The last is not valid UTF-8: Windows-1252 "café.mp3".
NAMES = [n.encode() for n in [
    "$dollar.txt", "01 intro.txt", "50%.jpg", "<b>.txt", 'a&b "x".txt', "Grüße.mp3",
    "hash#1.txt", "it's.txt", "pipe|x.txt", "what?.txt", "日本.mp3", "Rome", "bild.jpeg",
]] + [b"caf\xe9.mp3"]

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


def page_of(name):
    dot = name.rfind(".")
    return (name[:dot] if dot > 0 else name) + ".html"


def sort_key(name):
    return ([ch.lower() for ch in name], name)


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


def run(binary, work, charset, escape, mode, template, pages):
    src = os.path.join(work, "src")
    os.makedirs(src)
    with open(os.path.join(work, "start.html"), "w") as f:
        f.write("<p>Start</p>\n")
    for n in NAMES:
        with open(os.path.join(os.fsencode(src), n), "wb") as f:
            f.write(b"x")
    args = [binary, "generate", "--folder", src, "--filter", "*.*", "--home", HOME,
            "--charset", charset, "--escape" if escape else "--no-escape", "--mode", mode]
    if template is not None:
        with open(os.path.join(work, "link.txt"), "w", encoding="utf-8") as f:
            f.write(template)
        args += ["--template", os.path.join(work, "link.txt")]
    args += ["--output", os.path.join(src, "index.html") if mode == "one" else src + "/"]
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        return ["exit %d: %s" % (done.returncode, done.stderr.decode("utf-8", "replace"))]

    faults = []
    names = sorted(NAMES, key=lambda n: sort_key(shown(n)))
    written = sorted(set(os.listdir(os.fsencode(src))) - set(NAMES))
    page_files = {}
    for n in names:
        # A page is named after the name as the program shows it, in UTF-8.
        page_files[n] = page_of(shown(n)).encode()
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
        slots = [Slot(n, shown(n), True) for n in names]
        if mode == "one":
            yield b"index.html", slots
        else:
            for n, s in zip(names, slots):
                yield page_files[n], [s]
    return pages


def neighbour(names, i, step, files):
    """(target, text) of the item `step` away from item i: its file or page, or home."""
    j = i + step
    if 0 <= j < len(names):
        t = files[names[j]]
        return t, shown(t)
    return HOME.encode(), HOME


def chain_pages(names, page_files):
    files = {n: n for n in names}
    for i, n in enumerate(names):
        def s(step, kind, quoted):
            target, text = neighbour(names, i, step, page_files if kind == "page" else files)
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
        slots += [Slot(*neighbour(names, i, -1, files), True),
                  Slot(*neighbour(names, i, 0, files), True, "unquoted"),
                  Slot(*neighbour(names, i, 1, files), False)]
    yield b"index.html", slots


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    binary = argv[1]
    usage = subprocess.run([binary, "--help"], capture_output=True).stdout.decode("utf-8", "replace")
    if "--escape" not in usage:
        print("SKIP: %s has no --escape (\"Namen kodieren\") yet" % binary)
        return SKIP
    cases = []
    for charset in ("windows-1252", "utf-8"):
        for escape in (True, False):
            cases += [
                (charset, escape, "one", None, default_pages("one")),
                (charset, escape, "per-link", None, default_pages("per-link")),
                (charset, escape, "per-link", CHAIN, chain_pages),
                (charset, escape, "one", NEIGHBOURS, neighbour_pages),
            ]
    failed = 0
    for charset, escape, mode, template, pages in cases:
        label = "%s %s %s %s" % (charset, "--escape" if escape else "--no-escape", mode,
                                 "default template" if template is None else "neighbours")
        work = tempfile.mkdtemp(prefix="linkwerk-names-")
        try:
            faults = run(binary, work, charset, escape, mode, template, pages)
        finally:
            shutil.rmtree(work)
        print("%s %s" % ("FAIL" if faults else "ok  ", label))
        for f in faults[:12]:
            print("    " + f)
        if len(faults) > 12:
            print("    ... %d more" % (len(faults) - 12))
        failed += bool(faults)
    print("%d of %d runs failed" % (failed, len(cases)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
