// SPDX-License-Identifier: GPL-3.0-or-later
// A disk that is full or read-only: the write ends in "Kein Platz auf dem Gerät" or "Dateizugriff
// verweigert", the file that was at the target is intact and no temporary file is left.
#include "core/generator.h"
#include "core/project.h"
#include "core/state.h"
#include "core/templates.h"
#include "core/textwriter.h"
#include "scratch.h"

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;

namespace {

// Each test makes a write fail and then checks two things: the error that was reported and what is
// left on the disk. The write goes through run, which turns an exception into an Outcome with its
// message, error number and path. The first test writes to /dev/full, the others to a SmallDisk of
// 64 KB, and those skip where it cannot be mounted. Generation gets its Workspace from readList,
// which sets the list and FilesRead by hand, so no folder is scanned.
Workspace readList(const std::string& folder, std::vector<std::string> names) {
    Workspace ws = Workspace::startState(folder);
    for (auto& n : names)
        n = "/musik/" + n;
    ws.files = std::move(names);
    ws.state.FilesRead = true;
    return ws;
}

// A path that cannot be read counts as no device, so a removed /dev/full fails the check just as a
// replaced one does.
bool isCharDevice(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

} // namespace

// Linux lets /dev/full be opened as usual and answers a write with ENOSPC, number 28, so the
// failure comes after the open.
TEST(DiskFull, DevFullEndsInIoError28ForEveryWriter) {
    const Workspace ws = [] {
        Workspace w = readList("/tmp", {"a.mp3", "b.mp3"});
        w.state.OutputPath = "/dev/full";
        return w;
    }();
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"one-file generation", [&] { Generate(ws); }},
        {"template save", [] { writeTemplateFile("/dev/full", "", "<html>\r\n<body>\r\n"); }},
        {"project save", [&] { SaveProject(ws, "/dev/full"); }},
        {"a write larger than any buffer",
         [] {
             // Constructor, write and commit are all inside the case, so the test does not care
             // which of them reports the full device. 4 << 20 is 4,194,304 bytes.
             TextWriter w("/dev/full");
             w.write(std::string(4 << 20, 'x'));
             w.commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c.write);
        EXPECT_TRUE(o.threw);
        EXPECT_EQ(o.errorNumber, ENOSPC);
        EXPECT_EQ(o.message, "Kein Platz auf dem Gerät");
        EXPECT_EQ(o.path, "/dev/full");
        // Renaming a finished temporary file over the target would leave a regular file here,
        // which S_ISCHR turns down.
        EXPECT_TRUE(isCharDevice("/dev/full")) << "the device is written in place, never replaced";
    }
}

TEST(DiskFull, OneFileGenerationKeepsThePreviousPage) {
    SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string old = "<html>alte Seite</html>\r\n";
    writeFile(disk / "index.html", old);

    Workspace ws = readList(disk.path(), {"a.mp3", "b.mp3"});
    ws.state.OutputPath = disk / "index.html";
    // 204,800 + 2 bytes against the disk's 65,536: the header alone fails, whatever the links add.
    ws.header = std::string(200 * 1024, 'h') + "\r\n"; // more than the disk holds

    const Outcome o = run([&] { Generate(ws); });
    EXPECT_TRUE(o.threw);
    EXPECT_EQ(o.message, "Kein Platz auf dem Gerät");
    EXPECT_EQ(o.path, disk / "index.html");
    EXPECT_EQ(readFile(disk / "index.html"), old);
    // The whole listing is compared, so a leftover temporary file shows up as an extra entry.
    EXPECT_EQ(lwtest::folderEntries(disk.path()), std::vector<std::string>{"index.html"});

    // A target that did not exist before does not exist after the failure either.
    ws.state.OutputPath = disk / "neu.html";
    EXPECT_EQ(run([&] { Generate(ws); }).message, "Kein Platz auf dem Gerät");
    EXPECT_EQ(lwtest::folderEntries(disk.path()), std::vector<std::string>{"index.html"});

    // The room the failed writes took is free again: a page that fits is written.
    ws.state.OutputPath = disk / "index.html";
    ws.header = "<body>\r\n";
    ws.linkTemplate = "\u00A7\r\n";
    ws.footer = "</body>\r\n";
    EXPECT_FALSE(run([&] { Generate(ws); }).threw);
    // Header and footer each get one more CR LF after their own, the link lines do not. The
    // section sign becomes the bare file name, without /musik/.
    EXPECT_EQ(readFile(disk / "index.html"), "<body>\r\n\r\na.mp3\r\nb.mp3\r\n</body>\r\n\r\n");
}

