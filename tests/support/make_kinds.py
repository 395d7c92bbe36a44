#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Videos, PDFs, web pages and pictures of every format, for the tests of their facts and
thumbnails, made at test time with Debian's tools (ffmpeg, ImageMagick, libvips).

    make_kinds.py FOLDER                 the fixture set (see the names below)
    make_kinds.py --small FOLDER         only clip.mp4 and brief.pdf
    make_kinds.py --seeds FOLDER         one small file per kind for fuzz_media, each after
                                         the byte that names its kind there
    make_kinds.py --thumb-seeds FOLDER   the same, as they are, for fuzz_thumbs

Videos: clip.mp4 (160x120, 2 s, H.264), gedreht.mov (the same clip shown turned a quarter,
with a creation time), clip.mpg (176x144 MPEG-1), clip.avi (MPEG-4), kaputt.mp4 (the first
3000 bytes of clip.mp4). PDFs: brief.pdf (one page of 200x100 points showing the line
of brief.txt, titled "Bericht über 2026"), falsch.pdf (a text that says it is a PDF).
Pictures of 40x30: bild.gif (animated: blue, then red), bild.bmp, bild.tif, bild.webp,
bild.png, bild.heic, bild.avif, and blau.jpg (pure blue, without a profile). Web pages:
seite.html (Windows-1252, declared), utf8.html, ohne.html (no title).
"""
import os
import subprocess
import sys


def run(*args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def ffmpeg(cwd, source, codec, out, *extra):
    run("ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, *codec, *extra, out, cwd=cwd)


def pdf_with(text, title):
    """A one-page PDF showing `text`, with `title` (Latin-1) in its information."""
    stream = b"BT /F1 24 Tf 20 40 Td (" + text + b") Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Title (" + title + b") >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 6 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return bytes(out)


def videos(folder, small=False):
    clip = "testsrc=size=160x120:rate=25:duration=2"
    # A key frame every fifth frame: the one a tenth in, at 0.2 s, starts a group.
    ffmpeg(folder, clip, ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5"], "clip.mp4")
    if small:
        return
    run("ffmpeg", "-v", "error", "-y", "-i", "clip.mp4", "-c", "copy", "-metadata:s:v:0",
        "rotate=90", "-metadata", "creation_time=2026-12-15T13:05:09Z", "gedreht.mov", cwd=folder)
    ffmpeg(folder, "testsrc=size=176x144:rate=25:duration=2", ["-c:v", "mpeg1video"], "clip.mpg")
    ffmpeg(folder, clip, ["-c:v", "mpeg4"], "clip.avi")
    with open(os.path.join(folder, "clip.mp4"), "rb") as f:
        head = f.read(3000)
    with open(os.path.join(folder, "kaputt.mp4"), "wb") as f:
        f.write(head)


def pictures(folder):
    run("convert", "-size", "40x30", "xc:blue", "-size", "40x30", "xc:red", "-loop", "0",
        "bild.gif", cwd=folder)
    for name in ("bild.bmp", "bild.tif", "bild.webp", "bild.png"):
        run("convert", "-size", "40x30", "xc:blue", name, cwd=folder)
    run("vips", "copy", "bild.png", "bild.heic", cwd=folder)
    run("vips", "copy", "bild.png", "bild.avif[compression=av1]", cwd=folder)
    run("convert", "-size", "40x30", "xc:rgb(0,0,254)", "blau.jpg", cwd=folder)


def pages(folder):
    with open(os.path.join(folder, "brief.txt"), "wb") as f:
        f.write(b"Hallo Welt\n")
    with open(os.path.join(folder, "brief.txt"), "rb") as f:
        line = f.read().strip()
    with open(os.path.join(folder, "brief.pdf"), "wb") as f:
        f.write(pdf_with(line, "Bericht \xfcber 2026".encode("latin-1")))
    with open(os.path.join(folder, "falsch.pdf"), "wb") as f:
        f.write(b"%PDF-1.4 nichts weiter\n")
    with open(os.path.join(folder, "seite.html"), "wb") as f:
        f.write(b'<!DOCTYPE html><html><head><meta http-equiv="Content-Type" '
                b'content="text/html; charset=iso-8859-1">\n<!-- <title>nein</title> -->\n'
                b"<TITLE>Gr\xfc&szlig;e\n  &amp; &#8222;mehr&#8220;</TITLE></head></html>")
    with open(os.path.join(folder, "utf8.html"), "wb") as f:
        f.write("<html><title>Übersicht</title></html>".encode())
    with open(os.path.join(folder, "ohne.html"), "wb") as f:
        f.write(b"<html><body><p>Kein Titel</p></body></html>")


def tiny(folder):
    """Tiny files of each kind, under the 4 KB the fuzz targets are fed at most."""
    source = "testsrc=size=32x24:rate=25:duration=0.2"
    made = {}
    for name, codec in (("mp4", ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset",
                                 "ultrafast"]),
                        ("mpg", ["-c:v", "mpeg1video"])):
        ffmpeg(folder, source, codec, "tiny." + name)
        made[name] = os.path.join(folder, "tiny." + name)
    run("convert", "-size", "12x8", "xc:blue", "tiny.bmp", cwd=folder)
    run("convert", "-size", "12x8", "xc:blue", "tiny.png", cwd=folder)
    run("vips", "copy", "tiny.png", "tiny.heic", cwd=folder)
    run("convert", "-size", "12x8", "xc:red", "-size", "12x8", "xc:blue", "-loop", "0",
        "tiny.gif", cwd=folder)
    for name in ("bmp", "heic", "gif"):
        made[name] = os.path.join(folder, "tiny." + name)
    with open(os.path.join(folder, "tiny.pdf"), "wb") as f:
        f.write(pdf_with(b"Hallo", b"Titel"))
    made["pdf"] = os.path.join(folder, "tiny.pdf")
    os.remove(os.path.join(folder, "tiny.png"))
    return made


def main():
    args = sys.argv[1:]
    folder = args[-1]
    os.makedirs(folder, exist_ok=True)
    if args[0] in ("--seeds", "--thumb-seeds"):
        # fuzz_media's first byte: 7 MP4, 8 MPEG, 10 PDF, 11 HEIC, 12 BMP, 13 GIF (an AVI
        # is larger than the inputs the targets are fed).
        kinds = {"mp4": 7, "mpg": 8, "pdf": 10, "heic": 11, "bmp": 12, "gif": 13}
        for name, path in tiny(folder).items():
            with open(path, "rb") as f:
                data = f.read()
            os.remove(path)
            prefix = bytes([kinds[name]]) if args[0] == "--seeds" else b""
            with open(os.path.join(folder, "seed-" + name), "wb") as f:
                f.write(prefix + data)
        return
    videos(folder, args[0] == "--small")
    if args[0] == "--small":
        with open(os.path.join(folder, "brief.pdf"), "wb") as f:
            f.write(pdf_with(b"Hallo", b"Titel"))
        return
    pictures(folder)
    pages(folder)


if __name__ == "__main__":
    main()
