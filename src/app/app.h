// SPDX-License-Identifier: GPL-3.0-or-later
// The window side of the program.
#pragma once

namespace linkwerk::app {

// Starts the window and runs its event loop until the window closes; returns the exit code.
int run(int argc, char** argv);

} // namespace linkwerk::app
