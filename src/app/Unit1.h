// SPDX-License-Identifier: GPL-3.0-or-later
// The main window Form1 (class TForm1): every control the commands read, the main menu,
// and one handler per control and event. A handler reads the controls into the
// workspace, calls the core and shows the result; failures end in one error box.
#pragma once

#include "core/state.h"
#include "core/templates.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TForm1;
}
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;

namespace linkwerk {
struct Preset;
}

namespace linkwerk::app {

class Dialogs;
class ElidedLabel;
namespace look {
class Stretcher;
}
class FolderTree;
class HelpWindow;
class PreviewWindow;

// What the window takes from its surroundings; the defaults are those of a normal start.
struct FormOptions {
    // Start folder as program bytes; empty: the process's working directory.
    std::string startFolder;
    // Roots offered by the drive selector; empty: the mounted real volumes.
    QStringList volumes;
    // Caption of the error box; empty: the program's title from its file name.
    QString errorCaption;
    // The help's table of contents; empty: helpLocation().
    QUrl help;
    // The file (QSettings, INI) that keeps the recent projects, and nothing else; empty:
    // none are kept (tests). Missing: the first start, whose status line points to
    // "Datei > Vorlagen".
    QString settingsFile;
};

class TForm1 final : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(Dialogs& dialogs, FormOptions options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    const Workspace& workspace() const { return ws_; }

    void FormCreate();
    void DriveComboBox1Change();
    void DirectoryListBox1Change();
    void Button1Click();
    void Button3Click();
    void listingChanged();
    void BitBtn1Click();
    void Gererieren1Click();
    void Generate();
    void ImBrowser1Click();
    void Vorschau1Click();
    // Fills the editors and settings from a template set ("Datei > Vorlagen").
    void applyPreset(const Preset& preset);

    // The preview window while it is open (for tests).
    PreviewWindow* preview() const;
    // Whether a change waits for the preview to render it.
    bool previewPending() const { return previewTimer_.isActive(); }
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void ProjektLaden1Click();
    // "Projekt Laden" without its dialog: the project named on the command line.
    void openProject(const QString& file);
    void Projektspeichern1Click();
    void Info1Click();
    void Hilfe1Click();
    void Ende2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A folder dropped from a file manager opens in the tree, a project file is loaded.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The folder or project a drop brings (a local path), or empty.
    static QString droppedPath(const QMimeData* data);
    void createMenuEntries();
    void createStatusBar();
    void createPresetMenu();
    // "Datei > Zuletzt geöffnet" from the settings file.
    void showRecentProjects();
    void watchControlsForPreview();
    void setDefaultSize();
    void connectHandlers();

    // Runs a command; an I/O error ends it and is shown in the error box.
    void command(const std::function<void()>& body);
    void showError(const QString& text);

    // The questions of Generieren, asked before any work begins; false when one was
    // answered "Nein" (nothing is to be written).
    bool askBeforeGenerating();
    // The AusgabeDatei dialog; false when cancelled.
    bool chooseOutput();
    // Whether the output target is a folder (the start state) rather than a file.
    bool outputIsFolder() const;
    void SaveProject();
    // A project was loaded from or saved to `path`: the title names it, and what Ende
    // asks about is measured from here.
    void projectSaved(const QString& path);
    // Before the project's output, home address or mode changed since then is dropped:
    // asks to save it first. False when the user cancelled.
    bool mayDropProject();
    // False when the user declined the project's paths outside its folder.
    bool LoadProject(const std::string& path);
    void openTemplate(TemplateEditor editor);
    void saveTemplate(TemplateEditor editor);
    // The save dialog of a template; false when cancelled. Throws IoError.
    bool saveEditor(TemplateEditor editor);
    // A save dialog whose answer has `suffix` added when typed without one; a file
    // that is there already is replaced only after a question (when `replaces`).
    // `label` says what is saved, before the name field (empty: the platform's).
    QString saveFileName(const QString& title, const QString& folder, const QString& filter,
                         const QString& suffix, bool replaces, const QString& label = {});
    // Before `editors`' text is dropped: when one was changed since it was loaded or
    // saved, asks to save it first. False when the user cancelled.
    bool mayDropChanges(const QList<TemplateEditor>& editors);
    // Before Projekt Speichern: offers to save changed editors first ("Nein" saves the
    // project as it is); false when a save dialog was cancelled.
    bool saveTemplatesFirst();
    // The editors among `editors` whose text changed since it was loaded or saved, and in
    // `sentence` a German sentence naming them.
    QList<TemplateEditor> changedEditors(const QList<TemplateEditor>& editors,
                                         QString& sentence) const;
    static QList<TemplateEditor> allEditors();
    QString editorCaption(TemplateEditor which) const;
    // A path confirmed in a file dialog as program path; its folder becomes the current one.
    std::string acceptChosen(const QString& chosen);

    void readControls();
    // The controls a page is made from (editors, switches, home address, mode, charset,
    // Namen kodieren), into `page`.
    void readPageControls(Workspace& page) const;
    // The mirror of readPageControls(): the workspace's page into the controls.
    void showPageControls();
    void showEditors();
    void showEditor(TemplateEditor which);
    void showOutputPath();
    void showFileList();
    void showListing();
    void showStatusText(const QString& text);
    void showProject();

    // The preview follows every control: a change starts a short timer, and the page is
    // rendered once the changes pause.
    void schedulePreview();
    void refreshPreview();
    void previewLinkClicked(const QUrl& url);

    QPlainTextEdit* editor(TemplateEditor which) const;

    std::unique_ptr<Ui::TForm1> ui;
    Dialogs& dialogs_;
    FormOptions options_;
    Workspace ws_;

    FolderTree* folderTree_ = nullptr;
    std::string startOutput_;   // the output target before any was chosen
    QString project_;           // the project last loaded or saved; empty: none
    QMenu* recent_ = nullptr;   // Datei > Zuletzt geöffnet
    std::string projectMark_;   // its projectMark() then
    bool listArranged_ = false; // the user changed the list since it was read

    // "Optionen": how "Einlesen" lists.
    QAction* subfolders_ = nullptr;
    QActionGroup* sortOrders_ = nullptr;
    QAction* descending_ = nullptr;
    QAction* windows1252_ = nullptr; // Optionen > Zeichensatz
    QAction* utf8_ = nullptr;
    QAction* escapeNone_ = nullptr;    // Optionen > Namen kodieren > Aus
    QAction* escapeNeeded_ = nullptr;  // ... > Nötige Zeichen
    QAction* escapeAll_ = nullptr;     // ... > Alle Zeichen
    QAction* pageNamesStem_ = nullptr; // Optionen > Seitennamen
    QAction* pageNamesFull_ = nullptr;
    QAction* fields_ = nullptr;        // Optionen > Felder {…}
    QAction* hiddenFolders_ = nullptr; // Optionen > Versteckte Ordner zeigen

    QLabel* statusPanel_ = nullptr;
    ElidedLabel* statusText_ = nullptr;
    QPointer<HelpWindow> help_;
    QString lastPage_; // the page "Im Browser öffnen" shows: the first one the last run wrote
    QPointer<PreviewWindow> preview_;
    QTimer previewTimer_;
    std::unique_ptr<look::Stretcher> stretcher_;
};

} // namespace linkwerk::app
