// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#include "app/Unit1.h"
#include "app/crossing.h"
#include "app/dialogs.h"
#include "app/progressrun.h"
#include "core/tempfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QSocketNotifier>
#include <QTranslator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace linkwerk::app {

namespace {

QtMessageHandler qtHandler = nullptr;

// While the application starts: a display that cannot be reached ends the program with a
// message and exit code 1, not with Qt's abort.
void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "linkwerk: das Fenster lässt sich nicht öffnen\n%s\n",
                     text.toLocal8Bit().constData());
        std::_Exit(1);
    }
    if (qtHandler != nullptr)
        qtHandler(type, context, text);
}

// The signal handler's end of the way back into the event loop.
int g_signalPipe[2] = {-1, -1};

// A signal that ends the program (logout, Ctrl-C in the terminal, kill): the file being
// written, if any, cannot be finished, so it is removed and the program ends at once;
// what is on disk is then whole. Otherwise the window ends through its event loop,
// after a run under way has stopped at its next item.
extern "C" void onStopSignal(int signo) {
    if (removeTemporaryFileOnSignal())
        ::_exit(128 + signo);
    const auto byte = static_cast<unsigned char>(signo);
    (void)!::write(g_signalPipe[1], &byte, 1);
}

void handleSignals(QApplication& application) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        unsigned char signo = 0;
        if (::read(g_signalPipe[0], &signo, 1) != 1)
            return;
        ProgressRun::stopAll();
        QCoreApplication::exit(128 + signo);
    });
    // A signal the desktop or `nohup` told the program to ignore stays ignored. A pipe chosen
    // as the output whose reader has gone is a failed write, shown in the error box, not the
    // end of the window.
    catchStopSignals(onStopSignal);
}

} // namespace

int run(int argc, char** argv) {
    qtHandler = qInstallMessageHandler(startupMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtHandler);
    QApplication::setApplicationName(QStringLiteral("Linkwerk"));
    QApplication::setApplicationVersion(QStringLiteral(LINKWERK_VERSION));
    // Docks and task bars pair the window with linkwerk.desktop and its icon (on Wayland
    // through the app id, on X11 through the window class).
    QGuiApplication::setDesktopFileName(QStringLiteral("linkwerk"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/linkwerk-64.png")));
    handleSignals(application);

    // The standard dialogs and buttons speak German like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_de"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);

    // One window, or one per project file named on the command line, each opened as
    // "Projekt Laden" would.
    QtDialogs dialogs;
    QStringList projects;
    // The words as the shell passed them, Qt's own options taken out: a name that is not
    // UTF-8 keeps its bytes.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            projects << pathToQt(argv[i]);
    std::vector<std::unique_ptr<TForm1>> windows;
    for (qsizetype i = 0; i < std::max<qsizetype>(projects.size(), 1); ++i) {
        // The recent projects, and nothing else, in ~/.config/linkwerk/linkwerk.ini.
        FormOptions options;
        options.settingsFile = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                         QStringLiteral("linkwerk"), QStringLiteral("linkwerk"))
                                   .fileName();
        auto& form = windows.emplace_back(std::make_unique<TForm1>(dialogs, options));
        form->show();
        if (i < projects.size())
            form->openProject(projects[i]);
    }
    return QApplication::exec();
}

} // namespace linkwerk::app
