// SPDX-License-Identifier: GPL-3.0-or-later
// The window as today's desktop meets it: questions in real message boxes answered by
// their buttons, a size that no text changes, the desktop's fonts and colours, names for
// screen readers, and pages written where the user looked last.
#include "app/Unit1.h"
#include "app/crossing.h"
#include "app/dialogs.h"
#include "app/elidedlabel.h"
#include "app/foldertree.h"
#include "app/helpwindow.h"
#include "app/previewwindow.h"

#include "core/state.h"
#include "deepfolders.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

using linkwerk::app::Dialogs;
using linkwerk::app::FormOptions;
using linkwerk::app::TForm1;

namespace {

// The real question boxes of the program; file dialogs answer from a queue (none left:
// Cancel).
class RealBoxes final : public Dialogs {
public:
    QStringList answers;
    QStringList asked; // the folders the file dialogs opened in
    linkwerk::app::QtDialogs real;

    QString getOpenFileName(QWidget*, const QString&, const QString& folder,
                            const QString&) override {
        asked << folder;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QString getSaveFileName(QWidget*, const QString&, const QString& folder, const QString&,
                            const QString&) override {
        asked << folder;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList labels; // the labels of save dialogs that have one
    QString getSaveFileNameFor(QWidget* parent, const QString& title, const QString& folder,
                               const QString& filter, const QString& suffix,
                               const QString& label) override {
        labels << title + u'|' + label;
        return getSaveFileName(parent, title, folder, filter, suffix);
    }
    // Boxes that only tell something are recorded: these tests look at questions.
    QStringList told;
    void information(QWidget*, const QString&, const QString& text) override { told << text; }
    void error(QWidget*, const QString&, const QString& text) override { told << text; }
    bool question(QWidget* parent, const QString& caption, const QString& text) override {
        return real.question(parent, caption, text);
    }
    linkwerk::app::SaveAnswer askToSave(QWidget* parent, const QString& caption,
                                        const QString& text) override {
        return real.askToSave(parent, caption, text);
    }
    bool openUrl(const QUrl&, std::function<void()>) override { return true; }
};

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct Window {
    QTemporaryDir dir;
    RealBoxes dialogs;
    std::unique_ptr<TForm1> form;

    explicit Window(const QString& settingsFile = {}) {
        FormOptions options;
        options.settingsFile = settingsFile;
        options.startFolder = linkwerk::app::pathFromQt(dir.path());
        options.volumes = {QStringLiteral("/")};
        options.errorCaption = QStringLiteral("Linkwerk");
        form = std::make_unique<TForm1>(dialogs, options);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    template <class T> T* get(const char* name) const {
        T* child = form->findChild<T*>(QLatin1String(name));
        if (child == nullptr)
            qFatal("no control %s", name);
        return child;
    }
    void click(const char* button) { get<QAbstractButton>(button)->click(); }
};

// What a user saw of the box that came up: its text, whether a progress box was made
// before it, and whether the button was pressed.
struct Seen {
    QString text;
    bool progressOver = false;
    bool answered = false;
};

// Waits for the window's modal box, looks at it for longer than a progress box waits
// before it shows, then presses the button captioned `press`.
void answerWhenAsked(Seen& seen, const QString& press) {
    QTimer::singleShot(50, [&seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            answerWhenAsked(seen, press); // not up yet
            return;
        }
        // A user reads the question for a while, moving the mouse.
        QTest::qWait(1000);
        // No progress box at all while the question is up: one made already would come
        // up over the question when its time is due, and take the clicks.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(w) != nullptr)
                seen.progressOver = true;
        seen.text = box->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == press) {
                QTest::mouseClick(button, Qt::LeftButton);
                seen.answered = true;
            }
    });
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
private slots:
    void questionsAnsweredByTheirButtons_data();
    void questionsAnsweredByTheirButtons();
    void listArrangedByHandIsAskedAbout();
    void idleFieldIsNamed();
    void noTextChangesTheWindowsSize();
    void perLinkPagesGoWhereTheUserLookedLast_data();
    void perLinkPagesGoWhereTheUserLookedLast();
    void everyControlHasAName();
    void desktopFontsAndPalettes_data();
    void desktopFontsAndPalettes();
    void helpListsEveryPageAndFitsTheScreen();
    void changedProjectIsAskedAboutOnClosing();
    void hiddenFoldersOnlyWhenAskedFor();
    void droppedFolderAndProjectOpen();
    void previewShowsLocalPicturesOnly();
    void recentProjectsAreKept();
    void templateSaveDialogsSayWhichText();
    void thumbnailDialogSetsTheWebCopiesEdge();
};

void DesktopTest::questionsAnsweredByTheirButtons_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("written");
    for (const char* asked : {"collision", "empty list", "unread subfolder"}) {
        QTest::addRow("%s, Ja", asked)
            << QString::fromLatin1(asked) << QStringLiteral("Ja") << true;
        QTest::addRow("%s, Nein", asked)
            << QString::fromLatin1(asked) << QStringLiteral("Nein") << false;
    }
}

// The questions of Generieren are real boxes; their buttons act, and no progress box is
// made before them. Collision: per link with "*.*", a.mp3 and a.wav would both have the
// page a.html, which stands there already. Empty list: "*.flac" finds nothing, and the
// page there would be replaced by one without links. Unread subfolder: a folder too deep
// to be named (root reads every folder it can name) is left out by "Einlesen", and
// Generieren asks whether to go on without its files.
void DesktopTest::questionsAnsweredByTheirButtons() {
    QFETCH(QString, asked);
    QFETCH(QString, press);
    QFETCH(bool, written);
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    writeBytes(w.path(QStringLiteral("a.mp3")), "x");
    writeBytes(w.path(QStringLiteral("a.html")), "old");
    const bool collision = asked == QStringLiteral("collision");
    const bool subfolder = asked == QStringLiteral("unread subfolder");
    if (collision)
        writeBytes(w.path(QStringLiteral("a.wav")), "y");
    if (subfolder) {
        const std::string name(200, 'o');
        const int root =
            ::open(QFile::encodeName(w.dir.path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(root >= 0);
        QVERIFY(lwtest::makeDeepChain(root, name, 25));
        w.get<QAction>("Unterordner1")->trigger();
        w.click("Button1");
        lwtest::removeDeepChain(root, name);
        ::close(root);
    } else {
        w.get<QComboBox>("ComboBox1")
            ->setCurrentText(collision ? QStringLiteral("*.*") : QStringLiteral("*.flac"));
        w.click("Button1");
    }
    if (collision || subfolder) {
        w.get<QRadioButton>("RadioButton2")->setChecked(true);
    } else {
        // The page is there: AusgabeDatei asks before choosing it.
        Seen replace;
        answerWhenAsked(replace, QStringLiteral("Ja"));
        w.dialogs.answers << w.path(QStringLiteral("a.html"));
        w.click("Button3");
        QVERIFY(replace.answered);
    }
    Seen seen;
    answerWhenAsked(seen, press);
    w.click("BitBtn1");
    QVERIFY(seen.answered);
    QVERIFY2(seen.text.contains(subfolder ? QString(200, u'o') : QStringLiteral("a.html")),
             qPrintable(seen.text));
    QVERIFY(!seen.progressOver);
    QCOMPARE(readBytes(w.path(QStringLiteral("a.html"))) != "old", written);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    if (!written)
        QVERIFY(w.get<QLabel>("StatusBar1Text")->text().startsWith(QStringLiteral("Nichts")));
}

// A list arranged by hand, then a listing option changed: a real box asks before the list
// is read again. "Nein" keeps the hand-made list, "Ja" reads afresh.
void DesktopTest::listArrangedByHandIsAskedAbout() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        writeBytes(w.path(QString::fromLatin1(name)), "x");
    w.click("Button1");
    auto* view = w.get<QListView>("ListBox1");
    const auto rows = [&] { return view->model()->rowCount(); };
    QCOMPARE(rows(), 3);
    view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(rows(), 2);
    for (const QString& press : {QStringLiteral("Nein"), QStringLiteral("Ja")}) {
        Seen seen;
        answerWhenAsked(seen, press);
        w.get<QAction>("Absteigend1")->trigger();
        QVERIFY(seen.answered);
        QVERIFY2(seen.text.contains(QStringLiteral("von Hand")), qPrintable(seen.text));
        QCOMPARE(rows(), press == QStringLiteral("Ja") ? 3 : 2);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
}

// A field typed while "Felder" is off comes out as typed: the status line and the preview
// say so, naming the option.
void DesktopTest::idleFieldIsNamed() {
    Window w;
    writeBytes(w.path(QStringLiteral("a.mp3")), "x");
    w.click("Button1");
    w.get<QPlainTextEdit>("Memo1")->setPlainText(QStringLiteral("<p>{Anzahl} Lieder</p>"));
    w.dialogs.answers << w.path(QStringLiteral("index.html"));
    w.click("BitBtn1");
    const QString hint = QStringLiteral(
        "Hinweis: {Anzahl} bleibt als Text stehen; Felder werden nur mit „Optionen > Felder“ "
        "ersetzt");
    QVERIFY2(w.get<QLabel>("StatusBar1Text")->text().contains(hint),
             qPrintable(w.get<QLabel>("StatusBar1Text")->text()));
    w.form->Vorschau1Click();
    auto* note = w.form->preview()->findChild<QLabel*>(QStringLiteral("PreviewNote"));
    QVERIFY(note != nullptr);
    QVERIFY2(note->text().contains(hint), qPrintable(note->text()));
    // With fields on, nothing to say.
    w.form->findChild<QAction*>(QStringLiteral("Felder1"))->trigger();
    w.click("BitBtn1");
    QVERIFY(!w.get<QLabel>("StatusBar1Text")->text().contains(QStringLiteral("Hinweis")));
    QVERIFY(w.dialogs.told.isEmpty());
}

// Pages written into a folder of a long name: the status line and Label6 name it cut, whole
// in their tooltips, and the window keeps its size and its least size.
void DesktopTest::noTextChangesTheWindowsSize() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    writeBytes(w.path(QStringLiteral("a.mp3")), "x");
    const QString folder = w.path(QString(160, u'o'));
    QVERIFY(QDir().mkdir(folder));
    w.click("Button1");
    const QSize size = w.form->size();
    const QSize least = w.form->minimumSizeHint();
    const QSize leastSet = w.form->minimumSize();
    w.get<QRadioButton>("RadioButton2")->setChecked(true);
    w.dialogs.answers << folder + QStringLiteral("/a.html");
    w.click("Button3");
    w.click("BitBtn1");
    QCoreApplication::processEvents();
    for (const char* name : {"StatusBar1Text", "Label6"}) {
        auto* label = w.get<linkwerk::app::ElidedLabel>(name);
        QVERIFY2(label->text().contains(folder), qPrintable(label->text()));
        QCOMPARE(label->toolTip(), label->text());
        QVERIFY2(label->shownText().contains(u'…'), qPrintable(label->shownText()));
        // Within the label, give or take the rounding of a fractional advance.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->shownText()) <= label->width() + 1,
                 qPrintable(label->shownText()));
    }
    QCOMPARE(w.form->size(), size);
    QCOMPARE(w.form->minimumSizeHint(), least);
    QCOMPARE(w.form->minimumSize(), leastSet);
}

void DesktopTest::perLinkPagesGoWhereTheUserLookedLast_data() {
    // Steps: t the tree moves to "Fotos", a AusgabeDatei chooses "Web", v a template is
    // opened from "Vorlagen". The pages go where the tree or AusgabeDatei went last.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("pages");
    QTest::newRow("tree") << "t"
                          << "Fotos";
    QTest::newRow("tree, AusgabeDatei") << "ta"
                                        << "Web";
    QTest::newRow("AusgabeDatei, tree") << "at"
                                        << "Fotos";
    QTest::newRow("tree, template") << "tv"
                                    << "Fotos";
    QTest::newRow("template, tree") << "vt"
                                    << "Fotos";
    QTest::newRow("AusgabeDatei, template") << "av"
                                            << "Web";
    QTest::newRow("template, AusgabeDatei") << "va"
                                            << "Web";
    QTest::newRow("template alone") << "v"
                                    << "";
}

void DesktopTest::perLinkPagesGoWhereTheUserLookedLast() {
    QFETCH(QString, steps);
    QFETCH(QString, pages);
    Window w;
    for (const char* name : {"Fotos", "Web", "Vorlagen"})
        QVERIFY(QDir(w.dir.path()).mkdir(QLatin1String(name)));
    writeBytes(w.path(QStringLiteral("a.mp3")), "x");
    writeBytes(w.path(QStringLiteral("Fotos/b.mp3")), "x");
    writeBytes(w.path(QStringLiteral("Vorlagen/kopf.txt")), "<html><body>");
    // Read in the start folder, then per link.
    w.click("Button1");
    w.get<QRadioButton>("RadioButton2")->setChecked(true);
    auto* tree = w.get<QTreeView>("DirectoryListBox1");
    auto* folders = qobject_cast<linkwerk::app::FolderTreeModel*>(tree->model());
    for (const QChar step : steps) {
        if (step == u't') {
            tree->setCurrentIndex(folders->indexOf(w.path(QStringLiteral("Fotos"))));
        } else if (step == u'a') {
            w.dialogs.answers << w.path(QStringLiteral("Web/x.html"));
            w.click("Button3");
        } else {
            w.dialogs.answers << w.path(QStringLiteral("Vorlagen/kopf.txt"));
            w.click("SpeedButton1");
        }
    }
    QVERIFY(w.dialogs.answers.isEmpty());
    const QString folder = pages.isEmpty() ? w.dir.path() : w.path(pages);
    QCOMPARE(w.get<QLabel>("Label6")->text(), folder + u'/');
    w.click("BitBtn1");
    QVERIFY2(QFile::exists(folder + QStringLiteral("/a.html")), qPrintable(folder));
    QVERIFY(!QFile::exists(w.path(QStringLiteral("Vorlagen/a.html"))));
}

// A screen reader walking the window finds a name for every control, saying what the
// control is; the mode buttons are radio buttons that exclude each other.
void DesktopTest::everyControlHasAName() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const QSet<QAccessible::Role> controls = {
        QAccessible::PushButton, QAccessible::CheckBox,     QAccessible::RadioButton,
        QAccessible::ComboBox,   QAccessible::EditableText, QAccessible::List,
        QAccessible::Tree,       QAccessible::ButtonMenu,   QAccessible::Table};
    QMap<QString, QAccessibleInterface*> byObject;
    QStringList nameless;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        auto* widget = qobject_cast<QWidget*>(node->object());
        if (widget == nullptr || !widget->isVisible())
            return;
        if (controls.contains(node->role())) {
            const QString name = node->text(QAccessible::Name);
            // A box named by what it holds says nothing of what it is.
            if (name.isEmpty() ||
                (node->role() == QAccessible::ComboBox && name == node->text(QAccessible::Value)))
                nameless << widget->objectName() + u'/' +
                                QLatin1String(widget->metaObject()->className()) + u'/' +
                                widget->parentWidget()->objectName() + QStringLiteral(" (") + name +
                                u')';
            byObject.insert(widget->objectName(), node);
            if (node->role() == QAccessible::List || node->role() == QAccessible::Tree)
                return; // its rows are named by their text
        }
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i))
                walk(child);
    };
    walk(QAccessible::queryAccessibleInterface(w.form.get()));
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QStringLiteral(", "))));

    const std::pair<const char*, const char*> names[] = {
        {"ComboBox1", "Filter"},
        {"EditHomeUrl", "Home URL"},
        {"DriveComboBox1", "Laufwerk"},
        {"DirectoryListBox1", "Ordner"},
        {"ListBox1", "Dateiliste"},
        {"RadioButton1", "Eine Datei"},
        {"RadioButton2", "Pro Link Eine Datei"},
    };
    for (const auto& [object, name] : names) {
        QAccessibleInterface* node = byObject.value(QLatin1String(object));
        QVERIFY2(node != nullptr, object);
        QCOMPARE(node->text(QAccessible::Name), QString::fromUtf8(name));
    }
    // The modes as radio buttons: pressing the second checks it and unchecks the first.
    QAccessibleInterface* second = byObject.value(QStringLiteral("RadioButton2"));
    QCOMPARE(second->role(), QAccessible::RadioButton);
    QVERIFY(!second->state().checked && second->state().checkable);
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(second->state().checked);
    QVERIFY(!byObject.value(QStringLiteral("RadioButton1"))->state().checked);
    // The picture buttons say what they do.
    QCOMPARE(w.get<QToolButton>("SpeedButton1")->toolTip(), QStringLiteral("Kopf laden"));
    QCOMPARE(w.get<QToolButton>("SpeedButton4")->toolTip(), QStringLiteral("Vorlage speichern"));
    QCOMPARE(w.get<QLabel>("Label1")->buddy(), w.get<QWidget>("ComboBox1"));
}

