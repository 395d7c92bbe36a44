// SPDX-License-Identifier: GPL-3.0-or-later
// The window driven as a user drives it: controls found by their layout names, buttons
// clicked, menu entries triggered, and every file dialog and message box answered by a
// script instead of a person.
#include "app/Unit1.h"
#include "app/crossing.h"
#include "app/dialogs.h"
#include "app/foldertree.h"
#include "app/formlook.h"
#include "app/helpwindow.h"
#include "app/previewwindow.h"
#include "app/progressrun.h"

#include "core/codepage.h"
#include "core/fields.h"
#include "core/state.h"
#include "core/workers.h"
#include "deepfolders.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <optional>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

using linkwerk::app::Dialogs;
using linkwerk::app::FolderTreeModel;
using linkwerk::app::FormOptions;
using linkwerk::app::TForm1;

namespace {

// File dialogs answer from a queue (an empty answer, or none left, is Cancel); every
// request and every box is recorded.
class ScriptedDialogs final : public Dialogs {
public:
    // A request is recorded before its answer is taken, so a cancelled dialog counts too and tests
    // can tell from the number of requests how often a dialog came up. The suffix stays empty for
    // an open dialog, which is given none.
    struct Request {
        QString kind, title, folder, filter, suffix;
    };
    // The kind tells the records apart: "information", "error", "question", "save?", "thumbnails"
    // or "base url". The last two carry neither caption nor text; tests can only count them or
    // look at their kind.
    struct Box {
        QString kind, caption, text;
    };

    // Handed out front to back, one to a file dialog, whether it opens or saves. A test has to
    // queue the paths in the order in which the window will ask; one that is left over goes to the
    // next dialog, whatever that is for.
    QStringList answers;
    QList<Request> requests;
    QList<Box> boxes;
    QList<QUrl> opened; // pages handed to the browser
    // What openUrl() returns. False plays an opener that could not be started at all; an opener
    // that starts and fails afterwards is played by calling browserFails instead.
    bool browserStarts = true;

    QString getOpenFileName(QWidget*, const QString& title, const QString& folder,
                            const QString& filter) override {
        requests.append({QStringLiteral("open"), title, folder, filter, {}});
        return next();
    }
    QString getSaveFileName(QWidget*, const QString& title, const QString& folder,
                            const QString& filter, const QString& suffix) override {
        // The suffix is recorded but not applied: the answer goes back exactly as queued.
        // Completing "web/index" to "web/index.html" is thus left to the window, and that is what
        // outputTarget() checks.
        requests.append({QStringLiteral("save"), title, folder, filter, suffix});
        return next();
    }
    void information(QWidget*, const QString& caption, const QString& text) override {
        boxes.append({QStringLiteral("information"), caption, text});
    }
    void error(QWidget*, const QString& caption, const QString& text) override {
        boxes.append({QStringLiteral("error"), caption, text});
    }
    // Questions answer from their own queue; none left is "Nein".
    bool question(QWidget*, const QString& caption, const QString& text) override {
        boxes.append({QStringLiteral("question"), caption, text});
        // The test for an empty queue has to come first, since takeFirst() must not be called on
        // an empty list. A question that no test prepared is therefore declined, and still shows
        // up in boxes.
        return !questionAnswers.isEmpty() && questionAnswers.takeFirst();
    }
    QList<bool> questionAnswers;
    // "Save the changes first?" answers from its own queue; none left is "Abbrechen".
    linkwerk::app::SaveAnswer askToSave(QWidget*, const QString& caption,
                                        const QString& text) override {
        boxes.append({QStringLiteral("save?"), caption, text});
        return saveAnswers.isEmpty() ? linkwerk::app::SaveAnswer::Cancel : saveAnswers.takeFirst();
    }
    QList<linkwerk::app::SaveAnswer> saveAnswers;
    // Starts nothing. The address and the callback are kept, so a test can look at the one and
    // call the other later, after the menu command has long returned. A second call replaces the
    // callback of the first.
    bool openUrl(const QUrl& url, std::function<void()> failedLater) override {
        opened.append(url);
        browserFails = std::move(failedLater);
        return browserStarts;
    }
    std::function<void()> browserFails; // the opener's failure after it started
    // "Optionen > Vorschaubilder …": the settings the user confirms; none is "Abbrechen".
    bool editThumbnails(QWidget*, linkwerk::ThumbSettings& settings) override {
        boxes.append({QStringLiteral("thumbnails"), {}, {}});
        // On "Abbrechen" the caller's settings must stay as they were passed in, so nothing is
        // written before this test. The answer is not used up: once set, it confirms each later
        // call as well.
        if (!thumbAnswer)
            return false;
        settings = *thumbAnswer;
        return true;
    }
    std::optional<linkwerk::ThumbSettings> thumbAnswer;
    // "Optionen > Basisadresse …": the address confirmed; none is "Abbrechen"; with
    // realBaseUrl the real dialog is shown.
    bool editBaseUrl(QWidget* parent, std::string& baseUrl) override {
        boxes.append({QStringLiteral("base url"), {}, {}});
        // The real dialog goes before a scripted answer. The call names the base class, which
        // switches virtual dispatch off; without the qualification it would come straight back to
        // this override and recurse without end.
        if (realBaseUrl)
            return linkwerk::app::Dialogs::editBaseUrl(parent, baseUrl);
        if (!baseUrlAnswer)
            return false;
        baseUrl = *baseUrlAnswer;
        return true;
    }
    std::optional<std::string> baseUrlAnswer;
    bool realBaseUrl = false;

private:
    // A null QString stands for Cancel. The emptiness test keeps takeFirst() off an empty list, so
    // a dialog nobody prepared an answer for is cancelled instead of stopping the test run.
    QString next() { return answers.isEmpty() ? QString() : answers.takeFirst(); }
};

// Gives "<missing>" for a file that cannot be opened, which tells it apart from an empty file and
// makes a failed comparison readable. The file is opened without QIODevice::Text, so CR LF pairs
// arrive as they are on disk and can be compared.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces what the file held, as WriteOnly truncates. The QFile closes on leaving the function,
// so the bytes are on disk for whatever the test does next. A failed QVERIFY2 returns from this
// helper only: the test is marked as failed, but its body goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// A window started in a fresh folder of its own, with a second "volume" beside it.
struct Window {
    // The order of these members matters. They are destroyed from the last to the first, so the
    // form goes while the dialogs it was given and both folders still exist; with the form
    // declared first it would outlive them.
    QTemporaryDir dir;
    QTemporaryDir otherVolume;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;

    // The two volumes become the entries of DriveComboBox1 in this order, "/" at index 0 and the
    // second folder at index 1; treeAndDriveSetSourceDir() relies on those positions. The error
    // caption is the one failedGenerationShowsErrorBoxAndWindowGoesOn() expects on its box.
    Window() {
        FormOptions options;
        options.startFolder = linkwerk::app::pathFromQt(dir.path());
        options.volumes = {QStringLiteral("/"), otherVolume.path()};
        options.errorCaption = QStringLiteral("Linkwerk");
        form = std::make_unique<TForm1>(dialogs, options);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    // A reference into the living window, so it shows later changes at once. A test that compares
    // before and after has to copy the Workspace first, as outputTargetCancelKeepsIt() does.
    const linkwerk::Workspace& ws() const { return form->workspace(); }

    // Searches by object name and type together; a control with the right name but another type is
    // not found. Anything not found ends the whole program through qFatal() with the name printed,
    // so callers may use the result without a null check.
    template <class T> T* get(const char* name) const {
        T* child = form->findChild<T*>(QLatin1String(name));
        if (child == nullptr)
            qFatal("no control %s", name);
        return child;
    }
    // QAbstractButton is the common base of push buttons, tool buttons, check boxes and radio
    // buttons, so one helper serves them all. On a check box a click toggles, so the outcome
    // depends on the state before; a disabled button ignores it.
    void click(const char* button) { get<QAbstractButton>(button)->click(); }
    // Acts as if the entry had been chosen in its menu, without opening the menu. A checkable
    // entry toggles, so triggering "Felder1" or "Unterordner1" twice ends where it began.
    void trigger(const char* action) { get<QAction>(action)->trigger(); }
    // Appends, so answers queued earlier are still used first.
    void answer(const QStringList& names) { dialogs.answers += names; }

    // The status line has two labels, one for messages and a narrow panel; the message label
    // counts when it would be seen. isVisibleTo() asks whether the label would show if the form
    // did, so this also works in the many tests that never show their window.
    QString statusText() const {
        auto* text = get<QLabel>("StatusBar1Text");
        return text->isVisibleTo(form.get()) ? text->text()
                                             : get<QLabel>("StatusBar1Panel")->text();
    }
    // Reads through the model rather than the drawn rows, so entries scrolled out of view, or in a
    // window never shown, are included, in list order and with their full paths.
    QStringList listItems() const {
        QStringList items;
        const QAbstractItemModel* list = get<QListView>("ListBox1")->model();
        for (int row = 0; row < list->rowCount(); ++row)
            items << list->index(row, 0).data().toString();
        return items;
    }
    // Qt ends lines with "\n" here, while the workspace's texts and the written files use "\r\n";
    // expected values have to be written to match the side they are compared with. toPlainText()
    // also turns no-break spaces into plain ones, so exact bytes are checked on saved files
    // instead.
    QString editor(const char* name) const { return get<QPlainTextEdit>(name)->toPlainText(); }

    // Three files to list; the folder x.mp3 is not one of them.
    void makeMusic() {
        // The names are created out of order, so a sorted list proves that something sorted it.
        // c.MP3 has to be found by "*.mp3", which shows that case does not matter to the pattern,
        // and notes.txt has to be left out.
        for (const char* name : {"b.mp3", "a.mp3", "c.MP3", "notes.txt"})
            writeBytes(path(QLatin1String(name)), "x");
        QDir(dir.path()).mkdir(QStringLiteral("x.mp3"));
    }
    // Leaves the list at a.mp3, b.mp3, c.MP3 in rows 0, 1 and 2; many tests count on those
    // positions, b.mp3 being the one with a neighbour on either side.
    void readFolder() {
        makeMusic();
        click("Button1");
    }
    // The answer is queued before the click because the dialog runs inside it. When the named file
    // exists already, the window also asks whether to replace it; without a queued true that
    // question is declined, the dialog comes again and finds the queue empty, and the old target
    // stays.
    void chooseOutput(const QString& name) {
        answer({path(name)});
        click("Button3");
    }
};

// Joins what identifies a dialog into one string for comparing with a table row. The folder is
// left out because it is a temporary path that differs from run to run. An open dialog has no
// suffix, so its key ends in a bare "|".
QString dialogKey(const ScriptedDialogs::Request& r) {
    return QStringList{r.kind, r.title, r.filter, r.suffix}.join(u'|');
}

} // namespace

// Qt Test finds the tests through the meta object: the private slots run in the order declared
// here, initTestCase() before them, and a slot ending in "_data" supplies the rows for the slot it
// is named after. Each test builds windows of its own, so they share only what belongs to the
// process: the working directory and the bound of linkwerk::jobs(), which the tests that change
// them put back, and the configuration folder.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startState();
    void startsInWorkingDirectory();
    void layoutNames();
    void menuOrder();
    void layoutAtDefaultSize_data();
    void layoutAtDefaultSize();
    void growingGivesRoomToListAndEditors();
    void radioButtonsExcludeEachOther();
    void captionsFitAndWindowKeepsEveryControl();
    void shrinkingGivesUpListAndEditorsThenScrolls();
    void windowFitsTheScreen();
    void previewOpensBesideTheEditors_data();
    void previewOpensBesideTheEditors();
    void treeShowsFolderWithRoomBelow();

    void tabOrderVisitsEveryControlOnce();
    void editorsTabOnCtrlTabTypes();
    void accelerators();
    void keysRunCommands();

    void einlesenFillsListAndStatus();
    void namesCrossIntoProgramBytes();
    void musicTagsSortAndCountInTheStatusLine();
    void typedCharacterOutsideWindows1252PerLink();
    void pageCollisionsAsk();
    void skippedSubfolderToldAndAsked();
    void generateReminderBeforeReading_data();
    void generateReminderBeforeReading();
    void buttonAndMenuGenerateAlike_data();
    void buttonAndMenuGenerateAlike();
    void firstGenerateAsksForTheOutputFile();
    void failedGenerationShowsErrorBoxAndWindowGoesOn();
    void listArrangedByHand();
    void optionsDecideHowTheListIsRead();
    void optionsActAtOnce();
    void statusSaysWhatGenerierenWrote();
    void openInBrowser();

    void previewShowsWhatGenerierenWrites_data();
    void previewShowsWhatGenerierenWrites();
    void previewLinksMoveToNeighbours();
    void previewOfHugeListShowsFirstEntries();
    void presetsFillEditorsAndSettings();

    void treeAndDriveSetSourceDir();
    void folderNotNamedInUtf8ReadByItsBytes();
    void pathsCrossQtByTheirBytes_data();
    void pathsCrossQtByTheirBytes();
    void treeListsFoldersWithoutLookingAtFiles();
    void treeHighlightsTheClickedFolder();

    void outputTarget_data();
    void outputTarget();
    void outputTargetCancelKeepsIt();

    void templateDialogs_data();
    void templateDialogs();
    void templateRoundTrip_data();
    void templateRoundTrip();
    void templateOpenFailureKeepsEditor();
    void templateOpenLeavesTheOtherEditorsAlone();
    void templateSaveFailureRecordsPath();
    void editorKeepsEveryByte();

    void projectRoundTrip();
    void projectKeepsSwitchesOff();
    void thumbnailSettingsGoIntoTheProject();
    void jobsAreAskedInARealBox();
    void baseUrlGoesIntoTheProject();
    void unsavedChangesAsk_data();
    void unsavedChangesAsk();
    void unsavedChangesSaveOrDiscard();
    void projectSaveOffersToSaveTemplates();
    void saveDialogsAskBeforeReplacing_data();
    void saveDialogsAskBeforeReplacing();
    void projectCancelChangesNothing();
    void projectFailedLoadKeepsWhatCameBefore();
    void projectFromCommandLine();
    void projectUnknownValueInStatusLine();
    void projectFromElsewhereAsksOnce();
    void projectQuestionThroughTheRealBox();

    void infoHelpAndEnd();
    void helpPagesLinkToExistingPages();
    void progressCancel();
    void progressNamesEachStep();
    void editorMenuInsertsEveryField();
};

// ---------------------------------------------------------------------------------------
// Start and layout

void Form1Test::initTestCase() {
    // The list of projects the user consented to lies in a folder of the test's own.
    static QTemporaryDir config;
    QVERIFY(config.isValid());
    // Has to be set before the first window exists, since the environment is what leads the
    // program to its configuration. The folder is static because it must outlive this function and
    // serve the tests that follow; it is removed when the program ends.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
}

// Looks at a window that has had no command yet. Other tests build on these values, among them the
// output path being the start folder itself, which firstGenerateAsksForTheOutputFile() needs.
void Form1Test::startState() {
    Window w;
    const std::string start = linkwerk::app::pathFromQt(w.dir.path());
    QCOMPARE(w.ws().state.SourceDir, start);
    QCOMPARE(w.ws().state.OutputPath, start);
    QCOMPARE(w.ws().treeFolder, start);
    QCOMPARE(w.ws().state.HeaderFile, std::string());
    QVERIFY(!w.ws().state.FilesRead);
    QCOMPARE(w.get<QLabel>("Label6")->text(), w.dir.path());
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Linkwerk"));

    // The first comparison ties the editor to the program's own default text, the next one to
    // literal characters. A change of the default therefore shows up here even though both sides
    // of the first comparison would change together.
    QCOMPARE(w.editor("Memo3"), linkwerk::app::editorToQt(linkwerk::defaultLinkTemplateText()));
    QVERIFY(w.editor("Memo3").startsWith(QStringLiteral("<a href=\"§\">§<")));
    QCOMPARE(w.editor("Memo2"), QStringLiteral("</body>\n</html>\n\n"));
    const QStringList header = w.editor("Memo1").split(u'\n');
    // split() gives one part more than there are line ends, so 7 parts mean 6 line ends, and index
    // 5 is the sixth line. The size is checked first because the indexes below would run past the
    // end of a shorter list.
    QCOMPARE(header.size(), 7);
    QCOMPARE(header[0],
             QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">"));
    QCOMPARE(header[3], QStringLiteral("\t<title>Bild</title>"));
    QCOMPARE(header[5], QStringLiteral("<body>"));
    QVERIFY(!w.get<QLineEdit>("EditHomeUrl")->text().isEmpty());

    for (const char* box :
         {"CheckBoxvor", "CheckBoxakt", "CheckBoxnach", "CheckBoxDatvor", "CheckBoxDatnach"})
        QVERIFY2(w.get<QCheckBox>(box)->isChecked(), box);
    QVERIFY(w.get<QRadioButton>("RadioButton1")->isChecked());
    QVERIFY(!w.get<QRadioButton>("RadioButton2")->isChecked());

    auto* filter = w.get<QComboBox>("ComboBox1");
    QVERIFY(filter->isEditable());
    QCOMPARE(filter->currentText(), QStringLiteral("*.mp3"));
    QStringList choices;
    for (int i = 0; i < filter->count(); ++i)
        choices << filter->itemText(i);
    QCOMPARE(choices, QStringList({"*.mp3", "*.jpg", "*.mpg", "*.avi", "*.gif", "*.bmp", "*.txt",
                                   "*.pdf", "*.doc", "*.html"}));

    QCOMPARE(w.statusText(), QStringLiteral("Status"));
    QCOMPARE(w.get<QLabel>("StatusBar1Panel")->width(), 50);
    QCOMPARE(w.get<QComboBox>("DriveComboBox1")->currentText(), QStringLiteral("/"));
}

// Built by hand, because Window sets a start folder and this test needs the option left empty: the
// form then takes the working directory of the process.
void Form1Test::startsInWorkingDirectory() {
    ScriptedDialogs dialogs;
    FormOptions options;
    options.volumes = {QStringLiteral("/")};
    TForm1 form(dialogs, options);
    QCOMPARE(QString::fromStdString(form.workspace().state.SourceDir), QDir::currentPath());
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("Label6"))->text(), QDir::currentPath());
}

void Form1Test::layoutNames() {
    // Object names paired with the least class each control must have. External tools find
    // controls by these names, so renaming one breaks more than this test.
    const std::pair<const char*, const char*> controls[] = {
        {"Form1", "linkwerk::app::TForm1"},
        {"Button1", "QPushButton"},
        {"ListBox1", "QListView"},
        {"Memo1", "QPlainTextEdit"},
        {"Memo2", "QPlainTextEdit"},
        {"Memo3", "QPlainTextEdit"},
        {"CheckBoxvor", "QCheckBox"},
        {"CheckBoxakt", "QCheckBox"},
        {"CheckBoxnach", "QCheckBox"},
        {"CheckBoxDatvor", "QCheckBox"},
        {"CheckBoxDatnach", "QCheckBox"},
        {"EditHomeUrl", "QLineEdit"},
        {"ComboBox1", "QComboBox"},
        {"DriveComboBox1", "QComboBox"},
        {"DirectoryListBox1", "QTreeView"},
        {"GroupBox1", "QGroupBox"},
        {"GroupBox2", "QGroupBox"},
        {"GroupBox3", "QGroupBox"},
        {"GroupBox4", "QGroupBox"},
        {"GroupBox5", "QGroupBox"},
        {"GroupBox6", "QGroupBox"},
        {"RadioGroup1", "QGroupBox"},
        {"RadioButton1", "QRadioButton"},
        {"RadioButton2", "QRadioButton"},
        {"Label1", "QLabel"},
        {"Label2", "QLabel"},
        {"Label6", "QLabel"},
        {"Button3", "QPushButton"},
        {"BitBtn1", "QPushButton"},
        {"SpeedButton1", "QToolButton"},
        {"SpeedButton2", "QToolButton"},
        {"SpeedButton3", "QToolButton"},
        {"SpeedButton4", "QToolButton"},
        {"SpeedButton5", "QToolButton"},
        {"SpeedButton6", "QToolButton"},
        {"StatusBar1", "QStatusBar"},
        {"MainMenu1", "QMenuBar"},
        {"Datei1", "QMenu"},
        {"About1", "QMenu"},
        {"ProjektLaden1", "QAction"},
        {"Projektspeichern1", "QAction"},
        {"N1", "QAction"},
        {"Gererieren1", "QAction"},
        {"Info1", "QAction"},
        {"Hilfe1", "QAction"},
        {"Ende2", "QAction"},
    };
    Window w;
    for (const auto& [name, className] : controls) {
        // findChild() searches below the form and does not look at the form itself, so the row
        // "Form1" is matched against the form's own name first.
        const QObject* control = w.form->objectName() == QLatin1String(name)
                                     ? w.form.get()
                                     : w.form->findChild<QObject*>(QLatin1String(name));
        QVERIFY2(control != nullptr, name);
        // inherits() also accepts derived classes, so a control may be subclassed as long as it
        // still is what the table says. It compares class names from the meta object, which is why
        // the form's row spells out its namespaces.
        QVERIFY2(control->inherits(className), name);
    }
    // Exactly one of each: a name used twice would hide the second control from tools.
    for (const auto& [name, className] : controls)
        QVERIFY2(w.form->findChildren<QObject*>(QLatin1String(name)).size() <= 1, name);

    QCOMPARE(w.get<QGroupBox>("GroupBox5")->title(), QStringLiteral("Datei-Explorer"));
    QCOMPARE(w.get<QGroupBox>("GroupBox2")->title(), QStringLiteral("HTML - Edit"));
    QCOMPARE(w.get<QGroupBox>("GroupBox3")->title(), QStringLiteral("HTML- End"));
    QCOMPARE(w.get<QCheckBox>("CheckBoxDatnach")->text(),
             QStringLiteral("| - [LINK zu Nachfolgerdatei"));
    QCOMPARE(w.get<QCheckBox>("CheckBoxDatnach")->toolTip(),
             QStringLiteral("Platzhalter für Nachfolgedatei"));
    QCOMPARE(w.get<QLineEdit>("EditHomeUrl")->toolTip(),
             QStringLiteral("Link zu dem am Anfang  oder am Ende  verweisen wird."));
    for (const char* open : {"SpeedButton1", "SpeedButton3", "SpeedButton6", "SpeedButton2"})
        QVERIFY2(!w.get<QToolButton>(open)->icon().isNull(), open);
}

