// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/crossing.h"

#include <QByteArray>
#include <QFileInfo>

namespace linkwerk::app {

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
    text.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    return fromQt(text);
}

std::string pathFromQt(const QString& fileSystemPath) {
    return fromQt(fileSystemPath);
}

QString pathToQt(std::string_view programPath) {
    return toQt(programPath);
}

QString withDefaultSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty() || QFileInfo(path).fileName().contains(u'.'))
        return path;
    QString clean = suffix;
    if (clean.startsWith(u'.'))
        clean.remove(0, 1);
    return path + u'.' + clean;
}

} // namespace linkwerk::app
