// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/progressrun.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>
#include <limits>

namespace linkwerk::app {

namespace {
// Short work never shows a dialog at all.
constexpr int showAfterMs = 600;
bool g_stopAll = false;
} // namespace

void ProgressRun::stopAll() {
    g_stopAll = true;
}

ProgressRun::ProgressRun(QWidget* parent, const QString& label)
    : dialog_(std::make_unique<QProgressDialog>(label, QStringLiteral("Abbrechen"), 0, 0, parent)) {
    dialog_->setWindowTitle(QStringLiteral("Linkwerk"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(showAfterMs);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
}

ProgressRun::ProgressRun(QWidget* parent, Phase first) : ProgressRun(parent, phaseText(first)) {}

ProgressRun::~ProgressRun() = default;

QString ProgressRun::phaseText(Phase phase) {
    switch (phase) {
    case Phase::Files:
        return QStringLiteral("Dateien werden eingelesen …");
    case Phase::Facts:
        return QStringLiteral("Angaben werden gelesen …");
    case Phase::Thumbnails:
        return QStringLiteral("Vorschaubilder werden erstellt …");
    case Phase::Pages:
        break;
    }
    return QStringLiteral("Seiten werden geschrieben …");
}

linkwerk::Progress ProgressRun::callback() {
    return {[this](std::size_t done, std::size_t total) { return step(done, total); },
            [this](Phase phase) { enter(phase); }};
}

void ProgressRun::enter(Phase phase) {
    // The bar starts afresh for each step, its count not known until the step tells it.
    dialog_->setLabelText(phaseText(phase));
    dialog_->setMaximum(0);
    dialog_->setValue(0);
}

bool ProgressRun::step(std::size_t done, std::size_t total) {
    constexpr std::size_t most = std::numeric_limits<int>::max();
    const int maximum = static_cast<int>(std::min(total, most));
    if (dialog_->maximum() != maximum)
        dialog_->setMaximum(maximum);
    dialog_->setValue(static_cast<int>(std::min(done, total == 0 ? std::size_t{0} : most)));
    // Until the dialog is up (and, being modal, shields the window) the user's clicks
    // wait: a second command must not start inside this one.
    QCoreApplication::processEvents(dialog_->isVisible() ? QEventLoop::AllEvents
                                                         : QEventLoop::ExcludeUserInputEvents);
    cancelled_ = cancelled_ || dialog_->wasCanceled() || g_stopAll;
    return !cancelled_;
}

} // namespace linkwerk::app
