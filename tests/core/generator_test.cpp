// SPDX-License-Identifier: GPL-3.0-or-later
// "Generieren": the placeholder passes, both modes, page names, the output target and
// what stays on disk when a run fails or is stopped.
#include "core/codepage.h"
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/paths.h"
#include "core/state.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

using linkwerk::Generate;
using linkwerk::GenerateOutcome;
using linkwerk::IoError;
using linkwerk::LinkValues;
using linkwerk::Mode;
using linkwerk::PageNames;
using linkwerk::Switches;
using linkwerk::Workspace;
using lwtest::folderEntries;
using lwtest::readFile;
using lwtest::TestDir;
using Lines = std::vector<std::string>;

namespace {

// A read list of `names` in <dir>/src, header "<h>" and footer "<f>" (one line each),
// home address "HOME"; output to <dir>/out.html or into <dir>/out/.
Workspace makeWorkspace(const TestDir& dir, const Lines& names, std::string linkTemplate,
                        Mode mode) {
    Workspace ws = Workspace::startState(dir.path());
    // The items are entered by name only; no file is created in src/. Tests that depend on listed
    // files being on disk have to write them.
    for (const auto& n : names)
        ws.files.add(dir / ("src/" + n));
    // Set by hand in place of a read. Without it Generate() returns NotRead and writes nothing.
    ws.state.FilesRead = true;
    ws.state.FoundCount = static_cast<std::int32_t>(names.size());
    ws.header = "<h>\r\n";
    ws.footer = "<f>\r\n";
    ws.linkTemplate = std::move(linkTemplate);
    ws.homeUrl = "HOME";
    ws.mode = mode;
    // Made in both modes, so that one-file tests can check that it stays empty.
    lwtest::makeFolder(dir / "out");
    // The trailing '/' marks the target as a folder.
    ws.state.OutputPath = mode == Mode::OneFile ? dir / "out.html" : dir / "out/";
    return ws;
}

// A generated file: the header as held, CR LF, the filled lines, the footer, CR LF.
std::string page(const std::string& lines) {
    // The held header already ends in CR LF and one more is written after it, hence the blank
    // line; the footer gets one in the same way. The argument must bring the line breaks of its
    // own lines.
    return "<h>\r\n\r\n" + lines + "<f>\r\n\r\n";
}

} // namespace

// Shows what the placeholders stand for: '#' and '|' the previous and next page, '%', the section
// sign and '$' the previous, current and next file. Where a neighbour is missing the home address
// takes its place.
TEST(Generator, WorkedExamplePerLink) {
    TestDir dir;
    Workspace ws =
        makeWorkspace(dir, {"a.mp3", "b.mp3", "c.mp3"}, "# | % \u00A7 $\r\n", Mode::PerLink);
    const auto result = Generate(ws);
    EXPECT_EQ(result.outcome, GenerateOutcome::Done);
    EXPECT_EQ(result.written, 3u);
    EXPECT_EQ(folderEntries(dir / "out"), (Lines{"a.html", "b.html", "c.html"}));
    // The first item has no predecessor, so '#' and '%' both become HOME; '|' is the page of b.mp3
    // and '$' its file.
    EXPECT_EQ(readFile(dir / "out/a.html"), page("HOME b.html HOME a.mp3 b.mp3\r\n"));
    EXPECT_EQ(readFile(dir / "out/b.html"), page("a.html c.html a.mp3 b.mp3 c.mp3\r\n"));
    EXPECT_EQ(readFile(dir / "out/c.html"), page("b.html HOME b.mp3 c.mp3 HOME\r\n"));
    EXPECT_FALSE(lwtest::isFile(dir / "out.html"));
}

TEST(Generator, WorkedExampleOneFile) {
    TestDir dir;
    Workspace ws =
        makeWorkspace(dir, {"a.mp3", "b.mp3", "c.mp3"}, "# | % \u00A7 $\r\n", Mode::OneFile);
    // In one-file mode the items have no pages of their own, so '#' and '|' stay as plain text.
    // The template is filled once per item, all into one page, which is why one file is counted.
    const auto result = Generate(ws);
    EXPECT_EQ(result.outcome, GenerateOutcome::Done);
    EXPECT_EQ(result.written, 1u);
    EXPECT_EQ(readFile(dir / "out.html"), page("# | HOME a.mp3 b.mp3\r\n"
                                               "# | a.mp3 b.mp3 c.mp3\r\n"
                                               "# | b.mp3 c.mp3 HOME\r\n"));
    EXPECT_TRUE(folderEntries(dir / "out").empty());
}

TEST(Generator, DefaultTexts) {
    TestDir dir;
    Workspace ws = Workspace::startState(dir.path());
    EXPECT_EQ(ws.filter, "*.mp3");
    EXPECT_EQ(ws.mode, Mode::OneFile);
    EXPECT_FALSE(ws.state.FilesRead);
    // The list holds full paths, yet the expected links are bare names.
    ws.files = {dir / "a.mp3", dir / "b.mp3"};
    ws.state.FilesRead = true;
    ws.state.OutputPath = "links.html"; // relative: taken against the current folder

    // The blank line at the end is the CR LF added after the held header, which itself ends with
    // the body tag's line. The footer's last CR LF is added in the same way.
    const std::string header =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
        "<html>\r\n"
        "<head>\r\n"
        "\t<title>Bild</title>\r\n"
        "</head>\r\n"
        "<body>\r\n"
        "\r\n";
    const std::string footer = "</body>\r\n"
                               "</html>\r\n"
                               "\r\n"
                               "\r\n";
    Generate(ws);
    EXPECT_EQ(readFile(dir / "links.html"), header +
                                                "<a href=\"a.mp3\">a.mp3</a>\r\n"
                                                "<a href=\"b.mp3\">b.mp3</a>\r\n" +
                                                footer);

    // The same workspace goes on in the other mode. The output path is set anew because it still
    // names a file, and here the pages should go into a folder of their own.
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = dir / "pages/";
    lwtest::makeFolder(dir / "pages");
    Generate(ws);
    EXPECT_EQ(readFile(dir / "pages/a.html"), header + "<a href=\"a.mp3\">a.mp3</a>\r\n" + footer);
    EXPECT_EQ(readFile(dir / "pages/b.html"), header + "<a href=\"b.mp3\">b.mp3</a>\r\n" + footer);
}

TEST(Generator, PageNames) {
    // The extension, from the last dot on, becomes ".html"; a name whose only dot is its
    // first character keeps it all.
    struct Case {
        const char* name;
        const char* page;
    };
    // For ".hidden.mp3" the last dot is not the first character, so ".mp3" goes and ".hidden"
    // stays. "x.jpg.mp3" loses one extension only. "a." ends in its dot and gives "a.html", with
    // no second dot.
    const Case cases[] = {
        {"lied.mp3", "lied.html"},
        {"seite.html", "seite.html"},
        {"bild.jpeg", "bild.html"},
        {"Rome", "Rome.html"},
        {".bashrc", ".bashrc.html"},
        {".hidden.mp3", ".hidden.html"},
        {"x.jpg.mp3", "x.jpg.html"},
        {"libm.so", "libm.html"},
        {"ab", "ab.html"},
        {"a.", "a.html"},
        {"Grüße.mp3", "Grüße.html"},
        {"日本.mp3", "日本.html"},
        {"01 intro.txt", "01 intro.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linkwerk::pageName(c.name), c.page);
    }

    // On disk the pages have their real names, also outside Windows-1252.
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"lied.mp3", "seite.html", "Rome", "Grüße.mp3", "日本.mp3"},
                                 "\u00A7\r\n", Mode::PerLink);
    Generate(ws);
    // The expected order is by bytes, so upper case comes before lower case and the UTF-8 name
    // comes last.
    EXPECT_EQ(folderEntries(dir / "out"),
              (Lines{"Grüße.html", "Rome.html", "lied.html", "seite.html", "日本.html"}));
    // The file name on disk is UTF-8 while the text inside the page is Windows-1252. The literal
    // is split because the 'e' after \xDF would otherwise be read as another hex digit.
    EXPECT_EQ(readFile(dir / "out/Grüße.html"), page("Gr\xFC\xDF"
                                                     "e.mp3\r\n"));
    // Neither character exists in Windows-1252, so both are written as decimal references: U+65E5
    // is 26085 and U+672C is 26412.
    EXPECT_EQ(readFile(dir / "out/日本.html"), page("&#26085;&#26412;.mp3\r\n"));
}

