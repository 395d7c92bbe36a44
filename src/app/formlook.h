// SPDX-License-Identifier: GPL-3.0-or-later
// How the main window looks: the layout's fonts, captions that fit the fonts at hand,
// the tab order, the button pictures, and where the controls stand when the window is
// made larger. Nothing here reads or changes what the commands work on.
#pragma once

#include <QHash>
#include <QRect>
#include <QSize>

class QWidget;

namespace Ui {
class TForm1;
}

namespace linkwerk::app::look {

// The window's client area at its default size; the controls stand where the layout
// puts them at this size.
inline constexpr int ClientWidth = 1000;
inline constexpr int ClientHeight = 659;

// The layout's fonts and colours (MS Sans Serif and its nearest metric twins here).
void applyFonts(Ui::TForm1& ui);
// A control whose caption would be cut takes the free room to its right, and where there
// is none its font gets smaller until the caption fits.
void fitCaptions(Ui::TForm1& ui);
// Tab visits every control once, in reading order, both mode buttons included.
void setTabOrder(Ui::TForm1& ui);
// The open and save pictures of the six small buttons.
void showPictures(Ui::TForm1& ui);

// Places the controls for a client area of any size: the file list and the three
// editors take the room beyond the default size; the rest keeps its place relative to
// them.
class Stretcher {
public:
    // Remembers where the layout puts every control of `ui`'s client area.
    explicit Stretcher(Ui::TForm1& ui);
    void place(QSize client);
    // The client area's smallest size at which no control is cut off.
    QSize minimumClient() const;

private:
    Ui::TForm1& ui_;
    QHash<QWidget*, QRect> base_;
};

} // namespace linkwerk::app::look
