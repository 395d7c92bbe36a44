#include "filelist.h"

#include "codepage.h"
#include "ioerror.h"
#include "paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace linkwerk {

namespace {

// foldCase once per byte value: the sort of a large folder compares names millions of
// times, and a call per character dominated reading 100,000 names.
const std::array<unsigned char, 256> foldTable = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = codepage::foldCase(static_cast<unsigned char>(b));
    return t;
}();

inline unsigned char foldCase(unsigned char b) {
    return foldTable[b];
}

bool sameLetter(char a, char b) {
    return foldCase(static_cast<unsigned char>(a)) == foldCase(static_cast<unsigned char>(b));
}

// Iterative matcher with one backtrack point: linear in practice, never exponential.
bool matchPlain(std::string_view p, std::string_view s) {
    std::size_t pi = 0, si = 0;
    std::size_t star = std::string_view::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && sameLetter(p[pi], s[si])))) {
            ++pi, ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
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
    if (matchPlain(pattern, name))
        return true;
    // "x.*" also takes names without any extension, as the original platform's search did.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return matchPlain(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool listOrderLess(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto fa = foldCase(static_cast<unsigned char>(a[i]));
        const auto fb = foldCase(static_cast<unsigned char>(b[i]));
        if (fa != fb)
            return fa < fb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

bool FindFilesToList(std::string_view pattern, std::vector<std::string>& list,
                     std::int32_t& foundCount, std::string_view currentDir,
                     const Progress& progress, int* folderError) {
    if (folderError)
        *folderError = 0;
    // The folder part already ends in '/'; a pattern without one lists relative names.
    const std::string prefix(paths::folderPartWithSlash(pattern));
    const std::string_view namePattern = paths::fileName(pattern);
    if (namePattern.empty())
        return true; // the pattern names the folder itself: no file matches

    const std::string folder =
        prefix.empty() ? std::string(currentDir) : paths::resolve(currentDir, prefix);
    const auto dirFs = paths::native(paths::withTrailingSlash(folder.empty() ? "." : folder));
    DIR* dir = dirFs ? ::opendir(dirFs->c_str()) : nullptr;
    if (!dir) {
        if (folderError)
            *folderError = dirFs ? errno : EINVAL;
        return true; // a folder that cannot be searched yields nothing
    }

    std::vector<std::string> names;
    std::size_t seen = 0;
    bool stopped = false;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0 && folderError)
                *folderError = errno;
            break;
        }
        if ((++seen & 1023) == 0 && progress && !progress(names.size(), 0)) {
            stopped = true;
            break;
        }
        if (e->d_name[0] == '.' &&
            (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0')))
            continue;
        std::string name = codepage::fromFileSystem(e->d_name);
        if (wildcardMatch(namePattern, name) && isListable(*dirFs, e))
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    if (stopped)
        return false;
    if (folderError && *folderError)
        return true; // a listing cut short is not shown

    // Linux gives no order of its own; the list is sorted the way users read a folder.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return listOrderLess(a, b); });
    list.reserve(list.size() + names.size());
    for (const auto& n : names) {
        list.push_back(prefix + n);
        ++foundCount;
    }
    return true;
}

std::string foundText(std::int32_t count) {
    return std::to_string(count) + " Datei(en) gefunden!";
}

std::string ReadFileList(Workspace& ws, const Progress& progress) {
    return readFileListChecked(ws, progress).status;
}

FileListRead readFileListChecked(Workspace& ws, const Progress& progress) {
    ws.state.FoundCount = 0;
    ws.files.clear();
    FileListRead result;
    const std::string pattern = paths::withTrailingSlash(ws.treeFolder) + ws.filter;
    result.folder = paths::resolve(ws.currentDir, paths::folderPartWithSlash(pattern));
    FindFilesToList(pattern, ws.files, ws.state.FoundCount, ws.currentDir, progress,
                    &result.folderError);
    ws.state.FilesRead = true;
    result.status = foundText(ws.state.FoundCount);
    // A folder that is gone shows as an empty one, as it always did; one that is there
    // but cannot be read says so.
    if (result.folderError != 0 && result.folderError != ENOENT && result.folderError != ENOTDIR)
        result.status = "Der Ordner konnte nicht gelesen werden (" +
                        errorMessage(result.folderError, true) + ").";
    return result;
}

} // namespace linkwerk