TEST(Generator, PageNamesOfPathsAndWithExtension) {
    // Only the last part of a path loses its extension; "mit Endung" keeps it.
    struct Case {
        const char* name;
        PageNames style;
        const char* page;
    };
    // In "Vol. 2/README" the last dot belongs to the folder; cutting there would give "Vol.html"
    // and lose the file name. In "sub/.hidden" the dot is the first character of the last part, so
    // the name stays whole.
    const Case cases[] = {
        {"Vol. 2/README", PageNames::Stem, "Vol. 2/README.html"},
        {"sub/.hidden", PageNames::Stem, "sub/.hidden.html"},
        {"a.b/c.d/lied.mp3", PageNames::Stem, "a.b/c.d/lied.html"},
        {"a.b/Rome", PageNames::Stem, "a.b/Rome.html"},
        {"lied.mp3", PageNames::Full, "lied.mp3.html"},
        {".hidden", PageNames::Full, ".hidden.html"},
        {"Rome", PageNames::Full, "Rome.html"},
        {"x.tar.gz", PageNames::Full, "x.tar.gz.html"},
        {"Vol. 2/README", PageNames::Full, "Vol. 2/README.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linkwerk::pageName(c.name, c.style), c.page);
    }
}

TEST(Generator, PassesAndSwitches) {
    // In order: previous page, next page, previous, current and next file. The values differ from
    // one another, so a mix-up shows in the filled line.
    const LinkValues v{"P.html", "N.html", "p.mp3", "c.mp3", "n.mp3"};
    // Gives a set of switches with just the named one off. This relies on a new Switches having
    // all five on.
    const auto off = [](bool Switches::*which) {
        Switches s;
        s.*which = false;
        return s;
    };
    Switches allOff;
    allOff.datVor = allOff.datNach = allOff.vor = allOff.akt = allOff.nach = false;
    struct Case {
        const char* name;
        Mode mode;
        Switches sw;
        std::string line;
        std::string filled;
    };
    // A placeholder whose switch is off stays in the line as its own character. In one-file mode
    // '#' and '|' stay even with their switches on.
    const Case cases[] = {
        {"per-link, all on", Mode::PerLink, {}, "#|%\u00A7$", "P.htmlN.htmlp.mp3c.mp3n.mp3"},
        {"'#' off", Mode::PerLink, off(&Switches::datVor), "#|%\u00A7$", "#N.htmlp.mp3c.mp3n.mp3"},
        {"'|' off", Mode::PerLink, off(&Switches::datNach), "#|%\u00A7$", "P.html|p.mp3c.mp3n.mp3"},
        {"'%' off", Mode::PerLink, off(&Switches::vor), "#|%\u00A7$", "P.htmlN.html%c.mp3n.mp3"},
        {"section sign off", Mode::PerLink, off(&Switches::akt), "#|%\u00A7$",
         "P.htmlN.htmlp.mp3\u00A7n.mp3"},
        {"'$' off", Mode::PerLink, off(&Switches::nach), "#|%\u00A7$", "P.htmlN.htmlp.mp3c.mp3$"},
        {"all off", Mode::PerLink, allOff, "#|%\u00A7$", "#|%\u00A7$"},
        {"one-file leaves '#' and '|'", Mode::OneFile, {}, "#|%\u00A7$", "#|p.mp3c.mp3n.mp3"},
        {"every occurrence", Mode::OneFile, {}, "\u00A7-\u00A7-%%", "c.mp3-c.mp3-p.mp3p.mp3"},
        {"no placeholder", Mode::PerLink, {}, "<br>", "<br>"},
        {"empty line", Mode::PerLink, {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linkwerk::fillLine(c.line, v, c.sw, c.mode), c.filled);
    }
    // Nothing inserted is looked at again, whatever placeholders it holds.
    const LinkValues odd{"#|%\u00A7$", "$", "\u00A7", "%#", "|"};
    // Traced piece by piece: '#' gives "#|%§$", '|' gives "$", '%' gives "§", the section sign
    // gives "%#" and '$' gives "|". A pass over the text already filled would replace these signs
    // again.
    EXPECT_EQ(linkwerk::fillLine("#|%\u00A7$", odd, {}, Mode::PerLink), "#|%\u00A7$$\u00A7%#|");
    // Here '#' and '|' are kept as text, so just the last three values are inserted.
    EXPECT_EQ(linkwerk::fillLine("#|%\u00A7$", odd, {}, Mode::OneFile), "#|\u00A7%#|");
    // Empty values make the placeholders vanish without leaving a gap.
    EXPECT_EQ(linkwerk::fillLine("a\u00A7\u00A7b", {"", "", "", "", ""}, {}, Mode::OneFile), "ab");
    // A lone byte of the section sign's UTF-8 form is no placeholder.
    EXPECT_EQ(linkwerk::fillLine("\xC2|\xA7", v, {}, Mode::OneFile), "\xC2|\xA7");
}

// Puts placeholder characters into file names, page names and the home address, which real names
// may hold, and runs each case in both modes.
TEST(Generator, NeighboursAndInsertedText) {
    struct Case {
        const char* name;
        Lines names;
        std::string home;
        std::string line;
        std::string pageFile; // per-link page to look at
        std::string perLink;  // its filled line
        std::string oneFile;  // all filled lines in one-file mode
    };
    // In the case of the predecessor "50%.mp3", filling "%-§" for b.mp3 gives "50%.mp3-b.mp3"; a
    // second look at the text would put the previous name in again at its '%'. A section sign that
    // comes from a name appears as the single byte \xA7, since the page is Windows-1252.
    const Case cases[] = {
        {"one item: every neighbour is home",
         {"solo.mp3"},
         "HOME",
         "# | % \u00A7 $",
         "solo.html",
         "HOME HOME HOME solo.mp3 HOME\r\n",
         "# | HOME solo.mp3 HOME\r\n"},
        {"empty home address",
         {"a.mp3", "b.mp3"},
         "",
         "[#][|][%][\u00A7][$]",
         "b.html",
         "[a.html][][a.mp3][b.mp3][]\r\n",
         "[#][|][][a.mp3][b.mp3]\r\n[#][|][a.mp3][b.mp3][]\r\n"},
        {"predecessor 50%.mp3 inserted once",
         {"50%.mp3", "b.mp3"},
         "H",
         "%-\u00A7",
         "b.html",
         "50%.mp3-b.mp3\r\n",
         "H-50%.mp3\r\n50%.mp3-b.mp3\r\n"},
        {"home holding '#' inserted once", {"a.mp3"}, "#x#", "#", "a.html", "#x#\r\n", "#\r\n"},
        {"'$' in an inserted page name stays",
         {"p$.mp3", "q.mp3"},
         "H",
         "#",
         "q.html",
         "p$.html\r\n",
         "#\r\n#\r\n"},
        {"'%' in a name inserted for the section sign stays",
         {"x.mp3", "5%.mp3"},
         "H",
         "\u00A7",
         "5%.html",
         "5%.mp3\r\n",
         "x.mp3\r\n5%.mp3\r\n"},
        {"section sign in a name inserted for '%' stays",
         {"a\u00A7.mp3", "b.mp3"},
         "H",
         "%",
         "b.html",
         "a\xA7.mp3\r\n",
         "H\r\na\xA7.mp3\r\n"},
        {"'$dollar.txt' before the section sign",
         {"$dollar.txt", "01 intro.txt"},
         "H",
         "\u00A7 $",
         "$dollar.html",
         "$dollar.txt 01 intro.txt\r\n",
         "$dollar.txt 01 intro.txt\r\n01 intro.txt H\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // A test folder for each mode, so neither run can find pages of the other.
            TestDir dir;
            Workspace ws = makeWorkspace(dir, c.names, c.line + "\r\n", Mode::PerLink);
            // Set after makeWorkspace(), which fills in "HOME".
            ws.homeUrl = c.home;
            Generate(ws);
            EXPECT_EQ(readFile(dir / ("out/" + c.pageFile)), page(c.perLink));
        }
        {
            TestDir dir;
            Workspace ws = makeWorkspace(dir, c.names, c.line + "\r\n", Mode::OneFile);
            ws.homeUrl = c.home;
            Generate(ws);
            EXPECT_EQ(readFile(dir / "out.html"), page(c.oneFile));
        }
    }
}

TEST(Generator, SwitchesReachTheOutput) {
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"a.mp3", "b.mp3"}, "# | % \u00A7 $\r\n", Mode::PerLink);
    ws.switches.datNach = false;
    ws.switches.akt = false;
    Generate(ws);
    // The switched-off '|' stays, and the switched-off section sign is written as \xA7, its
    // Windows-1252 byte. The switches for '#', '%' and '$' are untouched, so these are filled.
    EXPECT_EQ(readFile(dir / "out/a.html"), page("HOME | HOME \xA7 b.mp3\r\n"));
    ws.mode = Mode::OneFile;
    ws.state.OutputPath = dir / "out.html";
    // The switches carry over to the other mode. '#' stays here because of the mode and the
    // section sign because of its switch.
    Generate(ws);
    EXPECT_EQ(readFile(dir / "out.html"), page("# | HOME \xA7 b.mp3\r\n# | a.mp3 \xA7 HOME\r\n"));
}

