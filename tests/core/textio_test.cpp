// SPDX-License-Identifier: GPL-3.0-or-later
// Text files: the line rules for reading, CR LF and atomic replacement for writing.
#include "core/editortext.h"
#include "core/ioerror.h"
#include "core/linereader.h"
#include "core/textwriter.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

using linkwerk::IoError;
using linkwerk::LineReader;
using linkwerk::readAllLines;
using linkwerk::TextWriter;
using lwtest::readFile;
using lwtest::TestDir;
using lwtest::writeFile;
using lwtest::writerLeftovers;
using Lines = std::vector<std::string>;

namespace {

// One table of byte strings and their lines drives the reader from memory, from a file and as
// editor text, so the three ways must agree. The write tests follow TextWriter through its order
// of construct, write and commit: until commit the target keeps its old content, and a writer that
// fails or is dropped earlier must leave no temporary file. Failures are judged by the IoError's
// number, message and path. The closing test covers editorLines and editorText, whose idea of a
// line break is narrower than the reader's.
struct LineCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

// Built on the first call and then shared by reference; a test that wants more cases has to copy
// the table.
const std::vector<LineCase>& lineCases() {
    // The length is given because the seventh of the eight bytes is NUL, where a string made from
    // the bare pointer would stop.
    static const std::string withNul("\xA7\xFC\xDF\x80\x81\t\0x", 8);
    // LF ends a line, CR is dropped wherever it stands, and Ctrl-Z (0x1A) ends the file. In the
    // first Ctrl-Z case "b" still counts as a last line without line end, giving {"a", "b"}; when
    // Ctrl-Z comes right after a line end, no empty line is added.
    static const std::vector<LineCase> cases = {
        {"LF", "a\nb\n", {"a", "b"}},
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF and CR LF mixed", "a\nb\r\nc\n", {"a", "b", "c"}},
        {"lone CR in the middle is dropped", "ab\rc\r\nd\n", {"abc", "d"}},
        {"CR before CR LF is dropped", "a\r\r\nb\n", {"a", "b"}},
        {"last line without line end", "a\r\nlast", {"a", "last"}},
        {"only line without line end", "only", {"only"}},
        {"empty file", "", {}},
        {"two empty lines", "\r\n\r\n", {"", ""}},
        {"one LF", "\n", {""}},
        {"Ctrl-Z ends the file, bytes after it ignored",
         "a\r\nb\x1A"
         "c\r\nd\r\n",
         {"a", "b"}},
        {"Ctrl-Z as first byte",
         "\x1A"
         "abc\r\n",
         {}},
        {"Ctrl-Z right after a line end", "a\r\n\x1A\r\nb", {"a"}},
        {"bytes kept as they are", withNul + "\r\n", {withNul}},
        {"line over 4096 characters read whole",
         std::string(5000, 'x') + "\r\ny",
         {std::string(5000, 'x'), "y"}},
        {"line longer than the read buffer",
         std::string(70000, 'z') + "\n",
         {std::string(70000, 'z')}},
    };
    return cases;
}

// atEnd() has to be asked before each read: readLine() at the end returns an empty string, which
// looks just like an empty line. This is what keeps "" (no lines) apart from "\n" (one empty
// line).
Lines readAll(LineReader reader) {
    Lines lines;
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

// Runs a whole write and returns the error it raised, if any.
std::optional<IoError> tryWrite(const std::string& path, std::string_view line,
                                std::string_view currentDir = {}) {
    // Constructor, write and commit may each raise the error, so all three stand in one block. The
    // writer is destroyed before the handler runs; when the caller gets the error, its cleaning up
    // is over and the folder can be inspected.
    try {
        TextWriter w(path, currentDir);
        w.writeLine(line);
        w.commit();
    } catch (const IoError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

TEST(TextFileRead, LinesFromBytes) {
    for (const auto& c : lineCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(LineReader::fromBytes(c.bytes)), c.lines);
    }
}

TEST(TextFileRead, LinesFromFile) {
    TestDir dir;
    for (const auto& c : lineCases()) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "t.txt", c.bytes);
        EXPECT_EQ(readAllLines(dir / "t.txt"), c.lines);
    }
}

// The editor text made in the reader's own buffer is the lines joined as editorText()
// joins them, for every case of the table and a few the table does not need.
TEST(TextFileRead, EditorTextIsTheLinesEachFollowedByCrLf) {
    // A copy, so that the added cases stay out of the shared table.
    std::vector<LineCase> cases = lineCases();
    // The CR is dropped, yet a byte stood before the end of the file, so there is one empty line
    // and the editor text is "\r\n".
    cases.push_back({"lone CR", "\r", {""}});
    cases.push_back({"CR after the last LF", "a\n\r", {"a", ""}});
    // The worst case for growing in place: 1000 bytes of LF become 2000 bytes of CR LF.
    cases.push_back({"line breaks only", std::string(1000, '\n'), Lines(1000, "")});
    cases.push_back({"CR LF only", "\r\n\r\n\r\n", {"", "", ""}});
    TestDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineReader::fromBytes(c.bytes).takeEditorText(), linkwerk::editorText(c.lines));
        writeFile(dir / "t.txt", c.bytes);
        EXPECT_EQ(linkwerk::readEditorText(dir / "t.txt"), linkwerk::editorText(c.lines));
    }
    // After lines read one by one, the rest.
    LineReader r = LineReader::fromBytes("a\nb\r\nc");
    EXPECT_EQ(r.readLine(), "a");
    // Only what readLine() left over: "b\r\nc", with the missing line end added after "c".
    EXPECT_EQ(r.takeEditorText(), "b\r\nc\r\n");
    EXPECT_TRUE(r.atEnd());
}

