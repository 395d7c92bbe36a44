// SPDX-License-Identifier: GPL-3.0-or-later
// "Einlesen": which entries of a folder are listed, how names match, and the order.
#include "core/folderscan.h"
#include "core/paths.h"
#include "core/state.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using linkwerk::FindFilesToList;
using linkwerk::ReadFileList;
using linkwerk::Workspace;
using lwtest::TestDir;
using lwtest::writeFile;
using Lines = std::vector<std::string>;

namespace {

// Reads `filter` in `folder` the way the command does.
struct Read {
    Lines files;
    std::int32_t count;
    std::string status;
};

// Each call starts from a fresh workspace, so no list or count carries over from an earlier read.
// The two expectations run for every test that reads through here: FilesRead is set and FoundCount
// equals the list's size, also when nothing matches.
Read readList(const std::string& folder, const std::string& filter) {
    Workspace ws = Workspace::startState(folder);
    ws.filter = filter;
    const std::string status = ReadFileList(ws);
    EXPECT_TRUE(ws.state.FilesRead);
    EXPECT_EQ(static_cast<std::size_t>(ws.state.FoundCount), ws.files.size());
    return {ws.files.paths(), ws.state.FoundCount, status};
}

// Puts one '/' between folder and name, so the folder must come without a trailing slash. A name
// may itself lead through a subfolder, as "sub/a.txt" does.
Lines prefixed(const std::string& folder, const Lines& names) {
    Lines out;
    for (const auto& n : names)
        out.push_back(folder + "/" + n);
    return out;
}

// Returns void because ASSERT_* may only be used in a void function. A failed ASSERT leaves this
// helper alone; the calling test goes on.
void makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, because the copy below takes path.size() + 1 bytes: the path and its
    // terminating zero.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Binding is what creates the entry in the folder. Nothing listens on the socket, as the test
    // needs only a directory entry of that kind.
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd); // the socket file stays until the folder is removed
}

} // namespace

// Matching goes by characters and ignores case beyond ASCII too, and a pattern must cover the
// whole name. Two rules are special: "*.*" also takes names without a dot, and "x.*" takes "x" but
// not "xy".
TEST(Wildcard, Matching) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.mp3", "lied.mp3", true},
        {"*.mp3", "LIED.MP3", true},
        {"*.MP3", "lied.mp3", true},
        {"*.mp3", "lied.mp3.bak", false},
        {"*.mp3", "mp3", false},
        {"*.*", "README", true},
        {"*.*", "a.b", true},
        {"*.*", ".hidden", true},
        {"*", "anything", true},
        {"x.*", "x", true},
        {"x.*", "xy", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},
        {"a?c", "aäc", true},
        {"a?c", "a日c", true},
        {"a??c", "aäc", false},
        {"ä*.mp3", "ÄRGER.MP3", true},
        {"Ä*", "ärger", true},
        {"Š*", "ša", true},
        {"Ж?", "жx", true},
        {"ß*", "SS", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYcZ", false},
        {"*ab", "aab", true},
        {"lied.mp3", "lied.mp3", true},
        {"lied.mp3", "lied.mp", false},
        // a star and plain ASCII: decided by the name's last bytes, whatever comes before
        {"*.mp3", "Grüße.MP3", true},
        {"*.mp3", "ä", false},
        {"*.mp3", ".mp3", true},
        {"*.mp3", "lied.mpä", false},
        {"*ä", "lied.Ä", true},
        {"*.?p3", "x.äp3", true},
        {"*.mp3", "\xFFlied.mp3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(linkwerk::wildcardMatch(c.pattern, c.name), c.match);
    }
}

// Apart from other.txt the names all end in ".mp3", so for them the kind of entry alone decides. A
// link is judged by what it leads to, and a leading dot does not hide a file.
TEST(FileList, TakesRegularFilesAndLinksToThemOnly) {
    TestDir dir;
    writeFile(dir / "a.mp3", "a");
    writeFile(dir / ".hidden.mp3", "h");
    writeFile(dir / "other.txt", "o");
    lwtest::makeFolder(dir / "x.mp3");
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0644), 0);
    makeSocket(dir / "sock.mp3");
    ASSERT_EQ(::symlink((dir / "x.mp3").c_str(), (dir / "tofolder.mp3").c_str()), 0);
    // The relative target is resolved from the folder that holds the link, so it reaches the a.mp3
    // beside it.
    ASSERT_EQ(::symlink("a.mp3", (dir / "tofile.mp3").c_str()), 0);
    // /dev/null is a character device, so this link leads to something that is not a regular file
    // and must be left out.
    ASSERT_EQ(::symlink("/dev/null", (dir / "todevice.mp3").c_str()), 0);

    const Read r = readList(dir.path(), "*.mp3");
    EXPECT_EQ(r.files, prefixed(dir.path(), {".hidden.mp3", "a.mp3", "tofile.mp3"}));
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.status, "3 Datei(en) gefunden!");
}

