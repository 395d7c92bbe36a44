#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Link checker for generated pages, reading them as a browser does from disk.

Every page is decoded in its own charset (byte order mark, else a <meta> charset in its
first 1024 bytes, else Windows-1252, which Chromium assumes for a local file that declares
none), parsed with html.parser, and every href and src is resolved as a browser resolves
it against the page's file:// URL: '#' starts the fragment and '?' the query, so neither
reaches the file; the path is turned into UTF-8 percent-escapes whatever the page's
charset, dot segments are removed, and the escapes are undone to bytes, which name the
file on disk.

    linkcheck.py [--expect FILE.json] PATH...

PATH is a page or a folder (its *.html and *.htm pages, recursively). Every link must
reach a file or folder that exists. With --expect, the links of the pages named there
are also compared, in document order, with what is expected of them:

    {"page.html": [expectation, ...], ...}

Page names are relative to the first PATH, percent-encoded. An expectation is null (not
checked), a string (the file the link must reach, relative to the page's folder,
percent-encoded), or an object with any of "target" (as the string), "value" (the
attribute value after character references are decoded), "text" (the text of the element,
for <a>), "title" (its title attribute) and "dead": true (the link is allowed not to reach
a file). Extra or missing links on an expected page are faults.

Exit status: 0 every link is fine, 1 faults found (each printed on a line), 2 bad call.
"""

import argparse
import html.parser
import json
import os
import re
import sys
import urllib.parse
from dataclasses import dataclass, field

# Windows-1252 as browsers decode it: the five bytes it leaves undefined are the C1
# controls of the same value.
_CP1252 = {}
for _b in range(256):
    try:
        _CP1252[_b] = bytes([_b]).decode("cp1252")
    except UnicodeDecodeError:
        _CP1252[_b] = chr(_b)
_CP1252_TABLE = str.maketrans({chr(b): c for b, c in _CP1252.items()})

# Labels of the encoding standard for the charsets a page of ours can carry.
_UTF8_LABELS = {"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8",
                "x-unicode20utf8"}
_WIN1252_LABELS = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
                   "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "ascii",
                   "us-ascii", "ansi_x3.4-1968", "cp819", "ibm819", "csisolatin1",
                   "iso-ir-100", "iso-8859-1"}


def charset_label(label):
    """The charset a label names ("utf-8", "windows-1252"), or None for others."""
    label = label.strip().lower()
    if label in _UTF8_LABELS or label.startswith("utf-16"):
        return "utf-8"  # a <meta> naming UTF-16 means UTF-8
    if label in _WIN1252_LABELS:
        return "windows-1252"
    try:
        import codecs
        return codecs.lookup(label).name
    except LookupError:
        return None


_META_RE = re.compile(rb"<meta(?=[\s/])([^>]*)>", re.I)
_ATTR_RE = re.compile(rb"""([^\s/>=]+)\s*(?:=\s*("[^"]*"|'[^']*'|[^\s>]*))?""")
_COMMENT_RE = re.compile(rb"<!--.*?-->", re.S)


def sniff_charset(data):
    """(charset, bytes to skip): byte order mark, <meta> prescan, else Windows-1252."""
    if data.startswith(b"\xef\xbb\xbf"):
        return "utf-8", 3
    if data.startswith(b"\xfe\xff"):
        return "utf-16-be", 2
    if data.startswith(b"\xff\xfe"):
        return "utf-16-le", 2
    head = _COMMENT_RE.sub(b"", data[:1024])
    for m in _META_RE.finditer(head):
        attrs = {}
        for a in _ATTR_RE.finditer(m.group(1)):
            name = a.group(1).lower()
            value = (a.group(2) or b"").strip(b"\"'")
            attrs.setdefault(name, value)
        label = None
        if b"charset" in attrs:
            label = attrs[b"charset"]
        elif attrs.get(b"http-equiv", b"").lower() == b"content-type":
            c = re.search(rb"charset\s*=\s*[\"']?([^\"';\s]+)", attrs.get(b"content", b""), re.I)
            if c:
                label = c.group(1)
        if label is not None:
            cs = charset_label(label.decode("ascii", "replace"))
            if cs:
                return cs, 0
    return "windows-1252", 0


