// Batch mode. `linkwerk generate` does what "Einlesen" followed by "Generieren" does in
// the window, on a workspace built from the start state, an optional project and the
// options, without any display.
#include "cli.h"

#include "codepage.h"
#include "filelist.h"
#include "generator.h"
#include "ioerror.h"
#include "paths.h"
#include "project.h"
#include "state.h"
#include "templates.h"

#include <cerrno>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace linkwerk::cli {

namespace {

constexpr std::string_view versionLine = "Linkwerk " LINKWERK_VERSION;

constexpr std::string_view helpText =
    "Linkwerk " LINKWERK_VERSION " – schreibt HTML-Linkseiten für die Dateien eines Ordners.\n"
    "\n"
    "Aufruf:\n"
    "  linkwerk                        öffnet das Fenster\n"
    "  linkwerk generate [OPTION]...   liest ein und generiert, ohne Fenster\n"
    "  linkwerk --help | --version\n"
    "\n"
    "\"generate\" beginnt wie das Fenster nach dem Start: der aktuelle Ordner ist\n"
    "Quellordner und Ausgabeziel, die Texte sind die Standardtexte, alle Platzhalter\n"
    "sind an, der Modus ist \"Eine Datei\". Zuerst wird das Projekt aus --project\n"
    "geladen, dann gelten die übrigen Optionen; danach wird eingelesen (\"Einlesen\")\n"
    "und generiert (\"Generieren\").\n"
    "\n"
    "Optionen (als \"--option WERT\" oder \"--option=WERT\"):\n"
    "  --project DATEI       Projektdatei laden, wie \"Projekt Laden\"\n"
    "  --folder ORDNER       Ordner, der eingelesen wird (Standard: der aktuelle)\n"
    "  --filter MUSTER       Dateimuster mit * und ? (Standard: *.mp3); mehrere durch ;\n"
    "                        getrennt, ein Muster mit ! vorn schließt aus: \"*.mp3;!*live*\"\n"
    "  --recursive           Unterordner einbeziehen (versteckte Ordner und Links auf\n"
    "                        Ordner nicht)\n"
    "  --sort name|natural|date|size\n"
    "                        Sortierung: Name, Natürlich, Datum oder Größe\n"
    "  --reverse             absteigend sortieren\n"
    "  --header DATEI        HTML-Kopf aus einer Textdatei laden\n"
    "  --template DATEI      Link-Vorlage aus einer Textdatei laden\n"
    "  --footer DATEI        HTML-Ende aus einer Textdatei laden\n"
    "  --home TEXT           Home URL für die Enden der Liste (darf leer sein)\n"
    "  --mode one|per-link   \"Eine Datei\" oder \"Pro Link Eine Datei\"\n"
    "  --output PFAD         Ausgabedatei (one) oder Ausgabeordner (per-link); ohne\n"
    "                        --output ist es der aktuelle Ordner, für one also angeben\n"
    "  --off ZEICHEN         diese Platzhalter ausschalten, aus # | % § $\n"
    "  --charset windows-1252|utf-8\n"
    "                        Zeichensatz der erzeugten Seiten (Standard: windows-1252)\n"
    "  --escape, --no-escape Namen kodieren an oder aus (Standard: aus)\n"
    "  --force               per-link auch dann generieren, wenn Seiten einander oder\n"
    "                        Dateien der Liste überschreiben würden\n"
    "  -h, --help            diese Hilfe\n"
    "  --version             Versionsnummer\n"
    "\n"
    "Platzhalter der Link-Vorlage: § Dateiname, % Vorgänger, $ Nachfolger,\n"
    "# Seite des Vorgängers, | Seite des Nachfolgers (# und | nur bei per-link).\n"
    "Argumente werden als UTF-8 gelesen; Vorlagen und Projekte als UTF-8, wenn sie\n"
    "gültiges UTF-8 sind, sonst als Windows-1252.\n"
    "\n"
    "Rückgabewert: 0 fertig, 1 Fehler beim Dateizugriff oder Seiten, die einander\n"
    "überschreiben würden, 2 falscher Aufruf.\n";

// A wrong command line: exit code 2 with a short German hint.
struct UsageError {
    std::string message; // UTF-8
};

struct Options {
    bool help = false;
    bool version = false;
    // Arguments as the terminal gave them (UTF-8); unset means "not given".
    std::optional<std::string> project, folder, filter, header, linkTemplate, footer, home, output,
        off;
    std::optional<Mode> mode;
    std::optional<SortOrder> sort;
    bool recursive = false, reverse = false;
    std::optional<Charset> charset;
    std::optional<bool> escape;
    bool force = false;
};

std::string quoted(std::string_view s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

std::optional<std::string>* valueSlot(Options& o, std::string_view name) {
    if (name == "--project")
        return &o.project;
    if (name == "--folder")
        return &o.folder;
    if (name == "--filter")
        return &o.filter;
    if (name == "--header")
        return &o.header;
    if (name == "--template")
        return &o.linkTemplate;
    if (name == "--footer")
        return &o.footer;
    if (name == "--home")
        return &o.home;
    if (name == "--output")
        return &o.output;
    if (name == "--off")
        return &o.off;
    return nullptr;
}

Mode parseMode(std::string_view value) {
    if (value == "one")
        return Mode::OneFile;
    if (value == "per-link")
        return Mode::PerLink;
    throw UsageError{"--mode erwartet \"one\" oder \"per-link\", nicht " + quoted(value)};
}

SortOrder parseSort(std::string_view value) {
    constexpr std::pair<std::string_view, SortOrder> orders[] = {
        {"name", SortOrder::Name},
        {"natural", SortOrder::Natural},
        {"date", SortOrder::Date},
        {"size", SortOrder::Size},
    };
    for (const auto& [word, order] : orders)
        if (value == word)
            return order;
    throw UsageError{"--sort erwartet name, natural, date oder size, nicht " + quoted(value)};
}

Charset parseCharset(std::string_view value) {
    if (value == "windows-1252")
        return Charset::Windows1252;
    if (value == "utf-8")
        return Charset::Utf8;
    throw UsageError{"--charset erwartet \"windows-1252\" oder \"utf-8\", nicht " + quoted(value)};
}

Options parseGenerate(const std::vector<std::string_view>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        if (arg == "--escape" || arg == "--no-escape") {
            o.escape = arg == "--escape";
            continue;
        }
        if (arg == "--force") {
            o.force = true;
            continue;
        }
        if (arg == "--version" || arg == "--recursive" || arg == "--reverse") {
            (arg == "--version"     ? o.version
             : arg == "--recursive" ? o.recursive
                                    : o.reverse) = true;
            continue;
        }
        if (arg.size() < 3 || arg.substr(0, 2) != "--")
            throw UsageError{"unerwartetes Argument " + quoted(arg)};

        const std::size_t eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        std::string_view value;
        if (eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
        } else if (name == "--mode" || name == "--sort" || name == "--charset" ||
                   valueSlot(o, name)) {
            if (i + 1 == args.size())
                throw UsageError{"Option " + std::string(name) + " braucht einen Wert"};
            value = args[++i];
        }

        if (name == "--mode")
            o.mode = parseMode(value);
        else if (name == "--sort")
            o.sort = parseSort(value);
        else if (name == "--charset")
            o.charset = parseCharset(value);
        else if (auto* slot = valueSlot(o, name))
            *slot = std::string(value);
        else
            throw UsageError{"unbekannte Option " + quoted(name)};
    }
    return o;
}

// The switches named by --off (UTF-8).
void switchOff(Switches& sw, std::string_view chars) {
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars.substr(i).starts_with(CurrentNameChar)) {
            sw.akt = false;
            i += CurrentNameChar.size() - 1;
            continue;
        }
        switch (chars[i]) {
        case PrevPageChar:
            sw.datVor = false;
            break;
        case NextPageChar:
            sw.datNach = false;
            break;
        case PrevNameChar:
            sw.vor = false;
            break;
        case NextNameChar:
            sw.nach = false;
            break;
        default:
            throw UsageError{"--off kennt nur die Platzhalter # | % § $, nicht " + quoted(chars)};
        }
    }
}

