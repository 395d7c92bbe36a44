// SPDX-License-Identifier: GPL-3.0-or-later
// The project loader and writer on arbitrary project files, in memory: the project's
// bytes, its folders and its template files never touch the disk, so that a run is quick
// (no fsync) and leaves nothing behind, however it ends. A project that cannot be applied
// ends in an IoError with a German message; nothing else may escape. Values without line
// breaks come back unchanged through saving and loading.
#include "core/codepage.h"
#include "core/editortext.h"
#include "core/ioerror.h"
#include "core/linereader.h"
#include "core/paths.h"
#include "core/project.h"
#include "core/state.h"
#include "core/templates.h"
#include "fuzz_check.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace linkwerk;

namespace {

const std::string kDir = "/fuzz-projekt"; // the scratch folder; exists in memory only

const char kHeader[] = "<html>\n<body>\n";
const char kLink[] = "<a href=\"\xA7\">\xA7</a>\r\n| # % $\r\n"; // Windows-1252
const char kFooter[] = "</body>\r</html>";                       // lone CR, no final line end

// The folder of line 1 and the template files, as a file system would give them.
class MemoryFiles final : public ProjectSources {
public:
    MemoryFiles() {
        folders_ = {"/", kDir, kDir + "/sub", kDir + "/ordner.txt"};
        files_ = {
            {kDir + "/h.txt", kHeader},
            {kDir + "/l.txt", kLink},
            {kDir + "/f.txt", kFooter},
            {kDir + "/z.txt", std::string("vor\r\n\x1A"
                                          "nach\r\n")},
            {kDir + "/leer.txt", ""},
            {kDir + "/sub/x.txt", "x\r\n"},
            {kDir + "/G\xC3\xBC\xC3\x9F"
                    "e.txt",
             "gruss\r\n"},
        };
    }

    int enterFolder(const std::string& folder) const override {
        if (folder.find('\0') != std::string::npos || folder.empty())
            return EINVAL;
        const Found f = find(folder);
        return f == Found::Folder ? 0 : f == Found::Nothing ? ENOENT : ENOTDIR;
    }

    std::string readFile(const std::string& file) const override {
        if (file.empty() || file.find('\0') != std::string::npos)
            throw IoError(EINVAL, file);
        switch (find(file)) {
        case Found::File:
            return files_.at(normal(file));
        case Found::Folder:
            throw IoError(EISDIR, file, errorMessage(EISDIR, true));
        case Found::UnderFile:
            throw IoError(ENOTDIR, file, errorMessage(ENOTDIR, true));
        case Found::Nothing:
            break;
        }
        const std::string folder = normal(std::string(paths::folderPartWithSlash(normal(file))));
        throw IoError(ENOENT, file, errorMessage(ENOENT, folders_.count(folder) != 0));
    }

private:
    enum class Found { Nothing, File, Folder, UnderFile };

    // The path with "." and empty parts left out and ".." taking back a part, no
    // trailing '/'; "/" for the root.
    static std::string normal(const std::string& path) {
        std::vector<std::string_view> parts;
        std::string_view rest = path;
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            const std::string_view part = rest.substr(0, slash);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            if (slash == std::string_view::npos)
                break;
            rest.remove_prefix(slash + 1);
        }
        std::string out;
        for (const auto part : parts)
            out.append("/").append(part);
        return out.empty() ? "/" : out;
    }

    Found find(const std::string& path) const {
        const std::string n = normal(path);
        if (folders_.count(n))
            return Found::Folder;
        if (files_.count(n))
            return path.back() == '/' ? Found::UnderFile : Found::File;
        // A file part way up: the rest of the path cannot be reached. Every file lies in
        // the scratch folder, so only paths below it need looking at.
        if (!n.starts_with(kDir + "/"))
            return Found::Nothing;
        const std::string_view up = n;
        for (std::size_t slash = up.rfind('/'); slash > kDir.size();
             slash = up.rfind('/', slash - 1))
            if (files_.count(up.substr(0, slash)))
                return Found::UnderFile;
        return Found::Nothing;
    }

    std::set<std::string, std::less<>> folders_;
    std::map<std::string, std::string, std::less<>> files_;
};

const MemoryFiles& files() {
    static const MemoryFiles memory;
    return memory;
}

