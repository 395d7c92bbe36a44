// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/outputtarget.h"

#include "core/generator.h"
#include "core/paths.h"

namespace linkwerk {

// Works for an empty OutputPath too: the current folder is then returned exactly as it stands,
// with or without a trailing '/'. Callers that append a name add the slash themselves.
std::string perLinkFolder(const Workspace& ws) {
    const std::string& out = ws.state.OutputPath;
    if (out.empty())
        return ws.currentDir;
    const std::string full = paths::resolve(ws.currentDir, out);
    // back() needs a non-empty path; resolve() gives one here, as `out` is not empty. With current
    // folder "/a", "s/x.html" becomes "/a/s/x.html": if that is no existing folder, the result is
    // "/a/s/".
    if (full.back() == '/' || paths::isDirectory(full))
        return full;
    const std::string_view folder = paths::folderPartWithSlash(full);
    // Without any '/' in the path, which takes an empty current folder, there is no folder part to
    // return.
    return folder.empty() ? ws.currentDir : std::string(folder);
}

std::string outputFolder(const Workspace& ws, Mode mode) {
    if (mode == Mode::PerLink)
        return paths::withTrailingSlash(perLinkFolder(ws));
    return std::string(
        paths::folderPartWithSlash(paths::resolve(ws.currentDir, ws.state.OutputPath)));
}

std::string outputTargetFor(Mode mode, std::string_view chosenPath) {
    if (mode == Mode::OneFile)
        return std::string(chosenPath);
    return std::string(paths::folderPartWithSlash(chosenPath));
}

std::string outputDialogFolder(const Workspace& ws) {
    return perLinkFolder(ws);
}

std::string firstPagePath(const Workspace& ws) {
    if (ws.mode == Mode::OneFile)
        return paths::resolve(ws.currentDir, ws.state.OutputPath);
    // Item 0 is read below, so an empty list has to leave first.
    if (ws.files.empty())
        return {};
    const std::string_view name = ws.files.diskName(0);
    return paths::withTrailingSlash(perLinkFolder(ws)) +
           pageName(ws.files.withSubfolders() ? name : paths::fileName(name),
                    ws.settings.pageNames);
}

} // namespace linkwerk
