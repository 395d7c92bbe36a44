// SPDX-License-Identifier: GPL-3.0-or-later
// "Vorschau": which page is shown for which entry, under which title and note, and which
// entry a clicked link leads to.
#include "core/generator.h"
#include "core/preview.h"
#include "core/state.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using linkwerk::Charset;
using linkwerk::FileList;
using linkwerk::Mode;
using linkwerk::PreviewEntries;
using linkwerk::previewLinkRow;
using linkwerk::previewPage;
using linkwerk::Workspace;
using lwtest::TestDir;

namespace {

// A read list of `names` under <dir>/src; one line per entry naming it and its neighbours.
Workspace listed(const TestDir& dir, const std::vector<std::string>& names, Mode mode,
                 bool subfolders = false) {
    Workspace ws = Workspace::startState(dir.path());
    // The names go into the list by hand, relative to src, and the order of the add calls is the
    // order of the entries; rows, neighbours and numbers in the tests count from it. Neither src
    // nor the named files are created here.
    ws.files.reset(dir / "src", subfolders);
    for (const auto& n : names)
        ws.files.add(n);
    // Set by hand, because no folder was read to fill the list.
    ws.state.FilesRead = true;
    ws.header = "<h>\r\n";
    ws.footer = "<f>\r\n";
    // Each line holds the previous name, the entry's own name and the next name, so a wrong
    // neighbour changes the bytes of the page.
    ws.linkTemplate = "<a href=\"#\">%</a> \u00A7 <a href=\"|\">$</a>\r\n";
    ws.homeUrl = "HOME";
    ws.mode = mode;
    lwtest::makeFolder(dir / "out");
    ws.state.OutputPath = dir / "out/";
    return ws;
}

// Passes the workspace's own list as the separate list argument, so the two cannot disagree.
// `current` counts from 0 and is signed because -1 stands for no current entry.
linkwerk::PreviewPage preview(const Workspace& ws, std::ptrdiff_t current) {
    return previewPage(ws, ws.files, current);
}

} // namespace

TEST(Preview, TitleAndNote) {
    TestDir dir;
    const std::vector<std::string> abc = {"a.mp3", "b.mp3", "c.mp3"};
    struct Case {
        const char* what;
        Mode mode;
        std::vector<std::string> names;
        std::string output; // below dir; "" keeps the start state's folder
        std::ptrdiff_t current;
        std::string title, note;
    };
    // In one-file mode the title depends on the target alone: a folder, with or without '/', gives
    // "Eine Datei", a file gives its own name. Per link it comes from the entry: current 1 of a,
    // b, c gives "b.html", while -1 and 7 lie outside the list and fall back to "a.html".
    const Case cases[] = {
        {"one file, target still the start folder", Mode::OneFile, abc, "", 0, "Eine Datei", ""},
        {"one file, target a folder with '/'", Mode::OneFile, abc, "out/", 0, "Eine Datei", ""},
        {"one file, target an existing folder", Mode::OneFile, abc, "out", 0, "Eine Datei", ""},
        {"one file, a chosen file", Mode::OneFile, abc, "seite.html", 2, "seite.html", ""},
        {"one file, empty list", Mode::OneFile, {}, "seite.html", 0, "seite.html", ""},
        {"per link, current entry", Mode::PerLink, abc, "out/", 1, "b.html", ""},
        {"per link, no current entry: the first", Mode::PerLink, abc, "out/", -1, "a.html", ""},
        {"per link, current beyond the list: the first", Mode::PerLink, abc, "out/", 7, "a.html",
         ""},
        {"per link, empty list",
         Mode::PerLink,
         {},
         "out/",
         0,
         "keine Seite",
         "Die Liste ist leer: Pro Link entsteht keine Seite."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws = listed(dir, c.names, c.mode);
        // Replaces the "out/" target that listed() has set.
        ws.state.OutputPath = c.output.empty() ? dir.path() : dir / c.output;
        const auto shown = preview(ws, c.current);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.note, c.note);
        // The bytes must be empty exactly when there is no page. An empty list in one-file mode
        // still yields a page, so that case expects bytes.
        EXPECT_EQ(shown.bytes.empty(), c.title == "keine Seite");
    }
}

