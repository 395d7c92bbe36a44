#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Music and photo files for the tests of tags and photo facts, made from nothing.

    make_media.py FOLDER            the fixture set (see FIXTURES below)
    make_media.py --bench N FOLDER  N tagged MP3 files for bench/media.sh
    make_media.py --seeds FOLDER    one small file per kind for the fuzz target

The audio is silence: a few frames that players accept, the length told by the file's
own header (an MP3's Xing frame count, FLAC's sample count, Ogg's last granule), so that
long pieces stay small files. Tags are written by mutagen (Debian's python3-mutagen),
EXIF by the exiv2 tool; the JPEG itself is built here.
"""
import os
import struct
import subprocess
import sys

from mutagen.flac import FLAC
from mutagen.id3 import ID3, TALB, TCON, TDRC, TIT2, TPE1, TPOS, TRCK
from mutagen.oggopus import OggOpus
from mutagen.wave import WAVE

# --- MP3: MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo; 417 bytes a frame.
MP3_HEADER = b"\xff\xfb\x90\x00"
MP3_FRAME = 417
SAMPLES_PER_FRAME = 1152


def mp3_bytes(seconds):
    """A Xing frame that counts the frames of `seconds`, and ten silent frames."""
    frames = -(-seconds * 44100 // SAMPLES_PER_FRAME)  # rounded up
    size = frames * MP3_FRAME
    xing = MP3_HEADER + bytes(32) + b"Xing" + struct.pack(">III", 3, frames, size)
    first = xing + bytes(MP3_FRAME - len(xing))
    silent = MP3_HEADER + bytes(MP3_FRAME - 4)
    return first + silent * 10


# --- FLAC: one frame of silence (a constant subframe per channel).
def crc8(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = ((crc << 1) ^ 0x07) & 0xFF if crc & 0x80 else (crc << 1) & 0xFF
    return crc


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def flac_bytes(seconds):
    rate, block = 44100, 4096
    total = seconds * rate
    info = struct.pack(">HH", block, block) + bytes(6)  # frame sizes unknown
    # 20 bits rate, 3 bits channels-1 (mono), 5 bits bits-per-sample-1 (16), 36 bits total
    packed = (rate << 44) | (0 << 41) | (15 << 36) | total
    info += packed.to_bytes(8, "big") + bytes(16)
    stream = b"fLaC" + bytes([0x80]) + len(info).to_bytes(3, "big") + info
    # Frame header: sync, fixed block size, block size 4096 (code 12), rate 44.1 kHz
    # (code 9), mono, 16 bits (code 4), frame number 0.
    header = bytes([0xFF, 0xF8, (12 << 4) | 9, (0 << 4) | (4 << 1), 0x00])
    header += bytes([crc8(header)])
    frame = header + bytes([0x00]) + struct.pack(">h", 0)  # constant subframe: 0
    return stream + frame + struct.pack(">H", crc16(frame))


# --- Ogg Opus: head, tags, and pages of silent packets.
def ogg_crc(data):
    crc = 0
    for b in data:
        crc ^= b << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if crc & 0x80000000 else (crc << 1) & 0xFFFFFFFF
    return crc


def ogg_page(packet, granule, sequence, flags):
    segments = [255] * (len(packet) // 255) + [len(packet) % 255]
    page = (b"OggS" + bytes([0, flags]) + struct.pack("<qII", granule, 0x4C57, sequence) +
            b"\0\0\0\0" + bytes([len(segments)]) + bytes(segments) + packet)
    return page[:22] + struct.pack("<I", ogg_crc(page)) + page[26:]


def opus_bytes(seconds):
    preskip = 312
    head = b"OpusHead" + struct.pack("<BBHIhB", 1, 1, preskip, 48000, 0, 0)
    tags = b"OpusTags" + struct.pack("<I", 8) + b"linkwerk" + struct.pack("<I", 0)
    silent = bytes([0xF8])  # one 20 ms frame, no data: silence
    pages = ogg_page(head, 0, 0, 2) + ogg_page(tags, 0, 1, 0)
    pages += ogg_page(silent, 960 + preskip, 2, 0)
    pages += ogg_page(silent, seconds * 48000 + preskip, 3, 4)  # its granule sets the end
    return pages


# --- WAV: 8 kHz mono 8-bit silence.
def wav_bytes(seconds):
    data = b"\x80" * int(8000 * seconds)
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 8)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


# --- JPEG: a grey baseline picture, every 8x8 block flat.
def jpeg_bytes(width, height):
    def segment(marker, body):
        return bytes([0xFF, marker]) + struct.pack(">H", len(body) + 2) + body

    dqt = segment(0xDB, bytes([0]) + bytes([1] * 64))
    sof = segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0]))
    # One code of one bit per table: DC difference 0, and end of block.
    dht = segment(0xC4, bytes([0x00, 1] + [0] * 15 + [0]) + bytes([0x10, 1] + [0] * 15 + [0]))
    sos = segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0]))
    blocks = -(-width // 8) * -(-height // 8)
    bits = "00" * blocks
    bits += "1" * (-len(bits) % 8)
    scan = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
    return b"\xff\xd8" + dqt + sof + dht + sos + scan + b"\xff\xd9"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def tag_id3(path, title=None, artist=None, album=None, track=None, disc=None, year=None,
            genre=None):
    tags = ID3()
    for frame, value in ((TIT2, title), (TPE1, artist), (TALB, album), (TRCK, track),
                         (TPOS, disc), (TDRC, year), (TCON, genre)):
        if value is not None:
            tags.add(frame(encoding=3, text=[value]))
    tags.save(path)


def tag_vorbis(audio, **fields):
    for key, value in fields.items():
        audio[key] = [value]
    audio.save()


def exif(path, *settings):
    subprocess.run(["exiv2", "-q"] + [f"-M{s}" for s in settings] + ["mo", path], check=True)


def fixtures(folder):
    """The set the tests read; the tests state the values they expect."""
    p = lambda name: os.path.join(folder, name)
    write(p("01 Erstes.mp3"), mp3_bytes(187))
    tag_id3(p("01 Erstes.mp3"), title="Erstes Lied", artist="Ärzte & Söhne", album="Album <B>",
            track="2/3", disc="1/2", year="2026", genre="Rock")
    write(p("02 Zweites.flac"), flac_bytes(3725))
    tag_vorbis(FLAC(p("02 Zweites.flac")), title="Zweites", artist="Ärzte & Söhne",
               album="Album <B>", tracknumber="1", discnumber="1", date="2025")
    write(p("03 Drittes.opus"), opus_bytes(7))
    tag_vorbis(OggOpus(p("03 Drittes.opus")), title='Drittes "Stück" #3', album="Album <B>",
               tracknumber="1", discnumber="2")
    write(p("04 ohne Tags.mp3"), mp3_bytes(62))
    write(p("05 kaputt.mp3"), b"ID3\x04\x00\x00\x7f\x7f\x7f\x7f" + b"kein Ton" * 40)
    write(p("06 Ogg-Opus.ogg"), opus_bytes(65))
    tag_vorbis(OggOpus(p("06 Ogg-Opus.ogg")), title="Ogg-Titel", album="Anderes")
    write(p("07 Welle.wav"), wav_bytes(2))
    wave = WAVE(p("07 Welle.wav"))
    wave.add_tags()
    wave.tags.add(TIT2(encoding=3, text=["Welle"]))
    wave.tags.add(TPOS(encoding=3, text=["3"]))
    wave.save()
    # Lengths between whole seconds, in a folder of their own: {Dauer} rounds them, and
    # {Gesamtdauer} rounds their exact sum.
    os.makedirs(p("dauer"), exist_ok=True)
    for name, seconds in (("a.wav", 2.56), ("b.wav", 59.56), ("c.wav", 1.4), ("d.wav", 1.4)):
        write(p("dauer/" + name), wav_bytes(seconds))
    write(p("foto.jpg"), jpeg_bytes(64, 48))
    exif(p("foto.jpg"), "set Exif.Image.Make Ascii Canon",
         "set Exif.Image.Model Ascii Canon EOS 5D", "set Exif.Image.Orientation Short 6",
         "set Exif.Photo.DateTimeOriginal Ascii 2026:12:15 14:05:09",
         "set Xmp.dc.title lang=x-default Ein Foto")
    write(p("bild ohne exif.jpg"), jpeg_bytes(40, 30))
    write(p("kaputt.jpg"), b"\xff\xd8\xff\xe1\xff\xff" + b"Exif\0\0" + b"\x00" * 20)
    write(p("notiz.txt"), b"kein Lied\n")


def bench(count, folder):
    """`count` MP3 files of 3:07 each, tagged alike but for title and track."""
    base = os.path.join(folder, "vorlage.mp3")
    write(base, mp3_bytes(187))
    tag_id3(base, title="X" * 24, artist="Interpret", album="Album", track="1", year="2026")
    data = open(base, "rb").read()
    os.remove(base)
    marker = b"X" * 24
    for i in range(count):
        title = f"Titel Nummer {i:011d}".encode()
        assert len(title) == len(marker)
        write(os.path.join(folder, f"lied{i:05d}.mp3"), data.replace(marker, title))


def seeds(folder):
    """Small valid files, the starting points of the fuzz target's mutations. Its input
    starts with a byte that names the kind: 0 MP3, 1 FLAC, 2 Ogg, 3 JPEG, 4 WAV."""
    made = os.path.join(folder, "made")
    write(made, mp3_bytes(3)[:MP3_FRAME * 3])
    tag_id3(made, title="T", artist="A", track="1/2", disc="1")
    write(os.path.join(folder, "seed-mp3"), b"\0" + open(made, "rb").read())
    write(made, flac_bytes(2))
    tag_vorbis(FLAC(made), title="T", discnumber="1")
    write(os.path.join(folder, "seed-flac"), b"\1" + open(made, "rb").read())
    write(made, opus_bytes(2))
    tag_vorbis(OggOpus(made), title="T")
    write(os.path.join(folder, "seed-ogg"), b"\2" + open(made, "rb").read())
    write(made, jpeg_bytes(16, 8))
    exif(made, "set Exif.Image.Model Ascii M", "set Exif.Image.Orientation Short 8",
         "set Exif.Photo.DateTimeOriginal Ascii 2026:01:02 03:04:05")
    write(os.path.join(folder, "seed-jpg"), b"\3" + open(made, "rb").read())
    write(made, wav_bytes(0.1))
    wave = WAVE(made)
    wave.add_tags()
    wave.tags.add(TIT2(encoding=3, text=["T"]))
    wave.save()
    write(os.path.join(folder, "seed-wav"), b"\4" + open(made, "rb").read())
    os.remove(made)


def main(argv):
    if len(argv) == 4 and argv[1] == "--bench":
        os.makedirs(argv[3], exist_ok=True)
        bench(int(argv[2]), argv[3])
    elif len(argv) == 3 and argv[1] == "--seeds":
        os.makedirs(argv[2], exist_ok=True)
        seeds(argv[2])
    elif len(argv) == 2:
        os.makedirs(argv[1], exist_ok=True)
        fixtures(argv[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
