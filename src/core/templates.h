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

// The three editors that have a template file of their own.
enum class TemplateEditor { Header, LinkTemplate, Footer };
inline constexpr TemplateEditor templateEditors[] = {
    TemplateEditor::Header, TemplateEditor::LinkTemplate, TemplateEditor::Footer};

// The editor's whole text, and the file remembered for it (HeaderFile, LinkFile, FooterFile).
std::string& editorTextOf(Workspace& ws, TemplateEditor which);
std::string& rememberedFileOf(Workspace& ws, TemplateEditor which);

// Fills the editor from a template file and nothing else; the caller records the path.
// Shared by the open commands, the project loader and the command line.
void loadTemplate(Workspace& ws, TemplateEditor which, std::string_view path);

// The open command: fills the editor, then remembers the file. A file that cannot be
// read leaves the editor and the remembered file as they were.
void openTemplate(Workspace& ws, TemplateEditor which, std::string_view path);

// loadTemplate for each editor, under the names the program's design gives them.
void LoadHeader(Workspace& ws, std::string_view path);
void LoadLinkTemplate(Workspace& ws, std::string_view path);
void LoadFooter(Workspace& ws, std::string_view path);

} // namespace linkwerk
