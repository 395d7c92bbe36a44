#include "Unit1.h"
#include "ui_Unit1.h"

#include "banneraction.h"
#include "crossing.h"
#include "dialogs.h"
#include "filelistview.h"
#include "foldertree.h"
#include "helpwindow.h"
#include "presetfiles.h"
#include "previewwindow.h"
#include "progressrun.h"

#include "codepage.h"
#include "filelist.h"
#include "generator.h"
#include "ioerror.h"
#include "paths.h"
#include "presets.h"
#include "project.h"
#include "templates.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>

#include <exception>
#include <new>

namespace linkwerk::app {

namespace {

// The window's client area at its default size; the controls stand where the layout
// puts them at this size.
constexpr int ClientWidth = 1000;
constexpr int ClientHeight = 659;

const QString InformationCaption = QStringLiteral("Information");
const QString OpenTitle = QStringLiteral("Wählen Sie eine Text oder Html Datei aus");
const QString NameTitle = QStringLiteral("Geben Sie einen Dateinamen ein");
const QString TextFileTitle = QStringLiteral("Erstellen Sie eine Textdatei");
const QString ProjectFilter = QStringLiteral("Projektdatei (*.PRJ);;Alle (*)");
const QString TemplateFilter = QStringLiteral("Textdatei (*.txt);;Alle Dateien (*)");
const QString OutputFilter = QStringLiteral("HTML-Datei (*.html);;Alle ADteien (*)");
// The preview waits this long after a change for the next one before it renders, and
// shows at most this many entries of a one-file page: rendering more HTML would make it
// lag behind the keyboard (see bench/preview_bench.cpp).
constexpr int PreviewDelayMs = 30;
constexpr int PreviewEntries = 200;

// The program's own address, named in the Info box.
const QString ProgramAddress = QStringLiteral("https://www.example.com/linkwerk/");

// Fonts of the layout, in pixels; a control without an entry takes its parent's font.
struct FontNote {
    const char* control;
    int pixels;
    bool bold;
    Qt::GlobalColor text;
};
constexpr FontNote fontNotes[] = {
    {"GroupBox5", 13, true, Qt::color0},      {"Label1", 16, true, Qt::color0},
    {"Button1", 16, true, Qt::color0},        {"GroupBox1", 11, true, Qt::color0},
    {"Memo1", 13, false, Qt::color0},         {"GroupBox6", 11, false, Qt::color0},
    {"Label2", 16, false, Qt::color0},        {"GroupBox2", 11, true, Qt::color0},
    {"GroupBox3", 11, true, Qt::color0},      {"Memo2", 13, false, Qt::color0},
    {"GroupBox4", 11, true, Qt::color0},      {"Button3", 16, true, Qt::color0},
    {"BitBtn1", 16, true, Qt::red},           {"Label6", 13, true, Qt::color0},
    {"RadioGroup1", 11, true, Qt::color0},    {"RadioButton1", 11, true, Qt::darkBlue},
    {"RadioButton2", 11, true, Qt::darkBlue},
};

QIcon bundledIcon(const QString& name) {
    if (QImageReader::supportedImageFormats().contains("svg"))
        return QIcon(QStringLiteral(":/pictures/%1.svg").arg(name));
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/%1-16.png").arg(name), QSize(16, 16));
    icon.addFile(QStringLiteral(":/pictures/%1-32.png").arg(name), QSize(32, 32));
    return icon;
}

QIcon pictureIcon(const QString& themeName) {
    return QIcon::fromTheme(themeName, bundledIcon(themeName));
}

// The editor's text as typed. QTextDocument::toPlainText() would turn no-break spaces
// (byte 0xA0) into plain ones; the raw text keeps them and only its block separators
// need turning into line breaks.
QString plainText(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    for (QChar& c : text)
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
    return text;
}

QString statusFromCore(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TForm1::TForm1(Dialogs& dialogs, FormOptions options, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()), dialogs_(dialogs),
      options_(std::move(options)) {
    ui->setupUi(this);
    createMenuEntries();
    createStatusBar();
    applyFonts();
    fitCaptions();
    setTabOrder();

    for (auto* speedButton : {ui->SpeedButton1, ui->SpeedButton3, ui->SpeedButton6})
        speedButton->setIcon(pictureIcon(QStringLiteral("document-open")));
    for (auto* speedButton : {ui->SpeedButton2, ui->SpeedButton4, ui->SpeedButton5})
        speedButton->setIcon(pictureIcon(QStringLiteral("document-save")));

    folderModel_ = new FolderTreeModel(this);
    ui->DirectoryListBox1->setModel(folderModel_);
    for (int column = 1; column < folderModel_->columnCount(); ++column)
        ui->DirectoryListBox1->hideColumn(column);
    // The folders arrive in the background and push the selected one out of sight; bring
    // it back whenever a folder on its way has been read.
    connect(folderModel_->folders(), &QFileSystemModel::directoryLoaded, this,
            [this](const QString& loaded) {
                if (treePath_.startsWith(loaded))
                    scrollTreeToFolder();
            });
    // Tabs of the templates as wide as eight spaces, as in a plain text editor. Tab moves
    // on to the next control as everywhere else; Ctrl+Tab types a tab (eventFilter).
    for (QPlainTextEdit* memo : {ui->Memo1, ui->Memo3, ui->Memo2}) {
        memo->setTabStopDistance(8 * memo->fontMetrics().horizontalAdvance(u' '));
        memo->installEventFilter(this);
    }

    for (QWidget* w : ui->Form1Client->findChildren<QWidget*>())
        baseGeometry_.insert(w, w->geometry());
    ui->Form1Client->installEventFilter(this);
    // Below this size controls would be cut off: the layout only ever grows.
    ui->Form1Client->setMinimumSize(
        ui->Form1Client->childrenRect().united(QRect(0, 0, ClientWidth, ClientHeight)).size());

    connectHandlers();
    FormCreate();
    setDefaultSize();
    watchControlsForPreview();
}

TForm1::~TForm1() = default;

void TForm1::createMenuEntries() {
    // The separator closes the Datei menu; it has a name like every entry of the menu.
    QAction* separator = ui->Datei1->addSeparator();
    separator->setObjectName(QStringLiteral("N1"));
    // Qt hides a separator at the end of a menu unless told not to.
    ui->Datei1->setSeparatorsCollapsible(false);

    // "Optionen" between "Generieren" and "Hilfe": the charset of the pages and whether
    // names are inserted in the form their place in the HTML needs.
    auto* options = new QMenu(QStringLiteral("&Optionen"), ui->MainMenu1);
    options->setObjectName(QStringLiteral("Optionen1"));
    ui->MainMenu1->insertMenu(ui->About1->menuAction(), options);
    QMenu* charset = options->addMenu(QStringLiteral("&Zeichensatz"));
    charset->setObjectName(QStringLiteral("Zeichensatz1"));
    auto* charsets = new QActionGroup(this);
    charsets->setExclusive(true);
    windows1252_ = charset->addAction(QStringLiteral("&Windows-1252"));
    windows1252_->setObjectName(QStringLiteral("Windows12521"));
    utf8_ = charset->addAction(QStringLiteral("&UTF-8"));
    utf8_->setObjectName(QStringLiteral("UTF81"));
    for (QAction* entry : {windows1252_, utf8_}) {
        entry->setCheckable(true);
        charsets->addAction(entry);
    }
    escapeNames_ = options->addAction(QStringLiteral("&Namen kodieren"));
    escapeNames_->setObjectName(QStringLiteral("NamenKodieren1"));
    escapeNames_->setCheckable(true);
    // How per-link pages are named: "mit Endung" gives lied.mp3 and lied.wav a page each.
    QMenu* pageNames = options->addMenu(QStringLiteral("S&eitennamen"));
    pageNames->setObjectName(QStringLiteral("Seitennamen1"));
    auto* pageNameGroup = new QActionGroup(this);
    pageNameGroup->setExclusive(true);
    pageNamesStem_ = pageNames->addAction(QStringLiteral("&ohne Endung (lied.html)"));
    pageNamesStem_->setObjectName(QStringLiteral("OhneEndung1"));
    pageNamesFull_ = pageNames->addAction(QStringLiteral("&mit Endung (lied.mp3.html)"));
    pageNamesFull_->setObjectName(QStringLiteral("MitEndung1"));
    for (QAction* entry : {pageNamesStem_, pageNamesFull_}) {
        entry->setCheckable(true);
        pageNameGroup->addAction(entry);
    }

    auto* info = new BannerAction(QPixmap(QStringLiteral(":/help/banner.png")),
                                  QStringLiteral("&Info"), this);
    info->setObjectName(QStringLiteral("Info1"));
    ui->About1->insertAction(ui->Hilfe1, info);

    // Then how "Einlesen" lists.
    options->addSeparator();
    subfolders_ = options->addAction(QStringLiteral("&Unterordner einbeziehen"));
    subfolders_->setObjectName(QStringLiteral("Unterordner1"));
    subfolders_->setCheckable(true);
    QMenu* sorting = options->addMenu(QStringLiteral("&Sortierung"));
    sorting->setObjectName(QStringLiteral("Sortierung1"));
    sortOrders_ = new QActionGroup(this);
    const std::pair<const char*, QString> orders[] = {
        {"SortName1", QStringLiteral("&Name")},
        {"SortNatuerlich1", QStringLiteral("Na&türlich")},
        {"SortDatum1", QStringLiteral("&Datum")},
        {"SortGroesse1", QStringLiteral("&Größe")},
    };
    for (const auto& [name, text] : orders) {
        QAction* order = sorting->addAction(text);
        order->setObjectName(QLatin1String(name));
        order->setCheckable(true);
        sortOrders_->addAction(order);
    }
    sorting->addSeparator();
    descending_ = sorting->addAction(QStringLiteral("&Absteigend"));
    descending_->setObjectName(QStringLiteral("Absteigend1"));
    descending_->setCheckable(true);

    createPresetMenu();
}

// "Datei > Vorlagen": one entry for each template set built into the program.
void TForm1::createPresetMenu() {
    QMenu* presets = ui->Datei1->addMenu(QStringLiteral("&Vorlagen"));
    presets->setObjectName(QStringLiteral("Vorlagen1"));
    for (const Preset& preset : builtInPresets()) {
        QAction* entry = presets->addAction(toQt(preset.name));
        connect(entry, &QAction::triggered, this, [this, preset] { applyPreset(preset); });
    }
}

void TForm1::createStatusBar() {
    // Panel mode until the first "Einlesen", then one text over the whole width.
    statusPanel_ = new QLabel(QStringLiteral("Status"), this);
    statusPanel_->setObjectName(QStringLiteral("StatusBar1Panel"));
    statusPanel_->setFixedWidth(50);
    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("StatusBar1Text"));
    statusText_->hide();
    ui->StatusBar1->addWidget(statusPanel_);
    ui->StatusBar1->addWidget(statusText_, 1);
}

void TForm1::applyFonts() {
    // The layout's font is MS Sans Serif; Arial and its metric twins come closest here.
    QFont base = font();
    base.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica")});
    base.setStyleHint(QFont::SansSerif);
    base.setPixelSize(11);
    // The menu bar and the status bar keep the desktop's font, as they did the system's.
    ui->Form1Client->setFont(base);
    for (const FontNote& note : fontNotes) {
        auto* control = ui->Form1Client->findChild<QWidget*>(QLatin1String(note.control));
        Q_ASSERT(control != nullptr);
        QFont f = base;
        f.setPixelSize(note.pixels);
        f.setBold(note.bold);
        control->setFont(f);
        if (note.text != Qt::color0) {
            QPalette p = control->palette();
            p.setColor(QPalette::ButtonText, note.text);
            p.setColor(QPalette::WindowText, note.text);
            control->setPalette(p);
        }
    }
}

// Captions the layout made for a narrower font (MS Sans Serif) may not fit with the fonts
// at hand: a control whose caption would be cut takes the free room to its right, and
// where there is none its font gets smaller until the caption fits.
void TForm1::fitCaptions() {
    const QList<QWidget*> captioned = {
        ui->Label1,       ui->Button1,        ui->CheckBoxvor,     ui->CheckBoxakt,
        ui->CheckBoxnach, ui->CheckBoxDatvor, ui->CheckBoxDatnach, ui->Label2,
        ui->Button3,      ui->BitBtn1,        ui->RadioButton1,    ui->RadioButton2,
    };
    for (QWidget* w : captioned) {
        QWidget* parent = w->parentWidget();
        const QRect box = w->geometry();
        // The free room: up to the next control on the same rows, or the end of the group
        // the control lies in (its parent's, or the group it is placed over).
        int limit = parent->contentsRect().right() - 3;
        for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect o = other->geometry();
            if (other == w || other->isWindow())
                continue;
            if (o.contains(box))
                limit = std::min(limit, o.right() - 4);
            else if (o.left() > box.left() && o.top() <= box.bottom() && o.bottom() >= box.top())
                limit = std::min(limit, o.left() - 2);
        }
        const auto wanted = [w] {
            // QLabel reports its whole text, buttons their text plus frame or indicator.
            return w->sizeHint();
        };
        if (wanted().width() > box.width())
            w->resize(std::clamp(wanted().width(), box.width(), limit - box.left() + 1),
                      box.height());
        QFont f = w->font();
        while ((wanted().width() > w->width() || wanted().height() > w->height() + 4) &&
               f.pixelSize() > 8) {
            f.setPixelSize(f.pixelSize() - 1);
            w->setFont(f);
        }
        if (w->width() > box.width())
            w->resize(std::max(box.width(), wanted().width()), box.height());
    }
}

void TForm1::setTabOrder() {
    // The layout's reading order: the explorer column top to bottom, then each editor
    // after its two buttons, the switches after the header, the output commands last.
    const QList<QWidget*> order = {
        ui->DriveComboBox1,  ui->DirectoryListBox1, ui->ComboBox1,    ui->Button1,
        ui->ListBox1,        ui->SpeedButton1,      ui->SpeedButton2, ui->Memo1,
        ui->CheckBoxvor,     ui->CheckBoxakt,       ui->CheckBoxnach, ui->CheckBoxDatvor,
        ui->CheckBoxDatnach, ui->EditHomeUrl,       ui->SpeedButton3, ui->SpeedButton4,
        ui->Memo3,           ui->SpeedButton6,      ui->SpeedButton5, ui->Memo2,
        ui->Button3,         ui->BitBtn1,           ui->RadioButton1, ui->RadioButton2,
    };
    for (QWidget* w : order)
        if (w->focusPolicy() == Qt::NoFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Qt lets Tab reach only the checked button of an exclusive group; here Tab visits
    // both modes like every other control, so the two exclude each other by hand: checking
    // one unchecks the other, and a click never leaves neither checked.
    const std::pair<QRadioButton*, QRadioButton*> modes[] = {{ui->RadioButton1, ui->RadioButton2},
                                                             {ui->RadioButton2, ui->RadioButton1}};
    for (const auto& [mode, other] : modes) {
        mode->setAutoExclusive(false);
        connect(mode, &QRadioButton::toggled, other, [other = other](bool on) {
            if (on)
                other->setChecked(false);
        });
        connect(mode, &QRadioButton::clicked, mode, [mode = mode](bool on) {
            if (!on)
                mode->setChecked(true);
        });
    }
}

void TForm1::setDefaultSize() {
    move(17, 80);
    resize(ClientWidth, ClientHeight);
    // Menu bar and status bar come on top of the client area; their heights depend on
    // the style, so measure what the client got and make up the difference.
    if (QLayout* frame = layout())
        frame->activate();
    resize(size() + QSize(ClientWidth, ClientHeight) - ui->Form1Client->size());
}

void TForm1::connectHandlers() {
    connect(ui->DriveComboBox1, &QComboBox::currentIndexChanged, this,
            &TForm1::DriveComboBox1Change);
    connect(ui->DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TForm1::treeCurrentChanged);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->ListBox1, &FileListView::listChanged, this,
            [this] { showStatusText(statusFromCore(listCountText(ws_.files.size()))); });
    // Enter in the filter box reads the folder, as the button does.
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, &TForm1::Button1Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(ui->Gererieren1, &QAction::triggered, this, &TForm1::Gererieren1Click);
    connect(ui->ImBrowser1, &QAction::triggered, this, &TForm1::ImBrowser1Click);
    connect(ui->Vorschau1, &QAction::triggered, this, &TForm1::Vorschau1Click);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(ui->SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(ui->SpeedButton6, &QToolButton::clicked, this, &TForm1::SpeedButton6Click);
    connect(ui->ProjektLaden1, &QAction::triggered, this, &TForm1::ProjektLaden1Click);
    connect(ui->Projektspeichern1, &QAction::triggered, this, &TForm1::Projektspeichern1Click);
    connect(findChild<QAction*>(QStringLiteral("Info1")), &QAction::triggered, this,
            &TForm1::Info1Click);
    connect(ui->Hilfe1, &QAction::triggered, this, &TForm1::Hilfe1Click);
    connect(ui->Ende2, &QAction::triggered, this, &TForm1::Ende2Click);
}

// ---------------------------------------------------------------------------------------
// Start state, drive selector and folder tree

void TForm1::FormCreate() {
    const std::string folder =
        options_.startFolder.empty() ? paths::workingDirectory() : options_.startFolder;
    ws_ = Workspace::startState(folder);

    for (const std::string& filter : defaultFilters())
        ui->ComboBox1->addItem(toQt(filter));
    ui->ComboBox1->setCurrentText(toQt(ws_.filter));
    ui->CheckBoxvor->setChecked(ws_.switches.vor);
    ui->CheckBoxakt->setChecked(ws_.switches.akt);
    ui->CheckBoxnach->setChecked(ws_.switches.nach);
    ui->CheckBoxDatvor->setChecked(ws_.switches.datVor);
    ui->CheckBoxDatnach->setChecked(ws_.switches.datNach);
    showListing();

    volumes_ = options_.volumes.isEmpty() ? realVolumes() : options_.volumes;
    {
        const QScopedValueRollback guard(syncingTree_, true);
        for (const QString& root : volumes_)
            ui->DriveComboBox1->addItem(QIcon::fromTheme(QStringLiteral("drive-harddisk")), root,
                                        root);
    }
    showProject();
    ui->ListBox1->fileModel()->setList(&ws_.files);
}

void TForm1::DriveComboBox1Change() {
    if (syncingTree_)
        return;
    const QString volume = ui->DriveComboBox1->currentData().toString();
    QString folder = lastFolder_.value(volume, volume);
    if (!QFileInfo(folder).isDir())
        folder = volume;
    showTreeFolder(folder);
    DirectoryListBox1Change();
}

void TForm1::DirectoryListBox1Change() {
    const std::string folder = pathFromQt(treePath_);
    ws_.treeFolder = folder;
    ws_.currentDir = folder;
    ws_.state.SourceDir = folder;
}

void TForm1::treeCurrentChanged(const QModelIndex& current) {
    if (syncingTree_ || !current.isValid())
        return;
    // Selecting a folder opens it.
    showTreeFolder(folderModel_->folderOf(current));
    DirectoryListBox1Change();
}

// Moves the tree to a folder without running its change handler: the drive selector
// follows to the folder's volume, the folder is expanded and selected.
void TForm1::showTreeFolder(const QString& folder) {
    const QScopedValueRollback guard(syncingTree_, true);
    QString volume = volumeOf(volumes_, folder);
    if (volume.isEmpty())
        volume = volumes_.value(0, QStringLiteral("/"));
    if (volume != shownVolume_) {
        shownVolume_ = volume;
        ui->DriveComboBox1->setCurrentIndex(volumes_.indexOf(volume));
        ui->DirectoryListBox1->setRootIndex(folderModel_->showVolume(volume));
    }
    treePath_ = folder;
    lastFolder_.insert(volume, folder);
    const QModelIndex index = folderModel_->indexOf(folder);
    if (index.isValid()) {
        ui->DirectoryListBox1->setCurrentIndex(index);
        ui->DirectoryListBox1->expand(index);
        scrollTreeToFolder();
    }
}

// The selected folder in the middle of the tree, so that its subfolders show below it.
void TForm1::scrollTreeToFolder() {
    ui->DirectoryListBox1->scrollTo(ui->DirectoryListBox1->currentIndex(),
                                    QAbstractItemView::PositionAtCenter);
}

// ---------------------------------------------------------------------------------------
// Commands

void TForm1::command(const std::function<void()>& body) {
    // The message of an earlier command no longer holds.
    statusText_->clear();
    try {
        body();
    } catch (const IoError& error) {
        showError(QString::fromStdString(error.boxText()));
    } catch (const std::bad_alloc&) {
        showError(QString::fromStdString(outOfMemoryMessage() + "."));
    } catch (const std::exception& error) {
        showError(QString::fromLocal8Bit(error.what()));
    }
}

void TForm1::showError(const QString& text) {
    QString caption = options_.errorCaption;
    if (caption.isEmpty()) {
        const QString program = QCoreApplication::arguments().value(0);
        caption = QString::fromStdString(programTitle(program.toStdString()));
    }
    dialogs_.error(this, caption, text);
}

void TForm1::Button1Click() {
    command([this] {
        readControls();
        // The window goes on painting while the list is read: it shows no list until the
        // new one is complete.
        ui->ListBox1->fileModel()->setList(nullptr);
        ProgressRun progress(this, QStringLiteral("Dateien werden eingelesen …"));
        std::string status;
        try {
            status = ReadFileList(ws_, progress.callback());
        } catch (...) {
            ui->ListBox1->fileModel()->setList(&ws_.files);
            throw;
        }
        ui->ListBox1->fileModel()->setList(&ws_.files);
        showStatusText(progress.cancelled() ? QStringLiteral("Einlesen abgebrochen.")
                                            : statusFromCore(status));
    });
}

void TForm1::BitBtn1Click() {
    Generate();
}

void TForm1::Gererieren1Click() {
    Generate();
}

void TForm1::Generate() {
    command([this] {
        readControls();
        ProgressRun progress(this, QStringLiteral("Seiten werden geschrieben …"));
        const auto confirm = [this](const std::vector<PageCollision>& collisions) {
            return dialogs_.question(
                this, InformationCaption,
                QStringLiteral("Diese Seiten würden einander oder Dateien der Liste "
                               "überschreiben:\n\n%1\nMit „Optionen > Seitennamen > mit "
                               "Endung“ bekommt jede Datei ihre eigene Seite.\n\n"
                               "Trotzdem generieren?")
                    .arg(statusFromCore(collisionLines(collisions))));
        };
        const GenerateResult result = linkwerk::Generate(ws_, progress.callback(), confirm);
        switch (result.outcome) {
        case GenerateOutcome::NotRead:
            dialogs_.information(this, InformationCaption,
                                 QStringLiteral("Bitte erst Dateien Einlesen!"));
            break;
        case GenerateOutcome::Cancelled:
            showStatusText(
                QStringLiteral("Generieren abgebrochen: %1 Datei(en) vollständig geschrieben.")
                    .arg(result.written));
            break;
        case GenerateOutcome::Done: {
            QString done =
                ws_.mode == Mode::OneFile
                    ? QStringLiteral("Datei geschrieben: %1").arg(pathToQt(firstPagePath(ws_)))
                    : QStringLiteral("%1 Seite(n) geschrieben in %2")
                          .arg(result.written)
                          .arg(pathToQt(paths::withTrailingSlash(perLinkFolder(ws_))));
            if (pagesOutsideListedFolder(ws_))
                done += QStringLiteral(" – ") +
                        toQt(outsideFolderHint("„Optionen > Unterordner einbeziehen“"));
            showStatusText(done);
            break;
        }
        case GenerateOutcome::Declined:
            showStatusText(QStringLiteral("Nichts geschrieben: Seiten würden einander oder "
                                          "Dateien der Liste überschreiben."));
            break;
        }
        if (result.written > 0)
            lastPage_ = pathToQt(firstPagePath(ws_));
    });
}

void TForm1::ImBrowser1Click() {
    command([this] {
        if (lastPage_.isEmpty()) {
            dialogs_.information(
                this, InformationCaption,
                QStringLiteral("Es wurde noch keine Seite geschrieben. Bitte erst Generieren!"));
            return;
        }
        if (!dialogs_.openUrl(QUrl::fromLocalFile(lastPage_)))
            showError(QStringLiteral("Der Browser ließ sich nicht öffnen.\n") + lastPage_);
    });
}

void TForm1::applyPreset(const Preset& preset) {
    command([this, &preset] {
        readControls();
        linkwerk::applyPreset(ws_, preset);
        // Replaced through the editors' undo history: Ctrl+Z brings the old text back.
        for (const TemplateEditor which : templateEditors) {
            const QString text = editorToQt(editorTextOf(ws_, which));
            QPlainTextEdit* memo = editor(which);
            if (plainText(memo) == text)
                continue;
            QTextCursor cursor(memo->document());
            cursor.select(QTextCursor::Document);
            cursor.insertText(text);
        }
        ui->CheckBoxvor->setChecked(ws_.switches.vor);
        ui->CheckBoxakt->setChecked(ws_.switches.akt);
        ui->CheckBoxnach->setChecked(ws_.switches.nach);
        ui->CheckBoxDatvor->setChecked(ws_.switches.datVor);
        ui->CheckBoxDatnach->setChecked(ws_.switches.datNach);
        ui->EditHomeUrl->setText(toQt(ws_.homeUrl));
        (ws_.mode == Mode::PerLink ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
        (ws_.settings.charset == Charset::Utf8 ? utf8_ : windows1252_)->setChecked(true);
        escapeNames_->setChecked(ws_.settings.escapeNames);
        (ws_.settings.pageNames == PageNames::Full ? pageNamesFull_ : pageNamesStem_)
            ->setChecked(true);
        QString name = toQt(preset.name);
        name.remove(u'&');
        showStatusText(QStringLiteral("Vorlagensatz „%1“ übernommen.").arg(name));
    });
}

void TForm1::Button3Click() {
    command([this] {
        readControls();
        const QString chosen =
            dialogs_.getSaveFileName(this, QString(), pathToQt(outputDialogFolder(ws_)),
                                     OutputFilter, QStringLiteral("html"));
        if (!chosen.isEmpty()) {
            const std::string path =
                acceptChosen(withDefaultSuffix(chosen, QStringLiteral("html")));
            ws_.state.OutputPath = outputTargetFor(ws_.mode, path);
        }
        showOutputPath();
    });
}

void TForm1::SpeedButton1Click() {
    openTemplate(TemplateEditor::Header);
}
void TForm1::SpeedButton2Click() {
    saveTemplate(TemplateEditor::Header, NameTitle);
}
void TForm1::SpeedButton3Click() {
    openTemplate(TemplateEditor::LinkTemplate);
}
void TForm1::SpeedButton4Click() {
    saveTemplate(TemplateEditor::LinkTemplate, TextFileTitle);
}
void TForm1::SpeedButton6Click() {
    openTemplate(TemplateEditor::Footer);
}
void TForm1::SpeedButton5Click() {
    saveTemplate(TemplateEditor::Footer, TextFileTitle);
}

void TForm1::openTemplate(TemplateEditor which) {
    command([this, which] {
        readControls();
        const QString chosen =
            dialogs_.getOpenFileName(this, OpenTitle, pathToQt(ws_.currentDir), TemplateFilter);
        if (chosen.isEmpty())
            return;
        linkwerk::openTemplate(ws_, which, acceptChosen(chosen));
        // Only this editor: the others keep their text as typed and their undo history.
        showEditor(which);
    });
}

void TForm1::saveTemplate(TemplateEditor which, const QString& title) {
    command([this, which, &title] {
        readControls();
        const QString chosen = dialogs_.getSaveFileName(this, title, pathToQt(ws_.currentDir),
                                                        TemplateFilter, QStringLiteral("txt"));
        if (chosen.isEmpty())
            return;
        const std::string path = acceptChosen(withDefaultSuffix(chosen, QStringLiteral("txt")));
        linkwerk::saveTemplate(ws_, which, path);
    });
}

void TForm1::Projektspeichern1Click() {
    SaveProject();
}

void TForm1::SaveProject() {
    command([this] {
        readControls();
        const QString chosen = dialogs_.getSaveFileName(this, NameTitle, pathToQt(ws_.currentDir),
                                                        ProjectFilter, QStringLiteral(".PRJ"));
        if (chosen.isEmpty())
            return;
        linkwerk::SaveProject(ws_, acceptChosen(withDefaultSuffix(chosen, QStringLiteral("PRJ"))));
    });
}

void TForm1::ProjektLaden1Click() {
    command([this] {
        readControls();
        const QString chosen =
            dialogs_.getOpenFileName(this, OpenTitle, pathToQt(ws_.currentDir), ProjectFilter);
        if (chosen.isEmpty())
            return;
        LoadProject(acceptChosen(chosen));
        setWindowTitle(QStringLiteral("Linkwerk ") + chosen);
    });
}

void TForm1::openProject(const QString& file) {
    command([this, file] {
        readControls();
        // As if chosen in the open dialog, which gives the path in full.
        const QString chosen = QFileInfo(file).absoluteFilePath();
        LoadProject(acceptChosen(chosen));
        setWindowTitle(QStringLiteral("Linkwerk ") + chosen);
    });
}

void TForm1::LoadProject(const std::string& path) {
    // What the project set before a failure stays set, and the window shows it.
    try {
        linkwerk::LoadProject(ws_, path);
    } catch (...) {
        showProject();
        throw;
    }
    showProject();
}

void TForm1::Info1Click() {
    dialogs_.information(
        this, InformationCaption,
        QStringLiteral("Linkwerk\nV %1\n\nSchreibt HTML-Linkseiten für die Dateien eines Ordners.\n"
                       "Freie Software, ohne jede Gewähr.\n\n%2")
            .arg(QStringLiteral(LINKWERK_VERSION), ProgramAddress));
}

void TForm1::Hilfe1Click() {
    if (help_ == nullptr)
        help_ = new HelpWindow(options_.help.isEmpty() ? helpLocation() : options_.help, this);
    else
        help_->showContents();
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TForm1::Ende2Click() {
    close();
}

std::string TForm1::acceptChosen(const QString& chosen) {
    ws_.currentDir = pathFromQt(QFileInfo(chosen).absolutePath());
    return pathFromQt(chosen);
}

// ---------------------------------------------------------------------------------------
// Controls <-> workspace

// The file list needs no reading: ListBox1 shows the workspace's list itself, and the
// user's changes to it are made there.
void TForm1::readControls() {
    ws_.filter = fromQt(ui->ComboBox1->currentText());
    readPageControls(ws_);
    ws_.listing.subfolders = subfolders_->isChecked();
    ws_.listing.sort =
        static_cast<SortOrder>(sortOrders_->actions().indexOf(sortOrders_->checkedAction()));
    ws_.listing.descending = descending_->isChecked();
}

void TForm1::readPageControls(Workspace& page) const {
    page.header = editorFromQt(plainText(ui->Memo1));
    page.linkTemplate = editorFromQt(plainText(ui->Memo3));
    page.footer = editorFromQt(plainText(ui->Memo2));
    page.switches.vor = ui->CheckBoxvor->isChecked();
    page.switches.akt = ui->CheckBoxakt->isChecked();
    page.switches.nach = ui->CheckBoxnach->isChecked();
    page.switches.datVor = ui->CheckBoxDatvor->isChecked();
    page.switches.datNach = ui->CheckBoxDatnach->isChecked();
    page.homeUrl = fromQt(ui->EditHomeUrl->text());
    page.mode = ui->RadioButton2->isChecked() ? Mode::PerLink : Mode::OneFile;
    page.settings.charset = utf8_->isChecked() ? Charset::Utf8 : Charset::Windows1252;
    page.settings.escapeNames = escapeNames_->isChecked();
    page.settings.pageNames = pageNamesFull_->isChecked() ? PageNames::Full : PageNames::Stem;
}

void TForm1::showEditors() {
    for (const TemplateEditor which : templateEditors)
        showEditor(which);
}

void TForm1::showEditor(TemplateEditor which) {
    const QString text = editorToQt(editorTextOf(ws_, which));
    // Leave an unchanged editor alone, so its undo history and cursor survive.
    if (plainText(editor(which)) != text)
        editor(which)->setPlainText(text);
}

void TForm1::showOutputPath() {
    const QString path = toQt(ws_.state.OutputPath);
    ui->Label6->setText(path);
    // The label ends under the radio group; the whole path is in its tooltip.
    ui->Label6->setToolTip(path);
}

void TForm1::showFileList() {
    ui->ListBox1->fileModel()->reload();
}

void TForm1::showListing() {
    subfolders_->setChecked(ws_.listing.subfolders);
    sortOrders_->actions().at(static_cast<int>(ws_.listing.sort))->setChecked(true);
    descending_->setChecked(ws_.listing.descending);
}

void TForm1::showStatusText(const QString& text) {
    statusPanel_->hide();
    statusText_->show();
    statusText_->setText(text);
}

// Shows what a project sets (and the start state): tree, output target, editors, home
// address, mode, the options and the pattern.
void TForm1::showProject() {
    const QString folder = pathToQt(ws_.treeFolder);
    if (folder != treePath_ && !folder.isEmpty())
        showTreeFolder(folder);
    showOutputPath();
    showEditors();
    ui->EditHomeUrl->setText(toQt(ws_.homeUrl));
    (ws_.mode == Mode::PerLink ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
    (ws_.settings.charset == Charset::Utf8 ? utf8_ : windows1252_)->setChecked(true);
    escapeNames_->setChecked(ws_.settings.escapeNames);
    (ws_.settings.pageNames == PageNames::Full ? pageNamesFull_ : pageNamesStem_)->setChecked(true);
    ui->ComboBox1->setCurrentText(toQt(ws_.filter));
    showListing();
}

QPlainTextEdit* TForm1::editor(TemplateEditor which) const {
    switch (which) {
    case TemplateEditor::Header:
        return ui->Memo1;
    case TemplateEditor::LinkTemplate:
        return ui->Memo3;
    case TemplateEditor::Footer:
        return ui->Memo2;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Growing the window: the file list and the three editors take the new room; the rest
// keeps its place relative to them.

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Form1Client && event->type() == QEvent::Resize)
        stretchLayout();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* memo = qobject_cast<QPlainTextEdit*>(watched);
        if (memo != nullptr && key->key() == Qt::Key_Tab &&
            key->modifiers() == Qt::ControlModifier) {
            memo->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::stretchLayout() {
    const QSize client = ui->Form1Client->size();
    const int dx = std::max(0, client.width() - ClientWidth);
    const int dy = std::max(0, client.height() - ClientHeight);
    const int left = dx / 2;     // to the file list
    const int right = dx - left; // to the editors
    const int header = dy / 3;   // to Memo1
    const int link = dy / 3;     // to Memo3
    const int footer = dy - header - link;

    // (control, move right, move down, grow wider, grow taller)
    const auto place = [this](QWidget* w, int x, int y, int wider, int taller) {
        const QRect base = baseGeometry_.value(w);
        w->setGeometry(base.x() + x, base.y() + y, base.width() + wider, base.height() + taller);
    };
    place(ui->GroupBox5, 0, 0, left, dy);
    place(ui->DriveComboBox1, 0, 0, left, 0);
    place(ui->DirectoryListBox1, 0, 0, left, 0);
    place(ui->ListBox1, 0, 0, left, dy);

    place(ui->SpeedButton1, left, 0, 0, 0);
    place(ui->SpeedButton2, left, 0, 0, 0);
    place(ui->SpeedButton3, left, header, 0, 0);
    place(ui->SpeedButton4, left, header, 0, 0);
    place(ui->SpeedButton6, left, header + link, 0, 0);
    place(ui->SpeedButton5, left, header + link, 0, 0);

    place(ui->GroupBox1, left, 0, right, header);
    place(ui->GroupBox6, left, header, right, 0);
    place(ui->GroupBox2, left, header, right, link);
    place(ui->Memo3, 0, 0, right, link);
    place(ui->GroupBox3, left, header + link, right, footer);
    place(ui->GroupBox4, left, dy, right, 0);
    place(ui->RadioGroup1, dx, dy, 0, 0);
    place(ui->RadioButton1, dx, dy, 0, 0);
    place(ui->RadioButton2, dx, dy, 0, 0);
    place(ui->Label6, 0, 0, right, 0);
}

// ---------------------------------------------------------------------------------------
// Vorschau

void TForm1::Vorschau1Click() {
    if (preview_ == nullptr) {
        preview_ = new PreviewWindow(this);
        connect(preview_, &PreviewWindow::linkClicked, this, &TForm1::previewLinkClicked);
    }
    preview_->show();
    preview_->raise();
    preview_->activateWindow();
    refreshPreview();
}

PreviewWindow* TForm1::preview() const {
    return preview_;
}

void TForm1::watchControlsForPreview() {
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(PreviewDelayMs);
    connect(&previewTimer_, &QTimer::timeout, this, &TForm1::refreshPreview);
    // The timer is the connections' context: the controls go after this window's own
    // part, and their last signals must find no preview, so the connections end with it.
    const auto watch = [this](auto* sender, auto signal) {
        connect(sender, signal, &previewTimer_, [this] { schedulePreview(); });
    };
    for (QPlainTextEdit* memo : {ui->Memo1, ui->Memo3, ui->Memo2})
        watch(memo, &QPlainTextEdit::textChanged);
    for (QCheckBox* box : {ui->CheckBoxvor, ui->CheckBoxakt, ui->CheckBoxnach, ui->CheckBoxDatvor,
                           ui->CheckBoxDatnach})
        watch(box, &QCheckBox::toggled);
    watch(ui->EditHomeUrl, &QLineEdit::textChanged);
    watch(ui->RadioButton2, &QRadioButton::toggled);
    watch(utf8_, &QAction::toggled);
    watch(escapeNames_, &QAction::toggled);
    watch(pageNamesFull_, &QAction::toggled);
    QAbstractItemModel* list = ui->ListBox1->model();
    watch(ui->ListBox1->selectionModel(), &QItemSelectionModel::currentChanged);
    watch(list, &QAbstractItemModel::modelReset);
    watch(list, &QAbstractItemModel::rowsInserted);
    watch(list, &QAbstractItemModel::rowsRemoved);
    watch(list, &QAbstractItemModel::rowsMoved);
    watch(list, &QAbstractItemModel::dataChanged);
    watch(list, &QAbstractItemModel::layoutChanged);
}

void TForm1::schedulePreview() {
    if (preview_ != nullptr && preview_->isVisible())
        previewTimer_.start();
}

// The page of list entry `row`, below the output folder.
std::string TForm1::listPage(int row) const {
    const std::string_view name = ws_.files.name(static_cast<std::size_t>(row));
    return pageName(ws_.files.withSubfolders() ? name : paths::fileName(name),
                    pageNamesFull_->isChecked() ? PageNames::Full : PageNames::Stem);
}

// The entry the per-link preview shows: the current one, the first if there is none.
int TForm1::previewRow() const {
    const int row = ui->ListBox1->currentIndex().row();
    return row < 0 || row >= listCount() ? 0 : row;
}

int TForm1::listCount() const {
    return ui->ListBox1->model()->rowCount();
}

// Renders the page Generieren would write with the controls as they stand, through the
// core's own page renderer. Only the entries the page shows are taken from the list.
void TForm1::refreshPreview() {
    if (preview_ == nullptr || !preview_->isVisible())
        return;
    previewTimer_.stop();
    Workspace page;
    page.state = ws_.state;
    page.currentDir = ws_.currentDir;
    readPageControls(page);

    const FileList& files = ws_.files;
    page.files.reset(files.folder(), files.withSubfolders());
    const auto take = [&](int row) {
        const auto r = static_cast<std::size_t>(row);
        page.files.add(files.name(r), files.diskName(r));
    };
    const int total = listCount();
    QString name, note;
    std::size_t item = 0, count = 0;
    if (page.mode == Mode::OneFile) {
        const int shown = std::min(total, PreviewEntries);
        // One entry more than shown: it is the last shown entry's neighbour.
        for (int row = 0; row < std::min(total, shown + 1); ++row)
            take(row);
        count = static_cast<std::size_t>(shown);
        // Before a file is chosen the target is a folder: the page has no name yet.
        const std::string target = firstPagePath(page);
        name = target.empty() || target.back() == '/' || paths::isDirectory(target)
                   ? QStringLiteral("Eine Datei")
                   : toQt(paths::fileName(target));
        if (total > shown)
            note = QStringLiteral("Gezeigt sind die ersten %1 von %2 Einträgen; %3 weitere "
                                  "sind hier ausgelassen und werden mitgeschrieben.")
                       .arg(shown)
                       .arg(total)
                       .arg(total - shown);
    } else if (total == 0) {
        preview_->showPage(QStringLiteral("keine Seite"), QString(),
                           QStringLiteral("Die Liste ist leer: Pro Link entsteht keine Seite."));
        return;
    } else {
        const int row = previewRow();
        const int first = std::max(0, row - 1), last = std::min(total - 1, row + 1);
        for (int r = first; r <= last; ++r)
            take(r);
        item = static_cast<std::size_t>(row - first);
        name = toQt(listPage(row));
    }
    // The text as a browser decodes the bytes: in Windows-1252 the character references
    // written for what the code page cannot hold show as such.
    const std::string bytes = renderPage(page, item, count);
    preview_->showPage(
        name,
        toQt(page.settings.charset == Charset::Utf8 ? bytes : codepage::fromWindows1252(bytes)),
        note);
}

// A link of the preview to a neighbour's page moves the preview, and the selection of
// ListBox1, to that entry.
void TForm1::previewLinkClicked(const QUrl& url) {
    if (!ui->RadioButton2->isChecked())
        return;
    const QString target = url.path(QUrl::FullyDecoded);
    const int total = listCount();
    const int row = previewRow();
    const std::string here(paths::folderPartWithSlash(listPage(row)));
    for (const int neighbour : {row - 1, row + 1}) {
        if (neighbour < 0 || neighbour >= total)
            continue;
        const std::string page = paths::relativePath(here, listPage(neighbour));
        if (toQt(page) == target) {
            ui->ListBox1->setCurrentIndex(ui->ListBox1->model()->index(neighbour, 0));
            return;
        }
    }
}

} // namespace linkwerk::app
