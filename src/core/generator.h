// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the link pages ("Generieren").
#pragma once

#include "core/collisions.h"
#include "core/outputtarget.h"
#include "core/progress.h"
#include "core/state.h"
#include "core/textwriter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// The page name of a file name (or of a path below the folder read): "ohne Endung" the
// extension of its last part replaced by ".html" -- up to the last dot of the last part,
// unless that dot is the part's first character, when the whole part goes in: "lied.mp3"
// -> "lied.html", "bild.jpeg" -> "bild.html", "Rome" -> "Rome.html", ".bashrc" ->
// ".bashrc.html", "Vol. 2/README" -> "Vol. 2/README.html". "mit Endung" the whole name
// followed by ".html": "lied.mp3.html".
std::string pageName(std::string_view name, PageNames style = PageNames::Stem);
// The same appended to `out`.
void appendPageName(std::string& out, std::string_view name, PageNames style);

// A page name in two parts that follow each other, without joining them: the name's part
// that stays and ".html" (pageParts), or a page name held whole (tail empty). A list of
// pages then costs no copy of the names. A page name longer than a file name may be
// (kMaxPageName bytes) is shortened: the start of its last part, cut at a character,
// then '~', eight hex digits of a hash of the whole last part of the name, and ".html"
// ("Lied…L~3fa29c01.html"), held in `room`.
constexpr std::size_t kMaxPageName = 255;
struct PageParts {
    std::string_view head, tail;
    std::array<char, 16> room{};
    std::uint8_t roomSize = 0;
    // What follows head: tail, or the shortened name's end.
    std::string_view rest() const {
        return roomSize > 0 ? std::string_view(room.data(), roomSize) : tail;
    }
    std::size_t size() const { return head.size() + rest().size(); }
    std::string joined() const { return std::string(head) + std::string(rest()); }
};
PageParts pageParts(std::string_view name, PageNames style);
// The joined bytes compared, as std::string_view::compare does.
int compare(const PageParts& a, const PageParts& b);

// The pages of a list cut once each (parts(i) gives item i's PageParts), so that sorting
// the list by page cuts no name again: a comparison is two pairs of views.
class PageTable {
public:
    template <typename Parts> PageTable(std::size_t n, const Parts& parts) {
        keys_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const PageParts p = parts(i);
            if (p.roomSize == 0) {
                keys_.push_back({p.head, p.tail});
                continue;
            }
            rooms_.push_back(p.room);
            keys_.push_back({p.head, std::string_view(rooms_.back().data(), p.roomSize)});
        }
    }
    // compare() of the pages of items a and b.
    int compare(std::size_t a, std::size_t b) const;

private:
    struct Key {
        std::string_view head, rest;
    };
    std::vector<Key> keys_;
    std::deque<std::array<char, 16>> rooms_; // the ends of shortened names; they stay put
};

// Makes `folder` and every folder above it that does not exist yet, as `mkdir -p` does.
// Throws IoError naming the folder that could not be made.
void makeFolders(const std::string& folder);

// The neighbours of item i of a list of n names, as the placeholders insert them.
struct LinkValues {
    std::string_view prevPage, nextPage; // '#', '|'
    std::string_view prevName, name, nextName;
};

// A template line filled for one item, in one scan from left to right: every placeholder
// whose switch is on is replaced by its value, and nothing inserted is looked at again.
// '#' and '|' are placeholders in per-link mode only.
std::string fillLine(std::string_view line, const LinkValues& v, const Switches& sw, Mode mode);

// The charset a text declares for its page in a <meta> tag (<meta charset=...>, or
// http-equiv Content-Type's "charset=...") or, starting with "<?xml", in its XML
// declaration's encoding="..."; in lower case; empty when it declares none.
std::string declaredCharset(std::string_view text);

// Whether a header declares its page's charset itself.
bool declaresCharset(std::string_view header);

// The charset a page is written in. A charset the page declares in header, template or
// footer wins over the setting ("Zeichensatz"), which applies to pages that declare
// none: a browser reads the page by its declaration.
struct PageCharset {
    Charset charset = Charset::Windows1252;
    std::string declared;   // as declared, lower case; empty: nothing declared
    bool overrides = false; // the declaration chose another charset than the setting
};

// Throws IoError for a declared charset Linkwerk cannot write.
PageCharset pageCharset(const Workspace& ws);

// What the status line, the preview and batch mode say when the declaration overrode
// the setting (German, no full stop); empty otherwise.
std::string charsetNote(const PageCharset& page);

