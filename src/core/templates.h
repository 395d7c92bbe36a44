// SPDX-License-Identifier: GPL-3.0-or-later
// Filling the three editors from text files and writing them back.
#pragma once

#include "core/state.h"

#include <string>
#include <string_view>

namespace linkwerk {

// The editor text a template file gives: its lines, each followed by CR LF, decoded
// (UTF-8 if the file is valid UTF-8, else Windows-1252; codepage::decodeLines). Tells how
// the file was encoded through `encoding` if given. Throws IoError when the file cannot be
// read; the caller's editor is then left as it was.
std::string readTemplateFile(std::string_view path, std::string_view currentDir,
                             FileEncoding* encoding = nullptr);
// Editor text read from a template or project file (each line followed by CR LF) as UTF-8:
// Windows-1252 when it is not valid UTF-8, a byte order mark dropped; *encoding (if given)
// says which it was.
std::string decodeTemplateText(std::string text, FileEncoding* encoding);

// Writes the text's lines in the encoding (a byte order mark first for Utf8Bom), each
// followed by CR LF, and nothing more, so that opening a saved file and saving it again
// gives the same bytes. Atomic. Throws IoError. Without an encoding: as the start
// setting writes it (codepage::encodingFor with Windows-1252).
void writeTemplateFile(std::string_view path, std::string_view currentDir,
                       std::string_view wholeText);
void writeTextFile(std::string_view path, std::string_view currentDir, std::string_view wholeText,
                   FileEncoding encoding);
// The bytes writeTextFile writes.
std::string encodeTextFile(std::string_view wholeText, FileEncoding encoding);
// The editor text of a template file's bytes, decoded as readTemplateFile decodes a file.
std::string decodeTextFile(std::string bytes, FileEncoding* encoding = nullptr);

// The encoding a template or project file with this text is written in: the one it was
// read in when the text is unchanged since (so its bytes stay as they were), else as the
// charset setting asks (codepage::encodingFor).
FileEncoding encodingToWrite(const TextOrigin& origin, std::string_view wholeText, Charset charset);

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
// The same from the file's bytes, already read.
void loadTemplateBytes(Workspace& ws, TemplateEditor which, std::string bytes);

// The open command: fills the editor, then remembers the file. A file that cannot be
// read leaves the editor and the remembered file as they were.
void openTemplate(Workspace& ws, TemplateEditor which, std::string_view path);

// The save command: remembers the file (also should the writing fail, so that a project
// saved next names it), then writes the editor's text (encodingToWrite).
void saveTemplate(Workspace& ws, TemplateEditor which, std::string_view path);

// loadTemplate for each editor, under the names the program's design gives them.
void LoadHeader(Workspace& ws, std::string_view path);
void LoadLinkTemplate(Workspace& ws, std::string_view path);
void LoadFooter(Workspace& ws, std::string_view path);

} // namespace linkwerk
