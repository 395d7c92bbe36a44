// SPDX-License-Identifier: GPL-3.0-or-later
// How the folder tree keeps the window answering in a folder of many files: the window
// (offscreen) starts in FOLDER, whose subfolders the tree lists in the background; then
// the user clicks a neighbour and the folder again. A timer on the main thread ticks every
// 2 ms; the longest gap between two ticks is the longest stall a keystroke could meet.
// Memory: the process's resident size before the window, after it, and its peak. CPU
// (user + sys) is shown beside wall time. Targets: stall <= 100 ms, tree memory <= 50 MB.
//
//   tree_bench FOLDER      (compare: bench/bare_folders FOLDER)
#include "app/Unit1.h"
#include "app/foldertree.h"
#include "nodialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <QTreeView>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM").
long statusMb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key) + 1) / 1024;
    return -1;
}

// Ticks every 2 ms and records the longest gap between two ticks.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            const qint64 cpu = threadCpuNs();
            longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
            lastCpu_ = cpu;
        });
    }
    void start() {
        longest_ = longestCpu_ = 0;
        clock_.start();
        last_ = 0;
        lastCpu_ = threadCpuNs();
        timer_.start();
    }
    double longestMs() const { return static_cast<double>(longest_) / 1e6; }
    // The most CPU the main thread spent between two ticks: the stall without the time
    // other programs of a busy machine took the processor away.
    double longestCpuMs() const { return static_cast<double>(longestCpu_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0, lastCpu_ = 0, longestCpu_ = 0;

    static qint64 threadCpuNs() {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
};

// Counts, per folder, the listings that have arrived: connected as soon as the window
// exists, so that a listing quicker than the first look at it (a small folder) counts too.
class ListingCounter {
public:
    explicit ListingCounter(linkwerk::app::FolderTreeModel& model) {
        QObject::connect(&model, &linkwerk::app::FolderTreeModel::folderLoaded,
                         [this](const QString& loaded) { ++counts_[loaded]; });
    }
    int count(const QString& folder) const { return counts_.value(folder); }

    // Runs the event loop until `folder`'s subfolders have arrived more than `before`
    // times (or 10 minutes passed).
    void waitFor(const QString& folder, int before) const {
        QElapsedTimer limit;
        limit.start();
        while (count(folder) <= before && limit.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // What the view does with the arrived entries counts too.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

private:
    QHash<QString, int> counts_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: tree_bench ORDNER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    NoDialogs dialogs;
    linkwerk::app::FormOptions options;
    options.startFolder = argv[1];
    options.volumes = {QStringLiteral("/")};
    StallMeter stall;

    const long rssBefore = statusMb("VmRSS:");
    QElapsedTimer wall;
    wall.start();
    double cpu = cpuSeconds();
    linkwerk::app::TForm1 form(dialogs, options);
    auto* tree = form.findChild<QTreeView*>(QStringLiteral("DirectoryListBox1"));
    auto* model = qobject_cast<linkwerk::app::FolderTreeModel*>(tree->model());
    const ListingCounter listings(*model);
    form.show();
    QCoreApplication::processEvents();
    // Building and first showing the window is the start itself; from here on the tree
    // lists in the background while the window should answer.
    std::printf("Fenster gebaut:    %.3f s, CPU %.3f s\n",
                static_cast<double>(wall.nsecsElapsed()) / 1e9, cpuSeconds() - cpu);
    stall.start();
    listings.waitFor(folder, 0);
    std::printf("Start im Ordner:   längste Pause %6.1f ms (Hauptfaden-CPU %5.1f ms), %.3f s, "
                "CPU %.3f s\n",
                stall.longestMs(), stall.longestCpuMs(),
                static_cast<double>(wall.nsecsElapsed()) / 1e9, cpuSeconds() - cpu);

    // A click on the parent, then on the folder again: it is listed anew.
    const QModelIndex index = model->indexOf(folder);
    tree->setCurrentIndex(index.parent());
    QCoreApplication::processEvents();
    stall.start();
    wall.restart();
    cpu = cpuSeconds();
    const int before = listings.count(folder);
    tree->setCurrentIndex(model->indexOf(folder));
    listings.waitFor(folder, before);
    std::printf("Klick auf Ordner:  längste Pause %6.1f ms (Hauptfaden-CPU %5.1f ms), %.3f s, "
                "CPU %.3f s\n",
                stall.longestMs(), stall.longestCpuMs(),
                static_cast<double>(wall.nsecsElapsed()) / 1e9, cpuSeconds() - cpu);
    std::printf("Speicher: vor dem Fenster %ld MB, danach %ld MB (+%ld MB), Spitze %ld MB\n",
                rssBefore, statusMb("VmRSS:"), statusMb("VmRSS:") - rssBefore, statusMb("VmHWM:"));
    return 0;
}
