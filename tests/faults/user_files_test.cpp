// SPDX-License-Identifier: GPL-3.0-or-later
// Other people's files and the user's own, as a careful editor treats them: a file the
// user may not write is refused and stays as it was; a replaced file keeps its owner,
// mode, ACL, extended attributes and hard links; a link the user chose is followed, one
// planted at a page's name is not. Tests run as root, so the user is dropped to nobody
// in a child process.
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/state.h"
#include "core/textwriter.h"
#include "scratch.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;
using lwtest::folderEntries;
using lwtest::writerLeftovers;

namespace {

constexpr unsigned kOther = 1234; // a third user, owner of a shared file

// Uses lstat, so a symbolic link is described itself and not its target. On failure the test is
// marked failed and the zeroed struct is returned.
struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Gives the path to `uid`, with the group of the same number. The mode is set second because a
// change of owner can clear the set-ID bits. For a symbolic link the mode is skipped, as chmod
// would follow it and change the target.
void own(const std::string& path, unsigned uid, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path;
    if (!S_ISLNK(statOf(path).st_mode)) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
}

// The write most cases share: one line, then commit, which the checks read back as "neu\r\n". The
// empty string is returned just to fit Case::action; an IoError passes through to the caller.
std::string write(const std::string& path) {
    TextWriter w(path);
    w.writeLine("neu");
    w.commit();
    return {};
}

// Every extended attribute of a file (ACLs included), by name.
std::map<std::string, std::string> attributes(const std::string& path) {
    std::map<std::string, std::string> all;
    std::vector<char> names(65536);
    const ssize_t n = ::listxattr(path.c_str(), names.data(), names.size());
    // listxattr returns the names one after another, each ended by a zero byte. "user.linkwerk"
    // has 13 characters, so the next name starts 14 bytes on. On an error n is -1, the loop does
    // not start and the map stays empty.
    for (ssize_t at = 0; at < n;) {
        const std::string name(names.data() + at);
        std::vector<char> value(65536);
        const ssize_t v = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        // An empty or unreadable value is stored as an empty string, so the name still shows up in
        // the map.
        all[name] = std::string(value.data(), v > 0 ? static_cast<std::size_t>(v) : 0);
        at += static_cast<ssize_t>(name.size()) + 1;
    }
    return all;
}

// An access ACL (the system's binary form) that gives user kOther read and write access.
std::string aclWithOtherUser() {
    // The entries stand in the order the kernel demands, with the named user before the group and
    // the mask before the others. A named user makes the mask entry mandatory.
    return aclBytes({{0x01, 6, ~0u},    // owner rw
                     {0x02, 6, kOther}, // named user rw
                     {0x04, 4, ~0u},    // group r
                     {0x10, 6, ~0u},    // mask rw
                     {0x20, 4, ~0u}});  // other r
}

// One scene in three steps: setup and check run in the test process as root, action runs in a
// child. What the action changes in memory is lost with the child, so a check can rely on the
// files alone.
struct Case {
    const char* name;
    bool asNobody;
    // Sets the scene as root; false when the file system lacks what the case needs.
    std::function<bool(const Scratch&)> setup;
    std::function<std::string(const Scratch&)> action;
    std::string message; // empty: the action succeeds
    // Null for the case that is judged by the text its action returns.
    std::function<void(const Scratch&)> check;
};

} // namespace

