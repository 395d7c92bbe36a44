// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview.h"

#include "generator.h"

#include <algorithm>

namespace linkwerk {

std::size_t previewRow(std::ptrdiff_t current, std::size_t count) {
    return current < 0 || static_cast<std::size_t>(current) >= count
               ? 0
               : static_cast<std::size_t>(current);
}

std::string listPage(const FileList& files, std::size_t row) {
    const std::string_view name = files.name(row);
    return pageName(files.withSubfolders() ? name : paths::fileName(name));
}

std::string shownText(const PreviewPage& page) {
    return page.charset == Charset::Utf8 ? page.bytes : codepage::fromWindows1252(page.bytes);
}

PreviewPage previewPage(Workspace page, const FileList& files, const paths::RawNames& rawNames,
                        std::ptrdiff_t current) {
    PreviewPage shown;
    shown.charset = page.settings.charset;
    // Only the entries the page shows are taken from the list: a copy of a list of a
    // million entries at every keystroke would make the preview lag.
    page.files.reset(files.folder(), files.withSubfolders());
    page.rawNames.clear();
    const auto take = [&](std::size_t row) {
        page.files.add(files.name(row));
        if (!rawNames.empty())
            if (const auto it = rawNames.find(files.path(row)); it != rawNames.end())
                page.rawNames.insert(*it);
    };
    const std::size_t total = files.size();
    std::size_t item = 0, count = 0;
    if (page.mode == Mode::OneFile) {
        const std::size_t entries = std::min(total, PreviewEntries);
        // One entry more than shown: it is the last shown entry's neighbour.
        for (std::size_t row = 0; row < std::min(total, entries + 1); ++row)
            take(row);
        count = entries;
        // Before a file is chosen the target is a folder: the page has no name yet.
        const std::string target = firstPagePath(page);
        shown.title = target.empty() || target.back() == '/' || paths::isDirectory(target)
                          ? "Eine Datei"
                          : std::string(paths::fileName(target));
        if (total > entries)
            shown.note = "Gezeigt sind die ersten " + std::to_string(entries) + " von " +
                         std::to_string(total) + " Einträgen; " + std::to_string(total - entries) +
                         " weitere sind hier ausgelassen und werden mitgeschrieben.";
    } else if (total == 0) {
        shown.title = "keine Seite";
        shown.note = "Die Liste ist leer: Pro Link entsteht keine Seite.";
        return shown;
    } else {
        const std::size_t row = previewRow(current, total);
        const std::size_t first = row == 0 ? 0 : row - 1;
        const std::size_t last = std::min(total - 1, row + 1);
        for (std::size_t r = first; r <= last; ++r)
            take(r);
        item = row - first;
        shown.title = listPage(files, row);
    }
    shown.bytes = renderPage(page, item, count);
    return shown;
}

std::optional<std::size_t> previewLinkRow(Mode mode, const FileList& files, std::ptrdiff_t current,
                                          std::string_view target) {
    const std::size_t total = files.size();
    if (mode != Mode::PerLink || total == 0)
        return std::nullopt;
    const std::size_t row = previewRow(current, total);
    const std::string here(paths::folderPartWithSlash(listPage(files, row)));
    for (const std::size_t neighbour : {row - 1, row + 1}) {
        // row - 1 wraps around at the first entry and fails this test as well.
        if (neighbour >= total)
            continue;
        if (paths::relativePath(here, listPage(files, neighbour)) == target)
            return neighbour;
    }
    return std::nullopt;
}

} // namespace linkwerk
