// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window's QString text meets the program's UTF-8 strings. Every control value
// and every path from a dialog or the folder tree passes through here, so that the rest
// of the window never converts text on its own.
#pragma once

#include <QString>
#include <QUrl>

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

// A path of the file system (its bytes) as a QString and back, without loss: valid UTF-8
// is decoded; every other byte becomes the unpaired code unit U+DC80..U+DCFF, which no
// valid UTF-8 decodes to, and turns back into that byte. A folder named by bytes that
// are not UTF-8 thus keeps its name through the tree, the settings and back to the core.
// Paths from Qt's own dialogs hold no such units and convert as plain UTF-8.
std::string pathFromQt(const QString& fileSystemPath);
QString pathToQt(std::string_view programPath);
// A path from pathToQt as it is shown: names that are not UTF-8 read as Windows-1252,
// as the file list shows them.
QString pathForDisplay(const QString& fileSystemPath);
// The file: address of a path from pathToQt, naming the file by its bytes.
QUrl urlOfPath(const QString& fileSystemPath);

// A file name from a save dialog with the dialog's default suffix made sure of: a name
// without any dot gets "." + suffix. Some platform dialogs (the desktop portal) ignore
// the suffix asked for, so the window does not rely on them.
QString withDefaultSuffix(const QString& path, const QString& suffix);

} // namespace linkwerk::app
