// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/codepage.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace linkwerk::codepage {

namespace {

// 0x80..0x9F of Windows-1252; the five undefined bytes keep their C1 control value.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Length of the run of ASCII bytes starting at s[i], eight bytes at a time.
std::size_t asciiRun(std::string_view s, std::size_t i) {
    std::size_t j = i;
    // Stopping at j + 8 keeps the load inside s; up to seven bytes at the end are left to the byte
    // loop.
    while (j + 8 <= s.size()) {
        std::uint64_t word;
        // The copy allows a load from an address not aligned for a 64-bit word.
        std::memcpy(&word, s.data() + j, 8);
        // The mask picks the top bit of each of the eight bytes, so byte order does not matter: a
        // nonzero result means a byte from 0x80 up is among them.
        if (word & 0x8080808080808080u)
            break;
        j += 8;
    }
    // Finds the exact end of the run, inside the word that stopped the loop above or in the short
    // tail.
    while (j < s.size() && static_cast<unsigned char>(s[j]) < 0x80)
        ++j;
    return j - i;
}

// The reference is decimal and pure ASCII, so it can stand in a page of either charset: U+03A9
// becomes "&#937;".
void appendReference(std::string& out, char32_t cp) {
    out += "&#";
    out += std::to_string(static_cast<unsigned long>(cp));
    out += ';';
}

} // namespace

char32_t toUnicode(unsigned char byte) {
    // Only this range differs from Latin-1: 0x80 gives kHigh[0], U+20AC, while 0xE4 is simply
    // U+00E4.
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    return byte;
}

int fromUnicode(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // The position in the table is the byte's distance from 0x80, so every byte that went through
    // toUnicode comes back the same. U+0081 is in the table and is found; U+0085 is not and gives
    // -1.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp)
            return static_cast<int>(0x80 + i);
    return -1;
}

// The value is not checked: a surrogate or a number past U+10FFFF must be ruled out by the caller.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// i must be below s.size(), as the first byte is read unchecked. cp may already be changed when
// the result is 0, so it counts only with a nonzero length.
std::size_t decodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) cannot start a sequence, nor can 0xF8 and above.
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min is the smallest value that needs this length: C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

bool isAscii(std::string_view s) {
    return asciiRun(s, 0) == s.size();
}

bool isValidUtf8(std::string_view s) {
    char32_t cp;
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = asciiRun(s, 0); i < s.size();) {
        if (b[i] < 0x80) {
            i += asciiRun(s, i);
            continue;
        }
        // Two bytes (Latin, Greek, Cyrillic) are checked here; longer ones decoded.
        if (b[i] >= 0xC2 && b[i] <= 0xDF && i + 1 < s.size() && (b[i + 1] & 0xC0) == 0x80) {
            // With C2 as the lowest lead the value is at least U+0080, so no overlong form slips
            // through; C0 and C1 fall to decodeUtf8, which refuses them.
            i += 2;
            continue;
        }
        const std::size_t len = decodeUtf8(s, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string fromWindows1252(std::string_view bytes) {
    std::string out;
    // A byte from 0x80 up grows to two or three bytes; the extra eighth is only a guess, and the
    // string still grows if it is too small.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out += c;
        else
            appendUtf8(out, toUnicode(b));
    }
    return out;
}

std::string fromFileSystem(std::string_view name) {
    if (isValidUtf8(name))
        return std::string(name);
    return fromWindows1252(name);
}

std::string fromFileSystemPath(std::string_view path) {
    if (isValidUtf8(path))
        return std::string(path);
    // Each name is judged by itself: in "C3 A4 / E4" both names show as "ä", where reading the
    // whole path as Windows-1252 would turn the first into "Ã¤".
    std::string out;
    for (;;) {
        const std::size_t slash = path.find('/');
        out += fromFileSystem(path.substr(0, slash));
        if (slash == std::string_view::npos)
            return out;
        out += '/';
        path.remove_prefix(slash + 1);
    }
}

FileEncoding decodeLines(std::vector<std::string>& lines) {
    // One invalid line decides for the whole file: lines that are valid UTF-8 by themselves are
    // then converted too, since a file has one encoding.
    bool valid = true;
    for (const auto& line : lines)
        if (!isValidUtf8(line)) {
            valid = false;
            break;
        }
    if (!valid) {
        for (auto& line : lines)
            if (!isAscii(line))
                line = fromWindows1252(line);
        return FileEncoding::Windows1252;
    }
    if (!lines.empty() && lines.front().starts_with(kBom)) {
        lines.front().erase(0, kBom.size());
        return FileEncoding::Utf8Bom;
    }
    return FileEncoding::Utf8;
}

bool toWindows1252(std::string_view utf8, std::string& out) {
    out.clear();
    out.reserve(utf8.size());
    char32_t cp;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t run = asciiRun(utf8, i);
        out.append(utf8, i, run);
        i += run;
        // decodeUtf8 must not be called at the end of the text.
        if (i == utf8.size())
            break;
        const std::size_t len = decodeUtf8(utf8, i, cp);
        const int b = len ? fromUnicode(cp) : -1;
        if (b < 0)
            return false;
        out += static_cast<char>(b);
        i += len;
    }
    return true;
}

