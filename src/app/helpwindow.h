// SPDX-License-Identifier: GPL-3.0-or-later
// The help pages in a window of their own, opened at their table of contents.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace linkwerk::app {

// Where the help's table of contents is: an installed copy beside the program
// (../share/doc/linkwerk/help/index.html relative to the executable) if there is one,
// else the pages built into the program.
QUrl helpLocation();

class HelpWindow final : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(const QUrl& contents, QWidget* parent = nullptr);

    // Back to the table of contents.
    void showContents();
    QTextBrowser* browser() const { return browser_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QUrl contents_;
    QTextBrowser* browser_;
};

} // namespace linkwerk::app
