// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ioerror.h"

#include "core/codepage.h"
#include "core/paths.h"

#include <cctype>
#include <cerrno>
#include <utility>

namespace linkwerk {

// Turns errno numbers into German messages and makes paths and names fit to be shown.
// errorMessage() is the plain table, where `folderExists` matters only for ENOENT and an unlisted
// number appears in the text itself. errorMessageFor() examines the path first and then uses that
// table; IoError takes its message from there unless the caller supplies one, and boxText() joins
// it with the path as escaped by shownText(). nativeOrThrow() reports an unusable path as such an
// IoError.
std::string errorMessage(int e, bool folderExists) {
    switch (e) {
    case ENOENT:
        return folderExists ? "Datei nicht gefunden" : "Ordner nicht gefunden";
    case ENOTDIR:
        return "Ein Teil des Pfads ist kein Ordner";
    case ENAMETOOLONG:
        return "Name oder Pfad zu lang";
    case EMFILE:
    case ENFILE:
        return "Zu viele geöffnete Dateien";
    case EACCES:
    case EPERM:
    // A folder gets the same text as a missing permission; boxText() adds the line that tells the
    // two apart.
    case EISDIR:
    case EROFS:
        return "Dateizugriff verweigert";
    case ENOSPC:
        return "Kein Platz auf dem Gerät";
    case EDQUOT:
        return "Speicherkontingent erschöpft";
    case EFBIG:
        return "Datei zu groß";
    case EEXIST:
        return "Datei existiert bereits";
    case EPIPE:
        return "Leitung unterbrochen";
    case EBADF:
        return "Ungültiger Dateideskriptor";
    case EAGAIN:
        return "Ressource vorübergehend nicht verfügbar";
    case EINTR:
        return "Unterbrochen";
    case EIO:
        return "Ein-/Ausgabefehler des Geräts";
    case EINVAL:
        return "Ungültiges Argument";
    case ELOOP:
        return "Zu viele Ebenen symbolischer Links";
    case EXDEV:
        return "Nicht über Dateisystemgrenzen hinweg möglich";
    case ENOTEMPTY:
        return "Ordner nicht leer";
    case EBUSY:
        return "Gerät oder Ressource belegt";
    case ETXTBSY:
        return "Programmdatei belegt";
    case ENOMEM:
        return "Nicht genügend Arbeitsspeicher";
    case ENXIO:
    case ENODEV:
        return "Gerät nicht vorhanden";
    case ESPIPE:
        return "Nicht positionierbar (Pipe oder Gerät)";
    case EMLINK:
        return "Zu viele Links";
    case EOVERFLOW:
        return "Wert zu groß für den Datentyp";
    case ESTALE:
        return "Veraltete Dateiverbindung (Netzlaufwerk)";
    case ETIMEDOUT:
        return "Zeitüberschreitung";
    case ENOTCONN:
    case ECONNRESET:
    case ECONNABORTED:
        return "Verbindung unterbrochen";
    // ENOTSUP has the same number on Linux, so a second case label for it would not compile there.
    case EOPNOTSUPP:
        return "Vom Dateisystem nicht unterstützt";
    case ENOSYS:
        return "Funktion nicht verfügbar";
    case ENOLCK:
        return "Keine Sperren verfügbar";
    case EDEADLK:
        return "Verklemmung bei einer Sperre vermieden";
    case ECANCELED:
        return "Vorgang abgebrochen";
    default:
        return "E/A-Fehler " + std::to_string(e);
    }
}

// The path is judged before the number: an empty one, or one with a NUL byte, gets the file name
// message whatever `e` is.
std::string errorMessageFor(int e, std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return "Ungültiger Dateiname";
    bool folderExists = true;
    // ENOENT alone does not say whether the file or its folder is missing, so the folder is looked
    // up now, after the failed call. A path without a folder part counts as having an existing one
    // and gives "Datei nicht gefunden".
    if (e == ENOENT) {
        std::string_view folder = paths::folderPartWithSlash(path);
        folderExists = folder.empty() || paths::isDirectory(folder);
    }
    return errorMessage(e, folderExists);
}

// The base class is initialised before the members, so errorMessageFor() still reads `path` before
// it is moved away, and what() already holds the text that message_ copies.
IoError::IoError(int errorNumber, std::string path)
    : std::runtime_error(errorMessageFor(errorNumber, path)), errorNumber_(errorNumber),
      path_(std::move(path)), message_(what()) {}

// Here too the order matters: the base copies `message` before message_ takes it over.
IoError::IoError(int errorNumber, std::string path, std::string message)
    : std::runtime_error(message), errorNumber_(errorNumber), path_(std::move(path)),
      message_(std::move(message)) {}

// The same wording as for ENOMEM, available without an error number.
std::string outOfMemoryMessage() {
    return "Nicht genügend Arbeitsspeicher";
}

// Only the path is escaped; the message goes in as it is, without a final full stop, since one is
// added here.
std::string IoError::boxText() const {
    std::string text = message_ + ".\n" + shownText(path_);
    // A folder where a file is to be written: say what it is and what helps.
    if (errorNumber_ == EISDIR && !path_.empty())
        text += "\nist ein Ordner; bitte eine Datei wählen";
    return text;
}

// Replaces control characters by visible escapes, so a line break in a file name cannot split the
// message. A backslash in the text is not doubled, so the result is for display and cannot be
// turned back reliably.
std::string shownText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // `byte` must be below 0x100, or the first index would run past the 16 digits.
    const auto escaped = [&](unsigned byte) {
        static constexpr char hex[] = "0123456789ABCDEF";
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t length = 1;
        if (byte < 0x80) {
            cp = byte;
        } else if (const std::size_t n = codepage::decodeUtf8(text, i, cp); n != 0) {
            length = n;
        } else {
            // A byte of a path that is not UTF-8: shown as its Windows-1252 character.
            cp = codepage::toUnicode(byte);
        }
        // Control characters are tested first, whichever way they were encoded: the bytes C2 85
        // decode to U+0085 and appear as \x85. Other valid text is copied unchanged. A stray byte
        // such as E4 is written anew as the two UTF-8 bytes of U+00E4, so the output stays valid
        // UTF-8.
        if (cp == 0x1B)
            out += "\\e";
        else if (cp == '\n')
            out += "\\n";
        else if (cp == '\r')
            out += "\\r";
        else if (cp == '\t')
            out += "\\t";
        else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            escaped(cp < 0x80 || length > 1 ? static_cast<unsigned>(cp) : byte);
        else if (length > 1 || byte < 0x80)
            out.append(text, i, length);
        else
            codepage::appendUtf8(out, cp);
        i += length;
    }
    return out;
}

std::string nativeOrThrow(const std::string& full) {
    auto fs = paths::native(full);
    // An empty path throws ENOENT, any other that cannot be converted EINVAL; for an empty one the
    // message is the file name text all the same.
    if (!fs)
        throw IoError(full.empty() ? ENOENT : EINVAL, full);
    return std::move(*fs);
}

std::string programTitle(std::string_view argv0) {
    std::string_view name = paths::fileName(argv0);
    // Only the last extension is cut, and a dot in first place is kept, so a name like ".tool"
    // does not end up empty.
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    std::string title(name);
    for (std::size_t i = 0; i < title.size(); ++i) {
        // std::toupper and std::tolower are undefined for negative values other than EOF, hence
        // the unsigned cast. "myTool.exe" becomes "Mytool".
        const auto c = static_cast<unsigned char>(title[i]);
        title[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
    }
    return title;
}

} // namespace linkwerk
