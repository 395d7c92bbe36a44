// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/formlook.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QIcon>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace linkwerk::app::look {

namespace {

// Fonts of the layout, in pixels; a control without an entry takes its parent's font.
struct FontNote {
    const char* control;
    int pixels;
    bool bold;
    Qt::GlobalColor text;
};
constexpr FontNote fontNotes[] = {
    {"GroupBox5", 13, true, Qt::color0},      {"Label1", 16, true, Qt::color0},
    {"Button1", 16, true, Qt::color0},        {"GroupBox1", 11, true, Qt::color0},
    {"Memo1", 13, false, Qt::color0},         {"GroupBox6", 11, false, Qt::color0},
    {"Label2", 16, false, Qt::color0},        {"GroupBox2", 11, true, Qt::color0},
    {"GroupBox3", 11, true, Qt::color0},      {"Memo2", 13, false, Qt::color0},
    {"GroupBox4", 11, true, Qt::color0},      {"Button3", 16, true, Qt::color0},
    {"BitBtn1", 16, true, Qt::red},           {"Label6", 13, true, Qt::color0},
    {"RadioGroup1", 11, true, Qt::color0},    {"RadioButton1", 11, true, Qt::darkBlue},
    {"RadioButton2", 11, true, Qt::darkBlue},
};

QIcon bundledIcon(const QString& name) {
    // The drawing where Qt's SVG icons are at hand (asking the image plugins which formats
    // they read would load every one of them at start), else the two PNG sizes.
    QIcon drawing(QStringLiteral(":/pictures/%1.svg").arg(name));
    if (!drawing.isNull())
        return drawing;
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/%1-16.png").arg(name), QSize(16, 16));
    icon.addFile(QStringLiteral(":/pictures/%1-32.png").arg(name), QSize(32, 32));
    return icon;
}

QIcon pictureIcon(const QString& themeName) {
    return QIcon::fromTheme(themeName, bundledIcon(themeName));
}

} // namespace

double layoutScale() {
    // A desktop's usual font, as KDE and most desktops give it.
    constexpr double usualPoints = 10.0;
    const QFont font = QApplication::font();
    double points = font.pointSizeF();
    if (points <= 0) // given in pixels: at 96 dpi 10 pt are 13 1/3 pixels
        points = font.pixelSize() * 72.0 / 96.0;
    return std::max(1.0, points / usualPoints);
}

void scaleLayout(Ui::TForm1& ui, double scale) {
    if (scale == 1.0)
        return;
    const auto scaled = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    for (QWidget* w : ui.Form1Client->findChildren<QWidget*>()) {
        QWidget* parent = w->parentWidget();
        // Controls a layout places follow their group; the rest stand where the layout
        // puts them, in pixels.
        if (w->isWindow() || parent == nullptr || parent->layout() != nullptr)
            continue;
        const QRect r = w->geometry();
        w->setGeometry(scaled(r.x()), scaled(r.y()), scaled(r.width()), scaled(r.height()));
    }
    for (QToolButton* b : {ui.SpeedButton1, ui.SpeedButton2, ui.SpeedButton3, ui.SpeedButton4,
                           ui.SpeedButton5, ui.SpeedButton6})
        b->setIconSize(b->iconSize() * scale);
}

void applyFonts(Ui::TForm1& ui, double scale) {
    const auto scaled = [scale](int pixels) {
        return std::max(1, static_cast<int>(std::lround(pixels * scale)));
    };
    // The layout's font is MS Sans Serif; Arial and its metric twins come closest here.
    QFont base = ui.Form1Client->font();
    base.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica")});
    base.setStyleHint(QFont::SansSerif);
    base.setPixelSize(scaled(11));
    // The menu bar and the status bar keep the desktop's font, as they did the system's.
    ui.Form1Client->setFont(base);
    for (const FontNote& note : fontNotes) {
        auto* control = ui.Form1Client->findChild<QWidget*>(QLatin1String(note.control));
        Q_ASSERT(control != nullptr);
        QFont f = base;
        f.setPixelSize(scaled(note.pixels));
        f.setBold(note.bold);
        control->setFont(f);
    }
    applyColours(ui);
}

double contrastRatio(const QColor& a, const QColor& b) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void applyColours(Ui::TForm1& ui) {
    constexpr double least = 4.5; // WCAG AA for text
    const QPalette window = ui.Form1Client->palette();
    for (const FontNote& note : fontNotes) {
        if (note.text == Qt::color0)
            continue;
        auto* control = ui.Form1Client->findChild<QWidget*>(QLatin1String(note.control));
        if (control == nullptr)
            continue; // the window is still being built
        const QColor colour(note.text);
        const bool stands = contrastRatio(colour, window.color(QPalette::Window)) >= least &&
                            contrastRatio(colour, window.color(QPalette::Button)) >= least;
        QPalette p = control->palette();
        p.setColor(QPalette::ButtonText, stands ? colour : window.color(QPalette::ButtonText));
        p.setColor(QPalette::WindowText, stands ? colour : window.color(QPalette::WindowText));
        control->setPalette(p);
    }
}

