// SPDX-License-Identifier: GPL-3.0-or-later
// Music tags and photo facts, read through the part linkwerk-media.so from the files
// tests/support/make_media.py makes: the words, their formats and escaping, the count of
// files without readable facts, the order "Titelnummer" and when the part is loaded.
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/media.h"
#include "core/preview.h"
#include "core/state.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using linkwerk::GenerateOutcome;
using linkwerk::Mode;
using linkwerk::renderPage;
using linkwerk::Workspace;
using lwtest::TestDir;

namespace {

// The fixture files, made once for all tests of a run.
class Media : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TestDir>();
        const std::string command =
            std::string(LINKWERK_PYTHON3) + " " + LINKWERK_MAKE_MEDIA + " '" + (*dir_ / "m") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string folder() { return *dir_ / "m"; }

    // A page of the given files in one file, fields on, UTF-8; the header declares it so
    // that the page holds no byte order mark.
    static Workspace page(const std::vector<std::string>& names, std::string line) {
        Workspace ws = Workspace::startState(folder());
        ws.files.reset(folder() + "/");
        for (const auto& n : names)
            ws.files.add(n);
        ws.state.FilesRead = true;
        ws.header = "<meta charset=\"utf-8\">";
        ws.footer = "<p>";
        ws.linkTemplate = std::move(line);
        ws.settings.fields = true;
        ws.state.OutputPath = *dir_ / "out.html";
        return ws;
    }

    // The filled template lines of a page, without header and footer.
    static std::string items(const Workspace& ws) {
        const std::string page = renderPage(ws, 0, ws.files.size());
        const std::string head = ws.header + "\r\n", foot = ws.footer + "\r\n";
        EXPECT_TRUE(page.starts_with(head) && page.ends_with(foot)) << page;
        return page.substr(head.size(), page.size() - head.size() - foot.size());
    }

    static std::unique_ptr<TestDir> dir_;
};
std::unique_ptr<TestDir> Media::dir_;

bool partMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("linkwerk-media.so") != std::string::npos;
}

} // namespace

