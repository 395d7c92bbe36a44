// SPDX-License-Identifier: GPL-3.0-or-later
// One error type for every failed file operation. It carries the system error number
// and the path concerned; the window shows it in its error box, the command line prints
// the same text to stderr.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace linkwerk {

class IoError : public std::runtime_error {
public:
    // path: a program path (UTF-8). The German message is worked out here, since
    // "Datei nicht gefunden" and "Ungültiger Dateiname" depend on whether the folder of
    // the path exists at the moment of the failure.
    IoError(int errorNumber, std::string path);
    // A failure the error number alone does not describe; message: German, UTF-8.
    IoError(int errorNumber, std::string path, std::string message);

    int errorNumber() const noexcept { return errorNumber_; }
    const std::string& path() const noexcept { return path_; }
    // The German message without its full stop, UTF-8.
    const std::string& message() const noexcept { return message_; }
    // What the error box shows: message, full stop, the path on a line of its own as
    // shownText shows it. UTF-8.
    std::string boxText() const;

private:
    int errorNumber_;
    std::string path_;
    std::string message_;
};

// German message for an errno value (UTF-8). folderExists decides ENOENT.
std::string errorMessage(int errorNumber, bool folderExists);

// Message for a failure on a path; looks at the file system for ENOENT and the empty path.
std::string errorMessageFor(int errorNumber, std::string_view path);

// Text as a message shows it (UTF-8): control characters escaped as \e, \n, \r, \t or
// \xNN, so that a name cannot move the terminal's cursor or forge a line of its own;
// bytes that are not UTF-8 (a path given by its bytes) each as their Windows-1252
// character.
std::string shownText(std::string_view text);

// What the window's error box and the command line say when memory runs out (UTF-8).
std::string outOfMemoryMessage();

// The file-system form of a resolved program path. A path no file can have fails as the
// system would report it: an empty one as not found, one holding a NUL byte as invalid.
std::string nativeOrThrow(const std::string& full);

// The program's title: the executable's file name without its extension, lower case
// after the first letter ("/usr/bin/LINKWERK.bin" -> "Linkwerk").
std::string programTitle(std::string_view argv0);

} // namespace linkwerk
