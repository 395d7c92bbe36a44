// SPDX-License-Identifier: GPL-3.0-or-later
// Project files: the seven lines, saving, and loading line by line.
#include "core/ioerror.h"
#include "core/project.h"
#include "core/projecttrust.h"
#include "core/state.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

using linkwerk::IoError;
using linkwerk::LoadProject;
using linkwerk::Mode;
using linkwerk::projectText;
using linkwerk::SaveProject;
using linkwerk::Workspace;
using lwtest::readFile;
using lwtest::TestDir;
using lwtest::writeFile;

namespace {

// Everything a project can touch, for "nothing changed" checks.
void expectSameProjectState(const Workspace& a, const Workspace& b) {
    // Settings, filter, listing and placeholder switches are not compared, so a test that cares
    // about those must check them itself. The checks are EXPECTs, so one call reports each field
    // that differs instead of stopping at the first.
    EXPECT_EQ(a.state.SourceDir, b.state.SourceDir);
    EXPECT_EQ(a.state.OutputPath, b.state.OutputPath);
    EXPECT_EQ(a.state.HeaderFile, b.state.HeaderFile);
    EXPECT_EQ(a.state.LinkFile, b.state.LinkFile);
    EXPECT_EQ(a.state.FooterFile, b.state.FooterFile);
    EXPECT_EQ(a.state.FilesRead, b.state.FilesRead);
    EXPECT_EQ(a.treeFolder, b.treeFolder);
    EXPECT_EQ(a.currentDir, b.currentDir);
    EXPECT_EQ(a.header, b.header);
    EXPECT_EQ(a.linkTemplate, b.linkTemplate);
    EXPECT_EQ(a.footer, b.footer);
    EXPECT_EQ(a.homeUrl, b.homeUrl);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.files, b.files);
}

// A project folder with a source folder "src", an output folder "web" and three
// template files in "tpl".
struct ProjectDir {
    TestDir dir;
    ProjectDir() {
        lwtest::makeFolder(dir / "src");
        lwtest::makeFolder(dir / "web");
        lwtest::makeFolder(dir / "tpl");
        lwtest::makeFolder(dir / "start");
        // The template texts differ from the editor texts that start() sets, so a test can tell a
        // loaded template from an untouched editor.
        writeFile(dir / "tpl/h.txt", "<html>\r\n");
        writeFile(dir / "tpl/l.txt", "<a href=\"\u00A7\">\u00A7</a>\r\n");
        // This one ends in a bare LF on purpose: loading brings line ends to CR LF, so the tests
        // expect the footer editor to hold "</html>\r\n".
        writeFile(dir / "tpl/f.txt", "</html>\n");
    }
    // Division binds tighter than addition, so p / "src" + "\r\n" + p / "web/" first builds the
    // two paths and then joins them with the line end. The tests put their project texts together
    // this way without parentheses.
    std::string operator/(std::string_view name) const { return dir / name; }
    // A workspace as it stands after start in <dir>/start, with its own editor texts.
    Workspace start() const {
        // The current folder is "start", not the top folder, so a relative name such as "p.prj"
        // lands in start/p.prj. That folder holds none of the template files, which lets the tests
        // see which folder a relative path was taken from.
        Workspace ws = Workspace::startState(dir / "start");
        ws.header = "own header\r\n";
        ws.linkTemplate = "own link\r\n";
        ws.footer = "own footer\r\n";
        return ws;
    }
    std::string project(const std::string& text) const {
        // There is one p.prj per ProjectDir and a later call overwrites the earlier text, so load
        // a project before making the next one. The returned path is usable whatever the
        // workspace's current folder is.
        writeFile(dir / "p.prj", text);
        return dir / "p.prj";
    }
};

} // namespace

TEST(Project, TextHasSevenLines) {
    Workspace ws = Workspace::startState("/home/u/Musik");
    // The lines are source folder, output path, header, link and footer template files, home
    // address and mode. At the start both folders are the start folder, the three template lines
    // are empty but still written, and the mode is 1 for one file; 2 stands for one page per link.
    EXPECT_EQ(projectText(ws),
              "/home/u/Musik\r\n/home/u/Musik\r\n\r\n\r\n\r\n" + ws.homeUrl + "\r\n1\r\n");
    ws.state.OutputPath = "/home/u/Web/";
    ws.state.HeaderFile = "/t/h.txt";
    ws.state.LinkFile = "/t/l.txt";
    ws.state.FooterFile = "/t/f.txt";
    // The text stays UTF-8 here. Turning it into the bytes of the file's encoding happens when
    // saving, which EncodingsRoundTrip covers.
    ws.homeUrl = "http://example.org/ü";
    ws.mode = Mode::PerLink;
    EXPECT_EQ(projectText(ws),
              "/home/u/Musik\r\n/home/u/Web/\r\n/t/h.txt\r\n/t/l.txt\r\n/t/f.txt\r\n"
              "http://example.org/ü\r\n2\r\n");
}

