#include "project.h"

#include "ioerror.h"
#include "paths.h"
#include "templates.h"
#include "textfile.h"

#include <dirent.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace linkwerk {

namespace {

std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// 0 when the folder can be entered, else the errno of the attempt.
int enterFolder(const std::string& folder) {
    const auto fs = paths::native(folder);
    if (!fs)
        return EINVAL;
    DIR* dir = ::opendir(fs->c_str());
    if (!dir)
        return errno;
    ::closedir(dir);
    return 0;
}

} // namespace

std::string projectText(const Workspace& ws) {
    return editorText({
        ws.state.SourceDir,
        ws.state.OutputPath,
        ws.state.HeaderFile,
        ws.state.LinkFile,
        ws.state.FooterFile,
        ws.homeUrl,
        ws.mode == Mode::PerLink ? "2" : "1",
    });
}

void SaveProject(const Workspace& ws, std::string_view path) {
    // A value holding a line end or Ctrl-Z would not read back as the same seven lines.
    const std::pair<const std::string*, const char*> values[] = {
        {&ws.state.SourceDir, "Zeile 1 (Quellordner)"},
        {&ws.state.OutputPath, "Zeile 2 (Ausgabeziel)"},
        {&ws.state.HeaderFile, "Zeile 3 (Datei des HTML-Kopfs)"},
        {&ws.state.LinkFile, "Zeile 4 (Datei der Link-Vorlage)"},
        {&ws.state.FooterFile, "Zeile 5 (Datei des HTML-Endes)"},
        {&ws.homeUrl, "Zeile 6 (Home URL)"},
    };
    for (const auto& [value, name] : values)
        if (value->find_first_of(std::string_view("\r\n\x1A", 3)) != std::string::npos)
            throw IoError(EINVAL, paths::resolve(ws.currentDir, path),
                          std::string(name) +
                              " enthält einen Zeilenumbruch oder Strg+Z und kann nicht im "
                              "Projekt gespeichert werden");
    TextWriter out(path, ws.currentDir, WriteOptions{.sync = true});
    out.write(projectText(ws));
    out.commit();
}

void LoadProject(Workspace& ws, std::string_view path) {
    LineReader in(path, ws.currentDir);

    // Line 1: the source folder moves the tree, whose change sets SourceDir again.
    ws.state.SourceDir = in.readLine();
    std::optional<IoError> treeFailure;
    if (!ws.state.SourceDir.empty()) {
        const std::string folder =
            withoutTrailingSlash(paths::resolve(ws.currentDir, ws.state.SourceDir));
        if (folder != withoutTrailingSlash(ws.treeFolder)) {
            if (const int e = enterFolder(folder)) {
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

    // Lines 3 to 5: an empty line names no file, and that editor keeps its text.
    for (const TemplateEditor which : templateEditors) {
        std::string& remembered = rememberedFileOf(ws, which);
        remembered = in.readLine();
        if (!remembered.empty())
            loadTemplate(ws, which, remembered);
    }

    ws.homeUrl = in.readLine();
    const std::string mode = in.readLine();
    if (mode == "1")
        ws.mode = Mode::OneFile;
    else if (mode == "2")
        ws.mode = Mode::PerLink;
}

} // namespace linkwerk
