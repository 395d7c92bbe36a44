// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Unit1.h"
#include "ui_Unit1.h"

#include "app/accessnames.h"
#include "app/banneraction.h"
#include "app/crossing.h"
#include "app/dialogs.h"
#include "app/elidedlabel.h"
#include "app/filelistview.h"
#include "app/foldertree.h"
#include "app/formlook.h"
#include "app/helpwindow.h"
#include "app/presetfiles.h"
#include "app/previewwindow.h"
#include "app/progressrun.h"

#include "core/beforewriting.h"
#include "core/codepage.h"
#include "core/fields.h"
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/media.h"
#include "core/outputtarget.h"
#include "core/paths.h"
#include "core/presets.h"
#include "core/preview.h"
#include "core/project.h"
#include "core/projecttrust.h"
#include "core/runreport.h"
#include "core/templates.h"
#include "core/thumbnails.h"
#include "core/workers.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTextCursor>
#include <QTextDocument>

#include <exception>
#include <memory>
#include <new>

namespace linkwerk::app {

namespace {

// The working folder by its bytes, as the file system names it ("/" when it cannot be
// named): a folder whose name is not UTF-8 is that folder, not one whose name looks alike.
std::string workingFolder() {
    return paths::checkedWorkingDirectory(true).value_or(std::string("/"));
}

const QString InformationCaption = QStringLiteral("Information");
// Questions are captioned with the program's name, as its other questions are.
const QString QuestionCaption = QStringLiteral("Linkwerk");
const QString OpenTitle = QStringLiteral("Wählen Sie eine Text oder Html Datei aus");
const QString NameTitle = QStringLiteral("Geben Sie einen Dateinamen ein");
const QString TextFileTitle = QStringLiteral("Erstellen Sie eine Textdatei");
const QString ProjectFilter = QStringLiteral("Projektdatei (*.PRJ);;Alle (*)");
const QString TemplateFilter = QStringLiteral("Textdatei (*.txt);;Alle Dateien (*)");
const QString OutputFilter = QStringLiteral("HTML-Datei (*.html);;Alle Dateien (*)");
// The preview waits this long after a change for the next one before it renders.
constexpr int PreviewDelayMs = 30;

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
    installAccessibleInterfaces();
    ui->setupUi(this);
    createMenuEntries();
    createStatusBar();
    // Drawn larger where the desktop's font is larger than usual.
    const double scale = look::layoutScale();
    look::scaleLayout(*ui, scale);
    look::applyFonts(*ui, scale);
    look::fitCaptions(*ui);
    look::setTabOrder(*ui);
    look::showPictures(*ui);
    nameControls(*ui);

    ui->Label6->setElideMode(Qt::ElideMiddle);
    folderTree_ = new FolderTree(ui->DriveComboBox1, ui->DirectoryListBox1, this);
    // Tabs of the templates as wide as eight spaces, as in a plain text editor. Tab moves
    // on to the next control as everywhere else; Ctrl+Tab types a tab (eventFilter).
    for (QPlainTextEdit* memo : {ui->Memo1, ui->Memo3, ui->Memo2}) {
        memo->setTabStopDistance(8 * memo->fontMetrics().horizontalAdvance(u' '));
        memo->installEventFilter(this);
        // The editor's own menu, and below it every field word to insert at the cursor.
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this, [memo](const QPoint& at) {
            std::unique_ptr<QMenu> menu(memo->createStandardContextMenu(at));
            menu->addSeparator();
            QMenu* words = menu->addMenu(QStringLiteral("Feld &einfügen"));
            words->setObjectName(QStringLiteral("FeldEinfuegen1"));
            for (const fields::WordName& w : fields::words()) {
                const QString field = QLatin1Char('{') + toQt(w.german) + QLatin1Char('}');
                QAction* entry = words->addAction(field + QStringLiteral("\t") + toQt(w.meaning));
                connect(entry, &QAction::triggered, memo,
                        [memo, field] { memo->insertPlainText(field); });
            }
            menu->exec(memo->mapToGlobal(at));
        });
    }

    stretcher_ = std::make_unique<look::Stretcher>(*ui, scale);
    ui->Form1Client->installEventFilter(this);
    ui->Form1Client->setMinimumSize(stretcher_->minimumClient());
    // On a screen too small even for the least size the client area scrolls; the menu
    // and the status line stay in view.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Form1Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Tab goes round the controls only, as without the scroll area.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(takeCentralWidget());
    setCentralWidget(scroll);