void Form1Test::menuOrder() {
    Window w;
    // Writes a menu as a list of strings, so order, names and captions are compared in one go and
    // a failure shows the first entry that differs. An entry without an object name starts with
    // "=", as the entries that open a submenu do here.
    const auto texts = [](const QList<QAction*>& actions) {
        QStringList out;
        for (const QAction* a : actions)
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + u'=' + a->text());
        return out;
    };
    auto* datei = w.get<QMenu>("Datei1");
    auto* generieren = w.get<QMenu>("GenerierenMenu");
    auto* about = w.get<QMenu>("About1");
    auto* options = w.get<QMenu>("Optionen1");
    // Compares the actions themselves, not their texts: the bar must hold exactly these five in
    // this order, with "Ende2" as a command sitting directly in the bar instead of opening a menu.
    QCOMPARE(w.get<QMenuBar>("MainMenu1")->actions(),
             QList<QAction*>({datei->menuAction(), generieren->menuAction(), options->menuAction(),
                              about->menuAction(), w.get<QAction>("Ende2")}));
    QCOMPARE(datei->title(), QStringLiteral("&Datei"));
    QCOMPARE(generieren->title(), QStringLiteral("&Generieren"));
    QCOMPARE(options->title(), QStringLiteral("&Optionen"));
    QCOMPARE(about->title(), QStringLiteral("&Hilfe"));
    QCOMPARE(texts(datei->actions()),
             QStringList({"ProjektLaden1=Projekt &Laden", "Projektspeichern1=Projekt &Speichern",
                          "-", "=&Vorlagen", "=&Zuletzt geöffnet"}));
    QCOMPARE(datei->actions()[2]->objectName(), QStringLiteral("N1"));
    // The entry for the submenu has no name of its own, so its text alone would not prove that it
    // leads to Vorlagen1.
    QCOMPARE(datei->actions()[3]->menu(), w.get<QMenu>("Vorlagen1"));
    QCOMPARE(texts(generieren->actions()),
             QStringList({"Gererieren1=&Generieren", "Vorschau1=&Vorschau",
                          "ImBrowser1=Im &Browser öffnen"}));
    auto* charset = w.get<QMenu>("Zeichensatz1");
    QCOMPARE(
        texts(options->actions()),
        QStringList({"=&Zeichensatz", "=&Namen kodieren", "=S&eitennamen", "Felder1=&Felder {…}",
                     "Vorschaubilder1=&Vorschaubilder …",
                     "GleichzeitigeArbeiten1=&Gleichzeitige Arbeiten …",
                     "Basisadresse1=&Basisadresse …", "-", "Unterordner1=&Unterordner einbeziehen",
                     "=&Sortierung", "-", "VersteckteOrdner1=Versteckte &Ordner zeigen"}));
    // Fields are off at start: a page keeps the bytes it always had.
    QVERIFY(w.get<QAction>("Felder1")->isCheckable() && !w.get<QAction>("Felder1")->isChecked());
    QCOMPARE(texts(w.get<QMenu>("Seitennamen1")->actions()),
             QStringList({"OhneEndung1=&ohne Endung (lied.html)",
                          "MitEndung1=&mit Endung (lied.mp3.html)"}));
    QVERIFY(w.get<QAction>("OhneEndung1")->isChecked()); // the start value
    QCOMPARE(texts(w.get<QMenu>("Sortierung1")->actions()),
             QStringList({"SortName1=&Name", "SortNatuerlich1=Na&türlich", "SortDatum1=&Datum",
                          "SortGroesse1=&Größe", "SortTitelnummer1=&Titelnummer",
                          "SortAufnahmedatum1=&Aufnahmedatum", "-", "Absteigend1=&Absteigend"}));
    QVERIFY(w.get<QAction>("SortName1")->isChecked());
    QVERIFY(!w.get<QAction>("Unterordner1")->isChecked() &&
            !w.get<QAction>("Absteigend1")->isChecked());
    QCOMPARE(options->actions().first(), charset->menuAction());
    QCOMPARE(texts(charset->actions()),
             QStringList({"Windows12521=&Windows-1252", "UTF81=&UTF-8"}));
    // Start state: Windows-1252, names inserted as they are.
    QVERIFY(w.get<QAction>("Windows12521")->isChecked());
    QVERIFY(!w.get<QAction>("UTF81")->isChecked());
    // "Namen kodieren": three entries that exclude each other, "Nötige Zeichen" at start.
    QCOMPARE(texts(w.get<QMenu>("NamenKodieren1")->actions()),
             QStringList({"KodierenAus1=&Aus", "NoetigeZeichen1=&Nötige Zeichen",
                          "AlleZeichen1=A&lle Zeichen"}));
    QVERIFY(w.get<QAction>("NoetigeZeichen1")->isChecked());
    w.trigger("AlleZeichen1");
    QVERIFY(w.get<QAction>("AlleZeichen1")->isChecked());
    QVERIFY(!w.get<QAction>("NoetigeZeichen1")->isChecked());
    w.trigger("NoetigeZeichen1");
    // The two charsets exclude each other.
    w.trigger("UTF81");
    QVERIFY(w.get<QAction>("UTF81")->isChecked());
    QVERIFY(!w.get<QAction>("Windows12521")->isChecked());
    w.trigger("Windows12521");
    QVERIFY(!w.get<QAction>("UTF81")->isChecked());
    QCOMPARE(texts(about->actions()), QStringList({"Info1=&Info", "Hilfe1=&Hilfe"}));
    QCOMPARE(w.get<QAction>("Ende2")->text(), QStringLiteral("&Ende"));
    // The separator in "Datei" is drawn.
    w.form->show();
    datei->popup(QPoint(0, 0));
    // popup() returns at once, unlike exec(), so the test has to let events run until the menu is
    // really on the screen before it asks where the entries lie.
    QTRY_VERIFY(datei->isVisible());
    QVERIFY(datei->actionGeometry(datei->actions()[2]).height() > 0);
    // An open popup grabs mouse and keyboard; it is closed so that it does not take the input of
    // the tests after this one.
    datei->hide();
}

void Form1Test::layoutAtDefaultSize_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    // Each rectangle is a widget's geometry() and so counts from its parent. Memo3 at 8, 16 is
    // measured inside GroupBox2, whose own 432, 224 counts from the client area. RadioButton1 at
    // 824, 592 shares its coordinates with RadioGroup1 at 808, 568, so the group box is drawn
    // around it without being its parent.
    const std::pair<const char*, QRect> rows[] = {
        {"GroupBox5", {0, 0, 406, 657}},
        {"DriveComboBox1", {12, 32, 377, 22}},
        {"DirectoryListBox1", {12, 64, 377, 133}},
        {"ComboBox1", {64, 208, 145, 24}},
        {"Button1", {220, 208, 105, 25}},
        {"ListBox1", {4, 244, 397, 393}},
        {"SpeedButton1", {408, 8, 23, 22}},
        {"SpeedButton2", {408, 32, 23, 22}},
        {"SpeedButton3", {408, 168, 23, 22}},
        {"SpeedButton4", {408, 192, 23, 22}},
        {"SpeedButton6", {408, 376, 23, 22}},
        {"SpeedButton5", {408, 408, 23, 22}},
        {"GroupBox1", {432, 0, 561, 145}},
        {"GroupBox6", {432, 144, 561, 73}},
        {"CheckBoxDatvor", {192, 8, 169, 17}},
        {"CheckBoxDatnach", {192, 24, 169, 17}},
        {"EditHomeUrl", {304, 48, 249, 21}},
        {"GroupBox2", {432, 224, 561, 137}},
        {"Memo3", {8, 16, 545, 113}},
        {"GroupBox3", {432, 368, 561, 185}},
        {"GroupBox4", {432, 560, 561, 97}},
        {"Button3", {8, 16, 225, 25}},
        {"BitBtn1", {8, 48, 225, 25}},
        {"RadioGroup1", {808, 568, 177, 81}},
        {"RadioButton1", {824, 592, 121, 17}},
        {"RadioButton2", {824, 616, 145, 25}},
    };
    for (const auto& [name, rect] : rows)
        QTest::newRow(name) << QString::fromLatin1(name) << rect;
}

void Form1Test::layoutAtDefaultSize() {
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    Window w;
    w.form->show();
    // Geometry is read only after the window is exposed, since the layout gets its final sizes
    // when the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QCOMPARE(w.form->centralWidget()->size(), QSize(1000, 659));
    auto* widget = w.form->findChild<QWidget*>(control);
    const QRect actual = widget->geometry();
    // A caption too wide for the fonts at hand widens its control just enough.
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    // Only a button with a caption may be wider than the table says, and only when it really is;
    // everything else has to match to the pixel.
    if (button != nullptr && !button->text().isEmpty() && actual.width() > geometry.width()) {
        // A rectangle made of the real corner and the wanted size equals the wanted one exactly
        // when the corner is right. The width is then bounded by the size hint, so Button1, 105
        // wide in the table, may grow as far as its caption needs and no further.
        QCOMPARE(QRect(actual.topLeft(), geometry.size()), geometry);
        QVERIFY(actual.width() <= button->sizeHint().width());
    } else {
        QCOMPARE(actual, geometry);
    }
    // The status bar runs along the bottom, the whole width, right below the client area.
    auto* status = w.get<QStatusBar>("StatusBar1");
    QCOMPARE(status->width(), 1000);
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, hence the + 1 for the
    // first row below it.
    QCOMPARE(status->y(), w.form->centralWidget()->geometry().bottom() + 1);
}

void Form1Test::growingGivesRoomToListAndEditors() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const auto size = [&](const char* name) { return w.get<QWidget>(name)->size(); };
    const QSize list = size("ListBox1"), header = size("Memo1"), link = size("Memo3"),
                footer = size("Memo2"), button = size("Button3");
    // 300 pixels more in width are shared by the explorer column and the editors, 150 each. The
    // 240 more in height go to the list in full on the left, and on the right to the three editors
    // at 80 each.
    w.form->resize(w.form->size() + QSize(300, 240));
    // The layout follows when the resize events are delivered, so they have to run before the
    // sizes are read again.
    QCoreApplication::processEvents();

    QCOMPARE(size("ListBox1"), list + QSize(150, 240));
    QCOMPARE(size("Memo1"), header + QSize(150, 80));
    QCOMPARE(size("Memo3"), link + QSize(150, 80));
    QCOMPARE(size("Memo2"), footer + QSize(150, 80));
    QCOMPARE(size("Button3"), button);
    // The options stay at the bottom right, inside their group.
    const QRect options = w.get<QWidget>("GroupBox4")->geometry();
    QVERIFY(options.contains(w.get<QWidget>("RadioGroup1")->geometry()));
    // The same gap as at the default size: GroupBox4 starts at 560 and is 97 high, so its last row
    // is 656, which is 659 - 3.
    QCOMPARE(options.bottom(), w.form->centralWidget()->height() - 3);
    // The buttons beside an editor move down with its group. The distance of 56 is that of the
    // default layout, where SpeedButton3 sits at 168 and GroupBox2 at 224.
    QCOMPARE(w.get<QWidget>("SpeedButton3")->y(), w.get<QWidget>("GroupBox2")->y() - 56);
}

void Form1Test::radioButtonsExcludeEachOther() {
    Window w;
    auto* one = w.get<QRadioButton>("RadioButton1");
    auto* perLink = w.get<QRadioButton>("RadioButton2");
    // The last click lands on a button that is already down. It has to stay down, since otherwise
    // a second click would leave neither choice made.
    for (QRadioButton* pressed : {perLink, one, perLink, perLink}) {
        pressed->click();
        QVERIFY(pressed->isChecked());
        // The two states are added as 0 or 1, so 1 means exactly one button is down; both down
        // would give 2 and none 0.
        QCOMPARE(one->isChecked() + perLink->isChecked(), 1);
    }
}

// Every caption shows whole with the fonts at hand (the test also runs with DejaVu fonts
// only and scaled by QT_SCALE_FACTOR), and no widened control runs into another.
void Form1Test::captionsFitAndWindowKeepsEveryControl() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* client = w.get<QWidget>("Form1Client");
    // findChildren() goes through the whole tree below the client area, Qt's internal widgets
    // included. Those without a caption are dropped below, so the checks that follow apply to
    // buttons and labels with text.
    for (QWidget* control : client->findChildren<QWidget*>()) {
        QString caption;
        // Label6 is treated as having no caption because it shows the output path, whose length
        // depends on where the temporary folder lies. No fixed width could be demanded for it.
        if (const auto* button = qobject_cast<QAbstractButton*>(control))
            caption = button->text();
        else if (const auto* label = qobject_cast<QLabel*>(control))
            caption = control->objectName() == QLatin1String("Label6") ? QString() : label->text();
        if (caption.isEmpty())
            continue;
        const QString name = control->objectName();
        QVERIFY2(control->sizeHint().width() <= control->width(), qPrintable(name));
        // In height a control may fall up to 4 pixels short of its size hint, in width by none:
        // the hint is what the style would like around the text, and the layout's rows are tighter
        // than that.
        QVERIFY2(control->sizeHint().height() <= control->height() + 4, qPrintable(name));
        for (QWidget* other :
             control->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A sibling that holds the control completely is a frame drawn behind it, as
            // RadioGroup1 is for its two radio buttons, and does not count as a collision.
            const QRect o = other->geometry();
            if (other == control || o.contains(control->geometry()))
                continue;
            // The layout's own check boxes share one pixel row; sideways nothing touches.
            const QRect mine = control->geometry().adjusted(0, 1, 0, -1);
            // Worked through with CheckBoxDatvor, 17 high at y 8, so rows 8 to 24, and
            // CheckBoxDatnach from row 24 on. They share row 24; with one row taken off at the top
            // and at the bottom, 9 to 23 no longer touches it, while any deeper overlap still
            // does.
            QVERIFY2(!mine.intersects(o), qPrintable(name + u' ' + other->objectName()));
        }
        QVERIFY2(control->parentWidget()->rect().contains(control->geometry()), qPrintable(name));
    }
    // A group box cuts its title off without widening, so the title's width is measured in the
    // group's own font and must leave 16 pixels for the frame beside it.
    for (QGroupBox* group : client->findChildren<QGroupBox*>())
        QVERIFY2(group->fontMetrics().horizontalAdvance(group->title()) < group->width() - 16,
                 qPrintable(group->objectName()));
}

// Smaller than the default, the list and the editors give up height and the explorer
// column width, while buttons and switches keep their size; smaller still, the client
// area keeps its least size and scrolls, so every control stays whole and reachable.
void Form1Test::shrinkingGivesUpListAndEditorsThenScrolls() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* client = w.get<QWidget>("Form1Client");
    auto* scroll = w.get<QScrollArea>("Form1Scroll");
    const auto size = [&](const char* name) { return w.get<QWidget>(name)->size(); };
    // Controls that must keep their size whatever happens to the window. Their sizes are taken
    // once at the default size and compared after both shrinking steps, so a loss in the second
    // step cannot hide behind one in the first.
    const char* const fixed[] = {"Button1",         "Button3",      "BitBtn1",
                                 "RadioButton1",    "RadioButton2", "CheckBoxvor",
                                 "CheckBoxDatnach", "EditHomeUrl",  "SpeedButton5"};
    QHash<QString, QSize> fixedSizes;
    for (const char* name : fixed)
        fixedSizes.insert(QLatin1String(name), size(name));
    const QSize list = size("ListBox1"), header = size("Memo1"), link = size("Memo3"),
                footer = size("Memo2");

    // First step, still above the least size: the client area goes from 1000 x 659 to 940 x 459.
    // The explorer column bears all 60 pixels of width and the list all 200 of height on its side.
    w.form->resize(w.form->size() - QSize(60, 200));
    QCoreApplication::processEvents();
    QCOMPARE(client->size(), QSize(940, 459));
    QCOMPARE(size("ListBox1"), list - QSize(60, 200));
    QCOMPARE(size("Memo1").width(), header.width());
    // Only the sum of the three heights is fixed. Each editor stops at a least height, checked
    // below as 40, so how the 200 pixels are divided among them may depend on how tall each one
    // was.
    QCOMPARE(size("Memo1").height() + size("Memo3").height() + size("Memo2").height(),
             header.height() + link.height() + footer.height() - 200);
    for (const char* name : {"Memo1", "Memo3", "Memo2"})
        QVERIFY2(size(name).height() >= 40, name);
    for (const char* name : fixed)
        QCOMPARE(size(name), fixedSizes.value(QLatin1String(name)));
    // A scroll bar whose maximum is 0 has nothing to scroll, which is how the test sees that the
    // client area still fits.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);

    // Second step, far below the least size. The client area has shrunk below its default but
    // stays larger than the viewport in both directions, and that difference is what can be
    // scrolled.
    w.form->resize(500, 300);
    QCoreApplication::processEvents();
    QVERIFY(client->width() < 1000 && client->height() < 659);
    QVERIFY(client->width() > scroll->viewport()->width());
    QVERIFY(client->height() > scroll->viewport()->height());
    for (const char* name : fixed)
        QCOMPARE(size(name), fixedSizes.value(QLatin1String(name)));
    // Nothing overlaps or leaves its group at the least size.
    for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        for (QWidget* other : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect o = other->geometry();
            // Containment is tested both ways here because the double loop meets each pair twice,
            // once with the frame as control and once as other. A group box and what is placed on
            // it must be skipped in either order.
            if (other == control || o.contains(control->geometry()) ||
                control->geometry().contains(o))
                continue;
            QVERIFY2(!control->geometry().adjusted(0, 1, 0, -1).intersects(o),
                     qPrintable(control->objectName() + u' ' + other->objectName()));
        }
        QVERIFY2(client->rect().contains(control->geometry()), qPrintable(control->objectName()));
    }
    for (const char* name : {"Button1", "BitBtn1", "RadioButton2", "Memo2"}) {
        auto* control = w.get<QWidget>(name);
        // Margins of 0 ask only for the control itself to be brought into view. Its position is
        // then taken in viewport coordinates, so a control that stayed out of reach would not meet
        // the viewport's rectangle.
        scroll->ensureWidgetVisible(control, 0, 0);
        const QRect shown(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        QVERIFY2(scroll->viewport()->rect().intersects(shown), name);
    }
}

// The window opens centred on its screen and whole on it, status line included. On a
// laptop's 1366 x 768 (the test runs there at 100, 125 and 150 %) and larger screens
// every control is on the screen without scrolling.
void Form1Test::windowFitsTheScreen() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    QScreen* screen = w.form->screen();
    const QRect room = screen->availableGeometry();
    const QRect frame = w.form->frameGeometry();
    const QString where = QStringLiteral("window %1,%2 %3x%4 on %5x%6")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(room.width())
                              .arg(room.height());
    QVERIFY2(room.contains(frame), qPrintable(where));
    // Centred within a tolerance, wider in height than in width: window frames are uneven above
    // and below, and integer halves round.
    QVERIFY2(qAbs(frame.center().x() - room.center().x()) <= 8, qPrintable(where));
    QVERIFY2(qAbs(frame.center().y() - room.center().y()) <= 24, qPrintable(where));
    // mapToGlobal() gives screen coordinates, which availableGeometry() uses as well. A control's
    // own geometry() counts from its parent and could not be compared with it.
    const auto onScreen = [&](QWidget* control) {
        return room.contains(QRect(control->mapToGlobal(QPoint(0, 0)), control->size()));
    };
    QVERIFY(onScreen(w.get<QWidget>("StatusBar1")));
    QVERIFY(onScreen(w.get<QWidget>("MainMenu1")));

    // Qt reports the screen in scaled units, and times the ratio they give pixels again. At 150 %,
    // 1366 is 910.67 units; if the screen reports 910, that comes back as 1365, which the limit of
    // 1364 still lets through.
    const QSizeF pixels = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
    // (Scaled, the screen's size in pixels may come out a pixel short.)
    QVERIFY2(pixels.width() >= 1364 && pixels.height() >= 766,
             "the test runs on a screen of at least 1366 x 768 pixels");
    auto* scroll = w.get<QScrollArea>("Form1Scroll");
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    for (QWidget* control : w.get<QWidget>("Form1Client")->findChildren<QWidget*>()) {
        // Widgets without a name or with Qt's own "qt_" names are parts inside other controls, and
        // hidden ones have no place to check; what is left are the controls of the layout.
        if (control->objectName().isEmpty() || control->objectName().startsWith(u"qt_") ||
            !control->isVisibleTo(w.form.get()))
            continue;
        QVERIFY2(onScreen(control), qPrintable(control->objectName() + u' ' + where));
    }
    // Where the screen has room for it the window opens at its default size, with the
    // layout's proportions; on a smaller one the list and the editors gave up height.
    auto* client = w.get<QWidget>("Form1Client");
    // What title bar, frame, menu bar and status line take up around the client area. It depends
    // on the desktop, so it is measured instead of assumed.
    const QSize around = frame.size() - client->size();
    // The default size is demanded only where the screen offers it together with the surroundings
    // and a margin of 12 and 42 pixels. On a smaller screen the checks above still hold, but no
    // exact size can be named.
    if (room.width() >= 1000 + around.width() + 12 && room.height() >= 659 + around.height() + 42)
        QCOMPARE(client->size(), QSize(1000, 659));
    QCOMPARE(w.get<QWidget>("BitBtn1")->height(), 25);
}