void DesktopTest::desktopFontsAndPalettes_data() {
    QTest::addColumn<double>("fontScale");
    QTest::addColumn<bool>("dark");
    QTest::newRow("default font, light") << 1.0 << false;
    QTest::newRow("default font, dark") << 1.0 << true;
    QTest::newRow("twice the font, light") << 2.0 << false;
    QTest::newRow("twice the font, dark") << 2.0 << true;
}

// The desktop's font size scales every control, the form with it, and no caption is cut;
// the layout's colours stay only where they stand out from the palette (4.5:1).
void DesktopTest::desktopFontsAndPalettes() {
    QFETCH(double, fontScale);
    QFETCH(bool, dark);
    const QFont appFont = QApplication::font();
    const QPalette appPalette = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = appFont;
    font.setPointSizeF(10.0 * fontScale); // a desktop's usual 10 pt, or twice it
    QApplication::setFont(font);
    if (dark) {
        QPalette p;
        p.setColor(QPalette::Window, QColor(53, 53, 53));
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, QColor(35, 35, 35));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(53, 53, 53));
        p.setColor(QPalette::ButtonText, Qt::white);
        QApplication::setPalette(p);
    } else {
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(appFont);
        QApplication::setPalette(appPalette);
    });
    {
        Window w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        QCOMPARE(w.get<QLabel>("Label1")->font().pixelSize(), qRound(16 * fontScale));
        QCOMPARE(w.get<QWidget>("Memo1")->font().pixelSize(), qRound(13 * fontScale));
        QCOMPARE(w.get<QWidget>("SpeedButton1")->size(),
                 QSize(qRound(23 * fontScale), qRound(22 * fontScale)));
        // No caption cut: each control is as wide as its text needs.
        for (const char* name :
             {"Label1", "Button1", "CheckBoxvor", "CheckBoxakt", "CheckBoxnach", "CheckBoxDatvor",
              "CheckBoxDatnach", "Label2", "Button3", "BitBtn1", "RadioButton1", "RadioButton2"}) {
            auto* control = w.get<QWidget>(name);
            QVERIFY2(control->sizeHint().width() <= control->width(), name);
        }
        QVERIFY(w.get<QWidget>("Form1Client")->minimumWidth() >= qRound(850 * fontScale));
        // The colours: navy stands out from a light window (13:1), not from a dark one
        // (1.1:1); pure red reaches 4:1 at best, below 4.5:1.
        const QPalette palette = QApplication::palette();
        const QColor navy = w.get<QWidget>("RadioButton1")->palette().color(QPalette::WindowText);
        QCOMPARE(navy, dark ? palette.color(QPalette::WindowText) : QColor(Qt::darkBlue));
        QCOMPARE(w.get<QWidget>("BitBtn1")->palette().color(QPalette::ButtonText),
                 palette.color(QPalette::ButtonText));
        // The palette changed while the window is open: looked at again.
        if (dark) {
            w.form->setPalette(QApplication::style()->standardPalette());
            QCoreApplication::processEvents();
            QCOMPARE(w.get<QWidget>("RadioButton1")->palette().color(QPalette::WindowText),
                     QColor(Qt::darkBlue));
        }
    }
}

