// The program's strings are Windows-1252 bytes, as on the platform Linkwerk comes from.
// Everything that crosses into another encoding goes through this module: names handed
// to the file system (UTF-8) and text shown in the window (Unicode code points).
#pragma once

#include <string>
#include <string_view>

namespace linkwerk::codepage {

// Unicode code point that a Windows-1252 byte stands for. The five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// characters of the same value, so that every byte has a code point.
char32_t toUnicode(unsigned char byte);

// Windows-1252 byte for a code point, or -1 when the code page cannot hold it.
int fromUnicode(char32_t cp);

// Bytes -> code points for display, one per byte: decode(encode(x)) == x for all bytes.
std::u32string decode(std::string_view bytes);

// Code points -> bytes. A character the code page cannot hold is never dropped: it is
// written as an HTML character reference ("&#8594;" for the arrow), which browsers show
// as that character.
std::string encode(std::u32string_view text);

// File-system crossing: program bytes -> UTF-8 name.
std::string toFileSystem(std::string_view bytes);

// File-system crossing: UTF-8 name -> program bytes. A character the code page cannot
// hold becomes '?'; a name that is not valid UTF-8 is taken byte for byte.
std::string fromFileSystem(std::string_view name);

// Terminal crossing (command-line arguments): as fromFileSystem.
inline std::string fromTerminal(std::string_view arg) {
    return fromFileSystem(arg);
}

// Program bytes -> UTF-8 for messages shown on a terminal or in a box (display mapping).
std::string toUtf8(std::string_view bytes);

// Case folding for matching and sorting: ASCII and the letters of Windows-1252.
unsigned char foldCase(unsigned char byte);

} // namespace linkwerk::codepage
