// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/projecttrust.h"

#include "core/paths.h"
#include "core/project.h"
#include "core/templates.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace linkwerk {

namespace {

// Keeps a project from using paths outside its own folder without the user's consent. The load is
// first tried on a scratch workspace that records the template files it would read; these and the
// output target are then compared, links followed, with the project file's folder. If one lies
// outside and the consent list has no entry for this file with this hash, the caller's question
// decides. The real load then works on the same bytes and reads only the recorded files. The list
// is a text file, read anew for each lookup and replaced as a whole for each change.
constexpr std::string_view listName = "vertraute-projekte";
constexpr std::size_t listCap = 1000;         // projects remembered; the oldest go first
constexpr std::size_t listBytesCap = 1 << 20; // a longer list is read this far

// "/a/b" gives "/a"; "/a" and "/" both give "/", so ".." at the root stays at the root.
std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// The root already ends in a slash: "/" and "a" must give "/a", since "//a" would not match in the
// text comparisons made later.
std::string joined(const std::string& folder, std::string_view name) {
    std::string out = folder;
    if (out != "/")
        out += '/';
    out.append(name);
    return out;
}

// Loading with the folder and files it uses written down, and no file read.
class Recorder final : public ProjectSources {
public:
    // Mutable because the interface declares readFile const.
    mutable std::vector<std::string> reads;
    std::string readFile(const std::string& file) const override {
        reads.push_back(file);
        return {};
    }
};

// Loading that reads only the files the consent covered: what changed since on disk (a
// folder swapped between the look and the load) cannot slip another file in.
class Confined final : public ProjectSources {
public:
    explicit Confined(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {}
    // The match is on the exact resolved path, so the look and the load must resolve names from
    // the same starting folder.
    std::string readFile(const std::string& file) const override {
        for (const std::string& a : allowed_)
            if (a == file)
                return ProjectSources::readFile(file);
        throw IoError(EACCES, file,
                      "Die Datei liegt außerhalb des Projektordners und war beim Prüfen des "
                      "Projekts nicht genannt");
    }

private:
    std::vector<std::string> allowed_;
};

struct Look {
    std::vector<ForeignPath> foreign;
    std::vector<std::string> reads; // every template file the load reads, resolved
};

// The scratch workspace takes over the folders of `ws`, because relative names in the project
// resolve against them. With other folders the recorded paths would differ from those of the real
// load, and Confined would refuse them.
Look lookAt(const Workspace& ws, const std::string& projectFile, const std::string& bytes) {
    Look look;
    Workspace scratch = Workspace::startState(ws.currentDir);
    scratch.treeFolder = ws.treeFolder;
    scratch.currentDir = ws.currentDir;
    scratch.state.SourceDir = ws.state.SourceDir;
    Recorder recorder;
    try {
        loadProjectBytes(scratch, bytes, recorder);
    } catch (const IoError&) {
        // Line 1 names a folder that cannot be entered: the load stops before it uses a
        // path, and says so itself.
        return look;
    }
    look.reads = recorder.reads;
    // If the folder itself cannot be resolved, `check` counts every path as foreign. A path that
    // leads nowhere is foreign too and is reported as it was named.
    const auto folder = reachedPath(std::string(paths::folderPartWithSlash(projectFile)));
    const auto check = [&](int line, const std::string& path) {
        const auto reached = reachedPath(path);
        if (!folder || !reached || !liesWithin(*folder, *reached))
            look.foreign.push_back({line, reached ? *reached : path});
    };
    check(2, paths::resolve(scratch.currentDir, scratch.state.OutputPath.empty()
                                                    ? std::string_view(".")
                                                    : std::string_view(scratch.state.OutputPath)));
    // The load reads lines 3 to 5 in order, each one named.
    int line = 3;
    for (const TemplateEditor which : templateEditors) {
        const std::string& named = rememberedFileOf(scratch, which);
        if (!named.empty()) {
            const std::string full = paths::resolve(scratch.currentDir, named);
            check(line, full);
        }
        ++line;
    }
    return look;
}

// ---- SHA-256 (FIPS 180-4)

constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// `n` must lie between 1 and 31, as a shift by 32 is undefined. The calls here use 2 to 25.
std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Mixes one block of 64 readable bytes into the running state `h`. The sums are meant to wrap at
// 32 bits, which unsigned arithmetic guarantees.
void compress(std::array<std::uint32_t, 8>& h, const unsigned char* block) {
    std::uint32_t w[64];
    // Words are built with the high byte first whatever the machine's byte order: 61 62 63 80
    // (hex) becomes 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
               (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 =
            hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const std::uint32_t t2 =
            (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The order matters: each variable takes its neighbour's old value before that one is
        // overwritten, and `e` needs `d` before `d` becomes `c`. t1 and t2 were computed from the
        // old values above.
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Added to the state, not stored over it, so the result depends on the blocks before this one.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
}

// ---- the consent list

bool isHex64(std::string_view s) {
    if (s.size() != 64)
        return false;
    // Capitals are refused because isTrusted compares the text with what sha256Hex writes, which
    // is lower case.
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// A path a line may hold: absolute, no control character, no "." or ".." part, no
// empty part: as reachedPath gives it.
bool isPlainAbsolute(std::string_view p) {
    if (p.size() < 2 || p.size() > PATH_MAX || p.front() != '/' || p.back() == '/')
        return false;
    // A tab or line feed in a path would break the list's line format. Without the cast, UTF-8
    // bytes would be negative where char is signed and count as control characters.
    for (const char c : p)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // Starts behind the leading slash. "/a//b" yields an empty part at position 3 and is refused;
    // "/a/b" yields "a" and "b", and `from` then stands past the end.
    std::size_t from = 1;
    while (from <= p.size()) {
        std::size_t to = p.find('/', from);
        if (to == std::string_view::npos)
            to = p.size();
        const std::string_view part = p.substr(from, to - from);
        if (part.empty() || part == "." || part == "..")
            return false;
        from = to + 1;
    }
    return true;
}

struct Entry {
    std::string hash, file;
};

// Relative values of either variable are ignored. Without a usable HOME the password database is
// asked; if that has no absolute home either, the result is empty and callers must test for it.
std::string configFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string(xdg);
    const char* home = std::getenv("HOME");
    std::string h = home != nullptr && home[0] == '/' ? std::string(home) : std::string();
    if (h.empty())
        if (const passwd* pw = ::getpwuid(::getuid());
            pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] == '/')
            h = pw->pw_dir;
    return h.empty() ? std::string() : h + "/.config";
}

// The list's lines that are well formed. A list that another user could have written
// (not ours, writable by group or others, not a plain file) holds no consent at all.
std::vector<Entry> readList(const std::string& file) {
    std::vector<Entry> entries;
    // O_NOFOLLOW makes the open fail when the list itself is a link, and O_NONBLOCK keeps it from
    // waiting on a pipe. A list that cannot be opened counts as empty.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return entries;
    struct stat st {};
    // Asked of the open descriptor, not of the name, so the file checked is the one read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return entries;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // Tested after appending, so the text may pass the cap by less than one buffer. A line cut
        // off there has no line end and is dropped below.
        if (text.size() >= listBytesCap)
            break;
    }
    ::close(fd);
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos)
            break; // a last line without its line end was cut short
        const std::string_view line = std::string_view(text).substr(from, end - from);
        from = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || !isHex64(line.substr(0, tab)) ||
            !isPlainAbsolute(line.substr(tab + 1)))
            continue; // refused: no line of ours looks like that
        entries.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    }
    return entries;
}

