// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/presetfiles.h"

#include "app/crossing.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <string_view>
#include <utility>

namespace linkwerk::app {

// Turns the preset files in the program's resources into a list of presets, sorted by file name.
// Each file is read whole, parsed as raw UTF-8 bytes, and only then has its texts converted to the
// program's own string form. A file that cannot be opened is skipped silently, one that fails to
// parse with a warning.
std::vector<Preset> builtInPresets() {
    std::vector<Preset> presets;
    const QDir folder(QStringLiteral(":/presets"));
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        // The try block sits inside the loop, so a bad file costs only its own set.
        try {
            Preset preset = parsePreset(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            // The files are UTF-8; the program's strings are whatever crossing.h makes of
            // a QString.
            for (std::string* text :
                 {&preset.name, &preset.header, &preset.linkTemplate, &preset.footer})
                *text =
                    fromQt(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
            // An absent home address stays absent rather than becoming an empty one.
            if (preset.homeUrl)
                *preset.homeUrl = fromQt(QString::fromUtf8(
                    preset.homeUrl->data(), static_cast<qsizetype>(preset.homeUrl->size())));
            presets.push_back(std::move(preset));
        } catch (const PresetError& error) {
            qWarning("%s: %s", qPrintable(name), error.what());
        }
    }
    return presets;
}

} // namespace linkwerk::app
