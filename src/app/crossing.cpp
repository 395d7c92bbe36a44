// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/crossing.h"

#include "core/codepage.h"

#include <QByteArray>
#include <QFileInfo>

namespace linkwerk::app {

// Converts text between Qt's UTF-16 strings and the program's UTF-8 strings. toQt and fromQt do
// the plain conversion, and the editor functions add the change of line breaks around it. pathToQt
// hides bytes that are not UTF-8 in unpaired surrogates, and pathFromQt restores them;
// pathForDisplay and urlOfPath first go back to those bytes.
QString toQt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

QString editorToQt(std::string_view wholeText) {
    QString text = toQt(wholeText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::string editorFromQt(const QString& plainText) {
    QString text = plainText;
    // Expects bare "\n" breaks: a "\r\n" already in the text would come out as "\r\r\n".
    text.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    return fromQt(text);
}

namespace {

constexpr char16_t EscapedByte = 0xDC00; // + the byte (0x80..0xFF)

// The unit before it matters, because the second half of a real pair can fall in the same range:
// U+1F480 is D83D DC80, and its DC80 is no escaped byte.
bool isEscapedByte(const QString& text, qsizetype i) {
    const char16_t unit = text.at(i).unicode();
    return unit >= EscapedByte + 0x80 && unit <= EscapedByte + 0xFF &&
           (i == 0 || !text.at(i - 1).isHighSurrogate());
}

} // namespace

std::string pathFromQt(const QString& fileSystemPath) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(fileSystemPath.size()));
    qsizetype runStart = 0;
    // Text between escaped bytes is converted in whole runs, so surrogate pairs stay together.
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes += fromQt(fileSystemPath.mid(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < fileSystemPath.size(); ++i) {
        if (!isEscapedByte(fileSystemPath, i))
            continue;
        flush(i);
        // U+DCE4 - 0xDC00 = 0xE4, the byte pathToQt met.
        bytes += static_cast<char>(fileSystemPath.at(i).unicode() - EscapedByte);
        runStart = i + 1;
    }
    flush(fileSystemPath.size());
    return bytes;
}

QString pathToQt(std::string_view programPath) {
    if (codepage::isValidUtf8(programPath))
        return toQt(programPath);
    QString text;
    text.reserve(static_cast<qsizetype>(programPath.size()));
    std::size_t i = 0;
    while (i < programPath.size()) {
        char32_t cp = 0;
        const std::size_t length = codepage::decodeUtf8(programPath, i, cp);
        if (length == 0) {
            // Only the one byte is escaped and decoding resumes right after it: "a", 0xE4, "b"
            // becomes "a", U+DCE4, "b".
            text += QChar(
                static_cast<char16_t>(EscapedByte + static_cast<unsigned char>(programPath[i])));
            ++i;
        } else {
            text += QString::fromUcs4(&cp, 1);
            i += length;
        }
    }
    return text;
}

QString pathForDisplay(const QString& fileSystemPath) {
    return toQt(codepage::fromFileSystemPath(pathFromQt(fileSystemPath)));
}

QUrl urlOfPath(const QString& fileSystemPath) {
    const std::string bytes = pathFromQt(fileSystemPath);
    if (codepage::isValidUtf8(bytes))
        return QUrl::fromLocalFile(fileSystemPath);
    // QUrl holds characters; percent escapes carry the other bytes unchanged.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/"));
}

// Only the last part of the path is searched for a dot: "/x.y/liste" with ".txt" or "txt" becomes
// "/x.y/liste.txt", while "liste.alt" stays as it is.
QString withDefaultSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty() || QFileInfo(path).fileName().contains(u'.'))
        return path;
    QString clean = suffix;
    if (clean.startsWith(u'.'))
        clean.remove(0, 1);
    return path + u'.' + clean;
}

} // namespace linkwerk::app
