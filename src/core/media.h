// SPDX-License-Identifier: GPL-3.0-or-later
// The facts of the files of a list: music tags, photo and video facts, PDF facts and the
// titles of web pages ({Titel}, {Dauer}, {Breite}, {Seiten}, {Aufnahmedatum} and the
// orders "Titelnummer" and "Aufnahmedatum"). They come from large libraries that a run
// without such words never needs, each kind's in a part of its own, loaded the first time
// a file of that kind is read (core/plugin.h): linkwerk-media.so (TagLib, Exiv2) for music
// and photos, linkwerk-video.so (FFmpeg) for videos, linkwerk-pdf.so (poppler) for PDFs.
// The title of a web page needs no library: the core reads it.
#pragma once

#include "core/fields.h"
#include "core/filelist.h"
#include "core/progress.h"
#include "core/state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What crosses between the core and the part: plain C data only, so that nothing of
// either side's C++ library has to agree with the other's.
extern "C" {

enum LinkwerkMediaKind {
    LINKWERK_MEDIA_MUSIC = 1,
    LINKWERK_MEDIA_PHOTO = 2,
    LINKWERK_MEDIA_VIDEO = 3,
    LINKWERK_MEDIA_PDF = 4
};

struct LinkwerkMediaFacts {
    // UTF-8, each ending in a 0 byte; empty: not in the file. Longer texts are cut at a
    // character's start.
    char title[512];
    char artist[512];
    char album[512];
    char genre[128];
    char camera[128];
    char taken[24];                 // as EXIF writes it: "2026:12:15 14:05:09"; a video's
                                    // creation time in local time
    std::int32_t track, disc, year; // 0: none
    std::int32_t seconds;           // length, rounded to the nearest second; -1: none
    std::int32_t width, height;     // pixels as shown (orientation, rotation applied); 0: none
    std::int32_t pages;             // of a PDF; 0: none
    std::int32_t unreadable;        // 1: the file is not one of its kind, or broken
    std::int32_t milliseconds;      // length, exact to the millisecond; -1: none
    std::int32_t gps;               // 1: a photo that carries a position (EXIF or XMP)
};

// Reads the file open at `fd` (a regular file; the descriptor stays open and its offset
// is not relied on) as `kind` and fills `facts`, which it clears first. `extension` (lower
// case, without the dot) tells the part which format to expect. Returns 0, or -1 when
// the facts could not be read at all (facts->unreadable is then 1). Never throws.
typedef int (*LinkwerkMediaRead)(int fd, int kind, const char* extension,
                                 struct LinkwerkMediaFacts* facts);
#define LINKWERK_MEDIA_READ_SYMBOL "linkwerk_media_read"
}

