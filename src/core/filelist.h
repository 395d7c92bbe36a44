// Reading the matching files of a folder into the file list ("Einlesen"), the unit
// unit_filefkt of the design.
#pragma once

#include "progress.h"
#include "state.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace linkwerk {

// '*' matches any run of characters, '?' any one character (not one byte); letters match
// without regard to case (codepage::foldCase). A pattern ending in ".*" also
// matches names without a dot, so "*.*" matches every name, as on the original platform.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Order of the list: case-insensitive, ties broken by the code points.
bool listOrderLess(std::string_view a, std::string_view b);

// Appends prefix + name for every regular file (links to regular files included) whose
// name matches the name part of `pattern`; folders, FIFOs, sockets and devices are
// skipped, hidden files are listed. The prefix is the folder part of the pattern with one
// trailing '/'. Adds one to foundCount per file. A folder that cannot be searched adds
// nothing; its errno goes to *folderError when that is given (0 when it was searched).
// Returns false if the progress callback stopped the search (nothing is appended then).
// Names are UTF-8; a name on disk that is not valid UTF-8 is listed with each byte read
// as a Windows-1252 character, and recorded in rawNamesOut (if given) with its bytes on
// disk.
using RawNames = std::unordered_map<std::string, std::string>;
bool FindFilesToList(std::string_view pattern, std::vector<std::string>& list,
                     std::int32_t& foundCount, std::string_view currentDir = {},
                     const Progress& progress = {}, RawNames* rawNamesOut = nullptr,
                     int* folderError = nullptr);

// The status text after reading: "3 Datei(en) gefunden!".
std::string foundText(std::int32_t count);

// "Einlesen": clears the list, searches the tree's folder for the filter text, sets
// FoundCount and FilesRead. Returns the status text. If the progress callback stops the
// search, the list stays empty, FoundCount is 0, and FilesRead is still set.
std::string ReadFileList(Workspace& ws, const Progress& progress = {});

// ReadFileList, also telling whether the folder could be read. The window lists nothing
// for a folder that exists but cannot be read, and its status text says so; the command
// line stops with the error.
struct FileListRead {
    std::string status;  // the status text
    int folderError = 0; // errno of the failed search, 0 when the folder was read
    std::string folder;  // the folder searched
};
FileListRead readFileListChecked(Workspace& ws, const Progress& progress = {});

} // namespace linkwerk
