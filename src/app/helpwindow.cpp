// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace linkwerk::app {

// Finds the help's start page and shows it in a top-level window with a small row of navigation
// buttons. The location is worked out separately and handed to the constructor, which keeps it so
// that the contents button can return there at any time. Page history lives in the text browser
// alone: the buttons call its slots, and its signals tell them when they can be used.
QUrl helpLocation() {
    // The window program lies in bin/ or in libexec/linkwerk/ of the install tree.
    const QDir programDir(QCoreApplication::applicationDirPath());
    // From /usr/bin the first path leads to /usr/share/doc; from /usr/libexec/linkwerk it takes
    // the second, two levels up, to get there.
    for (const char* relative :
         {"../share/doc/linkwerk/help/index.html", "../../share/doc/linkwerk/help/index.html"}) {
        const QFileInfo installed(programDir.filePath(QString::fromLatin1(relative)));
        if (installed.isFile())
            return QUrl::fromLocalFile(installed.canonicalFilePath());
    }
    return QUrl(QStringLiteral("qrc:/help/index.html"));
}

HelpWindow::HelpWindow(const QUrl& contents, QWidget* parent)
    : QWidget(parent, Qt::Window), contents_(contents), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Linkwerk – Hilfe"));
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setOpenLinks(true);
    // Pages of the help open here, addresses on the web in the browser.
    browser_->setOpenExternalLinks(true);

    auto* contentsButton = new QPushButton(QStringLiteral("Inhalt"), this);
    auto* backButton = new QPushButton(QStringLiteral("Zurück"), this);
    auto* forwardButton = new QPushButton(QStringLiteral("Vor"), this);
    auto* closeButton = new QPushButton(QStringLiteral("Schließen"), this);
    // A new browser has no history, so both start disabled until the signals connected below
    // report otherwise.
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);
    connect(contentsButton, &QPushButton::clicked, this, &HelpWindow::showContents);
    connect(backButton, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forwardButton, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(browser_, &QTextBrowser::backwardAvailable, backButton, &QWidget::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forwardButton, &QWidget::setEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contentsButton);
    buttons->addWidget(backButton);
    buttons->addWidget(forwardButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    resize(720, 640);
    // Comes after the connections, so that history signals from the first load already reach the
    // buttons.
    showContents();
}

// Goes through setSource(), so the jump joins the history and Back returns to the page just left.
void HelpWindow::showContents() {
    browser_->setSource(contents_);
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace linkwerk::app