bool isGermanMessage(const std::string& m) {
    // One of the messages of the error numbers, or the one for a name no file can have.
    static const std::set<std::string> messages = [] {
        std::set<std::string> all{"Ungültiger Dateiname"};
        for (int e = 1; e < 200; ++e) {
            all.insert(errorMessage(e, true));
            all.insert(errorMessage(e, false));
        }
        return all;
    }();
    return messages.count(m) != 0;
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

void loadArbitrary(const std::string& bytes, const std::vector<std::string>& lines) {
    Workspace ws = Workspace::startState(kDir);
    bool loaded = false;
    std::vector<std::string> warnings;
    try {
        warnings = loadProjectBytes(ws, bytes, files());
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
        // An unknown value is named with its line, whatever bytes it holds.
        for (const std::string& w : warnings)
            FUZZ_CHECK(w.rfind("Zeile ", 0) == 0 && codepage::isValidUtf8(w) &&
                       w.find_first_of("\r\n\x1B") == std::string::npos);
    }
}

// Values taken from the input (lines have no CR, LF or Ctrl-Z) are saved and loaded.
void roundTrip(const std::vector<std::string>& lines) {
    const std::string fixtures[] = {"", kDir + "/h.txt", kDir + "/l.txt", kDir + "/f.txt"};
    const std::string texts[] = {"", editorText({"<html>", "<body>"}),
                                 editorText({"<a href=\"\u00A7\">\u00A7</a>", "| # % $"}),
                                 editorText({"</body></html>"})};
    auto pick = [&](const std::string& l) {
        return l.empty() ? 0u : static_cast<unsigned char>(l[0]) % 4u;
    };

    Workspace ws = Workspace::startState(kDir);
    const bool intoSub = !lines[0].empty() && (lines[0][0] & 1);
    ws.state.SourceDir = intoSub ? kDir + "/sub" : kDir;
    ws.state.OutputPath = lines[1];
    const unsigned h = pick(lines[2]), l = pick(lines[3]), f = pick(lines[4]);
    ws.state.HeaderFile = fixtures[h];
    ws.state.LinkFile = fixtures[l];
    ws.state.FooterFile = fixtures[f];
    ws.homeUrl = lines[5];
    ws.mode = !lines[6].empty() && (lines[6][0] & 1) ? Mode::PerLink : Mode::OneFile;
    // A filter from the input: a line break in it is refused, never written.
    ws.filter = lines[6];
    if (!lines[5].empty() && (lines[5][0] & 1))
        ws.filter += lines[5][0] & 2 ? "\r\nZeichensatz=UTF-8" : "\n";
    const bool breaks = ws.filter.find_first_of("\r\n") != std::string::npos;
    bool refused = false;
    try {
        checkProjectValues(ws, kDir + "/rt.prj");
    } catch (const IoError& e) {
        refused = true;
        FUZZ_CHECK(e.errorNumber() == EINVAL);
    }
    FUZZ_CHECK(refused == breaks);
    if (refused)
        ws.filter = lines[6];

    const std::string bytes = projectFileBytes(ws);
    FUZZ_CHECK(decodeTextFile(bytes) == projectText(ws));

    Workspace back = Workspace::startState(kDir);
    back.mode = ws.mode == Mode::PerLink ? Mode::OneFile : Mode::PerLink;
    const std::vector<std::string> warnings = loadProjectBytes(back, bytes, files());
    FUZZ_CHECK(warnings.empty());
    FUZZ_CHECK(back.state.SourceDir == ws.state.SourceDir);
    FUZZ_CHECK(back.treeFolder == ws.state.SourceDir);
    FUZZ_CHECK(back.currentDir == ws.state.SourceDir);
    FUZZ_CHECK(back.state.OutputPath == ws.state.OutputPath);
    FUZZ_CHECK(back.state.HeaderFile == ws.state.HeaderFile);
    FUZZ_CHECK(back.state.LinkFile == ws.state.LinkFile);
    FUZZ_CHECK(back.state.FooterFile == ws.state.FooterFile);
    FUZZ_CHECK(back.homeUrl == ws.homeUrl);
    FUZZ_CHECK(back.mode == ws.mode);
    FUZZ_CHECK(back.filter == ws.filter);
    // An empty template line names no file: that editor keeps its text.
    FUZZ_CHECK(back.header == (h ? texts[h] : defaultHeaderText()));
    FUZZ_CHECK(back.linkTemplate == (l ? texts[l] : defaultLinkTemplateText()));
    FUZZ_CHECK(back.footer == (f ? texts[f] : defaultFooterText()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = projectLines(bytes);
    roundTrip(lines);
    loadArbitrary(bytes, lines);
    return 0;
}
