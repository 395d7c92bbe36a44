// SPDX-License-Identifier: GPL-3.0-or-later
// The three editors against their template files.
#include "core/ioerror.h"
#include "core/state.h"
#include "core/templates.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <string>

using linkwerk::IoError;
using linkwerk::readTemplateFile;
using linkwerk::Workspace;
using linkwerk::writeTemplateFile;
using lwtest::readFile;
using lwtest::TestDir;
using lwtest::writeFile;

// Every check compares exact bytes on disk with the text an editor holds. Reading turns a file
// into UTF-8 text in which each line ends in CR LF; writing turns that text back into bytes, in
// Windows-1252 where these tests name no charset. The tests climb from the plain read and write
// calls to the loaders, which fill one field of a Workspace, and on to openTemplate and
// saveTemplate, where the charset setting counts and saving records the path. Expected
// Windows-1252 bytes are spelled as hex escapes, UTF-8 mostly as plain characters.
TEST(Templates, LoadAndSaveRoundTrip) {
    struct Case {
        const char* name;
        std::string file;
        std::string editor; // what the editor holds after loading
        std::string saved;  // what saving that editor writes
    };
    // "a\r\nb" shows the rule for the last line: it loads as "a\r\nb\r\n" and is saved that way,
    // so the file grows by two bytes once. Ctrl-Z and what follows it never reach the editor and
    // are therefore gone from the saved file. The literal is split after \x1A because a hex escape
    // swallows each hex digit that follows, and the "b" would become part of it.
    const Case cases[] = {
        {"CR LF stays as it is", "a\r\nb\r\n", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"LF becomes CR LF", "a\nb\n", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"last line gains its line end", "a\r\nb", "a\r\nb\r\n", "a\r\nb\r\n"},
        {"empty file, empty editor", "", "", ""},
        {"one empty line", "\r\n", "\r\n", "\r\n"},
        {"empty lines at the end stay", "x\r\n\r\n\r\n", "x\r\n\r\n\r\n", "x\r\n\r\n\r\n"},
        {"placeholders and high bytes unchanged", "<a href=\"\xA7\">%$#|</a>\r\n\xFC\x80\r\n",
         "<a href=\"§\">%$#|</a>\r\nü€\r\n", "<a href=\"\xA7\">%$#|</a>\r\n\xFC\x80\r\n"},
        {"Ctrl-Z ends the text",
         "a\r\n\x1A"
         "b\r\n",
         "a\r\n", "a\r\n"},
        {"default footer", "</body>\r\n</html>\r\n\r\n", "</body>\r\n</html>\r\n\r\n",
         "</body>\r\n</html>\r\n\r\n"},
    };
    TestDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir / "in.txt", c.file);
        const std::string editor = readTemplateFile(dir / "in.txt", {});
        EXPECT_EQ(editor, c.editor);
        // Writes what was really read, not the expected text, so this is a true round trip. From
        // the second case on it also replaces the longer or shorter file of the case before.
        writeTemplateFile(dir / "saved.txt", {}, editor);
        EXPECT_EQ(readFile(dir / "saved.txt"), c.saved);
        // Opening the saved file again gives the same editor text: nothing grows.
        EXPECT_EQ(readTemplateFile(dir / "saved.txt", {}), editor);
    }
}

TEST(Templates, SavingEditorTextTypedByHand) {
    TestDir dir;
    // Typed text need not end with a line break; the saved file always does.
    writeTemplateFile(dir / "t.txt", {}, "a\r\nb");
    EXPECT_EQ(readFile(dir / "t.txt"), "a\r\nb\r\n");
    // The added line end belongs to a last line, and an empty editor has none: the file becomes
    // empty, not a single CR LF. The six bytes written before must be gone too.
    writeTemplateFile(dir / "t.txt", {}, "");
    EXPECT_EQ(readFile(dir / "t.txt"), "");
    // Relative paths are taken against the current folder.
    lwtest::makeFolder(dir / "sub");
    writeTemplateFile("sub/r.txt", dir.path(), "r\r\n");
    EXPECT_EQ(readFile(dir / "sub/r.txt"), "r\r\n");
    // The same file by another route: the name alone, with its own folder as the current one.
    EXPECT_EQ(readTemplateFile("r.txt", dir / "sub"), "r\r\n");
}

