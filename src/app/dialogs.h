// SPDX-License-Identifier: GPL-3.0-or-later
// The file dialogs and message boxes of the window, behind one small interface: the
// window is given an implementation, the program the real one, tests a scripted one
// that never blocks.
#pragma once

#include "core/state.h"

#include <string>

#include <QString>

#include <functional>

class QUrl;
class QWidget;

namespace linkwerk::app {

// The answers to "save the changes first?".
enum class SaveAnswer { Save, Discard, Cancel };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Each returns the chosen file's path, or an empty string when the user cancelled.
    // filter uses Qt's form ("Textdatei (*.txt);;Alle Dateien (*)"). An empty title
    // leaves the platform's own.
    virtual QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) = 0;
    virtual QString getSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter, const QString& defaultSuffix) = 0;

    // The same, with `label` before the name field saying what is saved ("Kopf speichern
    // als:"); the title stays as given. Without a label of its own: the one above.
    virtual QString getSaveFileNameFor(QWidget* parent, const QString& title, const QString& folder,
                                       const QString& filter, const QString& defaultSuffix,
                                       const QString& label) {
        (void)label;
        return getSaveFileName(parent, title, folder, filter, defaultSuffix);
    }

    // Information icon, one OK button.
    virtual void information(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Stop icon, one OK button.
    virtual void error(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Question icon, buttons "Ja" and "Nein" ("Nein" the default); true for "Ja".
    virtual bool question(QWidget* parent, const QString& caption, const QString& text) = 0;

    // Warning icon, buttons "Speichern", "Verwerfen" and "Abbrechen" (the default).
    virtual SaveAnswer askToSave(QWidget* parent, const QString& caption, const QString& text) = 0;

    // Hands a page to the desktop's browser; false when none could be started. When the
    // desktop's opener starts but then fails, `failedLater` is called once it has ended.
    virtual bool openUrl(const QUrl& url, std::function<void()> failedLater) = 0;

    // "Optionen > Vorschaubilder…": longest edge, format and folder name, changed in
    // `settings` when the user confirms. A folder name that is no plain name is refused
    // in the dialog. Tests hand in their own answer.
    virtual bool editThumbnails(QWidget* parent, linkwerk::ThumbSettings& settings);
    // "Optionen > Basisadresse …": the web address of the output folder; false: cancelled.
    virtual bool editBaseUrl(QWidget* parent, std::string& baseUrl);
};

// QFileDialog and QMessageBox.
class QtDialogs final : public Dialogs {
public:
    QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                            const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& title, const QString& folder,
                            const QString& filter, const QString& defaultSuffix) override;
    QString getSaveFileNameFor(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter, const QString& defaultSuffix,
                               const QString& label) override;
    void information(QWidget* parent, const QString& caption, const QString& text) override;
    void error(QWidget* parent, const QString& caption, const QString& text) override;
    bool question(QWidget* parent, const QString& caption, const QString& text) override;
    SaveAnswer askToSave(QWidget* parent, const QString& caption, const QString& text) override;
    bool openUrl(const QUrl& url, std::function<void()> failedLater) override;
};

} // namespace linkwerk::app
