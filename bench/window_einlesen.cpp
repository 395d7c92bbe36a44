// SPDX-License-Identifier: GPL-3.0-or-later
// window_einlesen FOLDER [RUNS]: times "Einlesen" in the window (Qt's offscreen platform)
// over the *.mp3 files of FOLDER, from the click until the list is laid out and painted.
// Prints the best of RUNS (default 3) as wall and CPU seconds, and the number of entries.
#include "app/Unit1.h"
#include "nodialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

// CPU time of the process so far (user + system): steadier than the wall clock on a busy
// machine.
double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: window_einlesen ORDNER [LÄUFE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    NoDialogs dialogs;
    linkwerk::app::FormOptions options;
    options.startFolder = argv[1];
    options.volumes = {QStringLiteral("/")};
    linkwerk::app::TForm1 form(dialogs, options);
    form.show();
    // The folder tree reads the start folder in the background; wait until it is done,
    // so that only "Einlesen" is timed.
    QElapsedTimer settle;
    settle.start();
    for (double before = -1; settle.elapsed() < 60000;) {
        QApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(200);
        const double now = cpuSeconds();
        if (before >= 0 && now - before < 0.01)
            break;
        before = now;
    }

    auto* button = form.findChild<QPushButton*>(QStringLiteral("Button1"));
    auto* list = form.findChild<QAbstractItemView*>(QStringLiteral("ListBox1"));
    double best = -1, bestCpu = -1;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = cpuSeconds();
        button->click();
        list->doItemsLayout();
        list->viewport()->repaint();
        QApplication::processEvents();
        const double s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpu0;
        std::fprintf(stderr, "Lauf %d: %.3f s, CPU %.3f s\n", run + 1, s, cpu);
        if (best < 0 || s < best)
            best = s;
        if (bestCpu < 0 || cpu < bestCpu)
            bestCpu = cpu;
    }
    std::printf("%.3f %.3f %d\n", best, bestCpu, list->model()->rowCount());
    return 0;
}
