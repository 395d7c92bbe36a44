// SPDX-License-Identifier: GPL-3.0-or-later
// Per-link pages in a folder others may tamper with: a symbolic link planted at a
// subfolder, or swapped in for one while the run goes, is never followed out of the
// output folder; a replaced file is never readable, not even for a moment, by anyone
// the old file kept out.
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/state.h"
#include "core/textwriter.h"
#include "scratch.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;
using lwtest::folderEntries;
using lwtest::writerLeftovers;

namespace {

// A recursive per-link run over src/ (the files named, below their folders) into out/.
Workspace albumRun(const Scratch& d, const std::vector<std::string>& files) {
    makeFolder(d / "src");
    for (const auto& f : files) {
        const auto slash = f.rfind('/');
        if (slash != std::string::npos && !isFolder(d / ("src/" + f.substr(0, slash))))
            makeFolder(d / ("src/" + f.substr(0, slash)));
        touch(d / ("src/" + f));
    }
    Workspace ws = Workspace::startState(d.path());
    ws.treeFolder = d / "src";
    ws.filter = "*.mp3";
    ws.listing.subfolders = true;
    ReadFileList(ws);
    ws.linkTemplate = "\u00A7\r\n";
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = d / "out/";
    return ws;
}

std::vector<std::string> numbered(const std::string& folder, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%04d.mp3", i);
        names.push_back(folder + "/" + name);
    }
    return names;
}

// The rights a file had when the writer first changed its owner or mode: what it was
// created with. Recorded while `g_created` points somewhere.
std::vector<mode_t>* g_created = nullptr;