// The project file as the list names it.
std::optional<std::string> listedName(const std::string& projectFile) {
    // Links are followed, so opening a project directly or through a link finds the same entry.
    const auto fs = paths::native(projectFile);
    if (!fs)
        return std::nullopt;
    const auto reached = reachedPath(*fs);
    if (!reached || !isPlainAbsolute(*reached))
        return std::nullopt;
    return reached;
}

} // namespace

std::string foreignLineName(int line) {
    switch (line) {
    case 2:
        return "Zeile 2 (Ausgabeziel)";
    case 3:
        return "Zeile 3 (Datei des HTML-Kopfs)";
    case 4:
        return "Zeile 4 (Datei der Link-Vorlage)";
    case 5:
        return "Zeile 5 (Datei des HTML-Endes)";
    default:
        return "Zeile " + std::to_string(line);
    }
}

// shownText escapes control characters, so a line feed in a file name cannot start a false line in
// the message.
std::string foreignPathLines(const std::vector<ForeignPath>& paths) {
    std::string text;
    for (const ForeignPath& p : paths)
        text += "  " + foreignLineName(p.line) + ": " + shownText(p.path) + "\n";
    return text;
}

// The base class is initialised before `paths_`, so the message is built while `paths` is still
// full; only then is it moved.
ProjectDeclined::ProjectDeclined(std::string projectFile, std::vector<ForeignPath> paths)
    : IoError(EACCES, std::move(projectFile),
              "Das Projekt nennt Dateien außerhalb seines Ordners und wurde nicht geladen:\n" +
                  foreignPathLines(paths) +
                  "Ein Projekt aus fremder Hand könnte so Dateien überschreiben oder in die "
                  "Seite holen"),
      paths_(std::move(paths)) {}

