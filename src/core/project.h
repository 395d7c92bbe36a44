// Project files: seven lines (source folder, output target, header, link template and
// footer file, home address, mode "1" or "2").
#pragma once

#include "state.h"

#include <string>
#include <string_view>

namespace linkwerk {

// The seven lines of the workspace's project, CR LF after each.
std::string projectText(const Workspace& ws);

// Writes the project file. Throws IoError.
void SaveProject(const Workspace& ws, std::string_view path);

// Reads a project and applies it line by line. Throws IoError; what was applied before
// the failure stays applied. An empty template line means "no file": that editor keeps
// its text. Moving the tree to line 1's folder sets treeFolder, currentDir and SourceDir.
void LoadProject(Workspace& ws, std::string_view path);

} // namespace linkwerk
