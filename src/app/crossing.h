// Where the window's Unicode text meets the program's Windows-1252 bytes. Every control
// value and every path from a dialog or the folder tree passes through here, so that the
// rest of the window never converts text on its own.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace linkwerk::app {

// Program bytes shown in a control; every byte survives the way back through fromQt().
QString toQt(std::string_view bytes);
// Text of a control as program bytes; what the code page cannot hold becomes an HTML
// character reference rather than being lost.
std::string fromQt(const QString& text);

// An editor's whole text: the workspace holds CR LF line breaks, the editor "\n".
QString editorToQt(std::string_view wholeText);
std::string editorFromQt(const QString& plainText);

// A name of the file system (as Qt hands it out) as a program path, and back.
std::string pathFromQt(const QString& fileSystemPath);
QString pathToQt(std::string_view programPath);

// A file name from a save dialog with the dialog's default suffix made sure of: a name
// without any dot gets "." + suffix. Some platform dialogs (the desktop portal) ignore
// the suffix asked for, so the window does not rely on them.
QString withDefaultSuffix(const QString& path, const QString& suffix);

} // namespace linkwerk::app