TEST(Templates, LineOver4096CharactersSurvivesSave) {
    TestDir dir;
    // The first line is exactly 4096 characters, the second far beyond. Its closing § takes two
    // bytes in the editor and one in the file, so lengths differ by one between the two sides.
    const std::string text =
        std::string(4096, 'a') + "\r\n" + std::string(10000, 'b') + "§\r\nend\r\n";
    writeTemplateFile(dir / "long.txt", {}, text);
    EXPECT_EQ(readFile(dir / "long.txt"),
              std::string(4096, 'a') + "\r\n" + std::string(10000, 'b') + "\xA7\r\nend\r\n");
    EXPECT_EQ(readTemplateFile(dir / "long.txt", {}), text);
}

TEST(Templates, EachLoaderFillsItsOwnEditor) {
    TestDir dir;
    writeFile(dir / "h.txt", "H1\nH2\n");
    writeFile(dir / "l.txt", "L\n");
    writeFile(dir / "f.txt", "F");
    Workspace ws = Workspace::startState(dir.path());
    // A copy by value, so it keeps the start texts while ws changes.
    const Workspace before = ws;
    linkwerk::LoadHeader(ws, "h.txt"); // relative to the current folder
    EXPECT_EQ(ws.header, "H1\r\nH2\r\n");
    EXPECT_EQ(ws.linkTemplate, before.linkTemplate);
    EXPECT_EQ(ws.footer, before.footer);
    linkwerk::LoadLinkTemplate(ws, dir / "l.txt");
    EXPECT_EQ(ws.linkTemplate, "L\r\n");
    linkwerk::LoadFooter(ws, dir / "f.txt");
    EXPECT_EQ(ws.footer, "F\r\n");
    // Checked again after the other two loads, which must not have touched the header.
    EXPECT_EQ(ws.header, "H1\r\nH2\r\n");
    // The loaders fill the editors only; the caller records the path.
    EXPECT_EQ(ws.state.HeaderFile, "");
    EXPECT_EQ(ws.state.LinkFile, "");
    EXPECT_EQ(ws.state.FooterFile, "");
}

