// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/thumbnails.h"

#include "core/generator.h"
#include "core/ioerror.h"
#include "core/paths.h"
#include "core/plugin.h"
#include "core/safefolder.h"
#include "core/workers.h"
#include "thumbs/thumbmaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace linkwerk::thumbs {

namespace {

std::atomic<std::size_t> readCount{0};
volatile std::sig_atomic_t runningNow = 0;
volatile std::sig_atomic_t stopAsked = 0;

// A source as its folder's list names it: relative to the thumbnail folder, so that a
// folder moved along with its page keeps its thumbnails. The way from the thumbnail
// folder to the source's folder is worked out once for the files of one folder: the last
// part of a path never takes part in what two paths share.
class Keys {
public:
    std::string_view of(const Job& job) {
        const std::size_t slash = job.source.rfind('/');
        if (slash == std::string::npos) {
            key_ = paths::relativePath(job.folder, job.source);
            lastFolder_.clear();
            return key_;
        }
        const std::string_view sourceFolder(job.source.data(), slash + 1);
        if (lastFolder_.empty() || lastFolder_ != job.folder || lastSource_ != sourceFolder) {
            lastFolder_ = job.folder;
            lastSource_.assign(sourceFolder);
            // Any last part stands for the file's: what comes before it is the way.
            key_ = paths::relativePath(job.folder, lastSource_ + "x");
            key_.pop_back();
            way_ = key_.size();
        }
        key_.resize(way_);
        key_.append(job.source, slash + 1);
        return key_;
    }

private:
    std::string lastFolder_, lastSource_, key_;
    std::size_t way_ = 0;
};

// What the list says of one source's thumbnail. The texts are views into the list as it
// was read, the jobs or the folder's own texts, which all live as long as the run.
struct Entry {
    std::string_view name;     // below the folder
    std::string_view settings; // settingsKey() when it was made
    std::int64_t mtime = 0;    // nanoseconds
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
    out.reserve(text.size());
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

// A descriptor closed when it goes.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    void reset(int f = -1) noexcept {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

// How long a run waits for another one writing the same thumbnails.
constexpr auto kLockWait = std::chrono::seconds(10);

// Thrown when the user cancels while the run waits for another one.
struct CancelledWhileWaiting {};

// The list of the open folder `dir`, made empty when missing, locked for this run: one
// run at a time writes a folder's thumbnails. A list replaced while it was waited for is
// locked anew. While it waits, `waiting` is asked every few hundredths of a second (a
// window stays responsive); when it returns false, the wait ends as a cancel.
int lockList(int dir, const std::string& shown, const std::function<bool()>& waiting) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    const std::string name(kListName);
    for (;;) {
        const int fd = ::openat(dir, name.c_str(),
                                O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0)
            throw IoError(errno, shown);
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e == ENOLCK || e == EOPNOTSUPP || e == ENOSYS)
                return fd; // a file system without locks: the run goes on without one
            if (e != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                if (e != EWOULDBLOCK)
                    throw IoError(e, shown);
                throw IoError(e, shown,
                              "Ein anderer Lauf von Linkwerk schreibt gerade die Vorschaubilder "
                              "dieses Ordners; nach 10 Sekunden Warten abgebrochen, bitte "
                              "später noch einmal versuchen");
            }
            if (!waiting()) {
                ::close(fd);
                throw CancelledWhileWaiting{};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        struct stat held {};
        struct stat now {};
        if (::fstat(fd, &held) == 0 &&
            ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return fd;
        ::close(fd);
    }
}

// The list of one thumbnail folder, by source. The folder is held open: whatever is
// put at its path while the run goes, its thumbnails go into this folder.
struct Folder {
    std::string path;              // ending in '/'
    Fd fd;                         // the folder, or -1 (not there, for the preview)
    Fd lock;                       // the list, locked, while the run writes
    std::string listText;          // the list as it was read: the entries' texts point into it
    std::deque<std::string> owned; // texts of entries that are not in listText as they stand
    std::unordered_map<std::string_view, Entry> entries; // by source
    // The names the list had when it was read; as a set only when a thumbnail is made.
    std::vector<std::string_view> listedNames;
    std::optional<std::unordered_set<std::string_view>> ours;
    bool changed = false;
    // The regular files the folder holds, listed once when first asked: one listing
    // instead of a look at each of a thousand thumbnails.
    std::string fileNames; // each followed by '\0'
    std::optional<std::unordered_set<std::string_view>> files;

