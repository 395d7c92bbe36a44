// SPDX-License-Identifier: GPL-3.0-or-later
// What a gallery run writes and removes, when the output folder came from someone else:
// links planted in it, a list edited by hand, a folder swapped while the run goes, a
// file of the user's own at a thumbnail's name. Every case runs as the user nobody in a
// child process, and nothing outside the output folder may change. Then the modes new
// files get, a file system without modes, one run at a time, and what a killed run left.
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/state.h"
#include "core/thumbnails.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using linkwerk::Mode;
using linkwerk::Workspace;
using lwtest::TestDir;

namespace {

constexpr unsigned kNobody = 65534;

// What a child process ended in: its exit status (-1 for a signal) and what it wrote.
struct Child {
    int status = -1;
    std::string said;
};

// Runs `body` in a child as the user nobody; what it returns is handed back. An IoError
// is "Fehler: " and its message.
Child asNobody(const std::function<std::string()>& body, const std::function<void()>& before = {}) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only the pipe stays open: a lock the test holds is the test's alone.
        if (::dup2(fds[1], 3) != 3 || ::close_range(4, ~0u, 0) != 0)
            ::_exit(2);
        fds[1] = 3;
        ::alarm(60);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        if (before)
            before();
        std::string said;
        try {
            said = body();
        } catch (const linkwerk::IoError& e) {
            said = "Fehler: " + e.message();
        }
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(fds[1], said.data() + at, said.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    Child c;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        c.said.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

void shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " (needs imagemagick)";
}

// Everything below `folder` as it stands: each name with its kind, mode and bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        ::lstat(e.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + ' ';
        if (S_ISREG(st.st_mode))
            what += lwtest::readFile(e.path());
        seen[e.path().string()] = what;
    }
    return seen;
}

// A scratch folder owned by nobody: src/ with `photos` JPEGs, out/ the output folder,
// elsewhere/ what lies outside it, with a file of the user's own.
struct Album {
    TestDir dir;
    std::string src = dir / "src", out = dir / "out", elsewhere = dir / "elsewhere";
    std::vector<std::string> names;

    explicit Album(int photos = 3) {
        lwtest::makeFolder(src);
        lwtest::makeFolder(out);
        lwtest::makeFolder(elsewhere);
        lwtest::writeFile(elsewhere + "/thesis.odt", "meine Arbeit");
        lwtest::writeFile(elsewhere + "/foto0.jpg.jpg", "nicht von Linkwerk");
        // Large enough that a run of forty takes a while.
        shell("convert -size " + std::string(photos > 10 ? "1600x1200" : "80x60") +
              " plasma:blue-red '" + src + "/foto0.jpg'");
        for (int i = 0; i < photos; ++i) {
            const std::string name = "foto" + std::to_string(i) + ".jpg";
            if (i > 0)
                fs::copy_file(src + "/foto0.jpg", src + "/" + name);
            names.push_back(name);
        }
        shell("chown -R " + std::to_string(kNobody) + ":" + std::to_string(kNobody) + " '" +
              dir.path() + "'");
    }

    Workspace workspace(Mode mode = Mode::OneFile) const {
        Workspace ws = Workspace::startState(dir.path());
        ws.files.reset(src + "/", false);
        for (const std::string& name : names)
            ws.files.add(name);
        ws.state.FilesRead = true;
        ws.state.FoundCount = static_cast<std::int32_t>(names.size());
        ws.header = "<h>";
        ws.footer = "</h>";
        ws.linkTemplate = "{Name}|{Vorschaubild}";
        ws.mode = mode;
        ws.state.OutputPath = mode == Mode::OneFile ? out + "/seite.html" : out + "/";
        ws.settings.fields = true;
        ws.settings.thumbs.size = 32;
        return ws;
    }

    // Runs the gallery as nobody; "ok", or the error's message. Thumbnails left out for a
    // file at their name are named after "ok".
    Child run(Mode mode = Mode::OneFile, const linkwerk::Progress& progress = {},
              const std::function<void()>& before = {}) const {
        const Workspace ws = workspace(mode);
        return asNobody(
            [&] {
                const linkwerk::GenerateResult r = linkwerk::Generate(ws, progress);
                std::string said = "ok";
                for (const std::string& taken : r.thumbsTaken)
                    said += ' ' + taken;
                return said;
            },
            before);
    }
};

std::string listLine(const std::string& name, const std::string& source) {
    return name + '\t' + source + "\t1\t1\t32 jpeg 100000000\t32\t24\n";
}

} // namespace

