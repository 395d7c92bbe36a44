// SPDX-License-Identifier: GPL-3.0-or-later
// Batch mode: `linkwerk generate [OPTION]...` and the plain --help / --version.
#pragma once

namespace linkwerk::cli {

// True when the arguments ask for the window: none at all, or only project files
// (words ending in ".prj", in any case), as a file manager passes them.
bool wantsWindow(int argc, char** argv);

// Runs the command line; returns the exit code (0 success, 1 I/O error, 2 wrong usage).
int run(int argc, char** argv);

} // namespace linkwerk::cli