// Every chapter of the help is in its contents, and the help window fits the screen.
void DesktopTest::helpListsEveryPageAndFitsTheScreen() {
    const QDir help(QStringLiteral(":/help"));
    const auto read = [&](const QString& page) {
        QFile file(help.filePath(page));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString contents = read(QStringLiteral("index.html"));
    const QRegularExpression chapter(QStringLiteral("<h[23]><a name=\"([^\"]+)\">"));
    QStringList missing;
    int chapters = 0;
    for (const QString& page : help.entryList({QStringLiteral("*.html")})) {
        if (page == u"index.html")
            continue;
        for (auto m = chapter.globalMatch(read(page)); m.hasNext(); ++chapters) {
            const QString target = page + u'#' + m.next().captured(1);
            if (!contents.contains(u'"' + target + u'"'))
                missing << target;
        }
    }
    QVERIFY(chapters > 15);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));

    Window w;
    w.form->show();
    w.form->Hilfe1Click();
    auto* window = w.form->findChild<linkwerk::app::HelpWindow*>();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect room = w.form->screen()->availableGeometry();
    QVERIFY2(room.contains(window->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(window->x())
                                                               .arg(window->y())
                                                               .arg(window->width())
                                                               .arg(window->height())));
}

// Projekt Speichern says so and names the project in the title; a home address changed
// after that is asked about when the window closes, in a real box.
void DesktopTest::changedProjectIsAskedAboutOnClosing() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    const QString project = w.path(QStringLiteral("site.PRJ"));
    w.dialogs.answers << project;
    w.form->Projektspeichern1Click();
    QCOMPARE(w.get<QLabel>("StatusBar1Text")->text(),
             QStringLiteral("Projekt gespeichert: ") + project);
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Linkwerk ") + project);
    w.form->close();
    QVERIFY(!w.form->isVisible()); // nothing changed: no question
    w.form->show();
    w.get<QLineEdit>("EditHomeUrl")->setText(QStringLiteral("start.html"));
    Seen seen;
    answerWhenAsked(seen, QStringLiteral("&Abbrechen"));
    w.form->close();
    QVERIFY(seen.answered);
    QVERIFY2(seen.text.contains(QStringLiteral("Home URL")), qPrintable(seen.text));
    QVERIFY(w.form->isVisible());
    answerWhenAsked(seen, QStringLiteral("&Speichern"));
    w.form->close();
    QVERIFY(!w.form->isVisible());
    QVERIFY(readBytes(project).contains("\r\nstart.html\r\n"));
}

