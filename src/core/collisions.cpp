// SPDX-License-Identifier: GPL-3.0-or-later
#include "collisions.h"

#include "generator.h"
#include "outputtarget.h"
#include "paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace linkwerk {

namespace {

std::vector<PageCollision> sortedByPage(std::vector<PageCollision> found) {
    std::stable_sort(
        found.begin(), found.end(),
        [](const PageCollision& a, const PageCollision& b) { return a.page < b.page; });
    return found;
}

// The longest file name the file system of `folder` takes: asked of the folder, or of the
// nearest folder above it that exists when the run is still to make it.
std::size_t longestName(std::string folder) {
    for (;;) {
        if (const auto fs = paths::native(folder.empty() ? "." : folder)) {
            errno = 0;
            const long max = ::pathconf(fs->c_str(), _PC_NAME_MAX);
            if (max > 0)
                return static_cast<std::size_t>(max);
            if (errno == 0)
                return static_cast<std::size_t>(-1); // no limit
        }
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const std::string_view up = paths::folderPartWithSlash(folder);
        if (up.empty() || up.size() >= folder.size())
            return NAME_MAX;
        folder = std::string(up);
    }
}

} // namespace

std::vector<std::size_t> pageOrder(const std::vector<std::string_view>& pages) {
    std::vector<std::size_t> order(pages.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return pages[a] < pages[b]; });
    return order;
}

std::vector<PageCollision> findPageCollisions(const Workspace& ws) {
    const std::string output = outputFolder(ws, Mode::PerLink);
    // The names as the pages hold them and the pages they get: without subfolders the
    // bare names, with subfolders the paths below the folder read, mirrored below the
    // output folder. Pages are told apart by their bytes on disk: two names that show
    // alike are two pages when the disk spells them differently.
    const bool relative = ws.files.withSubfolders();
    const PageNames style = ws.settings.pageNames;
    const std::size_t n = ws.files.size();
    std::vector<std::string_view> names, diskNames, onDisk;
    std::vector<std::string> pages, diskPages;
    names.reserve(n);
    diskNames.reserve(n);
    pages.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        names.push_back(relative ? ws.files.name(i) : paths::fileName(ws.files.name(i)));
        diskNames.push_back(relative ? ws.files.diskName(i)
                                     : paths::fileName(ws.files.diskName(i)));
        pages.push_back(pageName(names.back(), style));
        if (diskNames.back() != names.back()) {
            diskPages.resize(n);
            diskPages[i] = pageName(diskNames.back(), style);
        }
    }
    onDisk.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        onDisk.push_back(diskPages.empty() || diskPages[i].empty() ? pages[i] : diskPages[i]);

    std::vector<PageCollision> found;
    const std::vector<std::size_t> order = pageOrder(onDisk);
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k + 1;
        while (end < order.size() && onDisk[order[end]] == onDisk[order[k]])
            ++end;
        if (end - k > 1) {
            PageCollision c{pages[order[k]], {}};
            for (std::size_t j = k; j < end; ++j)
                c.names.emplace_back(names[order[j]]);
            found.push_back(std::move(c));
        }
        k = end;
    }

    // Page names the file system cannot hold: the last part is the only one not taken
    // from a folder that exists.
    const std::size_t nameMax = longestName(output);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string_view page = onDisk[order[k]];
        if ((k == 0 || page != onDisk[order[k - 1]]) && paths::fileName(page).size() > nameMax)
            found.push_back({pages[order[k]],
                             {std::string(names[order[k]])},
                             PageCollision::TooLong,
                             paths::fileName(page).size(),
                             nameMax});
    }

    // Pages that are listed files: only where a listed folder is the output folder.
    struct stat outSt {};
    const auto outFs = paths::native(output);
    if (!outFs || ::stat(outFs->c_str(), &outSt) != 0)
        return sortedByPage(std::move(found));        // the folder is made by the run
    std::unordered_map<std::string, bool> sameFolder; // listed folder -> is output
    std::unordered_set<std::string> listedHere;       // names on disk there
    const auto isOutput = [&](const std::string& folder) {
        auto [it, fresh] = sameFolder.try_emplace(folder, false);
        if (fresh) {
            struct stat st {};
            const auto fs =
                paths::native(paths::resolve(ws.currentDir, folder.empty() ? "." : folder));
            it->second = fs && ::stat(fs->c_str(), &st) == 0 && st.st_dev == outSt.st_dev &&
                         st.st_ino == outSt.st_ino;
        }
        return it->second;
    };
    for (std::size_t i = 0; i < n; ++i) {
        // With subfolders the pages mirror the folders read: a page replaces a listed file
        // when the folder read is the output folder and the paths below it agree.
        const std::string folder(relative ? ws.files.folder()
                                          : paths::folderPartWithSlash(ws.files.diskPath(i)));
        if (isOutput(folder))
            listedHere.emplace(diskNames[i]);
    }
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string_view page = onDisk[order[k]];
        if ((k == 0 || page != onDisk[order[k - 1]]) && listedHere.count(std::string(page)))
            found.push_back({pages[order[k]], {}, PageCollision::ReplacesListedFile});
    }
    return sortedByPage(std::move(found));
}

std::string collisionLines(const std::vector<PageCollision>& collisions, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < collisions.size() && i < limit; ++i) {
        const PageCollision& c = collisions[i];
        text += c.page;
        if (c.kind == PageCollision::ReplacesListedFile) {
            text += " ersetzt die Datei " + c.page + " der Liste";
        } else if (c.kind == PageCollision::TooLong) {
            text += " ist zu lang für das Dateisystem (" + std::to_string(c.length) +
                    " Bytes, höchstens " + std::to_string(c.limit) + ")";
        } else {
            text += " für ";
            for (std::size_t j = 0; j < c.names.size(); ++j)
                text += (j == 0 ? "" : j + 1 == c.names.size() ? " und " : ", ") + c.names[j];
        }
        text += '\n';
    }
    if (collisions.size() > limit)
        text += "… und " + std::to_string(collisions.size() - limit) + " weitere\n";
    return text;
}

} // namespace linkwerk
