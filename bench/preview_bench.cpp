// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the "Vorschau" follows a keystroke when the list holds many files: the window
// (offscreen) with N entries in ListBox1 (default 100,000), the preview open, and a
// series of keystrokes in the link template. For each, the time from the key press until
// the preview shows the new page. Target: within 100 ms for a one-file page.
//
//   preview_bench [N] [KEYSTROKES]
#include "app/Unit1.h"
#include "app/dialogs.h"
#include "app/previewwindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Milliseconds from a key press in Memo3 (or a step in the list) until the preview shows
// a new page.
double timeOne(linkwerk::app::PreviewWindow& preview, const std::function<void()>& step) {
    const int revision = preview.revision();
    QElapsedTimer clock;
    clock.start();
    step();
    while (preview.revision() == revision) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > 10000)
            return -1;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%-38s median %7.1f ms   slowest %7.1f ms   (%zu times)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int keys = argc > 2 ? std::atoi(argv[2]) : 30;

    // N empty files, read into the list by "Einlesen".
    QTemporaryDir folder;
    for (int i = 0; i < n; ++i)
        QFile(folder.filePath(QStringLiteral("Track %1.mp3").arg(i, 6, 10, QChar(u'0'))))
            .open(QIODevice::WriteOnly);
    linkwerk::app::QtDialogs dialogs;
    linkwerk::app::FormOptions options;
    options.volumes = {QStringLiteral("/")};
    options.startFolder = folder.path().toStdString();
    linkwerk::app::TForm1 form(dialogs, options);
    form.show();
    form.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    auto* list = form.findChild<QListView*>(QStringLiteral("ListBox1"));
    while (list->model()->rowCount() < n)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The folder tree reads the same folder in the background and then takes the window
    // for a moment: let it finish first, it is not the preview's time.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    form.findChild<QAction*>(QStringLiteral("Vorschau1"))->trigger();
    linkwerk::app::PreviewWindow& preview = *form.preview();
    auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo3"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();

    std::printf("Vorschau über %d Einträge\n", n);
    std::vector<double> oneFile, perLink, selection;
    timeOne(preview, [&] { QTest::keyClick(memo, Qt::Key_X); }); // the first one warms up
    for (int k = 0; k < keys; ++k)
        oneFile.push_back(timeOne(preview, [&] { QTest::keyClick(memo, Qt::Key_X); }));
    report("Eine Datei: Taste in HTML - Edit", oneFile);

    form.findChild<QRadioButton*>(QStringLiteral("RadioButton2"))->click();
    QCoreApplication::processEvents();
    for (int k = 0; k < keys; ++k)
        perLink.push_back(timeOne(preview, [&] { QTest::keyClick(memo, Qt::Key_Y); }));
    report("Pro Link: Taste in HTML - Edit", perLink);
    for (int k = 0; k < keys; ++k)
        selection.push_back(
            timeOne(preview, [&] { list->setCurrentIndex(list->model()->index(n / 2 + k, 0)); }));
    report("Pro Link: andere Auswahl in der Liste", selection);
    return 0;
}
