// SPDX-License-Identifier: GPL-3.0-or-later
// German messages for system error numbers, the error box text and the program title.
#include "core/ioerror.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using linkwerk::errorMessage;
using linkwerk::errorMessageFor;
using linkwerk::IoError;
using linkwerk::programTitle;

// Pins the texts a user sees for a failed file operation: an error number becomes a German
// sentence, a path is made printable, and both are joined for the error box. errorMessage is told
// whether the folder exists, while errorMessageFor takes a path and looks at the disk itself.
// IoError carries number and path and derives message, what() and box text from them. The last
// test covers the program title made from argv[0]. The tests share no state, so their order is
// free.
TEST(ErrorMessage, ErrnoMapsOntoGermanMessages) {
    struct Case {
        int errorNumber;
        bool folderExists;
        const char* message;
    };
    // The folder flag splits ENOENT only: ENOSPC with false still gives its own sentence. The last
    // row expects the number itself in the fallback text, so 133 ties it to platforms where
    // EHWPOISON has that value, as on x86 Linux.
    const Case cases[] = {
        {ENOENT, true, "Datei nicht gefunden"},
        {ENOENT, false, "Ordner nicht gefunden"},
        {ENOTDIR, true, "Ein Teil des Pfads ist kein Ordner"},
        {ENAMETOOLONG, true, "Name oder Pfad zu lang"},
        {EMFILE, true, "Zu viele geöffnete Dateien"},
        {ENFILE, true, "Zu viele geöffnete Dateien"},
        {EACCES, true, "Dateizugriff verweigert"},
        {EPERM, true, "Dateizugriff verweigert"},
        {EISDIR, true, "Dateizugriff verweigert"},
        {EROFS, true, "Dateizugriff verweigert"},
        {EIO, true, "Ein-/Ausgabefehler des Geräts"},
        {ENOSPC, false, "Kein Platz auf dem Gerät"},
        {EEXIST, true, "Datei existiert bereits"},
        {EPIPE, true, "Leitung unterbrochen"},
        {EBADF, true, "Ungültiger Dateideskriptor"},
        {EAGAIN, true, "Ressource vorübergehend nicht verfügbar"},
        {EDQUOT, true, "Speicherkontingent erschöpft"},
        {EHWPOISON, true, "E/A-Fehler 133"}, // none the program can meet: still its number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorNumber);
        EXPECT_EQ(errorMessage(c.errorNumber, c.folderExists), c.message);
    }
}

TEST(ErrorMessage, EveryErrnoOfAFileOperationHasASentence) {
    // What open, read, write, rename, mkdir, opendir, fsync and close can report.
    for (const int e :
         {EACCES, EPERM,  ENOENT, ENOTDIR,   EISDIR, ENAMETOOLONG, ELOOP,      EMFILE,
          ENFILE, ENOSPC, EDQUOT, EFBIG,     EROFS,  EEXIST,       EPIPE,      EBADF,
          EAGAIN, EINTR,  EIO,    EINVAL,    EXDEV,  ENOTEMPTY,    EBUSY,      ETXTBSY,
          ENOMEM, ENXIO,  ENODEV, EOVERFLOW, ESTALE, EMLINK,       EOPNOTSUPP, ETIMEDOUT}) {
        SCOPED_TRACE(e);
        // "E/A-Fehler" starts the fallback for unmapped numbers. EIO passes because its sentence
        // is spelled "Ein-/Ausgabefehler".
        EXPECT_EQ(errorMessage(e, true).find("E/A-Fehler"), std::string::npos);
    }
}

TEST(ErrorMessage, NamesAreShownWithControlCharactersEscaped) {
    struct Case {
        std::string text, shown;
    };
    // The explicit length 5 keeps the bytes after the NUL, where a plain literal would stop at
    // "x". "\xC2\x9B" is split from "31m" because a hex escape would swallow the digits. Bytes
    // that form no UTF-8 are read singly: E4 gives "ä", while 81 has no Windows-1252 character and
    // stays "\x81".
    const Case cases[] = {
        {"Grüße.mp3", "Grüße.mp3"},
        {"\x1B[2Jweg.mp3", "\\e[2Jweg.mp3"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("x\0y\x01\x7F", 5), "x\\x00y\\x01\\x7F"},
        {"\xC2\x9B"
         "31m",
         "\\x9B31m"},                             // the C1 control CSI, as UTF-8
        {"/tmp/lat\xE4/\x81", "/tmp/latä/\\x81"}, // bytes that are not UTF-8: Windows-1252
        {"/tmp/lat\xE4/\xC3\xBC", "/tmp/latä/ü"}, // each valid sequence stays itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(linkwerk::shownText(c.text), c.shown);
    }
    // boxText escapes the path too, so the one real line break is the one between message and
    // path.
    EXPECT_EQ(IoError(ENOENT, "/nix/\x1B]0;x\x07.txt").boxText(),
              "Ordner nicht gefunden.\n/nix/\\e]0;x\\x07.txt");
}

TEST(ErrorMessage, NotFoundDependsOnTheFolderOnDisk) {
    lwtest::TestDir dir;
    EXPECT_EQ(errorMessageFor(ENOENT, dir / "missing.txt"), "Datei nicht gefunden");
    // Same number as above, but the parent "nodir" is missing, which turns the file message into
    // the folder one.
    EXPECT_EQ(errorMessageFor(ENOENT, dir / "nodir/missing.txt"), "Ordner nicht gefunden");
    EXPECT_EQ(errorMessageFor(ENOENT, ""), "Ungültiger Dateiname");
    // The empty path is decided before the number, so EACCES does not get its usual sentence.
    EXPECT_EQ(errorMessageFor(EACCES, ""), "Ungültiger Dateiname")
        << "an empty path is never valid";
    EXPECT_EQ(errorMessageFor(EACCES, dir / "nodir/x"), "Dateizugriff verweigert");
}

TEST(IoErrorTest, CarriesNumberPathAndMessage) {
    const IoError e(EACCES, "/srv/Grüße.html");
    EXPECT_EQ(e.errorNumber(), EACCES);
    EXPECT_EQ(e.path(), "/srv/Grüße.html");
    EXPECT_EQ(e.message(), "Dateizugriff verweigert");
    // what() is a C string, so STREQ compares the characters, where EQ would compare pointers.
    EXPECT_STREQ(e.what(), "Dateizugriff verweigert");
    // The box: message, full stop, and the path on a line of its own, all UTF-8.
    EXPECT_EQ(e.boxText(), "Dateizugriff verweigert.\n/srv/Grüße.html");
    EXPECT_EQ(IoError(EIO, "/dev/x").boxText(), "Ein-/Ausgabefehler des Geräts.\n/dev/x");
}

TEST(ProgramTitle, FileNameWithoutExtensionCapitalised) {
    struct Case {
        const char* argv0;
        const char* title;
    };
    // Only the last extension goes, so "a.b.c" keeps "a.b" and becomes "A.b". Letters after the
    // first are lowered: "linkWerk" gives "Linkwerk".
    const Case cases[] = {
        {"/usr/bin/linkwerk", "Linkwerk"},
        {"LINKWERK.EXE", "Linkwerk"},
        {"/usr/bin/LINKWERK.bin", "Linkwerk"},
        {"./build/linkWerk", "Linkwerk"},
        {"a.b.c", "A.b"},
        {"x", "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv0);
        EXPECT_EQ(programTitle(c.argv0), c.title);
    }
}
