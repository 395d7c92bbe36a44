// SPDX-License-Identifier: GPL-3.0-or-later
// What Generieren asks or tells before it writes anything: found in one look at the
// workspace, before any work begins, so that a front end can ask each question while
// nothing else is on the screen and then start the work without asking again.
#pragma once

#include "core/collisions.h"
#include "core/state.h"

#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

struct GenerateQuestions {
    // Subfolders "Einlesen" could not search: their files are missing from the list.
    bool skippedFolders = false;
    // Pages that would overwrite each other or listed files (per link), or items whose
    // own page would be the one file; never names too long (those throw).
    std::vector<PageCollision> collisions;
    // One file: emptyListReplaces().
    std::string emptyReplaces;

    bool any() const { return skippedFolders || !collisions.empty() || !emptyReplaces.empty(); }
};

// The questions of a run of `ws` as it stands; none when nothing was read yet. Page names
// too long for the output folder's file system throw IoError, as Generate does.
GenerateQuestions generateQuestions(const Workspace& ws);

// One file with an empty list: the existing output file the run would replace by header
// and footer alone (absolute path); empty when there is none or the list holds files.
std::string emptyListReplaces(const Workspace& ws);

// What is said about it (German, no full stop).
std::string emptyListText(std::string_view replaced);

// The first field ("{Titel}", "{Größe|Bytes}") header, template or footer hold while
// "Felder" is off, as it stands in the text; empty when fields are on or there is none.
std::string idleField(const Workspace& ws);

// The hint then (German, no full stop): the field stays as it is, and where fields are
// switched on (`remedy`: "„Optionen > Felder“" or "--fields"). Empty when idleField() is.
std::string idleFieldHint(const Workspace& ws, std::string_view remedy);

} // namespace linkwerk
