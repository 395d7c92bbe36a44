// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line label that never asks for more room than it has: text too long for it is
// cut with "…" where it does not fit, and the whole text is its tooltip. No text it
// shows changes the size of the window around it.
#pragma once

#include <QLabel>

namespace linkwerk::app {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Where the text is cut: at its end (the start state) or in its middle (paths, whose
    // file names stay in view).
    void setElideMode(Qt::TextElideMode mode);
    // The text and, as its tooltip, the same text whole.
    void showText(const QString& text);
    // The text as it is painted now.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode mode_ = Qt::ElideRight;
};

} // namespace linkwerk::app