def decode_page(data, label=None):
    """The text of a page's bytes, and its charset: its own, or the one a server's
    `label` ("utf-8", "windows-1252") gives it, which wins over what the page says."""
    charset, skip = sniff_charset(data)
    if label is not None:
        charset = label
    body = data[skip:]
    if charset == "windows-1252":
        return body.decode("latin-1").translate(_CP1252_TABLE), charset
    return body.decode(charset, "replace"), charset


# The bytes of a URL path a browser escapes (the path percent-encode set); every
# character beyond ASCII is escaped as UTF-8.
_PATH_ESCAPED = set(range(0x00, 0x21)) | {0x22, 0x23, 0x3C, 0x3E, 0x3F, 0x60, 0x7B, 0x7D, 0x7F}
_SCHEME_RE = re.compile(r"^[A-Za-z][A-Za-z0-9+.\-]*:")
_HEX = re.compile(rb"%([0-9A-Fa-f]{2})")


def _escape_path(path):
    """A path (text of a page, or bytes of a name on disk) as a browser escapes it."""
    out = []
    for byte in path if isinstance(path, bytes) else path.encode("utf-8", "surrogatepass"):
        out.append("%%%02X" % byte if byte in _PATH_ESCAPED or byte >= 0x80 else chr(byte))
    return "".join(out)


def _is_dot(seg, dots):
    s = seg.lower().replace("%2e", ".")
    return s == dots


def _remove_dot_segments(segments):
    out = []
    for i, seg in enumerate(segments):
        last = i == len(segments) - 1
        if _is_dot(seg, ".."):
            if len(out) > 0:
                out.pop()
            if last:
                out.append("")
        elif _is_dot(seg, "."):
            if last:
                out.append("")
        else:
            out.append(seg)
    return out


@dataclass
class Resolved:
    path: bytes = None   # the file on disk the link names, or None
    external: str = ""   # the scheme of a link that leaves the disk
    fragment: str = None
    query: str = None
    problem: str = ""    # why the link names no file


def resolve(value, page_path):
    """Resolves an attribute value against the file:// URL of page_path (bytes)."""
    v = value.strip("".join(chr(c) for c in range(0x21)))
    v = v.replace("\t", "").replace("\n", "").replace("\r", "")
    r = Resolved()
    m = _SCHEME_RE.match(v)
    if m and m.group(0).lower() != "file:":
        r.external = m.group(0)[:-1].lower()
        return r
    if m:
        v = v[len(m.group(0)):]
        if not v.startswith("/"):
            v = "/" + v
    if "#" in v:
        v, r.fragment = v.split("#", 1)
    if "?" in v:
        v, r.query = v.split("?", 1)
    v = v.replace("\\", "/")  # file: is a special scheme
    base_dir = os.path.dirname(os.path.abspath(page_path))
    base = _escape_path(os.fsencode(base_dir)).split("/")
    if v.startswith("//"):
        host, _, rest = v[2:].partition("/")
        if host.lower() not in ("", "localhost"):
            r.problem = "host " + host
            return r
        segments = [""] + rest.split("/")
    elif v.startswith("/"):
        segments = v.split("/")
    elif v == "":
        segments = _escape_path(os.fsencode(os.path.abspath(page_path))).split("/")
    else:
        segments = base + _escape_path(v).split("/")
    if v.startswith("/"):
        segments = [""] + [_escape_path(s) for s in segments[1:]]
    segments = [""] + _remove_dot_segments(segments[1:])
    url_path = "/".join(segments)
    if re.search(r"%2[Ff]|%00", url_path):
        r.problem = "escaped '/' or NUL in a file URL"
        return r
    r.path = _HEX.sub(lambda h: bytes([int(h.group(1), 16)]), url_path.encode("ascii"))
    return r


@dataclass
class Link:
    tag: str
    attr: str
    value: str            # attribute value, character references decoded
    text: str = ""        # text of an <a> element
    title: str = None     # its title attribute, character references decoded
    resolved: Resolved = field(default_factory=Resolved)

    def dead(self):
        r = self.resolved
        if r.external:
            return False
        return r.path is None or not os.path.exists(r.path)


