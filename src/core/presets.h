// SPDX-License-Identifier: GPL-3.0-or-later
// Template sets ("Vorlagen"): ready-made texts for the three editors together with the
// settings they need. A set is a small text file (UTF-8):
//
//   # comment lines
//   Name=&HTML5-Linkliste          the menu entry, "&" before its accelerator key
//   Modus=Eine Datei               or "Pro Link Eine Datei"
//   Zeichensatz=UTF-8              or "Windows-1252"
//   NamenKodieren=1                or "0"
//   HomeURL=index.html             optional
//   Seitennamen=MitEndung          optional, or "OhneEndung"
//   Felder=1                       optional, or "0": fields such as {Titel} on or off
//   Muster=*.jpg;*.png             optional: the filter (patterns as in the window)
//   [Kopf]
//   ...lines of the header...
//   [Vorlage]
//   ...lines of the link template...
//   [Ende]
//   ...lines of the footer...
//
//   [Seite-Kopf]                   optional, all three or none: the texts of each
//   [Seite-Vorlage]                item's own page, written per link beside the page
//   [Seite-Ende]                   of "Eine Datei" in the same run
//
// A line that is exactly one of these section names starts that text; every other line
// after it belongs to the text. Line ends may be LF or CR LF.
#pragma once

#include "core/state.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace linkwerk {

struct Preset {
    std::string name;                         // with its "&"
    std::string header, linkTemplate, footer; // whole editor texts, CR LF after each line
    std::optional<Mode> mode;
    std::optional<Charset> charset;
    std::optional<Escaping> escaping;
    std::optional<std::string> homeUrl;
    std::optional<PageNames> pageNames;
    std::optional<bool> fields;
    std::optional<std::string> filter;
    std::optional<Workspace::ItemPages> itemPages;
};

// A set built into the program: its file name in resources/presets and its text.
struct BuiltInPreset {
    std::string_view file; // "20-html5-linkliste.txt"
    std::string_view text;
};

// Every built-in set, in the order of their file names (the order of the Vorlagen menu).
std::span<const BuiltInPreset> builtInPresetTexts();

// The word batch mode calls a set by: its file name without the number in front and
// without ".txt" ("20-html5-linkliste.txt" -> "html5-linkliste").
std::string presetKey(std::string_view file);

// The menu entry of a set as shown: its name without the accelerator's "&".
std::string presetTitle(const Preset& preset);

// A set that does not follow the format; what() names the line.
struct PresetError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a set. Throws PresetError for an unknown setting, a bad value, a missing name
// or a missing text.
Preset parsePreset(std::string_view text);

// Puts a set into the workspace: the three texts, all five placeholder switches on, and
// each setting the set names; the others stay as they are.
void applyPreset(Workspace& ws, const Preset& preset);

} // namespace linkwerk
