// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/templates.h"

#include "core/codepage.h"
#include "core/editortext.h"
#include "core/linereader.h"
#include "core/textwriter.h"

namespace linkwerk {

// Reading and decoding are split so that decodeTemplateText can also serve bytes that are already
// in memory. `encoding` is passed straight through and may be null.
std::string readTemplateFile(std::string_view path, std::string_view currentDir,
                             FileEncoding* encoding) {
    return decodeTemplateText(readEditorText(path, currentDir), encoding);
}

std::string decodeTemplateText(std::string text, FileEncoding* encoding) {
    // Decoded as a whole, which is the same as line by line: a line end never lies inside
    // a character of either charset.
    FileEncoding read = FileEncoding::Utf8;
    // UTF-8 is tried first, so pure ASCII counts as Utf8. Only text that fails the check is
    // converted from Windows-1252, and a byte order mark is looked for only in valid UTF-8.
    if (!codepage::isValidUtf8(text)) {
        read = FileEncoding::Windows1252;
        text = codepage::fromWindows1252(text);
    } else if (text.starts_with(codepage::kBom)) {
        read = FileEncoding::Utf8Bom;
        // The mark is cut from the text and survives only in `encoding`; encodeTextFile puts it
        // back from there.
        text.erase(0, codepage::kBom.size());
    }
    if (encoding)
        *encoding = read;
    return text;
}

void writeTextFile(std::string_view path, std::string_view currentDir, std::string_view wholeText,
                   FileEncoding encoding) {
    // Template and project files are the user's own work: on disk before they replace
    // the old file.
    TextWriter out(path, currentDir, WriteOptions{.sync = true});
    out.write(encodeTextFile(wholeText, encoding));
    out.commit();
}

// Every line gets CR LF, the last one included, whatever line ends the text had. The mark is
// written once, ahead of the first line.
std::string encodeTextFile(std::string_view wholeText, FileEncoding encoding) {
    std::string bytes;
    if (encoding == FileEncoding::Utf8Bom)
        bytes += codepage::kBom;
    for (const auto& line : editorLines(wholeText)) {
        bytes += codepage::encodeLine(line, encoding);
        bytes += "\r\n";
    }
    return bytes;
}

// Works on lines, unlike decodeTemplateText: decodeLines converts them in place and reports one
// encoding for the whole file, then editorText joins them again.
std::string decodeTextFile(std::string bytes, FileEncoding* encoding) {
    LineReader reader = LineReader::fromBytes(std::move(bytes));
    std::vector<std::string> lines;
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    const FileEncoding read = codepage::decodeLines(lines);
    if (encoding)
        *encoding = read;
    return editorText(lines);
}

// Asks for Windows-1252 whatever the workspace's charset setting is, and consults no TextOrigin.
void writeTemplateFile(std::string_view path, std::string_view currentDir,
                       std::string_view wholeText) {
    writeTextFile(path, currentDir, wholeText,
                  codepage::encodingFor(wholeText, Charset::Windows1252));
}

namespace {

// FNV-1a, 64 bits: enough to tell an edited template from the one read.
std::uint64_t fingerprint(std::string_view text) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        // Without the cast, a byte such as 0xC3 would be sign-extended where char is signed and
        // would flip the upper 56 bits too, giving a different hash.
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// `text` stays empty here, so `fingerprinted` must be set: it tells encodingToWrite to compare
// size and hash instead.
TextOrigin originOf(std::string_view text, FileEncoding encoding) {
    TextOrigin origin;
    origin.known = true;
    origin.encoding = encoding;
    origin.fingerprinted = true;
    origin.size = text.size();
    origin.hash = fingerprint(text);
    return origin;
}

} // namespace

FileEncoding encodingToWrite(const TextOrigin& origin, std::string_view wholeText,
                             Charset charset) {
    // The size is compared first, so the text is hashed only when the lengths agree.
    const bool same = origin.fingerprinted
                          ? origin.size == wholeText.size() && origin.hash == fingerprint(wholeText)
                          : origin.text == wholeText;
    // `known` matters for an origin never filled in: its empty `text` equals an empty editor, and
    // its default encoding would otherwise override `charset`.
    if (origin.known && same)
        return origin.encoding;
    return codepage::encodingFor(wholeText, charset);
}

namespace {

struct EditorSlot {
    std::string Workspace::*text;
    std::string ProgramState::*file;
};

const EditorSlot& slotOf(TemplateEditor which) {
    // Indexed by the numeric value of TemplateEditor, as is Workspace::editorOrigins, so the rows
    // must keep the order header, link template, footer.
    static constexpr EditorSlot slots[] = {
        {&Workspace::header, &ProgramState::HeaderFile},
        {&Workspace::linkTemplate, &ProgramState::LinkFile},
        {&Workspace::footer, &ProgramState::FooterFile},
    };
    return slots[static_cast<int>(which)];
}

} // namespace

std::string& editorTextOf(Workspace& ws, TemplateEditor which) {
    return ws.*slotOf(which).text;
}

std::string& rememberedFileOf(Workspace& ws, TemplateEditor which) {
    return ws.state.*slotOf(which).file;
}

// The workspace changes only after the file is read, so an exception from reading leaves text and
// origin as they were. The remembered file name is not touched; openTemplate does that.
void loadTemplate(Workspace& ws, TemplateEditor which, std::string_view path) {
    FileEncoding encoding;
    std::string text = readTemplateFile(path, ws.currentDir, &encoding);
    // Must come before the move below, which empties `text`.
    ws.editorOrigins[static_cast<int>(which)] = originOf(text, encoding);
    editorTextOf(ws, which) = std::move(text);
}

void loadTemplateBytes(Workspace& ws, TemplateEditor which, std::string bytes) {
    FileEncoding encoding;
    std::string text = decodeTextFile(std::move(bytes), &encoding);
    ws.editorOrigins[static_cast<int>(which)] = originOf(text, encoding);
    editorTextOf(ws, which) = std::move(text);
}

void openTemplate(Workspace& ws, TemplateEditor which, std::string_view path) {
    std::string file(path); // path may point into the workspace
    loadTemplate(ws, which, file);
    // Set last, so a load that throws keeps the old name.
    rememberedFileOf(ws, which) = std::move(file);
}

// The name is remembered before writing, so it stays even if the write throws. The origin is not
// renewed: a file read as Utf8Bom keeps its mark while the text is unchanged, and an edited text
// is encoded by the charset setting.
void saveTemplate(Workspace& ws, TemplateEditor which, std::string_view path) {
    std::string file(path); // path may point into the workspace
    rememberedFileOf(ws, which) = file;
    const std::string& text = editorTextOf(ws, which);
    writeTextFile(
        file, ws.currentDir, text,
        encodingToWrite(ws.editorOrigins[static_cast<int>(which)], text, ws.settings.charset));
}

void LoadHeader(Workspace& ws, std::string_view path) {
    loadTemplate(ws, TemplateEditor::Header, path);
}

void LoadLinkTemplate(Workspace& ws, std::string_view path) {
    loadTemplate(ws, TemplateEditor::LinkTemplate, path);
}

void LoadFooter(Workspace& ws, std::string_view path) {
    loadTemplate(ws, TemplateEditor::Footer, path);
}

} // namespace linkwerk
