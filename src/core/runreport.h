// SPDX-License-Identifier: GPL-3.0-or-later
// What a finished Generieren tells: the parts of its summary, its warnings and its hints
// (German, no full stop), worked out once for the window and for batch mode, which each
// put them in their own form.
#pragma once

#include "core/generator.h"
#include "core/state.h"

#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// How the front end names what turns a thing on: escaping, subfolders, fields; and the
// folder the page is read from when it is no file of the output target (batch mode's
// standard output).
struct RunReportWords {
    std::string_view escapeNeeded;
    std::string_view subfolders;
    std::string_view fields;
    std::string_view pageFolder = {};
};

struct RunReport {
    // "Datei geschrieben: …" (one file) or "N Seite(n) geschrieben in …/" (per link).
    std::string written;
    // "N Seite(n) geschrieben" (per link), without the folder.
    std::string pages;
    // "N Seite(n) der Dateien": the item pages of "Eine Datei", also when there are none.
    std::string itemPages;
    // "N schon aktuell"; empty when no page held its bytes already.
    std::string current;
    // "N Vorschaubild(er) erstellt, M schon aktuell[, …]"; empty without thumbnails.
    std::string thumbs;
    // One warning per thumbnail left out for a file of another's at its name.
    std::vector<std::string> thumbsTaken;
    // Music and photos that told nothing; empty when none.
    std::string unreadable;
    // Originals linked with their GPS position; empty when none.
    std::string gps;
    // Names a page without tags could not hold (as shown); empty when none.
    std::string leftOut;
    // Names put in as they are where a browser reads markup (as shown); empty when none.
    std::string unescaped;
    // Hints: the page's charset, links that reach nothing from another folder, fields
    // that have nothing to do; each empty when it does not apply.
    std::string charsetNote;
    std::string outsideFolder;
    std::string idleField;
};

RunReport runReport(const Workspace& ws, const GenerateResult& result, const RunReportWords& words);

// The window's status line after a run that was done: the summary, then every warning
// and hint, joined by " – ".
std::string runSummary(const GenerateResult& result, const RunReport& report);

} // namespace linkwerk
