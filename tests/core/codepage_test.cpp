// SPDX-License-Identifier: GPL-3.0-or-later
// The encodings module: text files read as UTF-8 or Windows-1252, pages and files
// written in either, names of the file system, case folding.
#include "core/codepage.h"
#include "core/collisions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cp = linkwerk::codepage;
using linkwerk::Charset;
using linkwerk::FileEncoding;
using Lines = std::vector<std::string>;

namespace {

// The string includes the zero byte first, so it must be handled as a std::string with its length.
// Read as a C string it would end at once.
std::string allBytes() {
    std::string s;
    // The counter is an int because an unsigned char wraps from 255 to 0 and the loop would never
    // end.
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

} // namespace

TEST(CodePage, EveryWindows1252ByteHasACharacterAndComesBack) {
    const std::string bytes = allBytes();
    const std::string text = cp::fromWindows1252(bytes);
    EXPECT_TRUE(cp::isValidUtf8(text));
    std::string back;
    ASSERT_TRUE(cp::toWindows1252(text, back));
    // Getting all 256 bytes back also proves the table one-to-one: if two bytes shared a
    // character, one of them would come back changed.
    EXPECT_EQ(back, bytes);
    // The same bytes leave encodePage without any numeric reference, and markup characters such as
    // < and & pass through unescaped.
    EXPECT_EQ(cp::encodePage(text, Charset::Windows1252), bytes);
    // The five bytes Windows-1252 leaves undefined are the C1 controls of the same value.
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(cp::toUnicode(b), char32_t{b});
    EXPECT_EQ(cp::fromWindows1252("\xA7"), "§");
    EXPECT_EQ(cp::fromWindows1252("\x80\x84x\x93\x9F"), "€„x“Ÿ");
}

TEST(CodePage, ReadingTextFiles) {
    struct Case {
        const char* name;
        Lines bytes;
        Lines text;
        FileEncoding encoding;
    };
    // Some literals are split after an escape because a hex escape takes in every hex digit that
    // follows: "\x9Fe" would be read as one number, not as 9F and the letter e.
    const Case cases[] = {
        {"UTF-8",
         {"<a href=\"\xC2\xA7\">", "Gr\xC3\xBC\xC3\x9F"
                                   "e"},
         {"<a href=\"§\">", "Grüße"},
         FileEncoding::Utf8},
        {"Windows-1252",
         {"<a href=\"\xA7\">", "Gr\xFC\xDF"
                               "e"},
         {"<a href=\"§\">", "Grüße"},
         FileEncoding::Windows1252},
        {"byte order mark dropped",
         {"\xEF\xBB\xBF"
          "a\xC2\xA7",
          "b"},
         {"a§", "b"},
         FileEncoding::Utf8Bom},
        {"one invalid line makes the whole file Windows-1252",
         {"\xC3\xBC", "\xFC"},
         {"Ã¼", "ü"},
         FileEncoding::Windows1252},
        {"ASCII", {"abc", ""}, {"abc", ""}, FileEncoding::Utf8},
        {"empty file", {}, {}, FileEncoding::Utf8},
        {"undefined bytes",
         {"\x81\x8D\x8F\x90\x9D"},
         {"\u0081\u008D\u008F\u0090\u009D"},
         FileEncoding::Windows1252},
        {"overlong form is not UTF-8", {"\xC0\xAF"}, {"À¯"}, FileEncoding::Windows1252},
        {"surrogate is not UTF-8", {"\xED\xA0\x80"}, {"í\u00A0€"}, FileEncoding::Windows1252},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // decodeLines rewrites its argument in place, and the table is const, so each case works
        // on a copy. For the byte order mark case the first line must also lose its three leading
        // bytes.
        Lines lines = c.bytes;
        EXPECT_EQ(cp::decodeLines(lines), c.encoding);
        EXPECT_EQ(lines, c.text);
    }
}

TEST(CodePage, WritingTextFiles) {
    struct Case {
        const char* name;
        std::string text;
        FileEncoding win; // chosen under the Windows-1252 setting
        std::string line; // its bytes in that encoding
    };
    const Case cases[] = {
        {"ASCII", "<a href=\"x\">", FileEncoding::Windows1252, "<a href=\"x\">"},
        {"fits Windows-1252", "§ Grüße €", FileEncoding::Windows1252,
         "\xA7 Gr\xFC\xDF"
         "e \x80"},
        {"does not fit", "日本 §", FileEncoding::Utf8, "日本 §"},
        // Its Windows-1252 bytes (C3 A4) would read back as UTF-8 "ä": written as UTF-8.
        {"Windows-1252 bytes that look like UTF-8", "Ã¤", FileEncoding::Utf8, "Ã¤"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp::encodingFor(c.text, Charset::Windows1252), c.win);
        // Under the UTF-8 setting the choice does not depend on the text, and a byte order mark is
        // never chosen.
        EXPECT_EQ(cp::encodingFor(c.text, Charset::Utf8), FileEncoding::Utf8);
        const std::string bytes = cp::encodeLine(c.text, c.win);
        EXPECT_EQ(bytes, c.line);
        Lines back = {bytes};
        // The returned encoding is not compared, since it can differ from the one written: the
        // ASCII line is written as Windows-1252 but detected as UTF-8. Only the text has to
        // survive.
        cp::decodeLines(back);
        EXPECT_EQ(back.front(), c.text) << "reading it back gives the same text";
    }
}

TEST(CodePage, PagesInEachCharset) {
    struct Case {
        std::string text;
        std::string windows1252;
    };
    // A character without a Windows-1252 byte becomes one decimal reference per code point: → is
    // U+2192, so &#8594;, and 😀 is U+1F600, so a single &#128512; and not two surrogates. A
    // reference already in the text stays as it is, because its ampersand is not escaped.
    const Case cases[] = {
        {"a→b", "a&#8594;b"},
        {"😀", "&#128512;"},
        {"Grüße", "Gr\xFC\xDF"
                  "e"},
        {"日本.html", "&#26085;&#26412;.html"},
        {"&#8594;", "&#8594;"},
        {"", ""},
        // Long ASCII runs between letters, a letter at the very end, and after references
        {"Ärger über Öl und Straßenbahn.mp3", "\xC4rger \xFC"
                                              "ber \xD6l und Stra\xDF"
                                              "enbahn.mp3"},
        {"日本日本 then a long ASCII tail ü",
         "&#26085;&#26412;&#26085;&#26412; then a long ASCII tail \xFC"},
        {"\u00A0\u00FF€", "\xA0\xFF\x80"},
        {"a\xFF"
         "bcdefghijk",
         "a\xFF"
         "bcdefghijk"}, // not UTF-8: the byte's own character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cp::encodePage(c.text, Charset::Windows1252), c.windows1252);
        // UTF-8 output is the input unchanged, even for the case holding the invalid byte FF.
        EXPECT_EQ(cp::encodePage(c.text, Charset::Utf8), c.text);
    }
    // A character with no byte gives -1, which cannot clash with a real result because bytes come
    // back as 0 to 255. The euro sign must be 0x80, not the negative number a signed char would
    // make of it.
    EXPECT_EQ(cp::fromUnicode(U'→'), -1);
    EXPECT_EQ(cp::fromUnicode(U'€'), 0x80);
}

TEST(CodePage, NamesFromTheFileSystem) {
    struct Case {
        const char* name;
        std::string onDisk;
        std::string shown;
    };
    // One bad sequence makes the whole name Windows-1252. In the fifth case C3 A4 alone would be
    // ä, but the FF after it turns the pair into Ã¤. F4 90 80 80 has the shape of a four-byte
    // sequence, yet it would mean U+110000, just past the last code point.
    const Case cases[] = {
        {"UTF-8 as it is", "Grüße.mp3", "Grüße.mp3"},
        {"outside Windows-1252 as it is", "日本 😀.mp3", "日本 😀.mp3"},
        {"Windows-1252 bytes",
         "Gr\xFC\xDF"
         "e",
         "Grüße"},
        {"sequence cut short", "a\xC3", "aÃ"},
        {"valid start, invalid end", "ok\xC3\xA4\xFF", "okÃ¤ÿ"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "ô\u0090€€"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = cp::fromFileSystem(c.onDisk);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(cp::isValidUtf8(shown));
        // No input contains a question mark, so finding one would mean a character was replaced
        // and the name lost information.
        EXPECT_EQ(shown.find('?'), std::string::npos);
    }
}

TEST(CodePage, CaseFolding) {
    struct Case {
        char32_t letter, folded;
    };
    // The distance to the small letter varies: Ä adds 0x20, Š adds 1, Ё adds 0x50, and Ÿ (U+0178)
    // goes down to ÿ (U+00FF). × and [ lie beside or among capitals, where adding 0x20 blindly
    // would give ÷ and {.
    const Case cases[] = {
        {U'A', U'a'}, {U'z', U'z'}, {U'Ä', U'ä'}, {U'Þ', U'þ'}, {U'×', U'×'},   {U'ß', U'ß'},
        {U'Š', U'š'}, {U'Œ', U'œ'}, {U'Ž', U'ž'}, {U'Ÿ', U'ÿ'}, {U'Ł', U'ł'},   {U'Ā', U'ā'},
        {U'Ω', U'ω'}, {U'Ж', U'ж'}, {U'Ё', U'ё'}, {U'[', U'['}, {U'日', U'日'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp::foldCase(c.letter), c.folded) << static_cast<unsigned>(c.letter);
        // Folding twice must equal folding once, so already folded text can be folded again
        // without changing.
        EXPECT_EQ(cp::foldCase(c.folded), c.folded);
    }
}

// The full table, made at build time from Unicode's CaseFolding.txt, for names as a
// case-ignoring file system compares them: it agrees with the short fold wherever that
// one folds, and folds the scripts it leaves out.
TEST(CodePage, FullCaseFoldingForCaseIgnoringFileSystems) {
    for (char32_t c = 0; c < 0x530; ++c) {
        if (cp::foldCase(c) != c) {
            EXPECT_EQ(cp::foldCaseFully(c), cp::foldCase(c)) << static_cast<unsigned>(c);
        }
    }
    struct Case {
        char32_t letter, folded;
    };
    const Case cases[] = {
        {U'\u0531', U'\u0561'},         // Armenian Ayb
        {U'\u1C90', U'\u10D0'},         // Georgian Mtavruli An
        {U'\uAB70', U'\u13A0'},         // Cherokee small a folds onto its capital
        {U'\U00010400', U'\U00010428'}, // Deseret
        {U'\uFF21', U'\uFF41'},         // fullwidth A
        {U'\u212A', U'k'},              // Kelvin sign
        {U'\u017F', U's'},              // long s
        {U'\u1E9E', U'\u00DF'},         // capital sharp s
        {U'\u0130', U'\u0130'},         // dotted capital I: its fold is Turkish or full only
        {U'\u65E5', U'\u65E5'},         // no case
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp::foldCaseFully(c.letter), c.folded) << static_cast<unsigned>(c.letter);
    EXPECT_EQ(linkwerk::foldedName("\uFF21rmen \u0531.mp3"),
              linkwerk::foldedName("\uFF41rmen \u0561.MP3"));
    EXPECT_EQ(linkwerk::foldedName("caf\xE9.MP3"), "caf\xE9.mp3")
        << "bytes that are not UTF-8 stay";
}