    setAcceptDrops(true);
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
    // Names as they are, only what would inject markup or break a link escaped (the
    // start value), or in links every byte beyond the URL's unreserved characters.
    QMenu* escaping = options->addMenu(QStringLiteral("&Namen kodieren"));
    escaping->setObjectName(QStringLiteral("NamenKodieren1"));
    auto* escapings = new QActionGroup(this);
    escapings->setExclusive(true);
    escapeNone_ = escaping->addAction(QStringLiteral("&Aus"));
    escapeNone_->setObjectName(QStringLiteral("KodierenAus1"));
    escapeNeeded_ = escaping->addAction(QStringLiteral("&Nötige Zeichen"));
    escapeNeeded_->setObjectName(QStringLiteral("NoetigeZeichen1"));
    escapeAll_ = escaping->addAction(QStringLiteral("A&lle Zeichen"));
    escapeAll_->setObjectName(QStringLiteral("AlleZeichen1"));
    for (QAction* entry : {escapeNone_, escapeNeeded_, escapeAll_}) {
        entry->setCheckable(true);
        escapings->addAction(entry);
    }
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
    // {Name}, {Größe}, ... in the three texts replaced by their values.
    fields_ = options->addAction(QStringLiteral("&Felder {…}"));
    fields_->setObjectName(QStringLiteral("Felder1"));
    fields_->setCheckable(true);
    // Longest edge, format and folder of the thumbnails {Vorschaubild} shows.
    QAction* thumbnails = options->addAction(QStringLiteral("&Vorschaubilder …"));
    thumbnails->setObjectName(QStringLiteral("Vorschaubilder1"));
    connect(thumbnails, &QAction::triggered, this, [this] {
        if (dialogs_.editThumbnails(this, ws_.settings.thumbs))
            schedulePreview();
    });
    // How many files are read and thumbnails made at once.
    QAction* jobsEntry = options->addAction(QStringLiteral("&Gleichzeitige Arbeiten …"));
    jobsEntry->setObjectName(QStringLiteral("GleichzeitigeArbeiten1"));
    connect(jobsEntry, &QAction::triggered, this, [this] {
        QInputDialog box(this);
        box.setObjectName(QStringLiteral("GleichzeitigeArbeiten"));
        box.setWindowTitle(QStringLiteral("Gleichzeitige Arbeiten"));
        box.setLabelText(QStringLiteral("Höchstens so viele Dateien auf einmal lesen\nund "
                                        "Vorschaubilder auf einmal erstellen:"));
        box.setInputMode(QInputDialog::IntInput);
        box.setIntRange(1, static_cast<int>(kMaxJobs));
        box.setIntValue(static_cast<int>(linkwerk::jobs()));
        box.setOkButtonText(QStringLiteral("OK"));
        box.setCancelButtonText(QStringLiteral("Abbrechen"));
        if (box.exec() == QDialog::Accepted)
            setJobs(static_cast<unsigned>(box.intValue()));
    });
    // The web address of the output folder, for {URL} and {Seiten-URL}.
    QAction* baseUrl = options->addAction(QStringLiteral("&Basisadresse …"));
    baseUrl->setObjectName(QStringLiteral("Basisadresse1"));
    connect(baseUrl, &QAction::triggered, this, [this] {
        if (dialogs_.editBaseUrl(this, ws_.settings.baseUrl))
            schedulePreview();
    });

    auto* info =
        new BannerAction(QStringLiteral(":/help/banner.png"), QStringLiteral("&Info"), this);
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
    const std::tuple<const char*, QString, SortOrder> orders[] = {
        {"SortName1", QStringLiteral("&Name"), SortOrder::Name},
        {"SortNatuerlich1", QStringLiteral("Na&türlich"), SortOrder::Natural},
        {"SortDatum1", QStringLiteral("&Datum"), SortOrder::Date},
        {"SortGroesse1", QStringLiteral("&Größe"), SortOrder::Size},
        {"SortTitelnummer1", QStringLiteral("&Titelnummer"), SortOrder::Track},
        {"SortAufnahmedatum1", QStringLiteral("&Aufnahmedatum"), SortOrder::Taken},
    };
    for (const auto& [name, text, sort] : orders) {
        QAction* order = sorting->addAction(text);
        order->setObjectName(QLatin1String(name));
        order->setCheckable(true);
        // The entry carries its order: entries may be added or moved.
        order->setData(static_cast<int>(sort));
        sortOrders_->addAction(order);
    }
    sorting->addSeparator();
    descending_ = sorting->addAction(QStringLiteral("&Absteigend"));
    descending_->setObjectName(QStringLiteral("Absteigend1"));
    descending_->setCheckable(true);

    // The folder tree: hidden folders (".config") only when asked for.
    options->addSeparator();
    hiddenFolders_ = options->addAction(QStringLiteral("Versteckte &Ordner zeigen"));
    hiddenFolders_->setObjectName(QStringLiteral("VersteckteOrdner1"));
    hiddenFolders_->setCheckable(true);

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
    recent_ = ui->Datei1->addMenu(QStringLiteral("&Zuletzt geöffnet"));
    recent_->setObjectName(QStringLiteral("ZuletztGeoeffnet1"));
}

void TForm1::showRecentProjects() {
    recent_->clear();
    QStringList recent;
    if (!options_.settingsFile.isEmpty())
        recent = QSettings(options_.settingsFile, QSettings::IniFormat)
                     .value(QStringLiteral("Projekte/Zuletzt"))
                     .toStringList();
    for (qsizetype i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QString shown = pathForDisplay(path);
        shown.replace(u'&', QStringLiteral("&&"));
        QAction* entry = recent_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        connect(entry, &QAction::triggered, this, [this, path] {
            bool mayLoad = false;
            command([this, &mayLoad] {
                readControls();
                mayLoad = mayDropChanges(allEditors()) && mayDropProject();
            });
            if (mayLoad)
                openProject(path);
        });
    }
    recent_->setEnabled(!recent.isEmpty());
}

