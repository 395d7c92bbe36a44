// SPDX-License-Identifier: GPL-3.0-or-later
// A menu entry that shows a banner picture beside its caption (the Info entry). Menus
// draw icons at the small icon size, far below the banner's 315 x 60, so the entry
// carries a widget of its own.
#pragma once

#include <QPixmap>
#include <QWidgetAction>

namespace linkwerk::app {

class BannerAction final : public QWidgetAction {
    Q_OBJECT
public:
    BannerAction(const QPixmap& banner, const QString& text, QObject* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QPixmap banner_;
};

} // namespace linkwerk::app
