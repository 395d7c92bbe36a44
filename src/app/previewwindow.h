// SPDX-License-Identifier: GPL-3.0-or-later
// The "Vorschau" window: the page Generieren would write, rendered ("Ansicht") and as
// its exact text ("Quelltext"). It only shows what it is given; it reads no file.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTextBrowser;

namespace linkwerk::app {

class PreviewWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // Shows a page: the name in the title, its text exactly as it would be written, and a
    // note below the tabs (hidden when empty). An unchanged page is left alone, so the
    // view keeps its place.
    void showPage(const QString& name, const QString& text, const QString& note);
    // Where the page's relative links start (its folder), and the folders pictures may be
    // shown from (beneath them only; nothing else is read, nothing from the network).
    void setFolders(const QString& pageFolder, const QStringList& allowed);

    QTextBrowser* view() const { return view_; }
    QPlainTextEdit* source() const { return source_; }
    QTabWidget* tabs() const { return tabs_; }
    // The page's text as given to showPage().
    const QString& text() const { return text_; }
    // How many times the shown page changed (for tests and benchmarks).
    int revision() const { return revision_; }

signals:
    // A link of the rendered page was clicked.
    void linkClicked(const QUrl& url);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillCurrentTab();

    QTabWidget* tabs_;
    QTextBrowser* view_; // a LocalBrowser
    QPlainTextEdit* source_;
    QLabel* note_;
    QString text_;
    int revision_ = 0;
    bool viewStale_ = false, sourceStale_ = false;
    bool foldersChanged_ = false;
};

} // namespace linkwerk::app