void TForm1::createStatusBar() {
    // Panel mode until the first "Einlesen", then one text over the whole width.
    statusPanel_ = new QLabel(QStringLiteral("Status"), this);
    statusPanel_->setObjectName(QStringLiteral("StatusBar1Panel"));
    // At least as wide as the layout's panel, wider where the desktop's font needs it.
    statusPanel_->setMinimumWidth(50);
    // A long text never widens the window: it is cut where it ends, whole in its tooltip.
    statusText_ = new ElidedLabel(this);
    statusText_->setObjectName(QStringLiteral("StatusBar1Text"));
    statusText_->hide();
    ui->StatusBar1->addWidget(statusPanel_);
    ui->StatusBar1->addWidget(statusText_, 1);
}

void TForm1::setDefaultSize() {
    const QSize client = stretcher_->defaultClient();
    resize(client);
    // Menu bar and status bar come on top of the client area; their heights depend on
    // the style, so measure what the client got and make up the difference.
    if (QLayout* frame = layout())
        frame->activate();
    const QSize wanted = size() + client - centralWidget()->size();
    // Centred on the screen the window starts on, and no larger than it. The window
    // manager's frame is not known before the window is shown: leave room for one.
    const QMargins frame(6, 36, 6, 6);
    const QRect screenRoom = screen()->availableGeometry();
    const QSize room = screenRoom.size().shrunkBy(frame);
    const QSize size = wanted.boundedTo(room);
    resize(size);
    const QSize framed = size.grownBy(frame);
    move(screenRoom.x() + (screenRoom.width() - framed.width()) / 2,
         screenRoom.y() + std::max(0, (screenRoom.height() - framed.height()) / 2));
}

void TForm1::connectHandlers() {
    connect(folderTree_, &FolderTree::driveChanged, this, &TForm1::DriveComboBox1Change);
    connect(folderTree_, &FolderTree::folderOpened, this, &TForm1::DirectoryListBox1Change);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui->ListBox1, &FileListView::listChanged, this, [this] {
        listArranged_ = true;
        showStatusText(statusFromCore(listCountText(ws_.files.size())));
    });
    // How the list is read and ordered acts at once on a list already read.
    connect(subfolders_, &QAction::triggered, this, &TForm1::listingChanged);
    connect(hiddenFolders_, &QAction::toggled, folderTree_, &FolderTree::setShowHidden);
    connect(sortOrders_, &QActionGroup::triggered, this, &TForm1::listingChanged);
    connect(descending_, &QAction::triggered, this, &TForm1::listingChanged);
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
    // Label6 names what the next Generieren writes to, which the mode decides.
    connect(ui->RadioButton2, &QRadioButton::toggled, this, [this] { showOutputPath(); });
}

// ---------------------------------------------------------------------------------------
// Start state, drive selector and folder tree

void TForm1::FormCreate() {
    const std::string folder =
        options_.startFolder.empty() ? workingFolder() : options_.startFolder;
    ws_ = Workspace::startState(folder);
    startOutput_ = ws_.state.OutputPath;

    for (const std::string& filter : defaultFilters())
        ui->ComboBox1->addItem(toQt(filter));

    folderTree_->setVolumes(options_.volumes.isEmpty() ? realVolumes() : options_.volumes);
    showProject();
    showRecentProjects();
    // The first start: where ready-made pages are.
    if (!options_.settingsFile.isEmpty() && !QFileInfo::exists(options_.settingsFile))
        showStatusText(QStringLiteral("Tipp: Fertige Seiten für Musik, Fotos und mehr gibt es "
                                      "unter „Datei > Vorlagen“."));
    ui->ListBox1->fileModel()->setList(&ws_.files);
}

void TForm1::DriveComboBox1Change() {
    folderTree_->showSelectedVolume();
    DirectoryListBox1Change();
}

void TForm1::DirectoryListBox1Change() {
    treeMovedTo(ws_, pathFromQt(folderTree_->folder()));
    showOutputPath();
}

// ---------------------------------------------------------------------------------------
// Commands

void TForm1::command(const std::function<void()>& body) {
    // The message of an earlier command no longer holds.
    statusText_->showText(QString());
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
        ProgressRun progress(this, Phase::Files);
        std::string status;
        try {
            status = ReadFileList(ws_, progress.callback());
        } catch (...) {
            ui->ListBox1->fileModel()->setList(&ws_.files);
            throw;
        }
        ui->ListBox1->fileModel()->setList(&ws_.files);
        listArranged_ = false;
        showStatusText(progress.cancelled() ? QStringLiteral("Einlesen abgebrochen.")
                                            : statusFromCore(status));
    });
}

