// SPDX-License-Identifier: GPL-3.0-or-later
// Paths that name the wrong thing: a folder where a file is to be written or read, a
// folder that does not exist, a regular file used as a folder, too many open files.
// Each ends in the German message of the platform's error and leaves what was there.
#include "core/generator.h"
#include "core/project.h"
#include "core/state.h"
#include "core/templates.h"
#include "scratch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;

namespace {

// Builds a workspace whose list is filled by hand: each name gets the folder put in front ("a.mp3"
// becomes folder/a.mp3), but no such file is created on disk. Tests that compare the folder's
// whole contents rely on this, since the listed names must not turn up there.
Workspace listed(const std::string& folder, std::vector<std::string> names) {
    Workspace ws = Workspace::startState(folder);
    for (auto& n : names)
        n = folder + "/" + n;
    ws.files = std::move(names);
    // Set by hand because no ReadFileList call fills the list here.
    ws.state.FilesRead = true;
    return ws;
}

// One row of a message table. The operation is stored and runs later, inside expectMessages, so
// whatever it captures by reference must still be alive then.
struct Case {
    const char* name;
    std::function<void()> operation;
    const char* message;
};

// Runs the rows in order and compares the whole message. An operation that returns normally fails
// both checks, as its message is empty; an exception other than IoError is not caught by run() and
// ends the table early. EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
void expectMessages(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c.operation);
        EXPECT_TRUE(o.threw);
        EXPECT_EQ(o.message, c.message);
    }
}

} // namespace

TEST(WrongPaths, WritingOntoAFolderIsRefusedAndTheFolderStays) {
    Scratch dir;
    makeFolder(dir / "web");
    writeFile(dir / "web/alt.html", "alt");
    // The link's target is an absolute path to the folder, so the row that writes to "verweis"
    // meets a folder through a link, not a dangling name.
    symlink((dir / "web").c_str(), (dir / "verweis").c_str());

    // Right after start the output target is the start folder itself.
    Workspace start = listed(dir.path(), {"a.mp3"});
    // The target is captured by value because the parameter is gone when the operation runs, while
    // `start` outlives the table. Each operation changes its own copy of the workspace, so no row
    // sees the output path of another.
    auto oneFileTo = [&](std::string target) {
        return [&start, target] {
            Workspace ws = start;
            ws.state.OutputPath = target;
            Generate(ws);
        };
    };
    expectMessages({
        {"output target as at start", oneFileTo(dir.path()), "Dateizugriff verweigert"},
        {"output target chosen in per-link mode", oneFileTo(dir / "web/"),
         "Dateizugriff verweigert"},
        {"output target a folder", oneFileTo(dir / "web"), "Dateizugriff verweigert"},
        {"output target a link to a folder", oneFileTo(dir / "verweis"), "Dateizugriff verweigert"},
        {"template saved onto a folder", [&] { writeTemplateFile(dir / "web", "", "x\r\n"); },
         "Dateizugriff verweigert"},
        {"project saved onto a folder", [&] { SaveProject(start, dir / "web"); },
         "Dateizugriff verweigert"},
    });
    EXPECT_TRUE(isFolder(dir / "web"));
    EXPECT_EQ(lwtest::folderEntries(dir / "web"), std::vector<std::string>{"alt.html"});
    // The exact listing also shows that the failed writes left no temporary file beside the
    // folder. The link must still be there too, not replaced by a page.
    EXPECT_EQ(lwtest::folderEntries(dir.path()), (std::vector<std::string>{"verweis", "web"}));
}

TEST(WrongPaths, PerLinkPageThatIsAFolderStopsAfterTheEarlierPages) {
    Scratch dir;
    makeFolder(dir / "web");
    // A folder takes the name of the second of three pages. The run therefore has one page to
    // finish before the failure (a.html) and one that must not be started after it (c.html).
    makeFolder(dir / "web/b.html");
    Workspace ws = listed(dir.path(), {"a.mp3", "b.mp3", "c.mp3"});
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = dir / "web/";
    ws.linkTemplate = "\u00A7\r\n";

    const Outcome o = run([&] { Generate(ws); });
    EXPECT_EQ(o.message, "Dateizugriff verweigert");
    EXPECT_EQ(o.path, dir / "web/b.html");
    EXPECT_EQ(readFile(dir / "web/a.html"), ws.header + "\r\na.mp3\r\n" + ws.footer + "\r\n");
    EXPECT_TRUE(isFolder(dir / "web/b.html"));
    EXPECT_EQ(lwtest::folderEntries(dir / "web"), (std::vector<std::string>{"a.html", "b.html"}))
        << "no page after the failing one, no temporary file";
}

