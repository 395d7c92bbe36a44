// SPDX-License-Identifier: GPL-3.0-or-later
// The project loader on arbitrary project files. A project that cannot be applied ends
// in an IoError with a German message; nothing else may escape. Values without line
// breaks come back unchanged through saving and loading.
//
// The paths a project names are kept inside a scratch folder (no absolute paths, no
// ".."), so that the loader only ever opens the fixtures made here and never a device
// that would block or never end.
#include "codepage.h"
#include "fuzz_check.h"
#include "ioerror.h"
#include "project.h"
#include "state.h"
#include "templates.h"
#include "editortext.h"
#include "linereader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace linkwerk;

namespace {

std::string gDir; // scratch folder, no trailing '/'

const char kHeader[] = "<html>\n<body>\n";
const char kLink[] = "<a href=\"\xA7\">\xA7</a>\r\n| # % $\r\n"; // Windows-1252
const char kFooter[] = "</body>\r</html>"; // lone CR, no final line end

void put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void makeFixtures() {
    char tmpl[] = "/tmp/linkwerk-fuzz-project-XXXXXX";
    FUZZ_CHECK(::mkdtemp(tmpl) != nullptr);
    gDir = tmpl;
    put(gDir + "/h.txt", kHeader);
    put(gDir + "/l.txt", kLink);
    put(gDir + "/f.txt", kFooter);
    put(gDir + "/z.txt", std::string("vor\r\n\x1A" "nach\r\n"));
    put(gDir + "/leer.txt", "");
    std::filesystem::create_directory(gDir + "/sub");
    std::filesystem::create_directory(gDir + "/ordner.txt"); // a template path that is a folder
    put(gDir + "/sub/x.txt", "x\r\n");
    put(gDir + "/G\xC3\xBC\xC3\x9F" "e.txt", "gruss\r\n"); // "Grüße.txt" on disk
}

void removeFixtures() {
    if (!gDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(gDir, ec);
    }
}

bool isGermanMessage(const std::string& m) {
    return m == "Datei nicht gefunden" || m == "Ungültiger Dateiname" ||
           m == "Zu viele geöffnete Dateien" || m == "Dateizugriff verweigert" ||
           (m.rfind("E/A-Fehler ", 0) == 0 && m.size() > 11);
}

// The first seven lines of a project as the loader reads them: the whole file decoded.
std::vector<std::string> projectLines(const std::string& bytes) {
    LineReader r = LineReader::fromBytes(bytes);
    std::vector<std::string> lines;
    while (!r.atEnd())
        lines.push_back(r.readLine());
    codepage::decodeLines(lines);
    lines.resize(7);
    return lines;
}

bool staysInScratch(const std::vector<std::string>& lines) {
    for (int i = 0; i < 5; ++i) {
        const std::string& l = lines[static_cast<std::size_t>(i)];
        if ((!l.empty() && l.front() == '/') || l.find("..") != std::string::npos)
            return false;
    }
    return true;
}

void loadArbitrary(const std::string& bytes, const std::vector<std::string>& lines) {
    const std::string prj = gDir + "/in.prj";
    put(prj, bytes);
    Workspace ws = Workspace::startState(gDir);
    bool loaded = false;
    try {
        LoadProject(ws, prj);
        loaded = true;
    } catch (const IoError& e) {
        FUZZ_CHECK(isGermanMessage(e.message()));
        FUZZ_CHECK(e.errorNumber() != 0);
    }
    if (loaded) {
        FUZZ_CHECK(ws.state.OutputPath == lines[1]);
        FUZZ_CHECK(ws.state.HeaderFile == lines[2]);
        FUZZ_CHECK(ws.state.LinkFile == lines[3]);
        FUZZ_CHECK(ws.state.FooterFile == lines[4]);
        FUZZ_CHECK(ws.homeUrl == lines[5]);
        const Mode expected = lines[6] == "2" ? Mode::PerLink : Mode::OneFile;
        FUZZ_CHECK(ws.mode == expected);
        FUZZ_CHECK(!ws.state.FilesRead && ws.files.empty());
        // A name with a NUL byte names no folder or file: the loader must never enter or
        // read the one named by the bytes before the NUL. (Line 2 is only recorded.)
        for (std::size_t i : {0u, 2u, 3u, 4u})
            FUZZ_CHECK(lines[i].find('\0') == std::string::npos);
    }
}

// Values taken from the input (lines have no CR, LF or Ctrl-Z) are saved and loaded.
void roundTrip(const std::vector<std::string>& lines) {
    const std::string fixtures[] = {"", gDir + "/h.txt", gDir + "/l.txt", gDir + "/f.txt"};
    const std::string texts[] = {"", editorText({"<html>", "<body>"}),
                                 editorText({"<a href=\"\u00A7\">\u00A7</a>", "| # % $"}),
                                 editorText({"</body></html>"})};
    auto pick = [&](const std::string& l) {
        return l.empty() ? 0u : static_cast<unsigned char>(l[0]) % 4u;
    };

    Workspace ws = Workspace::startState(gDir);
    const bool intoSub = !lines[0].empty() && (lines[0][0] & 1);
    ws.state.SourceDir = intoSub ? gDir + "/sub" : gDir;
    ws.state.OutputPath = lines[1];
    const unsigned h = pick(lines[2]), l = pick(lines[3]), f = pick(lines[4]);
    ws.state.HeaderFile = fixtures[h];
    ws.state.LinkFile = fixtures[l];
    ws.state.FooterFile = fixtures[f];
    ws.homeUrl = lines[5];
    ws.mode = !lines[6].empty() && (lines[6][0] & 1) ? Mode::PerLink : Mode::OneFile;

    const std::string prj = gDir + "/rt.prj";
    SaveProject(ws, prj);
    FUZZ_CHECK(readTemplateFile(prj, "") == projectText(ws));

    Workspace back = Workspace::startState(gDir);
    back.mode = ws.mode == Mode::PerLink ? Mode::OneFile : Mode::PerLink;
    LoadProject(back, prj);
    FUZZ_CHECK(back.state.SourceDir == ws.state.SourceDir);
    FUZZ_CHECK(back.treeFolder == ws.state.SourceDir);
    FUZZ_CHECK(back.currentDir == ws.state.SourceDir);
    FUZZ_CHECK(back.state.OutputPath == ws.state.OutputPath);
    FUZZ_CHECK(back.state.HeaderFile == ws.state.HeaderFile);
    FUZZ_CHECK(back.state.LinkFile == ws.state.LinkFile);
    FUZZ_CHECK(back.state.FooterFile == ws.state.FooterFile);
    FUZZ_CHECK(back.homeUrl == ws.homeUrl);
    FUZZ_CHECK(back.mode == ws.mode);
    // An empty template line names no file: that editor keeps its text.
    FUZZ_CHECK(back.header == (h ? texts[h] : defaultHeaderText()));
    FUZZ_CHECK(back.linkTemplate == (l ? texts[l] : defaultLinkTemplateText()));
    FUZZ_CHECK(back.footer == (f ? texts[f] : defaultFooterText()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeFixtures();
    std::atexit(removeFixtures);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = projectLines(bytes);
    roundTrip(lines);
    if (staysInScratch(lines))
        loadArbitrary(bytes, lines);
    return 0;
}