std::optional<std::string> reachedPath(const std::string& absolute) {
    if (absolute.empty() || absolute.front() != '/')
        return std::nullopt;
    // Walks the path part by part, and `at` holds the place reached so far with its links already
    // followed.
    std::string at = "/";
    bool real = true; // `at` exists, links followed
    std::size_t from = 1;
    while (from <= absolute.size()) {
        std::size_t to = absolute.find('/', from);
        if (to == std::string::npos)
            to = absolute.size();
        const std::string part = absolute.substr(from, to - from);
        from = to + 1;
        if (part.empty() || part == ".")
            continue;
        // Taken from the place reached, not from the text: if /a/l links to /x/y, then "/a/l/../f"
        // leads to /x/f and not to /a/f.
        if (part == "..") {
            at = parentOf(at);
            continue;
        }
        const std::string next = joined(at, part);
        if (real) {
            struct stat st {};
            // lstat reports a link itself rather than its target, so links can be told apart here.
            if (::lstat(next.c_str(), &st) == 0) {
                if (S_ISLNK(st.st_mode)) {
                    char buffer[PATH_MAX];
                    if (::realpath(next.c_str(), buffer) == nullptr)
                        return std::nullopt; // leads nowhere, or round in a loop
                    at = buffer;
                } else {
                    at = next;
                }
                continue;
            }
            // From the first part that cannot be looked up, the rest is appended without asking
            // the disk. That lets an output file that is yet to be created be checked.
            real = false;
        }
        at = next;
    }
    return at;
}

// Expects both paths without a trailing slash. The slash test keeps "/home/u/page" out of
// "/home/u/p", where position 9 holds "a". The root needs its own case because in "/a" position 1
// is no slash.
bool liesWithin(std::string_view folder, std::string_view path) {
    if (folder == "/")
        return true;
    return path == folder ||
           (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
            path[folder.size()] == '/');
}

std::vector<ForeignPath> foreignPaths(const Workspace& ws, const std::string& projectFile,
                                      const std::string& bytes) {
    return lookAt(ws, projectFile, bytes).foreign;
}

std::vector<std::string> LoadProject(Workspace& ws, std::string_view path,
                                     const ConsentQuestion& ask) {
    static const ProjectSources fileSystem;
    const std::string full = paths::resolve(ws.currentDir, path);
    // Read once: the look, the hash and the load share these bytes, so consent cannot end up
    // applied to a file changed in between.
    std::string bytes = fileSystem.readFile(full);
    Look look = lookAt(ws, full, bytes);
    if (!look.foreign.empty() && !isTrusted(full, bytes)) {
        // With no question to ask, foreign paths count as declined unless the list holds the
        // project.
        const Consent answer = ask ? ask(look.foreign) : Consent::No;
        if (answer == Consent::No)
            throw ProjectDeclined(full, std::move(look.foreign));
        if (answer == Consent::Always) {
            try {
                trustProject(full, bytes);
            } catch (const IoError&) {
                // Not remembered: the project asks again next time; it loads all the same.
            }
        }
    }
    // Confined even when nothing was foreign or the project is in the list.
    return loadProjectBytes(ws, std::move(bytes), Confined(std::move(look.reads)));
}

void SaveOwnProject(const Workspace& ws, std::string_view path) {
    // Comes first and outside the try: a failed save reaches the caller and leaves the list
    // untouched.
    SaveProject(ws, path);
    const std::string full = paths::resolve(ws.currentDir, path);
    try {
        trustProject(full, projectFileBytes(ws));
    } catch (const IoError&) {
        // Without the list the project asks when it is loaded again; nothing is lost.
    }
}

