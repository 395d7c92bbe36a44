// SPDX-License-Identifier: GPL-3.0-or-later
#include "ioerror.h"

#include "paths.h"

#include <cctype>
#include <cerrno>
#include <utility>

namespace linkwerk {

std::string errorMessage(int e, bool folderExists) {
    switch (e) {
    case ENOENT:
        return folderExists ? "Datei nicht gefunden" : "Ungültiger Dateiname";
    case ENOTDIR:
    case ENAMETOOLONG:
        return "Ungültiger Dateiname";
    case EMFILE:
    case ENFILE:
        return "Zu viele geöffnete Dateien";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return "Dateizugriff verweigert";
    default:
        return "E/A-Fehler " + std::to_string(e);
    }
}

std::string errorMessageFor(int e, std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return "Ungültiger Dateiname";
    bool folderExists = true;
    if (e == ENOENT) {
        std::string_view folder = paths::folderPartWithSlash(path);
        folderExists = folder.empty() || paths::isDirectory(folder);
    }
    return errorMessage(e, folderExists);
}

IoError::IoError(int errorNumber, std::string path)
    : std::runtime_error(errorMessageFor(errorNumber, path)), errorNumber_(errorNumber),
      path_(std::move(path)), message_(what()) {}

IoError::IoError(int errorNumber, std::string path, std::string message)
    : std::runtime_error(message), errorNumber_(errorNumber), path_(std::move(path)),
      message_(std::move(message)) {}

std::string outOfMemoryMessage() {
    return "Nicht genügend Arbeitsspeicher";
}

std::string IoError::boxText() const {
    return message_ + ".\n" + path_;
}

std::string nativeOrThrow(const std::string& full) {
    auto fs = paths::native(full);
    if (!fs)
        throw IoError(full.empty() ? ENOENT : EINVAL, full);
    return std::move(*fs);
}

std::string programTitle(std::string_view argv0) {
    std::string_view name = paths::fileName(argv0);
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    std::string title(name);
    for (std::size_t i = 0; i < title.size(); ++i) {
        const auto c = static_cast<unsigned char>(title[i]);
        title[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return title;
}

} // namespace linkwerk
