// SPDX-License-Identifier: GPL-3.0-or-later
// The words of each setting, defined once beside its values: the word the command line
// takes ("per-link") and the word a project or a template set stores ("Pro Link Eine
// Datei"). The option table, the parsers and their messages, the project lines and the
// template sets all read them from here.
#pragma once

#include "core/codepage.h"
#include "core/state.h"

#include <array>
#include <string>
#include <string_view>

namespace linkwerk::settings {

template <class E> struct Word {
    E value;
    std::string_view cli;         // command line: "natural"
    std::string_view stored;      // project line and template set: "Natuerlich"
    std::string_view german = {}; // as the help names it: "Natürlich" (sort orders)
};

// "Eine Datei" / "Pro Link Eine Datei". Line 7 of a project stores the mode as "1" or
// "2"; the stored words are those of a template set's "Modus=".
inline constexpr std::array modeWords{
    Word<Mode>{Mode::OneFile, "one", "Eine Datei"},
    Word<Mode>{Mode::PerLink, "per-link", "Pro Link Eine Datei"},
};

// "Optionen > Sortierung"; a project stores the German word without umlauts.
inline constexpr std::array sortWords{
    Word<SortOrder>{SortOrder::Name, "name", "Name", "Name"},
    Word<SortOrder>{SortOrder::Natural, "natural", "Natuerlich", "Natürlich"},
    Word<SortOrder>{SortOrder::Date, "date", "Datum", "Datum"},
    Word<SortOrder>{SortOrder::Size, "size", "Groesse", "Größe"},
    Word<SortOrder>{SortOrder::Track, "track", "Titelnummer", "Titelnummer"},
    Word<SortOrder>{SortOrder::Taken, "taken", "Aufnahmedatum", "Aufnahmedatum"},
};

// "Optionen > Zeichensatz".
inline constexpr std::array charsetWords{
    Word<Charset>{Charset::Windows1252, "windows-1252", "Windows-1252"},
    Word<Charset>{Charset::Utf8, "utf-8", "UTF-8"},
};

// "Optionen > Namen kodieren": "Aus", "Nötige Zeichen", "Alle Zeichen". A project
// stores "0" and "1" as it did when the setting was on or off; the start value,
// "Nötige Zeichen", it stores by leaving the line out (a template set: "Noetig").
inline constexpr std::array escapeWords{
    Word<Escaping>{Escaping::None, "none", "0"},
    Word<Escaping>{Escaping::Needed, "needed", "Noetig"},
    Word<Escaping>{Escaping::All, "all", "1"},
};

// "Optionen > Seitennamen": per-link pages named without the file's extension
// (lied.html) or with it (lied.mp3.html).
inline constexpr std::array pageNameWords{
    Word<PageNames>{PageNames::Stem, "stem", "OhneEndung"},
    Word<PageNames>{PageNames::Full, "full", "MitEndung"},
};

// "Optionen > Felder {…}": the option of the command line and the project line that
// switch fields on ("Felder=1", written only when on).
inline constexpr std::string_view fieldsCli = "--fields";
inline constexpr std::string_view fieldsStored = "Felder";

// "Optionen > Basisadresse…": the option and the project line.
inline constexpr std::string_view baseUrlCli = "--base-url";
inline constexpr std::string_view baseUrlStored = "Basisadresse";

// "Optionen > Vorschaubilder…": the format of the thumbnails.
inline constexpr std::array thumbFormatWords{
    Word<ThumbFormat>{ThumbFormat::Jpeg, "jpeg", "JPEG"},
    Word<ThumbFormat>{ThumbFormat::Webp, "webp", "WebP"},
};
// Its limits: an edge below 16 pixels shows nothing, one above 2000 is no thumbnail.
inline constexpr int thumbSizeMin = 16;
inline constexpr int thumbSizeMax = 2000;
// The longest edge of the web copies ({Webbild}).
inline constexpr int webSizeMin = 100;
inline constexpr int webSizeMax = 8000;

// The row of a command line word, or null.
template <class E, std::size_t N>
constexpr const Word<E>* byCli(const std::array<Word<E>, N>& words, std::string_view word) {
    for (const Word<E>& w : words)
        if (w.cli == word)
            return &w;
    return nullptr;
}

// The row of a stored word, or null.
template <class E, std::size_t N>
constexpr const Word<E>* byStored(const std::array<Word<E>, N>& words, std::string_view word) {
    for (const Word<E>& w : words)
        if (w.stored == word)
            return &w;
    return nullptr;
}

// The row of a value; every value has one.
template <class E, std::size_t N>
constexpr const Word<E>& of(const std::array<Word<E>, N>& words, E value) {
    for (const Word<E>& w : words)
        if (w.value == value)
            return w;
    return words.front();
}

// "name|natural|date|size", as an option's value names the choices.
template <class E, std::size_t N> std::string cliChoices(const std::array<Word<E>, N>& words) {
    std::string text;
    for (const Word<E>& w : words) {
        if (!text.empty())
            text += '|';
        text += w.cli;
    }
    return text;
}

// The words for a German message: "\"one\" oder \"per-link\"", or without the quotes
// "name, natural, date oder size".
template <class E, std::size_t N>
std::string listed(const std::array<Word<E>, N>& words, std::string_view Word<E>::*which,
                   bool quoted = true) {
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            text += i + 1 == N ? " oder " : ", ";
        if (quoted)
            text += '"';
        text += words[i].*which;
        if (quoted)
            text += '"';
    }
    return text;
}

template <class E, std::size_t N>
std::string cliListed(const std::array<Word<E>, N>& words, bool quoted = true) {
    return listed(words, &Word<E>::cli, quoted);
}

template <class E, std::size_t N> std::string storedListed(const std::array<Word<E>, N>& words) {
    return listed(words, &Word<E>::stored);
}

} // namespace linkwerk::settings
