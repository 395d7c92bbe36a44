// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/previewwindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace linkwerk::app {

namespace {

// A browser that loads nothing: pictures and style sheets the page names stay out, so
// the preview never reads a file.
class OfflineBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Sets a text and keeps the scroll position, so that the view stays where the user was.
template <class Set> void keepingPlace(QAbstractScrollArea* area, Set set) {
    const int vertical = area->verticalScrollBar()->value();
    const int horizontal = area->horizontalScrollBar()->value();
    set();
    area->verticalScrollBar()->setValue(vertical);
    area->horizontalScrollBar()->setValue(horizontal);
}

} // namespace

PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), tabs_(new QTabWidget(this)), view_(new OfflineBrowser(this)),
      source_(new QPlainTextEdit(this)), note_(new QLabel(this)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Vorschau"));
    tabs_->setObjectName(QStringLiteral("PreviewTabs"));
    view_->setObjectName(QStringLiteral("PreviewView"));
    source_->setObjectName(QStringLiteral("PreviewSource"));
    note_->setObjectName(QStringLiteral("PreviewNote"));
    view_->setOpenLinks(false);
    view_->setOpenExternalLinks(false);
    source_->setReadOnly(true);
    source_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    source_->setFont(fixed);
    note_->setWordWrap(true);
    note_->hide();
    connect(view_, &QTextBrowser::anchorClicked, this, &PreviewWindow::linkClicked);

    tabs_->addTab(view_, QStringLiteral("&Ansicht"));
    tabs_->addTab(source_, QStringLiteral("&Quelltext"));
    connect(tabs_, &QTabWidget::currentChanged, this, &PreviewWindow::fillCurrentTab);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(note_);
    resize(720, 640);
}

void PreviewWindow::showPage(const QString& name, const QString& text, const QString& note) {
    setWindowTitle(QStringLiteral("Vorschau – ") + name);
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    if (text == text_ && revision_ > 0)
        return;
    text_ = text;
    ++revision_;
    // Only the tab in front is filled now; the other one when it comes to the front.
    viewStale_ = sourceStale_ = true;
    fillCurrentTab();
}

void PreviewWindow::fillCurrentTab() {
    if (tabs_->currentWidget() == view_ && viewStale_) {
        viewStale_ = false;
        keepingPlace(view_, [&] { view_->setHtml(text_); });
    } else if (tabs_->currentWidget() == source_ && sourceStale_) {
        sourceStale_ = false;
        keepingPlace(source_, [&] { source_->setPlainText(text_); });
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace linkwerk::app
