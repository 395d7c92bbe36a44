// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media.h"

#include "core/codepage.h"
#include "core/htmltitle.h"
#include "core/ioerror.h"
#include "core/paths.h"
#include "core/plugin.h"
#include "core/workers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace linkwerk::media {

namespace {

// The part that reads a kind.
struct PartOf {
    const char* name; // "media": linkwerk-media.so
    const char* what; // what needs it, for the message when it is missing
};
// The default branch serves both Music and Photo, which share one part. Html and None would land
// there too, but readAll never asks for the function of either.
PartOf partOf(Kind kind) {
    switch (kind) {
    case Kind::Video:
        return {"video", "Video-Angaben ({Dauer}, {Breite} …) brauchen ihn"};
    case Kind::Pdf:
        return {"pdf", "PDF-Angaben ({Titel}, {Seiten}) brauchen ihn"};
    default:
        return {"media", "Musik-Tags und Foto-Angaben ({Titel}, {Dauer}, {Breite} …) und die "
                         "Sortierungen „Titelnummer“ und „Aufnahmedatum“ brauchen ihn"};
    }
}

// The part's function; throws IoError when the part cannot be loaded.
LinkwerkMediaRead readFunction(Kind kind) {
    // Two failures end in the same exception: the part did not load, where the loader's own error
    // is the text, or it loaded without the expected symbol. Both messages then say which fields
    // need the part, and the path stays empty because no listed file is at fault.
    const PartOf which = partOf(kind);
    const plugin::Loaded& part = plugin::load(which.name);
    void* symbol = plugin::find(part, LINKWERK_MEDIA_READ_SYMBOL);
    if (symbol == nullptr)
        throw IoError(ENOENT, {},
                      (part.handle == nullptr ? part.error
                                              : std::string("Dem Programmteil linkwerk-") +
                                                    which.name + ".so fehlt seine Funktion") +
                          ". " + which.what + "; er gehört zum Paket linkwerk");
    return reinterpret_cast<LinkwerkMediaRead>(symbol);
}

// The view ends at the first 0 byte, so the field must be terminated. Valid UTF-8 passes
// unchanged, and only other bytes go through the code page conversion.
std::string text(const char* field) {
    const std::string_view s(field);
    // Tags are Unicode; an EXIF text may hold bytes of an old code page.
    return codepage::isValidUtf8(s) ? std::string(s) : codepage::fromFileSystem(s);
}

// Looks at the last path component only, so a dot in a folder name does not count. Gives an empty
// string for a name without a dot, for one whose only dot leads it (".mp3"), and for more than
// five characters after the dot. "Song.MP3" gives "mp3"; "a.xhtml" just fits, as 7 - 1 = 6. Only A
// to Z are lowered, whatever the locale.
std::string lowerExtension(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || file.size() - dot > 6)
        return {};
    std::string ext(file.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return ext;
}

// Expects the lower-case form lowerExtension makes, since the comparison is exact. No extension
// stands in two lists, so the order of the loops decides nothing.
Kind kindOfExtension(std::string_view ext) {
    static constexpr std::string_view music[] = {"mp3", "ogg", "oga", "opus", "flac",
                                                 "m4a", "m4b", "wav", "aif",  "aiff"};
    static constexpr std::string_view photos[] = {"jpg",  "jpeg", "jpe", "png",  "tif",  "tiff",
                                                  "webp", "gif",  "bmp", "heic", "heif", "avif"};
    static constexpr std::string_view videos[] = {"mpg",  "mpeg", "avi", "mp4", "m4v", "mkv",
                                                  "webm", "mov",  "wmv", "flv", "3gp"};
    static constexpr std::string_view pages[] = {"html", "htm", "xhtml"};
    for (const std::string_view e : music)
        if (ext == e)
            return Kind::Music;
    for (const std::string_view e : photos)
        if (ext == e)
            return Kind::Photo;
    for (const std::string_view e : videos)
        if (ext == e)
            return Kind::Video;
    if (ext == "pdf")
        return Kind::Pdf;
    for (const std::string_view e : pages)
        if (ext == e)
            return Kind::Html;
    return Kind::None;
}

// Html has no value on the C side and would fall into the photo branch; readOne keeps it away by
// sending web pages to readHtml.
LinkwerkMediaKind rawKind(Kind kind) {
    switch (kind) {
    case Kind::Music:
        return LINKWERK_MEDIA_MUSIC;
    case Kind::Video:
        return LINKWERK_MEDIA_VIDEO;
    case Kind::Pdf:
        return LINKWERK_MEDIA_PDF;
    default:
        return LINKWERK_MEDIA_PHOTO;
    }
}

// The title of a web page open at fd, from its first bytes.
bool readHtml(int fd, LinkwerkMediaFacts& raw) {
    // Clearing everything also supplies the 0 byte that ends each text. The lengths need -1
    // afterwards, because 0 would count as a real length of no seconds.
    std::memset(&raw, 0, sizeof raw);
    raw.seconds = -1;
    raw.milliseconds = -1;
    std::string head(kHtmlHead, '\0');
    std::size_t got = 0;
    // pread may return less than asked, so the loop goes on from the bytes it has until the buffer
    // is full or the file ends. An interrupted call is repeated, and any other error makes the
    // page unreadable.
    while (got < head.size()) {
        const ssize_t n =
            ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // A page shorter than kHtmlHead leaves zero bytes at the end of the buffer, which must not
    // reach the title search.
    head.resize(got);
    const std::string title = htmlTitle(head);
    // Cut where a character starts, as the parts cut their texts.
    std::size_t n = std::min(title.size(), sizeof raw.title - 1);
    // Steps back over UTF-8 continuation bytes (10xxxxxx) when the title was cut. With 600 bytes
    // and a two-byte character at 510 and 511, n goes from 511 to 510 and the whole character is
    // left out. A title that fits has n equal to its size and is not touched.
    while (n > 0 && n < title.size() && (static_cast<unsigned char>(title[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(raw.title, title.data(), n);
    return true;
}

// One file through the part. A file that cannot be opened (gone since the list was
// read, not readable) is as unreadable as a broken one.
Facts readOne(LinkwerkMediaRead read, const std::string& path, Kind kind, const std::string& ext) {
    Facts facts;
    // Set before anything can fail, so that each early return below reports the file as
    // unreadable; only a complete read clears it.
    facts.unreadable = true;
    const auto fs = paths::native(path);
    if (!fs)
        return facts;
    // O_NONBLOCK: a FIFO put in a file's place since the listing must not stop the run.
    const int fd = ::open(fs->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return facts;
    struct stat st {};
    LinkwerkMediaFacts raw;
    // The order matters: the type is checked on the open descriptor, not on the path, and a reader
    // runs only for a regular file. raw holds nothing usable until a reader has filled it, so it
    // is not looked at unless ok is true.
    const bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (kind == Kind::Html ? readHtml(fd, raw) : read(fd, rawKind(kind), ext.c_str(), &raw) == 0);
    ::close(fd);
    if (!ok)
        return facts;
    facts.unreadable = false;
    facts.title = text(raw.title);
    facts.artist = text(raw.artist);
    facts.album = text(raw.album);
    facts.genre = text(raw.genre);
    facts.camera = text(raw.camera);
    facts.taken = germanTakenDate(raw.taken);
    // takenAt keeps noTime when the date text was rejected, so the shown date and the sort value
    // come from the same check.
    if (!facts.taken.empty())
        facts.takenAt = takenSeconds(raw.taken);
    // Negative numbers become 0, which means none; a plain cast would turn -1 into 4294967295.
    const auto count = [](std::int32_t n) { return n > 0 ? static_cast<std::uint32_t>(n) : 0u; };
    facts.track = count(raw.track);
    facts.disc = count(raw.disc);
    facts.year = count(raw.year);
    facts.width = count(raw.width);
    facts.height = count(raw.height);
    facts.pages = count(raw.pages);
    facts.gps = raw.gps == 1;
    facts.seconds = raw.seconds >= 0 ? raw.seconds : -1;
    // A part that gives only whole seconds still counts towards the total: 187 seconds become
    // 187000 milliseconds. With neither value the length stays at -1.
    facts.milliseconds = raw.milliseconds >= 0 ? raw.milliseconds
                         : raw.seconds >= 0    ? raw.seconds * 1000
                                               : -1;
    return facts;
}

// Whether a file gave any of the words the texts ask of its kind.
bool givesAny(const Facts& f, fields::WordSet used) {
    using fields::Word;
    const auto asks = [&](Word w) { return (used & fields::bit(w)) != 0; };
    return (asks(Word::Title) && !f.title.empty()) || (asks(Word::Artist) && !f.artist.empty()) ||
           (asks(Word::Album) && !f.album.empty()) || (asks(Word::Track) && f.track > 0) ||
           (asks(Word::Year) && f.year > 0) || (asks(Word::Genre) && !f.genre.empty()) ||
           ((asks(Word::Duration) || asks(Word::Seconds) || asks(Word::TotalDuration) ||
             asks(Word::DurationHms)) &&
            f.seconds >= 0) ||
           (asks(Word::Width) && f.width > 0) || (asks(Word::Height) && f.height > 0) ||
           (asks(Word::Taken) && !f.taken.empty()) || (asks(Word::Camera) && !f.camera.empty()) ||
           (asks(Word::Pages) && f.pages > 0);
}

} // namespace

Kind kindOf(std::string_view name) {
    return kindOfExtension(lowerExtension(name));
}

// None yields an empty set, which is how readAll passes over files of no known kind.
fields::WordSet wordsOf(Kind kind) {
    switch (kind) {
    case Kind::Music:
        return musicWords;
    case Kind::Photo:
        return photoWords;
    case Kind::Video:
        return videoWords;
    case Kind::Pdf:
        return pdfWords;
    case Kind::Html:
        return htmlWords;
    case Kind::None:
        break;
    }
    return 0;
}

// Works in four steps: choose the files, load the parts they need, read in parallel, then count.
// wanted, kinds and table.facts run in step, so index k means the same file in all three, and
// table.slot leads from a list item to that k.
bool readAll(const FileList& files, std::string_view currentDir, fields::WordSet used, Table& table,
             const Progress& progress, unsigned threads) {
    table = Table{};
    const std::size_t n = files.size();
    // Only the files the texts ask about are read; nothing is loaded for a list of none,
    // and of the parts only those whose kinds are in the list.
    std::vector<std::size_t> wanted;
    std::vector<Kind> kinds;
    // Indexed by the value of Kind, None (0) to Html (5), so a further kind needs a larger array.
    // The Html entry stays null, as readOne does not call it.
    LinkwerkMediaRead reads[6] = {};
    const bool gps = gpsCheck(used);
    for (std::size_t i = 0; i < n; ++i) {
        const Kind kind = kindOf(files.diskName(i));
        // A photo is kept for the position check even if no photo word is used, as with {Pfad}
        // beside a thumbnail. Otherwise a file needs at least one word its own kind can answer:
        // {Titel} alone reads songs, PDFs and web pages, but no photos or videos.
        if ((used & wordsOf(kind)) == 0 && !(gps && kind == Kind::Photo))
            continue;
        // Allocated at the first match only. If nothing matches, slot stays empty and Table::of
        // answers null through its bounds check.
        if (table.slot.empty())
            table.slot.assign(n, Table::none);
        table.slot[i] = static_cast<std::uint32_t>(wanted.size());
        wanted.push_back(i);
        kinds.push_back(kind);
    }
    // With nothing to read the work is reported as finished, and the callback's answer still
    // decides the result.
    if (wanted.empty())
        return !progress || progress(n, n);
    // Done before any worker starts: a missing part has to leave readAll as an IoError, while the
    // catch inside the worker would turn it into an unreadable file. Each kind's function is
    // looked up once, however many files share it.
    for (const Kind kind : kinds) {
        LinkwerkMediaRead& read = reads[static_cast<std::size_t>(kind)];
        if (read == nullptr && kind != Kind::Html)
            read = readFunction(kind);
    }
    progress.enter(Phase::Facts);
    // Sized before the workers run, so each job writes to an element of its own and the vector
    // never moves under them.
    table.facts.resize(wanted.size());
    const bool done = forEachInParallel(
        wanted.size(), threads,
        [&](std::size_t k) {
            const std::string_view disk = files.diskName(wanted[k]);
            try {
                table.facts[k] = readOne(reads[static_cast<std::size_t>(kinds[k])],
                                         paths::resolve(currentDir, files.diskPath(wanted[k])),
                                         kinds[k], lowerExtension(disk));
            } catch (...) { // out of memory for a path: the file shows no facts
                // Assigned afresh, so that nothing half filled remains from before the exception.
                table.facts[k] = Facts{};
                table.facts[k].unreadable = true;
            }
        },
        progress);
    // Stopped early: the entries may be partly filled, and the counts and the sum below are still
    // 0.
    if (!done)
        return false;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        const Facts& f = table.facts[k];
        // A photo read only for its position is no file the texts asked about.
        if ((used & wordsOf(kinds[k])) != 0 && !givesAny(f, used & wordsOf(kinds[k])))
            ++table.unreadable;
        if (gps && f.gps)
            ++table.gpsLinked;
        // Leaves out the -1 of files without a length. Summing milliseconds keeps the rounding for
        // the end: three songs of 1400 ms make 4200 ms, shown as 4 seconds, where rounding each
        // first would give 3.
        if (f.milliseconds > 0)
            table.totalMilliseconds += f.milliseconds;
    }
    return true;
}

bool readForPages(const Workspace& ws, Table& table, const Progress& progress) {
    // Cleared before the early returns, so that facts of an earlier run cannot survive when fields
    // are off or no word needs them.
    table = Table{};
    if (!ws.settings.fields)
        return true;
    // One word in any of the three texts is enough to have the whole list read for it.
    const fields::WordSet used =
        fields::wordsIn(ws.header) | fields::wordsIn(ws.linkTemplate) | fields::wordsIn(ws.footer);
    // The second test is needed because {Pfad} beside a thumbnail contains no media word, yet the
    // photos must be opened for their position.
    if (!needsPart(used) && !gpsCheck(used))
        return true;
    return readAll(ws.files, ws.currentDir, used, table, progress);
}

std::string duration(std::int64_t seconds) {
    if (seconds < 0)
        return {};
    const auto two = [](std::int64_t v) {
        return std::string(v < 10 ? "0" : "") + std::to_string(v);
    };
    // Hours are not wrapped into days. 3725 seconds give h = 1, m = 62 % 60 = 2 and s = 5; only
    // the parts after the first are padded to two digits.
    const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return std::to_string(h) + ':' + two(m) + ':' + two(s);
    return std::to_string(m) + ':' + two(s);
}

std::string germanTakenDate(std::string_view exif) {
    // "YYYY:MM:DD HH:MM" at least; some cameras write '-' between the date's parts.
    if (exif.size() < 16)
        return {};
    const auto digits = [&](std::size_t at, std::size_t count) {
        for (std::size_t k = at; k < at + count; ++k)
            if (exif[k] < '0' || exif[k] > '9')
                return false;
        return true;
    };
    // Digits are checked before value runs, so stoi cannot throw. Both date separators must be the
    // same: "2026-12-15 14:05" passes, "2026:12-15 14:05" does not. The character between date and
    // time is not examined.
    if (!digits(0, 4) || !digits(5, 2) || !digits(8, 2) || !digits(11, 2) || !digits(14, 2) ||
        (exif[4] != ':' && exif[4] != '-') || exif[7] != exif[4] || exif[13] != ':')
        return {};
    const auto value = [&](std::size_t at, std::size_t count) {
        return std::stoi(std::string(exif.substr(at, count)));
    };
    const int month = value(5, 2), day = value(8, 2), hour = value(11, 2), minute = value(14, 2);
    // Year 0 is how a camera without a set clock is told from a real date.
    if (value(0, 4) == 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59)
        return {};
    std::string out;
    // The pieces are copied as text rather than printed from the numbers, which keeps leading
    // zeros such as "05".
    out += exif.substr(8, 2);
    out += '.';
    out += exif.substr(5, 2);
    out += '.';
    out += exif.substr(0, 4);
    out += ' ';
    out += exif.substr(11, 5);
    return out;
}

std::int64_t takenSeconds(std::string_view exif) {
    // From here on the first 16 characters are known to be a well-formed date and time; only the
    // seconds can still be missing or malformed.
    if (germanTakenDate(exif).empty())
        return Facts::noTime;
    const auto value = [&](std::size_t at, std::size_t count) {
        int v = 0;
        for (std::size_t k = at; k < at + count && k < exif.size(); ++k) {
            if (exif[k] < '0' || exif[k] > '9')
                return -1;
            v = v * 10 + (exif[k] - '0');
        }
        return v;
    };
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 2026 and 12 become 126 and 11.
    t.tm_year = value(0, 4) - 1900;
    t.tm_mon = value(5, 2) - 1;
    t.tm_mday = value(8, 2);
    t.tm_hour = value(11, 2);
    t.tm_min = value(14, 2);
    // Seconds are optional and never spoil the date: "2026:12:15 14:05" is taken as second 0, and
    // so are non-digits, for which value gives -1. 60 is let through as a leap second.
    const int seconds = exif.size() >= 19 && exif[16] == ':' ? value(17, 2) : 0;
    t.tm_sec = seconds >= 0 && seconds <= 60 ? seconds : 0;
    t.tm_isdst = -1; // as the clock said on that day
    // Uses the time zone of the process, so the same text gives a different number in another
    // zone.
    const std::time_t at = std::mktime(&t);
    return at == static_cast<std::time_t>(-1) ? Facts::noTime : static_cast<std::int64_t>(at);
}

std::string gpsText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " verlinktes Foto" : " verlinkte Fotos") +
           " mit GPS-Position ({Webbild} statt {Pfad} verlinkt Kopien ohne)";
}

// Only exactly 1 takes the singular; 0 reads as "0 Dateien".
std::string unreadableText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " Datei" : " Dateien") + " ohne lesbare Angaben";
}

} // namespace linkwerk::media