// Unterordner, Sortierung or Absteigend changed: the list read is read again in the new
// way, after a question when the user has arranged it by hand.
void TForm1::listingChanged() {
    if (!ws_.state.FilesRead)
        return; // the next "Einlesen" takes the options
    if (listArranged_ &&
        !dialogs_.question(this, QuestionCaption,
                           QStringLiteral("Die Dateiliste wurde von Hand geändert. Neu einlesen "
                                          "und die eigene Reihenfolge verwerfen?"))) {
        // The menu goes on showing how the list was read.
        showListing();
        return;
    }
    Button1Click();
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
        // Until "AusgabeDatei" names one, the output target is a folder, which one file
        // cannot be: the user picks the file first, as with "AusgabeDatei".
        if (ws_.mode == Mode::OneFile && ws_.state.FilesRead && outputIsFolder() && !chooseOutput())
            return;
        // Every question comes before the progress box exists: a box that shows up later
        // would cover the question, and the question could no longer be answered.
        if (!askBeforeGenerating())
            return;
        ProgressRun progress(this, Phase::Pages);
        // Asked already: the run itself asks nothing.
        const GenerateResult result = linkwerk::Generate(ws_, progress.callback());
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
            const RunReport report =
                runReport(ws_, result,
                          {"„Optionen > Namen kodieren > Nötige Zeichen“",
                           "„Optionen > Unterordner einbeziehen“", "„Optionen > Felder“"});
            showStatusText(toQt(runSummary(result, report)));
            break;
        }
        case GenerateOutcome::Declined:
            showStatusText(QStringLiteral("Nichts geschrieben: Seiten würden einander oder "
                                          "Dateien der Liste überschreiben."));
            break;
        }
        if (result.written + result.current > 0)
            lastPage_ = pathToQt(firstPagePath(ws_));
    });
}

bool TForm1::askBeforeGenerating() {
    const GenerateQuestions asked = generateQuestions(ws_);
    // Each question the run has, in turn; "Nein" to one writes nothing and says why.
    struct Question {
        bool asked;
        QString text, declined;
    };
    const Question questions[] = {
        // Files missing because their folder could not be read: the user decides.
        {asked.skippedFolders,
         QStringLiteral("Diese Unterordner konnten beim Einlesen nicht gelesen werden; ihre "
                        "Dateien fehlen in der Liste:\n\n%1\nTrotzdem generieren?")
             .arg(statusFromCore(skippedFolderLines(ws_.skippedFolders))),
         QStringLiteral("Nichts geschrieben: Unterordner konnten beim Einlesen nicht gelesen "
                        "werden.")},
        {!asked.collisions.empty(),
         QStringLiteral("Diese Seiten würden einander oder Dateien der Liste überschreiben:"
                        "\n\n%1\nMit „Optionen > Seitennamen > mit Endung“ bekommt jede Datei "
                        "ihre eigene Seite.\n\nTrotzdem generieren?")
             .arg(statusFromCore(collisionLines(asked.collisions))),
         QStringLiteral("Nichts geschrieben: Seiten würden einander oder Dateien der Liste "
                        "überschreiben.")},
        {!asked.emptyReplaces.empty(),
         toQt(emptyListText(shownText(asked.emptyReplaces))) +
             QStringLiteral(".\nTrotzdem generieren?"),
         QStringLiteral("Nichts geschrieben: die Liste ist leer.")},
    };
    for (const Question& q : questions)
        if (q.asked && !dialogs_.question(this, QuestionCaption, q.text)) {
            showStatusText(q.declined);
            return false;
        }
    return true;
}

void TForm1::ImBrowser1Click() {
    command([this] {
        if (lastPage_.isEmpty()) {
            dialogs_.information(
                this, InformationCaption,
                QStringLiteral("Es wurde noch keine Seite geschrieben. Bitte erst Generieren!"));
            return;
        }
        const QString failed =
            QStringLiteral("Der Browser ließ sich nicht öffnen.\n") + pathForDisplay(lastPage_);
        const auto failedLater = [window = QPointer<TForm1>(this), failed] {
            if (window != nullptr)
                window->showError(failed);
        };
        if (!dialogs_.openUrl(urlOfPath(lastPage_), failedLater))
            showError(failed);
    });
}

void TForm1::applyPreset(const Preset& preset) {
    command([this, &preset] {
        readControls();
        if (!mayDropChanges(allEditors()))
            return;
        linkwerk::applyPreset(ws_, preset);
        if (preset.filter) // the set's files
            ui->ComboBox1->setCurrentText(toQt(ws_.filter));
        // Replaced through the editors' undo history: Ctrl+Z brings the old text back.
        for (const TemplateEditor which : templateEditors) {
            const QString text = editorToQt(editorTextOf(ws_, which));
            QPlainTextEdit* memo = editor(which);
            if (plainText(memo) == text)
                continue;
            QTextCursor cursor(memo->document());
            cursor.select(QTextCursor::Document);
            cursor.insertText(text);
            // A set of the program's own is nothing the user would lose.
            memo->document()->setModified(false);
        }
        showPageControls();
        QString name = toQt(preset.name);
        name.remove(u'&');
        showStatusText(QStringLiteral("Vorlagensatz „%1“ übernommen.").arg(name));
    });
}

