// SPDX-License-Identifier: GPL-3.0-or-later
// Odd file names: the placeholder characters themselves, names Windows-1252 cannot hold,
// names that are not UTF-8, and a folder of 100,000 files.
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/state.h"
#include "scratch.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;

namespace {

std::vector<std::string> inFolder(const std::string& folder,
                                  const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& n : names)
        out.push_back(folder + "/" + n);
    return out;
}

std::string page(const std::string& line) {
    return "K\r\n\r\n" + line + "\r\nF\r\n\r\n";
}

} // namespace

TEST(OddNames, PlaceholderCharactersInNamesAreListedAndInsertedOnce) {
    Scratch dir;
    makeFolder(dir / "web");
    for (const char* n : {"$.mp3", "50%.mp3", "a#b.mp3", "x|y.mp3", "§.mp3", "notiz.txt"})
        touch(dir / n);

    Workspace ws = Workspace::startState(dir.path());
    EXPECT_EQ(ReadFileList(ws), "5 Datei(en) gefunden!");
    EXPECT_EQ(ws.files.paths(),
              inFolder(dir.path(), {"$.mp3", "50%.mp3", "a#b.mp3", "x|y.mp3", "§.mp3"}));

    // One file, default template: every name goes in once, and nothing in it is replaced;
    // in the link '%' and '#' are escaped, so that each name reaches its file.
    ws.header = "K\r\n";
    ws.footer = "F\r\n";
    ws.homeUrl = "H";
    ws.state.OutputPath = dir / "index.html";
    Generate(ws);
    EXPECT_EQ(readFile(dir / "index.html"), "K\r\n\r\n"
                                            "<a href=\"$.mp3\">$.mp3</a>\r\n"
                                            "<a href=\"50%25.mp3\">50%.mp3</a>\r\n"
                                            "<a href=\"a%23b.mp3\">a#b.mp3</a>\r\n"
                                            "<a href=\"x|y.mp3\">x|y.mp3</a>\r\n"
                                            "<a href=\"%C2%A7.mp3\">\xA7.mp3</a>\r\n"
                                            "F\r\n\r\n");

    // Per link, all five placeholders: each is replaced once, whatever the names hold.
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = dir / "web/";
    ws.linkTemplate = "# | % § $\r\n";
    Generate(ws);
    EXPECT_EQ(lwtest::folderEntries(dir / "web"),
              (std::vector<std::string>{"$.html", "50%.html", "a#b.html", "x|y.html", "§.html"}));
    EXPECT_EQ(readFile(dir / "web/$.html"), page("H 50%.html H $.mp3 50%.mp3"));
    EXPECT_EQ(readFile(dir / "web/50%.html"), page("$.html a#b.html $.mp3 50%.mp3 a#b.mp3"));
    EXPECT_EQ(readFile(dir / "web/a#b.html"), page("50%.html x|y.html 50%.mp3 a#b.mp3 x|y.mp3"));
    // A page without tags holds the names by their bytes on disk: "§" in UTF-8.
    EXPECT_EQ(readFile(dir / "web/x|y.html"), page("a#b.html §.html a#b.mp3 x|y.mp3 §.mp3"));
    EXPECT_EQ(readFile(dir / "web/§.html"), page("x|y.html H x|y.mp3 §.mp3 H"));
}

