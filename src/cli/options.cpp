// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include "core/fields.h"
#include "core/settings.h"
#include "core/workers.h"

#include <array>
#include <stdexcept>

namespace linkwerk::cli {

namespace {

// The choices of an option, from the setting's own words.
const std::string sortChoices = settings::cliChoices(settings::sortWords);
// These strings become the valueName of their rows, which choices() splits again at '|'. The help,
// the man page and the completions thus follow the setting's words without a second list.
const std::string modeChoices = settings::cliChoices(settings::modeWords);
const std::string charsetChoices = settings::cliChoices(settings::charsetWords);
const std::string pageNameChoices = settings::cliChoices(settings::pageNameWords);
const std::string escapeChoices = settings::cliChoices(settings::escapeWords);
const std::string thumbFormatChoices = settings::cliChoices(settings::thumbFormatWords);
// Limits and default are read from the settings themselves, the default from a freshly constructed
// ThumbSettings, so the text follows when a value there changes.
const std::string thumbSizeHelp =
    "längste Kante der Vorschaubilder für {Vorschaubild} in Pixeln, " +
    std::to_string(settings::thumbSizeMin) + " bis " + std::to_string(settings::thumbSizeMax) +
    " (Standard: " + std::to_string(ThumbSettings{}.size) + ")";
const std::string webSizeHelp =
    "längste Kante der Webbilder für {Webbild} (Kopien der Fotos ohne Metadaten) in Pixeln, " +
    std::to_string(settings::webSizeMin) + " bis " + std::to_string(settings::webSizeMax) +
    " (Standard: " + std::to_string(ThumbSettings{}.webSize) + ")";
const std::string thumbFolderHelp =
    "Name des Ordners der Vorschaubilder neben der Seite, ohne / (Standard: " +
    ThumbSettings{}.folder + ")";
// Two separate limits appear here: kMaxJobs bounds what the user may ask for, kStartJobsLimit the
// number used when the option is absent.
const std::string jobsHelp =
    "Gleichzeitige Arbeiten: höchstens so viele Dateien auf einmal lesen (Tags, Fotoangaben) "
    "und Vorschaubilder auf einmal erstellen, 1 bis " +
    std::to_string(kMaxJobs) +
    " (Standard: die Prozessorkerne, die Linkwerk nutzen darf, "
    "höchstens " +
    std::to_string(kStartJobsLimit) + ")";
// The default is looked up in the word table and shown in its command line form, so that the
// reader can type it as printed.
const std::string charsetHelp =
    "Zeichensatz der erzeugten Seiten (Standard: " +
    std::string(settings::of(settings::charsetWords, Settings{}.charset).cli) + ")";
// Every field word, from the fields' own table.
const std::string fieldsHelp = [] {
    std::string text = "Felder ersetzen: ";
    // The first word is recognised by its address, to leave out the comma before it. This relies
    // on words() giving access to the same stored table at each call and on the loop taking its
    // elements by reference.
    for (const fields::WordName& word : fields::words()) {
        if (&word != &fields::words().front())
            text += ", ";
        text += "{" + std::string(word.german) + "}";
    }
    return text + " in Vorlage, Kopf und Ende, {A|B} das erste nicht leere; anderes in "
                  "geschweiften Klammern bleibt stehen";
}();
// Every sort order, from the setting's own words.
const std::string sortHelp = [] {
    std::string text = "Sortierung: ";
    // The last order is joined with "oder", the ones before it with commas. With three orders, i =
    // 1 gives ", " because 2 < 3, and i = 2 gives " oder ", so the text reads "a, b oder c".
    for (std::size_t i = 0; i < settings::sortWords.size(); ++i) {
        if (i > 0)
            text += i + 1 < settings::sortWords.size() ? ", " : " oder ";
        text += settings::sortWords[i].german;
    }
    // The list above shows the German names, but the default is given as the word typed after
    // --sort.
    return text +
           " (Standard: " + std::string(settings::of(settings::sortWords, ListOptions{}.sort).cli) +
           ")";
}();

// The rows hold only string_views, many of them into the strings above. Those strings must stay
// defined before this array, since objects in one file are initialised in order of definition, and
// must not change afterwards. The order of the rows is also the order in the help, the man page
// and the completions. A new row is accepted by the parser at once, but takes effect only when
// code asks for its name.
const std::array options{
    Option{"--project", "", "DATEI", ValueKind::File, "prj",
           "Projektdatei laden, wie \"Projekt Laden\"; ihre relativen Pfade gelten ab "
           "dem Ordner der Projektdatei"},
    Option{"--trust-project", "", "", ValueKind::None, "",
           "Ausgabeziel und Vorlagendateien des Projekts auch außerhalb seines Ordners "
           "verwenden und das für diese Projektdatei merken, solange sie sich nicht ändert "
           "(ohne: Linkwerk nennt solche Pfade und endet mit 1)"},
    Option{"--preset", "", "NAME", ValueKind::Text, "",
           "Vorlagensatz anwenden wie \"Datei > Vorlagen\" (nach --project, vor den übrigen "
           "Optionen): Kopf, Vorlage, Ende und die Einstellungen des Satzes"},
    Option{"--list-presets", "", "", ValueKind::None, "",
           "die Namen der Vorlagensätze für --preset ausgeben"},
    Option{"--folder", "", "ORDNER", ValueKind::Folder, "",
           "Ordner, der eingelesen wird (Standard: der aktuelle)"},
    Option{"--filter", "", "MUSTER", ValueKind::Text, "",
           "Dateimuster mit * und ? (Standard: *.mp3); mehrere durch ; getrennt, ein Muster "
           "mit ! vorn schließt aus: \"*.mp3;!*live*\""},
    Option{"--recursive", "", "", ValueKind::None, "",
           "Unterordner einbeziehen (versteckte Ordner, Links auf Ordner und die Ordner der "
           "Vorschaubilder nicht)"},
    Option{"--sort", "", sortChoices, ValueKind::Choice, "", sortHelp},
    Option{"--reverse", "", "", ValueKind::None, "", "absteigend sortieren"},
    Option{"--header", "", "DATEI", ValueKind::File, "", "HTML-Kopf aus einer Textdatei laden"},
    Option{"--template", "", "DATEI", ValueKind::File, "",
           "Link-Vorlage aus einer Textdatei laden"},
    Option{"--footer", "", "DATEI", ValueKind::File, "", "HTML-Ende aus einer Textdatei laden"},
    Option{"--home", "", "TEXT", ValueKind::Text, "",
           "Home URL für die Enden der Liste (darf leer sein); eine relative Adresse gilt "
           "vom Ausgabeordner aus, Seiten in Unterordnern erreichen sie mit ../ davor"},
    Option{settings::baseUrlCli, "", "URL", ValueKind::Text, "",
           "Basisadresse: die Webadresse, die der Ausgabeordner haben wird (etwa "
           "https://www.example.com/podcast/); {URL} und {Seiten-URL} geben damit volle "
           "Adressen, die Sätze podcast-feed-rss und sitemap-xml brauchen sie"},
    Option{"--mode", "", modeChoices, ValueKind::Choice, "",
           "\"Eine Datei\" oder \"Pro Link Eine Datei\""},
    Option{"--output", "", "PFAD", ValueKind::File, "",
           "Ausgabedatei (one; \"-\" schreibt die Seite auf die Standardausgabe) oder "
           "Ausgabeordner (per-link; Standard: der aktuelle Ordner; eine .html-Datei, die kein "
           "Ordner ist, nennt ihren Ordner)"},
    Option{"--off", "", "ZEICHEN", ValueKind::Text, "",
           "diese Platzhalter ausschalten, aus # | % § $"},
    Option{"--charset", "", charsetChoices, ValueKind::Choice, "", charsetHelp},
    Option{"--escape", "", escapeChoices, ValueKind::Choice, "",
           "Namen kodieren: none wie sie sind; needed (Standard) nur die Zeichen, die "
           "Markup oder den Link stören, in Links auch jedes Byte außerhalb von ASCII; all in "
           "Links jedes Zeichen außer A-Z a-z 0-9 - . _ "
           "~ / als %XX. Seiten ohne Tag (Wiedergabelisten) bekommen die Namen immer, wie "
           "sie sind; eine Ausgabedatei *.csv ist eine CSV-Datei (Felder in "
           "Anführungszeichen, wo nötig, ' vor = + - @ am Anfang eines Felds)"},
    Option{"--no-escape", "", "", ValueKind::None, "", "wie --escape none"},
    Option{"--page-names", "", pageNameChoices, ValueKind::Choice, "",
           "Seitennamen per-link: ohne Endung (lied.html, Standard) oder mit Endung "
           "(lied.mp3.html, jede Datei ihre eigene Seite)"},
    Option{settings::fieldsCli, "", "", ValueKind::None, "", fieldsHelp},
    Option{"--thumb-size", "", "PIXEL", ValueKind::Text, "", thumbSizeHelp},
    Option{"--thumb-format", "", thumbFormatChoices, ValueKind::Choice, "",
           "Format der Vorschaubilder: jpeg (Qualität 85, Transparentes wird weiß, Standard) "
           "oder webp (behält Transparenz)"},
    Option{"--thumb-folder", "", "NAME", ValueKind::Text, "", thumbFolderHelp},
    Option{"--web-size", "", "PIXEL", ValueKind::Text, "", webSizeHelp},
    Option{"--jobs", "", "N", ValueKind::Text, "", jobsHelp},
    Option{"--force", "", "", ValueKind::None, "",
           "auch dann generieren, wenn Seiten einander oder Dateien der Liste "
           "überschreiben würden (per-link; mit {Seite} auch eine Datei, die so heißt wie "
           "die Seite einer Datei)"},
    Option{"--touch", "", "", ValueKind::None, "",
           "per-link auch die Seiten neu schreiben, die schon genau so auf der Platte "
           "stehen (sonst bleiben sie mit ihrem Datum, wie sie sind)"},
    Option{"--ignore-unreadable", "", "", ValueKind::None, "",
           "auch dann generieren, wenn Unterordner nicht gelesen werden konnten (sie werden "
           "auf der Standardfehlerausgabe genannt)"},
    Option{"--quiet", "-q", "", ValueKind::None, "", "nichts ausgeben außer Fehlermeldungen"},
    Option{"--help", "-h", "", ValueKind::None, "", "diese Hilfe"},
    Option{"--version", "", "", ValueKind::None, "", "Versionsnummer"},
};

// For error messages only: quotation marks inside the text are not escaped.
std::string quoted(std::string_view s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

// Columns of the terminal that a UTF-8 text takes (one per character).
std::size_t columns(std::string_view utf8) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A4 of "ä"
    // count once. Counting bytes instead would break lines with umlauts too early.
    for (const char ch : utf8)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

// The span refers to the static array and stays valid while the program runs. The array is filled
// during start-up, so initialisers of static objects in other files must not rely on it.
std::span<const Option> generateOptions() {
    return options;
}

const Option* findOption(std::string_view name) {
    // An empty short name means that the row has none; without that test an empty search name
    // would match the first such row. The pointer returned leads into the static table and needs
    // no release.
    for (const Option& o : options)
        if (o.name == name || (!o.shortName.empty() && o.shortName == name))
            return &o;
    return nullptr;
}

std::vector<std::string_view> choices(const Option& option) {
    // The words are views into the text behind valueName, not copies, and stay valid as long as
    // that text does. Without a '|' the whole name is the single word, and an empty name gives one
    // empty word; the kind is not checked here.
    std::vector<std::string_view> words;
    std::string_view rest = option.valueName;
    for (;;) {
        const std::size_t bar = rest.find('|');
        words.push_back(rest.substr(0, bar));
        if (bar == std::string_view::npos)
            return words;
        rest.remove_prefix(bar + 1);
    }
}

bool ParsedOptions::has(std::string_view name) const {
    // Tests for presence, not content: a switch that was given is stored with an empty text, and
    // so is "--home=".
    return value(name) != nullptr;
}

const std::string* ParsedOptions::value(std::string_view name) const {
    const Option* row = findOption(name);
    // findOption also accepts short names, but values are stored under the long one, so asking for
    // "-q" is refused as well. A misspelt name in the program thus raises a logic_error instead of
    // looking like an option that was not given; UsageError is kept for mistakes of the user.
    if (row == nullptr || row->name != name)
        throw std::logic_error("no such option: " + std::string(name));
    const auto it = values_.find(row->name);
    // The pointer refers to the text inside the map and is valid as long as this object lives.
    // Setting the same option again changes the text it points to.
    return it == values_.end() ? nullptr : &it->second;
}

void ParsedOptions::set(std::string_view name, std::string value) {
    // The map keeps only a view of the name, so the characters behind it must outlive this object.
    // parseOptions passes the name from the option table, which meets this and also turns a short
    // name into the long one.
    values_[name] = std::move(value);
}

ParsedOptions parseOptions(std::span<const std::string_view> args) {
    ParsedOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Refuses words without a leading dash as well as the empty word and a lone "-". The
        // length is tested first, so arg[0] exists. A "-" meant as a value, as in "--output -",
        // never arrives here because the option before it has already taken it.
        if (arg.size() < 2 || arg[0] != '-')
            throw UsageError{"unerwartetes Argument " + quoted(arg)};

        // Only long options are split, and at the first '=': "--filter=a=b" gives the name
        // "--filter" and the value "a=b". A word such as "-q=x" is looked up whole and reported as
        // unknown.
        const std::size_t eq = arg.substr(0, 2) == "--" ? arg.find('=') : std::string_view::npos;
        const std::string_view name = arg.substr(0, eq);
        const Option* row = findOption(name);
        if (row == nullptr)
            throw UsageError{"unbekannte Option " + quoted(name)};

        std::string value;
        if (row->kind == ValueKind::None) {
            // Even "--quiet=" is refused, since the test is for the '=' and not for text after it.
            if (eq != std::string_view::npos)
                throw UsageError{"Option " + std::string(row->name) + " nimmt keinen Wert"};
        } else if (eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
        } else {
            if (i + 1 == args.size())
                throw UsageError{"Option " + std::string(row->name) + " braucht einen Wert"};
            // Takes the next word as it stands, even if it begins with a dash, and moves i past it
            // so that the loop does not read it as an option.
            value = args[++i];
        }
        // An empty path names no file: an unset shell variable must not turn into the
        // current folder or the root.
        if (value.empty() && (row->kind == ValueKind::File || row->kind == ValueKind::Folder))
            throw UsageError{"Option " + std::string(row->name) +
                             " braucht einen Pfad, keinen leeren Text"};
        // Words of a Choice and numbers are stored as typed; whether they are allowed is not
        // checked at this point. An empty text is kept for the Text and Choice kinds.
        parsed.set(row->name, std::move(value));
    }
    return parsed;
}

std::string optionsHelp() {
    constexpr std::size_t indent = 24;
    constexpr std::size_t width = 79;
    std::string text;
    for (const Option& o : options) {
        std::string head = "  ";
        if (!o.shortName.empty()) {
            head += o.shortName;
            head += ", ";
        }
        head += o.name;
        if (!o.valueName.empty()) {
            head += ' ';
            head += o.valueName;
        }

        std::string line = head;
        // The head shares a line with the help only if two blanks remain before column 24, so it
        // may be up to 22 columns wide. "  --folder ORDNER" has 17 and is padded; a wider head
        // gets a line to itself.
        if (columns(line) + 2 > indent) {
            text += line + "\n";
            line.clear();
        }
        // resize counts bytes, not columns, so the padding comes out right for a head in ASCII.
        line.resize(indent, ' '); // pads, or indents a continuation
        std::size_t used = indent;
        bool first = true;
        std::string_view rest = o.help;
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            const std::string_view word = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
            // The 1 stands for the blank before the word. With used at 70, a word of 8 columns
            // ends exactly at 79 and stays, one of 9 moves to the next line. The first word of a
            // line is not tested, so a word wider than the text column is printed whole and the
            // loop still advances.
            if (!first && used + 1 + columns(word) > width) {
                text += line + "\n";
                line.assign(indent, ' ');
                used = indent;
                first = true;
            }
            if (!first) {
                line += ' ';
                ++used;
            }
            line += word;
            used += columns(word);
            first = false;
        }
        text += line + "\n";
    }
    return text;
}

} // namespace linkwerk::cli
