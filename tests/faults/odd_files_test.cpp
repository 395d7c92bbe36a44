// SPDX-License-Identifier: GPL-3.0-or-later
// Odd contents: a template of 50 MB on one line, NUL bytes, CR-only line ends, project
// files of 10,000 lines or of binary garbage. Nothing is cut, nothing escapes but an
// IoError with a German message.
#include "core/generator.h"
#include "core/project.h"
#include "core/state.h"
#include "core/templates.h"
#include "scratch.h"

#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;

namespace {

std::uintmax_t sizeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

bool isGerman(const std::string& m) {
    // One of the messages of the error numbers, or the one for a name no file can have.
    if (m == "Ungültiger Dateiname")
        return true;
    for (int e = 1; e < 200; ++e)
        if (m == linkwerk::errorMessage(e, true) || m == linkwerk::errorMessage(e, false))
            return true;
    return false;
}

} // namespace

TEST(OddFiles, FiftyMegabyteLineLoadsWholeAndGeneratesWhole) {
    Scratch dir;
    constexpr std::size_t kSize = 50u << 20;
    // One line without a line end: a marker at each end, the section sign (UTF-8) in the
    // middle, where it stands in text ("<>" opens no tag).
    std::string line(kSize, 'x');
    line.front() = '<';
    line[1] = '>';
    line.replace(kSize / 2, 2, "\u00A7");
    line.back() = '>';
    writeFile(dir / "riesig.txt", line);

    Workspace ws = Workspace::startState(dir.path());
    LoadLinkTemplate(ws, dir / "riesig.txt");
    ASSERT_EQ(ws.linkTemplate.size(), kSize + 2);
    EXPECT_EQ(ws.linkTemplate.compare(0, kSize, line), 0);

    ws.files = {dir / "lied.mp3", dir / "b.mp3"};
    ws.state.FilesRead = true;
    ws.state.OutputPath = dir / "index.html";
    ASSERT_FALSE(run([&] { Generate(ws); }).threw);
    const std::uintmax_t perItem = kSize - 2 + 2; // the line less its section sign, CR LF
    EXPECT_EQ(sizeOf(dir / "index.html"),
              ws.header.size() + 2 + (perItem + 8) + (perItem + 5) + ws.footer.size() + 2);
    const std::string out = readFile(dir / "index.html");
    const std::size_t second = ws.header.size() + 2 + perItem + 8;
    EXPECT_EQ(out.substr(ws.header.size() + 2 + kSize / 2, 8), "lied.mp3");
    EXPECT_EQ(out.substr(second - 3, 4), ">\r\n<");
    EXPECT_EQ(out.substr(second + kSize / 2, 5), "b.mp3");

    // Per link: one page per item, each with the whole line.
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = dir / "seiten/";
    makeFolder(dir / "seiten");
    ASSERT_FALSE(run([&] { Generate(ws); }).threw);
    EXPECT_EQ(sizeOf(dir / "seiten/lied.html"),
              ws.header.size() + 2 + perItem + 8 + ws.footer.size() + 2);
    EXPECT_EQ(sizeOf(dir / "seiten/b.html"),
              ws.header.size() + 2 + perItem + 5 + ws.footer.size() + 2);

    // Saving the editor writes the whole line too, as it was read (UTF-8).
    linkwerk::saveTemplate(ws, linkwerk::TemplateEditor::LinkTemplate, dir / "kopie.txt");
    EXPECT_EQ(sizeOf(dir / "kopie.txt"), kSize + 2);
    EXPECT_TRUE(readFile(dir / "kopie.txt") == ws.linkTemplate); // no 50 MB diff on failure
}

