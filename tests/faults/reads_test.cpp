// SPDX-License-Identifier: GPL-3.0-or-later
// Reads that cannot hang or fill the memory: FIFOs, endless devices and huge files end
// in a German message at once; projects that could not be read back are not written.
#include "core/linereader.h"
#include "core/project.h"
#include "core/state.h"
#include "core/templates.h"
#include "scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace lwfault;

namespace {

// The two messages pair with the kinds a read allows: kOnlyFiles is expected for
// ReadableKinds::RegularFiles, kOnlyFilesAndPipes for ReadableKinds::FilesAndPipes.
const char* const kOnlyFiles = "Keine gewöhnliche Datei, nur solche können gelesen werden";
const char* const kOnlyFilesAndPipes =
    "Keine gewöhnliche Datei und keine Pipe, nur solche können gelesen werden";

// Joins the lines with a bar after each one, so "a\r\n" comes back as "a|" and an empty line still
// shows as a lone bar. An IoError is not caught here; runInChild turns it into the outcome the
// tests compare.
std::string readWith(const std::string& path, ReadableKinds kinds,
                     std::size_t limit = kTextFileLimit) {
    LineReader r(path, {}, ReadOptions{kinds, limit});
    std::string lines;
    while (!r.atEnd())
        lines += r.readLine() + "|";
    return lines;
}

} // namespace

// Each case runs in a child process with a time limit: a read that hangs fails the case
// instead of the whole run.
TEST(BoundedReads, FifosDevicesAndHugeFilesEndAtOnce) {
    Scratch dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A sparse file just over the limit: no disk space, but too large to be read.
    {
        const int fd = ::open((dir / "riesig.txt").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // One byte more than the limit is the smallest size that must be refused.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kTextFileLimit) + 1), 0);
        ::close(fd);
    }
    struct Case {
        const char* name;
        std::string path;
        ReadableKinds kinds;
        std::string message;
    };
    // /dev/zero appears under both kinds because the refusal names what would have been accepted.
    // The last message also ties kTextFileLimit to the 512 MB shown to the user.
    const Case cases[] = {
        {"FIFO without a writer, in the window", dir / "fifo", ReadableKinds::RegularFiles,
         kOnlyFiles},
        {"/dev/zero in the window", "/dev/zero", ReadableKinds::RegularFiles, kOnlyFiles},
        {"/dev/zero in batch mode", "/dev/zero", ReadableKinds::FilesAndPipes, kOnlyFilesAndPipes},
        {"file over the limit", dir / "riesig.txt", ReadableKinds::FilesAndPipes,
         "Datei zu groß (mehr als 512 MB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutcome o = runInChild(
            false, [&] { return readWith(c.path, c.kinds); }, 20);
        // An unfinished child leaves the outcome empty, so comparing messages after it would only
        // hide the real cause; ASSERT stops here.
        ASSERT_TRUE(o.finished) << "the read hung or crashed";
        EXPECT_EQ(o.outcome.message, c.message);
        EXPECT_EQ(o.outcome.path, c.path);
    }
}

TEST(BoundedReads, PipesAreReadInBatchModeUpToTheLimit) {
    const ChildOutcome small = runInChild(
        false,
        [] {
            // The pipe is made, filled and closed for writing inside the child. An open write end
            // would keep the reader waiting for more, and the case would run into its time limit.
            int fds[2];
            if (::pipe(fds) != 0)
                return std::string("pipe");
            (void)!::write(fds[1], "a\r\n\xA7\n", 5);
            ::close(fds[1]);
            // LineReader takes a path, so the descriptor is passed by its name under /dev/fd.
            return readWith("/dev/fd/" + std::to_string(fds[0]), ReadableKinds::FilesAndPipes);
        },
        20);
    ASSERT_TRUE(small.finished);
    EXPECT_FALSE(small.outcome.threw) << small.outcome.message;
    // The five bytes hold one line ended by CR LF and one by LF alone. Both endings are dropped,
    // and the byte A7 arrives unchanged. A failed pipe() would give "pipe" and fail here.
    EXPECT_EQ(small.result, "a|\xA7|");

    // A pipe that gives more than the limit: refused, the memory stays bounded by it.
    const ChildOutcome big = runInChild(
        false,
        [] {
            int fds[2];
            if (::pipe(fds) != 0)
                return std::string("pipe");
            // Twice the limit of 4096 used below, yet small enough for a Linux pipe to hold by
            // default, so the write does not block before anyone reads.
            const std::string block(8192, 'x');
            (void)!::write(fds[1], block.data(), block.size());
            ::close(fds[1]);
            return readWith("/dev/fd/" + std::to_string(fds[0]), ReadableKinds::FilesAndPipes,
                            4096);
        },
        20);
    ASSERT_TRUE(big.finished);
    // A small limit is named in bytes, unlike the 512 MB above.
    EXPECT_EQ(big.outcome.message, "Datei zu groß (mehr als 4096 Bytes)");
}

TEST(ProjectValues, LineBreaksAndCtrlZAreRefusedAndNothingIsWritten) {
    Scratch dir;
    writeFile(dir / "alt.prj", "alt\r\n");
    struct Case {
        const char* name;
        std::function<void(Workspace&)> set;
        std::string message;
    };
    const std::string tail = " enthält einen Zeilenumbruch oder Strg+Z und kann nicht im "
                             "Projekt gespeichert werden";
    // Each case spoils one value with a different forbidden character or pair; the message must
    // name that value's line in the project file.
    const Case cases[] = {
        {"folder name with a line feed", [&](Workspace& w) { w.state.SourceDir = dir / "a\nb"; },
         "Zeile 1 (Quellordner)" + tail},
        {"output path with a CR", [](Workspace& w) { w.state.OutputPath = "/x\r/index.html"; },
         "Zeile 2 (Ausgabeziel)" + tail},
        {"template file with Ctrl-Z", [](Workspace& w) { w.state.LinkFile = "/t/\x1A.txt"; },
         "Zeile 4 (Datei der Link-Vorlage)" + tail},
        {"home address with CR LF", [](Workspace& w) { w.homeUrl = "http://x/\r\n"; },
         "Zeile 6 (Home URL)" + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start state per case keeps the bad value of one case out of the next.
        Workspace ws = Workspace::startState(dir.path());
        c.set(ws);
        // The first target does not exist and the second does, so a refusal must neither create a
        // file nor touch an old one.
        for (const char* target : {"neu.prj", "alt.prj"}) {
            const Outcome o = run([&] { SaveProject(ws, dir / target); });
            EXPECT_EQ(o.message, c.message);
            // The path reported is the project file, not the value that was refused.
            EXPECT_EQ(o.path, dir / target);
        }
        EXPECT_EQ(readFile(dir / "alt.prj"), "alt\r\n");
        // The exact listing would also reveal a temporary file left behind.
        EXPECT_EQ(lwtest::folderEntries(dir.path()), std::vector<std::string>{"alt.prj"});
    }
}