TEST(Project, SettingsAfterTheSevenLines) {
    using linkwerk::Charset;
    TestDir dir;
    const std::string seven = dir.path() + "\r\n" + dir.path() + "\r\n\r\n\r\n\r\nH\r\n1\r\n";
    using linkwerk::Escaping;
    using linkwerk::PageNames;
    struct Case {
        const char* name;
        Charset charset;
        linkwerk::Escaping escape;
        std::string lines; // after line 7
        PageNames pageNames = PageNames::Stem;
        bool fields = false;
    };
    const Case cases[] = {
        {"start values: seven lines only", Charset::Windows1252, Escaping::Needed, ""},
        {"UTF-8", Charset::Utf8, Escaping::Needed, "Zeichensatz=UTF-8\r\n"},
        {"Namen kodieren: Alle Zeichen", Charset::Windows1252, Escaping::All,
         "NamenKodieren=1\r\n"},
        {"Namen kodieren: Aus", Charset::Windows1252, Escaping::None, "NamenKodieren=0\r\n"},
        {"both", Charset::Utf8, Escaping::All, "Zeichensatz=UTF-8\r\nNamenKodieren=1\r\n"},
        {"page names with extension", Charset::Windows1252, Escaping::Needed,
         "Seitennamen=MitEndung\r\n", PageNames::Full},
        {"fields on", Charset::Windows1252, Escaping::Needed, "Felder=1\r\n", PageNames::Stem,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws = Workspace::startState(dir.path());
        ws.homeUrl = "H";
        ws.settings.charset = c.charset;
        ws.settings.escaping = c.escape;
        ws.settings.pageNames = c.pageNames;
        ws.settings.fields = c.fields;
        EXPECT_EQ(projectText(ws), seven + c.lines);
        SaveProject(ws, dir / "p.prj");
        EXPECT_EQ(readFile(dir / "p.prj"), seven + c.lines);

        Workspace back = Workspace::startState(dir.path());
        // The loading workspace begins with values other than the expected ones, so a check cannot
        // pass merely because nothing was written. For the case "UTF-8" it begins with
        // Windows-1252, None, Full and fields on; the one line in the file must give UTF-8, and
        // the missing ones must bring back Needed, Stem and fields off.
        back.settings.charset = c.charset == Charset::Utf8 ? Charset::Windows1252 : Charset::Utf8;
        back.settings.escaping = c.escape == Escaping::None ? Escaping::All : Escaping::None;
        back.settings.pageNames =
            c.pageNames == PageNames::Full ? PageNames::Stem : PageNames::Full;
        back.settings.fields = !c.fields;
        const linkwerk::Settings before = back.settings;
        LoadProject(back, dir / "p.prj");
        // Seven lines alone leave the settings as they were; with any setting's line the
        // missing ones take their start values.
        const bool sevenOnly = c.lines.empty();
        EXPECT_EQ(back.settings.fields, sevenOnly ? before.fields : c.fields);
        EXPECT_EQ(back.settings.charset, sevenOnly ? before.charset : c.charset)
            << "missing lines load the start values";
        EXPECT_EQ(back.settings.escaping, sevenOnly ? before.escaping : c.escape);
        EXPECT_EQ(back.settings.pageNames, sevenOnly ? before.pageNames : c.pageNames);
    }

    // Loading passes over what it does not know.
    writeFile(dir / "p.prj", seven +
                                 "Unbekannt=7\r\nohne Gleichheitszeichen\r\nZeichensatz=UTF-8\r\n"
                                 "NamenKodieren=ja\r\nZeichensatz=latin1\r\n\r\n");
    Workspace ws = Workspace::startState(dir.path());
    // All is neither the start value nor what the file names. Ending at Needed shows that an
    // unusable value resets the setting instead of leaving what the workspace had.
    ws.settings.escaping = Escaping::All;
    LoadProject(ws, dir / "p.prj");
    // The later line "Zeichensatz=latin1" does not undo the valid one before it.
    EXPECT_EQ(ws.settings.charset, Charset::Utf8);
    EXPECT_EQ(ws.settings.escaping, Escaping::Needed) << "an unknown value: the start value";
    EXPECT_EQ(ws.homeUrl, "H");
    EXPECT_EQ(ws.mode, Mode::OneFile);
    // Settings written back: the known ones that differ from the start state.
    EXPECT_EQ(projectText(ws), seven + "Zeichensatz=UTF-8\r\n");
}

TEST(Project, ListSettingsRoundTrip) {
    using linkwerk::SortOrder;
    TestDir dir;
    const std::string seven = dir.path() + "\r\n" + dir.path() + "\r\n\r\n\r\n\r\nH\r\n1\r\n";
    struct Case {
        const char* filter;
        bool subfolders;
        SortOrder sort;
        bool descending;
        std::string lines; // after line 7
    };
    // A line is written only for a value that differs from the start state. "*.mp3" is the start
    // pattern and gets none, while an empty pattern differs from it and is written as "Muster="
    // with nothing behind the sign, so that it survives the round trip.
    const Case cases[] = {
        {"*.mp3", false, SortOrder::Name, false, ""},
        {"*.mp3;*.ogg;!*live*", false, SortOrder::Name, false, "Muster=*.mp3;*.ogg;!*live*\r\n"},
        {"*.mp3", true, SortOrder::Natural, false, "Unterordner=1\r\nSortierung=Natuerlich\r\n"},
        {"", false, SortOrder::Date, true, "Muster=\r\nSortierung=Datum\r\nAbsteigend=1\r\n"},
        {"*.jpg", true, SortOrder::Size, true,
         "Muster=*.jpg\r\nUnterordner=1\r\nSortierung=Groesse\r\nAbsteigend=1\r\n"},
        {"*.mp3", false, SortOrder::Track, false, "Sortierung=Titelnummer\r\n"},
        {"*.jpg", false, SortOrder::Taken, true,
         "Muster=*.jpg\r\nSortierung=Aufnahmedatum\r\nAbsteigend=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Workspace ws = Workspace::startState(dir.path());
        ws.homeUrl = "H";
        ws.filter = c.filter;
        ws.listing = {c.subfolders, c.sort, c.descending};
        SaveProject(ws, dir / "p.prj");
        EXPECT_EQ(readFile(dir / "p.prj"), seven + c.lines);

        // Loading sets every one of them, the missing ones to their start values; seven
        // lines alone leave them as they were.
        Workspace back = Workspace::startState(dir.path());
        back.filter = "*.txt";
        back.listing = {!c.subfolders, SortOrder::Size, !c.descending};
        const Workspace before = back;
        LoadProject(back, dir / "p.prj");
        // With seven lines alone the expected values are those the loading workspace had before;
        // otherwise they are the saved ones, including the start values for which no line was
        // written.
        const Workspace& want = c.lines.empty() ? before : ws;
        EXPECT_EQ(back.filter, want.filter);
        EXPECT_EQ(back.listing.subfolders, want.listing.subfolders);
        EXPECT_EQ(back.listing.sort, want.listing.sort);
        EXPECT_EQ(back.listing.descending, want.listing.descending);
    }
    // A value it does not know leaves the start value.
    writeFile(dir / "p.prj", seven + "Sortierung=Zufall\r\nUnterordner=ja\r\nSortierung=name\r\n");
    Workspace ws = Workspace::startState(dir.path());
    // Subfolders on and sorting by date are not start values, so the checks below show a reset to
    // the start state. The lines count as list settings although their values are unusable;
    // otherwise both would have stayed as they were.
    ws.listing = {true, SortOrder::Date, false};
    LoadProject(ws, dir / "p.prj");
    EXPECT_EQ(ws.listing.sort, SortOrder::Name);
    EXPECT_FALSE(ws.listing.subfolders);
}

TEST(Project, PlaceholderSwitchesRoundTrip) {
    using linkwerk::Switches;
    TestDir dir;
    const std::string seven = dir.path() + "\r\n" + dir.path() + "\r\n\r\n\r\n\r\nH\r\n1\r\n";
    struct Case {
        Switches switches; // datVor, datNach, vor, akt, nach
        std::string lines; // after line 7, as bytes of the file (Windows-1252)
    };
    // The line names the placeholders that are switched off, not those that are on. The two date
    // switches give # and |, akt gives the section sign, and vor and nach give % and $. In the
    // file the date characters come last, although datVor and datNach come first in the struct.
    // With all five on there is no line.
    const Case cases[] = {
        {{true, true, true, true, true}, ""},
        {{false, false, true, true, true}, "Platzhalter=#|\r\n"},
        {{true, true, true, false, true}, "Platzhalter=\xA7\r\n"},
        {{false, false, false, false, false}, "Platzhalter=%\xA7$#|\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Workspace ws = Workspace::startState(dir.path());
        ws.homeUrl = "H";
        ws.switches = c.switches;
        SaveProject(ws, dir / "p.prj");
        EXPECT_EQ(readFile(dir / "p.prj"), seven + c.lines);

        // Loading sets all five; seven lines alone leave them as they were.
        Workspace back = Workspace::startState(dir.path());
        // Mixed values make both outcomes visible: a settings line must overwrite all five, and a
        // project without one must leave exactly this pattern.
        back.switches = {false, true, false, true, false};
        const Switches before = back.switches;
        LoadProject(back, dir / "p.prj");
        const Switches& want = c.lines.empty() ? before : c.switches;
        // Walks the members through pointers, so a failing check does not name the switch. A new
        // switch has to be added to this list to be covered.
        for (bool Switches::*each : {&Switches::datVor, &Switches::datNach, &Switches::vor,
                                     &Switches::akt, &Switches::nach})
            EXPECT_EQ(back.switches.*each, want.*each);
    }
    // A character that is no placeholder leaves every switch on.
    writeFile(dir / "p.prj", seven + "Platzhalter=#x\r\n");
    Workspace ws = Workspace::startState(dir.path());
    // Switched off beforehand, so finding it on again proves that the refused line still brings
    // the switches back to their start values.
    ws.switches.akt = false;
    LoadProject(ws, dir / "p.prj");
    EXPECT_TRUE(ws.switches.akt && ws.switches.datVor);
}

TEST(Project, EncodingsRoundTrip) {
    using linkwerk::Charset;
    struct Case {
        const char* name;
        std::string file;   // the project as stored
        std::string home;   // line 6 as read
        std::string edited; // saved with the home address changed to home + "/x"
        std::string editedUtf8;
    };
    // A hex escape takes in as many hex digits as follow it. \xFC is cut off here by a slash or a
    // backslash; a letter from a to f or a digit directly behind it would become part of the
    // escape.
    const Case cases[] = {
        {"Windows-1252", "\r\n\r\n\r\n\r\n\r\nhttp://h/\xFC\r\n1\r\n", "http://h/ü",
         "\r\n\r\n\r\n\r\n\r\nhttp://h/\xFC/x\r\n1\r\n",
         "\r\n\r\n\r\n\r\n\r\nhttp://h/ü/x\r\n1\r\n"},
        {"UTF-8", "\r\n\r\n\r\n\r\n\r\nhttp://h/ü\r\n1\r\n", "http://h/ü",
         "\r\n\r\n\r\n\r\n\r\nhttp://h/\xFC/x\r\n1\r\n",
         "\r\n\r\n\r\n\r\n\r\nhttp://h/ü/x\r\n1\r\n"},
        {"outside Windows-1252", "\r\n\r\n\r\n\r\n\r\nhttp://h/日本\r\n1\r\n", "http://h/日本",
         "\r\n\r\n\r\n\r\n\r\nhttp://h/日本/x\r\n1\r\n",
         "\r\n\r\n\r\n\r\n\r\nhttp://h/日本/x\r\n1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting decides how an edited project is stored, not how it is read: each file must
        // give the same home address under both charsets. None of the input files names its
        // encoding, so the reader has to tell it from the bytes.
        for (const Charset charset : {Charset::Windows1252, Charset::Utf8}) {
            TestDir dir;
            writeFile(dir / "in.prj", c.file);
            Workspace ws = Workspace::startState(dir.path());
            ws.settings.charset = charset;
            LoadProject(ws, dir / "in.prj");
            EXPECT_EQ(ws.homeUrl, c.home);
            ws.settings.charset = charset; // as the user set it after loading
            // Only checked for Windows-1252, the start value. With UTF-8 chosen, saving adds the
            // line "Zeichensatz=UTF-8", so the file could not stay the same byte for byte. An
            // unedited UTF-8 project keeps its UTF-8 bytes here even though the setting says
            // Windows-1252.
            if (charset == Charset::Windows1252) {
                SaveProject(ws, dir / "same.prj");
                EXPECT_EQ(readFile(dir / "same.prj"), c.file) << "unchanged text keeps its bytes";
            }
            // The edit forces the text to be encoded anew. Under Windows-1252, "ü" from a UTF-8
            // project becomes the single byte FC, while "日本" has no place in that charset and the
            // file is written as UTF-8, without a line that says so.
            ws.homeUrl += "/x";
            SaveProject(ws, dir / "edited.prj");
            const std::string settingLine = charset == Charset::Utf8 ? "Zeichensatz=UTF-8\r\n" : "";
            EXPECT_EQ(readFile(dir / "edited.prj"),
                      (charset == Charset::Windows1252 ? c.edited : c.editedUtf8) + settingLine);
            // A fresh workspace knows nothing of how the project was stored before, so this checks
            // that the edited file can be read by itself, also where it is UTF-8 without a charset
            // line.
            Workspace back = Workspace::startState(dir.path());
            LoadProject(back, dir / "edited.prj");
            EXPECT_EQ(back.homeUrl, c.home + "/x");
        }
    }
}

TEST(Project, SaveAndLoadGiveBackTheSetUp) {
    ProjectDir p;
    for (Mode mode : {Mode::OneFile, Mode::PerLink}) {
        Workspace saved = p.start();
        saved.state.SourceDir = p / "src";
        // The form of the output path goes with the mode: a file for one page, a folder with a
        // slash at its end for one page per link.
        saved.state.OutputPath = mode == Mode::OneFile ? p / "web/index.html" : p / "web/";
        saved.state.HeaderFile = p / "tpl/h.txt";
        saved.state.LinkFile = p / "tpl/l.txt";
        saved.state.FooterFile = p / "tpl/f.txt";
        saved.homeUrl = "http://home/";
        saved.mode = mode;
        SaveProject(saved, "p.prj"); // relative to the current folder
        EXPECT_EQ(readFile(p / "start/p.prj"), projectText(saved));

        Workspace ws = p.start();
        ws.mode = mode == Mode::OneFile ? Mode::PerLink : Mode::OneFile;
        LoadProject(ws, p / "start/p.prj");
        EXPECT_EQ(ws.state.SourceDir, p / "src");
        EXPECT_EQ(ws.treeFolder, p / "src");
        EXPECT_EQ(ws.currentDir, p / "src");
        EXPECT_EQ(ws.state.OutputPath, saved.state.OutputPath);
        EXPECT_EQ(ws.state.HeaderFile, saved.state.HeaderFile);
        EXPECT_EQ(ws.state.LinkFile, saved.state.LinkFile);
        EXPECT_EQ(ws.state.FooterFile, saved.state.FooterFile);
        // The project stores only the paths of the templates. The saved workspace's own editor
        // texts are not in it; what arrives in the editors is read from the files in "tpl".
        EXPECT_EQ(ws.header, "<html>\r\n");
        EXPECT_EQ(ws.linkTemplate, "<a href=\"\u00A7\">\u00A7</a>\r\n");
        EXPECT_EQ(ws.footer, "</html>\r\n");
        EXPECT_EQ(ws.homeUrl, "http://home/");
        EXPECT_EQ(ws.mode, mode);
        EXPECT_FALSE(ws.state.FilesRead) << "opening a project reads no list";
        EXPECT_TRUE(ws.files.empty());
    }
}

TEST(Project, RelativeTemplatePathsFollowTheRestoredFolder) {
    ProjectDir p;
    writeFile(p / "src/h.txt", "from src\r\n");
    Workspace ws = p.start();
    LoadProject(ws, p.project(p / "src" + "\r\n" + p / "web/" + "\r\nh.txt\r\n\r\n\r\nH\r\n2\r\n"));
    EXPECT_EQ(ws.header, "from src\r\n");
    EXPECT_EQ(ws.state.HeaderFile, "h.txt");
}

TEST(Project, SourceFolderIsTakenAgainstTheCurrentFolder) {
    ProjectDir p;
    Workspace ws = p.start();
    ws.currentDir = p.dir.path();
    LoadProject(ws, p.project("src/\r\nweb/\r\n\r\n\r\n\r\nH\r\n1\r\n"));
    // The tree's change sets SourceDir to the tree's folder, the current folder follows.
    EXPECT_EQ(ws.treeFolder, p / "src");
    EXPECT_EQ(ws.state.SourceDir, p / "src");
    EXPECT_EQ(ws.currentDir, p / "src");
    EXPECT_EQ(ws.state.OutputPath, "web/") << "line 2 is kept as written";
}

TEST(Project, FewerThanSevenLines) {
    ProjectDir p;
    Workspace ws = p.start();
    ws.mode = Mode::PerLink;
    ws.homeUrl = "old home";
    LoadProject(ws, p.project(p / "src" + "\r\n" + p / "web/" + "\r\n" + p / "tpl/h.txt" + "\r\n" +
                              p / "tpl/l.txt" + "\r\n" + p / "tpl/f.txt" + "\r\n"));
    EXPECT_EQ(ws.footer, "</html>\r\n");
    EXPECT_EQ(ws.homeUrl, "") << "a missing line reads as empty";
    EXPECT_EQ(ws.mode, Mode::PerLink);
}

TEST(Project, ModeLine) {
    struct Case {
        const char* line7;
        Mode before;
        Mode after;
    };
    // Only exactly "1" or "2" sets the mode; spaces are not trimmed and "12" is not read as its
    // first digit. Anything else keeps the mode from before. "3" is tried from both modes, because
    // a single try could not tell keeping the mode from falling back to a fixed one.
    const Case cases[] = {
        {"1", Mode::PerLink, Mode::OneFile},  {"2", Mode::OneFile, Mode::PerLink},
        {"3", Mode::OneFile, Mode::OneFile},  {"3", Mode::PerLink, Mode::PerLink},
        {" 1", Mode::PerLink, Mode::PerLink}, {"2 ", Mode::OneFile, Mode::OneFile},
        {"", Mode::PerLink, Mode::PerLink},   {"12", Mode::OneFile, Mode::OneFile},
    };
    ProjectDir p;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line 7 \"") + c.line7 + "\"");
        Workspace ws = p.start();
        ws.mode = c.before;
        LoadProject(ws, p.project(p / "src" + "\r\n" + p / "web/" + "\r\n\r\n\r\n\r\nH\r\n" +
                                  c.line7 + "\r\n"));
        EXPECT_EQ(ws.mode, c.after);
    }
}

TEST(Project, EmptyTemplateLinesKeepTheEditors) {
    ProjectDir p;
    Workspace ws = p.start();
    // An old path shows that an empty line is still applied to the recorded file name, which
    // becomes empty, while the text in the editor remains. The two can therefore differ after
    // loading.
    ws.state.HeaderFile = "old h";
    LoadProject(ws, p.project(p / "src" + "\r\n" + p / "web/" + "\r\n\r\n" + p / "tpl/l.txt" +
                              "\r\n\r\nHOME\r\n2\r\n"));
    EXPECT_EQ(ws.header, "own header\r\n");
    EXPECT_EQ(ws.linkTemplate, "<a href=\"\u00A7\">\u00A7</a>\r\n");
    EXPECT_EQ(ws.footer, "own footer\r\n");
    EXPECT_EQ(ws.state.HeaderFile, "");
    EXPECT_EQ(ws.state.LinkFile, p / "tpl/l.txt");
    EXPECT_EQ(ws.state.FooterFile, "");
    EXPECT_EQ(ws.state.OutputPath, p / "web/");
    EXPECT_EQ(ws.homeUrl, "HOME");
    EXPECT_EQ(ws.mode, Mode::PerLink);
}

TEST(Project, MissingTemplateFileStopsAtItsLine) {
    ProjectDir p;
    for (int failing : {3, 4, 5}) {
        SCOPED_TRACE("missing template in line " + std::to_string(failing));
        std::string lines[3] = {p / "tpl/h.txt", p / "tpl/l.txt", p / "tpl/f.txt"};
        lines[failing - 3] = p / "tpl/missing.txt";
        Workspace ws = p.start();
        ws.homeUrl = "old home";
        ws.state.HeaderFile = "old h";
        ws.state.LinkFile = "old l";
        ws.state.FooterFile = "old f";
        const Workspace before = ws;
        try {
            LoadProject(ws, p.project(p / "src" + "\r\n" + p / "web/" + "\r\n" + lines[0] + "\r\n" +
                                      lines[1] + "\r\n" + lines[2] + "\r\nnew home\r\n2\r\n"));
            ADD_FAILURE() << "no IoError";
        } catch (const IoError& e) {
            EXPECT_EQ(e.message(), "Datei nicht gefunden");
        }
        // Lines before the failing one are applied, the failing line is recorded, the
        // editor of the failing line keeps its text, later lines are not applied.
        EXPECT_EQ(ws.treeFolder, p / "src");
        EXPECT_EQ(ws.state.OutputPath, p / "web/");
        // Paths are compared with >= and editor texts with >, because a line's path is recorded
        // before its file is read. With failing = 4, LinkFile already names missing.txt while the
        // link editor still holds "own link", and FooterFile is still "old f".
        EXPECT_EQ(ws.state.HeaderFile, failing >= 3 ? lines[0] : before.state.HeaderFile);
        EXPECT_EQ(ws.state.LinkFile, failing >= 4 ? lines[1] : before.state.LinkFile);
        EXPECT_EQ(ws.state.FooterFile, failing >= 5 ? lines[2] : before.state.FooterFile);
        EXPECT_EQ(ws.header, failing > 3 ? "<html>\r\n" : before.header);
        EXPECT_EQ(ws.linkTemplate,
                  failing > 4 ? "<a href=\"\u00A7\">\u00A7</a>\r\n" : before.linkTemplate);
        EXPECT_EQ(ws.footer, before.footer);
        EXPECT_EQ(ws.homeUrl, "old home");
        EXPECT_EQ(ws.mode, Mode::OneFile);
    }
}

TEST(Project, SourceFolderThatCannotBeEntered) {
    ProjectDir p;
    writeFile(p / "plain", "x");
    struct Case {
        const char* name;
        std::string line1;
        int errorNumber;
    };
    const Case cases[] = {
        {"folder does not exist", p / "gone", ENOENT},
        {"names a regular file", p / "plain", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws = p.start();
        // Tree and SourceDir are moved together to a folder other than the start folder, so the
        // checks can tell "SourceDir follows the tree" from a return to the start folder. The
        // current folder remains "start" and must still be that afterwards.
        ws.treeFolder = p / "src"; // the tree has moved since start
        ws.state.SourceDir = p / "src";
        const Workspace before = ws;
        try {
            LoadProject(ws, p.project(c.line1 + "\r\n" + p / "web/" + "\r\n" + p / "tpl/h.txt" +
                                      "\r\n\r\n\r\nH\r\n2\r\n"));
            ADD_FAILURE() << "no IoError";
        } catch (const IoError& e) {
            // The system's error number is compared because it tells the two cases apart: a
            // missing folder gives ENOENT, a regular file in its place ENOTDIR.
            EXPECT_EQ(e.errorNumber(), c.errorNumber);
        }
        // The tree stays, SourceDir follows the tree, and nothing from line 2 on is applied.
        EXPECT_EQ(ws.state.SourceDir, p / "src");
        expectSameProjectState(ws, before);
    }
}

TEST(Project, FileThatCannotBeOpenedChangesNothing) {
    ProjectDir p;
    Workspace ws = p.start();
    const Workspace before = ws;
    EXPECT_THROW(LoadProject(ws, p / "missing.prj"), IoError);
    EXPECT_THROW(LoadProject(ws, p / "src"), IoError);
    EXPECT_THROW(LoadProject(ws, ""), IoError);
    expectSameProjectState(ws, before);
}

TEST(Project, SourceFolderAlreadyShownLeavesTheTree) {
    ProjectDir p;
    Workspace ws = p.start();
    ws.treeFolder = p / "src";
    ws.currentDir = p / "web"; // a file dialog moved the current folder since
    // "src/" and the tree's "src" count as the same folder despite the slash, so there is no tree
    // change. Without one the current folder does not move to the source folder either, and
    // SourceDir keeps its slash, unlike in SourceFolderIsTakenAgainstTheCurrentFolder, where the
    // tree's spelling replaces the line.
    LoadProject(ws, p.project(p / "src/" + "\r\n" + p / "web/" + "\r\n\r\n\r\n\r\nH\r\n1\r\n"));
    EXPECT_EQ(ws.treeFolder, p / "src");
    EXPECT_EQ(ws.currentDir, p / "web");
    EXPECT_EQ(ws.state.SourceDir, p / "src/") << "keeps the line as read";

    Workspace empty = p.start();
    LoadProject(empty, p.project("\r\n" + p / "web/" + "\r\n\r\n\r\n\r\nH\r\n1\r\n"));
    EXPECT_EQ(empty.state.SourceDir, "");
    EXPECT_EQ(empty.treeFolder, p / "start");
    EXPECT_EQ(empty.currentDir, p / "start");
    EXPECT_EQ(empty.state.OutputPath, p / "web/");
}

TEST(Project, SaveFailureLeavesTheOldFile) {
    ProjectDir p;
    writeFile(p / "old.prj", "old\r\n");
    Workspace ws = p.start();
    try {
        // A regular file stands where the path needs a folder, so the save cannot get as far as
        // creating x.prj. The old file serves as that obstacle and must come out of it with its
        // contents intact.
        SaveProject(ws, p / "old.prj/x.prj");
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        EXPECT_EQ(e.message(), "Ein Teil des Pfads ist kein Ordner");
    }
    try {
        // Here the target itself is an existing folder, which cannot be replaced by a file; this
        // gives a different message from the broken path above.
        SaveProject(ws, p / "src");
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        EXPECT_EQ(e.message(), "Dateizugriff verweigert");
    }
    EXPECT_EQ(readFile(p / "old.prj"), "old\r\n");
}

TEST(Project, ThumbnailSettingsRoundTrip) {
    using linkwerk::ThumbFormat;
    using linkwerk::ThumbSettings;
    TestDir dir;
    const std::string seven = dir.path() + "\r\n" + dir.path() + "\r\n\r\n\r\n\r\nH\r\n1\r\n";
    struct Case {
        ThumbSettings thumbs;
        std::string lines; // after line 7
    };
    // Made field by field: GCC 12 takes a braced ThumbSettings in this table for one whose
    // text may be uninitialised (-Wmaybe-uninitialized in optimised builds).
    const auto thumbs = [](int size, ThumbFormat format, const char* folder, int web = 1600) {
        ThumbSettings t;
        t.webSize = web;
        t.size = size;
        t.format = format;
        t.folder = folder;
        return t;
    };
    // Size 240, JPEG, folder "vorschau" and web size 1600 are the start values and get no line.
    // That is why 320 alone gives one line, and the WebP row, which has size 240, gives only
    // format and folder.
    const Case cases[] = {
        {ThumbSettings{}, ""}, // the start state keeps its bytes
        {thumbs(320, ThumbFormat::Jpeg, "vorschau"), "VorschauGroesse=320\r\n"},
        {thumbs(240, ThumbFormat::Webp, "Kleine Bilder"),
         "VorschauFormat=WebP\r\nVorschauOrdner=Kleine Bilder\r\n"},
        {thumbs(320, ThumbFormat::Jpeg, "vorschau", 1200),
         "VorschauGroesse=320\r\nWebGroesse=1200\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        Workspace ws = Workspace::startState(dir.path());
        ws.homeUrl = "H";
        ws.settings.thumbs = c.thumbs;
        SaveProject(ws, dir / "p.prj");
        EXPECT_EQ(readFile(dir / "p.prj"), seven + c.lines);

        Workspace back = Workspace::startState(dir.path());
        // No row uses 999 or the folder "x", so these values can remain only when the project has
        // seven lines alone. Any thumbnail line must replace them, including those it does not
        // mention.
        back.settings.thumbs = {999, ThumbFormat::Webp, "x", 100'000'000, 999};
        const ThumbSettings before = back.settings.thumbs;
        LoadProject(back, dir / "p.prj");
        const ThumbSettings& want = c.lines.empty() ? before : c.thumbs; // seven lines alone
        EXPECT_EQ(back.settings.thumbs.size, want.size);
        EXPECT_EQ(back.settings.thumbs.format, want.format);
        EXPECT_EQ(back.settings.thumbs.folder, want.folder);
        EXPECT_EQ(back.settings.thumbs.webSize, want.webSize);
    }
    // A folder that leaves the output folder, or a size out of range, is refused with a
    // warning and keeps the start value.
    writeFile(dir / "p.prj",
              seven + "VorschauOrdner=../weg\r\nVorschauGroesse=0\r\nWebGroesse=99\r\n");
    Workspace ws = Workspace::startState(dir.path());
    // LoadProject returns its warnings instead of throwing for a bad setting: one for each of the
    // three refused lines, while the rest of the project is loaded.
    EXPECT_EQ(LoadProject(ws, dir / "p.prj").size(), 3u);
    EXPECT_EQ(ws.settings.thumbs.webSize, 1600);
    EXPECT_EQ(ws.settings.thumbs.folder, "vorschau");
    EXPECT_EQ(ws.settings.thumbs.size, 240);
}

// The consent list holds only lines of its own making, in a file only its user could
// have written: a planted line or a list others can write gives no consent.
TEST(ProjectConsent, ListTakesOnlyItsOwnWellFormedLines) {
    TestDir dir;
    // Kept so that the end of the test can put the variable back; it belongs to the whole process.
    // An unset variable is stored as an empty text.
    const std::string saved = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    const std::string project = dir / "p.PRJ";
    const std::string bytes = "\r\n/etc/passwd\r\n\r\n\r\n\r\nH\r\n1\r\n";
    writeFile(project, bytes);
    // Must come after the variable is set, since the path of the list is built from it. Asked for
    // earlier, it would name the list in the user's real configuration folder.
    const std::string list = linkwerk::consentListPath();
    EXPECT_EQ(list, dir / "linkwerk/vertraute-projekte");
    const std::string hash = linkwerk::sha256Hex(bytes);
    // The published SHA-256 test value for "abc". The other hashes in this test come from
    // sha256Hex itself, so only this line ties the function to the standard.
    EXPECT_EQ(linkwerk::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    lwtest::makeFolder(dir / "linkwerk");
    // A good line is the full hash, a tab, the absolute path in its plain form and a line end.
    // Each entry breaks one of these rules and is otherwise right: "x/../p.PRJ" leads to the very
    // same project, and hash.substr(1) lacks only the first of 64 digits.
    const std::string planted[] = {
        hash + "\t" + dir.path() + "/x/../p.PRJ\n", // not as the list writes a path
        hash + " " + project + "\n",                // no tab
        hash.substr(1) + "\t" + project + "\n",     // short hash
        hash + "\tp.PRJ\n",                         // relative
        hash + "\t" + project,                      // cut short: no line end
    };
    for (const std::string& line : planted) {
        // The mode is set to 0600 after each write, so a refusal is due to the line and not to the
        // file's permissions.
        writeFile(list, line);
        ::chmod(list.c_str(), 0600);
        EXPECT_FALSE(linkwerk::isTrusted(project, bytes)) << line;
    }
    // The same valid line is tried under two modes. 0620 lets the group write and voids the whole
    // list; 0600 makes the line count.
    writeFile(list, hash + "\t" + project + "\n");
    ::chmod(list.c_str(), 0620);
    EXPECT_FALSE(linkwerk::isTrusted(project, bytes)) << "others may write the list";
    ::chmod(list.c_str(), 0600);
    EXPECT_TRUE(linkwerk::isTrusted(project, bytes));
    // Consent holds for the path together with the contents: one more byte changes the hash, and
    // the project has to be agreed to again.
    EXPECT_FALSE(linkwerk::isTrusted(project, bytes + "x"));

    // Adding keeps the good lines, drops the hostile ones and the file's older entry.
    writeFile(list, "junk\n" + linkwerk::sha256Hex("old") + "\t" + project + "\n" + hash +
                        "\t/a/b.PRJ\n");
    ::chmod(list.c_str(), 0600);
    // Entries are replaced by path, not by hash. "junk" goes because it is malformed and the "old"
    // line because it names this project; /a/b.PRJ stays although its hash is the same, and the
    // new entry is added at the end.
    linkwerk::trustProject(project, bytes);
    EXPECT_EQ(readFile(list), hash + "\t/a/b.PRJ\n" + hash + "\t" + project + "\n");
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    // The mask drops the file type bits. The rewritten list must still be closed to others, or the
    // next isTrusted would refuse it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the list itself may be in the folder, so writing it must leave no helper file behind.
    EXPECT_TRUE(lwtest::folderEntries(dir / "linkwerk").size() == 1u);
    // An empty value is treated as unset, which means the same for XDG_CONFIG_HOME: programs then
    // fall back to the default folder.
    if (saved.empty())
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}
