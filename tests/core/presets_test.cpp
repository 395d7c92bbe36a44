// SPDX-License-Identifier: GPL-3.0-or-later
// Template sets: the file format, and the sets that ship with the program.
#include "core/presets.h"
#include "core/state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

using linkwerk::Charset;
using linkwerk::Mode;
using linkwerk::parsePreset;
using linkwerk::PresetError;

namespace {

TEST(Presets, ReadsSettingsAndTexts) {
    // CR LF and LF alike; a byte order mark is dropped; comments and blank lines before
    // the texts are skipped; lines inside a text are kept whole, blank ones included.
    const auto p = parsePreset("\xEF\xBB\xBF# Satz\r\n"
                               "Name=&Test\r\n"
                               "\n"
                               "Modus=Pro Link Eine Datei\n"
                               "Zeichensatz=UTF-8\n"
                               "NamenKodieren=1\n"
                               "HomeURL=start.html\n"
                               "[Kopf]\n"
                               "<h1>\xC2\xA7</h1>\n"
                               "# keine Einstellung\n"
                               "[Vorlage]\r\n"
                               "<a href=\"#\">Name=x</a>\r\n"
                               "[Ende]\n"
                               "</body>\n"
                               "\n");
    EXPECT_EQ(p.name, "&Test");
    EXPECT_EQ(p.mode, Mode::PerLink);
    EXPECT_EQ(p.charset, Charset::Utf8);
    EXPECT_EQ(p.escaping, linkwerk::Escaping::All);
    EXPECT_EQ(p.homeUrl, "start.html");
    EXPECT_EQ(p.header, "<h1>\xC2\xA7</h1>\r\n# keine Einstellung\r\n");
    EXPECT_EQ(p.linkTemplate, "<a href=\"#\">Name=x</a>\r\n");
    EXPECT_EQ(p.footer, "</body>\r\n\r\n");

    const auto bare = parsePreset("Name=M\n[Kopf]\n[Vorlage]\nx\n[Ende]");
    EXPECT_EQ(bare.header, "");
    EXPECT_EQ(bare.footer, "");
    EXPECT_FALSE(bare.mode.has_value());
    EXPECT_FALSE(bare.charset.has_value());
    EXPECT_FALSE(bare.escaping.has_value());
    EXPECT_FALSE(bare.homeUrl.has_value());
    EXPECT_FALSE(bare.filter.has_value());
    EXPECT_FALSE(bare.itemPages.has_value());

    // A pattern, and the texts of the items' own pages beside the set's own.
    const auto pages = parsePreset("Name=G\nMuster=*.jpg;*.png\n[Kopf]\nK\n[Vorlage]\nV\n[Ende]\n"
                                   "[Seite-Kopf]\nSK\n[Seite-Vorlage]\nSV\n[Seite-Ende]\nSE\n");
    EXPECT_EQ(pages.filter, "*.jpg;*.png");
    ASSERT_TRUE(pages.itemPages.has_value());
    EXPECT_EQ(pages.linkTemplate, "V\r\n"); // its own texts stay its own
    EXPECT_EQ(pages.itemPages->header, "SK\r\n");
    EXPECT_EQ(pages.itemPages->linkTemplate, "SV\r\n");
    EXPECT_EQ(pages.itemPages->footer, "SE\r\n");
    linkwerk::Workspace ws = linkwerk::Workspace::startState("/tmp");
    linkwerk::applyPreset(ws, pages);
    EXPECT_EQ(ws.filter, "*.jpg;*.png");
    EXPECT_TRUE(ws.itemPages.has_value());
    linkwerk::applyPreset(ws, bare); // a set without item pages writes none
    EXPECT_FALSE(ws.itemPages.has_value());
    EXPECT_EQ(ws.filter, "*.jpg;*.png");
}

TEST(Presets, RefusesWhatTheFormatDoesNotHold) {
    const char* const broken[] = {
        "[Kopf]\n[Vorlage]\n[Ende]\n",                             // no name
        "Name=x\n[Kopf]\n[Ende]\n",                                // a text missing
        "Name=x\n[Kopf]\n[Kopf]\n[Vorlage]\n[Ende]\n",             // a text twice
        "Name=x\nFarbe=rot\n[Kopf]\n[Vorlage]\n[Ende]\n",          // unknown setting
        "Name=x\nModus=2\n[Kopf]\n[Vorlage]\n[Ende]\n",            // bad value
        "Name=x\nZeichensatz=latin1\n[Kopf]\n[Vorlage]\n[Ende]\n", // bad value
        "Name=x\nNamenKodieren=ja\n[Kopf]\n[Vorlage]\n[Ende]\n",   // bad value
        "Name=x\nnur Text\n[Kopf]\n[Vorlage]\n[Ende]\n",           // not Name=Wert
        "Name=x\nSeitennamen=lang\n[Kopf]\n[Vorlage]\n[Ende]\n",   // bad value
        "Name=x\nFelder=ja\n[Kopf]\n[Vorlage]\n[Ende]\n",          // bad value
        "Name=x\n[Kopf]\n[Vorlage]\n[Ende]\n[Seite-Kopf]\n",       // item pages half
    };
    for (const char* text : broken)
        EXPECT_THROW(parsePreset(text), PresetError) << text;
}

// Every set that ships reads and has an accelerator; "Wie beim Start" has the start values.
TEST(Presets, ShippedSetsRead) {
    int count = 0;
    bool start = false;
    for (const auto& entry : std::filesystem::directory_iterator(LINKWERK_PRESETS_DIR)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        const auto p = parsePreset(text);
        ++count;
        EXPECT_NE(p.name.find('&'), std::string::npos) << p.name;
        EXPECT_TRUE(p.mode && p.charset && p.escaping) << p.name;
        if (p.name == "&Wie beim Start") {
            // The start state (the window's test compares the texts themselves).
            start = true;
            EXPECT_EQ(p.homeUrl, linkwerk::defaultHomeUrl());
            EXPECT_EQ(p.mode, Mode::OneFile);
            EXPECT_EQ(p.escaping, linkwerk::Escaping::Needed);
            EXPECT_EQ(p.charset, Charset::Windows1252);
        }
    }
    EXPECT_GE(count, 5);
    EXPECT_TRUE(start);
}

// The sets built into the program are the shipped files, each called by a word of its
// own; a set's own settings come with it.
TEST(Presets, BuiltInSetsAreTheShippedFiles) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LINKWERK_PRESETS_DIR))
        files += entry.path().extension() == ".txt";
    const auto sets = linkwerk::builtInPresetTexts();
    ASSERT_EQ(sets.size(), files);
    std::set<std::string> keys;
    for (const auto& set : sets) {
        std::ifstream file(std::filesystem::path(LINKWERK_PRESETS_DIR) / set.file,
                           std::ios::binary);
        EXPECT_EQ(set.text, std::string(std::istreambuf_iterator<char>(file), {})) << set.file;
        EXPECT_TRUE(keys.insert(linkwerk::presetKey(set.file)).second) << set.file;
    }
    EXPECT_TRUE(keys.count("html5-linkliste"));

    struct Case {
        const char* file;
        const char* key;
    };
    const Case cases[] = {
        {"20-html5-linkliste.txt", "html5-linkliste"},
        {"5-x.txt", "x"},
        {"ohne-nummer.txt", "ohne-nummer"},
        {"2024.txt", "2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linkwerk::presetKey(c.file), c.key);

    auto p = parsePreset("Name=&Mit && Endung\nZeichensatz=UTF-8\nNamenKodieren=1\n"
                         "Seitennamen=MitEndung\n[Kopf]\n[Vorlage]\n[Ende]\n");
    EXPECT_EQ(linkwerk::presetTitle(p), "Mit & Endung");
    linkwerk::Workspace ws = linkwerk::Workspace::startState("/");
    linkwerk::applyPreset(ws, p);
    EXPECT_EQ(ws.settings.charset, linkwerk::Charset::Utf8);
    EXPECT_EQ(ws.settings.escaping, linkwerk::Escaping::All);
    EXPECT_EQ(ws.settings.pageNames, linkwerk::PageNames::Full);

    // Fields: a set switches them on or off, or leaves them as they are.
    EXPECT_FALSE(ws.settings.fields);
    linkwerk::applyPreset(ws, parsePreset("Name=F\nFelder=1\n[Kopf]\n[Vorlage]\n[Ende]\n"));
    EXPECT_TRUE(ws.settings.fields);
    linkwerk::applyPreset(ws, parsePreset("Name=F\n[Kopf]\n[Vorlage]\n[Ende]\n"));
    EXPECT_TRUE(ws.settings.fields);
    linkwerk::applyPreset(ws, parsePreset("Name=F\nFelder=0\n[Kopf]\n[Vorlage]\n[Ende]\n"));
    EXPECT_FALSE(ws.settings.fields);
}

} // namespace