// The tree leaves out hidden folders (".config") unless "Versteckte Ordner zeigen" is on.
void DesktopTest::hiddenFoldersOnlyWhenAskedFor() {
    Window w;
    for (const char* name : {".versteckt", "sichtbar"})
        QVERIFY(QDir(w.dir.path()).mkdir(QLatin1String(name)));
    w.form->show();
    auto* tree = w.get<QTreeView>("DirectoryListBox1");
    auto* folders = qobject_cast<linkwerk::app::FolderTreeModel*>(tree->model());
    const auto names = [&] {
        QStringList out;
        const QModelIndex here = folders->indexOf(w.dir.path());
        for (int row = 0; row < folders->rowCount(here); ++row)
            out << folders->index(row, 0, here).data().toString();
        return out;
    };
    // (The folders came after the window: each change of the option lists them afresh.)
    w.form->findChild<QAction*>(QStringLiteral("VersteckteOrdner1"))->trigger();
    QTRY_COMPARE(names(), QStringList({QStringLiteral(".versteckt"), QStringLiteral("sichtbar")}));
    QCOMPARE(folders->folderOf(tree->currentIndex()), w.dir.path()); // still the folder shown
    w.form->findChild<QAction*>(QStringLiteral("VersteckteOrdner1"))->trigger();
    QTRY_COMPARE(names(), QStringList{QStringLiteral("sichtbar")});
}

