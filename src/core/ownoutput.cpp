// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ownoutput.h"

#include "core/generator.h"
#include "core/outputtarget.h"
#include "core/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <unordered_set>

namespace linkwerk {

namespace {

bool sameFile(const struct stat& st, const FileIdentity& id) {
    return st.st_dev == id.device && st.st_ino == id.inode;
}

std::optional<FileIdentity> regularFileAt(const std::string& path) {
    const auto fs = paths::native(path);
    struct stat st {};
    if (!fs || ::stat(fs->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino, std::string(paths::fileName(*fs))};
}

// A folder's real path with one trailing '/', or nothing when it does not exist.
std::optional<std::string> realFolder(const std::string& folder) {
    const auto fs = paths::native(folder.empty() ? std::string(".") : folder);
    if (!fs)
        return std::nullopt;
    char* real = ::realpath(fs->c_str(), nullptr);
    if (real == nullptr)
        return std::nullopt;
    std::string out = paths::withTrailingSlash(real);
    std::free(real);
    return out;
}

} // namespace

std::optional<FileIdentity> regularFileOn(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileIdentity id{st.st_dev, st.st_ino, {}};
    // Its name narrows the look to the entries of that name; without one every entry is
    // asked.
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n > 0 && static_cast<std::size_t>(n) < target.size() && target[0] == '/')
        id.name = paths::fileName(std::string_view(target.data(), static_cast<std::size_t>(n)));
    return id;
}

std::vector<std::size_t> ownOutputRows(const Workspace& ws, const std::vector<FileIdentity>& also) {
    const FileList& files = ws.files;
    const std::size_t n = files.size();
    std::vector<std::size_t> rows;
    if (n == 0)
        return rows;
    std::vector<FileIdentity> written = also;
    if (ws.mode == Mode::OneFile && !ws.state.OutputPath.empty())
        if (auto target = regularFileAt(paths::resolve(ws.currentDir, ws.state.OutputPath)))
            written.push_back(std::move(*target));

    // Per link: the pages below the output folder, by the names they are written under.
    // Only entries whose name ends as a page's does can be one.
    std::unordered_set<std::string> pages;
    std::string below;   // from the folder read to the output folder, ending in '/'
    bool inside = false; // the output folder lies in the folder read, or is it
    const auto mayBePage = [](std::string_view name) { return name.ends_with(".html"); };
    if (ws.mode == Mode::PerLink) {
        bool any = false;
        for (std::size_t i = 0; i < n && !any; ++i)
            any = mayBePage(files.diskName(i));
        // Both folders as the file system names them, once: "./", "..", links.
        const auto real = any ? realFolder(perLinkFolder(ws)) : std::nullopt;
        const auto read =
            any ? realFolder(paths::resolve(ws.currentDir, files.folder())) : std::nullopt;
        if (real && read && real->starts_with(*read)) {
            inside = true;
            below = real->substr(read->size());
            const bool sub = files.withSubfolders();
            for (std::size_t i = 0; i < n; ++i) {
                const std::string_view name = files.diskName(i);
                pages.insert(pageName(sub ? name : paths::fileName(name), ws.settings.pageNames));
            }
        }
    }

    if (written.empty() && !inside)
        return rows;
    // A file known by its name: only entries that end in it are asked.
    const bool byName = !inside && written.size() == 1 && !written[0].name.empty();
    const std::string_view only = byName ? std::string_view(written[0].name) : std::string_view();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view disk = files.diskName(i);
        if (byName &&
            (disk.size() < only.size() || disk.back() != only.back() || !disk.ends_with(only)))
            continue;
        bool own = false;
        if (inside && mayBePage(disk) && disk.starts_with(below))
            own = pages.contains(std::string(disk.substr(below.size())));
        for (const FileIdentity& id : written) {
            if (own)
                break;
            if (!id.name.empty() && (!disk.ends_with(id.name) || paths::fileName(disk) != id.name))
                continue;
            struct stat st {};
            const auto fs = paths::native(paths::resolve(ws.currentDir, files.diskPath(i)));
            own = fs && ::stat(fs->c_str(), &st) == 0 && sameFile(st, id);
        }
        if (own)
            rows.push_back(i);
    }
    return rows;
}

std::size_t leaveOutOwnOutput(Workspace& ws, const std::vector<FileIdentity>& also) {
    const std::vector<std::size_t> rows = ownOutputRows(ws, also);
    if (!rows.empty())
        ws.files.remove(rows);
    return rows.size();
}

} // namespace linkwerk
