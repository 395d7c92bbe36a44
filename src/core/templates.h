// Filling the three editors from text files and writing them back.
#pragma once

#include "state.h"

#include <string>
#include <string_view>

namespace linkwerk {

// The editor text a template file gives: its lines, each followed by CR LF. Throws
// IoError when the file cannot be read; the caller's editor is then left as it was.
std::string readTemplateFile(std::string_view path, std::string_view currentDir);

// Writes the editor's lines, each followed by CR LF, and nothing more, so that opening a
// saved file and saving it again gives the same bytes. Atomic. Throws IoError.
void writeTemplateFile(std::string_view path, std::string_view currentDir,
                       std::string_view wholeText);

// The loaders of the three editors, shared by the open commands, the project loader and
// the command line. They fill the editor only; the caller records the path.
void LoadHeader(Workspace& ws, std::string_view path);
void LoadLinkTemplate(Workspace& ws, std::string_view path);
void LoadFooter(Workspace& ws, std::string_view path);

} // namespace linkwerk