// Links and swaps planted for pages, lists and thumbnails: whatever the run says, nothing
// outside the output folder changes.
TEST(SafeWriter, NothingOutsideTheOutputFolderChanges) {
    struct Case {
        const char* what;
        Mode mode;
        std::function<void(const Album&)> plant;
        std::function<void(const Album&)> during; // at the first progress of the thumbnails
        std::string expect;                       // how the run ends: its start
    };
    const auto link = [](const std::string& target, const std::string& at) {
        ASSERT_EQ(::symlink(target.c_str(), at.c_str()), 0) << at;
        ASSERT_EQ(::lchown(at.c_str(), kNobody, kNobody), 0);
    };
    const auto asNobodyFolder = [](const std::string& path) {
        lwtest::makeFolder(path);
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    };
    const Case cases[] = {
        {"a link inside a list name",
         Mode::OneFile,
         [&](const Album& a) {
             asNobodyFolder(a.out + "/vorschau");
             link("../../elsewhere", a.out + "/vorschau/d");
             lwtest::writeFile(a.out + "/vorschau/.linkwerk-vorschau",
                               "# list\n" + listLine("d/thesis.odt", "../src/weg.jpg") +
                                   listLine("d/foto0.jpg.jpg", "../src/foto0.jpg"));
         },
         {},
         "ok"},
        {"the list a link",
         Mode::OneFile,
         [&](const Album& a) {
             asNobodyFolder(a.out + "/vorschau");
             link("../../elsewhere/thesis.odt", a.out + "/vorschau/.linkwerk-vorschau");
         },
         {},
         "Fehler"},
        {"the thumbnail folder a link",
         Mode::OneFile,
         [&](const Album& a) { link("../elsewhere", a.out + "/vorschau"); },
         {},
         "Fehler"},
        {"a thumbnail subfolder a link",
         Mode::OneFile,
         [&](const Album& a) {
             // One page for a folder and its subfolder: the thumbnails keep the subfolder.
             asNobodyFolder(a.out + "/vorschau");
             link("../../elsewhere", a.out + "/vorschau/sub");
         },
         {},
         "Fehler"},
        {"the thumbnail folder swapped mid-run",
         Mode::OneFile,
         {},
         [&](const Album& a) {
             fs::rename(a.out + "/vorschau", a.out + "/alt");
             ::symlink("../elsewhere", (a.out + "/vorschau").c_str());
         },
         "ok"},
        {"a foreign file at a thumbnail's name",
         Mode::OneFile,
         [&](const Album& a) {
             asNobodyFolder(a.out + "/vorschau");
             lwtest::writeFile(a.out + "/vorschau/foto1.jpg.jpg", "meins");
             ::chown((a.out + "/vorschau/foto1.jpg.jpg").c_str(), kNobody, kNobody);
             link("../../elsewhere/thesis.odt", a.out + "/vorschau/foto2.jpg.jpg");
         },
         {},
         "ok"},
        {"a link at a page's name",
         Mode::PerLink,
         [&](const Album& a) { link("../elsewhere/thesis.odt", a.out + "/foto1.html"); },
         {},
         "Fehler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Album album(c.during ? 40 : 3);
        Workspace ws = album.workspace(c.mode);
        if (std::string(c.what) == "a thumbnail subfolder a link") {
            lwtest::makeFolder(album.src + "/sub");
            fs::copy_file(album.src + "/foto0.jpg", album.src + "/sub/foto9.jpg");
            shell("chown -R 65534:65534 '" + album.src + "'");
        }
        if (c.plant)
            c.plant(album);
        const auto before = snapshot(album.elsewhere);
        bool swapped = false, making = false;
        linkwerk::Progress progress(
            [&](std::size_t, std::size_t) {
                if (c.during && making && !swapped) {
                    swapped = true;
                    c.during(album);
                }
                return true;
            },
            [&](linkwerk::Phase phase) { making = phase == linkwerk::Phase::Thumbnails; });
        if (std::string(c.what) == "a thumbnail subfolder a link") {
            ws.files.reset(album.src + "/", true);
            for (const char* name : {"foto0.jpg", "sub/foto9.jpg"})
                ws.files.add(name);
        }
        const Child child = asNobody([&] {
            const linkwerk::GenerateResult r = linkwerk::Generate(ws, progress);
            std::string said = "ok";
            for (const std::string& taken : r.thumbsTaken)
                said += ' ' + taken;
            return said;
        });
        EXPECT_EQ(child.status, 0);
        EXPECT_TRUE(child.said.starts_with(c.expect)) << child.said;
        EXPECT_EQ(snapshot(album.elsewhere), before);
        if (std::string(c.what) == "a foreign file at a thumbnail's name") {
            // The user's file stays, and the run names it; the link stays a link.
            EXPECT_EQ(lwtest::readFile(album.out + "/vorschau/foto1.jpg.jpg"), "meins");
            EXPECT_NE(child.said.find("/vorschau/foto1.jpg.jpg"), std::string::npos);
            EXPECT_NE(child.said.find("/vorschau/foto2.jpg.jpg"), std::string::npos);
            EXPECT_TRUE(fs::is_symlink(album.out + "/vorschau/foto2.jpg.jpg"));
            EXPECT_TRUE(lwtest::isFile(album.out + "/vorschau/foto0.jpg.jpg"));
            // The next run leaves them alone again, and names them again.
            const Child again = album.run();
            EXPECT_EQ(lwtest::readFile(album.out + "/vorschau/foto1.jpg.jpg"), "meins");
            EXPECT_NE(again.said.find("/vorschau/foto1.jpg.jpg"), std::string::npos);
        }
        if (std::string(c.what) == "the thumbnail folder swapped mid-run") {
            // Every thumbnail and the list went into the folder the run had opened.
            EXPECT_TRUE(fs::is_symlink(album.out + "/vorschau")); // swapped in the child
            EXPECT_EQ(lwtest::folderEntries(album.out + "/alt").size(), 41u);
        }
    }
}

// New thumbnails, lists and pages get their mode from the umask; a list replaced keeps
// the mode it had.
TEST(SafeWriter, ModesComeFromTheUmask) {
    for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        Album album(2);
        const Child c = album.run(Mode::PerLink, {}, [mask] { ::umask(mask); });
        ASSERT_EQ(c.said, "ok");
        for (const char* file :
             {"vorschau/foto0.jpg.jpg", "vorschau/.linkwerk-vorschau", "foto0.html"}) {
            struct stat st {};
            ASSERT_EQ(::stat((album.out + "/" + file).c_str(), &st), 0) << file;
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << file;
        }
    }
    Album album(2);
    ASSERT_EQ(album.run().said, "ok");
    const std::string list = album.out + "/vorschau/.linkwerk-vorschau";
    ASSERT_EQ(::chmod(list.c_str(), 0640), 0);
    fs::remove(album.src + "/foto1.jpg"); // the list changes
    EXPECT_EQ(album.run().said, "ok");
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A file system without modes (FAT through FUSE) refuses every change of mode with
// ENOSYS or EPERM: thumbnails, lists and pages are written all the same, new ones and
// replaced ones.
TEST(SafeWriter, AFileSystemWithoutModesIsNoError) {
    for (const int refusal : {ENOSYS, EPERM}) {
        SCOPED_TRACE(refusal);
        Album album(2);
        const auto noModes = [refusal] {
            sock_filter filter[] = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 3, 0),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmodat, 2, 0),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_chmod, 1, 0),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                BPF_STMT(BPF_RET | BPF_K,
                         SECCOMP_RET_ERRNO | (static_cast<unsigned>(refusal) & SECCOMP_RET_DATA)),
            };
            sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]),
                               filter};
            if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
                ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
                ::_exit(4);
        };
        ASSERT_EQ(album.run(Mode::PerLink, {}, noModes).said, "ok");
        // Again, with the pages and the list replaced, and one thumbnail made anew.
        ASSERT_EQ(::chmod((album.out + "/foto0.html").c_str(), 0600), 0);
        ASSERT_EQ(::chmod((album.out + "/vorschau/.linkwerk-vorschau").c_str(), 0600), 0);
        Workspace changed = album.workspace(Mode::PerLink);
        changed.header = "<h2>";
        fs::remove(album.out + "/vorschau/foto1.jpg.jpg");
        const Child c = asNobody(
            [&] {
                linkwerk::Generate(changed);
                return std::string("ok");
            },
            noModes);
        EXPECT_EQ(c.said, "ok");
        EXPECT_TRUE(lwtest::readFile(album.out + "/foto0.html").starts_with("<h2>"));
        EXPECT_TRUE(lwtest::isFile(album.out + "/vorschau/foto1.jpg.jpg"));
    }
}

