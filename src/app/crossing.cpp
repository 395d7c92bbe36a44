#include "crossing.h"

#include "codepage.h"

#include <QByteArray>
#include <QFileInfo>

namespace linkwerk::app {

QString toQt(std::string_view bytes) {
    const std::u32string text = codepage::decode(bytes);
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

std::string fromQt(const QString& text) {
    const QList<uint> ucs4 = text.toUcs4();
    std::u32string points;
    points.reserve(static_cast<std::size_t>(ucs4.size()));
    for (uint cp : ucs4)
        points.push_back(static_cast<char32_t>(cp));
    return codepage::encode(points);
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
    const QByteArray utf8 = fileSystemPath.toUtf8();
    return codepage::fromFileSystem(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString pathToQt(std::string_view programPath) {
    const std::string utf8 = codepage::toFileSystem(programPath);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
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