TEST(Generator, EmptyListAndEmptyTemplate) {
    TestDir dir;
    {
        Workspace ws = makeWorkspace(dir, {}, "\u00A7\r\n", Mode::OneFile);
        EXPECT_EQ(Generate(ws).outcome, GenerateOutcome::Done);
        // With no items the single page is still written, as header and footer with nothing
        // between them.
        EXPECT_EQ(readFile(dir / "out.html"), page(""));
        ws.mode = Mode::PerLink;
        ws.state.OutputPath = dir / "out/";
        // Pages belong to items, so an empty list gives no file at all in per-link mode.
        EXPECT_EQ(Generate(ws).written, 0u);
        EXPECT_TRUE(folderEntries(dir / "out").empty());
    }
    {
        Workspace ws = makeWorkspace(dir, {"a.mp3", "b.mp3"}, "", Mode::OneFile);
        // A name of its own, so that the page checked is surely the one from this run.
        ws.state.OutputPath = dir / "empty.html";
        Generate(ws);
        EXPECT_EQ(readFile(dir / "empty.html"), page(""));
        ws.mode = Mode::PerLink;
        ws.state.OutputPath = dir / "out/";
        // An empty template leaves the pages without lines but does not suppress them: both items
        // still get theirs.
        EXPECT_EQ(Generate(ws).written, 2u);
        EXPECT_EQ(readFile(dir / "out/a.html"), page(""));
        EXPECT_EQ(readFile(dir / "out/b.html"), page(""));
    }
}

// Lines without a placeholder are written as the template holds them, between the filled
// ones, in the page's charset, also a last line without its line break.
TEST(Generator, LinesWithoutPlaceholdersKeepTheirPlace) {
    // Run with field placeholders off and on. The template holds none in braces, so both runs must
    // give the same bytes.
    for (const bool fields : {false, true}) {
        TestDir dir;
        Workspace ws = makeWorkspace(dir, {"a.mp3", "b.mp3"},
                                     "frei\r\n\r\nA \u00A7\r\n\r\nGr\u00FC\u00DFe\r\n\r\nB \u00A7",
                                     Mode::OneFile);
        ws.settings.fields = fields;
        Generate(ws);
        // The '%' is this test's own mark for the name and not the placeholder. The final CR LF is
        // expected although the template's last line has none, so that the second item starts on a
        // new line.
        const std::string item = "frei\r\n\r\nA %\r\n\r\nGr\xFC\xDF"
                                 "e\r\n\r\nB %\r\n";
        std::string lines;
        for (const char* name : {"a.mp3", "b.mp3"}) {
            std::string filled = item;
            // Searches from the start after each replacement. This ends because the inserted names
            // hold no '%'.
            for (std::size_t at = filled.find('%'); at != std::string::npos; at = filled.find('%'))
                filled.replace(at, 1, name);
            lines += filled;
        }
        EXPECT_EQ(readFile(dir / "out.html"), page(lines)) << fields;
    }
}

TEST(Generator, EditorTextsAsHeld) {
    // Header and footer are written as held plus CR LF, whether or not they end in a line
    // break; the template's lines are the pieces between its line breaks.
    for (Mode mode : {Mode::OneFile, Mode::PerLink}) {
        TestDir dir;
        // The template splits into three lines: the section sign, an empty one and "last". The
        // empty line is kept, and "last" gets the CR LF it lacks.
        Workspace ws = makeWorkspace(dir, {"a.mp3"}, "\u00A7\r\n\r\nlast", mode);
        ws.header = "top";
        ws.footer = "end\r\n\r\n";
        // "top" gains one CR LF; the footer already ends in two and gains a third, so nothing is
        // trimmed or balanced.
        Generate(ws);
        EXPECT_EQ(readFile(mode == Mode::OneFile ? dir / "out.html" : dir / "out/a.html"),
                  "top\r\na.mp3\r\n\r\nlast\r\nend\r\n\r\n\r\n");
    }
}

TEST(Generator, LongLinesAreKeptWhole) {
    TestDir dir;
    // The filled line is 5000 + 5 + 3000 = 8005 characters long and must arrive without a cut or
    // an added break. The header line of 6000 checks the same for text that is copied as held.
    const std::string longLine = std::string(5000, 'x') + "\u00A7" + std::string(3000, 'y');
    Workspace ws = makeWorkspace(dir, {"a.mp3"}, longLine + "\r\nshort\r\n", Mode::OneFile);
    ws.header = std::string(6000, 'h') + "\r\n";
    Generate(ws);
    EXPECT_EQ(readFile(dir / "out.html"), std::string(6000, 'h') + "\r\n\r\n" +
                                              std::string(5000, 'x') + "a.mp3" +
                                              std::string(3000, 'y') + "\r\nshort\r\n<f>\r\n\r\n");
}

// Two kinds of clash are found: items that share one page, and a page that would replace a listed
// file. Each case checks the wording, then a run that is declined and one that is confirmed.
TEST(Generator, PageCollisions) {
    using linkwerk::findPageCollisions;
    using linkwerk::PageCollision;
    struct Case {
        const char* name;
        Lines names;       // listed in <dir>/src
        bool intoSource;   // the pages go into the listed folder itself
        std::string found; // collisionLines() of what is found
        // The initializer lets the cases that use the default style leave this field out.
        PageNames style = PageNames::Stem;
    };
    // "x.y.ogg" is not part of the clash of three because its page is "x.y.html". The list with
    // a.html and a.mp3 gives two lines: both items want a.html, and that page would also replace
    // the listed file. index.html alone clashes only when the pages go into its own folder.
    const Case cases[] = {
        {"one page for two items",
         {"lied.mp3", "lied.wav", "x.mp3"},
         false,
         "lied.html für lied.mp3 und lied.wav\n"},
        {"three items",
         {"x.mp3", "x.wav", "x.ogg", "x.y.ogg"},
         false,
         "x.html für x.mp3, x.wav und x.ogg\n"},
        {"distinct pages", {"libm.so", "libc.so", "Rome", "Oslo", "bild.jpeg"}, true, ""},
        {"a listed file replaced",
         {"a.html", "a.mp3", "b.mp3"},
         true,
         "a.html für a.html und a.mp3\na.html ersetzt die Datei a.html der Liste\n"},
        {"a page of its own name",
         {"index.html"},
         true,
         "index.html ersetzt die Datei index.html der Liste\n"},
        {"listed files elsewhere stay", {"index.html"}, false, ""},
        {"with extension: a page each",
         {"lied.mp3", "lied.wav", "x.jpg", "x.cr2"},
         true,
         "",
         PageNames::Full},
        {"with extension: a listed page replaced",
         {"a.mp3", "a.mp3.html"},
         true,
         "a.mp3.html ersetzt die Datei a.mp3.html der Liste\n",
         PageNames::Full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        Workspace ws = makeWorkspace(dir, c.names, "\u00A7\r\n", Mode::PerLink);
        ws.settings.pageNames = c.style;
        lwtest::makeFolder(dir / "src");
        // The files are really written, with a content no page has, so that a declined run can be
        // seen to have left them alone.
        for (const auto& n : c.names)
            lwtest::writeFile(dir / ("src/" + n), "listed");
        if (c.intoSource)
            ws.state.OutputPath = dir / "src/"; // spelled differently from the list's folder
        const auto found = findPageCollisions(ws);
        EXPECT_EQ(linkwerk::collisionLines(found), c.found);

        // Declined: nothing written. Confirmed: written, each page file counted once.
        const std::string out = c.intoSource ? dir / "src" : dir / "out";
        // Taken before the run, since the folder may already hold the listed files.
        const Lines before = folderEntries(out);
        bool asked = false;
        // Plays the user who says no, and checks that the question shows as many clashes as the
        // check found beforehand.
        const auto no = [&](const std::vector<PageCollision>& got) {
            asked = true;
            EXPECT_EQ(got.size(), found.size());
            return false;
        };
        // Without clashes the callback is not called, so this run writes its pages in spite of the
        // "no".
        const auto declined = Generate(ws, {}, no);
        EXPECT_EQ(asked, !found.empty()) << "asked only when there are collisions";
        if (!found.empty()) {
            EXPECT_EQ(declined.outcome, GenerateOutcome::Declined);
            EXPECT_EQ(folderEntries(out), before);
            for (const auto& n : c.names)
                EXPECT_EQ(readFile(dir / ("src/" + n)), "listed");
        }
        // Rewritten all (without collisions the first run wrote the same pages already).
        const auto done = Generate(
            ws, {}, [](const auto&) { return true; }, true);
        EXPECT_EQ(done.outcome, GenerateOutcome::Done);
        // A set, because items that share a page are to count once: "lied.mp3", "lied.wav" and
        // "x.mp3" give two pages.
        std::set<std::string> pages;
        for (const auto& n : c.names)
            pages.insert(linkwerk::pageName(n, c.style));
        EXPECT_EQ(done.written, pages.size());
    }
    // The list in one folder given as ".../src/" and the output as ".../src/../src".
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"a.html"}, "\u00A7\r\n", Mode::PerLink);
    lwtest::makeFolder(dir / "src");
    lwtest::writeFile(dir / "src/a.html", "listed");
    // Reaches the listed folder by way of "..", so comparing the spelling of the two paths would
    // miss the clash.
    ws.state.OutputPath = dir / "src/../src/";
    EXPECT_EQ(findPageCollisions(ws).size(), 1u);
}