FileEncoding encodingFor(std::string_view utf8, Charset charset) {
    // "Ã¤" would become C3 A4 and be read back as "ä", so it goes out as UTF-8. Pure ASCII is
    // valid UTF-8 too but reads back the same, hence its exception.
    if (charset == Charset::Windows1252) {
        std::string bytes;
        // Bytes that happen to form valid UTF-8 would be read back as UTF-8, giving a
        // different text: such a text is written as UTF-8 instead.
        if (toWindows1252(utf8, bytes) && (isAscii(bytes) || !isValidUtf8(bytes)))
            return FileEncoding::Windows1252;
    }
    return FileEncoding::Utf8;
}

std::string encodeLine(std::string_view utf8, FileEncoding encoding) {
    // Both UTF-8 forms give the same bytes here.
    if (encoding != FileEncoding::Windows1252)
        return std::string(utf8);
    return encodePage(utf8, Charset::Windows1252);
}

void appendEncoded(std::string& out, std::string_view utf8, Charset charset) {
    if (charset == Charset::Utf8) {
        out.append(utf8);
        return;
    }
    // A character takes no more bytes in Windows-1252 than in UTF-8, except one written
    // as a reference: the bytes go straight into room made once.
    std::size_t at = out.size();
    out.resize(at + utf8.size());
    char32_t cp;
    // There is always room for the rest of the UTF-8 from `at` on: ASCII goes eight
    // bytes at a time, whatever follows the first byte from 0x80 up written over.
    for (std::size_t i = 0; i < utf8.size();) {
        while (i + 8 <= utf8.size()) {
            std::uint64_t word;
            std::memcpy(&word, utf8.data() + i, 8);
            // All eight bytes are stored before they are tested, which is cheaper than copying a
            // part; at moves on only past the ASCII ones.
            std::memcpy(out.data() + at, &word, 8);
            const std::uint64_t high = word & 0x8080808080808080u;
            if (high != 0) {
                // Counts from the end of the word that holds the first byte in memory. For "abä"
                // the first high bit is in the third byte: 23 zeros on little endian, 16 on big
                // endian, and either divided by 8 gives 2.
                const int zeros = std::endian::native == std::endian::little
                                      ? std::countr_zero(high)
                                      : std::countl_zero(high);
                const auto ascii = static_cast<std::size_t>(zeros / 8);
                at += ascii;
                i += ascii;
                break;
            }
            at += 8;
            i += 8;
        }
        while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80)
            out[at++] = utf8[i++];
        if (i == utf8.size())
            break;
        // Latin-1 letters (U+00A0..U+00FF, "C2 A0" to "C3 BF") are the same byte in
        // Windows-1252: the umlauts of most names need no decoding.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            // C3 A4 gives 0xC0 | 0x24 = 0xE4. Results below 0xA0 (C2 80 to C2 9F) are left to the
            // table in fromUnicode.
            const unsigned latin1 = ((lead & 0x1Fu) << 6) | (next & 0x3Fu);
            if ((next & 0xC0) == 0x80 && latin1 >= 0xA0) {
                out[at++] = static_cast<char>(latin1);
                i += 2;
                continue;
            }
        }
        std::size_t len = decodeUtf8(utf8, i, cp);
        if (len == 0) { // cannot happen for program strings; keep the byte's character
            cp = toUnicode(static_cast<unsigned char>(utf8[i]));
            len = 1;
        }
        i += len;
        const int b = fromUnicode(cp);
        if (b >= 0) {
            out[at++] = static_cast<char>(b);
        } else {
            // A reference can be longer than the UTF-8 it replaces (six bytes for the two of
            // U+03A9), so the spare room is cut off, the reference appended, and room for the rest
            // made again. i must already be past the character here.
            out.resize(at);
            appendReference(out, cp);
            at = out.size();
            out.resize(at + (utf8.size() - i));
        }
    }
    // Drops the room not used: "ä" reserved two bytes and filled one.
    out.resize(at);
}

std::string encodePage(std::string_view utf8, Charset charset) {
    std::string out;
    out.reserve(utf8.size());
    appendEncoded(out, utf8, charset);
    return out;
}

// One code point gives one code point, and folding a result again changes nothing. The UTF-8 can
// get shorter, as with U+1E9E.
char32_t foldCase(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if (c < 0x100) // À..Þ fold onto à..þ, except the multiplication sign
        return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c;
    if (c < 0x180) { // Latin Extended-A: pairs of capital and small letter
        // Its small letter lies in Latin-1, outside the pairs, so it is taken out before them.
        if (c == 0x178)
            return 0xFF; // Ÿ
        // Which of a pair is the capital changes within the block: U+0160 is even and folds to
        // U+0161, U+017D is odd and folds to U+017E. U+0130 is left out because the next code
        // point, the dotless i, is not its small letter.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool evenCapitals = (c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177);
        if (oddCapitals && (c & 1))
            return c + 1;
        if (evenCapitals && !(c & 1))
            return c + 1;
        return c;
    }
    // U+03A2 is a gap in the block with no letter assigned.
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) // Greek capitals
        return c + 32;
    switch (c) {
    case 0x386:
        return 0x3AC;
    case 0x38C:
        return 0x3CC;
    case 0x38E:
    case 0x38F:
        // U+038E gives U+03CD and U+038F gives U+03CE.
        return c + 63;
    case 0x1E9E:
        return 0xDF; // capital sharp s
    default:
        break;
    }
    if (c >= 0x388 && c <= 0x38A)
        return c + 37;
    if (c >= 0x410 && c <= 0x42F) // Cyrillic capitals
        return c + 32;
    // These capitals lie before the main Cyrillic block and their small letters after it, so the
    // distance is 80: U+0401 gives U+0451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

} // namespace linkwerk::codepage
