// SPDX-License-Identifier: GPL-3.0-or-later
// A menu entry that shows a banner picture beside its caption (the Info entry). Menus
// draw icons at the small icon size, far below the banner's 315 x 60, so the entry
// carries a widget of its own. The picture is read when the menu first shows the entry,
// not at start.
#pragma once

#include <QString>
#include <QWidgetAction>

namespace linkwerk::app {

class BannerAction final : public QWidgetAction {
    Q_OBJECT
public:
    // `banner`: the picture's file (or resource).
    BannerAction(const QString& banner, const QString& text, QObject* parent);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QString banner_;
};

} // namespace linkwerk::app
