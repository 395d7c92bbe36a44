// SPDX-License-Identifier: GPL-3.0-or-later
// Progress of one long command (reading or generating thousands of files): a dialog that
// appears only when the work takes a moment, says which step of the command runs, and
// has a Cancel button that stops the core at the next item.
#pragma once

#include "core/progress.h"

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace linkwerk::app {

class ProgressRun {
public:
    ProgressRun(QWidget* parent, const QString& label);
    // Starts with the text of `first`; the core tells when the next step begins.
    ProgressRun(QWidget* parent, Phase first);
    ~ProgressRun();
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;

    // The callback for the core; valid while this object lives.
    linkwerk::Progress callback();
    bool cancelled() const { return cancelled_; }
    // Stops every run at its next item, as its Cancel button would: the program ends.
    static void stopAll();

    // What the dialog says while a step runs: "Vorschaubilder werden erstellt …".
    static QString phaseText(Phase phase);

private:
    bool step(std::size_t done, std::size_t total);
    void enter(Phase phase);

    std::unique_ptr<QProgressDialog> dialog_;
    bool cancelled_ = false;
};

} // namespace linkwerk::app