// A folder dropped on the window opens in the tree (and is read from there); a project
// file dropped is loaded; other files are refused.
void DesktopTest::droppedFolderAndProjectOpen() {
    Window w;
    const QString fotos = w.path(QStringLiteral("Fotos"));
    QVERIFY(QDir().mkdir(fotos));
    writeBytes(w.path(QStringLiteral("site.PRJ")),
               (fotos + QStringLiteral("\r\n\r\n\r\n\r\n\r\nstart.html\r\n2\r\n")).toUtf8());
    writeBytes(w.path(QStringLiteral("lied.mp3")), "x");
    const auto drop = [&](const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at(200, 200);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.form.get(), &dropped);
        return true;
    };
    QVERIFY(!drop(w.path(QStringLiteral("lied.mp3"))));
    QVERIFY(drop(fotos));
    QCOMPARE(w.form->workspace().state.SourceDir, linkwerk::app::pathFromQt(fotos));
    QVERIFY(drop(w.path(QStringLiteral("site.PRJ"))));
    QCOMPARE(w.get<QLineEdit>("EditHomeUrl")->text(), QStringLiteral("start.html"));
    QVERIFY(w.get<QRadioButton>("RadioButton2")->isChecked());
    QVERIFY(w.form->windowTitle().endsWith(QStringLiteral("site.PRJ")));
}