// Captions the layout made for a narrower font (MS Sans Serif) may not fit with the fonts
// at hand: a control whose caption would be cut takes the free room to its right, and
// where there is none its font gets smaller until the caption fits.
void fitCaptions(Ui::TForm1& ui) {
    const QList<QWidget*> captioned = {
        ui.Label1,       ui.Button1,        ui.CheckBoxvor,     ui.CheckBoxakt,
        ui.CheckBoxnach, ui.CheckBoxDatvor, ui.CheckBoxDatnach, ui.Label2,
        ui.Button3,      ui.BitBtn1,        ui.RadioButton1,    ui.RadioButton2,
    };
    for (QWidget* w : captioned) {
        QWidget* parent = w->parentWidget();
        const QRect box = w->geometry();
        // The free room: up to the next control on the same rows, or the end of the group
        // the control lies in (its parent's, or the group it is placed over).
        int limit = parent->contentsRect().right() - 3;
        for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect o = other->geometry();
            if (other == w || other->isWindow())
                continue;
            if (o.contains(box))
                limit = std::min(limit, o.right() - 4);
            else if (o.left() > box.left() && o.top() <= box.bottom() && o.bottom() >= box.top())
                limit = std::min(limit, o.left() - 2);
        }
        const auto wanted = [w] {
            // QLabel reports its whole text, buttons their text plus frame or indicator.
            return w->sizeHint();
        };
        if (wanted().width() > box.width())
            w->resize(std::clamp(wanted().width(), box.width(), limit - box.left() + 1),
                      box.height());
        QFont f = w->font();
        while ((wanted().width() > w->width() || wanted().height() > w->height() + 4) &&
               f.pixelSize() > 8) {
            f.setPixelSize(f.pixelSize() - 1);
            w->setFont(f);
        }
        if (w->width() > box.width())
            w->resize(std::max(box.width(), wanted().width()), box.height());
    }
}

void setTabOrder(Ui::TForm1& ui) {
    // The layout's reading order: the explorer column top to bottom, then each editor
    // after its two buttons, the switches after the header, the output commands last.
    const QList<QWidget*> order = {
        ui.DriveComboBox1,  ui.DirectoryListBox1, ui.ComboBox1,    ui.Button1,
        ui.ListBox1,        ui.SpeedButton1,      ui.SpeedButton2, ui.Memo1,
        ui.CheckBoxvor,     ui.CheckBoxakt,       ui.CheckBoxnach, ui.CheckBoxDatvor,
        ui.CheckBoxDatnach, ui.EditHomeUrl,       ui.SpeedButton3, ui.SpeedButton4,
        ui.Memo3,           ui.SpeedButton6,      ui.SpeedButton5, ui.Memo2,
        ui.Button3,         ui.BitBtn1,           ui.RadioButton1, ui.RadioButton2,
    };
    for (QWidget* w : order)
        if (w->focusPolicy() == Qt::NoFocus)
            w->setFocusPolicy(Qt::StrongFocus);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Qt lets Tab reach only the checked button of an exclusive group; here Tab visits
    // both modes like every other control, so the two exclude each other by hand: checking
    // one unchecks the other, and a click never leaves neither checked.
    const std::pair<QRadioButton*, QRadioButton*> modes[] = {{ui.RadioButton1, ui.RadioButton2},
                                                             {ui.RadioButton2, ui.RadioButton1}};
    for (const auto& [mode, other] : modes) {
        mode->setAutoExclusive(false);
        QObject::connect(mode, &QRadioButton::toggled, other, [other = other](bool on) {
            if (on)
                other->setChecked(false);
        });
        QObject::connect(mode, &QRadioButton::clicked, mode, [mode = mode](bool on) {
            if (!on)
                mode->setChecked(true);
        });
    }
}

void showPictures(Ui::TForm1& ui) {
    // One picture read for the three buttons that show it.
    const QIcon open = pictureIcon(QStringLiteral("document-open"));
    for (auto* speedButton : {ui.SpeedButton1, ui.SpeedButton3, ui.SpeedButton6})
        speedButton->setIcon(open);
    const QIcon save = pictureIcon(QStringLiteral("document-save"));
    for (auto* speedButton : {ui.SpeedButton2, ui.SpeedButton4, ui.SpeedButton5})
        speedButton->setIcon(save);
}

namespace {

// Below the default size the file list and the editors give up height, down to these
// heights of the list and the editors' groups; the rest of the window keeps its size.
constexpr int ListLeast = 80;
constexpr int HeaderLeast = 64; // GroupBox1
constexpr int LinkLeast = 40;   // Memo3
constexpr int FooterLeast = 64; // GroupBox3
// Narrower than the default the explorer column gives up width, down to the filter
// line; the filter box itself may give up this much of its width.
constexpr int FilterGive = 40;
constexpr int GroupMargin = 8;

} // namespace

