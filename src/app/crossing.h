// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window's QString text meets the program's UTF-8 strings. Every control value
// and every path from a dialog or the folder tree passes through here, so that the rest
// of the window never converts text on its own.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace linkwerk::app {

// A program string (UTF-8) shown in a control.
QString toQt(std::string_view utf8);
// Text of a control as a program string; nothing typed is lost.
std::string fromQt(const QString& text);

// An editor's whole text: the workspace holds CR LF line breaks, the editor "\n".
QString editorToQt(std::string_view wholeText);
std::string editorFromQt(const QString& plainText);

// A path of the file system (as Qt hands it out) as a program path, and back.
std::string pathFromQt(const QString& fileSystemPath);
QString pathToQt(std::string_view programPath);

// A file name from a save dialog with the dialog's default suffix made sure of: a name
// without any dot gets "." + suffix. Some platform dialogs (the desktop portal) ignore
// the suffix asked for, so the window does not rely on them.
QString withDefaultSuffix(const QString& path, const QString& suffix);

} // namespace linkwerk::app
