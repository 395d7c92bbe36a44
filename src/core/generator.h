// Writing the link pages ("Generieren").
#pragma once

#include "progress.h"
#include "state.h"
#include "textwriter.h"

#include <cstddef>
#include <functional>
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

// Whether a header declares its page's charset itself: a <meta> tag with "charset="
// (<meta charset=...> or http-equiv Content-Type with "charset=..."), in any case.
bool declaresCharset(std::string_view header);

// Pages of a per-link run that would overwrite each other or a file of the list, or
// that the file system cannot name.
struct PageCollision {
    enum Kind {
        Shared,             // several items share the page
        ReplacesListedFile, // the page would replace a listed file itself
        TooLong,            // the page's name is longer than the file system allows
    };
    std::string page;               // the page name
    std::vector<std::string> names; // Shared: the names of the items sharing it (two or more)
    Kind kind = Shared;
    std::size_t length = 0, limit = 0; // TooLong: the name's bytes and the most allowed
};

// What a per-link run would overwrite or could not write, in the order of the page
// names: pages shared by several items (told apart by their bytes on disk), pages that
// are files of the list (filter "*.*": a.mp3 and a.html, with the output folder being the
// listed folder), and pages whose names are too long for the output folder's file system.
std::vector<PageCollision> findPageCollisions(const Workspace& ws);

// The collisions for a message: one line each, at most `limit` of them.
std::string collisionLines(const std::vector<PageCollision>& collisions, std::size_t limit = 20);

// Asked before a per-link run with collisions writes anything: true generates anyway.
using ConfirmCollisions = std::function<bool(const std::vector<PageCollision>&)>;

enum class GenerateOutcome {
    NotRead, // nothing read yet: the caller reminds the user, nothing is written
    Done,
    Cancelled, // stopped through the progress callback
    Declined,  // collisions, and the confirmation said no: nothing is written
};

struct GenerateResult {
    GenerateOutcome outcome = GenerateOutcome::Done;
    std::size_t written = 0; // files written completely (a page written twice counts once)
};

// The command: checks FilesRead, then runs the mode's generator. In per-link mode with
// colliding pages it asks `confirm` first (without one it generates); a page name too
// long for the file system throws IoError before anything is written, whatever
// `confirm` would say. Throws IoError.
GenerateResult Generate(const Workspace& ws, const Progress& progress = {},
                        const ConfirmCollisions& confirm = {});

// One file at OutputPath: header, the template once per item, footer. Cancelling leaves
// the previous file at the target untouched.
GenerateResult GenerateOneFile(const Workspace& ws, const Progress& progress = {});
// The same page written to `out`, which is committed at the end. Its links are made
// relative to `pageFolder` (the folder the page is read from: the current folder for a
// page on stdout), or to OutputPath's folder when that is empty.
GenerateResult GenerateOneFile(const Workspace& ws, TextWriter& out, const Progress& progress = {},
                               std::string_view pageFolder = {});

// One page per item, in perLinkFolder(ws). A failure or a cancel on item k leaves the
// pages of the items before k complete.
GenerateResult GeneratePerLink(const Workspace& ws, const Progress& progress = {});

// Where the per-link pages go: OutputPath itself when it ends in '/' or names an
// existing folder, else its folder part; relative paths against the current folder.
std::string perLinkFolder(const Workspace& ws);

// Whether the page (one file) or the pages (per link) of a run without subfolders lie
// in another folder than the files listed: their bare names then reach nothing from
// there. `pageFolder` as for GenerateOneFile; empty: the run's output folder.
bool pagesOutsideListedFolder(const Workspace& ws, std::string_view pageFolder = {});

// The hint shown then, naming the remedy: "--recursive" or "„Unterordner einbeziehen“".
std::string outsideFolderHint(std::string_view remedy);

// What "AusgabeDatei" records for a chosen file: the path itself in one-file mode, its
// folder with one trailing '/' in per-link mode.
std::string outputTargetFor(Mode mode, std::string_view chosenPath);

// The page a run of the current mode writes first, as an absolute path: the one-file
// target, or the page of the first item in per-link mode (empty for an empty list).
std::string firstPagePath(const Workspace& ws);

// The page Generieren would write, in memory, byte for byte as it would be written.
// One-file mode: the header, the template for the first `count` items of the list and
// the footer; an item after the last one shown is still its neighbour. Per-link mode:
// the page of item `item`. Reads and writes no file.
std::string renderPage(const Workspace& ws, std::size_t item, std::size_t count);

// The folder the output dialog opens in: the output folder of OutputPath.
std::string outputDialogFolder(const Workspace& ws);

} // namespace linkwerk