void Form1Test::previewOpensBesideTheEditors_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("expected");
    // The window's editors begin 440 pixels right of its left edge; the preview wants
    // 720 x 640.
    QTest::newRow("room on the right")
        << QRect(100, 50, 1012, 760) << QRect(0, 0, 1920, 1080) << QRect(1112, 50, 720, 640);
    // The window ends at 1512, which leaves 8 pixels on the right of a screen 1520 wide. On the
    // left there are 500, fewer than the 720 wanted but usable, so the preview starts at 0 and is
    // cut to 500.
    QTest::newRow("room left only, narrowed")
        << QRect(500, 50, 1012, 760) << QRect(0, 0, 1520, 1080) << QRect(0, 50, 500, 640);
    // Both sides offer only 177 pixels: 177 on the left, and 1366 - 1189 on the right. The preview
    // then covers the window's own first 440 pixels and leaves the editors, which begin there, in
    // sight.
    QTest::newRow("no room: over the explorer column")
        << QRect(177, 5, 1012, 760) << QRect(0, 0, 1366, 768) << QRect(177, 5, 440, 640);
    // No space beside the window and a screen only 510 high: the width is that of the explorer
    // column again, and the height comes down from 640 to 500.
    QTest::newRow("no room, short screen")
        << QRect(0, 0, 900, 500) << QRect(0, 0, 910, 510) << QRect(0, 0, 440, 500);
}

void Form1Test::previewOpensBesideTheEditors() {
    QFETCH(QRect, window);
    QFETCH(QRect, screen);
    QFETCH(QRect, expected);
    // previewPlace() takes plain rectangles, so screens of any size can be tried without a window.
    // The second argument is where the editors begin, in screen coordinates.
    const QRect place =
        linkwerk::app::look::previewPlace(window, window.left() + 440, screen, QSize(720, 640));
    QCOMPARE(place, expected);
    // Holds for every row besides the exact rectangle: wherever the preview goes, no part of it
    // may lie off the screen.
    QVERIFY(screen.contains(place));
}

void Form1Test::treeShowsFolderWithRoomBelow() {
    // A folder deep enough that, scrolled just into view, it would sit on the bottom row.
    QTemporaryDir top;
    QString deep = top.path();
    for (const char* level : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        deep += u'/' + QLatin1String(level);
        QDir().mkpath(deep);
    }
    for (const char* sub : {"eins", "zwei", "drei"})
        QDir(deep).mkdir(QLatin1String(sub));
    // No Window here, because that would start in the top of its own folder, and this test needs
    // the start folder eight levels down.
    ScriptedDialogs dialogs;
    FormOptions options;
    options.startFolder = linkwerk::app::pathFromQt(deep);
    options.volumes = {QStringLiteral("/")};
    TForm1 form(dialogs, options);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* tree = form.findChild<QTreeView*>(QStringLiteral("DirectoryListBox1"));
    // The row height depends on font and style, so it is asked for; a height of 0 would make the
    // check for two free rows below pass without proof.
    const int row = tree->sizeHintForRow(0);
    QVERIFY(row > 0);
    // The folder's subfolders arrive in the background; then two rows show below it.
    QTRY_VERIFY(tree->model()->rowCount(tree->currentIndex()) == 3);
    // bottom + 2 * row within the viewport means that two more rows of the same height fit under
    // the folder. It is waited for, since the view can scroll only after the subfolders have come
    // in.
    QTRY_VERIFY(tree->visualRect(tree->currentIndex()).bottom() + 2 * row <=
                tree->viewport()->height());
    // Scrolling to make room below must not push the folder itself out at the top.
    QVERIFY(tree->visualRect(tree->currentIndex()).top() >= 0);
}

// ---------------------------------------------------------------------------------------
// Keyboard

namespace {

const QStringList tabOrder = {
    "DriveComboBox1",  "DirectoryListBox1", "ComboBox1",    "Button1",
    "ListBox1",        "SpeedButton1",      "SpeedButton2", "Memo1",
    "CheckBoxvor",     "CheckBoxakt",       "CheckBoxnach", "CheckBoxDatvor",
    "CheckBoxDatnach", "EditHomeUrl",       "SpeedButton3", "SpeedButton4",
    "Memo3",           "SpeedButton6",      "SpeedButton5", "Memo2",
    "Button3",         "BitBtn1",           "RadioButton1", "RadioButton2",
};

// The control of the layout that holds the keyboard focus (a combo box's line edit
// counts as the combo box).
QString focusedControl() {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
        if (tabOrder.contains(w->objectName()))
            return w->objectName();
    return QStringLiteral("<none>");
}

// Keyboard tests need an active window: without one QApplication::focusWidget() is null and a key
// click would have no receiver. A failed wait returns from this helper alone, not from the test.
void showActive(TForm1& form) {
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

} // namespace

void Form1Test::tabOrderVisitsEveryControlOnce() {
    Window w;
    showActive(*w.form);
    w.get<QWidget>("DriveComboBox1")->setFocus();
    QStringList forward{focusedControl()}, backward{focusedControl()};
    // One press fewer than there are controls, since the first is already in the list. The key
    // goes to whatever has the focus at that moment, so a control that swallowed Tab would appear
    // twice in the result.
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << focusedControl();
    }
    QCOMPARE(forward, tabOrder);
    // One more Tab comes round to the start; Shift+Tab walks the same way back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusedControl(), tabOrder.first());
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        // Prepending turns the backward walk into reading order, so the two directions can be
        // compared almost directly.
        backward.prepend(focusedControl());
    }
    QStringList expectedBack = tabOrder.mid(1);
    expectedBack.prepend(tabOrder.first());
    // The walk back begins at DriveComboBox1 and everything found later is put in front of it, so
    // that name ends up last. Rotating the tab order by one gives the same shape:
    // DirectoryListBox1 first, RadioButton2 next to last, DriveComboBox1 at the end.
    std::rotate(expectedBack.begin(), expectedBack.begin() + 1, expectedBack.end());
    QCOMPARE(backward, expectedBack);
}

void Form1Test::editorsTabOnCtrlTabTypes() {
    Window w;
    showActive(*w.form);
    auto* memo = w.get<QPlainTextEdit>("Memo3");
    memo->setPlainText(QStringLiteral("ab"));
    memo->setFocus();
    // setPlainText() leaves the cursor at the start, where the tab would land in front of "ab".
    memo->moveCursor(QTextCursor::End);
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), QStringLiteral("ab\t"));
    QTest::keyClick(memo, Qt::Key_Tab);
    // The plain Tab must leave the text alone and move on to the next control, which after Memo3
    // is SpeedButton6 in tabOrder. Without this, the keyboard could not get out of an editor.
    QCOMPARE(memo->toPlainText(), QStringLiteral("ab\t"));
    QCOMPARE(focusedControl(), QStringLiteral("SpeedButton6"));
}

void Form1Test::accelerators() {
    Window w;
    // Every entry of the menu bar and of each menu has an accelerator of its own.
    auto* bar = w.get<QMenuBar>("MainMenu1");
    // A letter has to be unique only among entries seen together, so each menu is a level of its
    // own and the bar is another. "&Hilfe" may thus stand in the bar and again inside its menu.
    QList<QList<QAction*>> levels{bar->actions()};
    for (QAction* entry : bar->actions())
        if (entry->menu() != nullptr)
            levels << entry->menu()->actions();
    for (const QList<QAction*>& level : levels) {
        QList<QKeySequence> keys;
        for (const QAction* action : level) {
            if (action->isSeparator())
                continue;
            // mnemonic() gives Alt plus the letter after "&", or an empty sequence if there is
            // none. Comparing sequences rather than letters makes "&Namen" and "&name" count as
            // the same key.
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            QVERIFY2(!key.isEmpty(), qPrintable(action->text()));
            QVERIFY2(!keys.contains(key), qPrintable(action->text()));
            keys << key;
        }
    }
    QCOMPARE(w.get<QAction>("Hilfe1")->shortcut(), QKeySequence(Qt::Key_F1));

    // Alt+D opens "Datei" instead of typing into the filter box.
    showActive(*w.form);
    auto* filter = w.get<QComboBox>("ComboBox1");
    filter->setFocus();
    // Alt+I reads the folder, Alt+A asks for the output file.
    w.makeMusic();
    QTest::keyClick(filter->lineEdit(), Qt::Key_I, Qt::AltModifier);
    QTRY_COMPARE(w.listItems().size(), 3); // a button's letter clicks it after a blink
    QTest::keyClick(filter->lineEdit(), Qt::Key_A, Qt::AltModifier);
    // The dialog gets no answer and is cancelled; the recorded request alone shows that Alt+A
    // reached Button3.
    QTRY_COMPARE(w.dialogs.requests.size(), 1);
    QTest::keyClick(filter->lineEdit(), Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(w.get<QMenu>("Datei1")->isVisible());
    // The text is still the start value although three letters were pressed in the box, so all
    // three went to the accelerators and none was typed.
    QCOMPARE(filter->currentText(), QStringLiteral("*.mp3"));
    // The open menu holds the keyboard; it is closed before the window goes, and the wait makes
    // sure that it really is.
    QTest::keyClick(w.get<QMenu>("Datei1"), Qt::Key_Escape);
    QTRY_VERIFY(!w.get<QMenu>("Datei1")->isVisible());
}

void Form1Test::keysRunCommands() {
    Window w;
    w.makeMusic();
    showActive(*w.form);
    // Enter in the filter box reads the folder.
    auto* filter = w.get<QComboBox>("ComboBox1");
    filter->setFocus();
    QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
    // Checked without waiting, unlike after Alt+I: Enter reads the folder within the key event
    // itself.
    QCOMPARE(w.listItems().size(), 3);
    QCOMPARE(w.statusText(), QStringLiteral("3 Datei(en) gefunden!"));

    // F1 opens the help, Escape closes it again.
    QTest::keyClick(filter->lineEdit(), Qt::Key_F1);
    // The help window is looked up as a child of the form, after the key that creates it; before
    // that the search would find nothing.
    auto* help = w.form->findChild<linkwerk::app::HelpWindow*>();
    QVERIFY(help != nullptr);
    QVERIFY(help->isVisible());
    // The key goes to the browser inside the help window, since that is where the focus of a
    // reader would be, and it still has to close the window around it.
    QTest::keyClick(help->browser(), Qt::Key_Escape);
    QVERIFY(!help->isVisible());
}

// ---------------------------------------------------------------------------------------
// Einlesen and Generieren

void Form1Test::einlesenFillsListAndStatus() {
    Window w;
    w.readFolder();
    const QStringList expected = {w.path("a.mp3"), w.path("b.mp3"), w.path("c.MP3")};
    QCOMPARE(w.listItems(), expected);
    QCOMPARE(w.statusText(), QStringLiteral("3 Datei(en) gefunden!"));
    QVERIFY(!w.get<QLabel>("StatusBar1Panel")->isVisibleTo(w.form.get()));
    QVERIFY(w.ws().state.FilesRead);

    // A second reading replaces the list; a typed pattern is used as it stands.
    w.get<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("*.TXT"));
    // The pattern is typed in capitals and still finds notes.txt, the counterpart of c.MP3 being
    // found by the small "*.mp3".
    w.click("Button1");
    QCOMPARE(w.listItems(), QStringList({w.path("notes.txt")}));
    QCOMPARE(w.statusText(), QStringLiteral("1 Datei(en) gefunden!"));
    w.get<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("*.none"));
    w.click("Button1");
    // A pattern that fits nothing is no error: the old entries go, the count says 0 and no box
    // appears.
    QCOMPARE(w.listItems(), QStringList());
    QCOMPARE(w.statusText(), QStringLiteral("0 Datei(en) gefunden!"));
}

// Tags read when the texts ask for them: the order "Titelnummer", the words on the page,
// and the files that gave none of them counted in the status line.
void Form1Test::musicTagsSortAndCountInTheStatusLine() {
    Window w;
    // The script writes its media files into the window's folder and has finished when execute()
    // returns. A result other than 0 means that it failed or, below zero, that it crashed or could
    // not be started. Both paths are string literals supplied by the build, as QStringLiteral
    // needs them.
    QCOMPARE(QProcess::execute(QStringLiteral(LINKWERK_PYTHON3),
                               {QStringLiteral(LINKWERK_MAKE_MEDIA), w.dir.path()}),
             0);
    w.trigger("Felder1");
    w.trigger("SortTitelnummer1");
    w.click("Button1");
    // Files that give no track number come before those that do, in name order among themselves,
    // so 04 and 05 precede "01 Erstes". Sorted by name, "01 Erstes" would be first.
    QCOMPARE(w.listItems(), QStringList({w.path(QStringLiteral("04 ohne Tags.mp3")),
                                         w.path(QStringLiteral("05 kaputt.mp3")),
                                         w.path(QStringLiteral("01 Erstes.mp3"))}));
    w.get<QPlainTextEdit>("Memo3")->setPlainText(QStringLiteral("{Nr} {Titel|Name} {Dauer}\n"));
    w.chooseOutput(QStringLiteral("liste.html"));
    w.click("BitBtn1");
    // Only one file counts as giving nothing. "04 ohne Tags" has no title but its length can be
    // read, as the page below shows, so just "05 kaputt" is left.
    QVERIFY2(w.statusText().endsWith(QStringLiteral(" – 1 Datei ohne lesbare Angaben")),
             qPrintable(w.statusText()));
    const QByteArray page = readBytes(w.path(QStringLiteral("liste.html")));
    // Traced by line: {Nr} counts positions on the page, 1 to 3, not track numbers. {Titel|Name}
    // falls back to the file name for the first two and gives "Erstes Lied" for the third. {Dauer}
    // stays empty for the damaged file, which leaves the space before its line end.
    QVERIFY2(page.contains("1 04 ohne Tags.mp3 1:02\r\n2 05 kaputt.mp3 \r\n3 Erstes Lied 3:07\r\n"),
             page.constData());
}

void Form1Test::namesCrossIntoProgramBytes() {
    Window w;
    writeBytes(w.path(QStringLiteral("Grüße.mp3")), "x");
    w.click("Button1");
    QCOMPARE(w.listItems(), QStringList({w.path(QStringLiteral("Grüße.mp3"))}));
    w.chooseOutput(QStringLiteral("liste.html"));
    w.click("BitBtn1");
    // The literals below are cut before each "e" because that letter is a hex digit and would be
    // drawn into the escape before it. For reference, ü is C3 BC in UTF-8 and FC in Windows-1252,
    // ß is C3 9F and DF.
    const QByteArray page = readBytes(w.path(QStringLiteral("liste.html")));
    // Its link spells the name's UTF-8 bytes, its text the letters in the page's charset.
    QVERIFY2(page.contains("Gr%C3%BC%C3%9F"
                           "e.mp3\">Gr\xFC\xDF"
                           "e.mp3<"),
             page.toHex(' ').constData());
    // A page named after the file is created under its UTF-8 name.
    w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("seiten.html"));
    w.click("BitBtn1");
    QVERIFY(QFile::exists(w.path(QStringLiteral("Grüße.html"))));

    // In UTF-8 the page holds the name as it is, after a byte order mark.
    w.click("RadioButton1");
    w.trigger("UTF81");
    w.dialogs.questionAnswers << true; // replace liste.html
    w.chooseOutput(QStringLiteral("liste.html"));
    w.click("BitBtn1");
    // The page starts with EF BB BF, the UTF-8 byte order mark, directly in front of the header's
    // first line. Under Windows-1252 none is written, as the plain text comparisons in other tests
    // show.
    QVERIFY(readBytes(w.path(QStringLiteral("liste.html"))).startsWith("\xEF\xBB\xBF<!DOCTYPE"));
    QVERIFY(readBytes(w.path(QStringLiteral("liste.html")))
                .contains("\"Gr%C3%BC%C3%9Fe.mp3\">Grüße.mp3<"));
    QCOMPARE(w.ws().settings.charset, linkwerk::Charset::Utf8);
    w.trigger("AlleZeichen1");
    w.click("BitBtn1");
    QCOMPARE(w.ws().settings.escaping, linkwerk::Escaping::All);
    w.trigger("KodierenAus1");
    w.click("BitBtn1");
    QCOMPARE(w.ws().settings.escaping, linkwerk::Escaping::None);
}