TEST(UserFiles, WritesRespectOwnersLinksAndAttributes) {
    if (!canDropToNobody())
        GTEST_SKIP() << "needs root to act as another user";
    // In these scenes "alt" is the content before and "neu" the content after a successful write,
    // so the file itself shows which of the two happened.
    const Case cases[] = {
        {"read-only file of the user, in the user's own folder", true,
         [](const Scratch& d) {
             makeFolder(d / "own");
             own(d / "own", kNobody, 0755);
             writeFile(d / "own/f.html", "alt\r\n");
             // The user owns the folder and could rename a new file over this one, so a refusal
             // has to come from the file's own mode 0444.
             own(d / "own/f.html", kNobody, 0444);
             return true;
         },
         [](const Scratch& d) { return write(d / "own/f.html"); }, "Dateizugriff verweigert",
         [](const Scratch& d) {
             EXPECT_EQ(readFile(d / "own/f.html"), "alt\r\n");
             // The mask 07777 keeps the set-ID and sticky bits in the comparison along with the
             // permissions.
             EXPECT_EQ(statOf(d / "own/f.html").st_mode & 07777, 0444u);
         }},
        {"another user's file in a shared folder", true,
         [](const Scratch& d) {
             makeFolder(d / "shared");
             // Mode 01777 lets everyone create files here, but the sticky bit stops nobody from
             // renaming over or deleting a file of kOther.
             own(d / "shared", 0, 01777);
             writeFile(d / "shared/f.html", "alt\r\n");
             own(d / "shared/f.html", kOther, 0644);
             return true;
         },
         [](const Scratch& d) { return write(d / "shared/f.html"); }, "Dateizugriff verweigert",
         [](const Scratch& d) {
             EXPECT_EQ(readFile(d / "shared/f.html"), "alt\r\n");
             EXPECT_EQ(statOf(d / "shared/f.html").st_uid, kOther);
         }},
        {"another user's file everyone may write: written in place, owner kept", true,
         [](const Scratch& d) {
             makeFolder(d / "shared");
             own(d / "shared", 0, 01777);
             writeFile(d / "shared/f.html", "alt\r\n");
             // Now the file may be written by everyone while the sticky folder still forbids
             // replacing it, which leaves writing into the existing file.
             own(d / "shared/f.html", kOther, 0666);
             return true;
         },
         [](const Scratch& d) { return write(d / "shared/f.html"); }, "",
         [](const Scratch& d) {
             EXPECT_EQ(readFile(d / "shared/f.html"), "neu\r\n");
             const struct stat st = statOf(d / "shared/f.html");
             // A file newly made by the child would belong to nobody; kOther shows that the old
             // file was kept.
             EXPECT_EQ(st.st_uid, kOther);
             EXPECT_EQ(st.st_gid, kOther);
             EXPECT_EQ(st.st_mode & 07777, 0666u);
         }},
        {"root replaces a user's file: owner, group and mode kept", false,
         [](const Scratch& d) {
             writeFile(d / "f.html", "alt\r\n");
             // The set-group-ID bit is part of the mode on purpose: it is easily lost when a file
             // is replaced and its owner set again.
             own(d / "f.html", kNobody, 02640);
             return true;
         },
         [](const Scratch& d) { return write(d / "f.html"); }, "",
         [](const Scratch& d) {
             EXPECT_EQ(readFile(d / "f.html"), "neu\r\n");
             const struct stat st = statOf(d / "f.html");
             // The action runs as root, so a replacement would belong to root unless the owner and
             // group were carried over.
             EXPECT_EQ(st.st_uid, kNobody);
             EXPECT_EQ(st.st_gid, kNobody);
             EXPECT_EQ(st.st_mode & 07777, 02640u);
         }},
        {"ACL and extended attributes kept", true,
         [](const Scratch& d) {
             makeFolder(d / "own");
             own(d / "own", kNobody, 0755);
             writeFile(d / "own/f.html", "alt\r\n");
             own(d / "own/f.html", kNobody, 0664);
             const std::string acl = aclWithOtherUser();
             const std::string f = d / "own/f.html";
             // If either attribute cannot be set, setup returns false and the loop skips the case
             // with a note.
             return ::setxattr(f.c_str(), "user.linkwerk", "wert", 4, 0) == 0 &&
                    ::setxattr(f.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) ==
                        0;
         },
         [](const Scratch& d) { return write(d / "own/f.html"); }, "",
         [](const Scratch& d) {
             EXPECT_EQ(readFile(d / "own/f.html"), "neu\r\n");
             const auto a = attributes(d / "own/f.html");
             // count() comes first because at() would throw on a lost attribute; this way the
             // comparison fails with an empty string.
             EXPECT_EQ(a.count("user.linkwerk") ? a.at("user.linkwerk") : "", "wert");
             EXPECT_EQ(a.count("system.posix_acl_access") ? a.at("system.posix_acl_access") : "",
                       aclWithOtherUser());
             // With an ACL the middle digit of the mode shows the mask, not the group entry: owner
             // 6, mask 6 and other 4 give 0664, although the group itself may just read.
             EXPECT_EQ(statOf(d / "own/f.html").st_mode & 07777, 0664u);
         }},
        {"hard-linked file stays one file", true,
         [](const Scratch& d) {
             makeFolder(d / "own");
             own(d / "own", kNobody, 0755);
             writeFile(d / "own/f.html", "alt\r\n");
             own(d / "own/f.html", kNobody, 0644);
             return ::link((d / "own/f.html").c_str(), (d / "own/g.html").c_str()) == 0;
         },
         [](const Scratch& d) { return write(d / "own/f.html"); }, "",
         [](const Scratch& d) {
             EXPECT_EQ(readFile(d / "own/g.html"), "neu\r\n");
             // The same inode under both names proves that the file was written into. A rename
             // over f.html would have split the pair and left "alt" in g.html.
             EXPECT_EQ(statOf(d / "own/f.html").st_ino, statOf(d / "own/g.html").st_ino);
             EXPECT_EQ(statOf(d / "own/f.html").st_nlink, 2u);
         }},
        {"symbolic link chosen as the output is followed", true,
         [](const Scratch& d) {
             makeFolder(d / "own");
             makeFolder(d / "own/echt");
             own(d / "own", kNobody, 0755);
             own(d / "own/echt", kNobody, 0755);
             writeFile(d / "own/echt/f.html", "alt\r\n");
             own(d / "own/echt/f.html", kNobody, 0644);
             // The target is relative to the folder of the link, so it means own/echt/f.html.
             return ::symlink("echt/f.html", (d / "own/link.html").c_str()) == 0;
         },
         [](const Scratch& d) { return write(d / "own/link.html"); }, "",
         [](const Scratch& d) {
             // statOf does not follow links, so this fails if the link was replaced by a plain
             // file.
             EXPECT_TRUE(S_ISLNK(statOf(d / "own/link.html").st_mode));
             EXPECT_EQ(readFile(d / "own/echt/f.html"), "neu\r\n");
             EXPECT_TRUE(writerLeftovers(d / "own").empty());
         }},
        {"the user's file in a folder the user may not write: written in place", true,
         [](const Scratch& d) {
             makeFolder(d / "fest");
             // Far longer than the new content: without cutting the file, 99995 old bytes would
             // remain after the five of "neu\r\n".
             writeFile(d / "fest/f.html", std::string(100000, 'a'));
             // The file alone is handed to nobody. The folder stays with root, so no temporary
             // file can be created beside it.
             own(d / "fest/f.html", kNobody, 0644);
             return true;
         },
         [](const Scratch& d) { return write(d / "fest/f.html"); }, "",
         [](const Scratch& d) {
             EXPECT_EQ(readFile(d / "fest/f.html"), "neu\r\n");
             EXPECT_EQ(folderEntries(d / "fest"), std::vector<std::string>{"f.html"});
         }},
        {"a new file in a folder the user may not write is refused", true,
         [](const Scratch& d) {
             makeFolder(d / "fest");
             return true;
         },
         [](const Scratch& d) { return write(d / "fest/neu.html"); }, "Dateizugriff verweigert",
         [](const Scratch& d) { EXPECT_TRUE(folderEntries(d / "fest").empty()); }},
        {"a symbolic link planted at a page's name is not followed", false,
         [](const Scratch& d) {
             // This action runs as root, whom file permissions would not stop, so the refusal has
             // to come from the link itself.
             makeFolder(d / "web");
             writeFile(d / "draussen.txt", "geheim\r\n");
             writeFile(d / "web/c.html", "alt\r\n");
             // Seen from web, the target is the file one folder up, outside the output folder.
             return ::symlink("../draussen.txt", (d / "web/b.html").c_str()) == 0;
         },
         [](const Scratch& d) {
             Workspace ws = Workspace::startState(d.path());
             // The planted link sits at the page of the second file, so the pages before and after
             // it show how far the run got.
             ws.files = {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"};
             ws.state.FilesRead = true;
             ws.mode = Mode::PerLink;
             ws.state.OutputPath = d / "web/";
             Generate(ws);
             return std::string();
         },
         "Dateizugriff verweigert",
         [](const Scratch& d) {
             EXPECT_EQ(readFile(d / "draussen.txt"), "geheim\r\n");
             EXPECT_TRUE(S_ISLNK(statOf(d / "web/b.html").st_mode));
             // The page written before the refusal stays, while c.html below keeps its old
             // content: the run ends at the link.
             EXPECT_NE(readFile(d / "web/a.html").find("a.mp3"), std::string::npos);
             EXPECT_EQ(readFile(d / "web/c.html"), "alt\r\n");
             EXPECT_TRUE(writerLeftovers(d / "web").empty());
         }},
        {"a folder that cannot be read lists nothing and says so", true,
         [](const Scratch& d) {
             makeFolder(d / "zu");
             writeFile(d / "zu/a.mp3", "");
             // Root keeps the folder and mode 0700 shuts out everyone else, so nobody cannot list
             // it although it holds an MP3 file.
             own(d / "zu", 0, 0700);
             return true;
         },
         [](const Scratch& d) {
             Workspace ws = Workspace::startState(d / "zu");
             const FileListRead r = readFileListChecked(ws);
             // Joins status, error number and file count with bars, since a child can return just
             // one text. 13 is EACCES on Linux and 0 the number of files listed.
             return r.status + "|" + std::to_string(r.folderError) + "|" +
                    std::to_string(ws.files.size());
         },
         "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so names such as own, shared and fest can be used again.
        Scratch dir;
        // The child has to pass through this folder as nobody, which needs the execute bit for
        // others.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        // A scene the file system cannot provide is noted and skipped, not counted as a failure.
        if (!c.setup(dir)) {
            std::printf("[  NOTE    ] %s: not supported by this file system\n", c.name);
            continue;
        }
        // Setup has already run as root and check will too; the change of user ends with the
        // child.
        const ChildOutcome o = runInChild(c.asNobody, [&] { return c.action(dir); });
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.outcome.message, c.message) << o.outcome.path;
        // Without a check the returned text is compared, which fits the unreadable folder:
        // message, error 13 and no files.
        if (c.check)
            c.check(dir);
        else
            EXPECT_EQ(o.result,
                      "Der Ordner konnte nicht gelesen werden (Dateizugriff verweigert).|13|0");
        // Whatever happened, no temporary file is left anywhere in the scratch folder.
        EXPECT_TRUE(writerLeftovers(dir.path()).empty());
    }
}

// A file bind-mounted over another cannot be replaced by a rename: it is written in place.
TEST(UserFiles, BindMountedFileIsWrittenInPlace) {
    Scratch dir;
    writeFile(dir / "quelle.html", "alt\r\n");
    writeFile(dir / "f.html", "");
    if (::mount((dir / "quelle.html").c_str(), (dir / "f.html").c_str(), nullptr, MS_BIND,
                nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here";
    const Outcome o = run([&] { write(dir / "f.html"); });
    // Read before unmounting, because afterwards the name shows the empty file underneath again.
    // The expectations come after the unmount, so a failed one cannot leave the mount behind.
    const std::string seen = readFile(dir / "f.html");
    ::umount2((dir / "f.html").c_str(), MNT_DETACH);
    EXPECT_FALSE(o.threw) << o.message;
    EXPECT_EQ(seen, "neu\r\n");
    // The write went through the mount into the source file, as writing in place must.
    EXPECT_EQ(readFile(dir / "quelle.html"), "neu\r\n");
    EXPECT_TRUE(writerLeftovers(dir.path()).empty());
}

// A new file appears only complete, and never over one that someone else put there
// meanwhile; a writer that gives up removes only its own temporary file.
TEST(UserFiles, NewFileNeverReplacesOneThatAppearedMeanwhile) {
    Scratch dir;
    {
        TextWriter w(dir / "neu.html");
        w.writeLine("von diesem Lauf");
        EXPECT_FALSE(isFile(dir / "neu.html")) << "nothing under the final name before commit";
        // Plays the other run: the name was free when the writer started and is taken before it
        // commits.
        writeFile(dir / "neu.html", "von einem anderen Lauf\r\n");
        const Outcome o = run([&] { w.commit(); });
        // Commit must fail with EEXIST; replacing the file silently would lose the other run's
        // text.
        EXPECT_EQ(o.errorNumber, EEXIST);
    }
    EXPECT_EQ(readFile(dir / "neu.html"), "von einem anderen Lauf\r\n");
    // The inner block has ended, so the writer is destroyed and its temporary file must be gone by
    // now.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"neu.html"});
}