TEST(FileList, OrderIsCaseInsensitiveTiesByBytes) {
    TestDir dir;
    // Needs a file system that tells case apart, since "a.txt" and "A.txt" must both exist. The
    // names are written out of order so that the sorting has work to do.
    const Lines onDisk = {"b.txt", "C.txt",  "a.txt", "ä.txt", "ab.txt",
                          "A.txt", "_x.txt", "Ä.txt", "B.TXT", "C.TXT.txt"};
    for (const auto& n : onDisk)
        writeFile(dir / n, n);
    const Read r = readList(dir.path(), "*.txt");
    // "_x.txt" comes first because '_' (0x5F) lies before 'a' (0x61); folding to upper case would
    // put it after "C". "A.txt" and "a.txt" are equal without case, so the byte 0x41 goes before
    // 0x61. "C.txt" precedes "C.TXT.txt" as the shorter of two names with the same start.
    EXPECT_EQ(r.files, prefixed(dir.path(), {"_x.txt", "A.txt", "a.txt", "ab.txt", "B.TXT", "b.txt",
                                             "C.txt", "C.TXT.txt", "Ä.txt", "ä.txt"}));
    EXPECT_EQ(r.status, "10 Datei(en) gefunden!");
}

TEST(FileList, NamesCrossFromUtf8AndMatchWithoutCase) {
    TestDir dir;
    writeFile(dir / "ÄRGER.MP3", "1");
    writeFile(dir / "ärger.mp3", "2");
    writeFile(dir / "Ärger.txt", "3");
    writeFile(dir / "aerger.mp3", "4");
    writeFile(dir / "aäc", "5");
    writeFile(dir / "abbc", "6");
    writeFile(dir / "pfeil→.mp3", "7");

    // "Ärger.txt" fails on its extension, and "aerger.mp3" fails because ä is not taken as "ae".
    EXPECT_EQ(readList(dir.path(), "ä*.mp3").files,
              prefixed(dir.path(), {"ÄRGER.MP3", "ärger.mp3"}));
    // '?' stands for one character, also one that takes two bytes on disk.
    EXPECT_EQ(readList(dir.path(), "a?c").files, prefixed(dir.path(), {"aäc"}));
    // A name outside Windows-1252 is listed as it is.
    EXPECT_EQ(readList(dir.path(), "pfeil*").files, prefixed(dir.path(), {"pfeil→.mp3"}));
}

TEST(FileList, StarDotStarMatchesNamesWithoutDot) {
    TestDir dir;
    writeFile(dir / "README", "r");
    writeFile(dir / "a.b", "a");
    writeFile(dir / ".profile", "p");
    const Read r = readList(dir.path(), "*.*");
    EXPECT_EQ(r.files, prefixed(dir.path(), {".profile", "a.b", "README"}));
}

TEST(FileList, QuestionMarkMatchesExactlyOneCharacter) {
    TestDir dir;
    for (const char* n : {"1.txt", "12.txt", ".txt", "x.txt"})
        writeFile(dir / n, "");
    EXPECT_EQ(readList(dir.path(), "?.txt").files, prefixed(dir.path(), {"1.txt", "x.txt"}));
    EXPECT_EQ(readList(dir.path(), "??.txt").files, prefixed(dir.path(), {"12.txt"}));
}

TEST(FileList, PatternWithSubfolderListsThatFolder) {
    TestDir dir;
    lwtest::makeFolder(dir / "sub");
    writeFile(dir / "top.txt", "");
    writeFile(dir / "sub/a.txt", "");
    writeFile(dir / "sub/b.txt", "");
    // The folder part of the filter is looked up below the tree folder, and the paths found keep
    // it.
    const Read r = readList(dir.path(), "sub/*.txt");
    EXPECT_EQ(r.files, prefixed(dir.path(), {"sub/a.txt", "sub/b.txt"}));
    // Not recursive: the folder's own pattern does not reach into sub/.
    EXPECT_EQ(readList(dir.path(), "*.txt").files, prefixed(dir.path(), {"top.txt"}));
}

TEST(FileList, PatternWithoutFolderListsRelativeNames) {
    TestDir dir;
    writeFile(dir / "a.mp3", "");
    std::vector<std::string> list;
    std::int32_t count = 0;
    // The last argument says where to look when the pattern has no folder part. It does not appear
    // in the entries, which stay bare names.
    linkwerk::FindFilesToList("*.mp3", list, count, dir.path());
    EXPECT_EQ(list, (std::vector<std::string>{"a.mp3"}));
    EXPECT_EQ(count, 1);
}

TEST(FileList, TreeFolderWithTrailingSlashGetsNoSecondOne) {
    TestDir dir;
    writeFile(dir / "a.mp3", "");
    EXPECT_EQ(readList(dir.path() + "/", "*.mp3").files, prefixed(dir.path(), {"a.mp3"}));
}

