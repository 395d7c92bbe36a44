// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/media.h"

#include "core/codepage.h"
#include "core/ioerror.h"
#include "core/paths.h"
#include "core/plugin.h"
#include "core/workers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace linkwerk::media {

namespace {

// The part's function; throws IoError when the part cannot be loaded.
LinkwerkMediaRead readFunction() {
    const plugin::Loaded& part = plugin::load("media");
    void* symbol = plugin::find(part, LINKWERK_MEDIA_READ_SYMBOL);
    if (symbol == nullptr)
        throw IoError(
            ENOENT, {},
            (part.handle == nullptr
                 ? part.error
                 : std::string("Dem Programmteil linkwerk-media.so fehlt seine Funktion")) +
                ". Musik-Tags und Foto-Angaben ({Titel}, {Dauer}, {Breite} …) und die "
                "Sortierung „Titelnummer“ brauchen ihn; er gehört zum Paket linkwerk");
    return reinterpret_cast<LinkwerkMediaRead>(symbol);
}

std::string text(const char* field) {
    const std::string_view s(field);
    // Tags are Unicode; an EXIF text may hold bytes of an old code page.
    return codepage::isValidUtf8(s) ? std::string(s) : codepage::fromFileSystem(s);
}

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

Kind kindOfExtension(std::string_view ext) {
    static constexpr std::string_view music[] = {"mp3", "ogg", "oga", "opus", "flac",
                                                 "m4a", "m4b", "wav", "aif",  "aiff"};
    static constexpr std::string_view photos[] = {"jpg", "jpeg", "jpe", "png",
                                                  "tif", "tiff", "webp"};
    for (const std::string_view e : music)
        if (ext == e)
            return Kind::Music;
    for (const std::string_view e : photos)
        if (ext == e)
            return Kind::Photo;
    return Kind::None;
}

// One file through the part. A file that cannot be opened (gone since the list was
// read, not readable) is as unreadable as a broken one.
Facts readOne(LinkwerkMediaRead read, const std::string& path, Kind kind, const std::string& ext) {
    Facts facts;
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
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    read(fd, kind == Kind::Music ? LINKWERK_MEDIA_MUSIC : LINKWERK_MEDIA_PHOTO,
                         ext.c_str(), &raw) == 0;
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
    const auto count = [](std::int32_t n) { return n > 0 ? static_cast<std::uint32_t>(n) : 0u; };
    facts.track = count(raw.track);
    facts.disc = count(raw.disc);
    facts.year = count(raw.year);
    facts.width = count(raw.width);
    facts.height = count(raw.height);
    facts.seconds = raw.seconds >= 0 ? raw.seconds : -1;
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
           (asks(Word::Taken) && !f.taken.empty()) || (asks(Word::Camera) && !f.camera.empty());
}

} // namespace

Kind kindOf(std::string_view name) {
    return kindOfExtension(lowerExtension(name));
}

bool readAll(const FileList& files, std::string_view currentDir, fields::WordSet used, Table& table,
             const Progress& progress, unsigned threads) {
    table = Table{};
    const std::size_t n = files.size();
    const bool music = (used & musicWords) != 0, photos = (used & photoWords) != 0;
    // Only the files the texts ask about are read; nothing is loaded for a list of none.
    std::vector<std::size_t> wanted;
    for (std::size_t i = 0; i < n; ++i) {
        const Kind kind = kindOf(files.diskName(i));
        if ((kind == Kind::Music && music) || (kind == Kind::Photo && photos)) {
            if (table.slot.empty())
                table.slot.assign(n, Table::none);
            table.slot[i] = static_cast<std::uint32_t>(wanted.size());
            wanted.push_back(i);
        }
    }
    if (wanted.empty())
        return !progress || progress(n, n);
    const LinkwerkMediaRead read = readFunction();
    progress.enter(Phase::Facts);
    table.facts.resize(wanted.size());
    const bool done = forEachInParallel(
        wanted.size(), threads == 0 ? threadCount() : threads,
        [&](std::size_t k) {
            const std::string_view disk = files.diskName(wanted[k]);
            try {
                table.facts[k] =
                    readOne(read, paths::resolve(currentDir, files.diskPath(wanted[k])),
                            kindOf(disk), lowerExtension(disk));
            } catch (...) { // out of memory for a path: the file shows no facts
                table.facts[k] = Facts{};
                table.facts[k].unreadable = true;
            }
        },
        progress);
    if (!done)
        return false;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        const Facts& f = table.facts[k];
        const bool isMusic = kindOf(files.diskName(wanted[k])) == Kind::Music;
        if (!givesAny(f, used & (isMusic ? musicWords : photoWords)))
            ++table.unreadable;
        if (f.seconds > 0)
            table.totalSeconds += f.seconds;
    }
    return true;
}

bool readForPages(const Workspace& ws, Table& table, const Progress& progress) {
    table = Table{};
    if (!ws.settings.fields)
        return true;
    const fields::WordSet used =
        fields::wordsIn(ws.header) | fields::wordsIn(ws.linkTemplate) | fields::wordsIn(ws.footer);
    if (!needsPart(used))
        return true;
    return readAll(ws.files, ws.currentDir, used, table, progress);
}

unsigned threadCount() {
    if (const char* value = std::getenv("LINKWERK_THREADS"); value != nullptr) {
        char* end = nullptr;
        const unsigned long n = std::strtoul(value, &end, 10);
        if (end != value && *end == '\0' && n >= 1 && n <= 1024)
            return static_cast<unsigned>(n);
    }
    return workerCount(0);
}

std::string duration(std::int64_t seconds) {
    if (seconds < 0)
        return {};
    const auto two = [](std::int64_t v) {
        return std::string(v < 10 ? "0" : "") + std::to_string(v);
    };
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
    if (!digits(0, 4) || !digits(5, 2) || !digits(8, 2) || !digits(11, 2) || !digits(14, 2) ||
        (exif[4] != ':' && exif[4] != '-') || exif[7] != exif[4] || exif[13] != ':')
        return {};
    const auto value = [&](std::size_t at, std::size_t count) {
        return std::stoi(std::string(exif.substr(at, count)));
    };
    const int month = value(5, 2), day = value(8, 2), hour = value(11, 2), minute = value(14, 2);
    if (value(0, 4) == 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59)
        return {};
    std::string out;
    out += exif.substr(8, 2);
    out += '.';
    out += exif.substr(5, 2);
    out += '.';
    out += exif.substr(0, 4);
    out += ' ';
    out += exif.substr(11, 5);
    return out;
}

std::string unreadableText(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " Datei" : " Dateien") + " ohne lesbare Angaben";
}

} // namespace linkwerk::media
