// SPDX-License-Identifier: GPL-3.0-or-later
// From start to the first paint of the window, then out: the main window ("linkwerk") or,
// as the floor, a bare Qt window that shows one QLabel ("bare"). start.sh times both.
#include "app/Unit1.h"
#include "app/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

// Ends the program once the first paint of a window has been done.
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    QApplication app(argc, argv);
    FirstPaint paint;
    app.installEventFilter(&paint);
    linkwerk::app::QtDialogs dialogs;
    std::unique_ptr<QWidget> window;
    if (bare)
        window = std::make_unique<QLabel>(QStringLiteral("Linkwerk"));
    else
        window = std::make_unique<linkwerk::app::TForm1>(dialogs);
    window->show();
    return app.exec();
}