// The root needs its own test because appending a '/' to "/" without a check would give paths such
// as "//name".
TEST(FileList, RootFolderGivesSingleSlash) {
    EXPECT_EQ(linkwerk::paths::withTrailingSlash("/"), "/");
    // What lies in the root differs between machines, so the expected number is counted here.
    // is_regular_file() follows links, as the listing does, and with the error code an entry that
    // cannot be examined counts as not regular instead of throwing.
    std::size_t regularInRoot = 0;
    for (const auto& e : std::filesystem::directory_iterator("/")) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(e.path(), ec))
            ++regularInRoot;
    }
    const Read r = readList("/", "*");
    EXPECT_EQ(r.files.size(), regularInRoot);
    for (const auto& f : r.files) {
        SCOPED_TRACE(f);
        // The shortest possible path is "/" and one character; without this check f[1] below could
        // be read past the name.
        ASSERT_GE(f.size(), 2u);
        EXPECT_EQ(f[0], '/');
        EXPECT_NE(f[1], '/');
        EXPECT_EQ(f.find('/', 1), std::string::npos);
    }
    const Read none = readList("/", "no-such-file-*.linkwerk");
    EXPECT_TRUE(none.files.empty());
    EXPECT_EQ(none.status, "0 Datei(en) gefunden!");
}

TEST(FileList, ReadingTwiceGivesTheSameList) {
    TestDir dir;
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3"})
        writeFile(dir / n, "");
    Workspace ws = Workspace::startState(dir.path());
    const std::string first = ReadFileList(ws);
    const Lines firstList = ws.files.paths();
    const std::string second = ReadFileList(ws);
    // The second read replaces the list instead of adding to it: three entries and a count of 3,
    // not six.
    EXPECT_EQ(ws.files.paths(), firstList);
    EXPECT_EQ(ws.files.paths(), prefixed(dir.path(), {"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(ws.state.FoundCount, 3);
    EXPECT_EQ(first, "3 Datei(en) gefunden!");
    EXPECT_EQ(second, first);
}

TEST(FileList, NothingFoundStillCountsAsRead) {
    TestDir dir;
    writeFile(dir / "a.mp3", "");
    writeFile(dir / "plain", "");
    struct Case {
        const char* name;
        std::string folder;
        std::string filter;
    };
    const Case cases[] = {
        {"empty filter", dir.path(), ""},
        {"no match", dir.path(), "*.wav"},
        {"folder does not exist", dir / "missing", "*.mp3"},
        {"folder is a regular file", dir / "plain", "*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The workspace starts in a folder that exists; the case's folder is set afterwards, so a
        // missing folder or a file meets the read itself.
        Workspace ws = Workspace::startState(dir.path());
        ws.treeFolder = c.folder;
        ws.filter = c.filter;
        // The old entry and the count of 7 show that a read clears both, even when it finds
        // nothing or cannot open the folder.
        ws.files = {"stale entry"};
        ws.state.FoundCount = 7;
        EXPECT_EQ(ReadFileList(ws), "0 Datei(en) gefunden!");
        EXPECT_TRUE(ws.files.empty());
        EXPECT_EQ(ws.state.FoundCount, 0);
        EXPECT_TRUE(ws.state.FilesRead);
    }
}

TEST(FileList, ReadsTheTreeFolderNotSourceDir) {
    TestDir dir;
    lwtest::makeFolder(dir / "tree");
    writeFile(dir / "tree/t.mp3", "");
    // Matches the filter as well and lies in the folder the workspace started in, so it would show
    // up if that folder were read.
    writeFile(dir / "s.mp3", "");
    Workspace ws = Workspace::startState(dir.path());
    ws.treeFolder = dir / "tree";
    ReadFileList(ws);
    EXPECT_EQ(ws.files.paths(), prefixed(dir.path(), {"tree/t.mp3"}));
}

TEST(FileList, FindFilesToListAppendsAndCounts) {
    TestDir dir;
    writeFile(dir / "x.txt", "");
    writeFile(dir / "y.txt", "");
    // The list holds one entry while the count says 5, so the result tells adding from recounting:
    // 5 + 2 = 7, where the list's size would be 3.
    Lines list = {"kept"};
    std::int32_t count = 5;
    EXPECT_TRUE(FindFilesToList(dir / "*.txt", list, count));
    EXPECT_EQ(list, (Lines{"kept", dir / "x.txt", dir / "y.txt"}));
    EXPECT_EQ(count, 7);
}

TEST(FileList, CancelledReadLeavesAnEmptyList) {
    TestDir dir;
    // The list must be long enough for the read to call back; 1500 files reach that point.
    for (int i = 0; i < 1500; ++i)
        writeFile(dir / ("f" + std::to_string(i) + ".mp3"), "");
    Workspace ws = Workspace::startState(dir.path());
    ws.files = {"stale entry"};
    bool asked = false;
    // Returning false stops the read. What was gathered so far is dropped together with the old
    // entry, yet the folder still counts as read.
    const std::string status = ReadFileList(ws, [&](std::size_t, std::size_t) {
        asked = true;
        return false;
    });
    EXPECT_TRUE(asked) << "a long read offers to stop";
    EXPECT_TRUE(ws.files.empty());
    EXPECT_EQ(ws.state.FoundCount, 0);
    EXPECT_TRUE(ws.state.FilesRead);
    EXPECT_EQ(status, "0 Datei(en) gefunden!");

    // The same folder read without a callback gives all 1500, so the empty list above came from
    // the stop and not from the files.
    EXPECT_EQ(readList(dir.path(), "*.mp3").count, 1500);
}
