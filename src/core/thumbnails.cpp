// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thumbnails.h"

#include "core/generator.h"
#include "core/ioerror.h"
#include "core/paths.h"
#include "core/plugin.h"
#include "core/workers.h"
#include "thumbs/thumbmaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>

namespace linkwerk::thumbs {

namespace {

std::atomic<std::size_t> readCount{0};
volatile std::sig_atomic_t runningNow = 0;
volatile std::sig_atomic_t stopAsked = 0;

// A source as its folder's list names it: relative to the thumbnail folder, so that a
// folder moved along with its page keeps its thumbnails.
std::string keyOf(const Job& job) {
    return paths::relativePath(job.folder, job.source);
}

// What the list says of one source's thumbnail.
struct Entry {
    std::string name;       // below the folder
    std::string settings;   // settingsKey() when it was made
    std::int64_t mtime = 0; // nanoseconds
    std::int64_t size = -1;
    Thumb thumb;
    bool seen = false; // its source was found in this run: it is not gone
};

std::string settingsKey(const ThumbSettings& s) {
    return std::to_string(s.size) + (s.format == ThumbFormat::Webp ? " webp " : " jpeg ") +
           std::to_string(s.maxPixels);
}

// A field of a list line: tab, line ends and '%' as %XX, so that any name fits.
void appendField(std::string& line, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        // '#' too: a line that starts with one is a comment, and a name may.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r' || c == '#') {
            line += '%';
            line += hex[static_cast<unsigned char>(c) >> 4];
            line += hex[static_cast<unsigned char>(c) & 15];
        } else {
            line += c;
        }
    }
}

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto digit = [](char c) {
                return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            };
            const int hi = digit(text[i + 1]), lo = digit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A name from a list is only ever a name below its folder: a list edited by hand must not
// make Linkwerk remove anything elsewhere.
bool safeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/' ||
        name.find('\0') != std::string_view::npos || name == kListName)
        return false;
    for (std::size_t from = 0;;) {
        const std::size_t slash = name.find('/', from);
        const std::string_view part = name.substr(from, slash - from);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        from = slash + 1;
    }
}

std::int64_t toNumber(std::string_view text, bool& ok) {
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    ok = ok && !text.empty() && error == std::errc() && end == text.data() + text.size();
    return n;
}

constexpr std::string_view kFirstLine =
    "# Linkwerk: Vorschaubilder dieses Ordners. Nur die hier genannten Dateien entfernt "
    "Linkwerk wieder.";

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The list of one thumbnail folder, by source.
struct Folder {
    std::string path; // ending in '/'
    std::map<std::string, Entry> entries;
    bool changed = false;
    // The regular files the folder holds, listed once when first asked: one listing
    // instead of a look at each of a thousand thumbnails.
    std::optional<std::unordered_set<std::string>> files;

    // Whether `name` (below the folder) is a regular file, as lstat tells.
    bool holds(const std::string& name) {
        if (name.find('/') != std::string::npos)
            return isRegularFile(path + name);
        if (!files) {
            files.emplace();
            if (DIR* dir = ::opendir(path.c_str())) {
                while (const dirent* d = ::readdir(dir)) {
                    if (d->d_type == DT_REG ||
                        (d->d_type == DT_UNKNOWN && isRegularFile(path + d->d_name)))
                        files->insert(d->d_name);
                }
                ::closedir(dir);
            }
        }
        return files->count(name) != 0;
    }

    // Whether a source other than `except` has the thumbnail `name`.
    bool claims(const std::string& name, const std::string& except) const {
        for (const auto& [source, e] : entries)
            if (e.name == name && source != except)
                return true;
        return false;
    }