TEST(Generator, OneFileThatIsTheOwnPageOfAnItem) {
    // A gallery index.html linking each photo's own page ({Seite}) beside a photo
    // index.jpg: a per-link run writes index.html for the photo, so either run would
    // overwrite the other's page. Asked before anything is written.
    struct Case {
        const char* what;
        const char* linkTemplate;
        bool fields;
        const char* output; // below <dir>/src
        PageNames style;
        const char* found;
    };
    // With the extension kept, the page of index.jpg is "index.jpg.html" and no longer meets
    // index.html. "{Pfad}" does not link the items' own pages, so it raises no question, and with
    // fields off "{Seite}" is plain text.
    const Case cases[] = {
        {"the page of index.jpg", "<a href=\"{Seite}\">", true, "index.html", PageNames::Stem,
         "index.html für index.jpg ist die Ausgabedatei selbst\n"},
        {"pages named with extension", "<a href=\"{Seite}\">", true, "index.html", PageNames::Full,
         ""},
        {"another name", "<a href=\"{Seite}\">", true, "galerie.html", PageNames::Stem, ""},
        {"no page linked", "<a href=\"{Pfad}\">", true, "index.html", PageNames::Stem, ""},
        {"fields off: the braces are text", "<a href=\"{Seite}\">", false, "index.html",
         PageNames::Stem, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        Workspace ws = makeWorkspace(dir, {"b.jpg", "index.jpg"}, c.linkTemplate, Mode::OneFile);
        lwtest::makeFolder(dir / "src");
        ws.settings.fields = c.fields;
        ws.settings.pageNames = c.style;
        ws.state.OutputPath = dir / (std::string("src/") + c.output);
        // This check is the counterpart of findPageCollisions() for one-file mode; its result is
        // worded by the same collisionLines().
        EXPECT_EQ(linkwerk::collisionLines(linkwerk::findOutputCollisions(ws)), c.found);
        bool asked = false;
        const auto no = [&](const std::vector<linkwerk::PageCollision>&) {
            asked = true;
            return false;
        };
        const auto declined = Generate(ws, {}, no);
        // An empty expected text means no clash, and then the callback must not be called.
        EXPECT_EQ(asked, *c.found != '\0');
        EXPECT_EQ(declined.outcome, asked ? GenerateOutcome::Declined : GenerateOutcome::Done);
        // A declined run leaves no output file; a run with nothing to ask about has written it.
        EXPECT_EQ(std::filesystem::exists(ws.state.OutputPath), !asked);
        if (asked) {
            // The same workspace again, now confirmed: a refusal leaves nothing behind that blocks
            // a later run.
            EXPECT_EQ(Generate(ws, {}, [](const auto&) { return true; }).outcome,
                      GenerateOutcome::Done);
            EXPECT_TRUE(std::filesystem::exists(ws.state.OutputPath));
        }
    }
}

TEST(Generator, TwoFilesWithOnePageNameLaterWins) {
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"lied.mp3", "lied.wav"}, "\u00A7\r\n", Mode::PerLink);
    // Without a callback nobody can be asked, so the run goes ahead. The later item is written
    // over the earlier one, and the count is of files, not of items.
    EXPECT_EQ(Generate(ws).written, 1u) << "one page file written";
    EXPECT_EQ(folderEntries(dir / "out"), (Lines{"lied.html"}));
    EXPECT_EQ(readFile(dir / "out/lied.html"), page("lied.wav\r\n"));
}

// Pages met by items far apart in a longer list: each page file counts once and holds
// the last of its items.
TEST(Generator, ManyItemsSharingPagesAcrossTheList) {
    TestDir dir;
    Lines names;
    const char* const extensions[] = {"mp3", "wav", "ogg"};
    // 7 and 13 share no factor, so 13 items in a row get 13 different stems, and each stem returns
    // 13 items later. For p0 these are k = 0, 13, 26 and 39, with the extensions mp3, wav, ogg and
    // mp3, so one name even appears twice.
    for (int k = 0; k < 40; ++k)
        names.push_back("p" + std::to_string(k * 7 % 13) + "." + extensions[k % 3]);
    Workspace ws = makeWorkspace(dir, names, "\u00A7\r\n", Mode::PerLink);
    // The items clash by design, so the callback has to agree or nothing would be written.
    const auto done = Generate(ws, {}, [](const auto&) { return true; });
    EXPECT_EQ(done.written, 13u);
    EXPECT_EQ(folderEntries(dir / "out").size(), 13u);
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string page = linkwerk::pageName(names[k]);
        // Finds the last item of each page by plain search through the rest of the list, so the
        // expectation does not rest on the generator's own bookkeeping.
        const bool last = std::none_of(
            names.begin() + static_cast<std::ptrdiff_t>(k) + 1, names.end(),
            [&](const std::string& later) { return linkwerk::pageName(later) == page; });
        if (last) {
            // The local string named page hides the helper function, hence the leading "::".
            EXPECT_EQ(readFile(dir / ("out/" + page)), ::page(names[k] + "\r\n")) << page;
        }
    }
}

TEST(Generator, NamesInTheFormTheirPlaceNeeds) {
    struct Case {
        const char* name;
        std::string line;
        Mode mode;
        std::string filled; // for the middle item of "a b.mp3", "x&<\"'#?%.mp3", "Grüße.mp3"
    };
    // One name needs a different form in each place. In an href or src, '#', '?' and '%' would
    // change the address and are percent-encoded; in text or a title they stay, while '&', '<' and
    // quotes become references. The last '|' of the per-link case stands in text, so it shows the
    // page name unencoded.
    const Case cases[] = {
        {"double-quoted href", "<a href=\"\u00A7\">\u00A7</a>", Mode::OneFile,
         "<a href=\"x%26%3C%22%27%23%3F%25.mp3\">x&amp;&lt;&quot;&#39;#?%.mp3</a>"},
        {"single-quoted src and title", "<img src='%' title='$'>", Mode::OneFile,
         "<img src='a%20b.mp3' title='Grüße.mp3'>"},
        {"page names per link", "<a href=# title=|>|</a>", Mode::PerLink,
         "<a href=a%20b.html title=Grüße.html>Grüße.html</a>"},
        {"after an unquoted value", "<a href=% title=$ id=\u00A7>", Mode::OneFile,
         "<a href=a%20b.mp3 title=Grüße.mp3 id=x&amp;&lt;&quot;&#39;#?%.mp3>"},
        {"text only", "\u00A7", Mode::OneFile, "x&amp;&lt;&quot;&#39;#?%.mp3"},
        {"UTF-8 in a URL", "<a href=\"$\">", Mode::OneFile, "<a href=\"Gr%C3%BC%C3%9Fe.mp3\">"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        Workspace ws =
            makeWorkspace(dir, {"a b.mp3", "x&<\"'#?%.mp3", "Grüße.mp3"}, c.line + "\r\n", c.mode);
        ws.settings.escaping = linkwerk::Escaping::All;
        ws.settings.charset = linkwerk::Charset::Utf8;
        // Declares the charset that the setting names. The page so has a tag and gets no byte
        // order mark.
        ws.header = "<meta charset=\"utf-8\">\r\n";
        Generate(ws);
        // In per-link mode the middle item's page is read. Its file name holds the special
        // characters as they are, since encoding concerns what stands inside the page.
        const std::string out =
            readFile(c.mode == Mode::OneFile ? dir / "out.html" : dir / "out/x&<\"'#?%.html");
        // The line breaks on both sides make sure that the whole line matches and not a part of a
        // longer one.
        EXPECT_NE(out.find("\r\n" + c.filled + "\r\n"), std::string::npos) << out;
    }
    // The home address goes in as typed; a name not valid UTF-8 is percent-encoded from
    // its bytes on disk.
    TestDir dir;
    Workspace ws =
        makeWorkspace(dir, {}, "<a href=\"%\">\u00A7</a><a href=\"\u00A7\">\r\n", Mode::OneFile);
    // The first argument is the name as shown, the second the path by its bytes on disk. The text
    // shows the first; the link is built from the second as "%FC.mp3", where the shown name in
    // UTF-8 would give "%C3%BC.mp3" and miss the file.
    ws.files.add(dir / "src/\u00FC.mp3", dir / "src/\xFC.mp3");
    // The space, '?' and '&' would be changed if this were treated as a file name. With a single
    // item '%' takes the home address, so it lands inside an href.
    ws.homeUrl = "../a b.html?x=1&y=2";
    ws.settings.escaping = linkwerk::Escaping::All;
    Generate(ws);
    EXPECT_EQ(readFile(dir / "out.html"),
              page("<a href=\"../a b.html?x=1&y=2\">\xFC.mp3</a><a href=\"%FC.mp3\">\r\n"));
}

TEST(Generator, OneFileIntoAFolderIsRefused) {
    TestDir dir;
    Workspace ws = Workspace::startState(dir.path()); // OutputPath is still the start folder
    ws.files = {dir / "a.mp3"};
    ws.state.FilesRead = true;
    try {
        Generate(ws);
        // Reached only if Generate() returns; without it a run that does not throw would pass
        // unnoticed.
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        EXPECT_EQ(e.message(), "Dateizugriff verweigert");
        EXPECT_EQ(e.path(), dir.path());
    }
    // The refusal comes before anything is created, so the folder holds not even a temporary file.
    EXPECT_TRUE(folderEntries(dir.path()).empty());
}

TEST(Generator, PerLinkFailureKeepsEarlierPagesAndStops) {
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"a.mp3", "b.mp3", "c.mp3"}, "% \u00A7 $\r\n", Mode::PerLink);
    // A folder with the name of the second page makes that write fail, which places the error
    // between a finished page and one not yet begun.
    lwtest::makeFolder(dir / "out/b.html");
    try {
        Generate(ws);
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        // The system's error number is kept beside the message for the user.
        EXPECT_EQ(e.errorNumber(), EISDIR);
        EXPECT_EQ(e.message(), "Dateizugriff verweigert");
    }
    EXPECT_EQ(readFile(dir / "out/a.html"), page("HOME a.mp3 b.mp3\r\n"));
    EXPECT_TRUE(lwtest::isFolder(dir / "out/b.html"));
    EXPECT_FALSE(lwtest::isFile(dir / "out/c.html"));
    // Nothing but the finished page and the blocking folder is left, so the failed write has
    // cleaned up after itself.
    EXPECT_EQ(folderEntries(dir / "out"), (Lines{"a.html", "b.html"}));
}