void TForm1::Button3Click() {
    command([this] {
        readControls();
        chooseOutput();
    });
}

bool TForm1::chooseOutput() {
    // Until an output is chosen (the target is still the start folder) the dialog opens
    // in the folder of the tree, whose files the page will list.
    const std::string folder =
        ws_.state.OutputPath == startOutput_ ? ws_.treeFolder : outputDialogFolder(ws_);
    // Per link only the folder is taken: no file is replaced.
    const QString chosen = saveFileName(QString(), pathToQt(folder), OutputFilter,
                                        QStringLiteral("html"), ws_.mode == Mode::OneFile);
    if (!chosen.isEmpty()) {
        outputChosen(ws_, ws_.mode, acceptChosen(chosen));
    }
    showOutputPath();
    return !chosen.isEmpty();
}

QString TForm1::saveFileName(const QString& title, const QString& folder, const QString& filter,
                             const QString& suffix, bool replaces, const QString& label) {
    QString start = folder;
    for (;;) {
        const QString chosen =
            label.isEmpty()
                ? dialogs_.getSaveFileName(this, title, start, filter, suffix)
                : dialogs_.getSaveFileNameFor(this, title, start, filter, suffix, label);
        if (chosen.isEmpty())
            return {};
        const QString path = withDefaultSuffix(chosen, suffix);
        const QFileInfo file(path);
        if (!replaces || !file.exists() || file.isDir())
            return path;
        if (dialogs_.question(this, QuestionCaption,
                              QStringLiteral("„%1“ ist schon vorhanden.\nMöchten Sie die Datei "
                                             "ersetzen?")
                                  .arg(path)))
            return path;
        // "Nein": back to the dialog, in the folder chosen, as a save dialog does.
        start = file.absolutePath();
    }
}

bool TForm1::outputIsFolder() const {
    return oneFileTarget(ws_) != OneFileTarget::File;
}

void TForm1::SpeedButton1Click() {
    openTemplate(TemplateEditor::Header);
}
void TForm1::SpeedButton2Click() {
    saveTemplate(TemplateEditor::Header);
}
void TForm1::SpeedButton3Click() {
    openTemplate(TemplateEditor::LinkTemplate);
}
void TForm1::SpeedButton4Click() {
    saveTemplate(TemplateEditor::LinkTemplate);
}
void TForm1::SpeedButton6Click() {
    openTemplate(TemplateEditor::Footer);
}
void TForm1::SpeedButton5Click() {
    saveTemplate(TemplateEditor::Footer);
}

void TForm1::openTemplate(TemplateEditor which) {
    command([this, which] {
        readControls();
        if (!mayDropChanges({which}))
            return;
        const QString chosen =
            dialogs_.getOpenFileName(this, OpenTitle, pathToQt(ws_.currentDir), TemplateFilter);
        if (chosen.isEmpty())
            return;
        linkwerk::openTemplate(ws_, which, acceptChosen(chosen));
        // Only this editor: the others keep their text as typed and their undo history.
        showEditor(which);
        editor(which)->document()->setModified(false);
    });
}

void TForm1::saveTemplate(TemplateEditor which) {
    command([this, which] {
        readControls();
        saveEditor(which);
    });
}

bool TForm1::saveEditor(TemplateEditor which) {
    // The header's dialog asks for a name, the others for a text file.
    const QString& title = which == TemplateEditor::Header ? NameTitle : TextFileTitle;
    // The title is the same for several texts: the label says which one is saved.
    const QString label = which == TemplateEditor::Header ? QStringLiteral("Kopf speichern als:")
                          : which == TemplateEditor::LinkTemplate
                              ? QStringLiteral("Link-Vorlage speichern als:")
                              : QStringLiteral("Ende speichern als:");
    const QString chosen = saveFileName(title, pathToQt(ws_.currentDir), TemplateFilter,
                                        QStringLiteral("txt"), true, label);
    if (chosen.isEmpty())
        return false;
    linkwerk::saveTemplate(ws_, which, acceptChosen(chosen));
    editor(which)->document()->setModified(false);
    return true;
}

QList<TemplateEditor> TForm1::changedEditors(const QList<TemplateEditor>& editors,
                                             QString& sentence) const {
    QList<TemplateEditor> changed;
    QStringList names;
    for (const TemplateEditor which : editors)
        if (editor(which)->document()->isModified()) {
            changed << which;
            names << QStringLiteral("„%1“").arg(editorCaption(which));
        }
    sentence = (changed.size() == 1 ? QStringLiteral("Der Text von %1 wurde geändert und nicht "
                                                     "gespeichert.")
                                    : QStringLiteral("Die Texte von %1 wurden geändert und nicht "
                                                     "gespeichert."))
                   .arg(names.join(QStringLiteral(", ")));
    return changed;
}

