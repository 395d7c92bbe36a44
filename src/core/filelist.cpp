#include "filelist.h"

#include "codepage.h"
#include "paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <utility>

namespace linkwerk {

namespace {

// Case folding of ASCII once per byte value: the sort of a large folder compares names
// millions of times, and most names are ASCII.
const std::array<unsigned char, 128> asciiFold = [] {
    std::array<unsigned char, 128> t{};
    for (unsigned b = 0; b < 128; ++b)
        t[b] = static_cast<unsigned char>(codepage::foldCase(b));
    return t;
}();

// The code point at s[i] and its length; a byte that starts no valid sequence stands for
// itself (names are UTF-8, patterns typed by the user may not be).
inline std::size_t next(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    const std::size_t len = codepage::decodeUtf8(s, i, cp);
    if (len == 0) {
        cp = b;
        return 1;
    }
    return len;
}

// The name with every character case-folded, as UTF-8, appended to key: comparing keys
// byte by byte compares the folded code points.
void appendFolded(std::string& key, std::string_view name) {
    char32_t cp;
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            key += static_cast<char>(asciiFold[b]);
            ++i;
            continue;
        }
        i += next(name, i, cp);
        codepage::appendUtf8(key, codepage::foldCase(cp));
    }
}

// Iterative matcher with one backtrack point: linear in practice, never exponential.
// Works on any sequence of characters: bytes for ASCII, code points otherwise, so that
// '?' is one character.
template <typename Seq, typename Same> bool matchPlain(const Seq& p, const Seq& s, Same same) {
    std::size_t pi = 0, si = 0;
    std::size_t star = static_cast<std::size_t>(-1), mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], s[si])))) {
            ++pi, ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != static_cast<std::size_t>(-1)) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

std::u32string codePoints(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    char32_t cp;
    for (std::size_t i = 0; i < s.size();) {
        i += next(s, i, cp);
        out += cp;
    }
    return out;
}

bool matchText(std::string_view p, std::string_view s) {
    if (codepage::isAscii(p) && codepage::isAscii(s))
        return matchPlain(p, s, [](char a, char b) {
            return asciiFold[static_cast<unsigned char>(a)] ==
                   asciiFold[static_cast<unsigned char>(b)];
        });
    return matchPlain(codePoints(p), codePoints(s), [](char32_t a, char32_t b) {
        return codepage::foldCase(a) == codepage::foldCase(b);
    });
}

// Regular files and links to regular files count; folders, FIFOs, sockets and devices
// are this platform's system entries.
bool isListable(const std::string& dirFs, const dirent* e) {
    if (e->d_type == DT_REG)
        return true;
    if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
        return false;
    struct stat st {};
    const std::string full = dirFs + e->d_name;
    return ::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (matchText(pattern, name))
        return true;
    // "x.*" also takes names without any extension, as the original platform's search did.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return matchText(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool listOrderLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ba = static_cast<unsigned char>(a[i]);
        const auto bb = static_cast<unsigned char>(b[j]);
        if ((ba | bb) < 0x80) {
            const auto fa = asciiFold[ba], fb = asciiFold[bb];
            if (fa != fb)
                return fa < fb;
            ++i, ++j;
            continue;
        }
        char32_t ca, cb;
        i += next(a, i, ca);
        j += next(b, j, cb);
        ca = codepage::foldCase(ca);
        cb = codepage::foldCase(cb);
        if (ca != cb)
            return ca < cb;
    }
    if (i < a.size() || j < b.size())
        return i == a.size();
    // Equal but for case: the code points decide, which for UTF-8 is the order of bytes.
    return a < b;
}

bool FindFilesToList(std::string_view pattern, std::vector<std::string>& list,
                     std::int32_t& foundCount, std::string_view currentDir,
                     const Progress& progress, paths::RawNames* rawNamesOut) {
    // The folder part already ends in '/'; a pattern without one lists relative names.
    const std::string prefix(paths::folderPartWithSlash(pattern));
    const std::string_view namePattern = paths::fileName(pattern);
    if (namePattern.empty())
        return true; // the pattern names the folder itself: no file matches

    const std::string folder =
        prefix.empty() ? std::string(currentDir) : paths::resolve(currentDir, prefix);
    const auto dirFs = paths::native(paths::withTrailingSlash(folder.empty() ? "." : folder));
    DIR* dir = dirFs ? ::opendir(dirFs->c_str()) : nullptr;
    if (!dir)
        return true; // a folder that cannot be searched yields nothing

    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> rawNames; // shown name, bytes on disk
    std::size_t seen = 0;
    bool stopped = false;
    while (const dirent* e = ::readdir(dir)) {
        if ((++seen & 1023) == 0 && progress && !progress(names.size(), 0)) {
            stopped = true;
            break;
        }
        if (e->d_name[0] == '.' &&
            (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0')))
            continue;
        const std::string_view raw = e->d_name;
        std::string name = codepage::fromFileSystem(raw);
        if (wildcardMatch(namePattern, name) && isListable(*dirFs, e)) {
            if (name.size() != raw.size() || name != raw)
                rawNames.emplace_back(name, raw);
            names.push_back(std::move(name));
        }
    }
    ::closedir(dir);
    if (stopped)
        return false;

    // Linux gives no order of its own; the list is sorted the way users read a folder
    // (listOrderLess). Each name is folded once into a key whose bytes compare as its
    // folded code points, all keys in one buffer, so that the sort compares plain bytes.
    struct Key {
        std::size_t offset, length, name;
    };
    std::string folded;
    std::vector<Key> keys;
    keys.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t offset = folded.size();
        appendFolded(folded, names[i]);
        keys.push_back({offset, folded.size() - offset, i});
    }
    const auto keyOf = [&folded](const Key& k) {
        return std::string_view(folded).substr(k.offset, k.length);
    };
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        const int c = keyOf(a).compare(keyOf(b));
        return c != 0 ? c < 0 : names[a.name] < names[b.name];
    });
    list.reserve(list.size() + keys.size());
    for (const Key& k : keys) {
        list.push_back(prefix + names[k.name]);
        ++foundCount;
    }
    if (rawNamesOut)
        for (auto& [shown, raw] : rawNames)
            rawNamesOut->insert_or_assign(prefix + shown, std::move(raw));
    return true;
}

std::string foundText(std::int32_t count) {
    return std::to_string(count) + " Datei(en) gefunden!";
}

std::string ReadFileList(Workspace& ws, const Progress& progress) {
    ws.state.FoundCount = 0;
    ws.files.clear();
    ws.rawNames.clear();
    const std::string pattern = paths::withTrailingSlash(ws.treeFolder) + ws.filter;
    if (!FindFilesToList(pattern, ws.files, ws.state.FoundCount, ws.currentDir, progress,
                         &ws.rawNames))
        ws.rawNames.clear();
    ws.state.FilesRead = true;
    return foundText(ws.state.FoundCount);
}

} // namespace linkwerk