void Form1Test::pageCollisionsAsk() {
    // a.mp3 and a.wav share a page; a.html, a page of this run, is never an item.
    Window w;
    // Besides the three music files there is notes.txt, which "*.*" picks up too. It collides with
    // nothing and serves to show whether harmless pages are written along with the others.
    w.makeMusic();
    writeBytes(w.path(QStringLiteral("a.wav")), "x");
    writeBytes(w.path(QStringLiteral("a.html")), "alt");
    w.get<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("*.*"));
    w.click("Button1");
    w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("seiten.html")); // the listed folder itself

    // "Nein" (the default): nothing is written.
    w.click("BitBtn1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    // Taken out of the list, so that after the second run the count of 1 again means one new
    // question.
    const auto box = w.dialogs.boxes.takeFirst();
    QCOMPARE(box.kind, QStringLiteral("question"));
    QCOMPARE(box.text, QStringLiteral("Diese Seiten würden einander oder Dateien der Liste "
                                      "überschreiben:\n\n"
                                      "a.html für a.mp3 und a.wav\n"
                                      "\nMit „Optionen > Seitennamen > mit Endung“ bekommt "
                                      "jede Datei ihre eigene Seite.\n\nTrotzdem generieren?"));
    // Declining holds back the whole run: a.html keeps its old bytes, and b.html, which collides
    // with nothing, is not written either.
    QCOMPARE(readBytes(w.path(QStringLiteral("a.html"))), QByteArray("alt"));
    QVERIFY(!QFile::exists(w.path(QStringLiteral("b.html"))));
    QCOMPARE(w.statusText(), QStringLiteral("Nichts geschrieben: Seiten würden einander oder "
                                            "Dateien der Liste überschreiben."));

    // "Ja": generated anyway.
    w.dialogs.questionAnswers = {true};
    w.click("BitBtn1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    // a.mp3 and a.wav are written to the same page in list order, so the later one, a.wav, is what
    // remains.
    QVERIFY(readBytes(w.path(QStringLiteral("a.html"))).contains("\"a.wav\">a.wav<"));
    QVERIFY(QFile::exists(w.path(QStringLiteral("notes.html"))));
}

void Form1Test::skippedSubfolderToldAndAsked() {
    // A subfolder too deep to be named (root reads every folder it can name): its files
    // are missing, and the window says so before it generates without them.
    Window w;
    w.makeMusic();
    // 25 levels of 200 letters and a slash make 25 * 201 = 5025 characters, more than the 4096
    // Linux accepts for one path. The folders exist, but from some depth on no single path can
    // name them.
    const std::string name(200, 'o');
    // A descriptor of the top folder is needed because the chain can be built and removed only
    // step by step, relative to an open folder.
    const int root = ::open(QFile::encodeName(w.dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(root >= 0);
    QVERIFY(lwtest::makeDeepChain(root, name, 25));
    w.trigger("Unterordner1");
    w.click("Button1");
    // Removed right after the reading and before the first check: a failed check leaves the
    // function at once, and the chain would stay behind where ordinary removal by path cannot
    // reach it. What the window says from here on comes from what it remembered while reading.
    lwtest::removeDeepChain(root, name);
    ::close(root);
    // The message holds a path of thousands of letters, so the beginning and the end are checked
    // separately and a failure prints only 120 characters.
    QVERIFY2(w.statusText().startsWith(
                 QStringLiteral("3 Datei(en) gefunden! 1 Unterordner nicht gelesen, ihre "
                                "Dateien fehlen: oooo")),
             qPrintable(w.statusText().left(120)));
    QVERIFY(w.statusText().endsWith(QStringLiteral("/ (Name oder Pfad zu lang).")));

    w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("seiten.html"));
    w.click("BitBtn1"); // "Nein" (the default): nothing is written
    QCOMPARE(w.dialogs.boxes.size(), 1);
    const auto box = w.dialogs.boxes.takeFirst();
    QCOMPARE(box.kind, QStringLiteral("question"));
    QVERIFY(box.text.startsWith(QStringLiteral(
        "Diese Unterordner konnten beim Einlesen nicht gelesen werden; ihre Dateien fehlen in "
        "der Liste:\n\noooo")));
    QVERIFY(
        box.text.endsWith(QStringLiteral("/ (Name oder Pfad zu lang)\n\nTrotzdem generieren?")));
    // As with colliding pages, "Nein" stops the run before the first page, including those of
    // files that were read without trouble.
    QVERIFY(!QFile::exists(w.path(QStringLiteral("a.html"))));

    w.dialogs.questionAnswers = {true};
    w.click("BitBtn1");
    QVERIFY(QFile::exists(w.path(QStringLiteral("a.html"))));
}

void Form1Test::typedCharacterOutsideWindows1252PerLink() {
    // A character Windows-1252 cannot hold becomes a reference only when the page is
    // written, so the '#' of "&#8594;" never meets the placeholder.
    Window w;
    w.readFolder();
    w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("seiten.html"));
    // With a page per link "#" stands for the previous page and "§" for the file's own name. The
    // arrow is the character under test; it has no place in Windows-1252.
    w.get<QPlainTextEdit>("Memo3")->setPlainText(QStringLiteral("<a href=\"#\">→ §</a>\n"));
    w.click("BitBtn1");
    QVERIFY(w.dialogs.boxes.isEmpty());
    const QByteArray page = readBytes(w.path(QStringLiteral("b.html")));
    // The page of b.mp3, the second entry: "#" has become a.html, "§" has become b.mp3, and the
    // arrow, U+2192, is written as 8594 in decimal. Had the reference been made before the
    // placeholders were filled, its own "#" would have been replaced by a.html as well.
    QVERIFY2(page.contains("\r\n<a href=\"a.html\">&#8594; b.mp3</a>\r\n"), page.constData());
    // The editor keeps the arrow itself.
    QCOMPARE(w.ws().linkTemplate, "<a href=\"#\">→ §</a>\r\n");
}

void Form1Test::generateReminderBeforeReading_data() {
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("button Generieren") << false;
    QTest::newRow("menu Generieren") << true;
}

void Form1Test::generateReminderBeforeReading() {
    QFETCH(bool, fromMenu);
    Window w;
    // The files are there but Button1 is not clicked. The reminder must therefore come from the
    // missing reading, not from an empty folder.
    w.makeMusic();
    // A valid output file is chosen first, so nothing but the missing reading can hold the run
    // back.
    w.chooseOutput(QStringLiteral("out.html"));
    fromMenu ? w.trigger("Gererieren1") : w.click("BitBtn1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].kind, QStringLiteral("information"));
    QCOMPARE(w.dialogs.boxes[0].caption, QStringLiteral("Information"));
    QCOMPARE(w.dialogs.boxes[0].text, QStringLiteral("Bitte erst Dateien Einlesen!"));
    QVERIFY(!QFile::exists(w.path(QStringLiteral("out.html"))));
}

void Form1Test::listArrangedByHand() {
    Window w;
    w.readFolder();
    auto* view = w.get<QListView>("ListBox1");
    // Replaces the selection by one row, as a plain click would. The row is looked up anew at each
    // call, because indexes from before a move or removal no longer fit.
    const auto select = [&](int row) {
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect);
    };
    const QString a = w.path("a.mp3"), b = w.path("b.mp3"), c = w.path("c.MP3");

    select(1);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(w.listItems(), QStringList({a, c}));
    QCOMPARE(w.statusText(), QStringLiteral("2 Datei(en) in der Liste"));
    // The entry after the removed one is selected: it moves next.
    QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
    // After removing b.mp3 the selection sits on c.MP3, now in row 1; moving it up puts it above
    // a.mp3.
    QCOMPARE(w.listItems(), QStringList({c, a}));
    // Pressing Up in the top row has to do nothing. Were the entry to wrap round to the end, the
    // single Down after it would not lead back to a, c.
    QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier); // at the top already
    QTest::keyClick(view, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(w.listItems(), QStringList({a, c}));

    // Einlesen reads afresh.
    w.click("Button1");
    QCOMPARE(w.listItems(), QStringList({a, b, c}));
    QCOMPARE(w.statusText(), QStringLiteral("3 Datei(en) gefunden!"));

    // Dragging the first entry onto the lower half of the last puts it after that.
    view->doItemsLayout();
    const QModelIndex first = view->model()->index(0, 0), last = view->model()->index(2, 0);
    // mimeData() hands over a new object that the caller owns. It is the model's own format, which
    // the drop has to recognise; the plain text further down has another and is refused.
    std::unique_ptr<QMimeData> dragged(view->model()->mimeData({first}));
    const QRect target = view->visualRect(last);
    // One pixel above the bottom edge lies in the lower half, so the entry goes behind the row
    // under the pointer. Moving a.mp3 from row 0 behind c.MP3 in row 2 gives b, c, a.
    const QPointF at(target.center().x(), target.bottom() - 1);
    // A drop is preceded by an enter event in real use, and the view prepares for the drop when it
    // gets one. Both go to the viewport, which is the widget that receives drags in an item view.
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, dragged.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(at, Qt::MoveAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(w.listItems(), QStringList({b, c, a}));
    // Any change by hand switches the message from "gefunden" to "in der Liste", even when the
    // number stays the same.
    QCOMPARE(w.statusText(), QStringLiteral("3 Datei(en) in der Liste"));
    // A drop of something else changes nothing.
    QMimeData text;
    text.setText(QStringLiteral("0"));
    QDragEnterEvent enterOther(target.center(), Qt::MoveAction, &text, Qt::LeftButton,
                               Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enterOther);
    QVERIFY(!enterOther.isAccepted());
    QDropEvent other(QPointF(target.center()), Qt::MoveAction, &text, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &other);
    QCOMPARE(w.listItems(), QStringList({b, c, a}));

    // Generieren takes the list as it stands.
    select(1);
    // In the order b, c, a, row 1 is c.MP3, so b and a are left. The page must name them in that
    // order; sorted again, a.mp3 would come first.
    QTest::keyClick(view, Qt::Key_Delete);
    // The template is reduced to the file's name so that the page's body can be compared as a
    // whole, line by line.
    w.get<QPlainTextEdit>("Memo3")->setPlainText(QStringLiteral("§\n"));
    w.chooseOutput(QStringLiteral("out.html"));
    w.click("BitBtn1");
    QVERIFY2(readBytes(w.path("out.html")).contains("<body>\r\n\r\nb.mp3\r\na.mp3\r\n</body>"),
             readBytes(w.path("out.html")).constData());
}

void Form1Test::optionsDecideHowTheListIsRead() {
    Window w;
    w.makeMusic();
    QDir(w.dir.path()).mkpath(QStringLiteral("sub/.versteckt"));
    writeBytes(w.path("sub/d.mp3"), "dddd");
    writeBytes(w.path("sub/.versteckt/e.mp3"), "e");
    // "!b*" takes b.mp3 out again. Of the files below, sub/d.mp3 is found only with subfolders
    // switched on, and e.mp3 must stay out even then, because its folder is hidden.
    w.get<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("*.mp3;!b*"));
    w.trigger("Unterordner1");
    w.trigger("SortGroesse1");
    w.trigger("Absteigend1");
    w.click("Button1");
    // Largest first; equal sizes by name, the whole order reversed.
    QCOMPARE(w.listItems(), QStringList({w.path("sub/d.mp3"), w.path("c.MP3"), w.path("a.mp3")}));
    // The choices made in the menus must have reached the workspace too, since that is what later
    // commands and a saved project go by.
    QCOMPARE(w.ws().listing.sort, linkwerk::SortOrder::Size);
    QVERIFY(w.ws().listing.subfolders && w.ws().listing.descending);
}

namespace {
// Defined further down with the other preview helpers. Unnamed namespaces within one source file
// are one and the same, so this declares that very function and not a second one.
linkwerk::app::PreviewWindow* openPreview(Window& w);
} // namespace

// Unterordner, Sortierung and Absteigend act on a list already read, and the preview
// follows; a list arranged by hand is read again only after "Ja".
void Form1Test::optionsActAtOnce() {
    Window w;
    // The sizes are 3, 1 and 2 bytes, so the order by size, b, c, a, differs from the order by
    // name and the two cannot be confused.
    writeBytes(w.path("a.mp3"), "aaa");
    writeBytes(w.path("b.mp3"), "b");
    writeBytes(w.path("c.mp3"), "cc");
    QDir(w.dir.path()).mkdir(QStringLiteral("sub"));
    writeBytes(w.path("sub/d.mp3"), "dddd");
    // Before the first Einlesen an option only waits for it.
    w.trigger("SortGroesse1");
    QVERIFY(w.listItems().isEmpty());
    QVERIFY(w.dialogs.boxes.isEmpty());
    w.click("Button1");
    QCOMPARE(w.listItems(), QStringList({w.path("b.mp3"), w.path("c.mp3"), w.path("a.mp3")}));
    auto* preview = openPreview(w);
    QVERIFY(preview != nullptr);

    w.trigger("Absteigend1");
    QCOMPARE(w.listItems(), QStringList({w.path("a.mp3"), w.path("c.mp3"), w.path("b.mp3")}));
    // The list has changed at once, but the preview renders only after a short pause, so its text
    // is waited for.
    QTRY_VERIFY(preview->text().indexOf(QStringLiteral("a.mp3")) <
                preview->text().indexOf(QStringLiteral("b.mp3")));
    w.trigger("Unterordner1");
    // d.mp3 has 4 bytes, the most of all, and the order is still descending, so it has to be first
    // as soon as subfolders count.
    QCOMPARE(w.listItems().first(), w.path("sub/d.mp3"));
    QTRY_VERIFY(preview->text().contains(QStringLiteral("d.mp3")));
    w.trigger("SortName1");
    // Only the key has changed from size to name; descending stays in force, hence sub/d before c,
    // b, a.
    QCOMPARE(w.listItems(),
             QStringList({w.path("sub/d.mp3"), w.path("c.mp3"), w.path("b.mp3"), w.path("a.mp3")}));
    QVERIFY(w.dialogs.boxes.isEmpty());

    // Arranged by hand: "Nein" keeps the list and the menu as they were.
    auto* list = w.get<QListView>("ListBox1");
    // The first entry, sub/d.mp3, is removed. That makes the list one arranged by hand, and the
    // missing entry later shows whether the folder was read again.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Delete);
    const QStringList byHand = w.listItems();
    QCOMPARE(byHand.size(), 3);
    w.trigger("Absteigend1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].kind, QStringLiteral("question"));
    QCOMPARE(w.listItems(), byHand);
    // The trigger had already unticked the entry before the question came; after "Nein" the tick
    // has to be back, or the menu would contradict the list.
    QVERIFY(w.get<QAction>("Absteigend1")->isChecked());
    QVERIFY(w.get<QAction>("SortName1")->isChecked());
    w.dialogs.questionAnswers << true;
    w.trigger("Absteigend1");
    // Ascending by name now, and sub/d.mp3 has returned: the list was read from the folder again
    // and not merely turned round.
    QCOMPARE(w.listItems(),
             QStringList({w.path("a.mp3"), w.path("b.mp3"), w.path("c.mp3"), w.path("sub/d.mp3")}));
    QVERIFY(!w.ws().listing.descending);
}

void Form1Test::buttonAndMenuGenerateAlike_data() {
    QTest::addColumn<bool>("perLink");
    QTest::newRow("Eine Datei") << false;
    QTest::newRow("Pro Link Eine Datei") << true;
}

void Form1Test::buttonAndMenuGenerateAlike() {
    QFETCH(bool, perLink);
    Window w;
    w.readFolder();
    w.get<QPlainTextEdit>("Memo3")->setPlainText(QStringLiteral("# | % § $\n"));
    w.get<QLineEdit>("EditHomeUrl")->setText(QStringLiteral("home"));
    if (perLink)
        w.click("RadioButton2");
    QDir(w.dir.path()).mkdir(QStringLiteral("out"));
    w.chooseOutput(QStringLiteral("out/index.html"));
    // b.mp3 is the middle entry, so in the per-link case its page has something to put in for each
    // of the five placeholders.
    const QString checked =
        w.path(perLink ? QStringLiteral("out/b.html") : QStringLiteral("out/index.html"));

    w.click("BitBtn1");
    const QByteArray fromButton = readBytes(checked);
    // Removed between the two runs. Otherwise the second reading could find the button's page
    // again, even if the menu entry had written nothing.
    QVERIFY(QFile::remove(checked));
    w.trigger("Gererieren1");
    QCOMPARE(readBytes(checked), fromButton);
    QVERIFY(w.dialogs.boxes.isEmpty());

    // Per link, "#" and "|" are the pages of the neighbours and "%", "§" and "$" the previous, own
    // and next file: a.html, c.html, a.mp3, b.mp3, c.MP3. On a single page there are no
    // neighbouring pages, so "#" and "|" stay as typed while the three names are still filled in.
    const QByteArray line =
        perLink ? "a.html c.html a.mp3 b.mp3 c.MP3\r\n" : "# | a.mp3 b.mp3 c.MP3\r\n";
    QVERIFY2(fromButton.contains(line), fromButton.constData());
    // The footer editor ends in two line ends after "</html>"; the page has three, because writing
    // adds one more.
    QVERIFY(fromButton.endsWith("</body>\r\n</html>\r\n\r\n\r\n"));
}

// On a first run the output target is the start folder, which one file cannot be:
// "Generieren" asks for the file, in the folder of the tree, then writes it; cancelled, it
// writes nothing and says nothing.
void Form1Test::firstGenerateAsksForTheOutputFile() {
    Window w;
    QDir(w.dir.path()).mkdir(QStringLiteral("musik"));
    const QString musik = w.path(QStringLiteral("musik"));
    writeBytes(musik + QStringLiteral("/a.mp3"), "x");
    auto* tree = w.get<QTreeView>("DirectoryListBox1");
    // Moves the tree away from the start folder, so that the folder the dialog opens in shows
    // which of the two it follows.
    tree->setCurrentIndex(qobject_cast<FolderTreeModel*>(tree->model())->indexOf(musik));
    w.click("Button1");
    const std::string start = w.ws().state.OutputPath;

    w.click("BitBtn1"); // no answer: cancelled
    // The dialog came up by itself, without Button3 having been clicked.
    QCOMPARE(w.dialogs.requests.size(), 1);
    const ScriptedDialogs::Request request = w.dialogs.requests.at(0);
    QCOMPARE(request.kind, QStringLiteral("save"));
    QCOMPARE(request.folder, musik);
    QCOMPARE(request.suffix, QStringLiteral("html"));
    QVERIFY(w.dialogs.boxes.isEmpty());
    // A cancelled dialog must leave the target as it was, or the next attempt would no longer ask.
    QCOMPARE(w.ws().state.OutputPath, start);

    w.answer({musik + QStringLiteral("/index")});
    w.trigger("Gererieren1");
    QCOMPARE(w.dialogs.requests.size(), 2);
    QVERIFY(w.dialogs.boxes.isEmpty());
    // The answer was "index", and the page is index.html: the extension is added here just as it
    // is after Button3.
    QVERIFY(readBytes(musik + QStringLiteral("/index.html")).contains("a.mp3"));
    QCOMPARE(w.get<QLabel>("Label6")->text(), musik + QStringLiteral("/index.html"));
    // Chosen once, the file stays the target.
    w.click("BitBtn1");
    QCOMPARE(w.dialogs.requests.size(), 2);
    // Per link the folder is the target: no question.
    w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("musik/seite.html"));
    w.click("BitBtn1");
    // The third request is the one from chooseOutput() just above; the run itself asked for
    // nothing.
    QCOMPARE(w.dialogs.requests.size(), 3);
    QVERIFY(QFile::exists(musik + QStringLiteral("/a.html")));
}

void Form1Test::failedGenerationShowsErrorBoxAndWindowGoesOn() {
    Window w;
    w.readFolder();
    // A file below a file cannot be written.
    writeBytes(w.path(QStringLiteral("datei")), "x");
    // "datei" is a regular file, so the path cannot exist whatever the rights of the user are.
    // That makes the failure certain even for root.
    w.chooseOutput(QStringLiteral("datei/liste.html"));
    w.click("BitBtn1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    const auto& box = w.dialogs.boxes[0];
    QCOMPARE(box.kind, QStringLiteral("error"));
    QCOMPARE(box.caption, QStringLiteral("Linkwerk"));
    // The box text has the reason in its first line and the path further down, so section() cuts
    // off the first line for an exact comparison.
    QCOMPARE(box.text.section(u'\n', 0, 0), QStringLiteral("Ein Teil des Pfads ist kein Ordner."));
    QVERIFY(box.text.contains(w.path(QStringLiteral("datei"))));

    w.chooseOutput(QStringLiteral("ok.html"));
    w.click("BitBtn1");
    // Still 1: the second run succeeded and added no box, so the first failure left nothing behind
    // that blocks later runs.
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QVERIFY(readBytes(w.path(QStringLiteral("ok.html"))).contains("a.mp3"));
}

void Form1Test::statusSaysWhatGenerierenWrote() {
    Window w;
    w.readFolder();
    QDir(w.dir.path()).mkdir(QStringLiteral("web"));
    w.chooseOutput(QStringLiteral("web/liste.html"));
    w.click("BitBtn1");
    // The page lies elsewhere than the files it names by their bare names: the status
    // line says so and how to mend it.
    const QString hint = QStringLiteral(
        " – Hinweis: Die Ausgabe liegt nicht im eingelesenen Ordner; ihre Links nennen nur die "
        "Dateinamen und führen so ins Leere. Mit „Optionen > Unterordner einbeziehen“ werden "
        "die Links relativ zur Seite geschrieben.");
    QCOMPARE(w.statusText(), QStringLiteral("Datei geschrieben: ") +
                                 w.path(QStringLiteral("web/liste.html")) + hint);

    w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("web/x.html"));
    // Cancelled at the first page: the status says so ...
    QTimer::singleShot(0, w.form.get(), [&] { w.form->findChild<QProgressDialog*>()->cancel(); });
    // The shot is queued before the click and runs when the run first lets events through. By then
    // the progress dialog exists as a child of the form and can be cancelled; nothing could do so
    // after the click, which returns only when the run has ended.
    w.click("BitBtn1");
    QCOMPARE(w.statusText(),
             QStringLiteral("Generieren abgebrochen: 0 Datei(en) vollständig geschrieben."));
    // ... until the next complete run replaces the message.
    w.trigger("Gererieren1");
    QCOMPARE(w.statusText(),
             QStringLiteral("3 Seite(n) geschrieben in ") + w.path(QStringLiteral("web/")) + hint);
    // With subfolders the links lead from the page: no hint.
    w.trigger("Unterordner1");
    // The pages already in web are HTML files and do not fit "*.mp3", so the count stays at 3 even
    // though that folder is now read too.
    w.click("Button1");
    w.trigger("Gererieren1");
    QCOMPARE(w.statusText(),
             QStringLiteral("3 Seite(n) geschrieben in ") + w.path(QStringLiteral("web/")));
    // A page that declares its charset is written in it, and the status line says so
    // when that is not the one set.
    w.get<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("<meta charset=\"utf-8\">\n"));
    // The header declares utf-8 while the menu still says Windows-1252. The page follows its own
    // declaration, and the status line names both.
    w.trigger("Gererieren1");
    QCOMPARE(w.statusText(),
             QStringLiteral("3 Seite(n) geschrieben in ") + w.path(QStringLiteral("web/")) +
                 QStringLiteral(" – Geschrieben in UTF-8, wie die Seite selbst erklärt (utf-8), "
                                "nicht in Windows-1252 wie unter „Zeichensatz“ eingestellt"));
    w.trigger("Unterordner1");
    w.click("Button1");

    // A run that fails leaves no message of an earlier success behind.
    w.click("RadioButton1");
    // The folder "fehlt" does not exist and is not created, so writing fails. The message of the
    // last successful run has to go, or it would seem to speak of this one.
    w.chooseOutput(QStringLiteral("fehlt/liste.html"));
    w.click("BitBtn1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.statusText(), QString());
}

void Form1Test::openInBrowser() {
    Window w;
    // Nothing has been generated yet, so there is no page to open: the user is told so and the
    // opener is not called.
    w.trigger("ImBrowser1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].kind, QStringLiteral("information"));
    QVERIFY(w.dialogs.opened.isEmpty());

    w.readFolder();
    w.chooseOutput(QStringLiteral("liste.html"));
    w.click("BitBtn1");
    w.trigger("ImBrowser1");
    QCOMPARE(w.dialogs.opened,
             QList<QUrl>({QUrl::fromLocalFile(w.path(QStringLiteral("liste.html")))}));

    // Per link: the first page; a run that writes nothing keeps the last page.
    w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("x.html"));
    w.click("BitBtn1");
    w.get<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("*.none"));
    w.click("Button1");
    w.click("BitBtn1");
    w.trigger("ImBrowser1");
    // The per-link run wrote several pages and the first, a.html, is the one opened. The run after
    // it had an empty list and wrote nothing, so a.html stays the page to open.
    QCOMPARE(w.dialogs.opened.last(), QUrl::fromLocalFile(w.path(QStringLiteral("a.html"))));

    // The opener started but found no browser (xdg-open ended with an error).
    QVERIFY(w.dialogs.browserFails);
    w.dialogs.browserFails();
    QCOMPARE(w.dialogs.boxes.size(), 2);
    QCOMPARE(w.dialogs.boxes[1].kind, QStringLiteral("error"));
    const QString message =
        QStringLiteral("Der Browser ließ sich nicht öffnen.\n") + w.path(QStringLiteral("a.html"));
    QCOMPARE(w.dialogs.boxes[1].text, message);

    // Now the opener does not even start. The user gets the same message as for the late failure,
    // but straight from the menu command.
    w.dialogs.browserStarts = false;
    w.trigger("ImBrowser1");
    QCOMPARE(w.dialogs.boxes.size(), 3);
    QCOMPARE(w.dialogs.boxes[2].kind, QStringLiteral("error"));
    QCOMPARE(w.dialogs.boxes[2].text, message);
}

// ---------------------------------------------------------------------------------------
// Vorschau and Vorlagen

namespace {

// A written page's text, as a browser decodes its bytes.
QString pageText(const QByteArray& bytes, bool utf8 = false) {
    // The view carries the length along, so the text is taken whole and not just up to a first
    // zero byte. Windows-1252 is recoded before toQt(), which is handed UTF-8 in either case.
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return linkwerk::app::toQt(utf8 ? std::string(view)
                                    : linkwerk::codepage::fromWindows1252(view));
}

// Returns null both when the form has no preview and when it has one that is not shown, so callers
// check the result once before using it.
linkwerk::app::PreviewWindow* openPreview(Window& w) {
    w.trigger("Vorschau1");
    auto* preview = w.form->preview();
    if (preview != nullptr && !preview->isVisible())
        return nullptr;
    return preview;
}

} // namespace

void Form1Test::previewShowsWhatGenerierenWrites_data() {
    QTest::addColumn<bool>("perLink");
    QTest::newRow("Eine Datei") << false;
    QTest::newRow("Pro Link Eine Datei") << true;
}

