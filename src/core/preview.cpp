// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/preview.h"

#include "core/beforewriting.h"

#include "core/generator.h"
#include "core/ioerror.h"
#include "core/outputtarget.h"

#include <algorithm>

namespace linkwerk {

std::size_t previewRow(std::ptrdiff_t current, std::size_t count) {
    return current < 0 || static_cast<std::size_t>(current) >= count
               ? 0
               : static_cast<std::size_t>(current);
}

std::string listPage(const FileList& files, std::size_t row, PageNames style) {
    const std::string_view name = files.name(row);
    return pageName(files.withSubfolders() ? name : paths::fileName(name), style);
}

std::string shownText(const PreviewPage& page) {
    return page.charset == Charset::Utf8 ? page.bytes : codepage::fromWindows1252(page.bytes);
}

PreviewPage previewPage(Workspace page, const FileList& files, std::ptrdiff_t current) {
    PreviewPage shown;
    // A page Generieren would refuse (a charset it cannot write, a placeholder no name
    // can stand in) shows the same message instead.
    PageCharset charset;
    try {
        charset = pageCharset(page);
    } catch (const IoError& error) {
        shown.title = "keine Seite";
        shown.note = error.message() + ".";
        return shown;
    }
    shown.charset = charset.charset;
    // Only the entries the page shows are taken from the list: a copy of a list of a
    // million entries at every keystroke would make the preview lag.
    page.files.reset(files.folder(), files.withSubfolders());
    const auto take = [&](std::size_t row) {
        page.files.add(files.name(row), files.diskName(row));
    };
    const std::size_t total = files.size();
    std::size_t item = 0, count = 0;
    ListRows rows{0, total};
    if (page.mode == Mode::OneFile) {
        const std::size_t entries = std::min(total, PreviewEntries);
        // One entry more than shown: it is the last shown entry's neighbour.
        for (std::size_t row = 0; row < std::min(total, entries + 1); ++row)
            take(row);
        count = entries;
        // Before a file is chosen the target is a folder: the page has no name yet.
        shown.title = oneFileTarget(page) != OneFileTarget::File
                          ? "Eine Datei"
                          : std::string(paths::fileName(firstPagePath(page)));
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
        rows.first = first;
        shown.title = listPage(files, row, page.settings.pageNames);
    }
    try {
        shown.bytes = renderPage(page, item, count, rows);
    } catch (const IoError& error) {
        shown.title = "keine Seite";
        shown.note = error.message() + ".";
        return shown;
    }
    if (const std::string note = charsetNote(charset); !note.empty())
        shown.note = shown.note.empty() ? note + "." : note + ". " + shown.note;
    // A field typed while fields are off comes out as typed: said before anything else.
    if (const std::string hint = idleFieldHint(page, "„Optionen > Felder“"); !hint.empty())
        shown.note = shown.note.empty() ? hint + "." : hint + ". " + shown.note;
    return shown;
}

std::string previewPageFolder(const Workspace& ws) {
    if (ws.mode == Mode::OneFile) {
        if (oneFileTarget(ws) == OneFileTarget::Folder)
            return paths::withTrailingSlash(paths::resolve(ws.currentDir, ws.state.OutputPath));
    }
    return outputFolder(ws, ws.mode);
}

bool previewMayShow(std::string_view file, const std::vector<std::string>& folders) {
    if (file.empty() || file.front() != '/' || file.find("/../") != std::string_view::npos)
        return false;
    for (const std::string& folder : folders) {
        const std::string root = paths::withTrailingSlash(folder);
        if (root.size() > 1 && file.size() > root.size() && file.starts_with(root))
            return true;
        if (root == "/" && file.size() > 1)
            return true;
    }
    return false;
}

std::optional<std::size_t> previewLinkRow(Mode mode, const FileList& files, std::ptrdiff_t current,
                                          std::string_view target, PageNames style) {
    const std::size_t total = files.size();
    if (mode != Mode::PerLink || total == 0)
        return std::nullopt;
    const std::size_t row = previewRow(current, total);
    const std::string here(paths::folderPartWithSlash(listPage(files, row, style)));
    for (const std::size_t neighbour : {row - 1, row + 1}) {
        // row - 1 wraps around at the first entry and fails this test as well.
        if (neighbour >= total)
            continue;
        if (paths::relativePath(here, listPage(files, neighbour, style)) == target)
            return neighbour;
    }
    return std::nullopt;
}

} // namespace linkwerk