// The preview shows what Generieren writes: every per-link page, and the one-file page,
// byte for byte, though it takes only the entries it needs from the list.
TEST(Preview, BytesAreThePageGenerierenWrites) {
    TestDir dir;
    for (const Charset charset : {Charset::Windows1252, Charset::Utf8})
        for (const bool subfolders : {false, true}) {
            SCOPED_TRACE(std::string(charset == Charset::Utf8 ? "UTF-8" : "Windows-1252") +
                         (subfolders ? ", subfolders" : ""));
            // Both lists hold "Grüße", whose bytes differ between the two charsets. The first and
            // last rows lack one neighbour and the middle rows have both; with subfolders,
            // neighbours also lie in different folders.
            const std::vector<std::string> names =
                subfolders ? std::vector<std::string>{"x/a.mp3", "b.mp3", "y/z/Grüße.mp3", "d.mp3"}
                           : std::vector<std::string>{"a.mp3", "b.mp3", "Grüße.mp3", "d.mp3"};
            Workspace ws = listed(dir, names, Mode::PerLink, subfolders);
            ws.settings.charset = charset;
            for (std::size_t row = 0; row < names.size(); ++row)
                EXPECT_EQ(preview(ws, static_cast<std::ptrdiff_t>(row)).bytes,
                          linkwerk::renderPage(ws, row, 0))
                    << "row " << row;
            // The same list is reused, so from here only the mode and the target differ from the
            // per-link pages.
            ws.mode = Mode::OneFile;
            ws.state.OutputPath = dir / "seite.html";
            // The current entry is 2, yet the expected page starts at entry 0 and covers the whole
            // list: in one-file mode the current entry does not move the start.
            EXPECT_EQ(preview(ws, 2).bytes, linkwerk::renderPage(ws, 0, names.size()));
        }
}

namespace {

// lied1000.mp3 … lied1204.mp3: five entries more than the preview holds.
std::vector<std::string> fiveMoreThanShown() {
    // Counting from 1000 keeps every number at four digits, so no name is the beginning of another
    // and a text search finds just the entry meant.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < PreviewEntries + 5; ++i)
        names.push_back("lied" + std::to_string(1000 + i) + ".mp3");
    return names;
}

} // namespace

TEST(Preview, LongOneFilePageShowsItsFirstEntries) {
    TestDir dir;
    std::vector<std::string> names = fiveMoreThanShown();
    Workspace ws = listed(dir, names, Mode::OneFile);
    ws.state.OutputPath = dir / "seite.html";
    const auto shown = preview(ws, 0);
    EXPECT_EQ(shown.note, "Gezeigt sind die ersten 200 von 205 Einträgen; 5 weitere sind hier "
                          "ausgelassen und werden mitgeschrieben.");
    // The last entry shown still links to the first one left out.
    EXPECT_EQ(shown.bytes, linkwerk::renderPage(ws, 0, PreviewEntries));
    // Entry 200 is lied1199.mp3, since the names start at 1000. Its successor lied1200.mp3 may
    // appear as link text, where "</a>" follows it, but not as an entry of its own, where " <a"
    // would follow. The second search tells the two apart.
    EXPECT_NE(shown.bytes.find("lied1199.mp3 <a href=\"|\">lied1200.mp3</a>"), std::string::npos);
    EXPECT_EQ(shown.bytes.find("lied1200.mp3 <a"), std::string::npos);

    // Exactly as many entries as are shown: no note.
    names.resize(PreviewEntries);
    ws = listed(dir, names, Mode::OneFile);
    EXPECT_EQ(preview(ws, 0).note, "");
}

// The preview holds only a few entries of the list; {Nr} and {Anzahl} still count in the
// whole list, as Generieren writes them.
TEST(Preview, NumbersCountInTheWholeList) {
    TestDir dir;
    std::vector<std::string> names = fiveMoreThanShown();
    Workspace ws = listed(dir, names, Mode::PerLink);
    // Without this switch the field names in braces are not meant to be filled in.
    ws.settings.fields = true;
    ws.header = "<h>{Anzahl}";
    ws.linkTemplate = "{Nr}/{Anzahl}";
    // Row 7 counts from 0 and {Nr} from 1, hence 8. Header and link line have no line end of their
    // own here, and the footer has one; the expected bytes show a further CRLF after each part.
    EXPECT_EQ(preview(ws, 7).bytes, "<h>205\r\n8/205\r\n<f>\r\n\r\n");
    ws.mode = Mode::OneFile;
    ws.state.OutputPath = dir / "seite.html";
    const std::string page = preview(ws, 0).bytes;
    EXPECT_TRUE(page.starts_with("<h>205\r\n1/205\r\n2/205\r\n")) << page.substr(0, 40);
    // The last entry shown is number 200, but the total stays 205: cutting the list short must not
    // change {Anzahl}.
    EXPECT_TRUE(page.ends_with("\r\n200/205\r\n<f>\r\n\r\n")) << page.substr(page.size() - 40);
}