// After every kind of change the preview shows, at once, the text Generieren then writes.
void Form1Test::previewShowsWhatGenerierenWrites() {
    QFETCH(bool, perLink);
    Window w;
    w.readFolder();
    QDir(w.dir.path()).mkdir(QStringLiteral("out"));
    if (perLink)
        w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("out/index.html"));
    auto* preview = openPreview(w);
    QVERIFY(preview != nullptr);
    QCOMPARE(preview->tabs()->tabText(0), QStringLiteral("&Ansicht"));
    QCOMPARE(preview->tabs()->tabText(1), QStringLiteral("&Quelltext"));

    auto* list = w.get<QListView>("ListBox1");
    // Generates for real and reads the page that the preview is meant to be showing. Without a
    // current row the index is -1, and max() turns that into the first entry, as the preview does.
    // Per link the page is named after the entry, c.MP3 giving c.html.
    const auto written = [&] {
        w.click("BitBtn1");
        const int row = std::max(0, list->currentIndex().row());
        const QString page =
            perLink ? QFileInfo(list->model()->index(row, 0).data().toString()).completeBaseName() +
                          ".html"
                    : QStringLiteral("index.html");
        return pageText(readBytes(w.path(QStringLiteral("out/") + page)),
                        w.get<QAction>("UTF81")->isChecked());
    };
    // The preview's text is taken before written() runs. The other way round, a preview that
    // caught up only because of the run would pass. A failed check leaves the lambda, not the
    // test, so the step's name in the message tells where it happened.
    const auto check = [&](const char* step) {
        const QString shown = preview->text();
        const QString page = written();
        QVERIFY2(shown == page,
                 qPrintable(QString::fromLatin1(step) + u'\n' + shown + u'\n' + page));
        // The page has CR LF line ends while an editor hands out "\n" only, so the two are brought
        // to the same form before they are compared.
        QString source = page;
        source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        preview->tabs()->setCurrentIndex(1);
        QCOMPARE(preview->source()->toPlainText(), source);
        preview->tabs()->setCurrentIndex(0);
        QVERIFY(!preview->view()->toPlainText().isEmpty());
    };
    // The preview renders once the changes pause for a moment.
    const auto settle = [&] { QTRY_VERIFY(!w.form->previewPending()); };

    // Checked without waiting: opening the preview renders it at once, and only later changes go
    // through the short pause.
    check("start");
    w.get<QPlainTextEdit>("Memo3")->setPlainText(
        QStringLiteral("<p><a href=\"#\">zurück</a> → % § $ <a href=\"|\">weiter</a></p>\n"));
    settle();
    check("edit");
    // What Windows-1252 cannot hold is written, and shown, as a character reference.
    QVERIFY(preview->text().contains(QStringLiteral("zurück</a> &#8594; ")));
    // The start state has this box ticked, so the click switches the file's own name off, which
    // has to change page and preview alike.
    w.click("CheckBoxakt");
    settle();
    check("switch");
    w.get<QLineEdit>("EditHomeUrl")->setText(QStringLiteral("start.html"));
    settle();
    check("home address");
    // Row 2 is c.MP3. Per link the preview moves to its page, c.html, as the title check at the
    // end expects; with a single page the selection changes nothing.
    list->setCurrentIndex(list->model()->index(2, 0));
    settle();
    check("selection");
    w.trigger("UTF81");
    settle();
    check("charset");
    QVERIFY(preview->text().contains(QStringLiteral("zurück</a> → ")));
    w.trigger("AlleZeichen1");
    settle();
    check("Namen kodieren");
    QVERIFY(preview->windowTitle().startsWith(QStringLiteral("Vorschau – ")));
    QVERIFY(preview->windowTitle().endsWith(perLink ? QStringLiteral("c.html")
                                                    : QStringLiteral("index.html")));
    // Escape closes it; while closed it is not kept up to date.
    QTest::keyClick(preview, Qt::Key_Escape);
    QVERIFY(!preview->isVisible());
}

void Form1Test::previewLinksMoveToNeighbours() {
    Window w;
    w.readFolder();
    w.click("RadioButton2");
    w.get<QPlainTextEdit>("Memo3")->setPlainText(
        QStringLiteral("<a href=\"#\">zurück</a> <a href=\"|\">weiter</a>\n"));
    // The folder's files before the preview opens. The same list at the end shows that following
    // links in the preview neither wrote pages nor left anything else behind.
    const QStringList files = QDir(w.dir.path()).entryList(QDir::Files);
    auto* preview = openPreview(w);
    QVERIFY(preview != nullptr);
    auto* list = w.get<QListView>("ListBox1");
    QCOMPARE(list->currentIndex().row(), -1); // no selection: the first entry's page
    QVERIFY(preview->windowTitle().endsWith(QStringLiteral("a.html")));
    // Emitting the browser's signal stands for a click on the link. The page of a.mp3 has b.html
    // as its next page, so the selection moves one row on.
    emit preview->view()->anchorClicked(QUrl(QStringLiteral("b.html")));
    QCOMPARE(list->currentIndex().row(), 1);
    QTRY_VERIFY(preview->windowTitle().endsWith(QStringLiteral("b.html")));
    emit preview->view()->anchorClicked(QUrl(QStringLiteral("c.html")));
    QCOMPARE(list->currentIndex().row(), 2);
    // The page shown belongs to c.MP3 in row 2, whose only neighbour is b.html. A link to any
    // other page, even one in the list, leaves the selection where it is.
    emit preview->view()->anchorClicked(QUrl(QStringLiteral("a.html"))); // not a neighbour
    emit preview->view()->anchorClicked(QUrl(QStringLiteral("index.html")));
    QCOMPARE(list->currentIndex().row(), 2);
    // The previous page of c.MP3 is b.html, so this text can come only from the page the second
    // click led to.
    QTRY_VERIFY(preview->text().contains(QStringLiteral("<a href=\"b.html\">zurück</a>")));
    // Nothing was read into the preview's pages, nothing written.
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files), files);
}

void Form1Test::previewOfHugeListShowsFirstEntries() {
    Window w;
    for (int i = 0; i < 1500; ++i) {
        // Padded to four digits, z0000 to z1499, so that the order by name is the order by number.
        // The leading z places them behind a, b and c.
        QFile more(w.path(QStringLiteral("z%1.mp3").arg(i, 4, 10, QChar(u'0'))));
        QVERIFY(more.open(QIODevice::WriteOnly));
    }
    w.readFolder();
    w.chooseOutput(QStringLiteral("alle.html"));
    auto* preview = openPreview(w);
    QVERIFY(preview != nullptr);
    auto* note = preview->findChild<QLabel*>(QStringLiteral("PreviewNote"));
    QVERIFY(note->isVisibleTo(preview));
    // 1500 files and the three from makeMusic() make 1503. 200 are shown, so 1303 are left for the
    // second number.
    QVERIFY2(note->text().contains(QStringLiteral("200 von 1503")), qPrintable(note->text()));
    QVERIFY(note->text().contains(QStringLiteral("1303 weitere")));
    // The shown entries are the page's first ones, exactly as written.
    w.click("BitBtn1");
    const QString page = pageText(readBytes(w.path(QStringLiteral("alle.html"))));
    const QString footer = QStringLiteral("</body>\r\n</html>\r\n\r\n\r\n");
    QVERIFY(preview->text().endsWith(footer));
    // The preview is the header, 200 entries and the footer. With the footer cut off, what remains
    // must be exactly how the full page begins, as that goes on with entry 201 at this point.
    QVERIFY(page.startsWith(preview->text().chopped(footer.size())));
    // Counting the links confirms that the cut lies at 200 entries and not somewhere near.
    QCOMPARE(preview->text().count(QStringLiteral("<a href")), 200);
}

void Form1Test::presetsFillEditorsAndSettings() {
    Window w;
    auto* menu = w.get<QMenu>("Vorlagen1");
    QStringList names;
    for (QAction* entry : menu->actions())
        names << entry->text();
    QCOMPARE(names, QStringList({"&Wie beim Start", "&HTML5-Linkliste",
                                 "&Seite pro Datei mit Zurück, Start und Weiter", "&Bildergalerie",
                                 "Bilder&galerie mit Seiten", "Wiedergabeliste (&M3U)",
                                 "Musik&liste", "&Dateiliste mit Größe und Datum",
                                 "&Podcast-Feed (RSS)", "Sitemap (&XML)"}));
    // Header, link template and footer joined in the order they have on a page, so the whole start
    // state can be compared at the end in one go.
    const QString start = w.editor("Memo1") + w.editor("Memo3") + w.editor("Memo2");

    // Both are changed away from the start values first, to see which of them a set replaces: the
    // switch is turned on again, the address is kept by a set that does not use it.
    w.get<QLineEdit>("EditHomeUrl")->setText(QStringLiteral("mein.html"));
    w.click("CheckBoxakt");
    menu->actions()[1]->trigger(); // HTML5-Linkliste
    QVERIFY(w.editor("Memo1").startsWith(QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">")));
    QCOMPARE(w.editor("Memo3"), QStringLiteral("<li><a href=\"{Pfad}\">{Name}</a></li>\n"));
    QCOMPARE(w.get<QComboBox>("ComboBox1")->currentText(), QStringLiteral("*")); // its pattern
    QVERIFY(w.editor("Memo2").startsWith(QStringLiteral("</ul>\n")));
    QVERIFY(w.get<QCheckBox>("CheckBoxakt")->isChecked());
    QVERIFY(w.get<QRadioButton>("RadioButton1")->isChecked());
    QCOMPARE(w.get<QLineEdit>("EditHomeUrl")->text(), QStringLiteral("mein.html"));
    QVERIFY(w.get<QAction>("UTF81")->isChecked());
    QVERIFY(w.get<QAction>("AlleZeichen1")->isChecked());
    QCOMPARE(w.statusText(), QStringLiteral("Vorlagensatz „HTML5-Linkliste“ übernommen."));

    // A set of the program's own counts as unchanged: the next set asks nothing.
    const qsizetype boxes = w.dialogs.boxes.size();
    menu->actions()[2]->trigger(); // per link
    QCOMPARE(w.dialogs.boxes.size(), boxes);
    QVERIFY(w.get<QRadioButton>("RadioButton2")->isChecked());
    QVERIFY(w.editor("Memo3").contains(QStringLiteral("href=\"#\"")));
    QVERIFY(w.editor("Memo3").contains(QStringLiteral("href=\"|\"")));
    // This set does link to a start page, so now the address is replaced.
    QCOMPARE(w.get<QLineEdit>("EditHomeUrl")->text(), QStringLiteral("index.html"));
    QVERIFY(w.get<QAction>("Felder1")->isChecked()); // "Start" is the field {Startseite}

    // Ctrl+Z in an editor brings its earlier text back.
    w.get<QPlainTextEdit>("Memo3")->undo();
    // The set's text went into the editor as a step that can be undone. Setting it with
    // setPlainText() would have cleared the history, and the undo would have brought nothing back.
    QCOMPARE(w.editor("Memo3"), QStringLiteral("<li><a href=\"{Pfad}\">{Name}</a></li>\n"));

    // Switched off by hand, so that the next set has to turn fields on itself for its placeholders
    // to work.
    w.get<QAction>("Felder1")->trigger();
    QVERIFY(!w.get<QAction>("Felder1")->isChecked());
    // The undone editor holds a text of the user's now: the next set asks about it.
    w.dialogs.saveAnswers = {linkwerk::app::SaveAnswer::Discard};
    menu->actions()[5]->trigger(); // M3U: names as they are, fields on
    QCOMPARE(w.dialogs.boxes.last().kind, QStringLiteral("save?"));
    QCOMPARE(w.editor("Memo1"), QStringLiteral("#EXTM3U\n"));
    QCOMPARE(w.editor("Memo3"),
             QStringLiteral("#EXTINF:{Sekunden|\"-1\"},{Interpret\" - \"Titel|Titel|Stamm}\n"
                            "{Pfad}\n"));
    QCOMPARE(w.editor("Memo2"), QString());
    QVERIFY(w.get<QAction>("UTF81")->isChecked());
    QVERIFY(w.get<QAction>("KodierenAus1")->isChecked());
    QVERIFY(w.get<QAction>("Felder1")->isChecked());
    menu->actions()[0]->trigger(); // the start state: fields off again
    QVERIFY(!w.get<QAction>("Felder1")->isChecked());

    menu->actions()[0]->trigger(); // Wie beim Start
    // After several sets, an undo and a discarded change, the three texts are again those of a new
    // window.
    QCOMPARE(w.editor("Memo1") + w.editor("Memo3") + w.editor("Memo2"), start);
    QVERIFY(w.get<QRadioButton>("RadioButton1")->isChecked());
    QCOMPARE(w.get<QLineEdit>("EditHomeUrl")->text(), QStringLiteral("index.html"));
    QVERIFY(w.get<QAction>("Windows12521")->isChecked());
    QVERIFY(w.get<QAction>("NoetigeZeichen1")->isChecked());
}

// ---------------------------------------------------------------------------------------
// Drive selector and folder tree

void Form1Test::treeAndDriveSetSourceDir() {
    Window w;
    QDir(w.dir.path()).mkdir(QStringLiteral("sub"));
    const QString sub = w.path(QStringLiteral("sub"));
    auto* tree = w.get<QTreeView>("DirectoryListBox1");
    auto* folders = qobject_cast<FolderTreeModel*>(tree->model());
    // Evaluated anew at each call, since the current entry changes with every step of the test.
    const auto folderOf = [&] { return folders->folderOf(tree->currentIndex()); };
    QCOMPARE(folderOf(), w.dir.path());

    tree->setCurrentIndex(folders->indexOf(sub));
    // The source folder, the current folder and the tree's folder move together when a folder is
    // chosen; a reading or dialog that used a different one of the three would otherwise look
    // elsewhere.
    QCOMPARE(w.ws().state.SourceDir, linkwerk::app::pathFromQt(sub));
    QCOMPARE(w.ws().currentDir, w.ws().state.SourceDir);
    QCOMPARE(w.ws().treeFolder, w.ws().state.SourceDir);

    // Another drive shows its root first; coming back shows the folder left there.
    auto* drives = w.get<QComboBox>("DriveComboBox1");
    drives->setCurrentIndex(1);
    // Index 1 is the second entry of the volumes given in Window's constructor.
    QCOMPARE(w.ws().state.SourceDir, linkwerk::app::pathFromQt(w.otherVolume.path()));
    QCOMPARE(folderOf(), w.otherVolume.path());
    drives->setCurrentIndex(0);
    // The drive has kept its place: choosing it again leads to sub, where the tree was left, and
    // not to the root.
    QCOMPARE(w.ws().state.SourceDir, linkwerk::app::pathFromQt(sub));
    QCOMPARE(folderOf(), sub);

    // "Einlesen" reads the tree's folder.
    writeBytes(sub + QStringLiteral("/d.mp3"), "x");
    w.click("Button1");
    QCOMPARE(w.listItems(), QStringList({sub + QStringLiteral("/d.mp3")}));
}

// Paths go into QString and back unchanged, whatever their bytes; only bytes that are not
// UTF-8 become the stand-in units, and they show as Windows-1252.
void Form1Test::pathsCrossQtByTheirBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The text a user sees. Bytes that are not UTF-8 appear as their Windows-1252 characters, so
    // 80 shows as "€" and FF as "ÿ".
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("plainUtf8");
    QTest::newRow("ascii") << QByteArray("/tmp/a b") << QStringLiteral("/tmp/a b") << true;
    QTest::newRow("utf-8") << QByteArray("/m/lat\xC3\xA4") << QStringLiteral("/m/latä") << true;
    QTest::newRow("latin-1 byte") << QByteArray("/m/lat\xE4") << QStringLiteral("/m/latä") << false;
    // Each name in the path is judged by itself: C3 A4 is valid and shows as "ä", while the name
    // after it is not UTF-8 and shows byte by byte. Judged as a whole, the path would show "Ã¤"
    // for the first.
    QTest::newRow("only one name not utf-8")
        << QByteArray("/m/\xC3\xA4/\x80\xFF") << QStringLiteral("/m/ä/€ÿ") << false;
    // Units a pair of surrogates ends in must not read as stand-ins: U+10080 is D800 DC80.
    QTest::newRow("beyond the basic plane, then a byte")
        << QByteArray("/\xF0\x90\x82\x80/\xE4") << QString::fromUtf8("/\xF0\x90\x82\x80/\xC3\xA4")
        << false;
    // Encoded surrogates, overlong forms and cut sequences are bytes, not characters.
    QTest::newRow("encoded surrogate")
        << QByteArray("/\xED\xB2\x80") << QStringLiteral("/í²€") << false;
    QTest::newRow("overlong slash") << QByteArray("/\xC0\xAF") << QStringLiteral("/À¯") << false;
    // E2 82 are the first two bytes of a character of three. Without the third they are no
    // character and show singly as "â" and "‚".
    QTest::newRow("cut sequence") << QByteArray("/a\xE2\x82") << QStringLiteral("/aâ‚") << false;
}

void Form1Test::pathsCrossQtByTheirBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, plainUtf8);
    const std::string path = bytes.toStdString();
    const QString crossed = linkwerk::app::pathToQt(path);
    // The rule the rest depends on: back from QString, the path has the very bytes it started
    // with, so the program opens the file it was given and not one that looks the same.
    QCOMPARE(linkwerk::app::pathFromQt(crossed), path);
    // For valid UTF-8 the crossing is Qt's ordinary conversion. For anything else it has to
    // differ, since fromUtf8() would put replacement characters in place of the bytes and lose
    // them.
    QCOMPARE(crossed == QString::fromUtf8(bytes), plainUtf8);
    QCOMPARE(linkwerk::app::pathForDisplay(crossed), shown);
    // Text typed or chosen in Qt holds no stand-ins and crosses as UTF-8.
    QCOMPARE(linkwerk::app::pathFromQt(shown), shown.toUtf8().toStdString());
}

// Two folders whose names look alike: "lat" + 0xE4 (not UTF-8) and the UTF-8 "latä".
// The window reads the one it was given, by its bytes, from the start and from the tree.
void Form1Test::folderNotNamedInUtf8ReadByItsBytes() {
    QTemporaryDir top;
    const std::string base = linkwerk::app::pathFromQt(top.path());
    // The byte E4 is "ä" in Windows-1252 but no valid UTF-8; the second folder spells the same
    // letter as C3 A4. On disk they are two folders, on the screen both read "latä".
    const std::string latin = base + "/lat\xE4";
    const std::string utf8 = base + "/lat\xC3\xA4";
    // QTemporaryDir cannot name the first folder to remove it.
    const auto cleanup = qScopeGuard([&] { std::filesystem::remove_all(latin); });
    for (const auto& [folder, file] :
         {std::pair{latin, "/eins.mp3"}, std::pair{utf8, "/zwei.mp3"}}) {
        // Made with mkdir() and fopen(), which take the bytes of a name as they are.
        QCOMPARE(::mkdir(folder.c_str(), 0755), 0);
        std::FILE* f = std::fopen((folder + file).c_str(), "w");
        QVERIFY(f != nullptr);
        std::fclose(f);
    }
    // Reads the folder and returns the list, as Window does elsewhere; this test builds its forms
    // by hand, because the start folder has to be given in raw bytes.
    const auto listed = [](TForm1& form) {
        form.findChild<QAbstractButton*>(QStringLiteral("Button1"))->click();
        QStringList items;
        const QAbstractItemModel* list =
            form.findChild<QListView*>(QStringLiteral("ListBox1"))->model();
        for (int row = 0; row < list->rowCount(); ++row)
            items << list->index(row, 0).data().toString();
        return items;
    };
    const QString shownLatin = linkwerk::app::toQt(linkwerk::codepage::fromFileSystemPath(latin));

    ScriptedDialogs dialogs;
    FormOptions options;
    options.volumes = {QStringLiteral("/")};
    {
        options.startFolder = latin;
        TForm1 form(dialogs, options);
        QCOMPARE(form.workspace().state.SourceDir, latin);
        QCOMPARE(listed(form), QStringList({shownLatin + QStringLiteral("/eins.mp3")}));
        auto* tree = form.findChild<QTreeView*>(QStringLiteral("DirectoryListBox1"));
        // The tree entry carries the folder's bytes in a role of its own beside the text it shows.
        // The text alone could not tell this folder from its double.
        QCOMPARE(tree->currentIndex().data(FolderTreeModel::FolderBytesRole).toByteArray(),
                 QByteArray::fromStdString(latin));
        QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("latä"));
    }

    // From their parent folder: each entry of the tree opens its own folder.
    options.startFolder = base;
    TForm1 form(dialogs, options);
    auto* tree = form.findChild<QTreeView*>(QStringLiteral("DirectoryListBox1"));
    auto* model = qobject_cast<FolderTreeModel*>(tree->model());
    const QModelIndex start = tree->currentIndex();
    // The subfolders are listed in the background, so both entries have to have arrived before the
    // loop looks for them.
    QTRY_COMPARE(model->rowCount(start), 2);
    for (const auto& [folder, file] :
         {std::pair{latin, "/eins.mp3"}, std::pair{utf8, "/zwei.mp3"}}) {
        QModelIndex entry;
        for (int row = 0; row < model->rowCount(start); ++row) {
            const QModelIndex at = model->index(row, 0, start);
            // Both rows show the same text, so the wanted one can be picked only by its bytes.
            QCOMPARE(at.data().toString(), QStringLiteral("latä"));
            if (at.data(FolderTreeModel::FolderBytesRole).toByteArray() ==
                QByteArray::fromStdString(folder))
                entry = at;
        }
        QVERIFY(entry.isValid());
        tree->setCurrentIndex(entry);
        // Choosing an entry has to set the source folder to exactly its bytes. The list below
        // confirms it: each of the two folders holds a file the other does not have.
        QCOMPARE(form.workspace().state.SourceDir, folder);
        QCOMPARE(listed(form), QStringList({linkwerk::app::toQt(
                                   linkwerk::codepage::fromFileSystemPath(folder + file))}));
    }

    // A project named relative to a working folder that is not UTF-8, as a shell passes
    // it: its folder line counts from the project's folder, by its bytes.
    QCOMPARE(::mkdir((latin + "/musik").c_str(), 0755), 0);
    // The project's seven lines are the source folder, the output, three template files, the home
    // address and the kind of output. "musik" counts from the project's folder, the lines after it
    // from musik: "../kopf.txt" is latin/musik/../kopf.txt and so the file beside the project.
    for (const auto& [name, text] :
         {std::pair{"/musik/drei.mp3", ""}, std::pair{"/kopf.txt", "KOPF\r\n"},
          std::pair{"/link.txt", "LINK\r\n"}, std::pair{"/ende.txt", "ENDE\r\n"},
          std::pair{"/rel.PRJ", "musik\r\n../out.html\r\n../kopf.txt\r\n"
                                "../link.txt\r\n../ende.txt\r\nHOME\r\n1\r\n"}}) {
        std::FILE* f = std::fopen((latin + name).c_str(), "w");
        QVERIFY(f != nullptr);
        std::fputs(text, f);
        std::fclose(f);
    }
    // Remembered as bytes and restored below. The working directory belongs to the whole process,
    // and later tests would otherwise start in a folder that has been removed.
    const std::string working = std::filesystem::current_path().string();
    QCOMPARE(::chdir(latin.c_str()), 0);
    form.openProject(QStringLiteral("rel.PRJ"));
    {
        // Started there without a start folder, the window opens that folder too.
        FormOptions fromWorking;
        fromWorking.volumes = options.volumes;
        // A second form beside the first, made while the working directory still is the folder in
        // question.
        TForm1 started(dialogs, fromWorking);
        QCOMPARE(started.workspace().state.SourceDir, latin);
    }
    // Restored before the next checks, since a failed one leaves the function at once.
    QCOMPARE(::chdir(working.c_str()), 0);
    // value(0) gives an empty box when there is none. Indexing an empty list to build the message
    // would itself go wrong.
    QVERIFY2(dialogs.boxes.isEmpty(), qPrintable(dialogs.boxes.value(0).text));
    QCOMPARE(form.windowTitle(),
             QStringLiteral("Linkwerk ") + shownLatin + QStringLiteral("/rel.PRJ"));
    QCOMPARE(form.workspace().treeFolder, latin + "/musik");
    QCOMPARE(form.workspace().header, std::string("KOPF\r\n"));
    QCOMPARE(model->folderOf(tree->currentIndex()), linkwerk::app::pathToQt(latin + "/musik"));
    QCOMPARE(listed(form), QStringList({shownLatin + QStringLiteral("/musik/drei.mp3")}));

    // Its page lands beside it, and the browser is handed that file by its bytes.
    form.findChild<QAbstractButton*>(QStringLiteral("BitBtn1"))->click();
    QVERIFY2(std::filesystem::exists(latin + "/out.html"), qPrintable(dialogs.boxes.value(0).text));
    form.findChild<QAction*>(QStringLiteral("ImBrowser1"))->trigger();
    QCOMPARE(dialogs.opened.size(), 1);
    // The address must hold the byte itself, %E4. Going through text would have given %C3%A4,
    // which names the other folder. The path also keeps its "musik/..", as the output line was
    // relative to musik.
    QCOMPARE(dialogs.opened.last().toEncoded(),
             QByteArray("file://") + QByteArray::fromStdString(base).toPercentEncoding("/") +
                 "/lat%E4/musik/../out.html");
}