TEST(TextFileRead, ReadingAtTheEndYieldsEmptyLines) {
    LineReader r = LineReader::fromBytes("a");
    EXPECT_FALSE(r.atEnd());
    EXPECT_EQ(r.readLine(), "a");
    EXPECT_TRUE(r.atEnd());
    // Reading past the end is no error and changes nothing: it can be repeated, and atEnd() stays
    // true.
    EXPECT_EQ(r.readLine(), "");
    EXPECT_EQ(r.readLine(), "");
    EXPECT_TRUE(r.atEnd());

    LineReader empty = LineReader::fromBytes("");
    EXPECT_TRUE(empty.atEnd());
    EXPECT_EQ(empty.readLine(), "");
}

TEST(TextFileRead, AtEndIsTrueBeforeCtrlZ) {
    LineReader r = LineReader::fromBytes("x\r\n\x1A"
                                         "yz\r\n");
    EXPECT_EQ(r.readLine(), "x");
    // Five bytes, from Ctrl-Z on, are still unread, but they do not count as content.
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.readLine(), "");
}

TEST(TextFileRead, RelativePathIsTakenAgainstCurrentFolder) {
    TestDir dir;
    lwtest::makeFolder(dir / "sub");
    writeFile(dir / "sub/rel.txt", "one\r\ntwo\r\n");
    // The parentheses around Lines{...} are needed: the macro would otherwise split its arguments
    // at the comma inside the braces.
    EXPECT_EQ(readAllLines("sub/rel.txt", dir.path()), (Lines{"one", "two"}));
    LineReader r("rel.txt", dir / "sub");
    EXPECT_EQ(r.readLine(), "one");
}