std::string consentListPath() {
    const std::string folder = configFolder();
    return folder.empty() ? std::string() : folder + "/linkwerk/" + std::string(listName);
}

// File and bytes must both match: an edited project asks again, and so does an identical copy
// under another path.
bool isTrusted(const std::string& projectFile, std::string_view bytes) {
    const std::string list = consentListPath();
    const auto name = listedName(projectFile);
    if (list.empty() || !name)
        return false;
    const std::string hash = sha256Hex(bytes);
    for (const Entry& e : readList(list))
        if (e.file == *name && e.hash == hash)
            return true;
    return false;
}

void trustProject(const std::string& projectFile, std::string_view bytes) {
    const std::string list = consentListPath();
    if (list.empty())
        throw IoError(ENOENT, "~/.config",
                      "Kein Ordner für Einstellungen (HOME ist nicht gesetzt)");
    const auto name = listedName(projectFile);
    if (!name)
        throw IoError(EINVAL, projectFile);
    // ~/.config may not exist yet; its linkwerk folder is the user's alone.
    const std::string config = configFolder();
    // The first mkdir goes unchecked: if the config folder is missing and could not be made, the
    // second one fails and reports it. An existing linkwerk folder is the normal case.
    const std::string folder = config + "/linkwerk";
    ::mkdir(config.c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw IoError(errno, folder);

    // Malformed lines are gone after this rewrite, and a list that readList refuses is replaced by
    // one holding just this project.
    std::vector<Entry> entries = readList(list);
    // Removing the old entry and appending the new one moves the project to the end, so the front
    // holds the entries longest unchanged. With 1001 entries, the first one goes.
    std::erase_if(entries, [&](const Entry& e) { return e.file == *name; });
    entries.push_back({sha256Hex(bytes), *name});
    if (entries.size() > listCap)
        entries.erase(entries.begin(),
                      entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - listCap));
    std::string text;
    for (const Entry& e : entries)
        text += e.hash + '\t' + e.file + '\n';

    // Written beside the list and renamed over it: a reader sees the old list or the new.
    std::string temp = list + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw IoError(errno, list);
    bool ok = ::fchmod(fd, 0600) == 0 || errno == ENOSYS || errno == EPERM;
    // write may take only part of the text, so `done` moves on by what was accepted; an
    // interrupted call is repeated.
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    // Saved at once, since fsync and close may change errno. Later steps keep the first error.
    int e = ok ? 0 : (errno != 0 ? errno : EIO);
    // The data must be on disk before the rename, or a crash could leave the list's name on an
    // incomplete file. EINVAL means the file does not support syncing and is passed over.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL)
        e = errno;
    if (::close(fd) != 0 && e == 0)
        e = errno;
    if (e == 0 && ::rename(temp.c_str(), list.c_str()) != 0)
        e = errno;
    if (e != 0) {
        ::unlink(temp.c_str());
        throw IoError(e, list);
    }
}

std::string sha256Hex(std::string_view bytes) {
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t at = 0;
    for (; n - at >= 64; at += 64)
        compress(h, data + at);
    unsigned char last[128] = {};
    const std::size_t rest = n - at;
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (rest > 0)
        std::memcpy(last, data + at, rest);
    last[rest] = 0x80;
    // The padding needs 9 bytes: the 0x80 mark and the 8-byte length. A rest of 55 just fills one
    // block; 56 needs a second.
    const std::size_t blocks = rest + 9 > 64 ? 2 : 1;
    const std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
    // The length in bits goes at the very end, high byte first: 3 bytes are 24 bits, so the last
    // byte is 0x18.
    for (int i = 0; i < 8; ++i)
        last[blocks * 64 - 1 - static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t b = 0; b < blocks; ++b)
        compress(h, last + 64 * b);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // Eight words of eight digits, highest first; the fixed count keeps leading zeros, as isHex64
    // expects 64 digits.
    for (const std::uint32_t word : h)
        for (int shift = 28; shift >= 0; shift -= 4)
            out += hex[(word >> shift) & 0xF];
    return out;
}

} // namespace linkwerk
