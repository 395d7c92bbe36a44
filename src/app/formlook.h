// SPDX-License-Identifier: GPL-3.0-or-later
// How the main window looks: the layout's fonts, captions that fit the fonts at hand,
// the tab order, the button pictures, and where the controls stand when the window is
// made larger. Nothing here reads or changes what the commands work on.
#pragma once

#include <QColor>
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

// How much larger than the layout's pixels the controls are drawn: the application font's
// size against a desktop's usual 10 pt, never below 1 (at the usual font the layout keeps
// its pixels; a 20 pt desktop font draws everything twice as large).
double layoutScale();

// Positions and sizes of the client area's controls, and the pictures' size, `scale` times
// the layout's. Nothing changes at 1.
void scaleLayout(Ui::TForm1& ui, double scale);

// The layout's fonts (MS Sans Serif and its nearest metric twins here), `scale` times
// their pixel sizes.
void applyFonts(Ui::TForm1& ui, double scale = 1.0);

// The layout's colours (navy mode buttons, red "Generieren"), each only where it stands out
// from the palette's window and button colours by a contrast of 4.5:1 at least (WCAG AA);
// elsewhere the palette's own text colour. Again after the palette changed.
void applyColours(Ui::TForm1& ui);

// The contrast ratio of two colours as WCAG 2 defines it, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// A control whose caption would be cut takes the free room to its right, and where there
// is none its font gets smaller until the caption fits.
void fitCaptions(Ui::TForm1& ui);
// Tab visits every control once, in reading order, both mode buttons included.
void setTabOrder(Ui::TForm1& ui);
// The open and save pictures of the six small buttons.
void showPictures(Ui::TForm1& ui);

// Where the preview window goes, as a frame on `screen`: beside the main window
// (`window`, its frame) where the screen has room for it, else over the window's explorer
// column, left of `editorsLeft`, so that it never covers the editors.
QRect previewPlace(const QRect& window, int editorsLeft, const QRect& screen, QSize wanted);

// Places the controls for a client area of any size: the file list and the three
// editors take the room beyond the default size and give up height below it, the
// explorer column gives up width; the rest keeps its place relative to them.
class Stretcher {
public:
    // Remembers where the layout puts every control of `ui`'s client area, drawn `scale`
    // times the layout's pixels (scaleLayout).
    explicit Stretcher(Ui::TForm1& ui, double scale = 1.0);
    // The client area's default size: the layout's, scaled.
    QSize defaultClient() const { return defaultClient_; }
    void place(QSize client);
    // The client area's smallest size: the list and the editors at their least, no
    // control cut off. Below it the window scrolls.
    QSize minimumClient() const;

private:
    Ui::TForm1& ui_;
    QHash<QWidget*, QRect> base_;
    QSize defaultClient_;
    // What may be given up below the default size, in pixels.
    int headerGive_ = 0, linkGive_ = 0, footerGive_ = 0, heightGive_ = 0;
    int buttonRoom_ = 0, widthGive_ = 0;
};

} // namespace linkwerk::app::look