TEST(Templates, FailedLoadLeavesTheEditor) {
    TestDir dir;
    lwtest::makeFolder(dir / "folder");
    writeFile(dir / "file", "x");
    Workspace ws = Workspace::startState(dir.path());
    // Differs from the start text, so a failed load that cleared the editor or put a default back
    // would be noticed.
    ws.header = "mine\r\n";
    // A file that is missing, a folder, a path leading through a regular file, and an empty path.
    // The last is written std::string() because all elements of the list must have one type.
    for (const std::string& path :
         {dir / "missing.txt", dir / "folder", dir / "file/x.txt", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(linkwerk::LoadHeader(ws, path), IoError);
        EXPECT_EQ(ws.header, "mine\r\n");
    }
    // EXPECT_THROW cannot look at the message, hence the try block; ADD_FAILURE is reached only if
    // the load returns.
    try {
        linkwerk::LoadFooter(ws, dir / "missing.txt");
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        EXPECT_EQ(e.message(), "Datei nicht gefunden");
    }
    EXPECT_EQ(ws.footer, linkwerk::defaultFooterText());
}

TEST(Templates, FailedSaveLeavesTheOldFile) {
    TestDir dir;
    writeFile(dir / "file", "old\r\n");
    lwtest::makeFolder(dir / "folder");
    EXPECT_THROW(writeTemplateFile(dir / "file/x.txt", {}, "new\r\n"), IoError);
    EXPECT_THROW(writeTemplateFile(dir / "folder", {}, "new\r\n"), IoError);
    EXPECT_EQ(readFile(dir / "file"), "old\r\n");
    // The refused save must not have put its text or a temporary file inside the folder.
    EXPECT_TRUE(lwtest::folderEntries(dir / "folder").empty());
}

TEST(Templates, EncodingsRoundTrip) {
    using linkwerk::Charset;
    using linkwerk::TemplateEditor;
    struct Case {
        const char* name;
        std::string file;
        std::string editor;       // what the editor holds after opening
        std::string edited;       // the editor after a change (appended "x\r\n")
        std::string savedCharset; // edited text saved under Windows-1252, then under UTF-8
        std::string savedUtf8;
    };
    // The BOM survives only while the text is unchanged; after an edit it is not written again.
    // Characters that Windows-1252 lacks make the edited file UTF-8 under both settings, so none
    // is lost.
    const Case cases[] = {
        {"Windows-1252",
         "\xA7 Gr\xFC\xDF"
         "e\r\n",
         "§ Grüße\r\n", "§ Grüße\r\nx\r\n",
         "\xA7 Gr\xFC\xDF"
         "e\r\nx\r\n",
         "§ Grüße\r\nx\r\n"},
        {"UTF-8", "§ Grüße\r\n", "§ Grüße\r\n", "§ Grüße\r\nx\r\n",
         "\xA7 Gr\xFC\xDF"
         "e\r\nx\r\n",
         "§ Grüße\r\nx\r\n"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF§\r\n", "§\r\n", "§\r\nx\r\n", "\xA7\r\nx\r\n",
         "§\r\nx\r\n"},
        {"UTF-8 outside Windows-1252", "日本 §\r\n", "日本 §\r\n", "日本 §\r\nx\r\n",
         "日本 §\r\nx\r\n", "日本 §\r\nx\r\n"},
        {"ASCII", "<a href=\"#\">\r\n", "<a href=\"#\">\r\n", "<a href=\"#\">\r\nx\r\n",
         "<a href=\"#\">\r\nx\r\n", "<a href=\"#\">\r\nx\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder and Workspace are new in each round, so nothing remembered about a file opened
        // under one charset reaches the other.
        for (const Charset charset : {Charset::Windows1252, Charset::Utf8}) {
            TestDir dir;
            writeFile(dir / "in.txt", c.file);
            Workspace ws = Workspace::startState(dir.path());
            ws.settings.charset = charset;
            linkwerk::openTemplate(ws, TemplateEditor::LinkTemplate, dir / "in.txt");
            EXPECT_EQ(ws.linkTemplate, c.editor);
            linkwerk::saveTemplate(ws, TemplateEditor::LinkTemplate, dir / "same.txt");
            EXPECT_EQ(readFile(dir / "same.txt"), c.file) << "unchanged text keeps its bytes";
            EXPECT_EQ(ws.state.LinkFile, dir / "same.txt");

            // The text now differs from what was opened, and from here the charset setting decides
            // the bytes: § becomes \xA7 under Windows-1252 and \xC2\xA7 under UTF-8.
            ws.linkTemplate += "x\r\n";
            linkwerk::saveTemplate(ws, TemplateEditor::LinkTemplate, dir / "edited.txt");
            EXPECT_EQ(readFile(dir / "edited.txt"),
                      charset == Charset::Windows1252 ? c.savedCharset : c.savedUtf8);
            EXPECT_EQ(readTemplateFile(dir / "edited.txt", {}), c.edited);
        }
    }
    // A UTF-8 and a Windows-1252 template give the same page.
    TestDir dir;
    writeFile(dir / "utf8.txt", "<a href=\"\xC2\xA7\">\xC2\xA7</a>\r\n");
    writeFile(dir / "cp1252.txt", "<a href=\"\xA7\">\xA7</a>\r\n");
    EXPECT_EQ(readTemplateFile(dir / "utf8.txt", {}), linkwerk::defaultLinkTemplateText());
    EXPECT_EQ(readTemplateFile(dir / "cp1252.txt", {}), linkwerk::defaultLinkTemplateText());
}
