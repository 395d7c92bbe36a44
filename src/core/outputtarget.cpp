// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/outputtarget.h"

#include "core/generator.h"
#include "core/paths.h"

#include <algorithm>

namespace linkwerk {

namespace {

// The folder OutputPath names: itself when it ends in '/' or is a folder, else its folder.
std::string outputPathFolder(const Workspace& ws) {
    const std::string& out = ws.state.OutputPath;
    // Returning here keeps full.back() below away from an empty string, on which it would be
    // undefined.
    if (out.empty())
        return ws.currentDir;
    const std::string full = paths::resolve(ws.currentDir, out);
    // The result may lack its '/': an existing folder "/a/b" comes back as written, while a file
    // "/a/b.html" gives "/a/". Callers that append a name add the slash first.
    if (full.back() == '/' || paths::isDirectory(full))
        return full;
    const std::string_view folder = paths::folderPartWithSlash(full);
    return folder.empty() ? ws.currentDir : std::string(folder);
}

} // namespace

std::string perLinkFolder(const Workspace& ws) {
    if (ws.pagesFollowTree && !ws.treeFolder.empty())
        return ws.treeFolder;
    return outputPathFolder(ws);
}

std::string outputFolder(const Workspace& ws, Mode mode) {
    if (mode == Mode::PerLink)
        return paths::withTrailingSlash(perLinkFolder(ws));
    // Goes by the text alone, without asking the file system: "out/x.html" in "/a/" gives
    // "/a/out/".
    return std::string(
        paths::folderPartWithSlash(paths::resolve(ws.currentDir, ws.state.OutputPath)));
}

std::string outputTargetFor(Mode mode, std::string_view chosenPath) {
    if (mode == Mode::OneFile)
        return std::string(chosenPath);
    // The kept '/' lets outputPathFolder() recognise a folder even before it exists. A path
    // without any '/' records an empty OutputPath, which is later read as the current folder.
    return std::string(paths::folderPartWithSlash(chosenPath));
}

void treeMovedTo(Workspace& ws, const std::string& folder) {
    ws.treeFolder = folder;
    ws.currentDir = folder;
    // OutputPath stays as it was, but a relative one now resolves against the new current folder.
    ws.state.SourceDir = folder;
    ws.pagesFollowTree = true;
}

void outputChosen(Workspace& ws, Mode mode, std::string_view chosenPath) {
    ws.state.OutputPath = outputTargetFor(mode, chosenPath);
    // treeFolder keeps its old value; perLinkFolder() ignores it while this flag is false.
    ws.pagesFollowTree = false;
}

std::string nextTarget(const Workspace& ws, Mode mode) {
    if (mode == Mode::OneFile)
        return ws.state.OutputPath;
    return paths::withTrailingSlash(perLinkFolder(ws));
}

std::string outputDialogFolder(const Workspace& ws) {
    // Passes over treeFolder, so the dialog stays with OutputPath even while the pages follow the
    // tree.
    return outputPathFolder(ws);
}

OneFileTarget oneFileTarget(const Workspace& ws) {
    const std::string target = paths::resolve(ws.currentDir, ws.state.OutputPath);
    if (target.empty())
        return OneFileTarget::Nothing;
    return target.back() == '/' || paths::isDirectory(target) ? OneFileTarget::Folder
                                                              : OneFileTarget::File;
}

bool namesAPage(std::string_view path) {
    const auto endsWith = [&](std::string_view end) {
        // Also refuses a bare ".html", and keeps the subtraction below from wrapping around.
        if (path.size() <= end.size())
            return false;
        const std::string_view tail = path.substr(path.size() - end.size());
        return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) {
            // Lowers ASCII letters of the path only, whatever the locale, so `end` must be given
            // in lower case.
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
    };
    return endsWith(".html") || endsWith(".htm");
}

std::string firstPagePath(const Workspace& ws) {
    if (ws.mode == Mode::OneFile)
        return paths::resolve(ws.currentDir, ws.state.OutputPath);
    if (ws.files.empty())
        return {};
    const std::string_view name = ws.files.diskName(0);
    // Without subfolders an item "a/b.mp3" is named from "b.mp3" alone, the same choice
    // ownOutputRows() makes.
    return paths::withTrailingSlash(perLinkFolder(ws)) +
           pageName(ws.files.withSubfolders() ? name : paths::fileName(name),
                    ws.settings.pageNames);
}

} // namespace linkwerk