// A folder full of files: the tree learns which entries are folders from the listing
// itself and looks up only the entries whose type it does not give (links).
void Form1Test::treeListsFoldersWithoutLookingAtFiles() {
    QTemporaryDir top;
    QDir dir(top.path());
    for (int i = 0; i < 3000; ++i)
        writeBytes(dir.filePath(QStringLiteral("lied%1.mp3").arg(i)), "");
    // Created neither in alphabetical order nor in one case. The expected list sorts them without
    // regard to case, alpha before Beta, with the hidden folder first because of its dot.
    for (const char* sub : {"Beta", "alpha", "Gamma", ".versteckt"})
        QVERIFY(dir.mkdir(QLatin1String(sub)));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("alpha")),
                        dir.filePath(QStringLiteral("zu-alpha"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("lied1.mp3")),
                        dir.filePath(QStringLiteral("zu-lied"))));
    const QStringList folders = {QStringLiteral(".versteckt"), QStringLiteral("alpha"),
                                 QStringLiteral("Beta"), QStringLiteral("Gamma"),
                                 QStringLiteral("zu-alpha")};

    // The lister is given this flag by reference and may look at it while listing, so it is
    // declared first and outlives the lister.
    std::atomic<bool> stop{false};
    linkwerk::app::FolderLister lister(stop);
    QSignalSpy listed(&lister, &linkwerk::app::FolderLister::listed);
    // The counter belongs to the class and not to one lister, so only its growth during this call
    // says anything.
    const auto before = linkwerk::app::FolderLister::entriesLookedUp();
    lister.list(top.path(), 7);
    // Two lookups for more than 3000 entries: just the two links, whose kind the listing does not
    // tell. One leads to a folder and is kept, the other to a file and is dropped.
    QCOMPARE(linkwerk::app::FolderLister::entriesLookedUp() - before, 2u);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0][1].toStringList(), folders);
    // The number passed to list() comes back with the result, so that a receiver can tell which
    // request an answer belongs to.
    QCOMPARE(listed[0][2].toULongLong(), 7u);

    // The window's tree shows the same, and only folders (hidden ones when asked for).
    Window w;
    // Hidden folders are off at the start, and ".versteckt" would be missing from the five
    // expected below.
    w.trigger("VersteckteOrdner1");
    auto* tree = w.get<QTreeView>("DirectoryListBox1");
    auto* model = qobject_cast<FolderTreeModel*>(tree->model());
    QVERIFY(model != nullptr);
    QCOMPARE(model->columnCount(), 1);
    const QModelIndex entry = model->indexOf(top.path());
    QVERIFY(entry.isValid());
    QCOMPARE(model->folderOf(entry), top.path());
    QTRY_COMPARE(model->rowCount(entry), 5);
    QStringList shown;
    for (int row = 0; row < model->rowCount(entry); ++row)
        shown << model->index(row, 0, entry).data().toString();
    QCOMPARE(shown, folders);
}

// A click highlights the folder under the pointer, and that is the folder Einlesen reads.
void Form1Test::treeHighlightsTheClickedFolder() {
    Window w;
    for (int i = 0; i < 40; ++i)
        QVERIFY(
            QDir(w.dir.path()).mkdir(QStringLiteral("ordner%1").arg(i, 2, 10, QLatin1Char('0'))));
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* tree = w.get<QTreeView>("DirectoryListBox1");
    auto* model = qobject_cast<FolderTreeModel*>(tree->model());
    const QModelIndex start = tree->currentIndex();
    // The start folder was listed before its folders were made: list it anew.
    model->relist(start);
    QTRY_COMPARE(model->rowCount(start), 40);
    // Gives the view time to settle after the rows came in; the click below goes to a position
    // read from it, and a late scroll would put another folder there.
    QTest::qWait(50);

    // The lowest folder wholly in view, and then one near the top.
    for (const bool lowest : {true, false}) {
        QModelIndex target;
        for (int row = 0; row < model->rowCount(start); ++row) {
            const QModelIndex entry = model->index(row, 0, start);
            const QRect r = tree->visualRect(entry);
            // Only an entry that lies completely in view is taken, and not the one that is current
            // already, for which a click would prove nothing.
            if (r.top() >= 0 && r.bottom() < tree->viewport()->height() &&
                entry != tree->currentIndex()) {
                target = entry;
                // For the lower target the loop runs on, and the last entry that fits wins; for
                // the upper one it stops at the first.
                if (!lowest)
                    break;
            }
        }
        QVERIFY(target.isValid());
        const QString folder = model->folderOf(target);
        const QPoint at = tree->visualRect(target).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::qWait(100);
        QCOMPARE(model->folderOf(tree->currentIndex()), folder);
        // The same point is asked again after the click. Had the tree scrolled to make room, the
        // highlighted folder would no longer be the one under the pointer.
        QCOMPARE(model->folderOf(tree->indexAt(at)), folder);
        QCOMPARE(w.ws().treeFolder, linkwerk::app::pathFromQt(folder));
        // A file is put into the clicked folder only now, so a list holding exactly this file
        // shows that the reading went there.
        writeBytes(folder + QStringLiteral("/x.mp3"), "x");
        w.click("Button1");
        QCOMPARE(w.listItems(), QStringList({folder + QStringLiteral("/x.mp3")}));
    }
}

// ---------------------------------------------------------------------------------------
// AusgabeDatei

void Form1Test::outputTarget_data() {
    QTest::addColumn<bool>("perLink");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("recorded");
    // The typed name and what is recorded of it, both relative to the window's folder. The folder
    // web is created in the test, the file in it is not.
    QTest::newRow("Eine Datei: the file") << false << "web/index.html"
                                          << "web/index.html";
    QTest::newRow("Eine Datei: typed without extension") << false << "web/index"
                                                         << "web/index.html";
    // An extension that was typed is kept: "html" is added only where there is none, and ".htm" is
    // not changed to it.
    QTest::newRow("Eine Datei: other extension kept") << false << "web/index.htm"
                                                      << "web/index.htm";
    // With a page per link the file name is dropped and the folder recorded, with a slash at its
    // end, which marks it as a folder.
    QTest::newRow("Pro Link: its folder") << true << "web/index.html"
                                          << "web/";
    QTest::newRow("Pro Link: typed without extension") << true << "web/index"
                                                       << "web/";
}

void Form1Test::outputTarget() {
    QFETCH(bool, perLink);
    QFETCH(QString, typed);
    QFETCH(QString, recorded);
    Window w;
    QDir(w.dir.path()).mkdir(QStringLiteral("web"));
    if (perLink)
        w.click("RadioButton2");
    w.chooseOutput(typed);

    const ScriptedDialogs::Request& request = w.dialogs.requests.at(0);
    QCOMPARE(request.kind, QStringLiteral("save"));
    QCOMPARE(request.folder, w.dir.path());
    QCOMPARE(request.filter, QStringLiteral("HTML-Datei (*.html);;Alle Dateien (*)"));
    QCOMPARE(request.suffix, QStringLiteral("html"));
    QCOMPARE(w.ws().state.OutputPath, linkwerk::app::pathFromQt(w.path(recorded)));
    QCOMPARE(w.get<QLabel>("Label6")->text(), w.path(recorded));
    // Choosing the output also moves the current folder there, in both modes.
    QCOMPARE(w.ws().currentDir, linkwerk::app::pathFromQt(w.path(QStringLiteral("web"))));
    // Choosing a target only records it; the file appears when the page is generated.
    QVERIFY(!QFile::exists(w.path(QStringLiteral("web/index.html"))));

    // The next dialog opens where the output now goes.
    w.click("Button3");
    // cleanPath() takes off the slash that the folder has in the per-link rows, so one expected
    // value fits all rows.
    QCOMPARE(QDir::cleanPath(w.dialogs.requests.at(1).folder), w.path(QStringLiteral("web")));
}

void Form1Test::outputTargetCancelKeepsIt() {
    Window w;
    w.chooseOutput(QStringLiteral("a.html"));
    // A copy, not the reference ws() returns, which would change along with the window and make
    // the comparisons below true whatever happened.
    const linkwerk::Workspace before = w.ws();
    w.click("Button3"); // no answer: cancelled
    QCOMPARE(w.ws().state.OutputPath, before.state.OutputPath);
    QCOMPARE(w.ws().currentDir, before.currentDir);
    QCOMPARE(w.get<QLabel>("Label6")->text(), w.path(QStringLiteral("a.html")));
}

// ---------------------------------------------------------------------------------------
// Template files

void Form1Test::templateDialogs_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("expected");
    // Written in the form dialogKey() produces: kind, title, filter and suffix. The last field of
    // an open dialog is empty, hence the "|" at the end.
    const QString open = QStringLiteral(
        "open|Wählen Sie eine Text oder Html Datei aus|Textdatei (*.txt);;Alle Dateien (*)|");
    // The save dialogs differ in their title only, which takes the place of %1.
    const QString saveAs = QStringLiteral("save|%1|Textdatei (*.txt);;Alle Dateien (*)|txt");
    const QString projects = QStringLiteral("Projektdatei (*.PRJ);;Alle (*)");
    QTest::newRow("SpeedButton1 open header") << "SpeedButton1" << open;
    QTest::newRow("SpeedButton3 open link template") << "SpeedButton3" << open;
    QTest::newRow("SpeedButton6 open footer") << "SpeedButton6" << open;
    QTest::newRow("SpeedButton2 save header")
        << "SpeedButton2" << saveAs.arg("Geben Sie einen Dateinamen ein");
    QTest::newRow("SpeedButton4 save link template")
        << "SpeedButton4" << saveAs.arg("Erstellen Sie eine Textdatei");
    QTest::newRow("SpeedButton5 save footer")
        << "SpeedButton5" << saveAs.arg("Erstellen Sie eine Textdatei");
    QTest::newRow("Projektspeichern1")
        << "Projektspeichern1"
        << "save|Geben Sie einen Dateinamen ein|" + projects + "|.PRJ";
    QTest::newRow("ProjektLaden1")
        << "ProjektLaden1"
        << "open|Wählen Sie eine Text oder Html Datei aus|" + projects + "|";
}

void Form1Test::templateDialogs() {
    QFETCH(QString, button);
    QFETCH(QString, expected);
    Window w;
    const QString before = w.editor("Memo1") + w.editor("Memo3") + w.editor("Memo2");
    // The table mixes tool buttons and menu entries, told apart by the prefix of their names.
    // get() ends the program when the type does not fit, so they cannot go through one call.
    if (button.startsWith(QStringLiteral("SpeedButton")))
        w.click(qPrintable(button));
    else
        w.trigger(qPrintable(button));
    QCOMPARE(w.dialogs.requests.size(), 1);
    QCOMPARE(dialogKey(w.dialogs.requests[0]), expected);
    QCOMPARE(w.dialogs.requests[0].folder, w.dir.path());
    // Cancelled: nothing changed, nothing shown, nothing written.
    QCOMPARE(w.editor("Memo1") + w.editor("Memo3") + w.editor("Memo2"), before);
    // The three paths joined are empty only if each of them is.
    QCOMPARE(w.ws().state.HeaderFile + w.ws().state.LinkFile + w.ws().state.FooterFile,
             std::string());
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Linkwerk"));
    QVERIFY(w.dialogs.boxes.isEmpty());
    QCOMPARE(QDir(w.dir.path()).entryList(QDir::Files), QStringList());
}

void Form1Test::templateRoundTrip_data() {
    QTest::addColumn<QString>("openButton");
    QTest::addColumn<QString>("saveButton");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("which"); // 0 header, 1 link template, 2 footer
    QTest::newRow("header") << "SpeedButton1"
                            << "SpeedButton2"
                            << "Memo1" << 0;
    QTest::newRow("link template") << "SpeedButton3"
                                   << "SpeedButton4"
                                   << "Memo3" << 1;
    QTest::newRow("footer") << "SpeedButton6"
                            << "SpeedButton5"
                            << "Memo2" << 2;
}

void Form1Test::templateRoundTrip() {
    QFETCH(QString, openButton);
    QFETCH(QString, saveButton);
    QFETCH(QString, memo);
    QFETCH(int, which);
    Window w;
    // Reads the remembered path afresh at each call, since it is compared after saving and again
    // after opening.
    const auto remembered = [&] {
        const auto& s = w.ws().state;
        return which == 0 ? s.HeaderFile : which == 1 ? s.LinkFile : s.FooterFile;
    };
    auto* edit = w.get<QPlainTextEdit>(qPrintable(memo));
    // Chosen for its bytes: "§" is A7, the dash 96, "ü" FC and "ß" DF in Windows-1252. The dash
    // lies in the range where that code page differs from Latin-1, and the tab and the line ends
    // have to survive as well.
    const QString text = QStringLiteral("<p>§ – Grüße</p>\n\tzweite Zeile\n");
    edit->setPlainText(text);

    w.answer({w.path(QStringLiteral("vorlage"))}); // typed without extension
    w.click(qPrintable(saveButton));
    const QString file = w.path(QStringLiteral("vorlage.txt"));
    QCOMPARE(remembered(), linkwerk::app::pathFromQt(file));
    QCOMPARE(readBytes(file), QByteArray("<p>\xA7 \x96 Gr\xFC\xDF"
                                         "e</p>\r\n\tzweite Zeile\r\n"));

    // Replaced, so that the old text can come back only from the file. setPlainText() leaves the
    // document unmodified, unlike typing or appending, and so the opening that follows asks
    // nothing about unsaved text.
    edit->setPlainText(QStringLiteral("anders\n"));
    w.answer({file});
    w.click(qPrintable(openButton));
    QCOMPARE(edit->toPlainText(), text);
    QCOMPARE(remembered(), linkwerk::app::pathFromQt(file));
    QVERIFY(w.dialogs.boxes.isEmpty());
    // The other editors are left alone.
    for (const char* other : {"Memo1", "Memo3", "Memo2"})
        if (memo != QLatin1String(other))
            QVERIFY(w.editor(other) != text);
}

void Form1Test::templateOpenFailureKeepsEditor() {
    Window w;
    writeBytes(w.path(QStringLiteral("gut.txt")), "gut\r\n");
    w.answer({w.path(QStringLiteral("gut.txt"))});
    w.click("SpeedButton3");
    // A file that opens well comes first: editor and remembered path now hold something that a
    // failure could spoil.
    QCOMPARE(w.editor("Memo3"), QStringLiteral("gut\n"));

    // A folder in place of the file, a file that is not there.
    QDir(w.dir.path()).mkdir(QStringLiteral("ordner.txt"));
    // Two answers for the two clicks: a folder that can be named like a file but not read as one,
    // and a path where nothing is.
    w.answer({w.path(QStringLiteral("ordner.txt")), w.path(QStringLiteral("fehlt.txt"))});
    w.click("SpeedButton3");
    w.click("SpeedButton3");
    QCOMPARE(w.dialogs.boxes.size(), 2);
    QCOMPARE(w.dialogs.boxes[0].kind, QStringLiteral("error"));
    QCOMPARE(w.dialogs.boxes[1].text.section(u'\n', 0, 0), QStringLiteral("Datei nicht gefunden."));
    QCOMPARE(w.editor("Memo3"), QStringLiteral("gut\n"));
    // The remembered file is still the one whose text is in the editor. If a failed attempt were
    // recorded, a project saved now would name a file that does not match.
    QCOMPARE(w.ws().state.LinkFile, linkwerk::app::pathFromQt(w.path(QStringLiteral("gut.txt"))));
}

// Opening one template refreshes that editor only: what was typed in the others, and
// their undo history, stay. A FIFO is refused at once instead of freezing the window.
void Form1Test::templateOpenLeavesTheOtherEditorsAlone() {
    Window w;
    auto* header = w.get<QPlainTextEdit>("Memo1");
    header->moveCursor(QTextCursor::End);
    // Typed through the cursor, so it enters the undo history. Arrow and tick have no place in
    // Windows-1252: if this editor were filled again from the page's bytes, they would come back
    // changed.
    header->textCursor().insertText(QStringLiteral("<p>→ ✓</p>"));
    const QString typed = w.editor("Memo1");
    QVERIFY(header->document()->isUndoAvailable());

    writeBytes(w.path(QStringLiteral("link.txt")), "<a>\xA7</a>\r\n");
    w.answer({w.path(QStringLiteral("link.txt"))});
    w.click("SpeedButton3");
    QCOMPARE(w.editor("Memo3"), QStringLiteral("<a>§</a>\n"));
    QCOMPARE(w.editor("Memo1"), typed);
    QVERIFY(header->document()->isUndoAvailable());

    // Opening a FIFO for reading normally waits until someone writes to it, which nobody does
    // here. If the window did not look at the kind of file first, this test would hang.
    QVERIFY(::mkfifo(QFile::encodeName(w.path(QStringLiteral("fifo.txt"))).constData(), 0600) == 0);
    w.answer({w.path(QStringLiteral("fifo.txt"))});
    w.click("SpeedButton6");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].text.section(u'\n', 0, 0),
             QStringLiteral("Keine gewöhnliche Datei, nur solche können gelesen werden."));
}

void Form1Test::templateSaveFailureRecordsPath() {
    Window w;
    writeBytes(w.path(QStringLiteral("datei")), "x");
    const QString impossible = w.path(QStringLiteral("datei/kopf.txt")); // under a regular file
    w.answer({impossible});
    w.click("SpeedButton2");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].text.section(u'\n', 0, 0),
             QStringLiteral("Ein Teil des Pfads ist kein Ordner."));
    // Unlike after a failed opening, the path is recorded although nothing was written.
    QCOMPARE(w.ws().state.HeaderFile, linkwerk::app::pathFromQt(impossible));
}