bool TForm1::mayDropChanges(const QList<TemplateEditor>& editors) {
    QString sentence;
    const QList<TemplateEditor> changed = changedEditors(editors, sentence);
    if (changed.isEmpty())
        return true;
    const QString text = sentence + QStringLiteral("\nMöchten Sie die Änderungen speichern?");
    switch (dialogs_.askToSave(this, QStringLiteral("Linkwerk"), text)) {
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        return false;
    case SaveAnswer::Save:
        break;
    }
    readControls();
    for (const TemplateEditor which : changed)
        if (!saveEditor(which))
            return false;
    return true;
}

bool TForm1::saveTemplatesFirst() {
    // A project names the templates' files, not their texts: a text changed since its file
    // was loaded or saved would be missing when the project is loaded again.
    QString sentence;
    const QList<TemplateEditor> changed = changedEditors(allEditors(), sentence);
    if (changed.isEmpty())
        return true;
    const QString text = sentence + QStringLiteral("\nDas Projekt nennt nur die Dateien der "
                                                   "Vorlagen. Die Änderungen zuerst speichern?");
    if (!dialogs_.question(this, QStringLiteral("Linkwerk"), text))
        return true;
    for (const TemplateEditor which : changed)
        if (!saveEditor(which))
            return false;
    return true;
}

QString TForm1::editorCaption(TemplateEditor which) const {
    switch (which) {
    case TemplateEditor::Header:
        return ui->GroupBox1->title();
    case TemplateEditor::LinkTemplate:
        return ui->GroupBox2->title();
    case TemplateEditor::Footer:
        return ui->GroupBox3->title();
    }
    return {};
}

void TForm1::Projektspeichern1Click() {
    SaveProject();
}

void TForm1::SaveProject() {
    command([this] {
        readControls();
        if (!saveTemplatesFirst())
            return;
        const QString chosen = saveFileName(NameTitle, pathToQt(ws_.currentDir), ProjectFilter,
                                            QStringLiteral(".PRJ"), true);
        if (chosen.isEmpty())
            return;
        // The user's own project: loading it again never asks about its paths.
        linkwerk::SaveOwnProject(ws_, acceptChosen(chosen));
        projectSaved(chosen);
        showStatusText(QStringLiteral("Projekt gespeichert: ") + pathForDisplay(chosen));
    });
}

void TForm1::ProjektLaden1Click() {
    command([this] {
        readControls();
        if (!mayDropChanges(allEditors()))
            return;
        const QString chosen =
            dialogs_.getOpenFileName(this, OpenTitle, pathToQt(ws_.currentDir), ProjectFilter);
        if (chosen.isEmpty())
            return;
        if (LoadProject(acceptChosen(chosen)))
            projectSaved(chosen);
    });
}

void TForm1::openProject(const QString& file) {
    command([this, file] {
        readControls();
        // As if chosen in the open dialog, which gives the path in full. A relative name
        // counts from the working folder by its bytes (Qt's idea of it may not be them).
        const QString chosen =
            QDir::cleanPath(file.startsWith(u'/') ? file : pathToQt(workingFolder()) + u'/' + file);
        if (LoadProject(acceptChosen(chosen)))
            projectSaved(chosen);
    });
}

void TForm1::projectSaved(const QString& path) {
    if (!options_.settingsFile.isEmpty()) {
        QSettings settings(options_.settingsFile, QSettings::IniFormat);
        std::vector<std::string> recent;
        for (const QString& p : settings.value(QStringLiteral("Projekte/Zuletzt")).toStringList())
            recent.push_back(pathFromQt(p));
        QStringList kept;
        for (const std::string& p : recentProjectsAfter(std::move(recent), pathFromQt(path)))
            kept << pathToQt(p);
        settings.setValue(QStringLiteral("Projekte/Zuletzt"), kept);
        showRecentProjects();
    }
    project_ = path;
    projectMark_ = projectMark(ws_);
    setWindowTitle(QStringLiteral("Linkwerk ") + pathForDisplay(path));
}

bool TForm1::mayDropProject() {
    if (project_.isEmpty() || projectMark(ws_) == projectMark_)
        return true;
    const QString text =
        QStringLiteral("Ausgabeziel, Home URL oder Generierungsoption des Projekts „%1“ wurden "
                       "geändert und nicht gespeichert.\nMöchten Sie das Projekt speichern?")
            .arg(pathForDisplay(project_));
    switch (dialogs_.askToSave(this, QStringLiteral("Linkwerk"), text)) {
    case SaveAnswer::Discard:
        return true;
    case SaveAnswer::Cancel:
        return false;
    case SaveAnswer::Save:
        break;
    }
    linkwerk::SaveOwnProject(ws_, pathFromQt(project_));
    projectMark_ = projectMark(ws_);
    return true;
}