    // `text` as a view that lives as long as the folder.
    std::string_view keep(std::string text) { return owned.emplace_back(std::move(text)); }
    // A field of the list with its %XX undone: mostly the list's own bytes.
    std::string_view field(std::string_view text) {
        return text.find('%') == std::string_view::npos ? text : keep(unescape(text));
    }
    // Folders below it, for thumbnails of names in subfolders.
    std::map<std::string, Fd, std::less<>> below;

    // Whether `name` (below the folder) is a regular file, as lstat tells.
    bool holds(const std::string& name) {
        if (fd.fd < 0)
            return false;
        if (name.find('/') != std::string::npos) {
            const std::size_t slash = name.rfind('/');
            try {
                Fd sub(
                    openFolderBeneath(fd.fd, std::string_view(name).substr(0, slash), false, path));
                struct stat st {};
                return sub.fd >= 0 &&
                       ::fstatat(sub.fd, name.c_str() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(st.st_mode);
            } catch (const IoError&) {
                return false;
            }
        }
        if (!files) {
            files.emplace();
            const int own = ::openat(fd.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (DIR* dir = own >= 0 ? ::fdopendir(own) : nullptr) {
                while (const dirent* d = ::readdir(dir)) {
                    struct stat st {};
                    if (d->d_type == DT_REG ||
                        (d->d_type == DT_UNKNOWN &&
                         ::fstatat(fd.fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(st.st_mode))) {
                        fileNames.append(d->d_name);
                        fileNames.push_back('\0');
                    }
                }
                ::closedir(dir);
                indexFiles();
            } else if (own >= 0) {
                ::close(own);
            }
        }
        return files->count(name) != 0;
    }

    // Whether the list named the thumbnail `name` when it was read.
    bool had(std::string_view name) {
        if (!ours)
            ours.emplace(listedNames.begin(), listedNames.end());
        return ours->count(name) != 0;
    }

    // `files` from the names in fileNames.
    void indexFiles() {
        files.emplace();
        files->reserve(
            static_cast<std::size_t>(std::count(fileNames.begin(), fileNames.end(), '\0')));
        for (std::size_t at = 0; at < fileNames.size();) {
            const std::string_view one(fileNames.data() + at);
            files->insert(one);
            at += one.size() + 1;
        }
    }

    // Whether a source other than `except` has the thumbnail `name`.
    bool claims(std::string_view name, std::string_view except) const {
        for (const auto& [source, e] : entries)
            if (e.name == name && source != except)
                return true;
        return false;
    }

    // The folder a thumbnail `name` is written in, made when missing, and the name there.
    int folderFor(const std::string& name, std::time_t runStart) {
        const std::size_t slash = name.rfind('/');
        if (slash == std::string::npos)
            return fd.fd;
        const std::string_view sub = std::string_view(name).substr(0, slash);
        auto it = below.find(sub);
        if (it == below.end()) {
            Fd made(openFolderBeneath(fd.fd, sub, true, path));
            removeStaleTemporaries(made.fd, true, runStart);
            it = below.emplace(std::string(sub), std::move(made)).first;
        }
        return it->second.fd;
    }

    void read(int from) {
        if (from < 0)
            return;
        std::string& text = listText;
        constexpr std::size_t kBlock = 65536;
        std::size_t at = 0;
        for (;;) {
            text.resize(at + kBlock);
            const ssize_t n = ::pread(from, text.data() + at, kBlock, static_cast<off_t>(at));
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        text.resize(at);
        std::size_t lines = 0;
        for (const char c : text)
            lines += c == '\n';
        entries.reserve(lines);
        listedNames.reserve(lines);
        std::vector<std::string_view> f;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string_view line(text.data() + start, end - start);
            start = end + 1;
            if (line.empty() || line.front() == '#')
                continue;
            f.clear();
            for (std::size_t pos = 0;;) {
                const std::size_t tab = line.find('\t', pos);
                f.push_back(line.substr(pos, tab - pos));
                if (tab == std::string_view::npos)
                    break;
                pos = tab + 1;
            }
            if (f.size() != 7)
                continue;
            Entry e;
            e.name = field(f[0]);
            bool ok = safeName(e.name);
            e.mtime = toNumber(f[2], ok);
            e.size = toNumber(f[3], ok);
            e.settings = field(f[4]);
            e.thumb.width = static_cast<int>(toNumber(f[5], ok));
            e.thumb.height = static_cast<int>(toNumber(f[6], ok));
            if (ok) {
                listedNames.push_back(e.name);
                entries[field(f[1])] = e;
            }
        }
    }

    // The list's text.
    std::string text() const {
        std::string out(kFirstLine);
        out += '\n';
        // By source, byte by byte.
        std::vector<const std::pair<const std::string_view, Entry>*> sorted;
        sorted.reserve(entries.size());
        for (const auto& entry : entries)
            sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const auto* entry : sorted) {
            const auto& [source, e] = *entry;
            appendField(out, e.name);
            out += '\t';
            appendField(out, source);
            out += '\t' + std::to_string(e.mtime) + '\t' + std::to_string(e.size) + '\t';
            appendField(out, e.settings);
            out +=
                '\t' + std::to_string(e.thumb.width) + '\t' + std::to_string(e.thumb.height) + '\n';
        }
        return out;
    }
};

// Removes a thumbnail the list names, from the folder that holds it; one already gone is
// no failure.
void removeThumb(const Folder& folder, std::string_view name) {
    if (folder.fd.fd >= 0 && safeName(name))
        removeBeneath(folder.fd.fd, name);
}

// A file name's last part within what a file system takes (255 bytes): a longer one keeps
// its start, cut where a character begins, and gets a hash of the whole name after it.
std::string withinNameLimit(std::string name, std::string_view ending) {
    constexpr std::size_t kNameMax = 255;
    const std::size_t slash = name.rfind('/');
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    if (name.size() - from + ending.size() <= kNameMax)
        return name + std::string(ending);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a of the whole name
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    static constexpr char hex[] = "0123456789abcdef";
    std::string tag = "~";
    for (int shift = 60; shift >= 0; shift -= 4)
        tag += hex[(hash >> shift) & 15];
    std::size_t keep = kNameMax - tag.size() - ending.size();
    while (keep > 0 && (static_cast<unsigned char>(name[from + keep]) & 0xC0) == 0x80)
        --keep;
    name.resize(from + keep);
    return name + tag + std::string(ending);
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
    return withinNameLimit(std::string(file), format == ThumbFormat::Webp ? ".webp" : ".jpg");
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

std::string takenText(std::string_view path) {
    return "Vorschaubild nicht geschrieben: an seiner Stelle steht eine Datei, die Linkwerk "
           "nicht gemacht hat; sie bleibt, wie sie ist: " +
           shownText(path);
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

    // Every folder is reached from its output folder's descriptor, never through a link;
    // a run that makes thumbnails holds each list locked until it ends.
    const std::time_t runStart = std::time(nullptr);
    std::map<std::string, Fd> outputs;
    std::map<std::string, Folder> folders;
    const auto folderOf = [&](const Job& job) -> Folder& {
        auto it = folders.find(job.folder);
        if (it != folders.end())
            return it->second;
        it = folders.emplace(job.folder, Folder{}).first;
        Folder& folder = it->second;
        folder.path = job.folder;
        const std::string out = job.folder.substr(0, job.below);
        auto root = outputs.find(out);
        if (root == outputs.end()) {
            if (make)
                makeFolders(out);
            const int fd = ::open(nativeOrThrow(out).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const int e = errno;
            if (fd < 0 && (make || e != ENOENT))
                throw IoError(e, out);
            root = outputs.emplace(out, Fd(fd)).first;
            // The page beside the thumbnails: what a killed earlier run left of it goes.
            if (make)
                removeStaleTemporaries(fd, false, runStart);
        }
        if (root->second.fd < 0)
            return folder;
        const std::string_view sub = std::string_view(job.folder).substr(job.below);
        if (!make) {
            // The preview only reads: a folder that is missing, or a link, has no list.
            try {
                folder.fd.reset(openFolderBeneath(root->second.fd, sub, false, out));
            } catch (const IoError&) {
            }
            if (folder.fd.fd >= 0) {
                Fd list(::openat(folder.fd.fd, std::string(kListName).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
                folder.read(list.fd);
            }
            return folder;
        }
        try {
            folder.fd.reset(openFolderBeneath(root->second.fd, sub, true, out));
        } catch (const IoError& e) {
            if (e.errorNumber() == ELOOP)
                throw IoError(ELOOP, e.path(),
                              "Der Ordner der Vorschaubilder ist ein symbolischer Link oder "
                              "kein Ordner; durch ihn schreibt Linkwerk nichts");
            throw;
        }
        folder.lock.reset(lockList(folder.fd.fd, job.folder + std::string(kListName),
                                   [&] { return !progress || progress(0, jobs.size()); }));
        // What a killed earlier run left behind; the same listing tells which thumbnails
        // are there.
        if (removeStaleTemporaries(folder.fd.fd, true, runStart, &folder.fileNames))
            folder.indexFiles();
        folder.read(folder.lock.fd);
        return folder;
    };

    // What the lists answer without reading an image; the rest is made.
    struct Source {
        std::int64_t mtime = 0, size = -1;
    };
    std::vector<Source> sources(jobs.size());
    Keys keys;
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
            it =
                thumbFolders.emplace(std::string(folder), holdsList || inThumbFolder(folder)).first;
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
        Folder* found = nullptr;
        try {
            found = &folderOf(job);
        } catch (const CancelledWhileWaiting&) {
            run.cancelled = true;
            return run;
        }
        Folder& folder = *found;
        struct stat st {};
        if (inThumbFolder(job.source) || sourceFolder.statName(job.source, st) != 0 ||
            !S_ISREG(st.st_mode)) {
            ++run.missing; // gone since the list was read
            continue;
        }
        sources[i] = {static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                          st.st_mtim.tv_nsec,
                      static_cast<std::int64_t>(st.st_size)};
        const auto it = folder.entries.find(keys.of(job));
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
    // The folders first, on this thread: "sub/a.jpg.jpg" needs its "sub/". Each worker
    // gets a folder's descriptor and a name, never a path.
    struct Target {
        int folder = -1;
        std::string name;
        bool replace = false; // the list names it: a file there is our own thumbnail
    };
    std::vector<Target> targets(todo.size());
    for (std::size_t k = 0; k < todo.size(); ++k) {
        const Job& job = jobs[todo[k]];
        Folder& folder = folderOf(job);
        const std::size_t slash = job.name.rfind('/');
        targets[k] = {folder.folderFor(job.name, runStart),
                      slash == std::string::npos ? job.name : job.name.substr(slash + 1),
                      folder.had(job.name)};
    }

    std::vector<linkwerk_thumb_result> results(todo.size());
    std::vector<char> done(todo.size(), 0);
    stopAsked = 0;
    runningNow = 1;
    const bool finished = forEachInParallel(
        todo.size(), threads,
        [&](std::size_t k) {
            const Job& job = jobs[todo[k]];
            const linkwerk_thumb_request request{
                job.source.c_str(),
                targets[k].folder,
                targets[k].name.c_str(),
                targets[k].replace ? 1 : 0,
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
        Folder& folder = folderOf(job);
        const linkwerk_thumb_result& r = results[k];
        if (r.status == LINKWERK_THUMB_TAKEN) {
            // Someone's own file at the name: it stays, and the list does not claim it.
            run.taken.push_back(job.folder + job.name);
            ++run.missing;
            continue;
        }
        if (r.status == LINKWERK_THUMB_WRITE_FAILED) {
            if (writeError == 0) {
                writeError = r.errno_value;
                writePath = job.folder + job.name;
            }
            ++run.missing;
            continue;
        }
        const std::string_view source = keys.of(job);
        const auto old = folder.entries.find(source);
        if (old != folder.entries.end() &&
            (old->second.name != job.name || r.status != LINKWERK_THUMB_OK) &&
            !folder.claims(old->second.name, source))
            removeThumb(folder, old->second.name);
        Entry& e = old != folder.entries.end() ? old->second
                                               : folder.entries[folder.keep(std::string(source))];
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
        std::vector<std::string_view> gone;
        for (auto it = folder.entries.begin(); it != folder.entries.end();) {
            if (it->second.seen) { // found above
                ++it;
                continue;
            }
            struct stat st {};
            const std::string source = it->first.starts_with('/')
                                           ? std::string(it->first)
                                           : folder.path + std::string(it->first);
            if (::stat(source.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
                gone.push_back(it->second.name);
                it = folder.entries.erase(it);
                folder.changed = true;
            } else {
                ++it;
            }
        }
        for (const std::string_view name : gone)
            if (!folder.claims(name, {}))
                removeThumb(folder, name);
        if (folder.changed) {
            // Written under a temporary name and renamed, locked before it takes the
            // name: a run cut off leaves the old list, and a run waiting for this one
            // waits on.
            int newLock = -1;
            replaceFile(folder.fd.fd, std::string(kListName), folder.text(),
                        folder.path + std::string(kListName),
                        folder.lock.fd >= 0 ? &newLock : nullptr);
            if (newLock >= 0)
                folder.lock.reset(newLock);
        }
    }
    if (writeError != 0)
        throw IoError(writeError, writePath);
    return run;
}

} // namespace linkwerk::thumbs