// Every byte but the line ends and Ctrl-Z goes into an editor and comes back out unchanged:
// no-break spaces, the C1 controls Windows-1252 leaves undefined, tabs.
void Form1Test::editorKeepsEveryByte() {
    Window w;
    // Three of the 255 values are left out, so 252 bytes make up the line. It is used twice, which
    // also puts line ends between and behind characters of every kind.
    QByteArray line;
    for (int byte = 1; byte < 256; ++byte)
        if (byte != '\n' && byte != '\r' && byte != 26)
            line.append(static_cast<char>(byte));
    const QByteArray bytes = line + "\r\n" + line + "\r\n";
    writeBytes(w.path(QStringLiteral("alle.txt")), bytes);
    // The first answer goes to the opening, the second to the saving, under another name so that
    // the original is not asked about.
    w.answer({w.path(QStringLiteral("alle.txt")), w.path(QStringLiteral("zurueck.txt"))});
    w.click("SpeedButton1");
    w.click("SpeedButton2");
    QVERIFY(w.dialogs.boxes.isEmpty());
    QCOMPARE(readBytes(w.path(QStringLiteral("zurueck.txt"))), bytes);

    // A UTF-8 template opened and saved unchanged stays UTF-8 under the Windows-1252
    // setting; once changed, it is written in Windows-1252, which holds its text.
    const QByteArray utf8 = "\xEF\xBB\xBF<p>\xC2\xA7 Gr\xC3\xBC\xC3\x9F"
                            "e</p>\r\n";
    writeBytes(w.path(QStringLiteral("utf8.txt")), utf8);
    w.answer({w.path(QStringLiteral("utf8.txt")), w.path(QStringLiteral("gleich.txt")),
              w.path(QStringLiteral("anders.txt"))});
    w.click("SpeedButton3");
    QCOMPARE(w.editor("Memo3"), QStringLiteral("<p>§ Grüße</p>\n"));
    w.click("SpeedButton4");
    // Down to the byte order mark, the copy equals the file that was opened, although the setting
    // says Windows-1252.
    QCOMPARE(readBytes(w.path(QStringLiteral("gleich.txt"))), utf8);
    w.get<QPlainTextEdit>("Memo3")->setPlainText(QStringLiteral("<p>§ Grüße!</p>\n"));
    w.click("SpeedButton4");
    // After the change the text is written in the set charset: no byte order mark, and one byte
    // each for "§", "ü" and "ß".
    QCOMPARE(readBytes(w.path(QStringLiteral("anders.txt"))), QByteArray("<p>\xA7 Gr\xFC\xDF"
                                                                         "e!</p>\r\n"));
    QVERIFY(w.dialogs.boxes.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Projects

// The switches set off in the window come back with the project.
void Form1Test::projectKeepsSwitchesOff() {
    Window w;
    w.click("CheckBoxDatvor");
    w.click("CheckBoxakt");
    w.answer({w.path(QStringLiteral("p.PRJ"))});
    w.trigger("Projektspeichern1");
    // The line lists the placeholders that are switched off: "§", the file's own name, for
    // CheckBoxakt and "#", the previous page, for CheckBoxDatvor.
    QVERIFY(readBytes(w.path(QStringLiteral("p.PRJ"))).contains("\r\nPlatzhalter=\xA7#\r\n"));

    Window other;
    // The second window starts with a different switch off. Loading must turn that one on again
    // too, so the project sets all five and does not just switch some off.
    other.click("CheckBoxnach");
    other.answer({w.path(QStringLiteral("p.PRJ"))});
    other.trigger("ProjektLaden1");
    const std::pair<const char*, bool> expected[] = {
        {"CheckBoxvor", true},     {"CheckBoxakt", false},    {"CheckBoxnach", true},
        {"CheckBoxDatvor", false}, {"CheckBoxDatnach", true},
    };
    for (const auto& [name, on] : expected)
        QVERIFY2(other.get<QCheckBox>(name)->isChecked() == on, name);
    QVERIFY(!other.ws().switches.akt && other.ws().switches.nach);
}

// "Optionen > Vorschaubilder …" sets what the project then stores; "Abbrechen" changes
// nothing.
void Form1Test::thumbnailSettingsGoIntoTheProject() {
    Window w;
    // No answer is set yet, so this is "Abbrechen", and the start value of 240 has to stay.
    w.trigger("Vorschaubilder1");
    QCOMPARE(w.ws().settings.thumbs.size, 240);
    w.dialogs.thumbAnswer = linkwerk::ThumbSettings{320, linkwerk::ThumbFormat::Webp, "klein"};
    w.trigger("Vorschaubilder1");
    QCOMPARE(w.dialogs.boxes.size(), 2);
    w.answer({w.path(QStringLiteral("p.PRJ"))});
    w.trigger("Projektspeichern1");
    // The three settings close the file, one to a line under their own names.
    QVERIFY(readBytes(w.path(QStringLiteral("p.PRJ")))
                .endsWith(
                    "\r\nVorschauGroesse=320\r\nVorschauFormat=WebP\r\nVorschauOrdner=klein\r\n"));

    Window other;
    other.answer({w.path(QStringLiteral("p.PRJ"))});
    other.trigger("ProjektLaden1");
    QCOMPARE(other.ws().settings.thumbs.size, 320);
    QCOMPARE(other.ws().settings.thumbs.format, linkwerk::ThumbFormat::Webp);
    QCOMPARE(other.ws().settings.thumbs.folder, std::string("klein"));
}

// "Optionen > Basisadresse …" sets what the project then stores; the real dialog refuses
// an address that is no full web address and takes a full one.
void Form1Test::baseUrlGoesIntoTheProject() {
    Window w;
    w.trigger("Basisadresse1");
    QCOMPARE(w.ws().settings.baseUrl, std::string());
    // With an answer set, the same menu entry now confirms, and the address reaches the settings
    // and then the project's last line.
    w.dialogs.baseUrlAnswer = "https://www.example.com/pod/";
    w.trigger("Basisadresse1");
    w.answer({w.path(QStringLiteral("p.PRJ"))});
    w.trigger("Projektspeichern1");
    QVERIFY(readBytes(w.path(QStringLiteral("p.PRJ")))
                .endsWith("\r\nBasisadresse=https://www.example.com/pod/\r\n"));
    Window other;
    other.answer({w.path(QStringLiteral("p.PRJ"))});
    other.trigger("ProjektLaden1");
    QCOMPARE(other.ws().settings.baseUrl, std::string("https://www.example.com/pod/"));

    other.dialogs.realBaseUrl = true;
    bool refused = false;
    // Queued before the trigger, because the real dialog runs its own event loop and the trigger
    // returns only once it is closed. The lambda runs inside that loop and works the dialog like a
    // user.
    QTimer::singleShot(0, other.form.get(), [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("EditBasisadresse"));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(edit != nullptr && box != nullptr);
        edit->setText(QStringLiteral("www.example.com/ohne-schema"));
        refused = !box->button(QDialogButtonBox::Ok)->isEnabled();
        // Spaces around the address, as they come along when pasting, are accepted and taken off:
        // the stored value below has none.
        edit->setText(QStringLiteral("  https://x.de/feed/ "));
        box->button(QDialogButtonBox::Ok)->click();
    });
    other.trigger("Basisadresse1");
    // Also proves that the lambda ran to that point, since the variable starts as false.
    QVERIFY(refused);
    QCOMPARE(other.ws().settings.baseUrl, std::string("https://x.de/feed/"));
}

void Form1Test::unsavedChangesAsk_data() {
    QTest::addColumn<QString>("changed"); // the editor typed into, if any
    QTest::addColumn<QString>("command"); // a button, a menu entry, or "preset"
    QTest::addColumn<bool>("asks");
    QTest::newRow("nothing changed: Projekt Laden") << ""
                                                    << "ProjektLaden1" << false;
    QTest::newRow("nothing changed: Ende") << ""
                                           << "Ende2" << false;
    QTest::newRow("header changed: Projekt Laden") << "Memo1"
                                                   << "ProjektLaden1" << true;
    QTest::newRow("footer changed: Vorlagen") << "Memo2"
                                              << "preset" << true;
    // Opening a file into the editor that was changed would drop its text, so this asks. The next
    // row opens into another editor, loses nothing and must stay quiet.
    QTest::newRow("link changed: open link template") << "Memo3"
                                                      << "SpeedButton3" << true;
    QTest::newRow("link changed: open footer") << "Memo3"
                                               << "SpeedButton6" << false;
    QTest::newRow("link changed: Ende") << "Memo3"
                                        << "Ende2" << true;
}

// A command that would drop an editor's unsaved text asks first; "Abbrechen" leaves
// everything as it was and the window open.
void Form1Test::unsavedChangesAsk() {
    QFETCH(QString, changed);
    QFETCH(QString, command);
    QFETCH(bool, asks);
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    // appendPlainText() counts as a change, as typing does. setPlainText() would not, and the
    // question would have nothing to ask about.
    if (!changed.isEmpty())
        w.get<QPlainTextEdit>(qPrintable(changed))->appendPlainText(QStringLiteral("neu"));
    // No save answer is queued, so a question is answered with "Abbrechen"; this text is what must
    // still be there afterwards.
    const QString texts = w.editor("Memo1") + w.editor("Memo3") + w.editor("Memo2");

    if (command == QLatin1String("preset"))
        w.get<QMenu>("Vorlagen1")->actions()[1]->trigger();
    else if (auto* action = w.form->findChild<QAction*>(command))
        action->trigger();
    else
        w.click(qPrintable(command));

    // Only the question about unsaved text is looked for, so other boxes a command may show do not
    // disturb the result.
    const bool asked = std::any_of(w.dialogs.boxes.begin(), w.dialogs.boxes.end(),
                                   [](const auto& box) { return box.kind == u"save?"; });
    QCOMPARE(asked, asks);
    if (!asks) {
        // Without a question the command goes through. Of the commands in the table only "Ende2"
        // closes the window.
        QCOMPARE(w.form->isVisible(), command != QLatin1String("Ende2"));
        return;
    }
    // The question names an editor by the title of the group around it, which is what a user can
    // see, so the object name is translated to that title here.
    const QString caption = w.get<QGroupBox>(changed == u"Memo1"   ? "GroupBox1"
                                             : changed == u"Memo3" ? "GroupBox2"
                                                                   : "GroupBox3")
                                ->title();
    QVERIFY2(w.dialogs.boxes.last().text.contains(u'„' + caption + u'“'),
             qPrintable(w.dialogs.boxes.last().text));
    // "Abbrechen" stops the command before it opens a file dialog of its own.
    QVERIFY(w.dialogs.requests.isEmpty());
    QCOMPARE(w.editor("Memo1") + w.editor("Memo3") + w.editor("Memo2"), texts);
    QVERIFY(w.form->isVisible());
}

// "Speichern" saves each changed editor through its save dialog before the command goes
// on (a cancelled dialog stops it); "Verwerfen" goes on; saved or undone, nothing asks.
void Form1Test::unsavedChangesSaveOrDiscard() {
    using linkwerk::app::SaveAnswer;
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    auto* header = w.get<QPlainTextEdit>("Memo1");
    auto* link = w.get<QPlainTextEdit>("Memo3");
    // Selecting everything and inserting replaces the text as typing over it would, so the
    // document counts as changed; setPlainText() would leave it unmodified.
    header->selectAll();
    header->insertPlainText(QStringLiteral("<kopf>")); // as typed
    link->appendPlainText(QStringLiteral("<br>"));

    // Vorlagen, "Speichern", the first dialog cancelled: nothing saved, no set applied.
    w.dialogs.saveAnswers = {SaveAnswer::Save};
    w.get<QMenu>("Vorlagen1")->actions()[1]->trigger();
    // Two editors are changed, but only the first save dialog came up. Cancelling it ends the
    // whole command and not just the saving of this one editor.
    QCOMPARE(w.dialogs.requests.size(), 1);
    QCOMPARE(w.editor("Memo1"), QStringLiteral("<kopf>"));

    // Ende, "Speichern": both saved, then the window closes.
    w.dialogs.saveAnswers = {SaveAnswer::Save};
    // In the order in which the editors are saved, header before link template. "kopf" has no
    // extension and becomes kopf.txt.
    w.answer({w.path(QStringLiteral("kopf")), w.path(QStringLiteral("link.txt"))});
    w.trigger("Ende2");
    // One request from the cancelled attempt and two from this one.
    QCOMPARE(w.dialogs.requests.size(), 3);
    QCOMPARE(w.dialogs.requests[1].title, QStringLiteral("Geben Sie einen Dateinamen ein"));
    QCOMPARE(w.dialogs.requests[2].title, QStringLiteral("Erstellen Sie eine Textdatei"));
    QCOMPARE(readBytes(w.path(QStringLiteral("kopf.txt"))), QByteArray("<kopf>\r\n"));
    QVERIFY(readBytes(w.path(QStringLiteral("link.txt"))).endsWith("<br>\r\n"));
    QVERIFY(!w.form->isVisible());

    // Saved, nothing asks; typed and undone, nothing asks either.
    w.form->show();
    const qsizetype boxes = w.dialogs.boxes.size();
    link->appendPlainText(QStringLiteral("x"));
    link->undo();
    // The dialog for opening a project gets no answer and is cancelled. Only the number of boxes
    // matters: an undone change needs no question.
    w.trigger("ProjektLaden1");
    QCOMPARE(w.dialogs.boxes.size(), boxes);

    // "Verwerfen": the set replaces the text.
    header->appendPlainText(QStringLiteral("mehr"));
    w.dialogs.saveAnswers = {SaveAnswer::Discard};
    w.get<QMenu>("Vorlagen1")->actions()[1]->trigger();
    QVERIFY(w.editor("Memo1").startsWith(QStringLiteral("<!DOCTYPE html>")));
}

// A project names the templates' files: Projekt Speichern offers to save a changed editor
// first ("Ja": its dialog, then the project's; "Nein": the project alone).
void Form1Test::projectSaveOffersToSaveTemplates() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w.get<QPlainTextEdit>("Memo3")->appendPlainText(QStringLiteral("<br>"));

    w.dialogs.questionAnswers = {false};
    // One answer only, for the project itself. If the template's dialog came as well, it would
    // take this path and the project would get none.
    w.answer({w.path(QStringLiteral("a.PRJ"))});
    w.trigger("Projektspeichern1");
    QCOMPARE(w.dialogs.boxes.last().kind, QStringLiteral("question"));
    QVERIFY2(
        w.dialogs.boxes.last().text.contains(u'„' + w.get<QGroupBox>("GroupBox2")->title() + u'“'),
        qPrintable(w.dialogs.boxes.last().text));
    // "Nein" leads straight to the project's dialog and still saves the project.
    QCOMPARE(w.dialogs.requests.size(), 1);
    QVERIFY(QFile::exists(w.path(QStringLiteral("a.PRJ"))));

    w.dialogs.questionAnswers = {true};
    w.answer({w.path(QStringLiteral("link.txt")), w.path(QStringLiteral("b.PRJ"))});
    w.trigger("Projektspeichern1");
    // One request from before and two new ones: first the template, then the project. The order
    // matters, since the project can name link.txt only once the template has been saved there.
    QCOMPARE(w.dialogs.requests.size(), 3);
    QCOMPARE(w.dialogs.requests[1].title, QStringLiteral("Erstellen Sie eine Textdatei"));
    QVERIFY(readBytes(w.path(QStringLiteral("link.txt"))).endsWith("<br>\r\n"));
    QVERIFY(readBytes(w.path(QStringLiteral("b.PRJ"))).contains("link.txt"));

    // Saved now: nothing asks.
    const qsizetype boxes = w.dialogs.boxes.size();
    w.answer({w.path(QStringLiteral("c.PRJ"))});
    w.trigger("Projektspeichern1");
    QCOMPARE(w.dialogs.boxes.size(), boxes);
    QVERIFY(QFile::exists(w.path(QStringLiteral("c.PRJ"))));
}

void Form1Test::saveDialogsAskBeforeReplacing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file"); // what the dialog's answer "da" names
    QTest::newRow("AusgabeDatei") << "Button3"
                                  << "da.html";
    QTest::newRow("Projekt Speichern") << "Projektspeichern1"
                                       << "da.PRJ";
    QTest::newRow("header") << "SpeedButton2"
                            << "da.txt";
    QTest::newRow("footer") << "SpeedButton5"
                            << "da.txt";
}

// A save dialog's file that is there already is replaced only after "Ja"; "Nein" opens
// the dialog again.
void Form1Test::saveDialogsAskBeforeReplacing() {
    QFETCH(QString, command);
    QFETCH(QString, file);
    Window w;
    // "alt" marks the existing file, so any replacement shows in its bytes.
    writeBytes(w.path(file), "alt");
    const auto run = [&] {
        if (auto* action = w.form->findChild<QAction*>(command))
            action->trigger();
        else
            w.click(qPrintable(command));
    };
    // Typed without an extension, while the existing file has one. The window must look for the
    // completed name; asking only about "da" would find nothing and replace the file without a
    // word.
    const QString typed = w.path(QStringLiteral("da"));

    w.answer({typed}); // "Nein", then the dialog again, cancelled
    run();
    // The second request finds the queue empty and is cancelled, which ends the command. Without
    // that, "Nein" and the dialog would take turns for ever.
    QCOMPARE(w.dialogs.requests.size(), 2);
    QCOMPARE(w.dialogs.requests[1].folder, w.dir.path());
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].kind, QStringLiteral("question"));
    QVERIFY(w.dialogs.boxes[0].text.contains(w.path(file)));
    QCOMPARE(readBytes(w.path(file)), QByteArray("alt"));

    w.dialogs.questionAnswers << true;
    w.answer({typed});
    run();
    QCOMPARE(w.dialogs.boxes.size(), 2);
    // Choosing an output file writes nothing, so for Button3 the recorded path is the only thing
    // to check; the other commands write at once and must have replaced "alt".
    if (command == u"Button3")
        QCOMPARE(w.ws().state.OutputPath, linkwerk::app::pathFromQt(w.path(file)));
    else
        QVERIFY(readBytes(w.path(file)) != "alt");
    // A new name asks nothing.
    w.answer({w.path(QStringLiteral("neu"))});
    run();
    QCOMPARE(w.dialogs.boxes.size(), 2);
}

void Form1Test::projectRoundTrip() {
    // Each setting is moved away from its start value, so a second window that shows it can have
    // it only from the project.
    Window w;
    QDir(w.dir.path()).mkdir(QStringLiteral("quelle"));
    QDir(w.dir.path()).mkdir(QStringLiteral("web"));
    const QString source = w.path(QStringLiteral("quelle"));
    auto* tree = w.get<QTreeView>("DirectoryListBox1");
    tree->setCurrentIndex(qobject_cast<FolderTreeModel*>(tree->model())->indexOf(source));
    w.click("RadioButton2");
    w.chooseOutput(QStringLiteral("web/x.html"));
    w.get<QLineEdit>("EditHomeUrl")->setText(QStringLiteral("https://grüße.example/"));
    w.get<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("KOPF\n"));
    w.get<QPlainTextEdit>("Memo3")->setPlainText(QStringLiteral("<a href=\"#\">§</a>\n"));
    w.get<QPlainTextEdit>("Memo2")->setPlainText(QStringLiteral("ENDE\n"));
    w.trigger("UTF81");
    w.trigger("AlleZeichen1");
    w.get<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("*.mp3;!*live*"));
    w.trigger("Unterordner1");
    w.trigger("SortNatuerlich1");
    // Queued for the three template buttons and the project, in the order in which they are
    // clicked below.
    w.answer({w.path("kopf.txt"), w.path("link.txt"), w.path("ende.txt"), w.path("projekt")});
    w.click("SpeedButton2");
    w.click("SpeedButton4");
    w.click("SpeedButton5");
    w.trigger("Projektspeichern1");
    const QString project = w.path(QStringLiteral("projekt.PRJ"));
    QVERIFY(QFile::exists(project));
    // A copy, because w goes on living and its workspace could change.
    const linkwerk::Workspace saved = w.ws();

    // A second window, started elsewhere, opens it.
    Window other;
    other.answer({project});
    other.trigger("ProjektLaden1");
    QVERIFY(other.dialogs.boxes.isEmpty());
    QCOMPARE(other.form->windowTitle(), QStringLiteral("Linkwerk ") + project);
    const auto& got = other.ws();
    QCOMPARE(got.state.SourceDir, saved.state.SourceDir);
    QCOMPARE(got.treeFolder, saved.state.SourceDir);
    // The per-link target is a folder and has to keep its slash through saving and loading.
    QCOMPARE(got.state.OutputPath, linkwerk::app::pathFromQt(w.path(QStringLiteral("web/"))));
    QCOMPARE(got.state.HeaderFile, saved.state.HeaderFile);
    QCOMPARE(got.state.LinkFile, saved.state.LinkFile);
    QCOMPARE(got.state.FooterFile, saved.state.FooterFile);
    QCOMPARE(other.get<QLabel>("Label6")->text(), w.path(QStringLiteral("web/")));
    QCOMPARE(other.get<QLineEdit>("EditHomeUrl")->text(), QStringLiteral("https://grüße.example/"));
    QVERIFY(other.get<QRadioButton>("RadioButton2")->isChecked());
    QVERIFY(!other.get<QRadioButton>("RadioButton1")->isChecked());
    QVERIFY(other.get<QAction>("UTF81")->isChecked());
    QVERIFY(other.get<QAction>("AlleZeichen1")->isChecked());
    // The settings beyond the fixed lines, each under its name. "Absteigend" was left at its start
    // value and does not appear, and the second window shows it unticked.
    QVERIFY(readBytes(project).endsWith("\r\nZeichensatz=UTF-8\r\nNamenKodieren=1\r\n"
                                        "Muster=*.mp3;!*live*\r\nUnterordner=1\r\n"
                                        "Sortierung=Natuerlich\r\n"));
    QCOMPARE(other.get<QComboBox>("ComboBox1")->currentText(), QStringLiteral("*.mp3;!*live*"));
    QVERIFY(other.get<QAction>("Unterordner1")->isChecked());
    QVERIFY(other.get<QAction>("SortNatuerlich1")->isChecked());
    QVERIFY(!other.get<QAction>("Absteigend1")->isChecked());
    for (const char* memo : {"Memo1", "Memo3", "Memo2"})
        QCOMPARE(other.editor(memo), w.editor(memo));
    auto* otherTree = other.get<QTreeView>("DirectoryListBox1");
    QCOMPARE(
        qobject_cast<FolderTreeModel*>(otherTree->model())->folderOf(otherTree->currentIndex()),
        source);
    // Opening a project reads no list.
    QVERIFY(!got.state.FilesRead);
    QCOMPARE(other.statusText(), QStringLiteral("Status"));
}