QRect previewPlace(const QRect& window, int editorsLeft, const QRect& screen, QSize wanted) {
    // Narrower than this a page is no longer worth looking at beside the window.
    constexpr int leastWidth = 360;
    const int top = std::max(screen.top(), window.top());
    const int height = std::min(wanted.height(), screen.bottom() + 1 - top);
    const int rightRoom = screen.right() - window.right();
    const int leftRoom = window.left() - screen.left();
    if (rightRoom >= leastWidth || rightRoom >= wanted.width())
        return {window.right() + 1, top, std::min(wanted.width(), rightRoom), height};
    if (leftRoom >= leastWidth || leftRoom >= wanted.width()) {
        const int width = std::min(wanted.width(), leftRoom);
        return {window.left() - width, top, width, height};
    }
    // No room beside: over the file list, which the preview shows anyway.
    const int left = std::max(screen.left(), window.left());
    const int width = std::max(1, std::min(wanted.width(), editorsLeft - left));
    return {left, top, width, std::min(height, window.bottom() + 1 - top)};
}

Stretcher::Stretcher(Ui::TForm1& ui, double scale) : ui_(ui) {
    const auto scaled = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    defaultClient_ = {scaled(ClientWidth), scaled(ClientHeight)};
    for (QWidget* w : ui.Form1Client->findChildren<QWidget*>())
        base_.insert(w, w->geometry());
    headerGive_ = std::max(0, ui.GroupBox1->height() - scaled(HeaderLeast));
    linkGive_ = std::max(0, ui.Memo3->height() - scaled(LinkLeast));
    footerGive_ = std::max(0, ui.GroupBox3->height() - scaled(FooterLeast));
    const int listGive = std::max(0, ui.ListBox1->height() - scaled(ListLeast));
    heightGive_ = std::min(headerGive_ + linkGive_ + footerGive_, listGive);
    // The room right of "Einlesen" (its caption may have widened it), then the filter box.
    buttonRoom_ = std::max(0, ui.GroupBox5->width() - 1 - ui.Button1->geometry().right() -
                                  scaled(GroupMargin));
    widthGive_ = buttonRoom_ + scaled(FilterGive);
}

QSize Stretcher::minimumClient() const {
    const QRect all = ui_.Form1Client->childrenRect().united(QRect(QPoint(0, 0), defaultClient_));
    return {all.right() + 1 - widthGive_, all.bottom() + 1 - heightGive_};
}

void Stretcher::place(QSize client) {
    Ui::TForm1& ui = ui_;
    // Growing, the list and the editors share the new room; shrinking, the explorer column
    // gives up width and the list and the editors height, each as much as it can spare.
    const int dx = std::max(client.width() - defaultClient_.width(), -widthGive_);
    const int dy = std::max(client.height() - defaultClient_.height(), -heightGive_);
    int left = dx / 2;     // to the file list
    int right = dx - left; // to the editors
    int filter = 0;        // from the filter box, once the room beside "Einlesen" is used
    if (dx < 0) {
        left = dx;
        right = 0;
        filter = std::max(0, -dx - buttonRoom_);
    }
    int header = dy / 3; // to Memo1
    int link = dy / 3;   // to Memo3
    if (dy < 0) {
        const int gives = headerGive_ + linkGive_ + footerGive_;
        header = dy * headerGive_ / gives;
        link = dy * linkGive_ / gives;
    }
    const int footer = dy - header - link;

    // (control, move right, move down, grow wider, grow taller)
    const auto place = [this](QWidget* w, int x, int y, int wider, int taller) {
        const QRect base = base_.value(w);
        w->setGeometry(base.x() + x, base.y() + y, base.width() + wider, base.height() + taller);
    };
    place(ui.GroupBox5, 0, 0, left, dy);
    place(ui.DriveComboBox1, 0, 0, left, 0);
    place(ui.DirectoryListBox1, 0, 0, left, 0);
    place(ui.ComboBox1, 0, 0, -filter, 0);
    place(ui.Button1, -filter, 0, 0, 0);
    place(ui.ListBox1, 0, 0, left, dy);

    place(ui.SpeedButton1, left, 0, 0, 0);
    place(ui.SpeedButton2, left, 0, 0, 0);
    place(ui.SpeedButton3, left, header, 0, 0);
    place(ui.SpeedButton4, left, header, 0, 0);
    place(ui.SpeedButton6, left, header + link, 0, 0);
    place(ui.SpeedButton5, left, header + link, 0, 0);

    place(ui.GroupBox1, left, 0, right, header);
    place(ui.GroupBox6, left, header, right, 0);
    place(ui.GroupBox2, left, header, right, link);
    place(ui.Memo3, 0, 0, right, link);
    place(ui.GroupBox3, left, header + link, right, footer);
    place(ui.GroupBox4, left, dy, right, 0);
    place(ui.RadioGroup1, dx, dy, 0, 0);
    place(ui.RadioButton1, dx, dy, 0, 0);
    place(ui.RadioButton2, dx, dy, 0, 0);
    place(ui.Label6, 0, 0, right, 0);
}

} // namespace linkwerk::app::look