int generate(const Options& o) {
    // Paths on the command line are meant relative to the shell's folder, also after a
    // project has moved the program's current folder elsewhere.
    const std::string start = paths::workingDirectory();
    const auto path = [&](const std::string& arg) {
        return paths::resolve(start, codepage::fromFileSystem(arg));
    };
    const std::string off = o.off ? codepage::fromFileSystem(*o.off) : std::string();

    if (o.off) {
        Switches probe; // reject a bad --off before anything is read
        switchOff(probe, off);
    }

    Workspace ws = Workspace::startState(start);
    if (o.project)
        LoadProject(ws, path(*o.project));

    if (o.folder) {
        const std::string folder = path(*o.folder);
        // The tree only ever shows a folder that exists; a mistyped one must not pass as
        // an empty list.
        if (!paths::isDirectory(folder))
            throw IoError(paths::exists(folder) ? ENOTDIR : ENOENT, folder);
        ws.treeFolder = folder;
        ws.state.SourceDir = folder;
    }
    if (o.filter)
        ws.filter = codepage::fromFileSystem(*o.filter);
    if (o.recursive)
        ws.listing.subfolders = true;
    if (o.sort)
        ws.listing.sort = *o.sort;
    if (o.reverse)
        ws.listing.descending = true;

    // As the open commands do: fill the editor, then remember the path.
    const std::pair<const std::optional<std::string>&, TemplateEditor> templates[] = {
        {o.header, TemplateEditor::Header},
        {o.linkTemplate, TemplateEditor::LinkTemplate},
        {o.footer, TemplateEditor::Footer},
    };
    for (const auto& [file, which] : templates)
        if (file)
            openTemplate(ws, which, path(*file));

    if (o.home)
        ws.homeUrl = codepage::fromFileSystem(*o.home);
    if (o.mode)
        ws.mode = *o.mode;
    if (o.output) {
        // Per-link pages go into a folder: record it with its separator, as
        // "AusgabeDatei" does in that mode, so that a folder that does not exist yet
        // fails loudly instead of sending the pages to its parent.
        const std::string p = path(*o.output);
        ws.state.OutputPath = ws.mode == Mode::PerLink ? paths::withTrailingSlash(p) : p;
    }
    if (o.off)
        switchOff(ws.switches, off);
    if (o.charset)
        ws.settings.charset = *o.charset;
    if (o.escape)
        ws.settings.escapeNames = *o.escape;

    std::cout << ReadFileList(ws) << '\n' << std::flush;

    std::string collisions;
    const GenerateResult result = Generate(ws, {}, [&](const std::vector<PageCollision>& found) {
        if (!o.force)
            collisions = collisionLines(found);
        return o.force;
    });
    if (result.outcome == GenerateOutcome::Declined) {
        std::cerr << "linkwerk: Diese Seiten würden einander oder Dateien der Liste "
                     "überschreiben:\n"
                  << collisions << "Nichts geschrieben; mit --force wird trotzdem generiert.\n";
        return 1;
    }
    if (ws.mode == Mode::PerLink)
        std::cout << result.written << " Seite(n) geschrieben.\n";
    std::cout << std::flush;
    return 0;
}