TEST_F(Media, WordsOfMusicAndPhotos) {
    const std::string music = "{Titel}|{Interpret}|{Album}|{Titelnummer}|{Jahr}|{Genre}|{Dauer}|"
                              "{Sekunden}";
    const std::string photo = "{Breite}|{Höhe}|{Aufnahmedatum}|{Kamera}";
    struct Case {
        const char* what;
        const char* file;
        std::string line;
        const char* expected;
    };
    const Case cases[] = {
        {"MP3 with ID3v2, escaped as text", "01 Erstes.mp3", music,
         "Erstes Lied|Ärzte &amp; Söhne|Album &lt;B&gt;|2|2026|Rock|3:07|187"},
        {"FLAC over an hour", "02 Zweites.flac", music,
         "Zweites|Ärzte &amp; Söhne|Album &lt;B&gt;|1|2025||1:02:05|3725"},
        {"Opus, no artist, year or genre", "03 Drittes.opus", music,
         "Drittes &quot;Stück&quot; #3||Album &lt;B&gt;|1|||0:07|7"},
        {"Opus in a .ogg file", "06 Ogg-Opus.ogg", "{Titel} {Album} {Dauer}",
         "Ogg-Titel Anderes 1:05"},
        {"WAV with an ID3 chunk", "07 Welle.wav", music, "Welle||||||0:02|2"},
        {"no tags: only the length, and the fallback", "04 ohne Tags.mp3",
         "[{Titel}] {Titel|Stamm} {Dauer}", "[] 04 ohne Tags 1:02"},
        {"broken MP3: nothing", "05 kaputt.mp3", music + " {Titel|Name}", "||||||| 05 kaputt.mp3"},
        {"a text file has no tags", "notiz.txt", "[{Titel}{Dauer}{Breite}] {Titel|Name}",
         "[] notiz.txt"},
        {"photo turned upright by its orientation", "foto.jpg", photo,
         "48|64|15.12.2026 14:05|Canon EOS 5D"},
        {"photo without EXIF: its size", "bild ohne exif.jpg", photo, "40|30||"},
        {"broken photo: nothing", "kaputt.jpg", photo, "|||"},
        {"photo words of music, music words of a photo", "01 Erstes.mp3",
         photo + music.substr(0, 8), "|||Erstes Lied|"},
        {"in an attribute", "03 Drittes.opus", "<a title=\"{Titel}\">",
         "<a title=\"Drittes &quot;Stück&quot; #3\">"},
        {"in a URL", "03 Drittes.opus", "<a href=\"{Album}/{Titel}.html\">",
         "<a href=\"Album &lt;B&gt;/Drittes &quot;St%C3%BCck&quot; %233.html\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(items(page({c.file}, c.line)), std::string(c.expected) + "\r\n");
    }
}

TEST_F(Media, TotalDurationInHeaderAndFooter) {
    Workspace ws = page({"01 Erstes.mp3", "02 Zweites.flac", "notiz.txt", "05 kaputt.mp3"}, "{Nr}");
    ws.header = "<meta charset=\"utf-8\"><p>{Gesamtdauer}";
    ws.footer = "<p>{Anzahl} / {Gesamtdauer}";
    EXPECT_EQ(renderPage(ws, 0, 4), "<meta charset=\"utf-8\"><p>1:05:12\r\n1\r\n2\r\n3\r\n4\r\n"
                                    "<p>4 / 1:05:12\r\n");
}

// Lengths between whole seconds: each rounded to the nearest one, and the total the
// exact sum rounded once (1.4 s + 1.4 s is 0:03, not 0:02).
TEST_F(Media, DurationsAreRoundedAndTheTotalIsTheExactSum) {
    Workspace ws =
        page({"dauer/a.wav", "dauer/b.wav", "dauer/c.wav", "dauer/d.wav"}, "{Dauer} {Sekunden}");
    ws.header = "<meta charset=\"utf-8\"><p>{Gesamtdauer}";
    EXPECT_EQ(renderPage(ws, 0, 4), "<meta charset=\"utf-8\"><p>1:05\r\n0:03 3\r\n1:00 60\r\n"
                                    "0:01 1\r\n0:01 1\r\n<p>\r\n");
    ws.files.reset(folder() + "/dauer/");
    ws.files.add("c.wav");
    ws.files.add("d.wav");
    EXPECT_EQ(renderPage(ws, 0, 2),
              "<meta charset=\"utf-8\"><p>0:03\r\n0:01 1\r\n0:01 1\r\n<p>\r\n");
}

// Files of a kind the texts ask about that give none of the words asked for count;
// text files and kinds no word asks about never do.
TEST_F(Media, FilesWithoutReadableFactsAreCounted) {
    const std::vector<std::string> all = {
        "01 Erstes.mp3", "02 Zweites.flac", "03 Drittes.opus", "04 ohne Tags.mp3",
        "05 kaputt.mp3", "06 Ogg-Opus.ogg", "07 Welle.wav",    "bild ohne exif.jpg",
        "foto.jpg",      "kaputt.jpg",      "notiz.txt"};
    struct Case {
        const char* line;
        std::size_t expected;
    };
    const Case cases[] = {
        {"{Titel}", 2},          // 04 without tags, 05 broken
        {"{Titel} {Dauer}", 1},  // 04 has a length
        {"{Kamera}", 2},         // the photo without EXIF, the broken one
        {"{Titel} {Breite}", 3}, // 04, 05, kaputt.jpg
        {"{Name} {Größe}", 0},   // nothing read at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Workspace ws = page(all, c.line);
        const auto result = linkwerk::GenerateOneFile(ws);
        EXPECT_EQ(result.outcome, GenerateOutcome::Done);
        EXPECT_EQ(result.unreadable, c.expected);
    }
    EXPECT_EQ(linkwerk::media::unreadableText(1), "1 Datei ohne lesbare Angaben");
    EXPECT_EQ(linkwerk::media::unreadableText(3), "3 Dateien ohne lesbare Angaben");
}

TEST_F(Media, CancelWhileReadingWritesNothing) {
    Workspace ws = page({"01 Erstes.mp3", "02 Zweites.flac"}, "{Titel}");
    const auto result =
        linkwerk::GenerateOneFile(ws, [](std::size_t, std::size_t) { return false; });
    EXPECT_EQ(result.outcome, GenerateOutcome::Cancelled);
    EXPECT_FALSE(lwtest::isFile(ws.state.OutputPath));
}

TEST_F(Media, SortByAlbumDiscAndTrack) {
    for (const bool descending : {false, true}) {
        Workspace ws = Workspace::startState(folder());
        ws.filter = "*.*";
        ws.listing.sort = linkwerk::SortOrder::Track;
        ws.listing.descending = descending;
        linkwerk::ReadFileList(ws);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < ws.files.size(); ++i)
            names.emplace_back(ws.files.name(i));
        // No album first: the WAV of disc 3, then the rest by name; then "Album <B>"
        // disc 1 track 1, 1/2, 2/1; "Anderes".
        std::vector<std::string> expected = {
            "07 Welle.wav",  "04 ohne Tags.mp3", "05 kaputt.mp3",  "bild ohne exif.jpg",
            "foto.jpg",      "kaputt.jpg",       "notiz.txt",      "02 Zweites.flac",
            "01 Erstes.mp3", "03 Drittes.opus",  "06 Ogg-Opus.ogg"};
        if (descending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}

// Each test runs in a process of its own (ctest), so the maps show what this run loaded.
TEST_F(Media, PartLoadedOnlyForItsWords) {
    Workspace ws = page({"01 Erstes.mp3", "foto.jpg"}, "{Name} {Stamm} {Größe} {Datum} {Nr}");
    EXPECT_EQ(linkwerk::GenerateOneFile(ws).outcome, GenerateOutcome::Done);
    ws.settings.fields = false;
    ws.linkTemplate = "{Titel} {Breite}";
    EXPECT_EQ(linkwerk::GenerateOneFile(ws).outcome, GenerateOutcome::Done);
    // Asking for tags of a list without music needs no part either.
    ws.settings.fields = true;
    ws.files.reset(folder() + "/");
    ws.files.add("notiz.txt");
    EXPECT_EQ(linkwerk::GenerateOneFile(ws).outcome, GenerateOutcome::Done);
    EXPECT_FALSE(partMapped()) << "loaded for a page without its words";
    ws.files.add("01 Erstes.mp3");
    EXPECT_EQ(linkwerk::GenerateOneFile(ws).outcome, GenerateOutcome::Done);
    EXPECT_TRUE(partMapped());
}

// The preview fills the rows it shows, from the files of those rows.
TEST_F(Media, PreviewShowsTheTagsOfItsRows) {
    Workspace ws = page({}, "{Nr} {Titel|Name} {Dauer}");
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = *dir_ / "seiten/";
    linkwerk::FileList files;
    files.reset(folder() + "/");
    for (const char* name : {"notiz.txt", "01 Erstes.mp3", "02 Zweites.flac"})
        files.add(name);
    const linkwerk::PreviewPage shown = linkwerk::previewPage(ws, files, 1);
    EXPECT_EQ(shown.title, "01 Erstes.html");
    EXPECT_NE(shown.bytes.find("2 Erstes Lied 3:07\r\n"), std::string::npos) << shown.bytes;
}
