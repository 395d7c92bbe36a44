// SPDX-License-Identifier: GPL-3.0-or-later
// Batch mode. `linkwerk generate` does what "Einlesen" followed by "Generieren" does in
// the window, on a workspace built from the start state, an optional project and the
// options, without any display.
#include "cli/cli.h"

#include "cli/options.h"
#include "cli/textout.h"
#include "core/beforewriting.h"
#include "core/codepage.h"
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/linereader.h"
#include "core/media.h"
#include "core/outputtarget.h"
#include "core/paths.h"
#include "core/presets.h"
#include "core/project.h"
#include "core/projecttrust.h"
#include "core/runreport.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/tempfiles.h"
#include "core/templates.h"
#include "core/textwriter.h"
#include "core/thumbnails.h"
#include "core/weburl.h"
#include "core/workers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace linkwerk::cli {

namespace {

constexpr std::string_view versionLine = "Linkwerk " LINKWERK_VERSION;

constexpr std::string_view helpHead =
    "Linkwerk " LINKWERK_VERSION " – schreibt HTML-Linkseiten für die Dateien eines Ordners.\n"
    "\n"
    "Aufruf:\n"
    "  linkwerk                        öffnet das Fenster\n"
    "  linkwerk DATEI.PRJ              öffnet das Fenster mit diesem Projekt\n"
    "  linkwerk generate [OPTION]...   liest ein und generiert, ohne Fenster\n"
    "  linkwerk --help | --version\n"
    "\n"
    "\"generate\" beginnt wie das Fenster nach dem Start: der aktuelle Ordner ist\n"
    "Quellordner und Ausgabeziel, die Texte sind die Standardtexte, alle Platzhalter\n"
    "sind an, der Modus ist \"Eine Datei\". Zuerst wird das Projekt aus --project\n"
    "geladen, dann gelten die übrigen Optionen; danach wird eingelesen (\"Einlesen\")\n"
    "und generiert (\"Generieren\"). Relative Pfade im Projekt gelten wie nach\n"
    "\"Projekt Laden\" ab dem Ordner der Projektdatei, die der Optionen ab dem\n"
    "aktuellen Ordner. Nennt ein Projekt ein Ausgabeziel oder Vorlagendateien\n"
    "außerhalb seines eigenen Ordners (absolute Pfade, \"..\", Links), verwendet\n"
    "Linkwerk sie nur mit --trust-project oder wenn die Option (--output, --header,\n"
    "...) den Pfad selbst nennt: ein heruntergeladenes Projekt könnte sonst etwa\n"
    "~/.bashrc überschreiben oder einen privaten Schlüssel in die Seite holen.\n"
    "Die Zustimmung gilt, solange die Projektdatei dieselben Bytes hat; Fenster und\n"
    "Befehlszeile teilen sie (~/.config/linkwerk/vertraute-projekte), und Projekte,\n"
    "die das Fenster gespeichert hat, fragen nie.\n"
    "Meldungen wie \"3 Datei(en) gefunden!\" kommen auf die Standardausgabe, mit\n"
    "--output - auf die Standardfehlerausgabe.\n"
    "\n"
    "Optionen (als \"--option WERT\" oder \"--option=WERT\"):\n";

constexpr std::string_view helpTail =
    "\n"
    "Platzhalter der Link-Vorlage: § Dateiname, % Vorgänger, $ Nachfolger,\n"
    "# Seite des Vorgängers, | Seite des Nachfolgers (# und | nur bei per-link).\n"
    "Argumente werden als UTF-8 gelesen; Vorlagen und Projekte als UTF-8, wenn sie\n"
    "gültiges UTF-8 sind, sonst als Windows-1252.\n"
    "\n"
    "Rückgabewert: 0 fertig, 1 Fehler beim Dateizugriff oder kein Bildschirm für das\n"
    "Fenster, 2 falscher Aufruf, 128 + n abgebrochen durch Signal n (Strg+C: 130).\n"
    "Im Modus per-link endet Linkwerk mit 1, ohne etwas zu schreiben, wenn Seiten\n"
    "einander oder Dateien der Liste überschreiben würden (außer mit --force),\n"
    "ebenso, wenn Unterordner nicht gelesen werden konnten (außer mit\n"
    "--ignore-unreadable) und wenn ein Projekt Pfade außerhalb seines Ordners\n"
    "nennt (außer mit --trust-project).\n";

std::string helpText() {
    std::string text(helpHead);
    text += optionsHelp();
    text += helpTail;
    return text;
}

// A wrong first word: the usage error names every way to call the program.
struct CommandError {
    std::string message; // UTF-8
};

std::string quoted(std::string_view s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

// The value of a choice option by its command line word.
template <class E, std::size_t N>
E parseChoice(const std::array<settings::Word<E>, N>& words, std::string_view option,
              std::string_view value, bool quotedWords = true) {
    if (const auto* w = settings::byCli(words, value))
        return w->value;
    throw UsageError{std::string(option) + " erwartet " + settings::cliListed(words, quotedWords) +
                     ", nicht " + quoted(value)};
}

Mode parseMode(std::string_view value) {
    return parseChoice(settings::modeWords, "--mode", value);
}

SortOrder parseSort(std::string_view value) {
    return parseChoice(settings::sortWords, "--sort", value, false);
}

// --thumb-size: a whole number of pixels within the limits.
int parseThumbSize(std::string_view value) {
    int size = 0;
    bool ok = !value.empty() && value.size() <= 5;
    for (const char c : value) {
        ok = ok && c >= '0' && c <= '9';
        size = size * 10 + (c - '0');
    }
    if (!ok || size < settings::thumbSizeMin || size > settings::thumbSizeMax)
        throw UsageError{"--thumb-size braucht eine Zahl von " +
                         std::to_string(settings::thumbSizeMin) + " bis " +
                         std::to_string(settings::thumbSizeMax) + ", nicht " + quoted(value)};
    return size;
}

// --web-size: a whole number of pixels within the limits.
int parseWebSize(std::string_view value) {
    int size = 0;
    bool ok = !value.empty() && value.size() <= 5;
    for (const char c : value) {
        ok = ok && c >= '0' && c <= '9';
        size = size * 10 + (c - '0');
    }
    if (!ok || size < settings::webSizeMin || size > settings::webSizeMax)
        throw UsageError{"--web-size braucht eine Zahl von " +
                         std::to_string(settings::webSizeMin) + " bis " +
                         std::to_string(settings::webSizeMax) + ", nicht " + quoted(value)};
    return size;
}

// --jobs: how many things at once, from 1 on.
unsigned parseJobs(std::string_view value) {
    unsigned n = 0;
    bool ok = !value.empty() && value.size() <= 3;
    for (const char c : value) {
        ok = ok && c >= '0' && c <= '9';
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (!ok || n < 1 || n > kMaxJobs)
        throw UsageError{"--jobs braucht eine Zahl von 1 bis " + std::to_string(kMaxJobs) +
                         ", nicht " + quoted(value)};
    return n;
}

PageNames parsePageNames(std::string_view value) {
    return parseChoice(settings::pageNameWords, "--page-names", value);
}

// The built-in set called `key`; a usage error names the way to the list.
Preset findPreset(std::string_view key) {
    for (const BuiltInPreset& set : builtInPresetTexts())
        if (presetKey(set.file) == key)
            return parsePreset(set.text);
    throw UsageError{"unbekannter Vorlagensatz " + quoted(key) +
                     " (die Namen nennt --list-presets)"};
}

// One line per built-in set: the name for --preset, then the menu entry.
std::string presetList() {
    std::string text;
    for (const BuiltInPreset& set : builtInPresetTexts()) {
        const std::string key = presetKey(set.file);
        text += key;
        text.append(key.size() < 24 ? 24 - key.size() : 1, ' ');
        text += presetTitle(parsePreset(set.text));
        text += '\n';
    }
    return text;
}

Charset parseCharset(std::string_view value) {
    return parseChoice(settings::charsetWords, "--charset", value);
}

// The switches named by --off (UTF-8).
void switchOff(Switches& sw, std::string_view chars) {
    for (std::string_view rest = chars; !rest.empty();) {
        const Placeholder* p = placeholderAt(rest);
        if (p == nullptr)
            throw UsageError{"--off kennt nur die Platzhalter # | % § $, nicht " + quoted(chars)};
        sw.*p->on = false;
        rest.remove_prefix(p->character.size());
    }
}

// The stop signal that cancelled the thumbnails, if any.
volatile std::sig_atomic_t stopSignal = 0;

// Ctrl-C, SIGTERM, a closed terminal and every other signal that ends the run: the write
// under way drops its temporary file (or its new page); every file already there stays
// as it was.
extern "C" void onStopSignal(int signo) {
    // While thumbnails are made, the workers finish the pictures under way and the run
    // stops as a cancel does: no temporary picture is left behind.
    if (thumbs::running() && signo != SIGXFSZ) {
        stopSignal = signo;
        thumbs::requestStop();
        return;
    }
    removeTemporaryFileOnSignal();
    const auto say = [](const char* text) { (void)!::write(2, text, std::strlen(text)); };
    if (signo == SIGINT) {
        say("\nlinkwerk: Abgebrochen (Strg+C).\n");
    } else {
        say("linkwerk: Abgebrochen (Signal ");
        say(stopSignalName(signo));
        say(signo == SIGXFSZ ? ": Dateigröße über der Grenze von ulimit -f).\n" : ").\n");
    }
    ::_exit(128 + signo);
}

void handleSignals() {
    // A signal the shell told this program to ignore (`nohup`) stays ignored, but for a file
    // over `ulimit -f` and a timer, which end the run all the same. Status lines go to a
    // stdout that may be closed (`| head -c0`): that must not stop the pages being written.
    catchStopSignals(onStopSignal, {SIGXFSZ, SIGALRM});
}

// The shell's folder, by its bytes. One that was deleted is an error: nothing falls back
// to "/".
std::string startFolder() {
    if (const auto folder = paths::checkedWorkingDirectory(true))
        return *folder;
    const int e = errno;
    const char* pwd = std::getenv("PWD");
    const std::string shown = std::string(pwd && *pwd ? pwd : ".");
    if (e == ENOENT)
        throw IoError(e, shown, "Der Arbeitsordner existiert nicht mehr");
    throw IoError(e, shown);
}

// Whether `path` is the file stdout already writes to, under whatever name.
bool isStandardOutput(const std::string& path) {
    struct stat out {
    }, target{};
    const auto fs = paths::native(path);
    return fs && ::fstat(STDOUT_FILENO, &out) == 0 && ::stat(fs->c_str(), &target) == 0 &&
           out.st_dev == target.st_dev && out.st_ino == target.st_ino;
}

std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// A run stopped by a signal while thumbnails were made: said as the signal handler says
// it, and the same exit code.
int stopped() {
    const int signo = stopSignal;
    textOut().flush();
    textErr() << (signo == SIGINT ? "\nlinkwerk: Abgebrochen (Strg+C).\n"
                                  : "linkwerk: Abgebrochen (Signal " +
                                        std::string(stopSignalName(signo)) + ").\n");
    return 128 + signo;
}

// The filter as the shell handed it over. The folder of its first pattern names a folder
// on disk and keeps its bytes, in every pattern that repeats it; the patterns themselves
// match the names as the list shows them, so a name that is not UTF-8 in them is read as
// the list reads such names.
std::string filterFromArgument(std::string_view filter) {
    if (codepage::isValidUtf8(filter))
        return std::string(filter);
    std::string out;
    bool firstPiece = true;
    for (const FilterPiece& piece : filterPieces(filter)) {
        if (!firstPiece)
            out += ';';
        firstPiece = false;
        out += piece.lead;
        out += piece.folder;
        out += codepage::fromFileSystemPath(piece.pattern);
    }
    return out;
}

int generate(const ParsedOptions& o) {
    handleSignals();
    setReadableKinds(ReadableKinds::FilesAndPipes);
    // Paths on the command line are meant relative to the shell's folder, also after a
    // project has moved the program's current folder elsewhere. They are taken by their
    // bytes, as the shell hands them over: a name that is not UTF-8 still names its own
    // file, never the one its Windows-1252 reading would name.
    const std::string start = startFolder();
    const auto path = [&](const std::string& arg) { return paths::resolve(start, arg); };

    if (const std::string* off = o.value("--off")) {
        Switches probe; // reject a bad --off before anything is read
        switchOff(probe, codepage::fromFileSystem(*off));
    }
    std::optional<Charset> charset;
    if (const std::string* value = o.value("--charset"))
        charset = parseCharset(*value);
    std::optional<SortOrder> sort;
    if (const std::string* value = o.value("--sort"))
        sort = parseSort(*value);
    if (o.has("--escape") && o.has("--no-escape"))
        throw UsageError{"--escape und --no-escape schließen einander aus"};
    std::optional<Escaping> escaping;
    if (const std::string* value = o.value("--escape"))
        escaping = parseChoice(settings::escapeWords, "--escape", *value);
    std::optional<PageNames> pageNames;
    if (const std::string* value = o.value("--page-names"))
        pageNames = parsePageNames(*value);
    std::optional<int> thumbSize;
    if (const std::string* value = o.value("--thumb-size"))
        thumbSize = parseThumbSize(*value);
    std::optional<int> webSize;
    if (const std::string* value = o.value("--web-size"))
        webSize = parseWebSize(*value);
    std::optional<ThumbFormat> thumbFormat;
    if (const std::string* value = o.value("--thumb-format"))
        thumbFormat = parseChoice(settings::thumbFormatWords, "--thumb-format", *value);
    if (const std::string* value = o.value("--thumb-folder"))
        if (const std::string problem = thumbs::folderNameProblem(*value); !problem.empty())
            throw UsageError{"--thumb-folder: " + problem};
    // Every worker of the run (tags, photo facts, thumbnails) stays within it.
    if (const std::string* value = o.value("--jobs"))
        setJobs(parseJobs(*value));
    std::optional<Preset> preset;
    if (const std::string* name = o.value("--preset"))
        preset = findPreset(*name);

    Workspace ws = Workspace::startState(start);
    if (const std::string* project = o.value("--project")) {
        // As after "Projekt Laden", whose dialog makes the project's folder the current
        // one: the project's relative lines are taken against that folder.
        const std::string file = path(*project);
        ws.currentDir = withoutTrailingSlash(std::string(paths::folderPartWithSlash(file)));
        // Paths outside the project's folder are used when the user says so, or when an
        // option names that line's path itself.
        const bool trust = o.has("--trust-project");
        const auto namedByOption = [&](int line) {
            static constexpr std::string_view lineOptions[] = {"--output", "--header", "--template",
                                                               "--footer"};
            return line >= 2 && line <= 5 && o.has(lineOptions[line - 2]);
        };
        std::vector<ForeignPath> refused;
        const auto consent = [&](const std::vector<ForeignPath>& foreign) {
            if (trust)
                return Consent::Always;
            for (const ForeignPath& p : foreign)
                if (!namedByOption(p.line))
                    refused.push_back(p);
            return refused.empty() ? Consent::Once : Consent::No;
        };
        std::vector<std::string> warnings;
        try {
            warnings = LoadProject(ws, file, consent);
        } catch (const ProjectDeclined&) {
            textOut().flush();
            textErr() << "linkwerk: Das Projekt " << shownText(file)
                      << " nennt Dateien außerhalb seines Ordners:\n"
                      << foreignPathLines(refused)
                      << "Nichts geschrieben: ein Projekt aus fremder Hand könnte so Dateien "
                         "überschreiben oder in die Seite holen. Mit --trust-project werden "
                         "die Pfade verwendet, oder --output, --header, --template und "
                         "--footer nennen sie selbst.\n";
            return 1;
        }
        for (const std::string& warning : warnings)
            textErr() << "linkwerk: Warnung: " << warning << ".\n";
    }
    // As the Vorlagen menu does, before the options that follow may change any of it.
    if (preset)
        applyPreset(ws, *preset);

    if (const std::string* arg = o.value("--folder")) {
        const std::string folder = path(*arg);
        // The tree only ever shows a folder that exists; a mistyped one must not pass as
        // an empty list.
        if (!paths::isDirectory(folder))
            throw IoError(paths::exists(folder) ? ENOTDIR : ENOENT, folder);
        ws.treeFolder = folder;
        ws.state.SourceDir = folder;
    }
    if (const std::string* filter = o.value("--filter"))
        ws.filter = filterFromArgument(*filter);
    if (o.has("--recursive"))
        ws.listing.subfolders = true;
    if (sort)
        ws.listing.sort = *sort;
    if (o.has("--reverse"))
        ws.listing.descending = true;

    // As the open commands do: fill the editor, then remember the path.
    const std::pair<std::string_view, TemplateEditor> templates[] = {
        {"--header", TemplateEditor::Header},
        {"--template", TemplateEditor::LinkTemplate},
        {"--footer", TemplateEditor::Footer},
    };
    for (const auto& [option, which] : templates)
        if (const std::string* file = o.value(option))
            openTemplate(ws, which, path(*file));

    if (const std::string* home = o.value("--home"))
        ws.homeUrl = codepage::fromFileSystem(*home);
    if (const std::string* mode = o.value("--mode"))
        ws.mode = parseMode(*mode);

    const std::string* output = o.value("--output");
    bool toStdout = output && *output == "-";
    if (toStdout && ws.mode != Mode::OneFile)
        throw UsageError{"--output - gibt es nur für eine Datei (--mode one)"};
    // stdout under another name (/dev/stdout, /dev/fd/1, the file the shell sends stdout
    // to) is written as "-" is: the status then goes to stderr, never into the page.
    if (output && !toStdout && ws.mode == Mode::OneFile && isStandardOutput(path(*output)))
        toStdout = true;
    // The photos' own pages of a set like "Bildergalerie mit Seiten" go beside the one
    // file; standard output has no folder, and the page would link pages never written.
    if (toStdout && ws.itemPages)
        throw UsageError{"--output - gibt es nicht für einen Vorlagensatz, der auch eine Seite "
                         "pro Datei schreibt (wie bildergalerie-seiten); bitte eine "
                         "Ausgabedatei nennen"};
    if (output && !toStdout) {
        // Per-link pages go into a folder: record it with its separator, as
        // "AusgabeDatei" does in that mode, so that a folder that does not exist yet
        // is made instead of the pages going to its parent.
        const std::string p = path(*output);
        ws.state.OutputPath = ws.mode == Mode::PerLink ? paths::withTrailingSlash(p) : p;
        // A page named for the output ("site/index.html") that is no folder: its folder
        // takes the pages, as "AusgabeDatei" records it in that mode.
        if (ws.mode == Mode::PerLink && namesAPage(p) &&
            !paths::isDirectory(paths::resolve(ws.currentDir, p))) {
            const std::string folder = outputTargetFor(Mode::PerLink, p);
            ws.state.OutputPath = folder.empty() ? std::string("./") : folder;
        }
    }
    if (!output && ws.mode == Mode::OneFile) {
        // The start state's output target is its folder, which cannot take one file.
        if (oneFileTarget(ws) == OneFileTarget::Folder)
            throw UsageError{"für eine Datei fehlt die Ausgabedatei: --output DATEI, oder "
                             "--output - für die Standardausgabe"};
    }
    if (const std::string* off = o.value("--off"))
        switchOff(ws.switches, codepage::fromFileSystem(*off));
    if (charset)
        ws.settings.charset = *charset;
    if (escaping)
        ws.settings.escaping = *escaping;
    if (o.has("--no-escape"))
        ws.settings.escaping = Escaping::None;
    if (pageNames)
        ws.settings.pageNames = *pageNames;
    if (o.has(settings::fieldsCli))
        ws.settings.fields = true;
    if (const std::string* base = o.value(settings::baseUrlCli)) {
        if (const std::string problem = weburl::baseProblem(*base); !problem.empty())
            throw UsageError{std::string(settings::baseUrlCli) + ": " + problem};
        ws.settings.baseUrl = *base;
    }
    if (thumbSize)
        ws.settings.thumbs.size = *thumbSize;
    if (webSize)
        ws.settings.thumbs.webSize = *webSize;
    if (thumbFormat)
        ws.settings.thumbs.format = *thumbFormat;
    if (const std::string* value = o.value("--thumb-folder"))
        ws.settings.thumbs.folder = *value;

    // With the page on stdout, the status goes to stderr.
    const bool quiet = o.has("--quiet");
    TextOut& status = toStdout ? textErr() : textOut();

    // The page on stdout, when the shell made stdout a file (in the folder read, say),
    // is a file this run writes: never listed in it.
    std::vector<FileIdentity> alsoWritten;
    if (toStdout)
        if (auto file = regularFileOn(STDOUT_FILENO))
            alsoWritten.push_back(std::move(*file));
    const FileListRead read = readFileListChecked(ws, {}, alsoWritten);
    if (read.folderError != 0)
        throw IoError(read.folderError, read.folder); // the old pages stay as they were
    if (!quiet) {
        status << foundText(ws.state.FoundCount) << '\n';
        status.flush();
    }
    // Subfolders that could not be read are never passed over in silence.
    if (!ws.skippedFolders.empty()) {
        const bool ignore = o.has("--ignore-unreadable");
        textErr() << "linkwerk: " << (ignore ? "Warnung: " : "")
                  << "Diese Unterordner konnten nicht gelesen werden, ihre Dateien fehlen in "
                     "der Liste:\n"
                  << skippedFolderLines(ws.skippedFolders);
        if (!ignore) {
            textErr() << "Nichts geschrieben; mit --ignore-unreadable wird ohne sie generiert.\n";
            return 1;
        }
    }

    // Names put in as they are where a browser reads markup: never in silence.
    if (const std::string w = unescapedNamesWarning(ws, "--escape needed"); !w.empty() && !quiet)
        textErr() << "linkwerk: Warnung: " << shownText(w) << ".\n";

    // Without subfolders the links hold bare names, which reach nothing from a page in
    // another folder: say how to get links relative to the page.
    const auto report = [&](const GenerateResult& result) {
        return runReport(ws, result,
                         {"--escape needed", "--recursive", settings::fieldsCli,
                          toStdout ? std::string_view(start) : std::string_view()});
    };
    const auto hint = [&](const RunReport& told) {
        if (quiet)
            return;
        if (!told.charsetNote.empty())
            textErr() << "linkwerk: Hinweis: " << told.charsetNote << ".\n";
        if (!told.outsideFolder.empty())
            textErr() << "linkwerk: " << told.outsideFolder << '\n';
        if (!told.idleField.empty())
            textErr() << "linkwerk: " << told.idleField << ".\n";
    };
    if (toStdout) {
        // The page is read from the shell's folder: its links start there.
        TextWriter page = TextWriter::toDescriptor(STDOUT_FILENO, "Standardausgabe");
        const GenerateResult result = GenerateOneFile(ws, page, {}, start);
        if (result.outcome == GenerateOutcome::Cancelled)
            return stopped();
        const RunReport told = report(result);
        if (!told.unreadable.empty() && !quiet)
            textErr() << "linkwerk: " << told.unreadable << ".\n";
        if (!told.leftOut.empty())
            textErr() << "linkwerk: Warnung: " << told.leftOut << ".\n";
        if (!told.gps.empty())
            textErr() << "linkwerk: Warnung: " << told.gps << ".\n";
        hint(told);
        return 0;
    }
    // An empty list replaces the page there by one without links: never in silence.
    if (const std::string replaced = emptyListReplaces(ws); !replaced.empty() && !quiet)
        textErr() << "linkwerk: Warnung: " << emptyListText(shownText(replaced)) << ".\n";
    const bool force = o.has("--force");
    std::string collisions;
    const GenerateResult result = Generate(
        ws, {},
        [&](const std::vector<PageCollision>& found) {
            if (!force)
                collisions = collisionLines(found);
            return force;
        },
        o.has("--touch"));
    if (result.outcome == GenerateOutcome::Declined) {
        textErr() << "linkwerk: Diese Seiten würden einander oder Dateien der Liste "
                     "überschreiben:\n"
                  << collisions
                  << "Nichts geschrieben; mit --page-names full bekommt jede Datei ihre "
                     "eigene Seite (lied.mp3.html), mit --force wird trotzdem generiert.\n";
        return 1;
    }
    if (result.outcome == GenerateOutcome::Cancelled)
        return stopped();
    const RunReport told = report(result);
    for (const std::string& taken : told.thumbsTaken)
        textErr() << "linkwerk: Warnung: " << taken << ".\n";
    // Positions handed on with the originals are never passed over, even with --quiet.
    if (!told.gps.empty())
        textErr() << "linkwerk: Warnung: " << told.gps << ".\n";
    if (!told.thumbsTaken.empty() || !told.gps.empty())
        textErr().flush();
    if (!quiet && !told.thumbs.empty())
        status << told.thumbs << ".\n";
    if (ws.mode == Mode::OneFile && ws.itemPages && !quiet) {
        status << told.itemPages << " geschrieben";
        if (!told.current.empty())
            status << ", " << told.current;
        status << ".\n";
    }
    if (ws.mode == Mode::PerLink && !quiet) {
        status << told.pages;
        if (!told.current.empty())
            status << ", " << told.current;
        status << ".\n";
    }
    // Music and photos whose tags the page asked for in vain are never passed over.
    if (!told.unreadable.empty() && !quiet)
        status << told.unreadable << ".\n";
    status.flush();
    // Names a list without tags cannot hold are never passed over, even with --quiet.
    if (!told.leftOut.empty())
        textErr() << "linkwerk: Warnung: " << told.leftOut << ".\n";
    hint(told);
    return 0;
}

int usageError(const std::string& message, bool command) {
    textOut().flush();
    textErr() << "linkwerk: " << shownText(message) << '\n';
    if (command)
        textErr() << "Aufruf: linkwerk [DATEI.PRJ]\n"
                  << "        linkwerk generate [OPTION]...\n";
    else
        textErr() << "Aufruf: linkwerk generate [OPTION]...\n";
    textErr() << "Mehr dazu: linkwerk --help\n";
    return 2;
}

bool endsWithProjectExtension(std::string_view word) {
    constexpr std::string_view ext = ".prj";
    if (word.size() <= ext.size())
        return false;
    const std::string_view tail = word.substr(word.size() - ext.size());
    for (std::size_t i = 0; i < ext.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ext[i])
            return false;
    return true;
}

} // namespace

bool wantsWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word.starts_with('-') || !endsWithProjectExtension(word))
            return false;
    }
    return true;
}

