// The code page module: Windows-1252 bytes against the window's code points and the
// file system's UTF-8.
#include "codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace cp = linkwerk::codepage;

namespace {

std::string allBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b)
        s += static_cast<char>(b);
    return s;
}

} // namespace

TEST(CodePage, EveryByteSurvivesTheWindow) {
    const std::string bytes = allBytes();
    const std::u32string shown = cp::decode(bytes);
    ASSERT_EQ(shown.size(), 256u);
    EXPECT_EQ(cp::encode(shown), bytes);
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(cp::encode(cp::decode(one)), one) << "byte " << b;
    }
    // The five bytes Windows-1252 leaves undefined show as C1 controls of the same value.
    for (unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(cp::toUnicode(b), char32_t{b});
    EXPECT_EQ(cp::toUnicode(0xA7), U'§');
    EXPECT_EQ(cp::toUnicode(0x9F), U'Ÿ');
}

TEST(CodePage, EveryByteSurvivesTheFileSystem) {
    const std::string bytes = allBytes();
    const std::string onDisk = cp::toFileSystem(bytes);
    EXPECT_EQ(cp::fromFileSystem(onDisk), bytes);
    for (int b = 0; b < 256; ++b) {
        const std::string name = "n" + std::string(1, static_cast<char>(b)) + "m";
        EXPECT_EQ(cp::fromFileSystem(cp::toFileSystem(name)), name) << "byte " << b;
    }
}

TEST(CodePage, NamesCrossAsUtf8) {
    struct Case {
        const char* name;
        std::string program;
        std::string fileSystem;
    };
    const Case cases[] = {
        {"umlauts", "Gr\xFC\xDF" "e.mp3", "Grüße.mp3"},
        {"euro sign", "\x80", "€"},
        {"section sign", "\xA7", "§"},
        {"typographic quotes", "\x84x\x93", "„x“"},
        {"ASCII unchanged", "abc/def.txt", "abc/def.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cp::toFileSystem(c.program), c.fileSystem);
        EXPECT_EQ(cp::fromFileSystem(c.fileSystem), c.program);
        EXPECT_EQ(cp::toUtf8(c.program), c.fileSystem);
    }
    EXPECT_EQ(cp::toUnicode(0x80), U'€');
    EXPECT_EQ(cp::fromUnicode(U'€'), 0x80);
}

TEST(CodePage, CharacterOutsideTheCodePage) {
    // At the file-system crossing it turns into '?'.
    EXPECT_EQ(cp::fromFileSystem("a→b"), "a?b");
    EXPECT_EQ(cp::fromFileSystem("x😀y"), "x?y");
    EXPECT_EQ(cp::fromFileSystem("Ä→"), "\xC4?");
    // Typed into an editor it becomes a character reference, never lost.
    EXPECT_EQ(cp::encode(U"a→b"), "a&#8594;b");
    EXPECT_EQ(cp::encode(U"😀"), "&#128512;");
    EXPECT_EQ(cp::encode(U"Grüße"), "Gr\xFC\xDF" "e");
    EXPECT_EQ(cp::fromUnicode(U'→'), -1);
}

TEST(CodePage, InvalidUtf8IsTakenByteForByte) {
    const std::string cases[] = {
        "Gr\xFC\xDF" "e",     // Windows-1252 bytes on disk
        "a\xC3",              // sequence cut short
        "\xC0\xAF",           // overlong form
        "\xED\xA0\x80",       // surrogate
        "\xF4\x90\x80\x80",   // past U+10FFFF
        "ok\xC3\xA4\xFF",     // valid start, invalid end: the whole name stays as it is
    };
    for (const auto& name : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cp::fromFileSystem(name), name);
    }
}

TEST(CodePage, CaseFolding) {
    EXPECT_EQ(cp::foldCase('A'), 'a');
    EXPECT_EQ(cp::foldCase('z'), 'z');
    EXPECT_EQ(cp::foldCase(0xC4), 0xE4);  // Ä ä
    EXPECT_EQ(cp::foldCase(0xDE), 0xFE);  // Þ þ
    EXPECT_EQ(cp::foldCase(0xD7), 0xD7);  // × has no small form
    EXPECT_EQ(cp::foldCase(0xDF), 0xDF);  // ß
    EXPECT_EQ(cp::foldCase(0x8A), 0x9A);  // Š š
    EXPECT_EQ(cp::foldCase(0x9F), 0xFF);  // Ÿ ÿ
    EXPECT_EQ(cp::foldCase('['), '[');
}