TEST(TextFileRead, FailuresRaiseIoError) {
    TestDir dir;
    lwtest::makeFolder(dir / "sub");
    writeFile(dir / "file", "x");
    struct Case {
        const char* name;
        std::string path;
        std::string currentDir;
        // A negative value means that the number is not checked, as for the empty path, which is
        // judged by message and path alone.
        int errorNumber;
        const char* message;
        std::string shownPath; // the path the error box names
    };
    // A missing file and a missing folder share ENOENT, so only the message tells them apart. For
    // relative paths the error names the joined path: "sub/missing.txt" is shown with the test
    // folder in front.
    const Case cases[] = {
        {"missing file in an existing folder", dir / "missing.txt", "", ENOENT,
         "Datei nicht gefunden", dir / "missing.txt"},
        {"missing folder", dir / "nodir/x.txt", "", ENOENT, "Ordner nicht gefunden",
         dir / "nodir/x.txt"},
        // The folder test looks at the program's current folder, not the process's.
        {"relative, missing file in an existing folder", "sub/missing.txt", dir.path(), ENOENT,
         "Datei nicht gefunden", dir / "sub/missing.txt"},
        {"relative, missing folder", "nodir/x.txt", dir / "sub", ENOENT, "Ordner nicht gefunden",
         dir / "sub/nodir/x.txt"},
        {"folder part is a regular file", dir / "file/x.txt", "", ENOTDIR,
         "Ein Teil des Pfads ist kein Ordner", dir / "file/x.txt"},
        {"a folder read as a file", dir / "sub", "", EISDIR, "Dateizugriff verweigert",
         dir / "sub"},
        {"empty path", "", dir.path(), -1, "Ungültiger Dateiname", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readAllLines(c.path, c.currentDir);
            ADD_FAILURE() << "no IoError";
        } catch (const IoError& e) {
            if (c.errorNumber >= 0) {
                EXPECT_EQ(e.errorNumber(), c.errorNumber);
            }
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.path(), c.shownPath);
        }
    }
}

TEST(TextFileWrite, WriteLineAddsCrLfAndWriteAddsNothing) {
    TestDir dir;
    TextWriter w(dir / "out.txt");
    w.write("x");
    w.writeLine("a");
    w.writeLine("");
    w.write("\xA7\n");
    w.commit();
    // "x" and "a" share a line because write() ends none. The bare LF and the byte \xA7 come out
    // as they went in: the writer converts neither line ends nor characters.
    EXPECT_EQ(readFile(dir / "out.txt"), "xa\r\n\r\n\xA7\n");
}

TEST(TextFileWrite, LargeOutputKeepsEveryByteInOrder) {
    TestDir dir;
    std::string expected;
    TextWriter w(dir / "big.txt");
    const std::string block(300000, 'b'); // larger than any sensible write buffer
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "line " + std::to_string(i);
        w.writeLine(line);
        expected += line + "\r\n";
        // The block arrives in the middle of many short lines. Whatever the writer still holds
        // from them must reach the file first, or the order breaks.
        if (i == 10000) {
            w.write(block);
            expected += block;
        }
    }
    w.commit();
    EXPECT_EQ(readFile(dir / "big.txt"), expected);
}

TEST(TextFileWrite, RelativePathIsTakenAgainstCurrentFolder) {
    TestDir dir;
    lwtest::makeFolder(dir / "sub");
    TextWriter w("sub/rel.txt", dir.path());
    w.writeLine("r");
    w.commit();
    EXPECT_EQ(readFile(dir / "sub/rel.txt"), "r\r\n");
}

TEST(TextFileWrite, CommitReplacesTheFileAtOnce) {
    TestDir dir;
    const std::string target = dir / "page.html";
    writeFile(target, "old\r\n");
    // A new file usually gets 0644 under the common umask 022, so 0640 at the end shows that the
    // mode was carried over from the old file.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    {
        TextWriter w(target);
        w.writeLine(std::string(1000, 'n'));
        // Until commit the old file stands as it was; the new bytes wait beside it.
        EXPECT_EQ(readFile(target), "old\r\n");
        w.commit();
        EXPECT_EQ(readFile(target), std::string(1000, 'n') + "\r\n");
    }
    EXPECT_TRUE(writerLeftovers(dir.path()).empty());
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";
}

TEST(TextFileWrite, WriterWithoutCommitLeavesOldFileAndNoTemporaryFile) {
    TestDir dir;
    writeFile(dir / "old.txt", "old\r\n");
    {
        // The inner blocks end each writer's life before the checks, since dropping the temporary
        // file is left to its destructor.
        TextWriter w(dir / "old.txt");
        w.writeLine(std::string(400000, 'n')); // reaches the disk before commit
    }
    {
        TextWriter w(dir / "new.txt");
        w.writeLine("never committed");
    }
    EXPECT_EQ(readFile(dir / "old.txt"), "old\r\n");
    // The whole folder is compared: neither new.txt nor any temporary file may exist.
    EXPECT_EQ(lwtest::folderEntries(dir.path()), (Lines{"old.txt"}));
}

