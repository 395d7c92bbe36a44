// Odd file names: the placeholder characters themselves, names Windows-1252 cannot hold,
// names that are not UTF-8, and a folder of 100,000 files.
#include "filelist.h"
#include "generator.h"
#include "scratch.h"
#include "state.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;

namespace {

std::vector<std::string> inFolder(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& n : names)
        out.push_back(folder + "/" + n);
    return out;
}

std::string page(const std::string& line) { return "K\r\n\r\n" + line + "\r\nF\r\n\r\n"; }

} // namespace

TEST(OddNames, PlaceholderCharactersInNamesAreListedAndInsertedOnce) {
    Scratch dir;
    makeFolder(dir / "web");
    // On disk in UTF-8: the section sign is two bytes there, one in the program.
    for (const char* n : {"$.mp3", "50%.mp3", "a#b.mp3", "x|y.mp3", "\xC2\xA7.mp3", "notiz.txt"})
        touch(dir / n);

    Workspace ws = Workspace::startState(dir.path());
    EXPECT_EQ(ReadFileList(ws), "5 Datei(en) gefunden!");
    EXPECT_EQ(ws.files.paths(),
              inFolder(dir.path(), {"$.mp3", "50%.mp3", "a#b.mp3", "x|y.mp3", "\xA7.mp3"}));

    // One file, default template: every name goes in once; only a "$" that the section
    // sign brought in is filled by the later "$" pass.
    ws.header = "K\r\n";
    ws.footer = "F\r\n";
    ws.homeUrl = "H";
    ws.state.OutputPath = dir / "index.html";
    Generate(ws);
    EXPECT_EQ(readFile(dir / "index.html"),
              "K\r\n\r\n"
              "<a href=\"50%.mp3.mp3\">50%.mp3.mp3</a>\r\n"
              "<a href=\"50%.mp3\">50%.mp3</a>\r\n"
              "<a href=\"a#b.mp3\">a#b.mp3</a>\r\n"
              "<a href=\"x|y.mp3\">x|y.mp3</a>\r\n"
              "<a href=\"\xA7.mp3\">\xA7.mp3</a>\r\n"
              "F\r\n\r\n");

    // Per link, all five placeholders: each pass works on what the earlier ones left.
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = dir / "web/";
    ws.linkTemplate = "# | % \xA7 $\r\n";
    Generate(ws);
    EXPECT_EQ(lwtest::folderEntries(dir / "web"), (std::vector<std::string>{"$.html", "50%.html", "a#b.html",
                                                              "x|y.html", "\xC2\xA7.html"}));
    EXPECT_EQ(readFile(dir / "web/$.html"), page("H 50H.html H 50%.mp3.mp3 50%.mp3"));
    EXPECT_EQ(readFile(dir / "web/50%.html"),
              page("a#b.mp3.html a#b.html a#b.mp3.mp3 50%.mp3 a#b.mp3"));
    EXPECT_EQ(readFile(dir / "web/a#b.html"),
              page("5050%.mp3.html x|y.html 50%.mp3 a#b.mp3 x|y.mp3"));
    EXPECT_EQ(readFile(dir / "web/x|y.html"),
              page("a#b.html x|y.mp3.html a#b.mp3 x|y.mp3 \xA7.mp3"));
    EXPECT_EQ(readFile(dir / "web/\xC2\xA7.html"), page("xHy.html H x|y.mp3 \xA7.mp3 H"));
}

TEST(OddNames, NamesOutsideWindows1252BecomeQuestionMarks) {
    Scratch dir;
    makeFolder(dir / "web");
    for (const char* n : {"\xE6\x97\xA5\xE6\x9C\xAC.mp3", // 日本.mp3
                          "\xE4\xB8\xAD\xE5\x9B\xBD.mp3", // 中国.mp3
                          "Gr\xC3\xBC\xC3\x9F" "e.mp3",   // Grüße.mp3
                          "\xFC.mp3",                     // not UTF-8: Latin-1 ü
                          "emoji \xF0\x9F\x98\x80.mp3"})
        touch(dir / n);

    Workspace ws = Workspace::startState(dir.path());
    EXPECT_EQ(ReadFileList(ws), "5 Datei(en) gefunden!");
    EXPECT_EQ(ws.files.paths(), inFolder(dir.path(), {"??.mp3", "??.mp3", "emoji ?.mp3",
                                              "Gr\xFC\xDF" "e.mp3", "\xFC.mp3"}));

    // Both "??.mp3" give the page "??.html": the later one's page stays.
    ws.header = "K\r\n";
    ws.footer = "F\r\n";
    ws.homeUrl = "H";
    ws.linkTemplate = "\xA7 $\r\n";
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = dir / "web/";
    const GenerateResult r = Generate(ws);
    EXPECT_EQ(r.written, 5u);
    EXPECT_EQ(lwtest::folderEntries(dir / "web"), (std::vector<std::string>{"??.html", "Gr\xC3\xBC\xC3\x9F" "e.html",
                                                              "emoji ?.html", "\xC3\xBC.html"}));
    EXPECT_EQ(readFile(dir / "web/??.html"), page("??.mp3 emoji ?.mp3"));
    EXPECT_EQ(readFile(dir / "web/emoji ?.html"), page("emoji ?.mp3 Gr\xFC\xDF" "e.mp3"));
    EXPECT_EQ(readFile(dir / "web/Gr\xC3\xBC\xC3\x9F" "e.html"), page("Gr\xFC\xDF" "e.mp3 \xFC.mp3"));
    EXPECT_EQ(readFile(dir / "web/\xC3\xBC.html"), page("\xFC.mp3 H"));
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
    ws.linkTemplate = "\xA7\r\n";
    Generate(ws);
    const std::string out = readFile(ws.state.OutputPath);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kFiles + 4);
    const std::string head = "K\r\n\r\nlied000000.mp3\r\n", tail = "lied099999.mp3\r\nF\r\n\r\n";
    ASSERT_GT(out.size(), head.size() + tail.size());
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}
