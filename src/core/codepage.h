// SPDX-License-Identifier: GPL-3.0-or-later
// Encodings. Inside the program every string is UTF-8; this module is the one place
// where bytes of another encoding enter or leave: text files read as UTF-8 or
// Windows-1252, pages and text files written in the chosen charset, names of the file
// system that are not valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// The charset setting ("Zeichensatz"): how pages are written, and which encoding
// template and project files prefer.
enum class Charset { Windows1252, Utf8 };

// How a text file's bytes were (or are to be) encoded.
enum class FileEncoding {
    Windows1252,
    Utf8,    // UTF-8 without byte order mark
    Utf8Bom, // UTF-8 starting with a byte order mark
};

} // namespace linkwerk

namespace linkwerk::codepage {

// The byte order mark of UTF-8.
inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Unicode code point that a Windows-1252 byte stands for. The five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// characters of the same value, so that every byte has a code point.
char32_t toUnicode(unsigned char byte);

// Windows-1252 byte for a code point, or -1 when the code page cannot hold it.
int fromUnicode(char32_t cp);

// UTF-8 of one code point, appended.
void appendUtf8(std::string& out, char32_t cp);

// Decodes the UTF-8 sequence at s[i]: its length, or 0 when it is not valid (overlong
// forms, surrogates and values past U+10FFFF included).
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp);

bool isAscii(std::string_view s);
bool isValidUtf8(std::string_view s);

// Windows-1252 bytes as UTF-8.
std::string fromWindows1252(std::string_view bytes);

// A name as the file system hands it out, as UTF-8: valid UTF-8 as it is; the bytes of
// any other name each read as a Windows-1252 character, so that every name can be shown.
std::string fromFileSystem(std::string_view name);

// A path as UTF-8: fromFileSystem for each of its names, so that a folder given by its
// bytes shows as its names in a list do.
std::string fromFileSystemPath(std::string_view path);

// Text files. The lines of a file (bytes, line ends already taken off) are decoded in
// place: valid UTF-8 stays as it is, a leading byte order mark dropped; anything else is
// read as Windows-1252. Returns how the file was encoded.
FileEncoding decodeLines(std::vector<std::string>& lines);

// The Windows-1252 bytes of UTF-8 text, or false when the code page cannot hold a
// character of it (out is then unspecified).
bool toWindows1252(std::string_view utf8, std::string& out);

// How a template or project file with this text is written: Windows-1252 when the
// charset is Windows-1252 and the text fits, so that reading it back gives the same
// text; otherwise UTF-8.
FileEncoding encodingFor(std::string_view utf8, Charset charset);

// One line of a text file in the given encoding (the byte order mark is not part of
// a line). A character Windows-1252 cannot hold is written as a character reference.
std::string encodeLine(std::string_view utf8, FileEncoding encoding);

// A finished page in the charset, appended to out: UTF-8 as it is; in Windows-1252 a
// character the code page cannot hold becomes an HTML character reference ("&#8594;"),
// which browsers show as that character.
void appendEncoded(std::string& out, std::string_view utf8, Charset charset);
std::string encodePage(std::string_view utf8, Charset charset);

// Simple case folding for matching and sorting names: the letters of ASCII, Latin-1
// (so every letter of Windows-1252), Latin Extended-A, Greek and Cyrillic.
char32_t foldCase(char32_t cp);

// Unicode's simple case folding in full (CaseFolding.txt, statuses C and S), as a file
// system that ignores case compares names: Armenian, Georgian, Cherokee, Deseret,
// fullwidth letters and signs such as K (Kelvin) too. Made at build time from Debian's
// unicode-data.
char32_t foldCaseFully(char32_t cp);

} // namespace linkwerk::codepage
