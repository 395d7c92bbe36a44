#include "app.h"

#include "Unit1.h"
#include "dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <algorithm>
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
    for (const QString& word : QApplication::arguments().mid(1))
        if (!word.startsWith(u'-'))
            projects << word;
    std::vector<std::unique_ptr<TForm1>> windows;
    for (qsizetype i = 0; i < std::max<qsizetype>(projects.size(), 1); ++i) {
        auto& form = windows.emplace_back(std::make_unique<TForm1>(dialogs));
        form->show();
        if (i < projects.size())
            form->openProject(projects[i]);
    }
    return QApplication::exec();
}

} // namespace linkwerk::app