int run(int argc, char** argv) {
    try {
        if (argc < 2)
            throw CommandError{"kein Befehl angegeben (dieses Programm hat kein Fenster)"};
        const std::string_view command = argv[1];
        if (command == "--help" || command == "-h") {
            textOut() << helpText();
            return 0;
        }
        if (command == "--version") {
            textOut() << versionLine << '\n';
            return 0;
        }
        if (command != "generate")
            throw CommandError{
                (command.starts_with('-') ? "unbekannte Option " : "unbekannter Befehl ") +
                quoted(command)};

        const std::vector<std::string_view> args(argv + 2, argv + argc);
        const ParsedOptions o = parseOptions(args);
        if (o.has("--help")) {
            textOut() << helpText();
            return 0;
        }
        if (o.has("--version")) {
            textOut() << versionLine << '\n';
            return 0;
        }
        if (o.has("--list-presets")) {
            textOut() << presetList();
            return 0;
        }
        return generate(o);
    } catch (const CommandError& e) {
        return usageError(e.message, true);
    } catch (const UsageError& e) {
        return usageError(e.message, false);
    } catch (const IoError& e) {
        textOut().flush();
        textErr() << "linkwerk: " << e.boxText() << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        textOut().flush();
        textErr() << "linkwerk: " << outOfMemoryMessage() << ".\n";
        return 1;
    } catch (const std::exception& e) {
        textOut().flush();
        textErr() << "linkwerk: " << e.what() << '\n';
        return 1;
    }
}

} // namespace linkwerk::cli