// One run at a time writes a folder's thumbnails: a second waits for the first, and
// after ten seconds stops with a message that says why; a cancel ends the wait.
TEST(SafeWriter, OneRunAtATimePerFolder) {
    Album album(2);
    ASSERT_EQ(album.run().said, "ok");
    const std::string list = album.out + "/vorschau/.linkwerk-vorschau";
    const auto holdFor = [&](std::chrono::milliseconds time) {
        const int fd = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::flock(fd, LOCK_EX), 0);
        return std::jthread([fd, time] {
            std::this_thread::sleep_for(time);
            ::close(fd);
        });
    };
    fs::remove(album.out + "/vorschau/foto0.jpg.jpg");
    {
        const auto start = std::chrono::steady_clock::now();
        std::jthread holder = holdFor(std::chrono::milliseconds(700));
        EXPECT_EQ(album.run().said, "ok");
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(700));
        EXPECT_TRUE(lwtest::isFile(album.out + "/vorschau/foto0.jpg.jpg"));
    }
    const int held = ::open(list.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // "Abbrechen" while it waits ends the wait at once.
    const auto start = std::chrono::steady_clock::now();
    const Workspace ws = album.workspace();
    const Child cancelled = asNobody([&] {
        const linkwerk::Progress no([](std::size_t, std::size_t) { return false; },
                                    [](linkwerk::Phase) {});
        return linkwerk::Generate(ws, no).outcome == linkwerk::GenerateOutcome::Cancelled
                   ? std::string("abgebrochen")
                   : std::string("weiter");
    });
    EXPECT_EQ(cancelled.said, "abgebrochen");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const Child c = album.run();
    ::close(held);
    EXPECT_EQ(c.said, "Fehler: Ein anderer Lauf von Linkwerk schreibt gerade die Vorschaubilder "
                      "dieses Ordners; nach 10 Sekunden Warten abgebrochen, bitte später noch "
                      "einmal versuchen");
}

