// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/banneraction.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>

namespace linkwerk::app {

namespace {

// The entry's face: caption and banner; highlighted like any entry under the pointer,
// and it triggers the action when clicked.
class BannerEntry final : public QWidget {
public:
    BannerEntry(QAction* action, const QString& banner, QWidget* parent)
        : QWidget(parent), action_(action), banner_(banner) {
        setObjectName(action->objectName() + QStringLiteral("Entry"));
        setAutoFillBackground(true);
        setMouseTracking(true);
        // Reachable with the arrow keys like any entry of the menu.
        setFocusPolicy(Qt::StrongFocus);
        // The caption without its "&": the menu itself answers the accelerator key.
        auto* caption = new QLabel(action->iconText(), this);
        picture_ = new QLabel(this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 3, 8, 3);
        layout->setSpacing(12);
        layout->addWidget(caption);
        layout->addStretch();
        layout->addWidget(picture_);
        setHighlighted(false);
        // The banner is read the first time the menu opens, not when the window starts.
        if (auto* menu = qobject_cast<QMenu*>(parent))
            connect(menu, &QMenu::aboutToShow, this, &BannerEntry::readBanner);
        else
            readBanner();
    }

protected:
    void showEvent(QShowEvent* event) override {
        readBanner();
        QWidget::showEvent(event);
    }
    void enterEvent(QEnterEvent* event) override {
        setHighlighted(true);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        setHighlighted(false);
        QWidget::leaveEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        setHighlighted(true);
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        setHighlighted(false);
        QWidget::focusOutEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            activate();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space)
            activate();
        else
            QWidget::keyPressEvent(event);
    }

private:
    void readBanner() {
        if (banner_.isEmpty())
            return;
        picture_->setPixmap(QPixmap(banner_));
        banner_.clear();
        // The menu measures its entries anew with the picture in place.
        if (auto* menu = qobject_cast<QMenu*>(parentWidget())) {
            QActionEvent changed(QEvent::ActionChanged, action_);
            QCoreApplication::sendEvent(menu, &changed);
        }
    }

    void activate() {
        setHighlighted(false);
        // Close the menus first, as for any entry, so the box that follows stands alone.
        for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
            if (auto* menu = qobject_cast<QMenu*>(w))
                menu->hide();
        action_->trigger();
    }

    void setHighlighted(bool on) {
        QPalette p = palette();
        const QPalette& base = parentWidget() != nullptr ? parentWidget()->palette() : palette();
        p.setColor(QPalette::Window,
                   on ? base.color(QPalette::Highlight) : base.color(QPalette::Window));
        p.setColor(QPalette::WindowText,
                   on ? base.color(QPalette::HighlightedText) : base.color(QPalette::WindowText));
        setPalette(p);
    }

    QAction* action_;
    QString banner_; // the picture's file until it is read
    QLabel* picture_;
};

} // namespace

BannerAction::BannerAction(const QString& banner, const QString& text, QObject* parent)
    : QWidgetAction(parent), banner_(banner) {
    setText(text);
}

QWidget* BannerAction::createWidget(QWidget* parent) {
    return new BannerEntry(this, banner_, parent);
}

} // namespace linkwerk::app
