// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/fields.h"

#include <cstdio>

namespace linkwerk::fields {

// Recognises fields in braces inside template text, and writes sizes and times in the forms such
// fields show. The table below is the one source of spellings: wordOf searches it, fieldAt parses
// a single field with wordOf's help, and wordsIn tries fieldAt at each '{' and gathers the words
// found into a mask. The size and date functions stand apart from the parser and take plain
// values. The table is the only shared state; it is built on the first call and constant
// afterwards.
const std::vector<WordName>& words() {
    // Rows are found by searching, not by using a Word as an index, so their order matters only to
    // whoever lists them. The views point to string literals and stay valid for the whole run.
    static const std::vector<WordName> list = {
        {Word::Name, "Name", "", "Name der Datei"},
        {Word::Stem, "Stamm", "", "Name ohne Endung"},
        {Word::Extension, "Endung", "", "Endung ohne Punkt"},
        {Word::Path, "Pfad", "", "Pfad der Datei von der Seite aus"},
        {Word::Page, "Seite", "", "Seite der Datei (Pro Link Eine Datei), von der Seite aus"},
        {Word::Home, "Startseite", "", "Home URL, von der Seite aus"},
        {Word::Folder, "Ordner", "", "Ordner der Datei im eingelesenen Ordner"},
        {Word::Size, "Größe", "Groesse", "Größe: 3,4 MB"},
        {Word::Bytes, "Bytes", "", "Größe in Bytes"},
        {Word::Date, "Datum", "", "Änderungsdatum: 15.12.2026 14:05"},
        {Word::IsoDate, "ISO-Datum", "", "Änderungsdatum für <time datetime>"},
        {Word::Number, "Nr", "", "Platz in der Liste, ab 1"},
        {Word::Count, "Anzahl", "", "Einträge der Liste"},
        {Word::TotalSize, "Gesamtgröße", "Gesamtgroesse", "Größe aller Dateien"},
        {Word::TotalDuration, "Gesamtdauer", "", "Dauer aller Stücke"},
        {Word::Title, "Titel", "", "Titel eines Musikstücks, PDFs oder einer HTML-Seite"},
        {Word::Artist, "Interpret", "", "Interpret"},
        {Word::Album, "Album", "", "Album"},
        {Word::Track, "Titelnummer", "", "Nummer auf dem Album"},
        {Word::Year, "Jahr", "", "Jahr"},
        {Word::Genre, "Genre", "", "Genre"},
        {Word::Duration, "Dauer", "", "Dauer eines Stücks oder Videos: 3:07"},
        {Word::Seconds, "Sekunden", "", "Dauer in Sekunden"},
        {Word::Width, "Breite", "", "Breite eines Bildes oder Videos"},
        {Word::Height, "Höhe", "Hoehe", "Höhe eines Bildes oder Videos"},
        {Word::Taken, "Aufnahmedatum", "", "Aufnahmedatum eines Fotos oder Videos"},
        {Word::Camera, "Kamera", "", "Kamera"},
        {Word::Pages, "Seiten", "", "Seitenzahl eines PDFs"},
        {Word::Thumb, "Vorschaubild", "", "Vorschaubild der Datei, von der Seite aus"},
        {Word::ThumbWidth, "Vorschaubild-Breite", "", "Breite des Vorschaubilds"},
        {Word::ThumbHeight, "Vorschaubild-Höhe", "Vorschaubild-Hoehe", "Höhe des Vorschaubilds"},
        {Word::ThumbEdge, "Vorschaubild-Kante", "",
         "Eingestellte längste Kante der Vorschaubilder"},
        {Word::Thumb2x, "Vorschaubild-2x", "",
         "Vorschaubild mit doppelter Kante, für hochauflösende Bildschirme (srcset)"},
        {Word::Web, "Webbild", "",
         "Kopie eines Fotos für den Bildschirm, ohne Metadaten (kein GPS)"},
        {Word::WebWidth, "Webbild-Breite", "", "Breite des Webbilds"},
        {Word::WebHeight, "Webbild-Höhe", "Webbild-Hoehe", "Höhe des Webbilds"},
        {Word::Url, "URL", "", "Volle Webadresse der Datei (Basisadresse)"},
        {Word::PageUrl, "Seiten-URL", "", "Volle Webadresse der Seite (Basisadresse)"},
        {Word::RfcDate, "RFC-Datum", "", "Änderungsdatum für RSS: Tue, 15 Dec 2026 14:05:09 +0100"},
        {Word::MimeType, "MIME-Typ", "", "Art der Datei: audio/mpeg"},
        {Word::DurationHms, "Dauer-HMS", "", "Dauer: 00:03:07"},
    };
    return list;
}

std::optional<Word> wordOf(std::string_view name) {
    // The match is exact, byte for byte: other case or added blanks find nothing. Without the test
    // for an empty `plain`, an empty name would match the first row that has no second spelling.
    for (const WordName& w : words())
        if (name == w.german || (!w.plain.empty() && name == w.plain))
            return w.word;
    return std::nullopt;
}

// Each turn of the loop takes a quoted text, a delimiter or a word's name. `length` is written
// only on success and counts both braces: "{Titel|Stamm} x" gives 13.
std::optional<Field> fieldAt(std::string_view text, std::size_t& length) {
    // Longer than any field of known words: a brace that does not close soon is CSS.
    constexpr std::size_t kLongest = 160;
    if (text.empty() || text.front() != '{')
        return std::nullopt;
    // The closing brace must lie within these bytes, which also bounds the work spent on each
    // stray brace. Umlauts count as two bytes in UTF-8.
    text = text.substr(0, kLongest);
    Field field;
    Alternative alternative;
    bool wordInAlternative = false, wordInField = false;
    for (std::size_t i = 1; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            // There is no escape for a quote. Bars and braces before the closing quote belong to
            // the text, since the search skips over them.
            const std::size_t close = text.find('"', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            alternative.push_back({Word::Count_, std::string(text.substr(i + 1, close - i - 1))});
            i = close + 1;
        } else if (c == '|' || c == '}') {
            // A text alone may only close the field: {Name|"x"|Stamm} is no field.
            if (alternative.empty() || (!wordInAlternative && c == '|'))
                return std::nullopt;
            field.push_back(std::move(alternative));
            // A moved-from vector has no promised content, so it is cleared before the next
            // alternative fills it.
            alternative.clear();
            wordInAlternative = false;
            ++i;
            if (c == '}') {
                if (!wordInField)
                    return std::nullopt; // {"x"} names no word: a script's or a style's
                length = i;
                return field;
            }
        } else {
            // Blanks and a further '{' become part of the name, so "{ Name}" fails in wordOf.
            const std::size_t end = text.find_first_of("\"|}", i);
            if (end == std::string_view::npos)
                return std::nullopt;
            const auto word = wordOf(text.substr(i, end - i));
            if (!word)
                return std::nullopt;
            alternative.push_back({*word, {}});
            wordInAlternative = wordInField = true;
            // The delimiter is left for the next turn, which decides whether it starts a text,
            // ends the alternative or closes the field.
            i = end;
        }
    }
    return std::nullopt;
}

WordSet wordsIn(std::string_view text) {
    WordSet set = 0;
    // The search goes on one byte after each brace, so one that opens no field cannot hide a later
    // one: in "{b{Name}" the second brace still yields Name.
    for (std::size_t at = text.find('{'); at != std::string_view::npos;
         at = text.find('{', at + 1)) {
        std::size_t length = 0;
        if (const auto field = fieldAt(text.substr(at), length))
            for (const Alternative& alternative : *field)
                for (const Part& part : alternative)
                    if (part.isWord())
                        set |= bit(part.word);
    }
    return set;
}

std::string germanSize(std::uint64_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + (bytes == 1 ? " Byte" : " Bytes");
    static constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    // Tenths of the unit, rounded half up; a value that rounds to 1000 takes the next
    // unit ("1,0 MB", not "1000,0 kB").
    long double value = static_cast<long double>(bytes) / 1000.0L;
    std::size_t unit = 0;
    auto tenths = static_cast<std::uint64_t>(value * 10.0L + 0.5L);
    // Each step rounds the unrounded value afresh; dividing the rounded tenths would round twice.
    // 3449999 bytes are 34500 tenths of a kB, then 3.449999 MB and 34 tenths, "3,4 MB"; 34500 /
    // 1000 rounded again would give "3,5 MB".
    while (tenths >= 10000 && unit + 1 < std::size(units)) {
        value /= 1000.0L;
        ++unit;
        tenths = static_cast<std::uint64_t>(value * 10.0L + 0.5L);
    }
    return std::to_string(tenths / 10) + ',' + std::to_string(tenths % 10) + ' ' + units[unit];
}

namespace {

// localtime_r fills the caller's struct, so no static buffer is shared between threads. It fails
// when the year does not fit an int; both callers then return an empty string.
bool local(std::time_t t, std::tm& tm) {
    return ::localtime_r(&t, &tm) != nullptr;
}

} // namespace

std::string germanDate(std::time_t t) {
    std::tm tm{};
    if (!local(t, tm))
        return {};
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the additions.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
    return text;
}

std::string isoDate(std::time_t t) {
    std::tm tm{};
    if (!local(t, tm))
        return {};
    // tm_gmtoff is in seconds and includes summer time where it applies at `t`.
    const long offset = tm.tm_gmtoff / 60; // minutes east of UTC
    // The sign is printed on its own, so hours and minutes must both come from the absolute value:
    // -210 minutes give "-03:30", while dividing -210 itself would put a second minus before the
    // minutes.
    const long away = offset < 0 ? -offset : offset;
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld",
                  tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  offset < 0 ? '-' : '+', away / 60, away % 60);
    return text;
}

} // namespace linkwerk::fields
