// SPDX-License-Identifier: GPL-3.0-or-later
// What "Vorschau" shows: the page Generieren would write for the entry in view, with a
// title and a note, and which entry a link of that page leads to. The window only shows
// the result; every rule of the preview is here.
#pragma once

#include "core/state.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace linkwerk {

// A one-file page over a long list shows only this many entries: rendering more HTML
// would make the preview lag behind the keyboard (see bench/preview_bench.cpp).
inline constexpr std::size_t PreviewEntries = 200;

struct PreviewPage {
    std::string title; // the page's file name, "Eine Datei" or "keine Seite"
    std::string bytes; // the page as Generieren writes it, in the page's charset
    std::string note;  // what the preview leaves out or why there is no page; often empty
    Charset charset = Charset::Windows1252;
};

// The page's text as a browser decodes its bytes, in UTF-8: in Windows-1252 the character
// references written for what the code page cannot hold show as such.
std::string shownText(const PreviewPage& page);

// The folder the previewed page's relative links start from, with '/': the output folder
// of the mode, or OutputPath itself while it names a folder (no file chosen yet).
std::string previewPageFolder(const Workspace& ws);

// Whether the preview may show the picture at `file` (an absolute path, links resolved):
// only files beneath one of `folders` (the source and the output folder), never others.
bool previewMayShow(std::string_view file, const std::vector<std::string>& folders);

// The entry the per-link preview shows: the current one, or the first when there is none.
std::size_t previewRow(std::ptrdiff_t current, std::size_t count);

// The page of list entry `row`, relative to the output folder, as the list shows it.
std::string listPage(const FileList& files, std::size_t row, PageNames style = PageNames::Stem);

// The page for the preview. `page` holds the controls, settings and state (its list is
// not looked at); `files` is the list as read and arranged. In one-file mode: the page's
// first PreviewEntries entries; per-link: the page of entry `current` (previewRow). Reads
// and writes no file, except for one look whether the output target is a folder.
PreviewPage previewPage(Workspace page, const FileList& files, std::ptrdiff_t current);

// The entry that a link clicked on the per-link page of entry `current` leads to: a
// neighbour whose page `target` (a decoded path) names. None in one-file mode, and none
// for any other link.
std::optional<std::size_t> previewLinkRow(Mode mode, const FileList& files, std::ptrdiff_t current,
                                          std::string_view target,
                                          PageNames style = PageNames::Stem);

} // namespace linkwerk
