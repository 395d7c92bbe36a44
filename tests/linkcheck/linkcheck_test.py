#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The link checker reads pages and links as a browser does."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkcheck  # noqa: E402


class Resolving(unittest.TestCase):
    def test_links_resolve_as_a_browser_resolves_them(self):
        page = b"/d/sub/p.html"
        cases = [  # href, file reached (None: none), fragment, query
            ("a.txt", b"/d/sub/a.txt", None, None),
            ("hash#1.txt", b"/d/sub/hash", "1.txt", None),
            ("hash%231.txt", b"/d/sub/hash#1.txt", None, None),
            ("what?.txt", b"/d/sub/what", None, ".txt"),
            ("what%3F.txt", b"/d/sub/what?.txt", None, None),
            ("50%.jpg", b"/d/sub/50%.jpg", None, None),  # not an escape: kept
            ("50%25.jpg", b"/d/sub/50%.jpg", None, None),
            ("01 intro.txt", b"/d/sub/01 intro.txt", None, None),
            (" a.txt\n", b"/d/sub/a.txt", None, None),
            ("Gr\u00fc\u00dfe.mp3", "/d/sub/Gr\u00fc\u00dfe.mp3".encode(), None, None),
            ("caf%E9.mp3", b"/d/sub/caf\xe9.mp3", None, None),
            ("../x/./y.txt", b"/d/x/y.txt", None, None),
            ("%2e%2E/y.txt", b"/d/y.txt", None, None),
            ("a\\b.txt", b"/d/sub/a/b.txt", None, None),
            ("/etc/hosts", b"/etc/hosts", None, None),
            ("file:///etc/hosts", b"/etc/hosts", None, None),
            ("#top", b"/d/sub/p.html", "top", None),
            ("", b"/d/sub/p.html", None, None),
            ("a%2Fb", None, None, None),
            ("http://example.org/x", None, None, None),
            ("c:d.txt", None, None, None),  # a scheme, not a file
        ]
        for href, path, fragment, query in cases:
            with self.subTest(href=href):
                r = linkcheck.resolve(href, page)
                self.assertEqual(r.path, path)
                self.assertEqual(r.fragment, fragment)
                self.assertEqual(r.query, query)

    def test_charset_of_a_page(self):
        cases = [  # page bytes, charset, text of its link
            (b"<a href=x>Gr\xfc\xdfe \x80</a>", "windows-1252", "Gr\u00fc\u00dfe \u20ac"),
            (b"<a href=x>\x81</a>", "windows-1252", "\x81"),
            (b"\xef\xbb\xbf<a href=x>Gr\xc3\xbc\xc3\x9fe</a>", "utf-8", "Gr\u00fc\u00dfe"),
            (b"<meta charset=utf-8><a href=x>\xe6\x97\xa5</a>", "utf-8", "\u65e5"),
            (b"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">"
             b"<a href=x>\xc3\xbc</a>", "utf-8", "\u00fc"),
            (b"<meta charset='iso-8859-1'><a href=x>\xfc</a>", "windows-1252", "\u00fc"),
            (b"<!-- <meta charset=utf-8> --><a href=x>\xfc</a>", "windows-1252", "\u00fc"),
            (b"<a href=x>&#26085;&amp;</a>", "windows-1252", "\u65e5&"),
        ]
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "p.html")
            for data, charset, text in cases:
                with self.subTest(data=data):
                    with open(path, "wb") as f:
                        f.write(data)
                    page = linkcheck.read_page(path)
                    self.assertEqual(page.charset, charset)
                    self.assertEqual([l.text for l in page.links], [text])

    def test_faults_are_found(self):
        with tempfile.TemporaryDirectory() as d:
            for name in ("a b.txt", "c.txt"):
                open(os.path.join(d, name), "w").close()
            path = os.path.join(d, "p.html")
            with open(path, "w") as f:
                f.write('<a href="a%20b.txt">a b.txt</a><img src="gone.png">'
                        '<a href="c.txt">c</a><a href="#x">self</a>')
            page = linkcheck.read_page(path)
            self.assertEqual([l.value for l in page.links],
                             ["a%20b.txt", "gone.png", "c.txt", "#x"])
            self.assertEqual(len(linkcheck.check_links(page)), 1)  # gone.png
            good = ["a%20b.txt", {"dead": True}, {"target": "c.txt", "text": "c"}, "p.html"]
            self.assertEqual(linkcheck.check_links(page, good), [])
            wrong = [{"target": "c.txt"}, {"value": "gone.jpg"}, {"text": "C"}]
            self.assertEqual(len(linkcheck.check_links(page, wrong)), 5)


if __name__ == "__main__":
    unittest.main()