TEST(OddFiles, NulBytesAndOddLineEndsAreReadByTheRules) {
    Scratch dir;
    struct Case {
        const char* name;
        std::string file;
        std::string editor;
    };
    const Case cases[] = {
        {"NUL bytes inside lines", std::string("a\0b\r\n\0\r\nc\0", 10),
         std::string("a\0b\r\n\0\r\nc\0\r\n", 12)},
        {"only NUL", std::string("\0", 1), std::string("\0\r\n", 3)},
        {"CR-only line ends: one line, the CRs dropped", "eins\rzwei\rdrei\r", "einszweidrei\r\n"},
        {"CR before CR LF", "a\r\r\nb\n\rc", "a\r\nb\r\nc\r\n"},
        {"Ctrl-Z ends the file", std::string("x\r\n\x1Ay\0", 6), "x\r\n"},
        {"LF only", "<p>\n</p>\n", "<p>\r\n</p>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "t.txt", c.file);
        EXPECT_EQ(readTemplateFile(dir / "t.txt", ""), c.editor);
    }
}

TEST(OddFiles, NulBytesPassThroughGenerationAndSaving) {
    Scratch dir;
    Workspace ws = Workspace::startState(dir.path());
    ws.header = std::string("<h\0>\r\n", 6);
    ws.linkTemplate = std::string("\0\u00A7\0\r\n", 6);
    ws.footer = std::string("\0", 1);
    ws.homeUrl = std::string("h\0me", 4);
    ws.files = {dir / "a.mp3"};
    ws.state.FilesRead = true;
    ws.state.OutputPath = dir / "index.html";
    Generate(ws);
    EXPECT_EQ(readFile(dir / "index.html"), std::string("<h\0>\r\n\r\n\0a.mp3\0\r\n\0\r\n", 20));

    writeTemplateFile(dir / "kopf.txt", "", ws.header);
    EXPECT_EQ(readFile(dir / "kopf.txt"), ws.header);
    EXPECT_EQ(readTemplateFile(dir / "kopf.txt", ""), ws.header);

    // A home address with NUL bytes comes back from a project unchanged.
    ws.state.HeaderFile = dir / "kopf.txt";
    SaveProject(ws, dir / "web.prj");
    Workspace back = Workspace::startState(dir.path());
    LoadProject(back, dir / "web.prj");
    EXPECT_EQ(back.homeUrl, ws.homeUrl);
    EXPECT_EQ(back.header, ws.header);
}

TEST(OddFiles, ProjectOfTenThousandLinesTakesTheFirstSeven) {
    Scratch dir;
    makeFolder(dir / "musik");
    for (const char* name : {"kopf.txt", "link.txt", "fuss.txt"})
        writeFile(dir / name, "falscher Ordner\r\n");
    std::string text = dir / "musik" + "\r\n" + dir / "index.html" + "\r\nkopf.txt\r\n" +
                       "link.txt\r\nfuss.txt\r\nhttps://example.org/\r\n2\r\n";
    for (int i = 8; i <= 10000; ++i)
        text += "Zeile " + std::to_string(i) + "\r\n";
    writeFile(dir / "gross.prj", text);

    // Template lines are relative to the project's folder, which line 1 moves away from:
    // they are read against the new current folder.
    writeFile(dir / "musik/kopf.txt", "<html>\r\n");
    writeFile(dir / "musik/link.txt", "<a href=\"#\">\u00A7</a>\r\n");
    writeFile(dir / "musik/fuss.txt", "</html>\r\n");

    Workspace ws = Workspace::startState(dir.path());
    ASSERT_FALSE(run([&] { LoadProject(ws, dir / "gross.prj"); }).threw);
    EXPECT_EQ(ws.state.SourceDir, dir / "musik");
    EXPECT_EQ(ws.state.OutputPath, dir / "index.html");
    EXPECT_EQ(ws.header, "<html>\r\n");
    EXPECT_EQ(ws.linkTemplate, "<a href=\"#\">\u00A7</a>\r\n");
    EXPECT_EQ(ws.footer, "</html>\r\n");
    EXPECT_EQ(ws.homeUrl, "https://example.org/");
    EXPECT_EQ(ws.mode, Mode::PerLink);

    // 10,000 empty lines: no folder, no output, no template files; home address emptied.
    writeFile(dir / "leer.prj", std::string(10000, '\n'));
    Workspace empty = Workspace::startState(dir.path());
    ASSERT_FALSE(run([&] { LoadProject(empty, dir / "leer.prj"); }).threw);
    EXPECT_EQ(empty.state.OutputPath, "");
    EXPECT_EQ(empty.header, defaultHeaderText());
    EXPECT_EQ(empty.homeUrl, "");
    EXPECT_EQ(empty.mode, Mode::OneFile);
}

TEST(OddFiles, ProjectOfBinaryGarbageEndsInAGermanMessageOrLoads) {
    Scratch dir;
    std::mt19937 random(20240611);
    int failures = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::string garbage(1 + random() % 8192, '\0');
        for (auto& b : garbage)
            b = static_cast<char>(random());
        writeFile(dir / "muell.prj", garbage);
        Workspace ws = Workspace::startState(dir.path());
        const Workspace before = ws;
        const Outcome o = run([&] { LoadProject(ws, dir / "muell.prj"); });
        if (o.threw) {
            ++failures;
            EXPECT_TRUE(isGerman(o.message)) << o.message;
            EXPECT_EQ(ws.treeFolder, before.treeFolder) << "no garbage folder is entered";
            EXPECT_EQ(ws.header, before.header);
        }
    }
    EXPECT_GT(failures, 0);
    // The scratch folder holds only the garbage: loading wrote nothing.
    EXPECT_EQ(lwtest::folderEntries(dir.path()), std::vector<std::string>{"muell.prj"});
}