TEST(WrongPaths, ReadingAFolderAsTemplateLeavesTheEditor) {
    Scratch dir;
    makeFolder(dir / "vorlagen");
    // This file exists, so the unchanged footer after LoadProject below cannot be put down to a
    // missing template.
    writeFile(dir / "fuss.txt", "</html>\r\n");

    EXPECT_EQ(run([&] { readTemplateFile(dir / "vorlagen", ""); }).message,
              "Dateizugriff verweigert");

    Workspace ws = Workspace::startState(dir.path());
    // Copied before the failing load, so that the check compares with the text from before it.
    const std::string header = ws.header;
    EXPECT_EQ(run([&] { LoadHeader(ws, dir / "vorlagen"); }).message, "Dateizugriff verweigert");
    EXPECT_EQ(ws.header, header);

    // In a project: the line is taken, the editor keeps its text, later lines are not applied.
    writeFile(dir / "web.prj",
              "\r\n" + dir / "index.html" + "\r\nvorlagen\r\n\r\nfuss.txt\r\nhome\r\n2\r\n");
    const std::string footer = ws.footer;
    // Loading goes line by line and stops at the third, "vorlagen", which names a folder. The
    // output path from the second line is already applied by then, while the lines after it
    // (fuss.txt, home, 2) leave footer, home URL and mode as they were.
    const Outcome o = run([&] { LoadProject(ws, dir / "web.prj"); });
    EXPECT_EQ(o.message, "Dateizugriff verweigert");
    EXPECT_EQ(o.path, dir / "vorlagen") << "the path as taken against the current folder";
    EXPECT_EQ(ws.state.OutputPath, dir / "index.html");
    // The state keeps the name as the project spells it; the error above carries the full path.
    EXPECT_EQ(ws.state.HeaderFile, "vorlagen");
    EXPECT_EQ(ws.header, header);
    EXPECT_EQ(ws.footer, footer);
    EXPECT_EQ(ws.homeUrl, defaultHomeUrl());
    EXPECT_EQ(ws.mode, Mode::OneFile);
}

TEST(WrongPaths, MissingFolderOrFileGivesTheMessageOfTheCase) {
    Scratch dir;
    makeFolder(dir / "sub");
    // A regular file used as a folder in two rows below, which gives a different error from a name
    // that does not exist.
    writeFile(dir / "datei.txt", "x\r\n");
    const Workspace start = listed(dir.path(), {"a.mp3", "b.mp3"});
    auto generate = [&](Mode mode, std::string target) {
        return [&start, mode, target] {
            Workspace ws = start;
            ws.mode = mode;
            ws.state.OutputPath = target;
            Generate(ws);
        };
    };
    // Relative paths are resolved against the test folder passed as second argument, so
    // "sub/fehlt.txt" is looked up in the existing subfolder and "fehlt/kopf.txt" in a missing
    // one.
    auto load = [&](std::string path) {
        return [&dir, path] { readTemplateFile(path, dir.path()); };
    };
    // Writes a project of three lines: an empty folder line, an output path and the template under
    // test. Each use overwrites the same t.prj, which is why that one file appears in the listing
    // at the end.
    auto loadProjectNaming = [&](std::string templatePath) {
        return [&dir, templatePath] {
            writeFile(dir / "t.prj", "\r\nx.html\r\n" + templatePath + "\r\n");
            Workspace ws = Workspace::startState(dir.path());
            LoadProject(ws, dir / "t.prj");
        };
    };
    // Opening a file fails with the same ENOENT whether the file or its folder is missing, so
    // these rows come in pairs to pin down that the two messages are kept apart.
    expectMessages({
        {"one file into a missing folder", generate(Mode::OneFile, dir / "fehlt/index.html"),
         "Ordner nicht gefunden"},
        {"one file, relative, missing folder", generate(Mode::OneFile, "fehlt/index.html"),
         "Ordner nicht gefunden"},
        {"per-link pages below a regular file", generate(Mode::PerLink, dir / "datei.txt/web/"),
         "Ein Teil des Pfads ist kein Ordner"},
        {"one file below a regular file", generate(Mode::OneFile, dir / "datei.txt/index.html"),
         "Ein Teil des Pfads ist kein Ordner"},
        {"one file to an empty path", generate(Mode::OneFile, ""), "Ungültiger Dateiname"},
        {"template saved into a missing folder",
         [&] { writeTemplateFile(dir / "fehlt/kopf.txt", "", "x\r\n"); }, "Ordner nicht gefunden"},
        {"project saved into a missing folder", [&] { SaveProject(start, dir / "fehlt/web.prj"); },
         "Ordner nicht gefunden"},
        {"missing template in an existing folder", load(dir / "fehlt.txt"), "Datei nicht gefunden"},
        {"template in a missing folder", load(dir / "fehlt/kopf.txt"), "Ordner nicht gefunden"},
        {"relative: missing template in an existing folder", load("sub/fehlt.txt"),
         "Datei nicht gefunden"},
        {"relative: template in a missing folder", load("fehlt/kopf.txt"), "Ordner nicht gefunden"},
        {"project: missing template in an existing folder", loadProjectNaming("sub/fehlt.txt"),
         "Datei nicht gefunden"},
        {"project: template in a missing folder", loadProjectNaming("fehlt/kopf.txt"),
         "Ordner nicht gefunden"},
        {"missing project file",
         [&] {
             Workspace ws = Workspace::startState(dir.path());
             LoadProject(ws, dir / "fehlt.prj");
         },
         "Datei nicht gefunden"},
    });
    EXPECT_EQ(lwtest::folderEntries(dir.path()),
              (std::vector<std::string>{"datei.txt", "sub", "t.prj"}))
        << "nothing was created by the failed writes";

    // Per-link pages into a folder that does not exist: it is made, with its parents.
    generate(Mode::PerLink, dir / "fehlt/web/")();
    // This run comes last because it creates "fehlt", which the rows above need to be missing.
    EXPECT_EQ(lwtest::folderEntries(dir / "fehlt/web"),
              (std::vector<std::string>{"a.html", "b.html"}));
}

