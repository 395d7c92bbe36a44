// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs of the window benchmarks: none is ever shown. A question or message would
// spoil the timing, so one that comes ends the benchmark with its text.
#pragma once

#include "app/dialogs.h"

#include <QString>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <functional>

class NoDialogs final : public linkwerk::app::Dialogs {
public:
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&,
                            const QString&) override {
        return {};
    }
    void information(QWidget*, const QString&, const QString& text) override { fail(text); }
    void error(QWidget*, const QString&, const QString& text) override { fail(text); }
    bool question(QWidget*, const QString&, const QString& text) override {
        fail(text);
        return false;
    }
    linkwerk::app::SaveAnswer askToSave(QWidget*, const QString&, const QString& text) override {
        fail(text);
        return linkwerk::app::SaveAnswer::Cancel;
    }
    bool openUrl(const QUrl&, std::function<void()>) override { return false; }

private:
    static void fail(const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::exit(1);
    }
};