void Form1Test::projectUnknownValueInStatusLine() {
    // A value this version does not know is named, and the start value holds.
    Window w;
    // Switched on beforehand, so that the start value taken for the faulty line can be seen: had
    // the line merely been ignored, the tick would stay.
    w.trigger("Absteigend1");
    writeBytes(w.path(QStringLiteral("neu.PRJ")),
               "\r\n\r\n\r\n\r\n\r\n\r\n1\r\nSortierung=natural\r\nAbsteigend=ja\r\n");
    w.form->openProject(w.path(QStringLiteral("neu.PRJ")));
    QVERIFY(w.dialogs.boxes.isEmpty());
    QCOMPARE(w.statusText(),
             QStringLiteral("Zeile 8 des Projekts: „natural“ ist kein Wert für Sortierung; es "
                            "gilt der Startwert „Name“; Zeile 9 des Projekts: „ja“ ist kein "
                            "Wert für Absteigend; es gilt der Startwert „0“."));
    QVERIFY(w.get<QAction>("SortName1")->isChecked());
    QVERIFY(!w.get<QAction>("Absteigend1")->isChecked());
}

void Form1Test::projectFromCommandLine() {
    // A project with relative lines, named relative to the working directory as a shell
    // passes it; the lines count from the project's folder, as after "Projekt Laden".
    Window w;
    QVERIFY(QDir(w.dir.path()).mkpath(QStringLiteral("site/musik")));
    writeBytes(w.path(QStringLiteral("site/kopf.txt")), "KOPF\r\n");
    writeBytes(w.path(QStringLiteral("site/link.txt")), "LINK\r\n");
    writeBytes(w.path(QStringLiteral("site/ende.txt")), "ENDE\r\n");
    writeBytes(
        w.path(QStringLiteral("site/rel.PRJ")),
        "musik\r\n../out.html\r\n../kopf.txt\r\n../link.txt\r\n../ende.txt\r\nHOME\r\n2\r\n");
    const QString working = QDir::currentPath();
    // The folder from which a relative name on the command line counts. It is put back right after
    // the call, before any check could leave the function.
    QDir::setCurrent(w.dir.path());
    w.form->openProject(QStringLiteral("site/rel.PRJ"));
    QDir::setCurrent(working);

    QVERIFY(w.dialogs.requests.isEmpty());
    QVERIFY(w.dialogs.boxes.isEmpty());
    // The title shows the full path although the project was named relative to the working
    // directory, which may be another one later.
    QCOMPARE(w.form->windowTitle(),
             QStringLiteral("Linkwerk ") + w.path(QStringLiteral("site/rel.PRJ")));
    const auto& got = w.ws();
    QCOMPARE(got.treeFolder, linkwerk::app::pathFromQt(w.path(QStringLiteral("site/musik"))));
    // The output line is kept as it was written, while the source folder has been made absolute.
    QCOMPARE(got.state.OutputPath, std::string("../out.html"));
    QCOMPARE(got.header, std::string("KOPF\r\n"));
    QCOMPARE(got.linkTemplate, std::string("LINK\r\n"));
    QCOMPARE(got.footer, std::string("ENDE\r\n"));
    QCOMPARE(w.get<QLineEdit>("EditHomeUrl")->text(), QStringLiteral("HOME"));
    QVERIFY(w.get<QRadioButton>("RadioButton2")->isChecked());

    // One that cannot be read: the error box, and the title stays.
    Window other;
    other.form->openProject(other.path(QStringLiteral("nix.PRJ")));
    // A project from the command line that cannot be read is reported in a box like one chosen in
    // the dialog; the window stays usable.
    QCOMPARE(other.dialogs.boxes.size(), 1);
    QCOMPARE(other.dialogs.boxes[0].kind, QStringLiteral("error"));
    QVERIFY2(other.dialogs.boxes[0].text.startsWith(QStringLiteral("Datei nicht gefunden.")),
             qPrintable(other.dialogs.boxes[0].text));
    QCOMPARE(other.form->windowTitle(), QStringLiteral("Linkwerk"));
}

void Form1Test::projectCancelChangesNothing() {
    Window w;
    // setPlainText() leaves the document unmodified, so loading asks nothing about unsaved text
    // and goes straight to its dialog, which is what this test cancels.
    w.get<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("mein Kopf\n"));
    const linkwerk::Workspace before = w.ws();
    w.trigger("ProjektLaden1"); // no answer: cancelled
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Linkwerk"));
    QCOMPARE(w.editor("Memo1"), QStringLiteral("mein Kopf\n"));
    QCOMPARE(w.ws().state.OutputPath, before.state.OutputPath);
    QCOMPARE(w.ws().state.SourceDir, before.state.SourceDir);
    QCOMPARE(w.ws().state.HeaderFile, before.state.HeaderFile);
    QVERIFY(w.dialogs.boxes.isEmpty());
}

void Form1Test::projectFailedLoadKeepsWhatCameBefore() {
    Window w;
    QDir(w.dir.path()).mkdir(QStringLiteral("quelle"));
    writeBytes(w.path("kopf.txt"), "NEUER KOPF\r\n");
    // Seven lines: source folder, output, header file, a link template that does not exist, footer
    // file, home address and kind of output. The third can be read and the fourth cannot, so
    // loading stops halfway.
    const QByteArray project = w.path("quelle").toUtf8() + "\r\n" + w.path("ziel.html").toUtf8() +
                               "\r\n" + w.path("kopf.txt").toUtf8() + "\r\n" +
                               w.path("fehlt.txt").toUtf8() + "\r\n" + w.path("ende.txt").toUtf8() +
                               "\r\nhome\r\n2\r\n";
    writeBytes(w.path("p.PRJ"), project);
    const QString footer = w.editor("Memo2");
    const QString link = w.editor("Memo3");

    w.answer({w.path("p.PRJ")});
    w.trigger("ProjektLaden1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].text.section(u'\n', 0, 0), QStringLiteral("Datei nicht gefunden."));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Linkwerk"));
    // Lines 1 to 3 are applied and shown, line 4 failed, the rest never came.
    QCOMPARE(w.ws().state.SourceDir, linkwerk::app::pathFromQt(w.path("quelle")));
    QCOMPARE(w.get<QLabel>("Label6")->text(), w.path("ziel.html"));
    QCOMPARE(w.editor("Memo1"), QStringLiteral("NEUER KOPF\n"));
    QCOMPARE(w.editor("Memo3"), link);
    QCOMPARE(w.editor("Memo2"), footer);
    QVERIFY(w.get<QRadioButton>("RadioButton1")->isChecked());
    QVERIFY(w.get<QLineEdit>("EditHomeUrl")->text() != QStringLiteral("home"));

    // The tree followed line 1: "Einlesen" reads that folder.
    writeBytes(w.path("quelle/q.mp3"), "x");
    w.click("Button1");
    QCOMPARE(w.listItems(), QStringList({w.path("quelle/q.mp3")}));
}

// ---------------------------------------------------------------------------------------
// Info, Hilfe, Ende, progress

void Form1Test::infoHelpAndEnd() {
    Window w;
    w.form->show();
    w.trigger("Info1");
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].kind, QStringLiteral("information"));
    QCOMPARE(w.dialogs.boxes[0].caption, QStringLiteral("Information"));
    QVERIFY(w.dialogs.boxes[0].text.startsWith(QStringLiteral("Linkwerk\nV 0.1.1.1\n")));
    // No address that leads nowhere.
    QVERIFY(!w.dialogs.boxes[0].text.contains(QStringLiteral("http")));
    // The entry with the banner answers the mouse and the keyboard like any other.
    auto* about = w.get<QMenu>("About1");
    auto* entry = about->findChild<QWidget*>(QStringLiteral("Info1Entry"));
    QVERIFY(entry != nullptr);
    // The banner is read when the menu first opens, and the menu makes room for it.
    const auto banner = [entry] {
        // An entry may hold several labels, so the first one with a picture counts. Without any,
        // an invalid QSize comes back, which equals the QSize() compared before the menu has
        // opened.
        for (auto* label : entry->findChildren<QLabel*>())
            if (!label->pixmap().isNull())
                return label->pixmap().size();
        return QSize();
    };
    QCOMPARE(banner(), QSize());
    about->popup(w.form->geometry().center());
    QTRY_VERIFY(about->isVisible());
    QCOMPARE(banner(), QSize(315, 60));
    // The space the menu has set aside is checked as well as the widget's own height, since a
    // banner larger than its entry would cover the one below.
    QVERIFY(about->actionGeometry(w.get<QAction>("Info1")).height() >= 60);
    QVERIFY(entry->height() >= 60);
    about->hide();
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClick(entry, Qt::Key_Return);
    // One box from the trigger at the start, one from the click and one from the key.
    QCOMPARE(w.dialogs.boxes.size(), 3);
    // Emptied, so that the last check of this test sees only what "Hilfe" and "Ende" bring up.
    w.dialogs.boxes.clear();

    w.trigger("Hilfe1");
    auto* help = w.form->findChild<linkwerk::app::HelpWindow*>();
    QVERIFY(help != nullptr);
    QVERIFY(help->isVisible());
    QVERIFY(help->isWindow());
    QCOMPARE(help->browser()->source().fileName(), QStringLiteral("index.html"));
    QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("Inhalt")));
    // Asking again comes back to the table of contents in the same window.
    help->browser()->setSource(
        help->browser()->source().resolved(QUrl(QStringLiteral("befehle.html"))));
    w.trigger("Hilfe1");
    // Still one help window: the second call has used the first again, and it now shows the table
    // of contents instead of the page it had been led to.
    QCOMPARE(w.form->findChildren<linkwerk::app::HelpWindow*>().size(), 1);
    QCOMPARE(help->browser()->source().fileName(), QStringLiteral("index.html"));

    w.trigger("Ende2");
    QVERIFY(!w.form->isVisible());
    QVERIFY(w.dialogs.boxes.isEmpty()); // nothing asked on the way out
}

void Form1Test::helpPagesLinkToExistingPages() {
    // The pages come from the resources built into the program, so what is checked is what a user
    // gets.
    const QDir help(QStringLiteral(":/help"));
    // The first group takes the target up to a quote, "#" or ":". Links within a page start with
    // "#" and addresses with a scheme contain a colon, so both fall through; for "befehle.html#x"
    // the page alone is captured.
    const QRegularExpression link(
        QStringLiteral("<(?:a|img|link)\\s[^>]*(?:href|src)=\"([^\"#:]+)(#[^\"]*)?\""));
    int links = 0;
    for (const QString& page : help.entryList({QStringLiteral("*.html")})) {
        QFile file(help.filePath(page));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto match = link.globalMatch(html); match.hasNext(); ++links) {
            const QString target = match.next().captured(1);
            QVERIFY2(help.exists(target), qPrintable(page + u' ' + target));
        }
    }
    // Without this, an expression that matches nothing or an empty help folder would pass the loop
    // unseen.
    QVERIFY(links > 20);
    QCOMPARE(linkwerk::app::helpLocation().fileName(), QStringLiteral("index.html"));
}

void Form1Test::progressCancel() {
    QWidget parent;
    // Cancelling is possible only once the dialog exists; it is a child of the given parent, where
    // the test finds it.
    linkwerk::app::ProgressRun run(&parent, QStringLiteral("Arbeit"));
    // The callback gets the number done and the total, and its answer tells the work whether to go
    // on: true to continue, false to stop.
    const linkwerk::Progress progress = run.callback();
    QVERIFY(progress(1, 10));
    QVERIFY(progress(2, 0)); // total not known yet
    parent.findChild<QProgressDialog*>()->cancel();
    // Once cancelled, the next report is refused, and cancelled() says afterwards why the work
    // ended early.
    QVERIFY(!progress(3, 10));
    QVERIFY(run.cancelled());
}

// "Generieren" of a page with photo facts and thumbnails: the dialog names each step as it
// runs, its bar counting that step's files.
void Form1Test::progressNamesEachStep() {
    Window w;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        // 40 pixels wide, which is what {Breite} has to give on the page at the end.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(w.path(QLatin1String(name))));
    }
    w.get<QComboBox>("ComboBox1")->setEditText(QStringLiteral("*.png"));
    w.click("Button1");
    w.trigger("Felder1");
    w.get<QPlainTextEdit>("Memo3")->setPlainText(
        QStringLiteral("<img src=\"{Vorschaubild}\" alt=\"{Breite}\">\n"));
    w.chooseOutput(QStringLiteral("galerie.html"));
    // The dialog's text each time the run lets events through.
    QStringList shown;
    // With an interval of 0 the timer fires whenever events are processed. The click blocks the
    // test until the run has ended, so this is its only way to look at the dialog in between.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // A text is noted only when it differs from the last one, so three steps give three
        // entries however often the timer fires. The dialog is looked up each time because it
        // comes and goes with the run.
        if (auto* dialog = w.form->findChild<QProgressDialog*>();
            dialog != nullptr && (shown.isEmpty() || shown.last() != dialog->labelText()))
            shown << dialog->labelText();
    });
    watch.start();
    w.click("BitBtn1");
    // Stopped before the checks, as its lambda uses variables of this function.
    watch.stop();
    QCOMPARE(shown, QStringList({"Angaben werden gelesen …", "Vorschaubilder werden erstellt …",
                                 "Seiten werden geschrieben …"}));
    QVERIFY2(w.statusText().contains(QStringLiteral("3 Vorschaubild(er) erstellt")),
             qPrintable(w.statusText()));
    QVERIFY(readBytes(w.path(QStringLiteral("galerie.html"))).contains("alt=\"40\""));
}

// The editors' menu offers every field word and puts the chosen one at the cursor.
void Form1Test::editorMenuInsertsEveryField() {
    Window w;
    auto* memo = w.get<QPlainTextEdit>("Memo3");
    memo->setPlainText(QStringLiteral("<a href=\"\">"));
    QTextCursor cursor = memo->textCursor();
    // Nine characters, <a href=" in full, lie before this position, so the field word has to land
    // between the two quotes.
    cursor.setPosition(9);
    memo->setTextCursor(cursor);
    QStringList offered;
    // Queued before the menu is asked for, because the menu keeps control until it closes. The
    // lambda finds it open, reads its entries, chooses one and closes it.
    QTimer::singleShot(0, w.form.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        auto* words = menu->findChild<QMenu*>(QStringLiteral("FeldEinfuegen1"));
        QVERIFY(words != nullptr);
        for (QAction* entry : words->actions()) {
            // What follows a tab in an entry's text is shown at its right edge and does not belong
            // to the word.
            offered << entry->text().section(u'\t', 0, 0);
            if (offered.last() == QStringLiteral("{Seite}"))
                entry->trigger();
        }
        menu->close();
    });
    emit memo->customContextMenuRequested(QPoint(5, 5));
    QStringList words;
    // The expected words come from the program's own table, so a field added there must turn up in
    // the menu too, in the same order. Length and data are passed together, as the text need not
    // end in a zero byte.
    for (const auto& word : linkwerk::fields::words())
        words << QLatin1Char('{') + QString::fromUtf8(word.german.data(), word.german.size()) +
                     QLatin1Char('}');
    QCOMPARE(offered, words);
    QVERIFY(offered.contains(QStringLiteral("{Seite}")));
    QCOMPARE(w.editor("Memo3"), QStringLiteral("<a href=\"{Seite}\">"));
}

// A downloaded project naming a file outside its folder as its header: one question names
// it; "Nein" leaves everything as it was, "Ja" loads and is remembered for these bytes.
// A project the window saved never asks, though its paths lie elsewhere.
void Form1Test::projectFromElsewhereAsksOnce() {
    Window w;
    QVERIFY(QDir(w.dir.path()).mkpath(QStringLiteral("dl")));
    writeBytes(w.path(QStringLiteral("geheim.txt")), "GEHEIM\r\n");
    const QString project = w.path(QStringLiteral("dl/p.PRJ"));
    // The source folder line is empty, so the header line counts from the project's own folder:
    // dl/../geheim.txt is the file beside dl and thus outside it.
    writeBytes(project, "\r\nout.html\r\n../geheim.txt\r\n\r\n\r\nH\r\n2\r\n");
    const QString header = w.editor("Memo1");

    w.dialogs.questionAnswers = {false};
    w.form->openProject(project);
    QCOMPARE(w.dialogs.boxes.size(), 1);
    QCOMPARE(w.dialogs.boxes[0].kind, QStringLiteral("question"));
    QVERIFY2(w.dialogs.boxes[0].text.contains(QStringLiteral("Zeile 3 (Datei des HTML-Kopfs): ") +
                                              w.path(QStringLiteral("geheim.txt"))),
             qPrintable(w.dialogs.boxes[0].text));
    QCOMPARE(w.editor("Memo1"), header);
    QVERIFY(w.get<QRadioButton>("RadioButton1")->isChecked());
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Linkwerk"));
    QVERIFY2(w.statusText().contains(QStringLiteral("nicht geladen")), qPrintable(w.statusText()));

    w.dialogs.questionAnswers = {true};
    w.form->openProject(project);
    QCOMPARE(w.dialogs.boxes.size(), 2);
    QCOMPARE(w.editor("Memo1"), QStringLiteral("GEHEIM\n"));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Linkwerk ") + project);
    w.form->openProject(project);
    // The same project a third time, with no answer queued. A question would add a box and be
    // declined, so the unchanged count shows that the consent is remembered.
    QCOMPARE(w.dialogs.boxes.size(), 2);

    // Saved by the window: its output target (the start folder) and header lie elsewhere.
    w.answer({w.path(QStringLiteral("dl/eigen"))});
    // The project saved here names files outside dl as well, but the window that wrote it has
    // already noted it as accepted.
    w.trigger("Projektspeichern1");
    // A fresh window knows nothing from the first one, so what it goes by must have been stored,
    // here in the configuration folder set up by initTestCase().
    Window other;
    other.form->openProject(w.path(QStringLiteral("dl/eigen.PRJ")));
    QVERIFY(other.dialogs.boxes.isEmpty());
    QCOMPARE(other.editor("Memo1"), QStringLiteral("GEHEIM\n"));
}

// The same question as the real QMessageBox shows it, answered "Ja" by its button.
void Form1Test::projectQuestionThroughTheRealBox() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dl")));
    writeBytes(dir.filePath(QStringLiteral("geheim.txt")), "GEHEIM\r\n");
    const QString project = dir.filePath(QStringLiteral("dl/p.PRJ"));
    writeBytes(project, "\r\nout.html\r\n../geheim.txt\r\n\r\n\r\nH\r\n1\r\n");
    // The program's own dialogs instead of the scripted ones, so real boxes open and have to be
    // answered through their buttons.
    linkwerk::app::QtDialogs real;
    FormOptions options;
    options.startFolder = linkwerk::app::pathFromQt(dir.path());
    options.volumes = {QStringLiteral("/")};
    TForm1 form(real, options);
    form.show();

    QString asked, buttons;
    int boxes = 0;
    QTimer poll;
    // openProject() does not return while the box is open, but the box's event loop keeps timers
    // running. The timer looks for an active box every 20 milliseconds and does nothing until
    // there is one.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        ++boxes;
        asked = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons += b->text() + u'|';
        // Checked before the click: a user who just presses Enter must decline.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        box->button(QMessageBox::Yes)->click();
    });
    poll.start(20);
    form.openProject(project);
    poll.stop();
    // The timer goes on after the click, so a second box would have been answered and counted too.
    QCOMPARE(boxes, 1);
    QVERIFY2(asked.contains(dir.filePath(QStringLiteral("geheim.txt"))), qPrintable(asked));
    QVERIFY2(buttons.contains(QStringLiteral("Ja|")) && buttons.contains(QStringLiteral("Nein|")),
             qPrintable(buttons));
    QCOMPARE(form.workspace().header, std::string("GEHEIM\r\n"));
}

// "Optionen > Gleichzeitige Arbeiten …" asks in a real box: it starts at the bound in
// force, takes a number from 1 on, and "Abbrechen" keeps the old one.
void Form1Test::jobsAreAskedInARealBox() {
    Window w;
    // Read from the program instead of written as a number, because the start value depends on the
    // machine; it has to equal workerCount().
    const unsigned before = linkwerk::jobs();
    QCOMPARE(before, linkwerk::workerCount());
    // Answers one real box and returns what it showed: title, value, least value and the caption
    // of its cancel button. These are read before the new value is set, so the returned number is
    // the one the box opened with.
    const auto answer = [&](int value, bool accept) {
        QString shown;
        QTimer::singleShot(0, w.form.get(), [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            QVERIFY(box != nullptr);
            shown = box->windowTitle() + u'|' + QString::number(box->intValue()) + u'|' +
                    QString::number(box->intMinimum()) + u'|' + box->cancelButtonText();
            box->setIntValue(value);
            // Accepting or rejecting closes the box, and only then does the trigger below return,
            // with shown filled in.
            accept ? box->accept() : box->reject();
        });
        w.trigger("GleichzeitigeArbeiten1");
        return shown;
    };
    QCOMPARE(answer(1, true), QStringLiteral("Gleichzeitige Arbeiten|%1|1|Abbrechen").arg(before));
    QCOMPARE(linkwerk::jobs(), 1u);
    // The box now opens at 1, the value just accepted. The 3 is entered but rejected, so the bound
    // must still be 1 afterwards.
    QCOMPARE(answer(3, false), QStringLiteral("Gleichzeitige Arbeiten|1|1|Abbrechen"));
    QCOMPARE(linkwerk::jobs(), 1u);
    // The bound belongs to the process and not to the window; left at 1, it would hold for
    // whatever runs after this test.
    linkwerk::setJobs(0);
}

// Supplies main() with a QApplication and runs the class's slots. The include after it brings in
// the meta object code, which has to be compiled here because the class is declared in this source
// file and not in a header.
QTEST_MAIN(Form1Test)
#include "form1_test.moc"