bool TForm1::LoadProject(const std::string& path) {
    // What the project set before a failure stays set, and the window shows it. An
    // editor whose file the project names shows that file, unchanged since loaded.
    const auto show = [this] {
        showProject();
        for (const TemplateEditor which : templateEditors)
            if (!rememberedFileOf(ws_, which).empty() &&
                plainText(editor(which)) == editorToQt(editorTextOf(ws_, which)))
                editor(which)->document()->setModified(false);
    };
    // Paths outside the project's folder are named, and used only when the user agrees.
    const auto consent = [this, &path](const std::vector<linkwerk::ForeignPath>& foreign) {
        const QString text =
            QStringLiteral("Das Projekt %1 nennt Dateien außerhalb seines Ordners:\n\n%2\n"
                           "Ein Projekt aus fremder Hand könnte so Dateien überschreiben oder "
                           "in die Seite holen. Diese Pfade verwenden?")
                .arg(toQt(shownText(path)), toQt(linkwerk::foreignPathLines(foreign)));
        return dialogs_.question(this, QStringLiteral("Linkwerk"), text) ? linkwerk::Consent::Always
                                                                         : linkwerk::Consent::No;
    };
    std::vector<std::string> warnings;
    try {
        warnings = linkwerk::LoadProject(ws_, path, consent);
    } catch (const linkwerk::ProjectDeclined&) {
        // The user said no: nothing of the project was applied.
        showStatusText(QStringLiteral("Projekt nicht geladen: es nennt Dateien außerhalb "
                                      "seines Ordners."));
        return false;
    } catch (...) {
        show();
        throw;
    }
    show();
    // Values the project holds that this program does not know: named, not passed over.
    if (!warnings.empty()) {
        QStringList lines;
        for (const std::string& w : warnings)
            lines << statusFromCore(w);
        showStatusText(lines.join(QStringLiteral("; ")) + QStringLiteral("."));
    }
    return true;
}

void TForm1::Info1Click() {
    dialogs_.information(
        this, InformationCaption,
        QStringLiteral("Linkwerk\nV %1\n\nSchreibt HTML-Linkseiten für die Dateien eines Ordners.\n"
                       "Freie Software unter der GNU General Public License,\n"
                       "Version 3 oder später (GPL-3.0-or-later), ohne jede Gewähr.")
            .arg(QStringLiteral(LINKWERK_VERSION)));
}

void TForm1::Hilfe1Click() {
    if (help_ == nullptr) {
        help_ = new HelpWindow(options_.help.isEmpty() ? helpLocation() : options_.help, this);
        // Within the screen the window is on, its frame included, and centred there.
        const QMargins frame(6, 36, 6, 6);
        const QRect room = screen()->availableGeometry();
        const QSize size = help_->size().boundedTo(room.size().shrunkBy(frame));
        help_->resize(size);
        const QSize framed = size.grownBy(frame);
        help_->move(room.x() + std::max(0, (room.width() - framed.width()) / 2),
                    room.y() + std::max(0, (room.height() - framed.height()) / 2));
    } else
        help_->showContents();
    help_->show();
    help_->raise();
    help_->activateWindow();
}

void TForm1::Ende2Click() {
    close();
}

QString TForm1::droppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QFileInfo file(url.toLocalFile());
    if (file.isDir() || (file.isFile() && file.suffix().compare(u"prj", Qt::CaseInsensitive) == 0))
        return file.absoluteFilePath();
    return {};
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QString path = droppedPath(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    if (QFileInfo(path).isDir()) {
        // As if opened in the tree.
        folderTree_->showFolder(path);
        DirectoryListBox1Change();
        return;
    }
    bool mayLoad = false;
    command([this, &mayLoad] {
        readControls();
        mayLoad = mayDropChanges(allEditors()) && mayDropProject();
    });
    if (mayLoad)
        openProject(path);
}

