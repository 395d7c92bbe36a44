// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/beforewriting.h"

#include "core/ownoutput.h"

#include "core/fields.h"
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/outputtarget.h"
#include "core/paths.h"

#include <cerrno>

namespace linkwerk {

// Gathers what a run must ask before it writes and leaves the asking to the caller. The mode picks
// the path: one file looks for items whose page is the output itself and for an existing file an
// empty list would replace, per link looks for colliding pages and throws on names too long. The
// idle field functions take no part in these questions; they only build a hint.
GenerateQuestions generateQuestions(const Workspace& ws) {
    GenerateQuestions q;
    if (!ws.state.FilesRead)
        return q;
    // Asked about the list the run generates from: without the files it writes itself.
    if (const std::vector<std::size_t> own = ownOutputRows(ws); !own.empty()) {
        // Only the copy loses the rows, the caller's list keeps them. A list that held nothing but
        // the run's own output thus counts as empty in the second call.
        Workspace without = ws;
        without.files.remove(own);
        return generateQuestions(without);
    }
    q.skippedFolders = !ws.skippedFolders.empty();
    if (ws.mode == Mode::OneFile) {
        q.collisions = findOutputCollisions(ws);
        q.emptyReplaces = emptyListReplaces(ws);
        return q;
    }
    const std::string folder = outputFolder(ws, Mode::PerLink);
    std::vector<PageCollision> tooLong;
    for (PageCollision& c : findPageCollisions(ws, ignoresCase(folder))) {
        if (c.kind == PageCollision::TooLong)
            tooLong.push_back(std::move(c));
        else
            q.collisions.push_back(std::move(c));
    }
    // A name the file system cannot hold is never written, whatever an answer would be.
    if (!tooLong.empty())
        throw IoError(ENAMETOOLONG, folder,
                      "Diese Seitennamen sind zu lang für das Dateisystem; nichts "
                      "geschrieben:\n" +
                          collisionLines(tooLong) + "Kürzere Dateinamen helfen");
    return q;
}

std::string emptyListReplaces(const Workspace& ws) {
    if (ws.mode != Mode::OneFile || !ws.files.empty())
        return {};
    std::string target = paths::resolve(ws.currentDir, ws.state.OutputPath);
    // The test for empty must come first: back() on an empty string is undefined.
    if (target.empty() || target.back() == '/' || !paths::exists(target) ||
        paths::isDirectory(target))
        return {};
    return target;
}

std::string emptyListText(std::string_view replaced) {
    return "Die Liste ist leer: „" + std::string(replaced) +
           "“ wird durch eine Seite ohne Links ersetzt";
}

std::string idleField(const Workspace& ws) {
    if (ws.settings.fields)
        return {};
    // The order decides which field is reported when several texts hold one.
    for (const std::string* text : {&ws.header, &ws.linkTemplate, &ws.footer}) {
        const std::string_view t = *text;
        // The search resumes one past a brace that opens no field, so in "{{Titel}" the brace at 1
        // is still tried after the one at 0.
        for (std::size_t at = t.find('{'); at != std::string_view::npos; at = t.find('{', at + 1)) {
            std::size_t length = 0;
            if (fields::fieldAt(t.substr(at), length))
                return std::string(t.substr(at, length));
        }
    }
    return {};
}

std::string idleFieldHint(const Workspace& ws, std::string_view remedy) {
    const std::string field = idleField(ws);
    if (field.empty())
        return {};
    return "Hinweis: " + field + " bleibt als Text stehen; Felder werden nur mit " +
           std::string(remedy) + " ersetzt";
}

} // namespace linkwerk