TEST(OddNames, EveryNameKeepsItsCharacters) {
    Scratch dir;
    for (const char* n : {"日本.mp3", "中国.mp3", "Grüße.mp3",
                          "\xFC.mp3", // not UTF-8: Latin-1 ü
                          "emoji 😀.mp3"})
        touch(dir / n);

    Workspace ws = Workspace::startState(dir.path());
    EXPECT_EQ(ReadFileList(ws), "5 Datei(en) gefunden!");
    EXPECT_EQ(ws.files.paths(),
              inFolder(dir.path(), {"emoji 😀.mp3", "Grüße.mp3", "ü.mp3", "中国.mp3", "日本.mp3"}));
    // The list item reaches the file under its bytes on disk.
    EXPECT_EQ(ws.files.diskPath(2), dir.path() + "/\xFC.mp3");
    EXPECT_EQ(ws.files.diskPath(1), dir / "Grüße.mp3");

    // Every name has a page of its own under its real name.
    ws.header = "K\r\n";
    ws.footer = "F\r\n";
    ws.homeUrl = "H";
    ws.linkTemplate = "§ $\r\n";
    ws.mode = Mode::PerLink;
    for (const Charset charset : {Charset::Windows1252, Charset::Utf8}) {
        SCOPED_TRACE(charset == Charset::Utf8 ? "UTF-8" : "Windows-1252");
        const std::string web = dir / (charset == Charset::Utf8 ? "utf8" : "cp1252");
        makeFolder(web);
        ws.settings.charset = charset;
        ws.state.OutputPath = web + "/";
        EXPECT_EQ(Generate(ws).written, 5u);
        // The page of "\xFC.mp3" keeps its bytes too: "\xFC.html".
        EXPECT_EQ(lwtest::folderEntries(web),
                  (std::vector<std::string>{"Grüße.html", "emoji 😀.html", "中国.html", "日本.html",
                                            "\xFC.html"}));
        // Plain text pages (no tag anywhere): every name by its bytes on disk, in either
        // charset, and no byte order mark in UTF-8 either.
        const auto expect = [&](const char* pageFile, const std::string& bytes) {
            EXPECT_EQ(readFile(web + "/" + pageFile), page(bytes));
        };
        expect("emoji 😀.html", "emoji 😀.mp3 Grüße.mp3");
        expect("Grüße.html", "Grüße.mp3 \xFC.mp3");
        expect("\xFC.html", "\xFC.mp3 中国.mp3");
        expect("日本.html", "日本.mp3 H");
    }
}

TEST(OddNames, HundredThousandFilesInOneFolder) {
    Scratch dir;
    constexpr int kFiles = 100000;
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, "lied%06d.mp3", i);
        touch(dir / name);
    }
    for (const char* other : {"cover.jpg", "liste.txt", "lied.mp3.bak"})
        touch(dir / other);
    makeFolder(dir / "unterordner.mp3");

    Workspace ws = Workspace::startState(dir.path());
    EXPECT_EQ(ReadFileList(ws), "100000 Datei(en) gefunden!");
    ASSERT_EQ(ws.state.FoundCount, kFiles);
    ASSERT_EQ(ws.files.size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(ws.files.path(0), dir / "lied000000.mp3");
    EXPECT_EQ(ws.files.path(ws.files.size() - 1), dir / "lied099999.mp3");
    const std::vector<std::string> first = ws.files.paths();
    EXPECT_TRUE(std::is_sorted(first.begin(), first.end(), listOrderLess));

    // Reading again gives the same list, not a doubled one.
    ReadFileList(ws);
    EXPECT_EQ(ws.files.paths(), first);

    // One file for all of them: one line per item between header and footer.
    ws.state.OutputPath = dir / "alle.html";
    ws.header = "K\r\n";
    ws.footer = "F\r\n";
    ws.linkTemplate = "§\r\n";
    Generate(ws);
    const std::string out = readFile(ws.state.OutputPath);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kFiles + 4);
    const std::string head = "K\r\n\r\nlied000000.mp3\r\n", tail = "lied099999.mp3\r\nF\r\n\r\n";
    ASSERT_GT(out.size(), head.size() + tail.size());
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(OddNames, PageOfANameNotValidUtf8IsTheFileOfItsBytes) {
    // "\xE4.html" on disk shows as "ä.html", yet its page is "\xE4.html" itself, and the
    // page of "ä.mp3" is UTF-8 "ä.html", another file: the two items share no page, and the
    // one listed file the run would replace is named; generating leaves out "\xE4.html",
    // a page the run writes itself, and keeps it as it is.
    Scratch dir;
    touch(dir / "\xE4.html");
    touch(dir / "ä.mp3");
    Workspace ws = Workspace::startState(dir.path());
    ws.filter = "*.*";
    ReadFileList(ws);
    ws.mode = Mode::PerLink;
    EXPECT_EQ(collisionLines(findPageCollisions(ws)),
              "ä.html ersetzt die Datei ä.html der Liste\n");
    EXPECT_EQ(Generate(ws).written, 1u);
    EXPECT_EQ(lwtest::folderEntries(dir.path()),
              (std::vector<std::string>{"ä.html", "ä.mp3", "\xE4.html"}));
}