TEST(TextFileWrite, FailuresRaiseIoErrorAndLeaveNoTemporaryFile) {
    TestDir dir;
    lwtest::makeFolder(dir / "folder");
    writeFile(dir / "file", "keep");
    // Opening a pipe for writing normally waits until somebody reads it. ENXIO is what a
    // non-blocking open reports when nobody does.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
    struct Case {
        const char* name;
        std::string path;
        int errorNumber;
        const char* message;
    };
    const Case cases[] = {
        {"folder part is a regular file", dir / "file/x.html", ENOTDIR,
         "Ein Teil des Pfads ist kein Ordner"},
        {"folder does not exist", dir / "nodir/x.html", ENOENT, "Ordner nicht gefunden"},
        {"target is a folder", dir / "folder", EISDIR, "Dateizugriff verweigert"},
        {"device without room", "/dev/full", ENOSPC, "Kein Platz auf dem Gerät"},
        // nobody reads the pipe: the write must fail, not hang
        {"pipe without reader", dir / "pipe", ENXIO, "Gerät nicht vorhanden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = tryWrite(c.path, "data");
        // ASSERT rather than EXPECT, because the lines below dereference e.
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->errorNumber(), c.errorNumber);
        EXPECT_EQ(e->message(), c.message);
        EXPECT_EQ(e->path(), c.path);
    }
    EXPECT_EQ(readFile(dir / "file"), "keep");
    EXPECT_TRUE(lwtest::isFolder(dir / "folder"));
    EXPECT_TRUE(lwtest::folderEntries(dir / "folder").empty());
    // Exactly the three entries made above, so no failed write left anything beside its target.
    EXPECT_EQ(lwtest::folderEntries(dir.path()), (Lines{"file", "folder", "pipe"}));

    const auto relative = tryWrite("nodir/x.html", "data", dir.path());
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->message(), "Ordner nicht gefunden");
    EXPECT_EQ(relative->path(), dir / "nodir/x.html");

    // An empty name is refused as such. It must not be joined with the current folder, which would
    // then itself be the target.
    const auto empty = tryWrite("", "data", dir.path());
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->message(), "Ungültiger Dateiname");
}

// A write that fails half way (here: the file size limit) must leave the previous file
// as it was, not a truncated one, and no temporary file.
TEST(TextFileWrite, FailedWriteKeepsThePreviousFile) {
    TestDir dir;
    const std::string target = dir / "index.html";
    writeFile(target, "previous\r\n");

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Crossing the limit sends SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard one is kept from the copy, so the old value can be
    // set again without special rights.
    rlimit small = old;
    // 64 bytes are enough for a first piece of the 4098 to be written before the error comes, so
    // the write really fails half way.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Both results are only stored here and checked once limit and handler are back. They hold for
    // the whole process, and a failing ASSERT would leave the test with the small limit still set.
    const auto e = tryWrite(target, std::string(4096, 'w'));
    const auto fresh = tryWrite(dir / "fresh.html", std::string(4096, 'w'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->errorNumber(), EFBIG);
    EXPECT_EQ(e->message(), "Datei zu groß");
    EXPECT_EQ(readFile(target), "previous\r\n");
    // A new file that could not be written completely is not left behind half written.
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->errorNumber(), EFBIG);
    // fresh.html is missing from the list, and so is any temporary file of the two writes.
    EXPECT_EQ(lwtest::folderEntries(dir.path()), (Lines{"index.html"}));
}

TEST(EditorText, LinesAreThePiecesBetweenCrLf) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    // Only CR LF separates lines here: "a\nb\r\n" is one line, while LineReader makes two of the
    // same bytes. A break ends a line and does not open another, so "\r\n\r\n" gives two empty
    // lines, not three.
    const Case cases[] = {
        {"empty text", "", {}},
        {"final line break adds no line", "a\r\nb\r\n", {"a", "b"}},
        {"last line without break", "a\r\nb", {"a", "b"}},
        {"empty lines", "\r\n\r\n", {"", ""}},
        {"a lone LF is no line break", "a\nb\r\n", {"a\nb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linkwerk::editorLines(c.text), c.lines);
    }
    // The way back ends every line, the last one too, and no lines at all give an empty text.
    EXPECT_EQ(linkwerk::editorText({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(linkwerk::editorText({}), "");
}
