// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/paths.h"

#include "core/codepage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace linkwerk::paths {

namespace {

// The last '/' of a path, or npos. memrchr looks at many bytes at a time, where
// string_view's rfind steps back one by one: a generator asks this for every link.
std::size_t lastSlash(std::string_view path) {
    // An empty view may hold a null pointer, which must not reach memrchr.
    const void* at = path.empty() ? nullptr : ::memrchr(path.data(), '/', path.size());
    return at == nullptr ? std::string_view::npos
                         : static_cast<std::size_t>(static_cast<const char*>(at) - path.data());
}

} // namespace

// The result is a view into `path` and lives only as long as its text. "a/b.txt" gives "a/",
// "b.txt" gives an empty view.
std::string_view folderPartWithSlash(std::string_view path) {
    const auto slash = lastSlash(path);
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string_view fileName(std::string_view path) {
    const auto slash = lastSlash(path);
    // A path ending in '/' has an empty file name.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string withTrailingSlash(std::string_view folder) {
    std::string out(folder);
    // An empty folder becomes "/", the root, so callers for whom empty means "none" must test for
    // it first.
    if (out.empty() || out.back() != '/')
        out += '/';
    return out;
}

std::string resolve(std::string_view base, std::string_view path) {
    // The test for an empty base keeps a relative path relative; withTrailingSlash() would
    // otherwise put it below the root.
    if (path.empty() || path.front() == '/' || base.empty())
        return std::string(path);
    return withTrailingSlash(base) + std::string(path);
}

std::optional<std::string> native(std::string_view path) {
    // A 0 byte would end the name early in a system call, which would then reach another file.
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(path);
}

std::optional<std::string> native(std::string_view path, const RawNames& rawNames) {
    // The map is keyed by the whole path, but its value replaces only the last part; the folder
    // part is kept as given.
    if (!rawNames.empty())
        if (const auto it = rawNames.find(std::string(path)); it != rawNames.end())
            return std::string(folderPartWithSlash(path)) + it->second;
    return native(path);
}

bool isDirectory(std::string_view path) {
    struct stat st {};
    const auto fs = native(path);
    // stat() follows links, so a link to a folder counts as one. Any failure, such as a missing
    // permission, gives false.
    return fs && ::stat(fs->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(std::string_view path) {
    struct stat st {};
    const auto fs = native(path);
    // A link whose target is missing counts as not there.
    return fs && ::stat(fs->c_str(), &st) == 0;
}

std::string workingDirectory() {
    auto folder = checkedWorkingDirectory();
    return folder ? std::move(*folder) : std::string("/");
}

std::optional<std::string> checkedWorkingDirectory(bool asBytes) {
    std::vector<char> buf(4096);
    // ERANGE means the buffer is too small: it doubles from 4096 to 8192 and so on. Any other
    // error ends the search with errno left for the caller.
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    // A deleted folder may still be named, marked as unreachable.
    if (buf[0] != '/') {
        // getcwd() succeeded here, so errno has to be set by hand to give the caller a reason.
        errno = ENOENT;
        return std::nullopt;
    }
    if (asBytes)
        return std::string(buf.data());
    return codepage::fromFileSystem(buf.data());
}

} // namespace linkwerk::paths

namespace linkwerk::paths {

namespace {

// The parts of a path between its '/', with "." and empty parts left out and ".." taking
// back the part before it.
std::vector<std::string_view> partsOf(std::string_view path) {
    std::vector<std::string_view> parts;
    const bool absolute = !path.empty() && path.front() == '/';
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (part == "..") {
            // "a/../b" becomes "b", while a relative "../../b" keeps both "..", as there is no
            // part for them to take back.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute) // above the root is the root
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

} // namespace

std::string relativePath(std::string_view from, std::string_view to) {
    const std::vector<std::string_view> a = partsOf(from), b = partsOf(to);
    std::size_t same = 0;
    // The last part of `to` is never counted as shared, so the result still names it: from "/a/b"
    // to "/a/b" gives "../b", and from "/a/b" to "/a/c/d.txt" gives "../c/d.txt".
    while (same < a.size() && same + 1 < b.size() && a[same] == b[same])
        ++same;
    std::string out;
    for (std::size_t k = same; k < a.size(); ++k)
        out += "../";
    for (std::size_t k = same; k < b.size(); ++k) {
        out += b[k];
        if (k + 1 < b.size())
            out += '/';
    }
    return out;
}

} // namespace linkwerk::paths
