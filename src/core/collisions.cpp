// SPDX-License-Identifier: GPL-3.0-or-later
#include "collisions.h"

#include "generator.h"
#include "outputtarget.h"
#include "paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace linkwerk {

std::vector<std::size_t> pageOrder(const std::vector<std::string>& pages) {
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
    // output folder.
    const bool relative = ws.files.withSubfolders();
    std::vector<std::string_view> names;
    std::vector<std::string> pages;
    names.reserve(ws.files.size());
    pages.reserve(ws.files.size());
    for (std::size_t i = 0; i < ws.files.size(); ++i) {
        names.push_back(relative ? ws.files.name(i) : paths::fileName(ws.files.name(i)));
        pages.push_back(pageName(names.back()));
    }

    std::vector<PageCollision> found;
    const std::vector<std::size_t> order = pageOrder(pages);
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k + 1;
        while (end < order.size() && pages[order[end]] == pages[order[k]])
            ++end;
        if (end - k > 1) {
            PageCollision c{pages[order[k]], {}, false};
            for (std::size_t j = k; j < end; ++j)
                c.names.emplace_back(names[order[j]]);
            found.push_back(std::move(c));
        }
        k = end;
    }

    // Pages that are listed files: only where a listed folder is the output folder.
    struct stat outSt {};
    const auto outFs = paths::native(output);
    if (!outFs || ::stat(outFs->c_str(), &outSt) != 0)
        return found;                                 // the run fails on the folder anyway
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
    for (std::size_t i = 0; i < ws.files.size(); ++i) {
        const std::string item = ws.files.path(i);
        // With subfolders the pages mirror the folders read: a page replaces a listed file
        // when the folder read is the output folder and the paths below it agree.
        const std::string folder(relative ? ws.files.folder() : paths::folderPartWithSlash(item));
        if (isOutput(folder))
            if (const auto fs = paths::native(item, ws.rawNames))
                listedHere.insert(
                    (relative ? std::string(paths::folderPartWithSlash(names[i])) : std::string()) +
                    std::string(paths::fileName(*fs)));
    }
    if (listedHere.empty())
        return found;
    std::vector<PageCollision> replacing;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string& page = pages[order[k]];
        if ((k == 0 || page != pages[order[k - 1]]) && listedHere.count(page))
            replacing.push_back({page, {}, true});
    }
    found.insert(found.end(), replacing.begin(), replacing.end());
    std::stable_sort(
        found.begin(), found.end(),
        [](const PageCollision& a, const PageCollision& b) { return a.page < b.page; });
    return found;
}

std::string collisionLines(const std::vector<PageCollision>& collisions, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < collisions.size() && i < limit; ++i) {
        const PageCollision& c = collisions[i];
        text += c.page;
        if (c.replacesListedFile) {
            text += " ersetzt die Datei " + c.page + " der Liste";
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