enum class GenerateOutcome {
    NotRead, // nothing read yet: the caller reminds the user, nothing is written
    Done,
    Cancelled, // stopped through the progress callback
    Declined,  // collisions, and the confirmation said no: nothing is written
};

struct GenerateResult {
    GenerateOutcome outcome = GenerateOutcome::Done;
    std::size_t written = 0;    // files written completely (a page written twice counts once)
    std::size_t current = 0;    // per link: pages that held their bytes already, left alone
    std::size_t unreadable = 0; // music and photos the fields asked about that told nothing
    // {Vorschaubild}: thumbnails made in this run, found made, and files without one.
    std::size_t thumbsMade = 0, thumbsKept = 0, withoutThumb = 0;
    // A page without tags (a playlist): files left out because a line break in their
    // name would start an entry of its own, the first of them as shown, and the files the
    // page lists.
    std::size_t leftOut = 0, listed = 0;
    // "Eine Datei" with a template set's item pages: those written (also in `written`).
    std::size_t itemPages = 0;
    std::string leftOutName = {};
    // Thumbnails left out because a file the thumbnail list does not name stands at their
    // name (it stays): full paths.
    std::vector<std::string> thumbsTaken{};
    // Photos with a GPS position that a page showing pictures links as originals
    // (media::gpsCheck): "3 verlinkte Fotos mit GPS-Position".
    std::size_t gpsLinked = 0;
    // Of thumbsMade and thumbsKept: thumbnails, those at twice the edge, web copies.
    std::array<std::size_t, 3> thumbsMadeOf{}, thumbsKeptOf{};
};

// The warning then, naming the first such file and the count (German, no full stop);
// empty when none was left out.
std::string leftOutText(const GenerateResult& result);

// With "Namen kodieren" off in a page of markup: the warning that names the first listed
// name holding '<', '>', '"', '\'' or '&', which the browser reads as markup (German, no
// full stop; `remedy`: how to turn escaping on). Empty when there is none.
std::string unescapedNamesWarning(const Workspace& ws, std::string_view remedy);

// The command: checks FilesRead, then runs the mode's generator. In per-link mode with
// colliding pages it asks `confirm` first (without one it generates); a page name too
// long for the file system throws IoError before anything is written, whatever
// `confirm` would say. `touch`: per-link pages that already hold their bytes are
// written all the same (their dates change). Throws IoError.
GenerateResult Generate(const Workspace& ws, const Progress& progress = {},
                        const ConfirmCollisions& confirm = {}, bool touch = false);

// One file at OutputPath: header, the template once per item, footer. Cancelling leaves
// the previous file at the target untouched.
GenerateResult GenerateOneFile(const Workspace& ws, const Progress& progress = {});
// The same page written to `out`, which is committed at the end. Its links are made
// relative to `pageFolder` (the folder the page is read from: the current folder for a
// page on stdout), or to OutputPath's folder when that is empty.
GenerateResult GenerateOneFile(const Workspace& ws, TextWriter& out, const Progress& progress = {},
                               std::string_view pageFolder = {});

// One page per item, in perLinkFolder(ws). A failure or a cancel on item k leaves the
// pages of the items before k complete, and no part of page k. A page that already
// holds its bytes is left alone (its date stays) unless `touch`. Pages and the folders
// below the output folder are never reached through a symbolic link. `foldCase` tells
// whether the output folder's file system ignores case (ignoresCase; probed when not
// given), so that pages that are one file there count once.
GenerateResult GeneratePerLink(const Workspace& ws, const Progress& progress = {},
                               bool touch = false, std::optional<bool> foldCase = std::nullopt);

// Whether the page (one file) or the pages (per link) of a run without subfolders lie
// in another folder than the files listed: their bare names then reach nothing from
// there. `pageFolder` as for GenerateOneFile; empty: the run's output folder.
bool pagesOutsideListedFolder(const Workspace& ws, std::string_view pageFolder = {});

// The hint shown then, naming the remedy: "--recursive" or "„Unterordner einbeziehen“".
std::string outsideFolderHint(std::string_view remedy);

// Where the items of a list cut short for a preview stand in the whole list: {Nr} and
// {Anzahl} count in the whole one.
struct ListRows {
    std::size_t first = 0; // the whole list's index of the first item
    std::size_t total = 0; // items of the whole list; 0: the list is whole
};

// The page Generieren would write, in memory, byte for byte as it would be written.
// One-file mode: the header, the template for the first `count` items of the list and
// the footer; an item after the last one shown is still its neighbour. Per-link mode:
// the page of item `item`. Reads and writes no file.
std::string renderPage(const Workspace& ws, std::size_t item, std::size_t count,
                       ListRows rows = {});

} // namespace linkwerk
