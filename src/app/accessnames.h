// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers hear of the main window: a name for every control, saying what it
// is rather than what it holds, labels as buddies of their fields, tooltips for the
// picture buttons, and the two mode buttons as the radio buttons they are.
#pragma once

namespace Ui {
class TForm1;
}

namespace linkwerk::app {

// Before the window is built: the mode buttons and the two combo boxes get interfaces of
// their own (radio buttons; combo boxes named by what they are, not by their value).
void installAccessibleInterfaces();
void nameControls(Ui::TForm1& ui);

} // namespace linkwerk::app