// Ende and the title bar's close both end here.
void TForm1::closeEvent(QCloseEvent* event) {
    bool mayClose = false;
    command([this, &mayClose] {
        readControls();
        mayClose = mayDropChanges(allEditors()) && mayDropProject();
    });
    if (mayClose)
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

QList<TemplateEditor> TForm1::allEditors() {
    return {std::begin(templateEditors), std::end(templateEditors)};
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
    if (const QAction* order = sortOrders_->checkedAction())
        ws_.listing.sort = static_cast<SortOrder>(order->data().toInt());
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
    page.settings.escaping = escapeNone_->isChecked()  ? Escaping::None
                             : escapeAll_->isChecked() ? Escaping::All
                                                       : Escaping::Needed;
    page.settings.pageNames = pageNamesFull_->isChecked() ? PageNames::Full : PageNames::Stem;
    page.settings.fields = fields_->isChecked();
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
    // The label ends under the radio group: a path too long is cut in its middle, and
    // the whole path is in its tooltip.
    // The file or folder the next Generieren writes to, in the mode chosen now.
    ui->Label6->showText(
        toQt(nextTarget(ws_, ui->RadioButton2->isChecked() ? Mode::PerLink : Mode::OneFile)));
}

void TForm1::showFileList() {
    ui->ListBox1->fileModel()->reload();
}

void TForm1::showListing() {
    subfolders_->setChecked(ws_.listing.subfolders);
    for (QAction* order : sortOrders_->actions())
        if (order->data().toInt() == static_cast<int>(ws_.listing.sort))
            order->setChecked(true);
    descending_->setChecked(ws_.listing.descending);
}

void TForm1::showStatusText(const QString& text) {
    statusPanel_->hide();
    statusText_->show();
    statusText_->showText(text);
}

// Shows what a project sets (and the start state): tree, output target, editors, home
// address, mode, the options and the pattern.
void TForm1::showProject() {
    const QString folder = pathToQt(ws_.treeFolder);
    if (folder != folderTree_->folder() && !folder.isEmpty())
        folderTree_->showFolder(folder);
    showOutputPath();
    showPageControls();
    ui->ComboBox1->setCurrentText(toQt(ws_.filter));
    showListing();
}

// The mirror of readPageControls(): the workspace's page into the controls.
void TForm1::showPageControls() {
    showEditors();
    ui->CheckBoxvor->setChecked(ws_.switches.vor);
    ui->CheckBoxakt->setChecked(ws_.switches.akt);
    ui->CheckBoxnach->setChecked(ws_.switches.nach);
    ui->CheckBoxDatvor->setChecked(ws_.switches.datVor);
    ui->CheckBoxDatnach->setChecked(ws_.switches.datNach);
    ui->EditHomeUrl->setText(toQt(ws_.homeUrl));
    (ws_.mode == Mode::PerLink ? ui->RadioButton2 : ui->RadioButton1)->setChecked(true);
    (ws_.settings.charset == Charset::Utf8 ? utf8_ : windows1252_)->setChecked(true);
    (ws_.settings.escaping == Escaping::None  ? escapeNone_
     : ws_.settings.escaping == Escaping::All ? escapeAll_
                                              : escapeNeeded_)
        ->setChecked(true);
    (ws_.settings.pageNames == PageNames::Full ? pageNamesFull_ : pageNamesStem_)->setChecked(true);
    fields_->setChecked(ws_.settings.fields);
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
// Keys and size changes

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Form1Client && event->type() == QEvent::Resize)
        stretcher_->place(ui->Form1Client->size());
    // Another palette (a dark one chosen on the desktop): the layout's colours are looked
    // at again against it, once every control has taken it.
    if (watched == ui->Form1Client && (event->type() == QEvent::PaletteChange ||
                                       event->type() == QEvent::ApplicationPaletteChange))
        QMetaObject::invokeMethod(
            this, [this] { look::applyColours(*ui); }, Qt::QueuedConnection);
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

// ---------------------------------------------------------------------------------------
// Vorschau

void TForm1::Vorschau1Click() {
    if (preview_ == nullptr) {
        preview_ = new PreviewWindow(this);
        connect(preview_, &PreviewWindow::linkClicked, this, &TForm1::previewLinkClicked);
        // Beside the window where the screen has room, never over the editors.
        const QRect window = frameGeometry();
        const QSize frame = window.size() - size();
        const int editorsLeft = ui->SpeedButton1->mapToGlobal(QPoint(0, 0)).x();
        const QRect place = look::previewPlace(window, editorsLeft, screen()->availableGeometry(),
                                               preview_->size() + frame);
        preview_->resize(place.size() - frame);
        preview_->move(place.topLeft());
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
    for (QAction* entry : {escapeNone_, escapeNeeded_, escapeAll_})
        watch(entry, &QAction::toggled);
    watch(pageNamesFull_, &QAction::toggled);
    watch(fields_, &QAction::toggled);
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

// Renders the page Generieren would write with the controls as they stand.
void TForm1::refreshPreview() {
    if (preview_ == nullptr || !preview_->isVisible())
        return;
    previewTimer_.stop();
    Workspace page;
    page.state = ws_.state;
    page.currentDir = ws_.currentDir;
    page.treeFolder = ws_.treeFolder;
    page.pagesFollowTree = ws_.pagesFollowTree;
    readPageControls(page);
    // Pictures of the page from beneath the source and the output folder.
    const QString pageFolder = pathToQt(previewPageFolder(page));
    preview_->setFolders(
        pageFolder, {pathToQt(paths::resolve(ws_.currentDir, ws_.state.SourceDir)), pageFolder});
    const PreviewPage shown =
        previewPage(std::move(page), ws_.files, ui->ListBox1->currentIndex().row());
    preview_->showPage(toQt(shown.title), toQt(shownText(shown)), toQt(shown.note));
}

// A link of the preview to a neighbour's page moves the preview, and the selection of
// ListBox1, to that entry.
void TForm1::previewLinkClicked(const QUrl& url) {
    const Mode mode = ui->RadioButton2->isChecked() ? Mode::PerLink : Mode::OneFile;
    const auto row = previewLinkRow(
        mode, ws_.files, ui->ListBox1->currentIndex().row(), fromQt(url.path(QUrl::FullyDecoded)),
        pageNamesFull_->isChecked() ? PageNames::Full : PageNames::Stem);
    if (row)
        ui->ListBox1->setCurrentIndex(ui->ListBox1->model()->index(static_cast<int>(*row), 0));
}

} // namespace linkwerk::app
