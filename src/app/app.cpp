#include "app.h"

#include "Unit1.h"
#include "dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace linkwerk::app {

int run(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Linkwerk"));
    QApplication::setApplicationVersion(QStringLiteral(LINKWERK_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/linkwerk-64.png")));

    // The standard dialogs and buttons speak German like the rest of the program.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTranslator qtTranslation;
    if (qtTranslation.load(QStringLiteral("qtbase_de"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);

    QtDialogs dialogs;
    TForm1 Form1(dialogs);
    Form1.show();
    return QApplication::exec();
}

} // namespace linkwerk::app