    void read() {
        const int fd = ::open((path + std::string(kListName)).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        std::string text;
        char buffer[65536];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(fd);
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos)
                end = text.size();
            const std::string_view line(text.data() + from, end - from);
            from = end + 1;
            if (line.empty() || line.front() == '#')
                continue;
            std::vector<std::string_view> f;
            for (std::size_t at = 0;;) {
                const std::size_t tab = line.find('\t', at);
                f.push_back(line.substr(at, tab - at));
                if (tab == std::string_view::npos)
                    break;
                at = tab + 1;
            }
            if (f.size() != 7)
                continue;
            Entry e;
            e.name = unescape(f[0]);
            bool ok = safeName(e.name);
            e.mtime = toNumber(f[2], ok);
            e.size = toNumber(f[3], ok);
            e.settings = unescape(f[4]);
            e.thumb.width = static_cast<int>(toNumber(f[5], ok));
            e.thumb.height = static_cast<int>(toNumber(f[6], ok));
            if (ok)
                entries[unescape(f[1])] = std::move(e);
        }
    }

    // Written under a temporary name and renamed: a run cut off leaves the old list.
    void write() const {
        std::string text(kFirstLine);
        text += '\n';
        for (const auto& [source, e] : entries) {
            appendField(text, e.name);
            text += '\t';
            appendField(text, source);
            text += '\t' + std::to_string(e.mtime) + '\t' + std::to_string(e.size) + '\t';
            appendField(text, e.settings);
            text +=
                '\t' + std::to_string(e.thumb.width) + '\t' + std::to_string(e.thumb.height) + '\n';
        }
        std::string temp = path + std::string(kListName) + "-XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            throw IoError(errno, path + std::string(kListName));
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int why = n < 0 ? errno : EIO;
                ::close(fd);
                ::unlink(temp.c_str());
                throw IoError(why, path + std::string(kListName));
            }
            done += static_cast<std::size_t>(n);
        }
        if (::fchmod(fd, 0644) != 0 || ::close(fd) != 0 ||
            ::rename(temp.c_str(), (path + std::string(kListName)).c_str()) != 0) {
            const int why = errno;
            ::unlink(temp.c_str());
            throw IoError(why, path + std::string(kListName));
        }
    }
};

// Removes a thumbnail the list names; one already gone is no failure.
void removeThumb(const std::string& folder, const std::string& name) {
    if (safeName(name))
        ::unlink((folder + name).c_str());
}

} // namespace

std::string folderNameProblem(std::string_view name) {
    if (name.empty())
        return "Der Ordner der Vorschaubilder braucht einen Namen";
    if (name.find('/') != std::string_view::npos || name == "." || name == "..")
        return "Der Ordner der Vorschaubilder muss ein einfacher Name im Ausgabeordner sein, "
               "ohne „/“ und nicht „.“ oder „..“: „" +
               std::string(name) + "“";
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "Der Name des Ordners der Vorschaubilder enthält ein Steuerzeichen";
    return {};
}

void checkFolderName(std::string_view name) {
    if (std::string problem = folderNameProblem(name); !problem.empty())
        throw IoError(EINVAL, {}, std::move(problem));
}

std::string thumbName(std::string_view file, ThumbFormat format) {
    return std::string(file) + (format == ThumbFormat::Webp ? ".webp" : ".jpg");
}

std::size_t imagesRead() {
    return readCount.load();
}

bool running() noexcept {
    return runningNow != 0;
}

void requestStop() noexcept {
    stopAsked = 1;
}

std::string missingText(std::size_t missing) {
    if (missing == 0)
        return {};
    return std::to_string(missing) + (missing == 1 ? " Datei" : " Dateien") + " ohne Vorschaubild";
}

