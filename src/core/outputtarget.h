// SPDX-License-Identifier: GPL-3.0-or-later
// Where "Generieren" writes: the one-file target, the folder of the per-link pages, and
// what the output dialog and the project record of them.
#pragma once

#include "core/state.h"

#include <string>
#include <string_view>

namespace linkwerk {

// Where the per-link pages go: the folder the tree moved to last when it moved after the
// output was chosen (pagesFollowTree); else OutputPath itself when it ends in '/' or names
// an existing folder, else its folder part; relative paths against the current folder.
std::string perLinkFolder(const Workspace& ws);

// The tree moved to `folder`: it is the source folder, the current folder, and the folder
// of the next per-link pages. (File dialogs for templates and projects move the current
// folder only: pages never follow them.)
void treeMovedTo(Workspace& ws, const std::string& folder);

// AusgabeDatei chose `chosenPath` in `mode`: OutputPath as outputTargetFor gives it, and
// the next per-link pages go into its folder until the tree moves.
void outputChosen(Workspace& ws, Mode mode, std::string_view chosenPath);

// What the next Generieren of `mode` writes to, as the window names it: OutputPath in
// one-file mode, the folder of the pages (with '/') per link.
std::string nextTarget(const Workspace& ws, Mode mode);

// The folder the names and pages of a run are written relative to, with one trailing
// '/': the output file's folder in one-file mode, the folder of the pages per link.
std::string outputFolder(const Workspace& ws, Mode mode);

// What "AusgabeDatei" records for a chosen file: the path itself in one-file mode, its
// folder with one trailing '/' in per-link mode.
std::string outputTargetFor(Mode mode, std::string_view chosenPath);

// The page a run of the current mode writes first, as an absolute path: the one-file
// target, or the page of the first item in per-link mode (empty for an empty list).
std::string firstPagePath(const Workspace& ws);

// What the one-file target names: nothing (an empty OutputPath), a folder (it ends in '/'
// or names an existing folder, as in the start state), which one file cannot be, or a
// file. Relative paths against the current folder.
enum class OneFileTarget { Nothing, Folder, File };
OneFileTarget oneFileTarget(const Workspace& ws);

// Whether a path names an HTML page: ".html" or ".htm" at its end, in any case.
bool namesAPage(std::string_view path);

// The folder the output dialog opens in: the output folder of OutputPath.
std::string outputDialogFolder(const Workspace& ws);

} // namespace linkwerk