TEST(DiskFull, PerLinkGenerationStopsWithEarlierPagesCompleteAndLaterOnesUntouched) {
    SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::vector<std::string> names = {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3",
                                            "f.mp3", "g.mp3", "h.mp3", "i.mp3", "j.mp3"};
    makeFolder(disk / "web");
    for (const auto& n : names)
        writeFile(disk / ("web/" + pageName(n)), "alt\r\n");

    Workspace ws = readList(disk.path(), names);
    ws.mode = Mode::PerLink;
    // In per-link mode the output path names a folder, and each item's page goes into it under
    // pageName.
    ws.state.OutputPath = disk / "web/";
    // A page is 6000 + 2 + 7 + 9 = 6018 bytes. With 4 KB blocks, ten pages need 20 blocks and the
    // disk has 16, so the run must fail before the last page.
    ws.header = std::string(6000, 'h'); // every page takes two blocks
    ws.linkTemplate = "\u00A7\r\n";
    ws.footer = "</html>";

    const Outcome o = run([&] { Generate(ws); });
    ASSERT_TRUE(o.threw) << "ten pages of 6 KB do not fit on 64 KB with the old pages";
    EXPECT_EQ(o.message, "Kein Platz auf dem Gerät");

    // Pages before the failing one are new and complete, the rest still hold the old text.
    std::size_t k = 0;
    // k counts the leading pages that no longer hold the old text. If a, b and c were written, k
    // is 3 and the error must name the page of d.mp3.
    while (k < names.size() && readFile(disk / ("web/" + pageName(names[k]))) != "alt\r\n")
        ++k;
    EXPECT_LT(k, names.size());
    EXPECT_EQ(o.path, disk / ("web/" + pageName(names[k])));
    // The failing page, i == k, belongs to the untouched group: its old text must survive the
    // attempt.
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string page = readFile(disk / ("web/" + pageName(names[i])));
        if (i < k)
            EXPECT_EQ(page, ws.header + "\r\n" + names[i] + "\r\n</html>\r\n");
        else
            EXPECT_EQ(page, "alt\r\n");
    }
    EXPECT_EQ(lwtest::folderEntries(disk / "web").size(), names.size())
        << "no temporary file is left";
}

TEST(DiskFull, TemplateAndProjectSavesKeepTheOldFile) {
    SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    writeFile(disk / "kopf.txt", "<html>\r\n");
    // Seven lines in the order LoadProject takes them: source folder, output path, three template
    // files (empty here), home address and mode.
    writeFile(disk / "web.prj", "/alt\r\n/alt/index.html\r\n\r\n\r\n\r\nhome\r\n1\r\n");
    // Filled only after both old files are in place, as they would find no room later. The filler
    // is the "fuellung" in the listing below.
    disk.fill();

    Workspace ws = Workspace::startState(disk.path());
    const Outcome t = run([&] { writeTemplateFile(disk / "kopf.txt", "", ws.header); });
    EXPECT_EQ(t.message, "Kein Platz auf dem Gerät");
    EXPECT_EQ(readFile(disk / "kopf.txt"), "<html>\r\n");

    const Outcome p = run([&] { SaveProject(ws, disk / "web.prj"); });
    EXPECT_EQ(p.message, "Kein Platz auf dem Gerät");
    EXPECT_EQ(readFile(disk / "web.prj"), "/alt\r\n/alt/index.html\r\n\r\n\r\n\r\nhome\r\n1\r\n");

    EXPECT_EQ(lwtest::folderEntries(disk.path()),
              (std::vector<std::string>{"fuellung", "kopf.txt", "web.prj"}));
}

TEST(DiskFull, ReadOnlyDiskRefusesWritesAndStillReads) {
    SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    writeFile(disk / "index.html", "alt\r\n");
    writeFile(disk / "kopf.txt", "<html>\r\n");
    // The files above have to be written before this. On a disk still writable the cases below
    // would overwrite them, so the test stops if the switch fails.
    ASSERT_TRUE(disk.makeReadOnly());

    Workspace ws = readList(disk.path(), {"a.mp3"});
    ws.state.OutputPath = disk / "index.html";
    struct Case {
        const char* name;
        std::function<void()> write;
        // Every case has its own target, so the expected path travels with it. Two targets exist
        // already, while neu.prj would have to be created.
        std::string path;
    };
    const Case cases[] = {
        {"one-file generation", [&] { Generate(ws); }, disk / "index.html"},
        {"template save", [&] { writeTemplateFile(disk / "kopf.txt", "", "x\r\n"); },
         disk / "kopf.txt"},
        {"project save", [&] { SaveProject(ws, disk / "neu.prj"); }, disk / "neu.prj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c.write);
        EXPECT_EQ(o.errorNumber, EROFS);
        EXPECT_EQ(o.message, "Dateizugriff verweigert");
        EXPECT_EQ(o.path, c.path);
    }
    EXPECT_EQ(readFile(disk / "index.html"), "alt\r\n");
    // Reading goes through the program's own template reader, not just the test helper, to show
    // that loading works on a read-only disk.
    EXPECT_EQ(readTemplateFile(disk / "kopf.txt", ""), "<html>\r\n");
    EXPECT_EQ(lwtest::folderEntries(disk.path()),
              (std::vector<std::string>{"index.html", "kopf.txt"}));
}

// A file written in place (here: hard-linked, so a new file would split it from its
// other name) gets its old contents back when the disk fills up half way.
TEST(DiskFull, FileWrittenInPlaceGetsItsOldContentsBack) {
    SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string old = "<html>alte Seite</html>\r\n";
    writeFile(disk / "index.html", old);
    // Both names now lead to one inode, so the old text has to come back in that same file.
    ASSERT_EQ(::link((disk / "index.html").c_str(), (disk / "auch.html").c_str()), 0);
    disk.fill();

    TextWriter w(disk / "index.html");
    w.write(std::string(100 * 1024, 'n')); // collected outside the full disk
    // Only commit runs inside run: an exception from the constructor or from write is not expected
    // and would fail the test.
    const Outcome o = run([&] { w.commit(); });
    EXPECT_EQ(o.message, "Kein Platz auf dem Gerät");
    EXPECT_EQ(readFile(disk / "index.html"), old);
    // Checked under the second name too: had index.html become a new file, the two could differ.
    EXPECT_EQ(readFile(disk / "auch.html"), old);
    EXPECT_EQ(lwtest::folderEntries(disk.path()),
              (std::vector<std::string>{"auch.html", "fuellung", "index.html"}));
}