TEST(Generator, NothingReadNothingWritten) {
    for (Mode mode : {Mode::OneFile, Mode::PerLink}) {
        TestDir dir;
        Workspace ws = makeWorkspace(dir, {"a.mp3"}, "\u00A7\r\n", mode);
        // The list still holds an item: the flag decides whether there is something to generate,
        // not the size of the list.
        ws.state.FilesRead = false;
        EXPECT_EQ(Generate(ws).outcome, GenerateOutcome::NotRead);
        // "out" comes from makeWorkspace(), not from the run.
        EXPECT_EQ(folderEntries(dir.path()), (Lines{"out"}));
        EXPECT_TRUE(folderEntries(dir / "out").empty());
    }
}

TEST(Generator, CancelledOneFileLeavesTheOldFile) {
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"a.mp3", "b.mp3"}, "\u00A7\r\n", Mode::OneFile);
    lwtest::writeFile(dir / "out.html", "old page\r\n");
    bool asked = false;
    // Refuses at the first question. Even a list of two items is asked about once, so a short run
    // can be stopped too.
    const auto result = Generate(ws, [&](std::size_t, std::size_t) {
        asked = true;
        return false;
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(result.outcome, GenerateOutcome::Cancelled);
    // The old page must survive whole, which rules out writing into the target file before the run
    // is complete.
    EXPECT_EQ(readFile(dir / "out.html"), "old page\r\n");
    EXPECT_TRUE(lwtest::writerLeftovers(dir.path()).empty());
}

TEST(Generator, CancelledPerLinkKeepsFinishedPages) {
    TestDir dir;
    Lines names;
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        // Gives "f0000.mp3" to "f0999.mp3": nine characters and the terminating zero, well within
        // the 16 bytes. The padding makes the names equally long.
        std::snprintf(name, sizeof name, "f%04d.mp3", i);
        names.push_back(name);
    }
    Workspace ws = makeWorkspace(dir, names, "% \u00A7 $\r\n", Mode::PerLink);
    std::size_t stoppedAt = 0;
    const auto result = Generate(ws, [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, names.size());
        // Agrees to the question asked before the first page and stops at the next one, so that
        // some pages are finished and others are not.
        if (done == 0)
            return true;
        stoppedAt = done;
        return false;
    });
    EXPECT_EQ(result.outcome, GenerateOutcome::Cancelled);
    ASSERT_GT(stoppedAt, 0u) << "a long run offers to stop between pages";
    // The stop must come before the end of the list, because names[stoppedAt] is read below and
    // its page is expected to be missing.
    ASSERT_LT(stoppedAt, names.size());
    EXPECT_EQ(result.written, stoppedAt);
    EXPECT_EQ(folderEntries(dir / "out").size(), stoppedAt);
    const auto pageFile = [&](std::size_t i) {
        return dir / ("out/" + linkwerk::pageName(names[i]));
    };
    // The last finished page is complete and already names its successor, although that item's own
    // page was never written. Neighbours come from the list, not from the pages on disk.
    EXPECT_EQ(
        readFile(pageFile(stoppedAt - 1)),
        page(names[stoppedAt - 2] + " " + names[stoppedAt - 1] + " " + names[stoppedAt] + "\r\n"));
    EXPECT_FALSE(lwtest::isFile(pageFile(stoppedAt)));
    EXPECT_TRUE(lwtest::writerLeftovers(dir / "out").empty());
}

