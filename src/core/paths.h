// SPDX-License-Identifier: GPL-3.0-or-later
// Path helpers. Paths are UTF-8 with '/' as separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace linkwerk::paths {

// Everything up to and including the last '/', or empty when there is none.
std::string_view folderPartWithSlash(std::string_view path);

// Everything after the last '/'.
std::string_view fileName(std::string_view path);

// The folder with exactly one trailing '/': "/" stays "/", "/a" gives "/a/".
std::string withTrailingSlash(std::string_view folder);

// A relative path taken against base (the program's current folder); an absolute one as it is.
std::string resolve(std::string_view base, std::string_view path);

// The file-system form of a program path, or nothing when no file can have that
// name: an empty path, or one holding a NUL byte, which the system would cut short there
// and so reach a file the user never named.
std::optional<std::string> native(std::string_view path);

// Listed files whose name on disk is not valid UTF-8 and so differs from the name the
// program shows: list item -> the name's bytes on disk.
using RawNames = std::unordered_map<std::string, std::string>;

// native() for a path that may be a list item: an item of rawNames reaches its file
// under the bytes its name has on disk.
std::optional<std::string> native(std::string_view path, const RawNames& rawNames);

// File-system queries on program paths; false for a path no file can have.
bool isDirectory(std::string_view path);
bool exists(std::string_view path);

// The process's working directory as a program path ("/" when it cannot be named).
std::string workingDirectory();
// The same, or nothing with errno set when it cannot be named (deleted, say). `asBytes`:
// a folder whose name is not UTF-8 is given by its bytes, as the file system names it,
// rather than read as Windows-1252.
std::optional<std::string> checkedWorkingDirectory(bool asBytes = false);

} // namespace linkwerk::paths

namespace linkwerk::paths {

// The path that leads from the folder `from` to `to`, both absolute or both relative to
// the same folder; "." and ".." parts and repeated '/' are taken as written, without
// looking at the file system: from "/a/b/" to "/a/c/d.mp3" gives "../c/d.mp3".
std::string relativePath(std::string_view from, std::string_view to);

} // namespace linkwerk::paths