class _Collector(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []
        self._open_a = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("href", "src") and value is not None:
                link = Link(tag, name, value, title=dict(attrs).get("title"))
                self.links.append(link)
                if tag == "a" and name == "href":
                    self._open_a.append(link)

    def handle_endtag(self, tag):
        if tag == "a" and self._open_a:
            self._open_a.pop()

    def handle_data(self, data):
        for link in self._open_a:
            link.text += data


@dataclass
class Page:
    path: bytes
    charset: str
    text: str
    links: list


def read_page(path, label=None):
    """Parses one page: its charset, its text and its links, resolved. `label`: the
    charset a server gives it, as for decode_page."""
    path = os.fsencode(path)
    with open(path, "rb") as f:
        data = f.read()
    text, charset = decode_page(data, label)
    p = _Collector()
    p.feed(text)
    p.close()
    for link in p.links:
        link.resolved = resolve(link.value, path)
    return Page(path, charset, text, p.links)


def show(b):
    """Bytes of a path for a message: UTF-8 where valid, \\xNN elsewhere."""
    return b.decode("utf-8", "backslashreplace") if isinstance(b, bytes) else str(b)


def check_links(page, expectations=None, root=None):
    """Faults of one page as messages: dead links, and links not as expected. Paths in
    the messages are shown relative to root, if given."""
    faults = []

    def rel(path):
        return show(os.path.relpath(path, root) if root else path)

    where = rel(page.path)
    if expectations is not None and len(expectations) != len(page.links):
        faults.append("%s: %d links, expected %d: %r" % (
            where, len(page.links), len(expectations), [l.value for l in page.links]))
    for i, link in enumerate(page.links):
        e = expectations[i] if expectations is not None and i < len(expectations) else None
        if isinstance(e, str):
            e = {"target": e}
        e = e or {}
        label = "%s: link %d %s=%r" % (where, i + 1, link.attr, link.value)
        r = link.resolved
        reached = rel(r.path) if r.path else r.external or r.problem
        if "target" in e:
            want = os.path.normpath(os.path.join(
                os.path.dirname(os.path.abspath(page.path)),
                urllib.parse.unquote_to_bytes(e["target"])))
            if r.path is None or os.path.normpath(r.path) != want:
                faults.append("%s reaches %s, expected %s" % (label, reached, rel(want)))
            elif link.dead():
                faults.append("%s is dead: %s" % (label, reached))
        elif link.dead() and not e.get("dead"):
            faults.append("%s is dead: %s" % (label, reached))
        if "value" in e and link.value != e["value"]:
            faults.append("%s: expected value %r" % (label, e["value"]))
        if "text" in e and link.text != e["text"]:
            faults.append("%s: text %r, expected %r" % (label, link.text, e["text"]))
        if "title" in e and link.title != e["title"]:
            faults.append("%s: title %r, expected %r" % (label, link.title, e["title"]))
    return faults


def pages_under(path):
    path = os.fsencode(path)
    if os.path.isdir(path):
        for folder, _, files in os.walk(path):
            for name in sorted(files):
                if name.lower().endswith((b".html", b".htm")):
                    yield os.path.join(folder, name)
    else:
        yield path


def main(argv=None):
    ap = argparse.ArgumentParser(description="Checks the links of generated pages.")
    ap.add_argument("--expect", help="JSON file of the links expected on pages")
    ap.add_argument("paths", nargs="+")
    args = ap.parse_args(argv)
    expected = {}
    if args.expect:
        with open(args.expect, encoding="utf-8") as f:
            root = os.fsencode(args.paths[0])
            if not os.path.isdir(root):
                root = os.path.dirname(root)
            for page, links in json.load(f).items():
                key = os.path.normpath(os.path.join(root, urllib.parse.unquote_to_bytes(page)))
                expected[key] = links
    faults = []
    checked = 0
    seen = set()
    for p in args.paths:
        for page_path in pages_under(p):
            key = os.path.normpath(page_path)
            seen.add(key)
            page = read_page(page_path)
            checked += len(page.links)
            faults += check_links(page, expected.get(key), os.fsencode(p))
    for key in expected:
        if key not in seen:
            faults.append("%s: page missing" % show(key))
    for f in faults:
        print(f)
    print("%d links checked, %d faults" % (checked, len(faults)), file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