// The preview shows pictures beneath the source and output folders, never others.
void DesktopTest::previewShowsLocalPicturesOnly() {
    Window w;
    QTemporaryDir elsewhere;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(w.path(QStringLiteral("bild.png"))));
    QVERIFY(red.save(elsewhere.filePath(QStringLiteral("fremd.png"))));
    QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("fremd.png")),
                        w.path(QStringLiteral("link.png"))));
    w.get<QComboBox>("ComboBox1")->setCurrentText(QStringLiteral("*.png"));
    w.click("Button1");
    w.get<QPlainTextEdit>("Memo3")->setPlainText(QStringLiteral("<img src=\"§\">"));
    w.form->Vorschau1Click();
    QTextDocument* page = w.form->preview()->view()->document();
    const auto shown = [&](const QString& src) {
        const QVariant got = page->resource(QTextDocument::ImageResource, QUrl(src));
        return !got.value<QImage>().isNull() || !got.toByteArray().isEmpty();
    };
    QVERIFY(shown(QStringLiteral("bild.png")));
    QVERIFY(shown(QUrl::fromLocalFile(w.path(QStringLiteral("bild.png"))).toString()));
    QVERIFY(
        !shown(QUrl::fromLocalFile(elsewhere.filePath(QStringLiteral("fremd.png"))).toString()));
    QVERIFY(!shown(QStringLiteral("link.png"))); // a link beneath that leads elsewhere
    QVERIFY(!shown(QStringLiteral("https://example.org/bild.png")));
}

