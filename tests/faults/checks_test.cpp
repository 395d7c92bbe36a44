// SPDX-License-Identifier: GPL-3.0-or-later
// What a careless user or a hostile folder tries before anything is written: a file
// system that ignores case, an output folder inside the folder read, subfolders that
// cannot be read, project lines with values nobody knows, names with control characters.
// Each is reported with a German message before a page is written, or read as intended.
#include "core/collisions.h"
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/project.h"
#include "core/state.h"
#include "core/templates.h"
#include "deepfolders.h"
#include "scratch.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;

namespace {

Workspace perLink(const std::string& folder, const std::string& filter, bool subfolders,
                  const std::string& output) {
    Workspace ws = Workspace::startState(folder);
    ws.filter = filter;
    ws.listing.subfolders = subfolders;
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = output;
    ws.linkTemplate = "\u00A7\r\n";
    ReadFileList(ws);
    return ws;
}

// The collisions as the message lists them.
std::string collisionsOf(const Workspace& ws) {
    return collisionLines(findPageCollisions(ws));
}

// Runs a program, its output thrown away; its exit code, or -1.
int runQuietly(std::vector<std::string> args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A small FAT file system, as on a USB stick: through fusefat, which needs no kernel
// module for FAT. mounted() is false (with the reason in why()) where it cannot be made.
class FatDisk {
public:
    FatDisk() {
        const std::string image = scratch_ / "fat.img";
        makeFolder(path());
        if (runQuietly({"truncate", "-s", "4M", image}) != 0 ||
            runQuietly({"mkfs.vfat", image}) != 0) {
            why_ = "mkfs.vfat (dosfstools) fehlt";
            return;
        }
        if (runQuietly({"fusefat", "-o", "rw+", image, path()}) != 0) {
            why_ = "fusefat (fusefat, fuse) fehlt oder /dev/fuse ist nicht nutzbar";
            return;
        }
        mounted_ = true;
    }
    ~FatDisk() {
        if (mounted_ && runQuietly({"fusermount", "-u", path()}) != 0)
            ::umount2(path().c_str(), MNT_DETACH);
    }
    FatDisk(const FatDisk&) = delete;
    FatDisk& operator=(const FatDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::string path() const { return scratch_ / "stick"; }
    std::string operator/(const std::string& name) const { return path() + "/" + name; }

private:
    Scratch scratch_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace

TEST(Checks, CaseIgnoringFileSystemFoldsTheCollisionCheckAndTheCount) {
    Scratch plain;
    EXPECT_FALSE(ignoresCase(plain.path())) << "the test folder's own file system keeps case";
    EXPECT_TRUE(lwtest::folderEntries(plain.path()).empty()) << "the probe is removed";

    FatDisk stick;
    if (!stick.mounted()) {
        // Said out loud, never passed over: scripts/install-deps.sh installs both.
        std::printf("SKIPPED: kein FAT-Dateisystem: %s\n", stick.why().c_str());
        GTEST_SKIP() << stick.why();
    }
    EXPECT_TRUE(ignoresCase(stick.path()));
    EXPECT_TRUE(ignoresCase(stick / "neu/tiefer/")) << "a folder the run makes lies on FAT too";
    EXPECT_TRUE(lwtest::folderEntries(stick.path()).empty()) << "the probe is removed";

    writeFile(stick / "Song.mp3", "1");
    writeFile(stick / "song.ogg", "2");
    writeFile(stick / "notes.mp3", "3");
    writeFile(stick / "NOTES.HTML", "the user's own notes");
    Workspace ws = perLink(stick.path(), "*.*", false, stick.path() + "/");
    ASSERT_EQ(ws.files.size(), 4u);
    const std::string found = collisionsOf(ws);
    EXPECT_NE(found.find("Song.html für Song.mp3 und song.ogg"), std::string::npos) << found;
    // NOTES.HTML's own page is notes.mp3's there, and it replaces the listed file.
    EXPECT_NE(found.find("NOTES.html für NOTES.HTML und notes.mp3"), std::string::npos) << found;
    EXPECT_NE(found.find("NOTES.html ersetzt die Datei NOTES.HTML der Liste"), std::string::npos)
        << found;

    // Declined: nothing written. Generated anyway: the count is the files that exist.
    const GenerateResult declined = Generate(ws, {}, [](const auto&) { return false; });
    EXPECT_EQ(declined.outcome, GenerateOutcome::Declined);
    EXPECT_EQ(readFile(stick / "NOTES.HTML"), "the user's own notes");

    Workspace pagesOnly = perLink(stick.path(), "*.mp3;*.ogg", false, stick / "web/");
    const GenerateResult result = Generate(pagesOnly, {}, [](const auto&) { return true; });
    EXPECT_EQ(result.written, lwtest::folderEntries(stick / "web").size());
    EXPECT_EQ(result.written, 2u) << "Song.html and song.html are one file here";
}

TEST(Checks, PagesInsideTheFolderReadAreLeftOutOfItsList) {
    // Per link into a folder inside the tree read, the pages the run writes are no files
    // of its list: a second run lists what the first one did.
    Scratch dir;
    makeFolder(dir / "music");
    makeFolder(dir / "music/Album");
    writeFile(dir / "music/x.mp3", "mp3");
    writeFile(dir / "music/Album/x.html", "a page of an earlier run");
    writeFile(dir / "music/Album/y.mp3", "mp3");

    struct Case {
        const char* name;
        std::string output;
        std::size_t listed;
    };
    const Case cases[] = {
        {"output inside the tree", dir / "music/Album/", 2},
        {"inside, named through a link", dir / "link/", 2},
        {"output beside the tree", dir / "web/", 3},
        {"output is the folder read", dir / "music/", 2},
        {"output is the folder read, named with ./", dir / "music/./", 2},
    };
    symlink((dir / "music/Album").c_str(), (dir / "link").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Workspace ws = perLink(dir / "music", "*", true, c.output);
        EXPECT_EQ(ws.files.size(), c.listed);
        EXPECT_EQ(collisionsOf(ws), "");
    }
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const Workspace ws = perLink(dir / "music", "*", true, dir / "music/");
        EXPECT_EQ(ws.files.paths(),
                  (std::vector<std::string>{dir / "music/Album/y.mp3", dir / "music/x.mp3"}));
        EXPECT_EQ(Generate(ws, {}, [](const auto&) { return false; }).outcome,
                  GenerateOutcome::Done);
    }
}

TEST(Checks, UnreadableSubfolderIsNamedNotPassedOver) {
    // Root reads every folder: it drops to the user nobody, for whom root's folder of mode
    // 0700 is closed. Anyone else reads as themselves a folder of their own of mode 0000.
    const bool root = canDropToNobody();
    Scratch dir;
    ::chmod(dir.path().c_str(), 0755);
    makeFolder(dir / "lieder");
    makeFolder(dir / "lieder/geheim");
    makeFolder(dir / "lieder/offen");
    writeFile(dir / "lieder/a.mp3", "");
    writeFile(dir / "lieder/geheim/b.mp3", "");
    writeFile(dir / "lieder/offen/c.mp3", "");
    ::chmod((dir / "lieder").c_str(), 0755);
    ::chmod((dir / "lieder/offen").c_str(), 0755);
    ::chmod((dir / "lieder/geheim").c_str(), root ? 0700 : 0000);

    const ChildOutcome c = runInChild(root, [&] {
        Workspace ws = Workspace::startState(dir / "lieder");
        ws.listing.subfolders = true;
        const std::string status = ReadFileList(ws);
        std::string text = status + "\n" + skippedFolderLines(ws.skippedFolders);
        for (std::size_t i = 0; i < ws.files.size(); ++i)
            text += std::string(ws.files.name(i)) + "\n";
        return text;
    });
    ASSERT_TRUE(c.finished);
    EXPECT_EQ(c.result,
              "2 Datei(en) gefunden! 1 Unterordner nicht gelesen, ihre Dateien fehlen: geheim/ "
              "(Dateizugriff verweigert).\n"
              "geheim/ (Dateizugriff verweigert)\n"
              "a.mp3\noffen/c.mp3\n");

    // Read again where all can be read: the warning is gone.
    ::chmod((dir / "lieder/geheim").c_str(), 0700);
    Workspace ws = Workspace::startState(dir / "lieder");
    ws.listing.subfolders = true;
    EXPECT_EQ(ReadFileList(ws), "3 Datei(en) gefunden!");
    EXPECT_TRUE(ws.skippedFolders.empty());
}

TEST(Checks, FolderTooDeepToNameIsNamedNotPassedOver) {
    Scratch dir;
    writeFile(dir / "oben.mp3", "");
    const std::string name(200, 'o');
    const int root = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(root, 0);
    ASSERT_TRUE(lwtest::makeDeepChain(root, name, 25)); // 25 * 201 bytes: past PATH_MAX

    Workspace ws = Workspace::startState(dir.path());
    ws.listing.subfolders = true;
    ReadFileList(ws);
    lwtest::removeDeepChain(root, name);
    ::close(root);

    EXPECT_EQ(ws.files.size(), 1u) << "the file at the bottom is out of reach";
    ASSERT_EQ(ws.skippedFolders.size(), 1u);
    EXPECT_EQ(ws.skippedFolders[0].errorNumber, ENAMETOOLONG);
    EXPECT_GT(dir.path().size() + ws.skippedFolders[0].folder.size(), std::size_t{PATH_MAX});
    EXPECT_EQ(skippedFolderLines(ws.skippedFolders).substr(ws.skippedFolders[0].folder.size()),
              " (Name oder Pfad zu lang)\n");
}

TEST(Checks, ProjectValuesAreCheckedBothWays) {
    Scratch dir;
    Workspace ws = Workspace::startState(dir.path());

    // Saving: every value, the Name=Wert lines included, is refused with a line break.
    struct Refused {
        const char* name;
        void (*spoil)(Workspace&);
        const char* message;
    };
    const Refused refused[] = {
        {"filter pasted with a line break",
         [](Workspace& w) { w.filter = "*.mp3\r\nZeichensatz=UTF-8"; },
         "Die Einstellung Muster enthält einen Zeilenumbruch oder Strg+Z und kann nicht im "
         "Projekt gespeichert werden"},
        {"filter with Ctrl-Z", [](Workspace& w) { w.filter = "*.mp3\x1A"; },
         "Die Einstellung Muster enthält einen Zeilenumbruch oder Strg+Z und kann nicht im "
         "Projekt gespeichert werden"},
        {"home address with LF", [](Workspace& w) { w.homeUrl = "a\nb"; },
         "Zeile 6 (Home URL) enthält einen Zeilenumbruch oder Strg+Z und kann nicht im Projekt "
         "gespeichert werden"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        Workspace spoilt = ws;
        r.spoil(spoilt);
        EXPECT_EQ(run([&] { SaveProject(spoilt, dir / "p.prj"); }).message, r.message);
        EXPECT_FALSE(isFile(dir / "p.prj")) << "nothing written";
    }

    // Loading: an unknown value of a known name is named with its line; the start
    // value holds. Unknown names stay silent (a later version's settings).
    writeFile(dir / "p.prj", "\r\n\r\n\r\n\r\n\r\n\r\n2\r\nSortierung=natural\r\n"
                             "Zeichensatz=UTF-8\r\nAbsteigend=2\r\nGanzNeu=1\r\n"
                             "Muster=*.ogg\r\nUnterordner=\x1B[2J\r\n");
    Workspace loaded = Workspace::startState(dir.path());
    loaded.listing.descending = true;
    const std::vector<std::string> warnings = LoadProject(loaded, dir / "p.prj");
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Zeile 8 des Projekts: „natural“ ist kein Wert für Sortierung; es "
                            "gilt der Startwert „Name“",
                            "Zeile 10 des Projekts: „2“ ist kein Wert für Absteigend; es gilt "
                            "der Startwert „0“",
                            "Zeile 13 des Projekts: „\\e[2J“ ist kein Wert für Unterordner; es "
                            "gilt der Startwert „0“",
                        }));
    EXPECT_EQ(loaded.listing.sort, SortOrder::Name);
    EXPECT_FALSE(loaded.listing.descending);
    EXPECT_EQ(loaded.settings.charset, Charset::Utf8);
    EXPECT_EQ(loaded.filter, "*.ogg");
    EXPECT_EQ(loaded.mode, Mode::PerLink);

    // /dev/null is the usual empty file: as a template it empties the editor.
    Workspace nulled = Workspace::startState(dir.path());
    ASSERT_FALSE(run([&] { openTemplate(nulled, TemplateEditor::Footer, "/dev/null"); }).threw);
    EXPECT_EQ(nulled.footer, "");
    EXPECT_EQ(nulled.state.FooterFile, "/dev/null");
}
