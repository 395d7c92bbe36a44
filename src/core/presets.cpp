// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/presets.h"

#include "core/codepage.h"
#include "core/settings.h"

#include <array>

namespace linkwerk {

namespace {

// Returns a view into `text`, not a copy, and moves `pos` behind the line feed, or to the end when
// the last line has none. For "a\r\nb" the first call gives "a" and sets `pos` to 3, the second
// gives "b" and sets it to 4. `pos` must not exceed the text's size, or substr throws.
std::string_view nextLine(std::string_view text, std::size_t& pos) {
    const std::size_t end = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

[[noreturn]] void fail(std::size_t lineNumber, std::string_view what) {
    throw PresetError("Vorlagensatz, Zeile " + std::to_string(lineNumber) + ": " +
                      std::string(what));
}

} // namespace

// Goes through the text once: while `section` is null a line is a setting, afterwards it is text
// for the string `section` points to. Settings therefore have to come before the first section
// name, while the sections themselves may come in any order. Whether the set is complete can only
// be judged after the last line.
Preset parsePreset(std::string_view text) {
    if (text.starts_with(codepage::kBom))
        text.remove_prefix(codepage::kBom.size());
    Preset preset;
    std::string* section = nullptr;
    // The indexes follow the order of `sections` below: 0 to 2 are the required texts, 3 to 5 the
    // item page texts. The checks after the loop rely on that order.
    std::array<bool, 6> seen{};
    Workspace::ItemPages pages;
    std::size_t pos = 0;
    for (std::size_t number = 1; pos < text.size(); ++number) {
        const std::string_view line = nextLine(text, pos);
        const std::pair<std::string_view, std::string*> sections[] = {
            {"[Kopf]", &preset.header},
            {"[Vorlage]", &preset.linkTemplate},
            {"[Ende]", &preset.footer},
            {"[Seite-Kopf]", &pages.header},
            {"[Seite-Vorlage]", &pages.linkTemplate},
            {"[Seite-Ende]", &pages.footer},
        };
        bool header = false;
        // The comparison is exact: "[Kopf] " with a space behind it is plain text inside a
        // section, and an error before the first one.
        for (std::size_t i = 0; i < std::size(sections); ++i)
            if (line == sections[i].first) {
                if (seen[i])
                    fail(number, "doppelter Abschnitt");
                seen[i] = true;
                section = sections[i].second;
                header = true;
            }
        if (header)
            continue;
        // This comes before the test for comments, so empty lines and lines starting with "#"
        // inside a section are kept, including an empty line just before the next section name.
        if (section != nullptr) {
            section->append(line);
            section->append("\r\n");
            continue;
        }
        if (line.empty() || line.front() == '#')
            continue;
        // Only the first "=" separates, so "HomeURL=a?b=c" gives the value "a?b=c". Spaces are not
        // trimmed: "Modus =" is an unknown setting.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            fail(number, "erwartet Name=Wert");
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Name") {
            preset.name = value;
        } else if (key == "Modus") {
            const auto* w = settings::byStored(settings::modeWords, value);
            if (w == nullptr)
                fail(number, "Modus ist " + settings::storedListed(settings::modeWords));
            preset.mode = w->value;
        } else if (key == "Zeichensatz") {
            const auto* w = settings::byStored(settings::charsetWords, value);
            if (w == nullptr)
                fail(number, "Zeichensatz ist " + settings::storedListed(settings::charsetWords));
            preset.charset = w->value;
        } else if (key == "NamenKodieren") {
            const auto* w = settings::byStored(settings::escapeWords, value);
            if (w == nullptr)
                fail(number, "NamenKodieren ist " + settings::storedListed(settings::escapeWords));
            preset.escaping = w->value;
        } else if (key == "Seitennamen") {
            const auto* w = settings::byStored(settings::pageNameWords, value);
            if (w == nullptr)
                fail(number, "Seitennamen ist " + settings::storedListed(settings::pageNameWords));
            preset.pageNames = w->value;
        } else if (key == settings::fieldsStored) {
            if (value != "0" && value != "1")
                fail(number, std::string(settings::fieldsStored) + " ist \"0\" oder \"1\"");
            preset.fields = value == "1";
        } else if (key == "HomeURL") {
            preset.homeUrl = value;
        } else if (key == "Muster") {
            preset.filter = value;
        } else {
            fail(number, "unbekannte Einstellung " + std::string(key));
        }
    }
    if (preset.name.empty())
        throw PresetError("Vorlagensatz ohne Name");
    // Tests whether the section names occurred, not whether text follows: an empty [Ende] is
    // accepted.
    if (!seen[0] || !seen[1] || !seen[2])
        throw PresetError("Vorlagensatz " + preset.name + ": [Kopf], [Vorlage] und [Ende] fehlen");
    if (seen[3] || seen[4] || seen[5]) {
        if (!seen[3] || !seen[4] || !seen[5])
            throw PresetError("Vorlagensatz " + preset.name +
                              ": [Seite-Kopf], [Seite-Vorlage] und [Seite-Ende] gehören zusammen");
        preset.itemPages = std::move(pages);
    }
    return preset;
}

void applyPreset(Workspace& ws, const Preset& preset) {
    ws.header = preset.header;
    ws.linkTemplate = preset.linkTemplate;
    ws.footer = preset.footer;
    ws.switches = Switches{};
    if (preset.mode)
        ws.mode = *preset.mode;
    // "HomeURL=" without a value still counts as named and empties the field; only a missing line
    // keeps the old one.
    if (preset.homeUrl)
        ws.homeUrl = *preset.homeUrl;
    if (preset.charset)
        ws.settings.charset = *preset.charset;
    if (preset.escaping)
        ws.settings.escaping = *preset.escaping;
    if (preset.pageNames)
        ws.settings.pageNames = *preset.pageNames;
    if (preset.fields)
        ws.settings.fields = *preset.fields;
    if (preset.filter)
        ws.filter = *preset.filter;
    ws.itemPages = preset.itemPages; // a set without item pages writes none
}

std::string presetKey(std::string_view file) {
    if (file.ends_with(".txt"))
        file.remove_suffix(4);
    std::size_t digits = 0;
    while (digits < file.size() && file[digits] >= '0' && file[digits] <= '9')
        ++digits;
    // Digits go only when a hyphen follows them: "20-html5-linkliste" becomes "html5-linkliste",
    // but "2024.txt" stays "2024".
    if (digits > 0 && digits < file.size() && file[digits] == '-')
        file.remove_prefix(digits + 1);
    return std::string(file);
}

std::string presetTitle(const Preset& preset) {
    std::string title;
    for (std::size_t i = 0; i < preset.name.size(); ++i) {
        // Skips the "&" and takes the character after it; a lone "&" at the very end has none and
        // is kept.
        if (preset.name[i] == '&' && i + 1 < preset.name.size())
            ++i; // "&&" is an ampersand shown
        title += preset.name[i];
    }
    return title;
}

} // namespace linkwerk