int usageError(const std::string& message) {
    std::cout << std::flush;
    std::cerr << "linkwerk: " << message << "\n"
              << "Aufruf: linkwerk generate [OPTION]...\n"
              << "Mehr dazu: linkwerk --help\n";
    return 2;
}

} // namespace

bool handles(int argc, char** argv) {
    if (argc < 2)
        return false;
    const std::string_view first = argv[1];
    return first == "generate" || first == "--help" || first == "-h" || first == "--version";
}

int run(int argc, char** argv) {
    try {
        if (argc < 2)
            throw UsageError{"kein Befehl angegeben (dieses Programm hat kein Fenster)"};
        const std::string_view command = argv[1];
        if (command == "--help" || command == "-h") {
            std::cout << helpText;
            return 0;
        }
        if (command == "--version") {
            std::cout << versionLine << '\n';
            return 0;
        }
        if (command != "generate")
            throw UsageError{"unbekannter Befehl " + quoted(command)};

        const Options o = parseGenerate(std::vector<std::string_view>(argv + 2, argv + argc));
        if (o.help) {
            std::cout << helpText;
            return 0;
        }
        if (o.version) {
            std::cout << versionLine << '\n';
            return 0;
        }
        return generate(o);
    } catch (const UsageError& e) {
        return usageError(e.message);
    } catch (const IoError& e) {
        std::cout << std::flush;
        std::cerr << "linkwerk: " << e.boxText() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cout << std::flush;
        std::cerr << "linkwerk: " << e.what() << '\n';
        return 1;
    }
}

} // namespace linkwerk::cli
