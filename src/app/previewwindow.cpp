// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/previewwindow.h"

#include "app/crossing.h"

#include "core/preview.h"

#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace linkwerk::app {

namespace {

// A browser that loads only pictures beneath the allowed folders (source and output):
// style sheets, other files and everything on the network stay out.
class OfflineBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    std::vector<std::string> allowed;
    QVariant loadResource(int type, const QUrl& name) override {
        // An empty answer would let the document read the file itself: what is refused
        // is answered with nothing in it.
        const QVariant refused =
            type == QTextDocument::ImageResource ? QVariant(QImage()) : QVariant(QString());
        if (type != QTextDocument::ImageResource || allowed.empty())
            return refused;
        const QUrl url = document()->baseUrl().resolved(name);
        if (!url.isLocalFile())
            return refused;
        // Links followed: a link beneath the folders that leads elsewhere is elsewhere.
        const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
        if (file.isEmpty() || !previewMayShow(pathFromQt(file), allowed))
            return refused;
        QImageReader reader(file);
        const QImage image = reader.read();
        return QVariant(image);
    }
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

void PreviewWindow::setFolders(const QString& pageFolder, const QStringList& allowed) {
    auto* view = static_cast<OfflineBrowser*>(view_);
    std::vector<std::string> roots;
    for (const QString& folder : allowed) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (!canonical.isEmpty())
            roots.push_back(pathFromQt(canonical));
    }
    const QUrl base =
        QUrl::fromLocalFile(pageFolder.endsWith(u'/') ? pageFolder : pageFolder + u'/');
    if (roots == view->allowed && view->document()->baseUrl() == base)
        return;
    view->allowed = std::move(roots);
    view->document()->setBaseUrl(base);
    foldersChanged_ = true; // pictures may come or go
}

void PreviewWindow::showPage(const QString& name, const QString& text, const QString& note) {
    setWindowTitle(QStringLiteral("Vorschau – ") + name);
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
    if (text == text_ && revision_ > 0 && !foldersChanged_)
        return;
    foldersChanged_ = false;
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
