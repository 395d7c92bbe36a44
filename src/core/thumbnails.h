// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails for {Vorschaubild}: made by the part linkwerk-thumbs.so (libvips), loaded
// the first time a page asks for one, one worker per core. Each thumbnail folder keeps a
// list of the thumbnails Linkwerk made there, with their source's date and size and the
// settings they were made with: an unchanged folder is not read again, and only what the
// list names is ever removed.
#pragma once

#include "core/fields.h"
#include "core/progress.h"
#include "core/state.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk::thumbs {

// The list of a thumbnail folder, a hidden file in it.
inline constexpr std::string_view kListName = ".linkwerk-vorschau";

// Why `name` cannot be the thumbnail folder's name (German, UTF-8), or empty when it can:
// one name inside the output folder, never a path ("/", "..") or nothing.
std::string folderNameProblem(std::string_view name);
// The same as an IoError (EINVAL).
void checkFolderName(std::string_view name);

// Whether any of the words asks for thumbnails.
constexpr bool wanted(fields::WordSet used) {
    return (used & (fields::bit(fields::Word::Thumb) | fields::bit(fields::Word::ThumbWidth) |
                    fields::bit(fields::Word::ThumbHeight) | fields::bit(fields::Word::Thumb2x))) !=
           0;
}

// The folder of the thumbnails at twice the edge ({Vorschaubild-2x}), beside the folder
// `folder` of the others: "vorschau" -> "vorschau-2x". It has a list of its own.
inline std::string folder2x(std::string_view folder) {
    return std::string(folder) + "-2x";
}

// Whether any of the words asks for web copies ({Webbild}): copies of the photos for the
// screen, at the longest edge `ThumbSettings::webSize`, without any metadata, made and
// kept as the thumbnails are.
constexpr bool wantedWeb(fields::WordSet used) {
    return (used & (fields::bit(fields::Word::Web) | fields::bit(fields::Word::WebWidth) |
                    fields::bit(fields::Word::WebHeight))) != 0;
}

// The folder of the web copies beside the thumbnail folder `folder`: "webbild", with a
// list of its own; "webbild-web" when the thumbnails themselves are in "webbild".
inline std::string folderWeb(std::string_view folder) {
    return folder == "webbild" ? std::string("webbild-web") : std::string("webbild");
}

// The thumbnail's file name for a file's: "a.jpg" -> "a.jpg.jpg", "a.png" -> "a.png.webp",
// so that a.jpg and a.png never share one. A name that would be longer than a file
// system takes keeps its start and gets a short hash of the whole name.
std::string thumbName(std::string_view file, ThumbFormat format);

// One thumbnail to make or find.
struct Job {
    std::string source;    // the file, a full path as the disk spells it
    std::string folder;    // the thumbnail folder, a full path ending in '/'
    std::string name;      // the thumbnail below it: "a.jpg.jpg", or "sub/a.jpg.jpg"
    std::size_t below = 0; // folder[0, below) is the output folder; nothing after it is
                           // ever reached through a symbolic link
};

struct Thumb {
    int width = 0, height = 0; // 0: the file has no thumbnail
};

struct Run {
    std::vector<Thumb> thumbs; // one per job
    std::size_t made = 0;      // read and written in this run
    std::size_t kept = 0;      // taken from the list, nothing read
    std::size_t missing = 0;   // no thumbnail: not an image libvips reads, broken, too large
    bool cancelled = false;    // stopped by the progress callback or a stop signal
    // Thumbnails left out because another file, not named by the list, has their name:
    // that file stays as it is. Full paths.
    std::vector<std::string> taken;
    // Of `made` and `kept`, what the pages asked for: the thumbnails, those at twice the
    // edge and the web copies.
    std::array<std::size_t, 3> madeOf{}, keptOf{};
};

// Finds or makes the thumbnail of every job, with `threads` workers (0: as many as
// jobs() allows). A folder below a job's output folder that is a symbolic link (or no
// folder) stops the run before anything is written; a folder swapped for one while the
// run goes gets nothing through it. One run at a time writes a thumbnail folder: its list
// is locked, and a second run waits up to 10 seconds for it, then throws IoError.
// Temporary files a killed earlier run left there are removed.
// Removes the thumbnails of the folders' lists whose sources are gone. Throws IoError when
// a folder cannot be made, a thumbnail or a list cannot be written, or the part cannot be
// loaded. A cancelled run finishes the thumbnails under way, starts no other and keeps
// the lists true to what is on disk. With `make` false nothing is read or written: the
// thumbnails come from the lists alone (the preview).
Run makeThumbnails(const std::vector<Job>& jobs, const ThumbSettings& settings,
                   const Progress& progress = {}, bool make = true, unsigned threads = 0);

// Images read by this process so far (every call of the part).
std::size_t imagesRead();

// Batch mode's stop signals while thumbnails are made: the run stops as a cancel does,
// so that no temporary file is left. Async-signal-safe.
bool running() noexcept;
void requestStop() noexcept;

// The warning for a thumbnail left out because another file has its name (`path`).
std::string takenText(std::string_view path);

// "3 Dateien ohne Vorschaubild", or empty for none.
std::string missingText(std::size_t missing);

} // namespace linkwerk::thumbs