void recordCreatedMode(int fd) {
    struct stat st {};
    if (g_created && g_created->empty() && ::fstat(fd, &st) == 0)
        g_created->push_back(st.st_mode & 07777);
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A default ACL (the system's binary form) that gives user kNobody read access to what is
// made in the folder.
std::string defaultAclWithNobody() {
    return aclBytes({{0x01, 6, ~0u},     // owner rw
                     {0x02, 4, kNobody}, // named user r
                     {0x04, 4, ~0u},     // group r
                     {0x10, 4, ~0u},     // mask r
                     {0x20, 4, ~0u}});   // other r
}

std::string attributeNamesOf(const std::string& path) {
    char names[4096];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    std::string all;
    for (ssize_t at = 0; at < n;) {
        const std::string name(names + at);
        all += name + ";";
        at += static_cast<ssize_t>(name.size()) + 1;
    }
    return all;
}

// Sets the process's file mode mask for one scope.
class MaskFor {
public:
    explicit MaskFor(mode_t mask) : old_(::umask(mask)) {}
    ~MaskFor() { ::umask(old_); }
    MaskFor(const MaskFor&) = delete;
    MaskFor& operator=(const MaskFor&) = delete;

private:
    mode_t old_;
};

} // namespace

// The writer's calls to change a new file's owner and mode, seen first by this test.
extern "C" int fchmod(int fd, mode_t mode) {
    recordCreatedMode(fd);
    return static_cast<int>(::syscall(SYS_fchmod, fd, mode));
}
extern "C" int fchown(int fd, uid_t owner, gid_t group) {
    recordCreatedMode(fd);
    return static_cast<int>(::syscall(SYS_fchown, fd, owner, group));
}

TEST(PageFolders, PlantedFolderLinkStopsThatPageAndNothingOutsideIsTouched) {
    struct Case {
        const char* name;
        const char* link; // below out/, pointing at ../elsewhere
    };
    for (const Case c :
         {Case{"a link at the subfolder", "Album"}, Case{"a link one level deeper", "Album/CD1"}}) {
        SCOPED_TRACE(c.name);
        Scratch d;
        Workspace ws = albumRun(d, {"a.mp3", "Album/CD1/b.mp3", "Album/CD1/c.mp3"});
        ASSERT_EQ(ws.files.size(), 3u);
        makeFolder(d / "elsewhere");
        writeFile(d / "elsewhere/b.html", "geheim\r\n");
        makeFolder(d / "out");
        if (std::string(c.link) != "Album")
            makeFolder(d / "out/Album");
        const std::string target =
            std::string(c.link) == "Album" ? "../elsewhere" : "../../elsewhere";
        ASSERT_EQ(::symlink(target.c_str(), (d / ("out/" + std::string(c.link))).c_str()), 0);
        if (std::string(c.link) == "Album") {
            // elsewhere/CD1 would be what the link leads to.
            makeFolder(d / "elsewhere/CD1");
            writeFile(d / "elsewhere/CD1/b.html", "geheim\r\n");
        }

        const Outcome o = run([&] { Generate(ws); });
        EXPECT_EQ(o.errorNumber, ELOOP);
        EXPECT_EQ(o.message, "An Stelle dieses Ordners steht ein symbolischer Link; er wird nicht "
                             "verfolgt und die Seite nicht geschrieben");
        EXPECT_EQ(o.path, d / ("out/" + std::string(c.link)));
        // The page before it is written; nothing beside the link's target changed.
        EXPECT_TRUE(isFile(d / "out/a.html"));
        EXPECT_EQ(readFile(d / "elsewhere/b.html"), "geheim\r\n");
        if (isFolder(d / "elsewhere/CD1")) {
            EXPECT_EQ(folderEntries(d / "elsewhere/CD1"), std::vector<std::string>{"b.html"});
        }
        EXPECT_TRUE(writerLeftovers(d / "out").empty());
    }
}

TEST(PageFolders, FolderSwappedForALinkDuringTheRunSendsNoPageThroughIt) {
    Scratch d;
    Workspace ws = albumRun(d, numbered("Album", 600));
    ASSERT_EQ(ws.files.size(), 600u);
    makeFolder(d / "elsewhere");
    bool swapped = false;
    const auto swap = [&](std::size_t done, std::size_t) {
        if (done == 256 && !swapped) {
            // The subfolder moves away and a link takes its name, as an attacker would.
            EXPECT_EQ(::rename((d / "out/Album").c_str(), (d / "out/Album.alt").c_str()), 0);
            EXPECT_EQ(::symlink("../elsewhere", (d / "out/Album").c_str()), 0);
            swapped = true;
        }
        return true;
    };
    const Outcome o = run([&] { GeneratePerLink(ws, swap); });
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(o.threw) << o.message;
    // Every page went into the folder the run had opened, none through the link.
    EXPECT_TRUE(folderEntries(d / "elsewhere").empty());
    EXPECT_EQ(folderEntries(d / "out/Album.alt").size(), 600u);

    // A second run meets the link and refuses it, naming it.
    const Outcome again = run([&] { GeneratePerLink(ws); });
    EXPECT_EQ(again.errorNumber, ELOOP);
    EXPECT_EQ(again.path, d / "out/Album");
    EXPECT_TRUE(folderEntries(d / "elsewhere").empty());
}

namespace {

// A file replaced by TextWriter, its old owner group and mode, and what the temporary
// file may at most allow while it is written.
struct RightsCase {
    const char* name;
    mode_t mode;
    unsigned group; // the old file's group
    mode_t atMost;  // the temporary file's rights while it is written
};

void checkReplacedFileRights(const std::vector<RightsCase>& cases) {
    for (const RightsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch d;
        writeFile(d / "f.html", "alt\r\n");
        ASSERT_EQ(::chown((d / "f.html").c_str(), ::getuid(), c.group), 0);
        ASSERT_EQ(::chmod((d / "f.html").c_str(), c.mode), 0);
        {
            std::vector<mode_t> created;
            g_created = &created;
            TextWriter w(d / "f.html");
            g_created = nullptr;
            const std::vector<std::string> temps = writerLeftovers(d.path());
            ASSERT_EQ(temps.size(), 1u);
            if (created.empty()) // neither owner nor mode changed since the creation
                created.push_back(modeOf(d / temps[0]));
            EXPECT_EQ(created[0] & ~c.atMost, 0u) << std::oct << created[0];
            w.writeLine("neu");
            w.commit();
        }
        EXPECT_EQ(readFile(d / "f.html"), "neu\r\n");
        EXPECT_EQ(modeOf(d / "f.html"), c.mode);
        struct stat st {};
        ASSERT_EQ(::stat((d / "f.html").c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, c.group);
    }
}

} // namespace

TEST(PageFolders, ReplacedPrivateFileIsNeverReadableByOthers) {
    // The temporary file that replaces a file has, from its creation, no more rights for
    // others than the file it replaces: 0600 stays 0600. The caller's own files.
    const unsigned mine = ::getgid();
    checkReplacedFileRights({{"private file", 0600, mine, 0600},
                             {"group-readable", 0640, mine, 0640},
                             {"readable by all", 0644, mine, 0644}});

    // A per-link page of mode 0600 that changes stays 0600.
    Scratch d;
    Workspace ws = albumRun(d, {"a.mp3"});
    makeFolder(d / "out");
    writeFile(d / "out/a.html", "alt\r\n");
    ASSERT_EQ(::chmod((d / "out/a.html").c_str(), 0600), 0);
    EXPECT_EQ(Generate(ws).written, 1u);
    EXPECT_EQ(modeOf(d / "out/a.html"), 0600u);
    EXPECT_NE(readFile(d / "out/a.html").find("a.mp3"), std::string::npos);
}

TEST(PageFolders, ReplacedFileOfAnotherGroupIsNeverReadableByItsNewGroup) {
    // A group the new file may not keep gets nothing beyond what everyone may have (root:
    // only root makes a file of a group it is not in).
    checkReplacedFileRights(
        {{"another group's file", 0640, kNobody, 0600}, {"readable by all", 0644, kNobody, 0644}});
}

namespace {

// What a new file gets from the folder and the process (mask, a set-group-ID folder, a
// default ACL) never shows on a page that replaces an old one.
struct PageCase {
    const char* name;
    mode_t mask;
    std::function<void(const Scratch&)> setup; // out/a.html exists, the caller's, 0644
    uid_t uid;
    gid_t gid;
    mode_t mode;
    const char* attributes; // names, each followed by ';'
};

void checkReplacedPages(const std::vector<PageCase>& cases) {
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch d;
        Workspace ws = albumRun(d, {"a.mp3"});
        makeFolder(d / "out");
        writeFile(d / "out/a.html", "alt\r\n");
        ASSERT_EQ(::chmod((d / "out/a.html").c_str(), 0644), 0);
        c.setup(d);
        {
            const MaskFor mask(c.mask);
            EXPECT_EQ(Generate(ws).written, 1u);
        }
        EXPECT_NE(readFile(d / "out/a.html").find("a.mp3"), std::string::npos);
        struct stat st {};
        ASSERT_EQ(::lstat((d / "out/a.html").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(attributeNamesOf(d / "out/a.html"), c.attributes);
        EXPECT_TRUE(writerLeftovers(d / "out").empty());
    }
}

} // namespace

TEST(PageFolders, ReplacedPageKeepsOwnerGroupModeAndAttributesWhateverTheFolderGivesANewFile) {
    // The caller's own pages and folders.
    const auto chmodPage = [](mode_t mode) {
        return
            [mode](const Scratch& d) { ASSERT_EQ(::chmod((d / "out/a.html").c_str(), mode), 0); };
    };
    const uid_t me = ::getuid();
    const gid_t mine = ::getgid();
    checkReplacedPages({
        {"a mask that takes the group's and others' rights", 077, chmodPage(0644), me, mine, 0644,
         ""},
        {"a mask that takes more than the old page lacks", 0277, chmodPage(0664), me, mine, 0664,
         ""},
        {"a folder whose default ACL the old page does not have", 022,
         [](const Scratch& d) {
             const std::string acl = defaultAclWithNobody();
             ASSERT_EQ(::setxattr((d / "out").c_str(), "system.posix_acl_default", acl.data(),
                                  acl.size(), 0),
                       0)
                 << "the test folder's file system takes no ACLs";
         },
         me, mine, 0644, ""},
        {"a page with an attribute of its own", 022,
         [](const Scratch& d) {
             ASSERT_EQ(::setxattr((d / "out/a.html").c_str(), "user.linkwerk", "wert", 4, 0), 0)
                 << "the test folder's file system takes no attributes";
         },
         me, mine, 0644, "user.linkwerk;"},
    });
}

TEST(PageFolders, ReplacedPageKeepsOwnerAndGroupOfAnotherUserOrGroup) {
    // Root's run over another user's page, and in a set-group-ID folder of another group.
    checkReplacedPages({
        {"a set-group-ID folder of another group", 022,
         [](const Scratch& d) {
             ASSERT_EQ(::chown((d / "out").c_str(), 0, kNobody), 0);
             ASSERT_EQ(::chmod((d / "out").c_str(), 02755), 0);
         },
         0, 0, 0644, ""},
        {"another user's page", 022,
         [](const Scratch& d) {
             ASSERT_EQ(::chown((d / "out/a.html").c_str(), kNobody, kNobody), 0);
             ASSERT_EQ(::chmod((d / "out/a.html").c_str(), 0640), 0);
         },
         kNobody, kNobody, 0640, ""},
    });
}

TEST(PageFolders, PagesReadForComparingAreAllClosed) {
    // Current pages are read and closed in batches; runs of any length, over pages current,
    // changed and current again, leave no file open.
    Scratch d;
    Workspace ws = albumRun(d, numbered("cd", 100));
    const std::size_t open = folderEntries("/proc/self/fd").size();
    EXPECT_EQ(Generate(ws).written, 100u);
    EXPECT_EQ(Generate(ws).current, 100u);
    writeFile(d / "out/cd/0050.html", "alt\r\n");
    const GenerateResult mixed = Generate(ws);
    EXPECT_EQ(mixed.written, 1u);
    EXPECT_EQ(mixed.current, 99u);
    EXPECT_EQ(folderEntries("/proc/self/fd").size(), open);
}

// New pages stand under their own names while they are written: the one the disk has no
// room for is removed again, the ones before stay complete.
TEST(PageFolders, NewPageThatDoesNotFitIsRemovedAndTheEarlierOnesStayWhole) {
    SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    std::vector<std::string> names;
    for (char c = 'a'; c <= 'p'; ++c)
        names.push_back(std::string(1, c) + ".mp3");
    Workspace ws = Workspace::startState(disk.path());
    std::vector<std::string> items;
    for (const auto& n : names)
        items.push_back("/m/" + n);
    ws.files = FileList(items);
    ws.state.FilesRead = true;
    ws.mode = Mode::PerLink;
    ws.state.OutputPath = disk / "web/";
    ws.header = std::string(6000, 'h'); // every page takes two blocks
    ws.linkTemplate = "\u00A7\r\n";
    ws.footer = "</html>";

    const Outcome o = run([&] { Generate(ws); });
    ASSERT_TRUE(o.threw) << "sixteen pages of 6 KB do not fit on 64 KB";
    EXPECT_EQ(o.errorNumber, ENOSPC);
    const std::vector<std::string> left = folderEntries(disk / "web");
    ASSERT_FALSE(left.empty());
    EXPECT_LT(left.size(), names.size());
    // Exactly the pages of the first items, each complete; the failing one is gone.
    for (std::size_t i = 0; i < left.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(left[i], pageName(names[i]));
        EXPECT_EQ(readFile(disk / ("web/" + left[i])),
                  ws.header + "\r\n" + names[i] + "\r\n</html>\r\n");
    }
    EXPECT_EQ(o.path, disk / ("web/" + pageName(names[left.size()])));
}