Run makeThumbnails(const std::vector<Job>& jobs, const ThumbSettings& settings,
                   const Progress& progress, bool make, unsigned threads) {
    Run run;
    run.thumbs.resize(jobs.size());
    const std::string key = settingsKey(settings);

    std::map<std::string, Folder> folders;
    const auto folderOf = [&](const std::string& path) -> Folder& {
        auto it = folders.find(path);
        if (it == folders.end()) {
            it = folders.emplace(path, Folder{path, {}, false, {}}).first;
            it->second.read();
        }
        return it->second;
    };

    // What the lists answer without reading an image; the rest is made.
    struct Source {
        std::int64_t mtime = 0, size = -1;
    };
    std::vector<Source> sources(jobs.size());
    std::vector<std::size_t> todo;
    // A folder that holds a list is a thumbnail folder: a page read with its subfolders
    // lists the thumbnails too, which get none of their own (neither do files in folders
    // below one), or every run would nest one more folder of thumbnails of thumbnails.
    std::map<std::string, bool, std::less<>> thumbFolders;
    const std::function<bool(std::string_view)> inThumbFolder = [&](std::string_view path) {
        const std::size_t slash = path.rfind('/', path.size() < 2 ? 0 : path.size() - 2);
        if (slash == std::string_view::npos || slash == 0)
            return false;
        const std::string_view folder = path.substr(0, slash + 1);
        auto it = thumbFolders.find(folder);
        if (it == thumbFolders.end()) {
            const bool holdsList = isRegularFile(std::string(folder) + std::string(kListName));
            it = thumbFolders.emplace(std::string(folder), holdsList || inThumbFolder(folder)).first;
        }
        return it->second;
    };
    // Sources are looked at from their folder, mostly one for all: a short walk each.
    struct SourceFolder {
        std::string path;
        int fd = -1;
        ~SourceFolder() {
            if (fd >= 0)
                ::close(fd);
        }
        int statName(const std::string& source, struct stat& st) {
            const std::size_t slash = source.rfind('/');
            if (slash == std::string::npos)
                return ::stat(source.c_str(), &st);
            const std::string_view folder(source.data(), slash + 1);
            if (fd < 0 || folder != path) {
                if (fd >= 0)
                    ::close(fd);
                path.assign(folder);
                fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (fd < 0)
                    return ::stat(source.c_str(), &st);
            }
            return ::fstatat(fd, source.c_str() + slash + 1, &st, 0);
        }
    } sourceFolder;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        Folder& folder = folderOf(job.folder);
        struct stat st {};
        if (inThumbFolder(job.source) || sourceFolder.statName(job.source, st) != 0 ||
            !S_ISREG(st.st_mode)) {
            ++run.missing; // gone since the list was read
            continue;
        }
        sources[i] = {static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                          st.st_mtim.tv_nsec,
                      static_cast<std::int64_t>(st.st_size)};
        const auto it = folder.entries.find(keyOf(job));
        if (it != folder.entries.end()) {
            Entry& e = it->second;
            e.seen = true;
            if (e.name == job.name && e.settings == key && e.mtime == sources[i].mtime &&
                e.size == sources[i].size && (e.thumb.width == 0 || folder.holds(job.name))) {
                run.thumbs[i] = e.thumb;
                ++(e.thumb.width == 0 ? run.missing : run.kept);
                continue;
            }
        }
        if (make)
            todo.push_back(i);
        else
            ++run.missing;
    }
    if (!make)
        return run;

    linkwerk_thumb_make_fn makeOne = nullptr;
    if (!todo.empty()) {
        const plugin::Loaded& part = plugin::load("thumbs");
        makeOne =
            reinterpret_cast<linkwerk_thumb_make_fn>(plugin::find(part, "linkwerk_thumb_make"));
        if (makeOne == nullptr)
            throw IoError(ENOENT, {},
                          part.error.empty()
                              ? "Der Programmteil linkwerk-thumbs.so ist unvollständig"
                              : part.error);
    }
    // The folders first, on this thread: "sub/a.jpg.jpg" needs its "sub/". None below
    // the output folder is reached through a link: a link planted there would have the
    // thumbnails written, and the list's files removed, elsewhere.
    std::set<std::string, std::less<>> checked;
    for (const std::size_t i : todo) {
        const Job& job = jobs[i];
        const std::size_t slash = job.name.rfind('/');
        const std::string folder =
            job.folder + (slash == std::string::npos ? std::string() : job.name.substr(0, slash + 1));
        for (std::size_t at = folder.find('/', job.below); at != std::string::npos;
             at = folder.find('/', at + 1)) {
            const std::string part = folder.substr(0, at);
            if (at <= job.below || !checked.insert(part).second)
                continue;
            struct stat st {};
            if (::lstat(part.c_str(), &st) != 0)
                break; // made below, as a folder
            if (!S_ISDIR(st.st_mode))
                throw IoError(ELOOP, part,
                              "Der Ordner der Vorschaubilder ist ein symbolischer Link oder "
                              "kein Ordner; durch ihn schreibt Linkwerk nichts");
        }
        makeFolders(folder);
    }

    std::vector<linkwerk_thumb_result> results(todo.size());
    std::vector<char> done(todo.size(), 0);
    stopAsked = 0;
    runningNow = 1;
    const bool finished = forEachInParallel(
        todo.size(), threads,
        [&](std::size_t k) {
            const Job& job = jobs[todo[k]];
            const std::size_t slash = job.name.rfind('/');
            const std::string folder =
                job.folder + (slash == std::string::npos ? "" : job.name.substr(0, slash + 1));
            const std::string name =
                slash == std::string::npos ? job.name : job.name.substr(slash + 1);
            const linkwerk_thumb_request request{
                job.source.c_str(),
                folder.c_str(),
                name.c_str(),
                settings.size,
                settings.format == ThumbFormat::Webp ? LINKWERK_THUMB_WEBP : LINKWERK_THUMB_JPEG,
                settings.maxPixels};
            readCount.fetch_add(1);
            makeOne(&request, &results[k]);
            done[k] = 1;
        },
        [&](std::size_t d, std::size_t total) {
            if (stopAsked != 0)
                return false;
            return !progress || progress(d, total);
        });
    runningNow = 0;
    run.cancelled = !finished || stopAsked != 0;

    // The lists learn what was made; a thumbnail that could not be made again leaves no
    // old picture of another file behind.
    int writeError = 0;
    std::string writePath;
    for (std::size_t k = 0; k < todo.size(); ++k) {
        if (!done[k])
            continue;
        const std::size_t i = todo[k];
        const Job& job = jobs[i];
        Folder& folder = folderOf(job.folder);
        const linkwerk_thumb_result& r = results[k];
        if (r.status == LINKWERK_THUMB_WRITE_FAILED) {
            if (writeError == 0) {
                writeError = r.errno_value;
                writePath = job.folder + job.name;
            }
            ++run.missing;
            continue;
        }
        const std::string source = keyOf(job);
        const auto old = folder.entries.find(source);
        if (old != folder.entries.end() &&
            (old->second.name != job.name || r.status != LINKWERK_THUMB_OK) &&
            !folder.claims(old->second.name, source))
            removeThumb(folder.path, old->second.name);
        Entry& e = folder.entries[source];
        e = {job.name, key, sources[i].mtime, sources[i].size, {}, true};
        folder.changed = true;
        if (r.status == LINKWERK_THUMB_OK) {
            e.thumb = {r.width, r.height};
            run.thumbs[i] = e.thumb;
            ++run.made;
        } else {
            ++run.missing;
        }
    }
    // Thumbnails whose source is gone: only those the list names, and only when no
    // other source's thumbnail bears the name now.
    for (auto& [path, folder] : folders) {
        std::vector<std::string> gone;
        for (auto it = folder.entries.begin(); it != folder.entries.end();) {
            if (it->second.seen) { // found above
                ++it;
                continue;
            }
            struct stat st {};
            const std::string source =
                it->first.starts_with('/') ? it->first : folder.path + it->first;
            if (::stat(source.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
                gone.push_back(it->second.name);
                it = folder.entries.erase(it);
                folder.changed = true;
            } else {
                ++it;
            }
        }
        for (const std::string& name : gone)
            if (!folder.claims(name, {}))
                removeThumb(folder.path, name);
        if (folder.changed)
            folder.write();
    }
    if (writeError != 0)
        throw IoError(writeError, writePath);
    return run;
}

} // namespace linkwerk::thumbs
