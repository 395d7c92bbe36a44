#include "paths.h"

#include "codepage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace linkwerk::paths {

std::string_view folderPartWithSlash(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string_view fileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string withTrailingSlash(std::string_view folder) {
    std::string out(folder);
    if (out.empty() || out.back() != '/')
        out += '/';
    return out;
}

std::string resolve(std::string_view base, std::string_view path) {
    if (path.empty() || path.front() == '/' || base.empty())
        return std::string(path);
    return withTrailingSlash(base) + std::string(path);
}

std::optional<std::string> native(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(path);
}

bool isDirectory(std::string_view path) {
    struct stat st {};
    const auto fs = native(path);
    return fs && ::stat(fs->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(std::string_view path) {
    struct stat st {};
    const auto fs = native(path);
    return fs && ::stat(fs->c_str(), &st) == 0;
}

std::string workingDirectory() {
    auto folder = checkedWorkingDirectory();
    return folder ? std::move(*folder) : std::string("/");
}

std::optional<std::string> checkedWorkingDirectory() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    // A deleted folder may still be named, marked as unreachable.
    if (buf[0] != '/') {
        errno = ENOENT;
        return std::nullopt;
    }
    return codepage::fromFileSystem(buf.data());
}

} // namespace linkwerk::paths