// "Datei > Zuletzt geöffnet" lists the last eight projects loaded or saved, the latest
// first, in a settings file that holds nothing else; the first start points to the sets.
void DesktopTest::recentProjectsAreKept() {
    QTemporaryDir config;
    const QString settings = config.filePath(QStringLiteral("linkwerk.ini"));
    QStringList saved;
    {
        Window w(settings);
        QVERIFY(
            w.get<QLabel>("StatusBar1Text")->text().contains(QStringLiteral("Datei > Vorlagen")));
        QVERIFY(!w.get<QMenu>("ZuletztGeoeffnet1")->isEnabled());
        for (int i = 0; i < 10; ++i) {
            saved << config.filePath(QStringLiteral("p%1.PRJ").arg(i));
            w.dialogs.answers << saved.last();
            w.form->Projektspeichern1Click();
        }
        w.dialogs.answers << saved[3]; // again: it moves to the top
        Seen replace;
        answerWhenAsked(replace, QStringLiteral("Ja"));
        w.form->Projektspeichern1Click();
        QVERIFY(replace.answered);
    }
    Window w(settings);
    QVERIFY(!w.get<QLabel>("StatusBar1Text")->text().contains(QStringLiteral("Vorlagen")));
    auto* menu = w.get<QMenu>("ZuletztGeoeffnet1");
    QStringList shown;
    for (QAction* entry : menu->actions())
        shown << entry->text();
    QCOMPARE(shown.size(), 8);
    QCOMPARE(shown.first(), QStringLiteral("&1 ") + saved[3]);
    QCOMPARE(shown[1], QStringLiteral("&2 ") + saved[9]);
    QCOMPARE(QSettings(settings, QSettings::IniFormat).allKeys(),
             QStringList{QStringLiteral("Projekte/Zuletzt")});
    // An entry loads its project.
    writeBytes(saved[9], "\r\n\r\n\r\n\r\n\r\nweiter.html\r\n1\r\n");
    menu->actions()[1]->trigger();
    QCOMPARE(w.get<QLineEdit>("EditHomeUrl")->text(), QStringLiteral("weiter.html"));
    QCOMPARE(w.form->windowTitle(), QStringLiteral("Linkwerk ") + saved[9]);
}