TEST(WrongPaths, NulByteInAPathIsAnInvalidName) {
    // A project line can carry any byte; a path with a NUL in it names no file, and must
    // not be cut short to the name before the NUL.
    Scratch dir;
    // This is the name that a path cut at the NUL would reach. As it exists, a cut path would be
    // read without an error or overwritten, and the checks below would notice.
    writeFile(dir / "index.html", "alt");
    const Workspace start = listed(dir.path(), {"a.mp3"});
    // The length is given because a string built from the bare literal would end at the NUL: 10
    // characters for index.html, 1 for the NUL and 4 for .bak make 15.
    const std::string withNul = dir / std::string("index.html\0.bak", 15);
    expectMessages({
        {"one file",
         [&] {
             Workspace ws = start;
             ws.state.OutputPath = withNul;
             Generate(ws);
         },
         "Ungültiger Dateiname"},
        {"template save", [&] { writeTemplateFile(withNul, "", "x\r\n"); }, "Ungültiger Dateiname"},
        {"template read", [&] { readTemplateFile(withNul, ""); }, "Ungültiger Dateiname"},
    });
    EXPECT_EQ(readFile(dir / "index.html"), "alt");
    EXPECT_EQ(lwtest::folderEntries(dir.path()), std::vector<std::string>{"index.html"});

    // A project whose folder line holds a NUL: the tree stays where it is.
    makeFolder(dir / "musik");
    // The folder before the NUL exists, so a cut path would move the tree into it. The length 14
    // counts the NUL, x, a line break of two, out.html with eight and another line break of two.
    writeFile(dir / "web.prj", dir / "musik" + std::string("\0x\r\nout.html\r\n", 14));
    Workspace ws = Workspace::startState(dir.path());
    const Outcome o = run([&] { LoadProject(ws, dir / "web.prj"); });
    EXPECT_EQ(o.message, "Ungültiger Dateiname");
    EXPECT_EQ(ws.treeFolder, dir.path());
    EXPECT_EQ(ws.currentDir, dir.path());
}

TEST(WrongPaths, TooManyOpenFilesIsReportedAndTheTargetStays) {
    Scratch dir;
    writeFile(dir / "kopf.txt", "<html>\r\n");
    // Under UBSan the first check of an IoError's dynamic type reads /proc/self/maps,
    // which needs a free descriptor: make that first check happen now.
    EXPECT_EQ(IoError(EMFILE, dir / "kopf.txt").message(), "Zu viele geöffnete Dateien");
    // Just the soft limit is lowered; with the hard limit untouched, the old value can be set
    // again without privileges.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> held;
    // Takes descriptors until open fails, so that not one is free for the two operations below.
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        held.push_back(fd);

    // The outcomes are just stored here and checked after the descriptors are released. A failing
    // ASSERT at this point would leave the test with the limit still low and the descriptors held.
    const Outcome r = run([&] { readTemplateFile(dir / "kopf.txt", ""); });
    const Outcome w = run([&] { writeTemplateFile(dir / "kopf.txt", "", "neu\r\n"); });

    // Must come before the checks on the file and the folder, which need free descriptors
    // themselves.
    for (int fd : held)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old);

    EXPECT_EQ(r.errorNumber, EMFILE);
    EXPECT_EQ(r.message, "Zu viele geöffnete Dateien");
    EXPECT_EQ(w.message, "Zu viele geöffnete Dateien");
    // The old text is still complete, so the failed save did not empty the file before it ran out
    // of descriptors.
    EXPECT_EQ(readFile(dir / "kopf.txt"), "<html>\r\n");
    EXPECT_EQ(lwtest::folderEntries(dir.path()), std::vector<std::string>{"kopf.txt"});
}
