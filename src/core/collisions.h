// SPDX-License-Identifier: GPL-3.0-or-later
// The collision check of a per-link run: pages that would overwrite each other or a file
// of the list, found before anything is written.
#pragma once

#include "core/state.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// Pages of a per-link run that would overwrite each other or a file of the list, or
// that the file system cannot name.
struct PageCollision {
    enum Kind {
        Shared,             // several items share the page
        ReplacesListedFile, // the page would replace a listed file itself
        TooLong,            // the page's name is longer than the file system allows
        IsTheOutput,        // one file: the page {Seite} names for an item is the file itself
    };
    std::string page;               // the page name
    std::vector<std::string> names; // Shared: the names of the items sharing it (two or more)
    // ReplacesListedFile: the listed file as the list names it, when the page lies
    // elsewhere than beside it (an output folder inside the folder read).
    std::string listed = {};
    Kind kind = Shared;
    std::size_t length = 0, limit = 0; // TooLong: the name's bytes and the most allowed
};

// What a per-link run would overwrite or could not write, in the order of the page
// names: pages shared by several items (told apart by their bytes on disk), pages that
// are files of the list (filter "*.*": a.mp3 and a.html, with the output folder being the
// listed folder), and pages whose names are too long for the output folder's file system.
// Also pages that would replace a listed file anywhere in the tree read, when the output
// folder lies inside that tree (or the tree inside it). Probes the output folder's file
// system for case (ignoresCase).
std::vector<PageCollision> findPageCollisions(const Workspace& ws);
// The same, `foldCase` telling whether the output folder's file system ignores case:
// names are then compared as it compares them (foldedName).
std::vector<PageCollision> findPageCollisions(const Workspace& ws, bool foldCase);

// In one file, where the texts link each item's own page ({Seite}): items whose page, as a
// per-link run into the same folder writes it, would be the one file itself (a photo
// index.jpg beside the gallery index.html). Either run would overwrite the other's page.
std::vector<PageCollision> findOutputCollisions(const Workspace& ws);

// Whether the file system of `folder` (or of the nearest folder above it that exists)
// takes names without regard to case, as FAT does: a probe file of a name of its own is
// made there, looked up in upper case and removed again. False when it cannot be made.
bool ignoresCase(const std::string& folder);

// A name as a case-ignoring file system compares it: every letter case-folded
// (codepage::foldCaseFully); bytes that are not UTF-8 stay as they are.
std::string foldedName(std::string_view name);

// The collisions for a message: one line each, at most `limit` of them.
std::string collisionLines(const std::vector<PageCollision>& collisions, std::size_t limit = 20);

// Asked before a per-link run with collisions writes anything: true generates anyway.
using ConfirmCollisions = std::function<bool(const std::vector<PageCollision>&)>;

} // namespace linkwerk