namespace linkwerk::media {

enum class Kind : std::uint8_t { None, Music, Photo, Video, Pdf, Html };

// What is read, by the name's extension (case-insensitive): MP3, Ogg (Vorbis, Opus), FLAC,
// M4A, WAV, AIFF as music; JPEG, PNG, TIFF, WebP, GIF, BMP, HEIC, AVIF as photos; MPEG,
// AVI, MP4, M4V, MKV, WebM, MOV, WMV, FLV, 3GP as videos; PDF; HTML.
Kind kindOf(std::string_view name);

// The words each kind is read for.
constexpr fields::WordSet musicWords =
    fields::bit(fields::Word::Title) | fields::bit(fields::Word::Artist) |
    fields::bit(fields::Word::Album) | fields::bit(fields::Word::Track) |
    fields::bit(fields::Word::Year) | fields::bit(fields::Word::Genre) |
    fields::bit(fields::Word::Duration) | fields::bit(fields::Word::Seconds) |
    fields::bit(fields::Word::TotalDuration) | fields::bit(fields::Word::DurationHms);
constexpr fields::WordSet photoWords =
    fields::bit(fields::Word::Width) | fields::bit(fields::Word::Height) |
    fields::bit(fields::Word::Taken) | fields::bit(fields::Word::Camera);
constexpr fields::WordSet videoWords =
    fields::bit(fields::Word::Duration) | fields::bit(fields::Word::Seconds) |
    fields::bit(fields::Word::TotalDuration) | fields::bit(fields::Word::Width) |
    fields::bit(fields::Word::Height) | fields::bit(fields::Word::Taken);
constexpr fields::WordSet pdfWords =
    fields::bit(fields::Word::Title) | fields::bit(fields::Word::Pages);
constexpr fields::WordSet htmlWords = fields::bit(fields::Word::Title);
// The words of a kind.
fields::WordSet wordsOf(Kind kind);
constexpr bool needsPart(fields::WordSet used) {
    return (used & (musicWords | photoWords | videoWords | pdfWords | htmlWords)) != 0;
}

// Whether pages that show pictures link their originals (`{Pfad}` beside a thumbnail or a
// photo word) instead of web copies (no `{Webbild}`): then the photos are also read for
// whether they carry a GPS position, which such a page hands on.
constexpr bool gpsCheck(fields::WordSet used) {
    using fields::bit;
    using fields::Word;
    const fields::WordSet showing = photoWords | bit(Word::Thumb) | bit(Word::ThumbWidth) |
                                    bit(Word::ThumbHeight) | bit(Word::Thumb2x);
    const fields::WordSet web = bit(Word::Web) | bit(Word::WebWidth) | bit(Word::WebHeight);
    return (used & bit(Word::Path)) != 0 && (used & showing) != 0 && (used & web) == 0;
}

// "3 verlinkte Fotos mit GPS-Position (Webbild statt Pfad verlinkt Kopien ohne)".
std::string gpsText(std::size_t count);

// One file's facts as the pages show them.
struct Facts {
    std::string title, artist, album, genre, camera;
    std::string taken; // German, as {Datum}: "15.12.2026 14:05"; empty: none
    static constexpr std::int64_t noTime = INT64_MIN;
    std::int64_t takenAt = noTime; // the same in seconds since 1970, read as local time
    std::uint32_t track = 0, disc = 0, year = 0, width = 0, height = 0, pages = 0;
    std::int32_t seconds = -1;      // rounded to the nearest second
    std::int32_t milliseconds = -1; // exact, for sums
    bool unreadable = false;        // the part could not read the file as its kind
    bool gps = false;               // a photo that carries a position
};

// The facts of the items of a list that were read; items of no kind the part reads (or
// of a kind no word asks for) have none. A list of a million text files costs nothing
// here, one of a million songs one entry each.
struct Table {
    static constexpr std::uint32_t none = UINT32_MAX;
    std::vector<std::uint32_t> slot; // per item: its entry in facts, or none
    std::vector<Facts> facts;
    // Files of a kind the texts ask about that gave none of the words they ask for:
    // broken, or without tags. "3 Dateien ohne lesbare Angaben".
    std::size_t unreadable = 0;
    // The exact sum of the lengths, for {Gesamtdauer}, which rounds it once.
    std::int64_t totalMilliseconds = 0;
    // Photos with a GPS position whose originals the pages link (gpsCheck).
    std::size_t gpsLinked = 0;

    bool empty() const { return facts.empty(); }
    // The facts of item i, or null.
    const Facts* of(std::size_t i) const {
        return i < slot.size() && slot[i] != none ? &facts[slot[i]] : nullptr;
    }
};

// Reads the facts the words `used` ask for, of every item of `files` (paths taken against
// currentDir), on `threads` threads (0: as many as jobs() allows). Loads the part; throws
// IoError with a German message when it is missing. Returns false when progress stopped
// it (the table is then incomplete).
bool readAll(const FileList& files, std::string_view currentDir, fields::WordSet used, Table& table,
             const Progress& progress = {}, unsigned threads = 0);

// Before the pages are written: the facts the texts of `ws` ask for, with fields on; an
// empty table when they ask for none (the part is not loaded then). As readAll.
bool readForPages(const Workspace& ws, Table& table, const Progress& progress = {});

// A length as {Dauer} shows it: "0:07", "3:07", "1:02:05"; empty for a negative one.
std::string duration(std::int64_t seconds);

// Milliseconds to the nearest second (half a second up).
constexpr std::int64_t roundedSeconds(std::int64_t milliseconds) {
    return (milliseconds + 500) / 1000;
}

// An EXIF date ("2026:12:15 14:05:09") as {Datum} shows a date: "15.12.2026 14:05";
// empty when it is no such date (EXIF writes "0000:00:00 00:00:00" for none).
std::string germanTakenDate(std::string_view exif);

// An EXIF date ("2026:12:15 14:05:09", local time) in seconds since 1970, or
// Facts::noTime when it is no such date.
std::int64_t takenSeconds(std::string_view exif);

// "1 Datei ohne lesbare Angaben", "3 Dateien ohne lesbare Angaben".
std::string unreadableText(std::size_t count);

} // namespace linkwerk::media
