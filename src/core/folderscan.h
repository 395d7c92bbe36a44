// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the matching files of a folder into the file list ("Einlesen"), the unit
// unit_filefkt of the design.
#pragma once

#include "core/ownoutput.h"
#include "core/progress.h"
#include "core/state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// '*' matches any run of characters, '?' any one character (not one byte); letters match
// without regard to case (codepage::foldCase). A pattern ending in ".*" also
// matches names without a dot, so "*.*" matches every name, as on the original platform.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Order of the list ("Name"): case-insensitive, ties broken by the code points. A '/'
// comes before every other character, so that paths into subfolders sort folder by folder.
bool listOrderLess(std::string_view a, std::string_view b);

// The filter text as patterns. Several patterns are separated by ';' (spaces around each
// are dropped), and a pattern starting with '!' excludes. The folder part of the first
// pattern names the folder searched, as a single pattern's always did; a later pattern
// that starts with the same folder part is taken without it. A pattern holding a '/'
// is matched against the path below the searched folder, any other against the file's
// name. With only excluding patterns, every file is taken that none of them excludes.
struct PatternList {
    std::string folder; // folder part of the first pattern, with its '/', or empty
    std::vector<std::string> include, exclude;

    bool any() const { return !include.empty(); }
    bool wantsPath() const; // whether a pattern holds a '/'
    // path: the file's path below the searched folder; name: its last part.
    bool matches(std::string_view path, std::string_view name) const;
};
PatternList parsePatterns(std::string_view filter);

// The pieces of a filter text as the syntax above splits it, views into it: the blanks
// before a piece (with several pieces only) and its '!', the first piece's folder part
// where the piece starts with it, and the rest, blanks after it included.
struct FilterPiece {
    std::string_view lead;
    bool excluding = false;
    std::string_view folder;
    std::string_view pattern;
};
std::vector<FilterPiece> filterPieces(std::string_view filter);

// The routine of the design: appends prefix + name for every regular file (links to regular files
// included) whose name matches the name part of `pattern`; folders, FIFOs, sockets and devices are
// skipped, hidden files are listed. The prefix is the folder part of the pattern with one
// trailing '/'. Adds one to foundCount per file. A folder that cannot be searched adds
// nothing; its errno goes to *folderError when that is given (0 when it was searched).
// Returns false if the progress callback stopped the search (nothing is appended then).
// Names are UTF-8; a name on disk that is not valid UTF-8 is listed with each byte read
// as a Windows-1252 character, and recorded in rawNamesOut (if given) with its bytes on
// disk.
bool FindFilesToList(std::string_view pattern, std::vector<std::string>& list,
                     std::int32_t& foundCount, std::string_view currentDir = {},
                     const Progress& progress = {}, paths::RawNames* rawNamesOut = nullptr,
                     int* folderError = nullptr);

// The status text after reading: "3 Datei(en) gefunden!".
std::string foundText(std::int32_t count);

// The status text after the user has changed the list: "3 Datei(en) in der Liste".
std::string listCountText(std::size_t count);

// "Einlesen": clears the list, searches the tree's folder for the filter text (and its
// subfolders if ws.listing says so), puts the list in the chosen order, sets FoundCount
// and FilesRead. Returns the status text. If the progress callback stops the search, the
// list stays empty, FoundCount is 0, and FilesRead is still set.
std::string ReadFileList(Workspace& ws, const Progress& progress = {});

// The warning about subfolders "Einlesen" could not search (state.h: SkippedFolder), for
// the status line: "2 Unterordner nicht gelesen, ihre Dateien fehlen: a/ (…), b/ (…)."
// naming at most `limit` of them.
std::string skippedFoldersText(const std::vector<SkippedFolder>& skipped, std::size_t limit);
// The same as lines for a message box or stderr: "a/ (Dateizugriff verweigert)".
std::string skippedFolderLines(const std::vector<SkippedFolder>& skipped, std::size_t limit = 20);

// ReadFileList, also telling whether the folder could be read. The window lists nothing
// for a folder that exists but cannot be read, and its status text says so; the command
// line stops with the error.
struct FileListRead {
    std::string status;  // the status text
    int folderError = 0; // errno of the failed search, 0 when the folder was read
    std::string folder;  // the folder searched
};
// The files the run writes are left out (ownoutput.h), and `alsoWritten` too.
FileListRead readFileListChecked(Workspace& ws, const Progress& progress = {},
                                 const std::vector<FileIdentity>& alsoWritten = {});

} // namespace linkwerk