// Projekt Speichern with three changed texts offers to save them first: each save
// dialog keeps its title and says in its label which text it saves.
void DesktopTest::templateSaveDialogsSayWhichText() {
    Window w;
    w.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    for (const char* memo : {"Memo1", "Memo3", "Memo2"})
        w.get<QPlainTextEdit>(memo)->appendPlainText(QStringLiteral("neu"));
    w.dialogs.answers << w.path(QStringLiteral("kopf.txt")) << w.path(QStringLiteral("link.txt"))
                      << w.path(QStringLiteral("ende.txt")) << w.path(QStringLiteral("p.PRJ"));
    Seen seen;
    answerWhenAsked(seen, QStringLiteral("Ja"));
    w.form->Projektspeichern1Click();
    QVERIFY(seen.answered);
    QCOMPARE(
        w.dialogs.labels,
        QStringList({QStringLiteral("Geben Sie einen Dateinamen ein|Kopf speichern als:"),
                     QStringLiteral("Erstellen Sie eine Textdatei|Link-Vorlage speichern als:"),
                     QStringLiteral("Erstellen Sie eine Textdatei|Ende speichern als:")}));
    QVERIFY(QFile::exists(w.path(QStringLiteral("p.PRJ"))));
}

// The real box of "Optionen > Vorschaubilder …": the web copies' edge beside the
// thumbnails', within its limits, and "OK" takes both.
void DesktopTest::thumbnailDialogSetsTheWebCopiesEdge() {
    linkwerk::app::QtDialogs dialogs;
    linkwerk::ThumbSettings settings;
    bool seen = false;
    QTimer::singleShot(50, [&seen] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        seen = true;
        auto* web = box->findChild<QSpinBox*>(QStringLiteral("WebGroesse"));
        QVERIFY(web != nullptr);
        QCOMPARE(web->value(), 1600);
        QCOMPARE(web->minimum(), 100);
        QCOMPARE(web->maximum(), 8000);
        web->setValue(1200);
        box->findChild<QSpinBox*>(QStringLiteral("VorschauGroesse"))->setValue(320);
        for (auto* button : box->findChildren<QPushButton*>())
            if (button->text() == u"OK")
                button->click();
    });
    QVERIFY(dialogs.editThumbnails(nullptr, settings));
    QVERIFY(seen);
    QCOMPARE(settings.webSize, 1200);
    QCOMPARE(settings.size, 320);
}

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
