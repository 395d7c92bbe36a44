// SPDX-License-Identifier: GPL-3.0-or-later
// German messages for system error numbers, the error box text and the program title.
#include "ioerror.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using linkwerk::errorMessage;
using linkwerk::errorMessageFor;
using linkwerk::IoError;
using linkwerk::programTitle;

TEST(ErrorMessage, ErrnoMapsOntoGermanMessages) {
    struct Case {
        int errorNumber;
        bool folderExists;
        const char* message;
    };
    const Case cases[] = {
        {ENOENT, true, "Datei nicht gefunden"},
        {ENOENT, false, "Ungültiger Dateiname"},
        {ENOTDIR, true, "Ungültiger Dateiname"},
        {ENAMETOOLONG, true, "Ungültiger Dateiname"},
        {EMFILE, true, "Zu viele geöffnete Dateien"},
        {ENFILE, true, "Zu viele geöffnete Dateien"},
        {EACCES, true, "Dateizugriff verweigert"},
        {EPERM, true, "Dateizugriff verweigert"},
        {EISDIR, true, "Dateizugriff verweigert"},
        {EROFS, true, "Dateizugriff verweigert"},
        {EIO, true, "E/A-Fehler 5"},
        {ENOSPC, false, "E/A-Fehler 28"},
        {EEXIST, true, "E/A-Fehler 17"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorNumber);
        EXPECT_EQ(errorMessage(c.errorNumber, c.folderExists), c.message);
    }
}

TEST(ErrorMessage, NotFoundDependsOnTheFolderOnDisk) {
    lwtest::TestDir dir;
    EXPECT_EQ(errorMessageFor(ENOENT, dir / "missing.txt"), "Datei nicht gefunden");
    EXPECT_EQ(errorMessageFor(ENOENT, dir / "nodir/missing.txt"), "Ungültiger Dateiname");
    EXPECT_EQ(errorMessageFor(ENOENT, ""), "Ungültiger Dateiname");
    EXPECT_EQ(errorMessageFor(EACCES, ""), "Ungültiger Dateiname") << "an empty path is never valid";
    EXPECT_EQ(errorMessageFor(EACCES, dir / "nodir/x"), "Dateizugriff verweigert");
}

TEST(IoErrorTest, CarriesNumberPathAndMessage) {
    const IoError e(EACCES, "/srv/Grüße.html");
    EXPECT_EQ(e.errorNumber(), EACCES);
    EXPECT_EQ(e.path(), "/srv/Grüße.html");
    EXPECT_EQ(e.message(), "Dateizugriff verweigert");
    EXPECT_STREQ(e.what(), "Dateizugriff verweigert");
    // The box: message, full stop, and the path on a line of its own, all UTF-8.
    EXPECT_EQ(e.boxText(), "Dateizugriff verweigert.\n/srv/Grüße.html");
    EXPECT_EQ(IoError(EIO, "/dev/x").boxText(), "E/A-Fehler 5.\n/dev/x");
}

TEST(ProgramTitle, FileNameWithoutExtensionCapitalised) {
    struct Case {
        const char* argv0;
        const char* title;
    };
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