// In one-file mode the chosen file is recorded as it is. In per-link mode the path is cut after
// its last '/', which stays as the sign of a folder, so "/x.html" leaves "/".
TEST(OutputTarget, RecordedPathForEachMode) {
    struct Case {
        Mode mode;
        const char* chosen;
        const char* recorded;
    };
    const Case cases[] = {
        {Mode::OneFile, "/Web/index.html", "/Web/index.html"},
        {Mode::OneFile, "/x.html", "/x.html"},
        {Mode::PerLink, "/Web/index.html", "/Web/"},
        {Mode::PerLink, "/Web/sub/a.html", "/Web/sub/"},
        {Mode::PerLink, "/x.html", "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(linkwerk::outputTargetFor(c.mode, c.chosen), c.recorded);
    }
}

TEST(OutputTarget, PerLinkFolder) {
    TestDir dir;
    lwtest::makeFolder(dir / "out");
    lwtest::makeFolder(dir / "cur");
    struct Case {
        const char* name;
        std::string outputPath;
        std::string folder;
    };
    // "out" has no trailing '/' and is known as a folder because it exists on disk, while "new/"
    // is one by its '/' alone. Any other path counts as a file whose folder is meant. Relative
    // paths start at the current folder, here cur/.
    const Case cases[] = {
        {"ends in '/'", dir / "out/", dir / "out/"},
        {"ends in '/', not there yet", dir / "new/", dir / "new/"},
        {"existing folder without '/'", dir / "out", dir / "out/"},
        {"file path: its folder", dir / "out/index.html", dir / "out/"},
        {"file in the root", "/x.html", "/"},
        {"relative folder", "out/", dir / "cur/out/"},
        {"relative file", "index.html", dir / "cur/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws = Workspace::startState(dir / "cur");
        ws.state.OutputPath = c.outputPath;
        // Both sides are brought to the form with a trailing '/', so the test does not depend on
        // whether the function returns one.
        EXPECT_EQ(linkwerk::paths::withTrailingSlash(linkwerk::perLinkFolder(ws)), c.folder);
    }
}

TEST(OutputTarget, PagesGoIntoTheOutputFolderNotTheCurrentFolder) {
    for (const char* output : {"out/", "out/index.html", "out"}) {
        SCOPED_TRACE(output);
        TestDir dir;
        Workspace ws = makeWorkspace(dir, {"a.mp3"}, "\u00A7\r\n", Mode::PerLink);
        lwtest::makeFolder(dir / "elsewhere");
        // The current folder differs from the output folder and must stay empty: pages written by
        // bare name would land there.
        ws.currentDir = dir / "elsewhere";
        ws.state.OutputPath = dir / output;
        Generate(ws);
        EXPECT_EQ(folderEntries(dir / "out"), (Lines{"a.html"}));
        EXPECT_TRUE(folderEntries(dir / "elsewhere").empty());
    }
}

TEST(OutputTarget, PerLinkMakesAMissingFolderWithItsParents) {
    struct Case {
        const char* output; // below the test folder
        const char* pages;  // where the pages land, below the test folder
    };
    // Covers a folder that exists, a new one, several new levels at once and a new one inside an
    // existing folder.
    const Case cases[] = {
        {"out/", "out"},
        {"neu/", "neu"},
        {"neu/tiefer/noch/", "neu/tiefer/noch"},
        {"out/neu/", "out/neu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        TestDir dir;
        Workspace ws = makeWorkspace(dir, {"a.mp3", "b.mp3"}, "\u00A7\r\n", Mode::PerLink);
        ws.state.OutputPath = dir / c.output;
        EXPECT_EQ(Generate(ws).written, 2u);
        EXPECT_EQ(folderEntries(dir / c.pages), (Lines{"a.html", "b.html"}));
    }
    // A file where a folder should be: the run stops on that path, nothing is written.
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"a.mp3"}, "\u00A7\r\n", Mode::PerLink);
    // "datei" is a regular file, so no folder can be made below it and the system answers with
    // ENOTDIR.
    lwtest::writeFile(dir / "datei", "x");
    ws.state.OutputPath = dir / "datei/neu/";
    try {
        Generate(ws);
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        EXPECT_EQ(e.errorNumber(), ENOTDIR);
        // The error names the folder that could not be made, without the trailing '/' of the
        // output path.
        EXPECT_EQ(e.path(), dir / "datei/neu");
    }
    EXPECT_EQ(readFile(dir / "datei"), "x");
    // mkdir -p itself: folders that exist are passed over, a relative path is taken as is.
    linkwerk::makeFolders(dir / "out/x/y/");
    // The second call finds the folders in place and must not fail; it also shows that the
    // trailing '/' makes no difference.
    linkwerk::makeFolders(dir / "out/x/y");
    EXPECT_TRUE(lwtest::isFolder(dir / "out/x/y"));
}

TEST(Generator, EveryItemKeepsItsBytesOnDisk) {
    // Names that are not valid UTF-8, in a file name and in a folder name: the page of
    // each lies where the disk spells it, and its links reach the file by its bytes.
    // "\xE4.mp3" shows as "ä.mp3" does, yet each has its own link and page.
    TestDir dir;
    // The parent comes first, as the two subfolders lie in it.
    for (const char* folder : {"src", "src/Caf\xE9", "src/Vol. 2"})
        lwtest::makeFolder(dir / folder);
    for (const char* file :
         {"src/\xE4.mp3", "src/\xC3\xA4.mp3", "src/Caf\xE9/a.mp3", "src/Vol. 2/README"})
        lwtest::writeFile(dir / file, "x");
    Workspace ws = Workspace::startState(dir.path());
    ws.treeFolder = dir / "src";
    ws.filter = "*";
    // Needed for the files in the two subfolders; a plain read stays in the tree folder itself and
    // would find two of the four.
    ws.listing.subfolders = true;
    linkwerk::ReadFileList(ws);
    ASSERT_EQ(ws.files.size(), 4u);
    ws.header = "<h>\r\n";
    ws.footer = "<f>\r\n";
    ws.homeUrl = "H";
    // Holds the current file and the next page, once as link and once as text, so one page shows
    // both kinds of link.
    ws.linkTemplate = "<a href=\"\u00A7\">\u00A7</a> <a href=\"|\">|</a>\r\n";
    ws.settings.escaping = linkwerk::Escaping::All;
    ws.settings.charset = linkwerk::Charset::Utf8;
    ws.mode = Mode::PerLink;

    struct Case {
        const char* output; // below the test folder
        Lines top;          // what the output folder then holds
    };
    // The first case puts the pages among the files and the second into a folder that does not
    // exist yet. The subfolders are repeated under the same bytes, and the expected order is by
    // bytes, so \xC3\xA4 comes before \xE4.
    const Case cases[] = {
        {"src/", {"Caf\xE9", "Vol. 2", "\xC3\xA4.html", "\xC3\xA4.mp3", "\xE4.html", "\xE4.mp3"}},
        {"out/", {"Caf\xE9", "Vol. 2", "\xC3\xA4.html", "\xE4.html"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        ws.state.OutputPath = dir / c.output;
        // \xE4.html and \xC3\xA4.html look the same when shown but are different files, so they
        // must not be reported as a clash. The list was read once before the loop, so pages
        // written into src/ do not become items.
        EXPECT_TRUE(linkwerk::findPageCollisions(ws).empty());
        EXPECT_EQ(Generate(ws).written, 4u);
        const std::string out = dir / c.output;
        EXPECT_EQ(folderEntries(out), c.top) << "no stray folder";
        const bool intoSource = std::string(c.output) == "src/";
        const Lines cafeFolder = intoSource ? Lines{"a.html", "a.mp3"} : Lines{"a.html"};
        EXPECT_EQ(folderEntries(out + "Caf\xE9"), cafeFolder);
        // The way from the output folder back to the files; empty when the pages lie beside them.
        const std::string up = intoSource ? "" : "../src/";
        // List order: "Café/a.mp3", "Vol. 2/README", then the two "ä.mp3" by their bytes.
        const std::string cafe = readFile(out + "Caf\xE9/a.html");
        // A page in the subfolder needs one more step up: from out/ the link is
        // "../../src/Caf%E9/a.mp3", from src/ just "a.mp3". The byte \xE9 is encoded as it is on
        // disk.
        EXPECT_NE(cafe.find("href=\"" + (up.empty() ? std::string() : "../" + up + "Caf%E9/") +
                            "a.mp3\""),
                  std::string::npos)
            << cafe;
        // The next item lies in another folder, so the link leaves this one first. The dot in the
        // folder's name is not mistaken for the start of an extension.
        EXPECT_NE(cafe.find("href=\"../Vol.%202/README.html\""), std::string::npos) << cafe;
        const std::string latin = readFile(out + "\xE4.html");
        EXPECT_NE(latin.find("href=\"" + up + "%E4.mp3\""), std::string::npos) << latin;
        const std::string utf8 = readFile(out + "\xC3\xA4.html");
        EXPECT_NE(utf8.find("href=\"" + up + "%C3%A4.mp3\""), std::string::npos) << utf8;
        // README's successor is the file spelled \xC3\xA4, because that byte sorts before \xE4.
        EXPECT_NE(readFile(out + "Vol. 2/README.html").find("href=\"../%C3%A4.html\""),
                  std::string::npos);
    }
}

TEST(Generator, PageNamesTooLongAreShortenedAndSeenByTheCheck) {
    // 255 bytes is the usual limit: a longer page name keeps its start and ends in a hash
    // of the whole name; neighbours link it so, and the check compares it so.
    const std::string longest(250, 'x'), tooLong(251, 'y');
    for (const PageNames style : {PageNames::Stem, PageNames::Full}) {
        SCOPED_TRACE(style == PageNames::Stem ? "ohne Endung" : "mit Endung");
        TestDir dir;
        // Both names lead to a page of 251 + 5 = 256 bytes, one over the limit. With the stem
        // style the ".mp3" is added because it is cut off again before ".html" goes on.
        const std::string name = style == PageNames::Stem ? tooLong + ".mp3" : tooLong;
        Workspace ws = makeWorkspace(dir, {"a.mp3", name}, "\u00A7 |\r\n", Mode::PerLink);
        ws.settings.pageNames = style;
        ws.homeUrl = "H";
        const std::string page = linkwerk::pageName(name, style);
        EXPECT_LE(page.size(), 255u);
        EXPECT_EQ(page.substr(0, 200), tooLong.substr(0, 200));
        EXPECT_NE(page.find('~'), std::string::npos) << page;
        // The shortened name of one item does not clash with the page of the other.
        EXPECT_TRUE(linkwerk::findPageCollisions(ws).empty());
        // The callback would refuse any clash, so two written pages also show that no question was
        // asked.
        EXPECT_EQ(Generate(ws, {}, [](const auto&) { return false; }).written, 2u);
        const std::string first = linkwerk::pageName("a.mp3", style);
        EXPECT_EQ(folderEntries(dir / "out"), (Lines{first, page}));
        // The link text in the first page must hold the shortened name, or it would name a page
        // that does not exist.
        EXPECT_NE(readFile(dir / "out/" + first).find("a.mp3 " + page), std::string::npos);
        // A file named as the shortened page is its own page: two items, one page.
        const std::string stem = page.substr(0, page.size() - 5);
        // The last five characters of the page, ".html", are replaced by ".txt". Taking that
        // extension off again leads straight back to the shortened page, so the two items share
        // one file.
        Workspace clash =
            makeWorkspace(dir, {"a.mp3", name, stem + ".txt"}, "\u00A7\r\n", Mode::PerLink);
        clash.settings.pageNames = PageNames::Stem;
        if (style == PageNames::Stem) {
            EXPECT_EQ(linkwerk::findPageCollisions(clash).size(), 1u);
        }
    }
    // The start of a name is cut at a character, never inside its UTF-8 bytes.
    std::string umlauts;
    // Each ü is two bytes, so the string ends at exactly 300 bytes, well above the limit.
    while (umlauts.size() < 300)
        umlauts += "\xC3\xBC";
    const std::string page = linkwerk::pageName(umlauts + ".mp3", PageNames::Stem);
    EXPECT_LE(page.size(), 255u);
    // A cut between the two bytes would leave a lone \xC3 at the end of the kept part, which is
    // not valid UTF-8.
    EXPECT_TRUE(linkwerk::codepage::isValidUtf8(page)) << page;
}

TEST(Generator, PagesOutsideTheListedFolderAreNamed) {
    struct Case {
        const char* name;
        Mode mode;
        const char* output; // below the test folder; the list is in src/
        bool subfolders;
        bool outside;
    };
    // Without subfolders a link is the bare file name and works only from a page that lies beside
    // the files. With subfolders the link leads from the page to the file, so a page elsewhere is
    // no problem. Folders are compared by where they lead, which is why "out/../src/" counts as
    // src/.
    const Case cases[] = {
        {"one file beside the files", Mode::OneFile, "src/index.html", false, false},
        {"one file elsewhere", Mode::OneFile, "out.html", false, true},
        {"one file elsewhere, with subfolders", Mode::OneFile, "out.html", true, false},
        {"pages beside the files", Mode::PerLink, "src/", false, false},
        {"pages beside, spelt otherwise", Mode::PerLink, "out/../src/", false, false},
        {"pages elsewhere", Mode::PerLink, "out/", false, true},
        {"pages in a folder still to make", Mode::PerLink, "neu/", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        Workspace ws = makeWorkspace(dir, {}, "<a href=\"\u00A7\">x</a>\r\n", c.mode);
        lwtest::makeFolder(dir / "src");
        // Gives the list its folder and tells whether subfolders are included; the name added next
        // is relative to that folder.
        ws.files.reset(dir / "src/", c.subfolders);
        ws.files.add("a.mp3");
        ws.state.OutputPath = dir / c.output;
        EXPECT_EQ(linkwerk::pagesOutsideListedFolder(ws), c.outside);
    }
    // A page on stdout lies in the folder it is read from.
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"a.mp3"}, "<a href=\"\u00A7\">x</a>\r\n", Mode::OneFile);
    lwtest::makeFolder(dir / "src");
    // The second argument gives the folder to assume for the page. It takes the place of the
    // output path, which still names out.html outside src/.
    EXPECT_FALSE(linkwerk::pagesOutsideListedFolder(ws, dir / "src"));
    EXPECT_TRUE(linkwerk::pagesOutsideListedFolder(ws, dir.path()));
}

TEST(Generator, Utf8PagesStartWithAByteOrderMarkUnlessTheHeaderNamesACharset) {
    // The page's own declaration wins over the setting, both ways; the setting holds for
    // pages that declare nothing.
    using linkwerk::Charset;
    struct Case {
        const char* header;
        bool declares;
        std::optional<Charset> declared;
    };
    // ISO-8859-1, latin1 and US-ASCII are all written as Windows-1252. The word "charset" in
    // ordinary text or inside another attribute's value is no declaration, and neither is
    // "charsetless".
    const Case cases[] = {
        {"<html><head><title>x</title></head>", false, {}},
        {"<META CHARSET=\"utf-8\">", true, Charset::Utf8},
        {"<meta charset=utf-8>", true, Charset::Utf8},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">", true,
         Charset::Utf8},
        {"<Meta Http-Equiv=\"content-type\"\r\n content=\"text/html; CharSet=windows-1252\">", true,
         Charset::Windows1252},
        {"<meta charset = \"utf-8\">", true, Charset::Utf8},
        {"<meta charset='ISO-8859-1'>", true, Charset::Windows1252},
        {"<meta charset=\"us-ascii\">", true, Charset::Windows1252},
        {"<meta charset=latin1>", true, Charset::Windows1252},
        {"<meta name=\"author\" content=\"charsetless\"><p>charset=x</p>", false, {}},
        {"<meta name=\"author\" content=\"x\"><p>charset=utf-8</p>", false, {}},
        {"<meta", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(linkwerk::declaresCharset(c.header), c.declares);
        if (std::string_view(c.header) == "<meta")
            continue; // the name would stand inside the tag: no page (see the escaping tests)
        for (Mode mode : {Mode::OneFile, Mode::PerLink}) {
            for (const Charset setting : {Charset::Utf8, Charset::Windows1252}) {
                TestDir dir;
                // The name lies outside Windows-1252, so the two charsets give different bytes:
                // UTF-8 text in one case, numeric references in the other.
                Workspace ws = makeWorkspace(dir, {"日本.mp3"}, "\u00A7\r\n", mode);
                ws.header = std::string(c.header) + "\r\n";
                ws.settings.charset = setting;
                // The declaration decides if there is one, otherwise the setting does.
                const Charset written = c.declared.value_or(setting);
                EXPECT_EQ(linkwerk::pageCharset(ws).overrides, written != setting);
                // The note for the user is empty unless the declaration overrides the setting.
                EXPECT_EQ(linkwerk::charsetNote(linkwerk::pageCharset(ws)).empty(),
                          written == setting);
                Generate(ws);
                const std::string out =
                    readFile(mode == Mode::OneFile ? dir / "out.html" : dir / "out/日本.html");
                // Only a UTF-8 page that declares nothing gets a byte order mark.
                if (written == Charset::Utf8)
                    EXPECT_EQ(out, (c.declares ? "" : "\xEF\xBB\xBF") + ws.header +
                                       "\r\n日本.mp3\r\n<f>\r\n\r\n");
                else
                    EXPECT_EQ(out, ws.header + "\r\n&#26085;&#26412;.mp3\r\n<f>\r\n\r\n");
            }
        }
    }
    // A charset Linkwerk cannot write stops the run before anything is written, wherever
    // it is declared.
    for (const char* where : {"header", "template", "footer"}) {
        SCOPED_TRACE(where);
        TestDir dir;
        Workspace ws = makeWorkspace(dir, {"a.mp3"}, "\u00A7\r\n", Mode::OneFile);
        // Added to one of the three texts per round, so the search for a declaration has to cover
        // header, template and footer.
        const std::string meta = "<meta charset=\"Shift_JIS\">\r\n";
        (std::string(where) == "header"     ? ws.header
         : std::string(where) == "template" ? ws.linkTemplate
                                            : ws.footer) += meta;
        try {
            Generate(ws);
            ADD_FAILURE() << "no IoError";
        } catch (const IoError& e) {
            // The message quotes the charset in lower case, although it is declared as
            // "Shift_JIS".
            EXPECT_NE(e.message().find("„shift_jis“"), std::string::npos) << e.message();
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "out.html"));
    }
    // A page without any tag (a playlist) is plain text and gets none.
    TestDir dir;
    Workspace ws = makeWorkspace(dir, {"日本.mp3"}, "\u00A7\r\n", Mode::OneFile);
    ws.header = "#EXTM3U\r\n";
    ws.footer.clear();
    // UTF-8 without a declaration would call for a byte order mark, but this page has no tag. The
    // mark would stand before "#EXTM3U", which has to be the first thing in such a playlist.
    ws.settings.charset = linkwerk::Charset::Utf8;
    Generate(ws);
    EXPECT_EQ(readFile(dir / "out.html"), "#EXTM3U\r\n\r\n日本.mp3\r\n\r\n");
}

// The page rendered in memory is, byte for byte, the page Generieren writes: in one-file
// mode for the first entries (the next one still being the last shown one's neighbour),
// in per-link mode for each item; with both charsets.
TEST(Generator, RenderedPageIsTheWrittenPage) {
    const Lines names = {"a.mp3", "b b.mp3", "日本.mp3", "Grüße.mp3"};
    // The arrow is outside Windows-1252, so the template's own text differs between the charsets
    // too. The empty second line is part of the comparison.
    const std::string linkTemplate = "<a href=\"#\">\u2190</a> % \u00A7 $ <a href=\"|\">x</a>\r\n"
                                     "\r\n";
    for (const Mode mode : {Mode::OneFile, Mode::PerLink})
        for (const auto charset : {linkwerk::Charset::Windows1252, linkwerk::Charset::Utf8}) {
            SCOPED_TRACE(static_cast<int>(mode) * 2 + static_cast<int>(charset));
            TestDir dir;
            Workspace ws = makeWorkspace(dir, names, linkTemplate, mode);
            ws.settings.charset = charset;
            Generate(ws);
            if (mode == Mode::OneFile) {
                const std::string written = readFile(dir / "out.html");
                EXPECT_EQ(linkwerk::renderPage(ws, 0, names.size()), written);
                // A count beyond the end of the list is cut down to what is there.
                EXPECT_EQ(linkwerk::renderPage(ws, 0, 99), written);
                // The first two entries: the third is the second's neighbour.
                const std::string two = linkwerk::renderPage(ws, 0, 2);
                const std::string footer = "<f>\r\n\r\n";
                // The footer is left out of the comparison because the written page goes on with
                // the third item at that point.
                EXPECT_EQ(written.substr(0, two.size() - footer.size()),
                          two.substr(0, two.size() - footer.size()));
                // The two endings stand for the two charsets. In both, the second item's '$' is
                // the third name, although the third item itself is not rendered.
                EXPECT_TRUE(
                    two.ends_with("日本.mp3 <a href=\"|\">x</a>\r\n\r\n" + footer) ||
                    two.ends_with("&#26085;&#26412;.mp3 <a href=\"|\">x</a>\r\n\r\n" + footer));
            } else {
                // In per-link mode the first number picks the item. The count has no effect there;
                // 0 still gives the whole page.
                for (std::size_t i = 0; i < names.size(); ++i)
                    EXPECT_EQ(linkwerk::renderPage(ws, i, 0),
                              readFile(dir / ("out/" + linkwerk::pageName(names[i]))));
            }
        }
}

TEST(Generator, EscapingByLevelAndWherePlaceholdersStand) {
    // The start value escapes only what would inject markup or break the link; a page
    // without any tag takes names as they are; "Aus" never escapes.
    const Lines names = {"a#1.mp3", "<img src=x onerror=alert(1)>.jpg", "x');alert(1);('.mp3"};
    struct Case {
        const char* name;
        linkwerk::Escaping level;
        std::string header, linkTemplate, filled; // filled: the lines of the three items
    };
    using linkwerk::Escaping;
    // In an href '#' becomes %23, while in text it stays. Inside the script string of an event
    // handler the names use \x escapes, so '#' is \x23 and a quote is \x27. The template ending in
    // "<!--" puts the later items inside a comment, and they must still be filled in a form that
    // fits both places.
    const Case cases[] = {
        {"start value", Escaping::Needed, "<h>", "<a href=\"\u00A7\">\u00A7</a>",
         "<a href=\"a%231.mp3\">a#1.mp3</a>\r\n"
         "<a href=\"&lt;img src=x onerror=alert(1)&gt;.jpg\">&lt;img src=x "
         "onerror=alert(1)&gt;.jpg</a>\r\n"
         "<a href=\"x&#39;);alert(1);(&#39;.mp3\">x&#39;);alert(1);(&#39;.mp3</a>\r\n"},
        {"event handler", Escaping::Needed, "<h>", "<a onclick=\"play('\u00A7')\">",
         "<a onclick=\"play('a\\x231.mp3')\">\r\n"
         "<a onclick=\"play('\\x3Cimg src\\x3Dx onerror\\x3Dalert\\x281\\x29\\x3E.jpg')\">\r\n"
         "<a onclick=\"play('x\\x27\\x29\\x3Balert\\x281\\x29\\x3B\\x28\\x27.mp3')\">\r\n"},
        {"no tag: a playlist", Escaping::Needed, "#EXTM3U", "\u00A7",
         "a#1.mp3\r\n<img src=x onerror=alert(1)>.jpg\r\nx');alert(1);('.mp3\r\n"},
        {"Aus", Escaping::None, "<h>", "<a href=\"\u00A7\">",
         "<a href=\"a#1.mp3\">\r\n<a href=\"<img src=x onerror=alert(1)>.jpg\">\r\n"
         "<a href=\"x');alert(1);('.mp3\">\r\n"},
        // A template that ends in a comment: the second item onwards stands in it.
        {"re-entry", Escaping::Needed, "<h>", "\u00A7-<!--",
         "a#1.mp3-<!--\r\n&lt;img src=x onerror=alert(1)&gt;.jpg-<!--\r\n"
         "x&#39;);alert(1);(&#39;.mp3-<!--\r\n"},
        {"re-entry: a name never ends the comment", Escaping::Needed, "<h>", "<!--\u00A7->",
         "<!--a#1.mp3->\r\n<!--&lt;img src=x onerror=alert(1)&gt;.jpg->\r\n"
         "<!--x&#39;);alert(1);(&#39;.mp3->\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        Workspace ws = makeWorkspace(dir, names, c.linkTemplate + "\r\n", Mode::OneFile);
        // The header is part of the case because it decides whether the page has a tag: with
        // "#EXTM3U" and a bare section sign there is none, and the names go in unchanged.
        ws.header = c.header + "\r\n";
        ws.footer = "\r\n";
        ws.settings.escaping = c.level;
        Generate(ws);
        EXPECT_EQ(readFile(dir / "out.html"), ws.header + "\r\n" + c.filled + "\r\n\r\n");
    }

    // Where no name can stand safely the run stops before writing, naming the line; the
    // preview shows the same message.
    struct Stop {
        std::string linkTemplate;
        const char* message;
    };
    const Stop stops[] = {
        {"<\u00A7>\r\n", "Link-Vorlage, Zeile 1: Ein Platzhalter steht, wo ein Tag- oder "
                         "Attributname gelesen wird; dort kann kein Name sicher stehen"},
        {"<p>\r\n<a \u00A7>\r\n", "Link-Vorlage, Zeile 2: Ein Platzhalter steht, wo ein Tag- "
                                  "oder Attributname gelesen wird"},
        {"<svg><script>\u00A7</script></svg>\r\n", "Link-Vorlage, Zeile 1: Ein Platzhalter "
                                                   "steht in <script> oder <style> innerhalb"},
        {"<p>\r\n\u00A7 <svg>\r\n", "Link-Vorlage, Zeile 2: Die Vorlage endet in einem anderen "
                                    "Zusammenhang"},
        // Lines without a placeholder before it still count.
        {"<p>\r\n\r\nx\r\n<a \u00A7>\r\n", "Link-Vorlage, Zeile 4: Ein Platzhalter steht, wo"},
        {"<p>\r\n\u00A7\r\n\r\n <svg>\r\n", "Link-Vorlage, Zeile 2: Die Vorlage endet in einem "
                                            "anderen Zusammenhang"},
        // The second item would stand in the first one's href, the third in its tag.
        {"\u00A7 <a href=\"\r\n", "Link-Vorlage, Zeile 1: Ein Platzhalter steht, wo ein Tag-"},
    };
    for (const auto& s : stops) {
        SCOPED_TRACE(s.linkTemplate);
        TestDir dir;
        Workspace ws = makeWorkspace(dir, names, s.linkTemplate, Mode::OneFile);
        try {
            Generate(ws);
            ADD_FAILURE() << "no IoError";
        } catch (const IoError& e) {
            // Compares just the start of the message, so the cases can leave out its end.
            EXPECT_EQ(e.message().substr(0, std::string(s.message).size()), s.message)
                << e.message();
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "out.html"));
        // The same template and names again without escaping: the place of a placeholder no longer
        // matters, and the run goes through.
        ws.settings.escaping = linkwerk::Escaping::None;
        EXPECT_EQ(Generate(ws).outcome, GenerateOutcome::Done) << "Aus: names as they are";
    }
}

// With subfolders every link leads from the folder of the page that holds it. The list
// goes back and forth between folders, so that pairs of folders come back after others.
TEST(Generator, SubfolderLinksFromEveryPageToEveryNeighbour) {
    TestDir dir;
    for (const char* folder : {"src/a/b", "out"})
        lwtest::makeFolder(dir / folder);
    Workspace ws = Workspace::startState(dir.path());
    ws.files.reset(dir / "src/", true);
    // Four items in the folders a, the top, a/b and a again. They exist only in the list, since
    // rendering links does not need the files.
    for (const char* name : {"a/x.mp3", "c.mp3", "a/b/y.mp3", "a/z.mp3"})
        ws.files.add(name);
    ws.state.FilesRead = true;
    ws.header = "<h>";
    ws.footer = "<f>";
    ws.homeUrl = "H";
    ws.settings.fields = true;
    // "{Pfad}" ends the line and gives the same path here as the section sign, so the field is
    // checked against the same folder steps.
    ws.linkTemplate = "# | % \u00A7 $ {Pfad}";
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = dir / "out/";
    // The ends of the list lie in out/a/, from where the home address (typed as from
    // out/) is "../H".
    const char* const perLink[] = {
        "../H ../c.html ../H ../../src/a/x.mp3 ../../src/c.mp3 ../../src/a/x.mp3",
        "a/x.html a/b/y.html ../src/a/x.mp3 ../src/c.mp3 ../src/a/b/y.mp3 ../src/c.mp3",
        "../../c.html ../z.html ../../../src/c.mp3 ../../../src/a/b/y.mp3 ../../../src/a/z.mp3 "
        "../../../src/a/b/y.mp3",
        "b/y.html ../H ../../src/a/b/y.mp3 ../../src/a/z.mp3 ../H ../../src/a/z.mp3",
    };
    // For i = 0 the page is out/a/x.html: two steps up leave out/, giving "../../src/a/x.mp3". For
    // i = 2 it is out/a/b/y.html, so the files need three steps, while the next page,
    // out/a/z.html, is one step up as "../z.html".
    for (std::size_t i = 0; i < std::size(perLink); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(linkwerk::renderPage(ws, i, 1),
                  std::string("<h>\r\n") + perLink[i] + "\r\n<f>\r\n");
    }
    // One file below out/: every name from there, the page placeholders left as they are.
    ws.mode = Mode::OneFile;
    // All lines now stand in one page directly in out/, so each file takes one step up, and the
    // home address stays "H" because it is typed as seen from there.
    ws.state.OutputPath = dir / "out/liste.html";
    EXPECT_EQ(linkwerk::renderPage(ws, 0, 4),
              "<h>\r\n"
              "# | H ../src/a/x.mp3 ../src/c.mp3 ../src/a/x.mp3\r\n"
              "# | ../src/a/x.mp3 ../src/c.mp3 ../src/a/b/y.mp3 ../src/c.mp3\r\n"
              "# | ../src/c.mp3 ../src/a/b/y.mp3 ../src/a/z.mp3 ../src/a/b/y.mp3\r\n"
              "# | ../src/a/b/y.mp3 ../src/a/z.mp3 H ../src/a/z.mp3\r\n"
              "<f>\r\n");
}

// A page without tags is written in its charset: the template's own text is encoded,
// lines without a placeholder as well as the filled ones, while names keep their bytes.
TEST(Generator, PlainPageEncodesEveryTemplateLine) {
    TestDir dir;
    // In one-file mode '#' is plain text, which makes the last two lines free of placeholders, as
    // comment lines of a playlist are.
    Workspace ws = makeWorkspace(dir, {"Grüße.mp3"}, "\u00A7 \u00E4\r\n# \u00FC\r\n# \u00F6\r\n",
                                 Mode::OneFile);
    ws.header = "#EXTM3U \u00C4\r\n";
    ws.footer = "";
    // The expected bytes hold for Windows-1252 only, so the test stops here if the start value is
    // another one.
    ASSERT_EQ(ws.settings.charset, linkwerk::Charset::Windows1252);
    EXPECT_EQ(Generate(ws).outcome, GenerateOutcome::Done);
    // The ä, ü and ö of the template become single bytes, while the name keeps the two-byte UTF-8
    // form it has on disk, so that the entry still leads to the file.
    EXPECT_EQ(readFile(dir / "out.html"),
              "#EXTM3U \xC4\r\n\r\nGrüße.mp3 \xE4\r\n# \xFC\r\n# \xF6\r\n\r\n");
}
