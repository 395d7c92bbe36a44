// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/project.h"

#include "core/codepage.h"
#include "core/editortext.h"
#include "core/ioerror.h"
#include "core/linereader.h"
#include "core/outputtarget.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/templates.h"
#include "core/thumbnails.h"

#include <dirent.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace linkwerk {

namespace {

// Brings folders to one form for comparing: "/a//" gives "/a", while "/" stays, since removing its
// only character would leave no path.
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

// Opens the folder and closes it again, so that one which exists but cannot be read fails too.
// Returns 0 or an errno value, which loadProjectBytes puts into its IoError.
int ProjectSources::enterFolder(const std::string& folder) const {
    const auto fs = paths::native(folder);
    if (!fs)
        return EINVAL;
    DIR* dir = ::opendir(fs->c_str());
    if (!dir)
        return errno;
    ::closedir(dir);
    return 0;
}

std::string ProjectSources::readFile(const std::string& file) const {
    return LineReader(file, {}).takeBytes();
}

namespace {

// The start state the settings are compared with.
const Workspace& startWorkspace() {
    // Built once and shared by projectText, which leaves out values equal to it, and
    // loadProjectBytes, which starts from it. Both have to use the same state, or settings left
    // out would come back with other values.
    static const Workspace start = Workspace::startState({});
    return start;
}

// The project's lines one after the other, from its editor text; past the end, empty
// lines.
class Lines {
public:
    // Holds only a view: the text must stay in place, unchanged, as long as lines are read.
    explicit Lines(std::string_view text) : text_(text) {}
    std::string readLine() {
        if (atEnd())
            return {};
        // Only CR LF ends a line; a lone LF would stay inside it, so the text must be editor text
        // already.
        const std::size_t br = text_.find("\r\n", next_);
        const std::size_t end = br == std::string_view::npos ? text_.size() : br;
        std::string line(text_.substr(next_, end - next_));
        next_ = br == std::string_view::npos ? text_.size() : br + 2;
        return line;
    }
    // A final CR LF starts no further line: "a\r\n" gives "a" and is then at its end.
    bool atEnd() const { return next_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t next_ = 0;
};

// Accepts exactly "0" and "1"; for anything else the flag keeps its value and the caller learns of
// it by false.
bool applyFlag(bool& flag, std::string_view value) {
    if (value != "0" && value != "1")
        return false;
    flag = value == "1";
    return true;
}

// Sets `number` from digits alone, within min..max; false otherwise.
bool applyNumber(int& number, std::string_view value, int min, int max) {
    int n = 0;
    if (value.empty() || value.size() > 5)
        return false;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n < min || n > max)
        return false;
    number = n;
    return true;
}

// Sets `value` from its stored word; false for a word the setting does not know.
template <class E, std::size_t N>
bool applyWord(const std::array<settings::Word<E>, N>& words, E& value, std::string_view word) {
    // The value is written only after the word was found, so a refused word leaves the setting as
    // it was.
    const auto* w = settings::byStored(words, word);
    if (w == nullptr)
        return false;
    value = w->value;
    return true;
}

std::string switchedOff(const Workspace& ws) {
    std::string off;
    for (const Placeholder& p : placeholders)
        if (!(ws.switches.*p.on))
            off += p.character;
    return off;
}

// The switches whose characters `value` lists are off, the others on; a value with any
// other character changes nothing.
bool applySwitchedOff(Workspace& ws, std::string_view value) {
    Switches switches;
    while (!value.empty()) {
        const Placeholder* p = placeholderAt(value);
        if (p == nullptr)
            return false;
        switches.*p->on = false;
        value.remove_prefix(p->character.size());
    }
    ws.switches = switches;
    return true;
}

} // namespace

const std::vector<ProjectSetting>& projectSettings() {
    static const std::vector<ProjectSetting> settings = {
        {"Zeichensatz",
         [](const Workspace& ws) -> std::string {
             return std::string(settings::of(settings::charsetWords, ws.settings.charset).stored);
         },
         [](Workspace& ws, std::string_view v) {
             return applyWord(settings::charsetWords, ws.settings.charset, v);
         }},
        {"NamenKodieren",
         [](const Workspace& ws) -> std::string {
             return std::string(settings::of(settings::escapeWords, ws.settings.escaping).stored);
         },
         [](Workspace& ws, std::string_view v) {
             return applyWord(settings::escapeWords, ws.settings.escaping, v);
         }},
        // The placeholder characters switched off, e.g. "#|".
        {"Platzhalter", switchedOff, applySwitchedOff},
        {"Seitennamen",
         [](const Workspace& ws) -> std::string {
             return std::string(
                 settings::of(settings::pageNameWords, ws.settings.pageNames).stored);
         },
         [](Workspace& ws, std::string_view v) {
             return applyWord(settings::pageNameWords, ws.settings.pageNames, v);
         }},
        {settings::fieldsStored,
         [](const Workspace& ws) -> std::string { return ws.settings.fields ? "1" : "0"; },
         [](Workspace& ws, std::string_view v) { return applyFlag(ws.settings.fields, v); }},
        // "Vorschaubilder": longest edge, format, folder name.
        {"VorschauGroesse",
         [](const Workspace& ws) -> std::string { return std::to_string(ws.settings.thumbs.size); },
         [](Workspace& ws, std::string_view v) {
             return applyNumber(ws.settings.thumbs.size, v, settings::thumbSizeMin,
                                settings::thumbSizeMax);
         }},
        {"WebGroesse",
         [](const Workspace& ws) -> std::string {
             return std::to_string(ws.settings.thumbs.webSize);
         },
         [](Workspace& ws, std::string_view v) {
             return applyNumber(ws.settings.thumbs.webSize, v, settings::webSizeMin,
                                settings::webSizeMax);
         }},
        {"VorschauFormat",
         [](const Workspace& ws) -> std::string {
             return std::string(
                 settings::of(settings::thumbFormatWords, ws.settings.thumbs.format).stored);
         },
         [](Workspace& ws, std::string_view v) {
             return applyWord(settings::thumbFormatWords, ws.settings.thumbs.format, v);
         }},
        {"VorschauOrdner",
         [](const Workspace& ws) -> std::string { return ws.settings.thumbs.folder; },
         [](Workspace& ws, std::string_view v) {
             if (!thumbs::folderNameProblem(v).empty())
                 return false;
             ws.settings.thumbs.folder = v;
             return true;
         }},
        {settings::baseUrlStored,
         [](const Workspace& ws) -> std::string { return ws.settings.baseUrl; },
         [](Workspace& ws, std::string_view v) {
             ws.settings.baseUrl = v;
             return true;
         }},
        // How "Einlesen" lists: the filter text, subfolders, the order and its direction.
        {"Muster", [](const Workspace& ws) -> std::string { return ws.filter; },
         [](Workspace& ws, std::string_view v) {
             ws.filter = v;
             return true;
         }},
        {"Unterordner",
         [](const Workspace& ws) -> std::string { return ws.listing.subfolders ? "1" : "0"; },
         [](Workspace& ws, std::string_view v) { return applyFlag(ws.listing.subfolders, v); }},
        {"Sortierung",
         [](const Workspace& ws) -> std::string {
             return std::string(settings::of(settings::sortWords, ws.listing.sort).stored);
         },
         [](Workspace& ws, std::string_view v) {
             return applyWord(settings::sortWords, ws.listing.sort, v);
         }},
        {"Absteigend",
         [](const Workspace& ws) -> std::string { return ws.listing.descending ? "1" : "0"; },
         [](Workspace& ws, std::string_view v) { return applyFlag(ws.listing.descending, v); }},
    };
    return settings;
}

std::string projectText(const Workspace& ws) {
    std::string text = editorText({
        ws.state.SourceDir,
        // Per link the pages' folder, which the tree gives once it moved after the output
        // was chosen: loaded again, the pages go where they went.
        ws.mode == Mode::PerLink && ws.pagesFollowTree ? nextTarget(ws, Mode::PerLink)
                                                       : ws.state.OutputPath,
        ws.state.HeaderFile,
        ws.state.LinkFile,
        ws.state.FooterFile,
        ws.homeUrl,
        ws.mode == Mode::PerLink ? "2" : "1",
    });
    for (const ProjectSetting& setting : projectSettings()) {
        const std::string value = setting.value(ws);
        if (value == setting.value(startWorkspace()))
            continue;
        text += setting.name;
        text += '=';
        text += value;
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> recentProjectsAfter(std::vector<std::string> recent,
                                             const std::string& opened, std::size_t most) {
    std::erase(recent, opened);
    recent.insert(recent.begin(), opened);
    if (recent.size() > most)
        recent.resize(most);
    return recent;
}

std::string projectMark(const Workspace& ws) {
    const std::string text = projectText(ws);
    // Lines 2, 6 and 7, each with its line end.
    std::string mark;
    std::size_t at = 0;
    for (int line = 1; line <= 7 && at < text.size(); ++line) {
        const std::size_t end = text.find("\r\n", at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 2;
        if (line == 2 || line == 6 || line == 7)
            mark.append(text, at, next - at);
        at = next;
    }
    return mark;
}

// Throws at the first value it refuses; `path` only serves the message. The mode line needs no
// check, as projectText writes nothing but "1" or "2" there.
void checkProjectValues(const Workspace& ws, const std::string& path) {
    // A value holding a line end or Ctrl-Z would not read back as the same lines: a
    // filter pasted with a line break would slip a setting of its own into the project.
    const auto refuse = [&](std::string_view value, const std::string& name) {
        if (value.find_first_of(std::string_view("\r\n\x1A", 3)) != std::string_view::npos)
            throw IoError(EINVAL, path,
                          name + " enthält einen Zeilenumbruch oder Strg+Z und kann nicht im "
                                 "Projekt gespeichert werden");
    };
    refuse(ws.state.SourceDir, "Zeile 1 (Quellordner)");
    refuse(ws.state.OutputPath, "Zeile 2 (Ausgabeziel)");
    refuse(ws.state.HeaderFile, "Zeile 3 (Datei des HTML-Kopfs)");
    refuse(ws.state.LinkFile, "Zeile 4 (Datei der Link-Vorlage)");
    refuse(ws.state.FooterFile, "Zeile 5 (Datei des HTML-Endes)");
    refuse(ws.homeUrl, "Zeile 6 (Home URL)");
    for (const ProjectSetting& setting : projectSettings())
        refuse(setting.value(ws), "Die Einstellung " + std::string(setting.name));
}

// Gives the project as bytes, with the same text and choice of encoding as SaveProject, but writes
// no file and does not call checkProjectValues.
std::string projectFileBytes(const Workspace& ws) {
    const std::string text = projectText(ws);
    return encodeTextFile(text, encodingToWrite(ws.projectOrigin, text, ws.settings.charset));
}

void SaveProject(const Workspace& ws, std::string_view path) {
    // Comes before any writing, so a refused value leaves an existing project file as it was.
    checkProjectValues(ws, paths::resolve(ws.currentDir, path));
    const std::string text = projectText(ws);
    writeTextFile(path, ws.currentDir, text,
                  encodingToWrite(ws.projectOrigin, text, ws.settings.charset));
}

std::vector<std::string> LoadProject(Workspace& ws, std::string_view path) {
    static const ProjectSources fileSystem;
    const std::string full = paths::resolve(ws.currentDir, path);
    return loadProjectBytes(ws, fileSystem.readFile(full), fileSystem);
}

std::vector<std::string> loadProjectBytes(Workspace& ws, std::string bytes,
                                          const ProjectSources& from) {
    // The file as editor text, held once: its lines are read from it.
    FileEncoding encoding = FileEncoding::Utf8;
    std::string text =
        decodeTemplateText(LineReader::fromBytes(std::move(bytes)).takeEditorText(), &encoding);
    ws.projectOrigin = {true, std::move(text), encoding};
    ws.itemPages.reset(); // a template set's item pages are no part of a project
    Lines in(ws.projectOrigin.text);

    // Line 1: the source folder moves the tree, whose change sets SourceDir again.
    ws.state.SourceDir = in.readLine();
    std::optional<IoError> treeFailure;
    if (!ws.state.SourceDir.empty()) {
        const std::string folder =
            withoutTrailingSlash(paths::resolve(ws.currentDir, ws.state.SourceDir));
        if (folder != withoutTrailingSlash(ws.treeFolder)) {
            if (const int e = from.enterFolder(folder)) {
                ws.state.SourceDir = ws.treeFolder;
                treeFailure.emplace(e, folder);
            } else {
                ws.treeFolder = folder;
                ws.currentDir = folder;
                ws.state.SourceDir = folder;
            }
        }
    }

    // Line 2: a folder that could not be entered is reported once line 2 has been read.
    std::string output = in.readLine();
    if (treeFailure)
        throw *treeFailure;
    ws.state.OutputPath = std::move(output);
    ws.pagesFollowTree = false;

    // Lines 3 to 5: an empty line names no file, and that editor keeps its text.
    for (const TemplateEditor which : templateEditors) {
        std::string& remembered = rememberedFileOf(ws, which);
        remembered = in.readLine();
        if (!remembered.empty())
            loadTemplateBytes(ws, which, from.readFile(paths::resolve(ws.currentDir, remembered)));
    }

    ws.homeUrl = in.readLine();
    const std::string mode = in.readLine();
    if (mode == "1")
        ws.mode = Mode::OneFile;
    else if (mode == "2")
        ws.mode = Mode::PerLink;

    // The lines after line 7, and whether one of them is a setting this program knows.
    std::vector<std::string> rest;
    bool holdsSettings = false;
    while (!in.atEnd()) {
        rest.push_back(in.readLine());
        const std::string_view line = rest.back();
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        for (const ProjectSetting& setting : projectSettings())
            holdsSettings = holdsSettings || setting.name == line.substr(0, eq);
    }
    // A project that names settings was saved with them all: those it has no line for
    // were at their start values. A project of seven lines alone names none and leaves
    // them as they are (pattern and switches are no part of it).
    if (holdsSettings)
        for (const ProjectSetting& setting : projectSettings())
            setting.apply(ws, setting.value(startWorkspace()));
    // A value this program does not know (a typing error, or a project of a later
    // version) keeps the start value, and the user is told which line it was.
    std::vector<std::string> warnings;
    std::size_t number = 7;
    for (const std::string& line : rest) {
        ++number;
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string_view name = std::string_view(line).substr(0, eq);
        const std::string_view value = std::string_view(line).substr(eq + 1);
        for (const ProjectSetting& setting : projectSettings())
            if (setting.name == name && !setting.apply(ws, value))
                warnings.push_back("Zeile " + std::to_string(number) + " des Projekts: „" +
                                   shownText(value) + "“ ist kein Wert für " + std::string(name) +
                                   "; es gilt der Startwert „" + setting.value(startWorkspace()) +
                                   "“");
    }
    return warnings;
}

} // namespace linkwerk