TEST(Preview, ClickedLinkLeadsToNeighbour) {
    const FileList flat({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
    FileList tree;
    // With subfolders on, entries keep their folder, so links between pages in different folders
    // need a relative path.
    tree.reset("/m", true);
    for (const char* n : {"x/a.mp3", "y/b.mp3", "c.mp3"})
        tree.add(n);
    struct Case {
        const char* what;
        Mode mode;
        const FileList& files;
        std::ptrdiff_t current;
        std::string target;
        // The row the preview moves to; nullopt means the click moves nothing.
        std::optional<std::size_t> row;
    };
    // Targets are compared as written on the current page. Entry 0 of the tree lies in x, so its
    // successor is "../y/b.html"; entry 2 lies at the top, so the same page is "y/b.html" from
    // there. A bare "b.html" matches neither.
    const Case cases[] = {
        {"predecessor", Mode::PerLink, flat, 1, "a.html", 0},
        {"successor", Mode::PerLink, flat, 1, "c.html", 2},
        {"the page itself", Mode::PerLink, flat, 1, "b.html", std::nullopt},
        {"not a neighbour", Mode::PerLink, flat, 0, "c.html", std::nullopt},
        {"home address", Mode::PerLink, flat, 0, "index.html", std::nullopt},
        {"no current entry: from the first", Mode::PerLink, flat, -1, "b.html", 1},
        {"last entry's successor is none", Mode::PerLink, flat, 2, "a.html", std::nullopt},
        {"one-file pages move nothing", Mode::OneFile, flat, 1, "c.html", std::nullopt},
        {"into another subfolder", Mode::PerLink, tree, 0, "../y/b.html", 1},
        {"up from a subfolder", Mode::PerLink, tree, 2, "y/b.html", 1},
        {"name without its folder", Mode::PerLink, tree, 0, "b.html", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(previewLinkRow(c.mode, c.files, c.current, c.target), c.row);
    }
    EXPECT_EQ(previewLinkRow(Mode::PerLink, FileList(), 0, "a.html"), std::nullopt);
}

TEST(Preview, TextAsTheBrowserDecodesIt) {
    linkwerk::PreviewPage page;
    // The literal is split because a hex escape takes every hex digit that follows: "\xDFe" would
    // be read as one character. The numeric character reference has to come out unchanged, as only
    // bytes are decoded.
    page.bytes = "Gr\xFC\xDF"
                 "e &#26085;";
    EXPECT_EQ(linkwerk::shownText(page), "Grüße &#26085;");
    page.charset = Charset::Utf8;
    page.bytes = "Grüße 日";
    EXPECT_EQ(linkwerk::shownText(page), "Grüße 日");
}

TEST(Preview, ShowsWhyGenerierenWouldStop) {
    TestDir dir;
    Workspace ws = listed(dir, {"a.mp3", "b.mp3"}, Mode::OneFile);
    // The placeholder stands where a tag name is read, which makes generating refuse the template;
    // the reason has to arrive as the note, with no bytes.
    ws.linkTemplate = "<\u00A7>\r\n";
    auto shown = previewPage(ws, ws.files, 0);
    EXPECT_EQ(shown.title, "keine Seite");
    EXPECT_EQ(shown.note, "Link-Vorlage, Zeile 1: Ein Platzhalter steht, wo ein Tag- oder "
                          "Attributname gelesen wird; dort kann kein Name sicher stehen.");
    EXPECT_TRUE(shown.bytes.empty());
    // The declared charset, and that it overrode the setting.
    ws.linkTemplate = "\u00A7\r\n";
    // The setting is still Windows-1252, so the declaration in the header has to win and the note
    // has to name both charsets.
    ws.header = "<meta charset=\"utf-8\">\r\n";
    shown = previewPage(ws, ws.files, 0);
    EXPECT_EQ(shown.charset, Charset::Utf8);
    EXPECT_EQ(shown.note, "Geschrieben in UTF-8, wie die Seite selbst erklärt (utf-8), nicht in "
                          "Windows-1252 wie unter „Zeichensatz“ eingestellt.");
}