// What a killed earlier run left behind is removed at the start: temporary files of
// ours, of this user, from before the run, of a process that is gone. Another user's, and
// those of a run still going, stay.
TEST(SafeWriter, LeftoversOfAKilledRunAreRemoved) {
    for (const Mode mode : {Mode::PerLink, Mode::OneFile}) {
        SCOPED_TRACE(mode == Mode::PerLink ? "per link" : "one file");
        Album album(1);
        lwtest::makeFolder(album.out + "/vorschau");
        struct Leftover {
            std::string name;
            bool ours; // of nobody, the user of the run
            bool stays;
        };
        const std::string alive = std::to_string(::getpid());
        const Leftover leftovers[] = {
            {"vorschau/.linkwerk-vorschau-999999999-3", true, false},
            {"vorschau/.linkwerk-vorschau-Ab12Cd", true, false}, // the name an earlier version gave
            {"vorschau/.linkwerk-vorschau-" + alive + "-1", true, true},
            {"vorschau/.linkwerk-vorschau-999999998-1", false, true},
            {"vorschau/.linkwerk-vorschau-notiz", true, true},
            {".lwtmp-999999999-0", true, false},
            {".lwtmp-" + alive + "-7", true, true},
        };
        for (const Leftover& l : leftovers) {
            const std::string path = album.out + "/" + l.name;
            lwtest::writeFile(path, "halb");
            const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
            if (l.ours) {
                ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
            }
        }
        ASSERT_EQ(::chown((album.out + "/vorschau").c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(album.run(mode).said, "ok");
        for (const Leftover& l : leftovers)
            EXPECT_EQ(fs::exists(album.out + "/" + l.name), l.stays) << l.name;
    }
}

// A photo whose thumbnail's name would be too long for the file system gets a shortened
// one: its start and a hash of the whole name. Its neighbour of the same start gets
// another.
TEST(SafeWriter, TooLongThumbnailNamesAreShortened) {
    const std::string a = std::string(200, 'a') + "\u00e4" + std::string(46, 'b') + ".jpg";
    const std::string b = std::string(200, 'a') + "\u00e4" + std::string(46, 'c') + ".jpg";
    ASSERT_EQ(a.size(), 252u);
    const std::string ta = linkwerk::thumbs::thumbName(a, linkwerk::ThumbFormat::Webp);
    const std::string tb = linkwerk::thumbs::thumbName(b, linkwerk::ThumbFormat::Webp);
    EXPECT_LE(ta.size(), 255u);
    EXPECT_NE(ta, tb);
    EXPECT_TRUE(ta.starts_with(std::string(200, 'a')));
    EXPECT_TRUE(ta.ends_with(".webp"));
    EXPECT_EQ(linkwerk::thumbs::thumbName("sub/kurz.jpg", linkwerk::ThumbFormat::Jpeg),
              "sub/kurz.jpg.jpg");

    Album album(1);
    fs::rename(album.src + "/foto0.jpg", album.src + "/" + a);
    album.names = {a};
    const Child c = album.run();
    EXPECT_EQ(c.said, "ok");
    const std::string page = lwtest::readFile(album.out + "/seite.html");
    EXPECT_NE(page.find("vorschau/" + std::string(200, 'a')), std::string::npos) << page;
    std::size_t thumbs = 0;
    for (const std::string& name : lwtest::folderEntries(album.out + "/vorschau"))
        if (name.ends_with(".jpg")) {
            ++thumbs;
            EXPECT_LE(name.size(), 255u);
        }
    EXPECT_EQ(thumbs, 1u);
}
