// SPDX-License-Identifier: GPL-3.0-or-later
// Batch mode as a user meets it: the real linkwerk binary, run in a fresh copy of an
// input folder, its exit code, its output and every file it leaves behind.
//
// data/in/<set>/      files copied into the working folder before the run
// data/expect/<case>/ files the run must leave there, byte for byte
//
// "@WORK@" in the arguments and in *.PRJ inputs stands for the working folder; in the
// actual stdout/stderr the working folder is replaced by "@WORK@" before comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path dataDir = LINKWERK_CLI_DATA;

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Control bytes and bytes above ASCII spelled out, so a failure prints on one line.
std::string visible(const std::string& bytes) {
    std::string v;
    for (const char ch : bytes) {
        const auto u = static_cast<unsigned char>(ch);
        if (u >= 0x20 && u < 0x7F) {
            v += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            v += hex;
        }
    }
    return v;
}

// Where two byte strings part, for a readable failure message.
std::string firstDifference(const std::string& actual, const std::string& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "at byte " + std::to_string(at) + "\n  actual:   ..." +
           visible(actual.substr(from, 80)) + "\n  expected: ..." +
           visible(expected.substr(from, 80));
}

// Every regular file below root with its bytes, keyed by relative path.
using Tree = std::map<std::string, std::string>;

Tree snapshot(const fs::path& root) {
    Tree t;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            t[fs::relative(e.path(), root).string()] = readBytes(e.path());
    return t;
}

struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// A scratch folder holding the working folder "work" and the captured streams.
class Scratch {
public:
    Scratch() {
        std::string templ = (fs::temp_directory_path() / "linkwerk-cli-XXXXXX").string();
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("mkdtemp");
        root_ = fs::canonical(templ);
        fs::create_directory(work());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    fs::path work() const { return root_ / "work"; }
    std::string workText() const { return work().string(); }

    // Copies an input set into the working folder, filling in @WORK@ in project files.
    void fill(const std::string& set) const {
        fs::copy(dataDir / "in" / set, work(), fs::copy_options::recursive);
        for (const auto& e : fs::recursive_directory_iterator(work()))
            if (e.is_regular_file() && e.path().extension() == ".PRJ")
                writeBytes(e.path(), replaceAll(readBytes(e.path()), "@WORK@", workText()));
    }

    // Environment changes for the run: a name with a value sets it, one without removes it.
    using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // How the program is started, beyond its arguments.
    struct Start {
        bool appendStdout = false; // stdout opened as `>>` opens it, not truncated
        bool closedStdout = false; // stdout a pipe whose reader is gone
        bool asNobody = false;     // the unprivileged user 65534
        std::string folder;        // working folder, if not work()
        bool deleteFolder = false; // the working folder is removed before the program starts
        unsigned timeLimit = 120;  // seconds; the program is killed after that
        Env env;                   // environment changes
    };

    Outcome run(const std::vector<std::string>& args) const { return run(args, Start{}); }
    Outcome run(const std::vector<std::string>& args, const Env& env) const {
        Start how;
        how.env = env;
        return run(args, how);
    }
    Outcome run(const std::vector<std::string>& args, const Start& how) const {
        return finish(spawn(args, how));
    }

    pid_t spawn(const std::vector<std::string>& args, const Start& how) const {
        std::vector<std::string> argv{program_};
        for (const auto& a : args)
            argv.push_back(replaceAll(a, "@WORK@", workText()));
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);

        const std::string outPath = (root_ / "stdout").string();
        const std::string errPath = (root_ / "stderr").string();
        const std::string dir = how.folder.empty() ? workText() : how.folder;
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = how.appendStdout
                                ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666)
                                : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int in = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0)
                _exit(126);
            if (how.deleteFolder && rmdir(dir.c_str()) != 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (how.closedStdout) {
                int fds[2];
                if (pipe(fds) != 0)
                    _exit(126);
                close(fds[0]);
                dup2(fds[1], 1);
            }
            if (how.asNobody &&
                (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(125);
            setenv("PWD", dir.c_str(), 1);
            for (const auto& [name, value] : how.env) {
                if (value)
                    setenv(name.c_str(), value->c_str(), 1);
                else
                    unsetenv(name.c_str());
            }
            alarm(how.timeLimit); // kept across exec: a program that hangs is ended
            execv(cargv[0], cargv.data());
            _exit(127);
        }
        return pid;
    }

    Outcome finish(pid_t pid) const {
        Outcome o;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        o.out = replaceAll(readBytes(root_ / "stdout"), workText(), "@WORK@");
        o.err = replaceAll(readBytes(root_ / "stderr"), workText(), "@WORK@");
        return o;
    }

    fs::path root() const { return root_; }
    // Runs a copy of the program in the scratch folder, which another user can reach
    // wherever the build lies.
    void useProgramCopy() {
        fs::permissions(root_, fs::perms(0755));
        fs::copy_file(LINKWERK_BIN, root_ / "linkwerk");
        program_ = (root_ / "linkwerk").string();
    }

private:
    fs::path root_;
    std::string program_ = LINKWERK_BIN;
};

// ---------------------------------------------------------------------------------------
// Successful runs against golden files.

struct GoldenCase {
    const char* name;  // also the folder below data/expect, unless `expect` names one
    const char* input; // folder below data/in
    std::vector<std::string> args;
    const char* stdoutText;
    const char* expect = nullptr;
    const char* stderrText = "";
};

// Said on stderr when the page lies elsewhere than the files it names by their bare names.
const char* const outsideHint =
    "linkwerk: Hinweis: Die Ausgabe liegt nicht im eingelesenen Ordner; ihre Links nennen nur "
    "die Dateinamen und führen so ins Leere. Mit --recursive werden die Links relativ zur Seite "
    "geschrieben.\n";

const std::string section = "\xA7";         // a Windows-1252 byte: not UTF-8, read as Windows-1252
const std::string sectionUtf8 = "\xC2\xA7"; // as a UTF-8 terminal types it

const GoldenCase goldenCases[] = {
    {"example-perlink",
     "example",
     {"generate", "--template", "link.txt", "--mode", "per-link", "--home", "HOME"},
     "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n"},
    {"example-onefile",
     "example",
     {"generate", "--template=link.txt", "--mode=one", "--output=links.html", "--home=HOME"},
     "3 Datei(en) gefunden!\n"},
    {"defaults", "pair", {"generate", "--output", "index.html"}, "2 Datei(en) gefunden!\n"},
    {"off-utf8",
     "example",
     {"generate", "--template", "link.txt", "--mode", "per-link", "--home", "HOME", "--off",
      sectionUtf8 + "#"},
     "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n"},
    {"off-byte",
     "example",
     {"generate", "--template", "link.txt", "--output", "links.html", "--home", "HOME",
      "--off=" + section + "$"},
     "3 Datei(en) gefunden!\n"},
    {"empty-home",
     "example",
     {"generate", "--template", "link.txt", "--mode", "per-link", "--home", ""},
     "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n"},
    {"project",
     "example",
     {"generate", "--project", "example.PRJ"},
     "2 Datei(en) gefunden!\n2 Seite(n) geschrieben.\n"},
    {"project-overridden",
     "example",
     {"generate", "--home", "HOME2", "--output", "all.html", "--project", "example.PRJ", "--mode",
      "one"},
     "2 Datei(en) gefunden!\n",
     nullptr,
     outsideHint},
    // Nothing but the pages with --quiet.
    {"quiet",
     "example",
     {"generate", "-q", "--template", "link.txt", "--mode", "per-link", "--home", "HOME"},
     "",
     "example-perlink"},
    {"quiet long",
     "example",
     {"generate", "--template=link.txt", "--output=links.html", "--home=HOME", "--quiet"},
     "",
     "example-onefile"},
    // The project's relative lines count from its own folder (line 1 moving on to the
    // source folder, as in the window), the options' from the shell's.
    // The page lies beside the folder read: its bare names reach nothing, which stderr says.
    {"project-relative",
     "relative",
     {"generate", "--project", "site/rel.PRJ"},
     "2 Datei(en) gefunden!\n",
     nullptr,
     outsideHint},
    {"project-relative-output",
     "relative",
     {"generate", "--project", "site/rel.PRJ", "--output", "site/alle.html"},
     "2 Datei(en) gefunden!\n",
     nullptr,
     outsideHint},
    {"umlaut",
     "umlaut",
     {"generate", "--folder", "lieder", "--filter", "*.mp3", "--mode", "per-link", "--output",
      "lieder", "--template", "link.txt", "--home",
      "\xC3\x9C"
      "bersicht.html"},
     "4 Datei(en) gefunden!\n4 Seite(n) geschrieben.\n"},
    // UTF-8 pages: a byte order mark, as the start header declares no charset.
    {"umlaut-utf8",
     "umlaut",
     {"generate", "--folder", "lieder", "--filter", "*.mp3", "--mode", "per-link", "--output",
      "lieder", "--template", "link.txt", "--home",
      "\xC3\x9C"
      "bersicht.html",
      "--charset", "utf-8"},
     "4 Datei(en) gefunden!\n4 Seite(n) geschrieben.\n"},
    // A template saved as UTF-8 gives the same pages as example-perlink's Windows-1252 one.
    {"template-utf8",
     "example",
     {"generate", "--template", "link-utf8.txt", "--mode", "per-link", "--home", "HOME"},
     "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n"},
    // Colliding pages written anyway: the later item's page stays, each page file counts once.
    {"clash-force",
     "clash",
     {"generate", "--filter", "*.*", "--mode", "per-link", "--force"},
     "3 Datei(en) gefunden!\n2 Seite(n) geschrieben.\n"},
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, WritesExactlyTheExpectedFiles) {
    const GoldenCase& c = GetParam();
    Scratch s;
    s.fill(c.input);
    Tree expected = snapshot(s.work());
    for (auto& [path, bytes] : snapshot(dataDir / "expect" / (c.expect ? c.expect : c.name)))
        expected[path] = bytes;

    const Outcome o = s.run(c.args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, c.stdoutText);
    EXPECT_EQ(o.err, c.stderrText);

    const Tree actual = snapshot(s.work());
    for (const auto& [path, bytes] : expected) {
        const auto it = actual.find(path);
        if (it == actual.end())
            ADD_FAILURE() << "missing: " << path;
        else
            EXPECT_TRUE(it->second == bytes)
                << "differs: " << path << ' ' << firstDifference(it->second, bytes);
    }
    for (const auto& [path, bytes] : actual)
        EXPECT_TRUE(expected.count(path)) << "unexpected file: " << path;
}

std::string caseName(const std::string& s) {
    std::string n;
    for (char ch : s)
        n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Cli, Golden, testing::ValuesIn(goldenCases),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------------------
// Failures: the exit code, the messages, and the working folder left as it was.

struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* stdoutText;
    const char* stderrStart; // stderr must begin with this
    const char* input = "example";
};

const FailureCase failureCases[] = {
    // Wrong usage: nothing is read or written.
    {"usage unknown option",
     {"generate", "--bogus"},
     2,
     "",
     "linkwerk: unbekannte Option \"--bogus\"\nAufruf: linkwerk generate"},
    {"usage missing value",
     {"generate", "--output"},
     2,
     "",
     "linkwerk: Option --output braucht einen Wert\n"},
    {"usage bad mode",
     {"generate", "--mode", "both"},
     2,
     "",
     "linkwerk: --mode erwartet \"one\" oder \"per-link\""},
    {"usage bad sort",
     {"generate", "--sort", "zufall"},
     2,
     "",
     "linkwerk: --sort erwartet name, natural, date, size, track oder taken, nicht \"zufall\"\n"},
    {"usage bad off char",
     {"generate", "--output", "x.html", "--off", "#x"},
     2,
     "",
     "linkwerk: --off kennt nur"},
    {"usage bad charset",
     {"generate", "--charset", "latin1"},
     2,
     "",
     "linkwerk: --charset erwartet \"windows-1252\" oder \"utf-8\""},
    {"usage stray argument",
     {"generate", "a.mp3"},
     2,
     "",
     "linkwerk: unerwartetes Argument \"a.mp3\"\n"},
    // One file needs an output file; the start state's target is its folder.
    {"usage one file without output",
     {"generate"},
     2,
     "",
     "linkwerk: für eine Datei fehlt die Ausgabedatei: --output DATEI, oder --output - für "
     "die Standardausgabe\nAufruf: linkwerk generate [OPTION]...\n"},
    {"usage one file without output from project",
     {"generate", "--project", "example.PRJ", "--mode", "one"},
     2,
     "",
     "linkwerk: für eine Datei fehlt die Ausgabedatei: --output DATEI"},
    {"usage stdout per link",
     {"generate", "--mode", "per-link", "--output", "-"},
     2,
     "",
     "linkwerk: --output - gibt es nur für eine Datei (--mode one)\n"},
    // An empty path (an unset shell variable) names nothing: never the folder or the root.
    {"usage empty output per link",
     {"generate", "--mode", "per-link", "--output", ""},
     2,
     "",
     "linkwerk: Option --output braucht einen Pfad, keinen leeren Text\n"
     "Aufruf: linkwerk generate [OPTION]...\n"},
    {"usage empty folder",
     {"generate", "--folder=", "--output", "x.html"},
     2,
     "",
     "linkwerk: Option --folder braucht einen Pfad"},
    {"usage empty project",
     {"generate", "--project", ""},
     2,
     "",
     "linkwerk: Option --project braucht einen Pfad"},
    {"usage empty footer",
     {"generate", "--output", "x.html", "--footer", ""},
     2,
     "",
     "linkwerk: Option --footer braucht einen Pfad"},
    {"usage switch with value",
     {"generate", "--quiet=1", "--output", "x.html"},
     2,
     "",
     "linkwerk: Option --quiet nimmt keinen Wert\n"},
    {"io missing template",
     {"generate", "--template", "nix.txt", "--output", "x.html"},
     1,
     "",
     "linkwerk: Datei nicht gefunden.\n@WORK@/nix.txt\n"},
    {"io missing project",
     {"generate", "--project", "nix.PRJ"},
     1,
     "",
     "linkwerk: Datei nicht gefunden.\n@WORK@/nix.PRJ\n"},
    {"io output folder missing",
     {"generate", "--output", "nix/x.html"},
     1,
     "3 Datei(en) gefunden!\n",
     "linkwerk: Ordner nicht gefunden.\n@WORK@/nix/x.html\n"},
    {"io read folder missing",
     {"generate", "--folder", "nix", "--output", "x.html"},
     1,
     "",
     "linkwerk: Datei nicht gefunden.\n@WORK@/nix\n"},
    // Pages that would overwrite each other or a listed file: nothing is written.
    {"collisions without force",
     {"generate", "--filter", "*.*", "--mode", "per-link"},
     1,
     "3 Datei(en) gefunden!\n",
     "linkwerk: Diese Seiten würden einander oder Dateien der Liste überschreiben:\n"
     "lied.html für lied.mp3 und lied.wav\n"
     "Nichts geschrieben; mit --page-names full bekommt jede Datei ihre eigene Seite "
     "(lied.mp3.html), mit --force wird trotzdem generiert.\n",
     "clash"},
    {"usage bad page names",
     {"generate", "--page-names", "lang"},
     2,
     "",
     "linkwerk: --page-names erwartet \"stem\" oder \"full\", nicht \"lang\"\n"},
    {"usage escape without a value",
     {"generate", "--output", "x.html", "--escape"},
     2,
     "",
     "linkwerk: "},
    {"usage bad escape",
     {"generate", "--escape", "some", "--output", "x.html"},
     2,
     "",
     "linkwerk: --escape erwartet \"none\", \"needed\" oder \"all\", nicht \"some\"\n"},
    // A charset the page declares that Linkwerk cannot write: nothing is written.
    {"io declared charset not writable",
     {"generate", "--header", "kopf-sjis.txt", "--output", "x.html"},
     1,
     "3 Datei(en) gefunden!\n",
     "linkwerk: Die Seite erklärt den Zeichensatz „shift_jis“",
     "escape"},
    {"usage unknown preset",
     {"generate", "--preset", "nix", "--output", "x.html"},
     2,
     "",
     "linkwerk: unbekannter Vorlagensatz \"nix\" (die Namen nennt --list-presets)\n"},
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class Failure : public testing::TestWithParam<FailureCase> {};

TEST_P(Failure, ExitsWithMessageAndWritesNothing) {
    const FailureCase& c = GetParam();
    Scratch s;
    s.fill(c.input);
    const Tree before = snapshot(s.work());

    const Outcome o = s.run(c.args);
    EXPECT_EQ(o.exitCode, c.exitCode);
    EXPECT_EQ(o.out, c.stdoutText);
    EXPECT_EQ(o.err.substr(0, std::string(c.stderrStart).size()), c.stderrStart) << o.err;
    EXPECT_TRUE(snapshot(s.work()) == before) << "the working folder changed";
}

INSTANTIATE_TEST_SUITE_P(Cli, Failure, testing::ValuesIn(failureCases),
                         [](const auto& info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------------------
// Where pages lie and how they are named: the files a run adds, a piece of each that
// tells them apart, and what stderr says.

struct PagesCase {
    const char* name;
    const char* input; // folder below data/in
    std::vector<std::string> args;
    std::map<std::string, std::string> added; // new file -> a piece of its text
    const char* stderrText = "";
};

const PagesCase pagesCases[] = {
    {"page names with extension: a page each",
     "clash",
     {"generate", "--filter", "*.*", "--mode", "per-link", "--page-names", "full"},
     {{"a.mp3.html", "a.mp3"},
      {"a.html.html", "a.html"},
      {"lied.mp3.html", "lied.mp3"},
      {"lied.wav.html", "lied.wav"}}},
    {"a missing output folder is made with its parents",
     "pair",
     {"generate", "--mode", "per-link", "--output", "neu/tiefer/"},
     {{"neu/tiefer/a.html", "\"a.mp3\""}, {"neu/tiefer/b.html", "\"b.mp3\""}},
     outsideHint},
    {"no hint with -q",
     "pair",
     {"generate", "-q", "--mode", "per-link", "--output", "neu/"},
     {{"neu/a.html", "\"a.mp3\""}, {"neu/b.html", "\"b.mp3\""}}},
    {"subfolders: links from the page, no hint",
     "pair",
     {"generate", "--recursive", "--mode", "per-link", "--output", "neu/"},
     {{"neu/a.html", "\"../a.mp3\""}, {"neu/b.html", "\"../b.mp3\""}}},
    {"a preset with its own settings",
     "pair",
     {"generate", "--preset", "html5-linkliste", "--output", "index.html"},
     {{"index.html", "<meta charset=\"utf-8\">\r\n<meta name=\"viewport\""}}},
    // "Nötige Zeichen" at start: '%' and '#' escaped in links, letters kept; the levels
    // and --no-escape by name.
    {"escaping needed at start",
     "escape",
     {"generate", "--output", "index.html"},
     {{"index.html", "<a href=\"50%25.mp3\">50%.mp3</a>\r\n<a href=\"a%23b.mp3\">a#b.mp3</a>\r\n"
                     "<a href=\"Gr%C3%BC%C3%9Fe.mp3\">Gr\xFC\xDF"
                     "e.mp3</a>"}}},
    {"escape none",
     "escape",
     {"generate", "--escape", "none", "--output", "index.html"},
     {{"index.html", "<a href=\"50%.mp3\">50%.mp3</a>\r\n<a href=\"a#b.mp3\">a#b.mp3</a>"}}},
    {"no-escape is escape none",
     "escape",
     {"generate", "--no-escape", "--output", "index.html"},
     {{"index.html", "<a href=\"50%.mp3\">50%.mp3</a>\r\n<a href=\"a#b.mp3\">a#b.mp3</a>"}}},
    {"escape all",
     "escape",
     {"generate", "--escape", "all", "--output", "index.html"},
     {{"index.html", "<a href=\"Gr%C3%BC%C3%9F"
                     "e.mp3\">Gr\xFC\xDF"
                     "e.mp3</a>"}}},
    // The page's declaration wins over the start charset, and stderr says so.
    {"declared charset wins",
     "escape",
     {"generate", "--header", "kopf-utf8.txt", "--output", "index.html"},
     {{"index.html", "<meta charset=\"utf-8\"></head><body>\r\n\r\n<a href=\"50%25.mp3\">"
                     "50%.mp3</a>\r\n<a href=\"a%23b.mp3\">a#b.mp3</a>\r\n<a href=\"Gr%C3%BC%C3%9F"
                     "e.mp3\">Gr\xC3\xBC\xC3\x9F"
                     "e.mp3</a>"}},
     "linkwerk: Hinweis: Geschrieben in UTF-8, wie die Seite selbst erklärt (utf-8), nicht in "
     "Windows-1252 wie unter „Zeichensatz“ eingestellt.\n"},
    // Fields: words replaced with --fields, the page in another folder still reaching
    // the file; without it the same template keeps its braces.
    {"fields",
     "fields",
     {"generate", "--fields", "--template", "seiten/vorlage.txt", "--output", "seiten/index.html",
      "-q"},
     {{"seiten/index.html", "<li>1. <a href=\"../lied.mp3\">lied</a> (3 Bytes) {Unbekannt}\r\n"}}},
    {"fields off at start",
     "fields",
     {"generate", "--template", "seiten/vorlage.txt", "--output", "index.html"},
     {{"index.html", "<li>{Nr}. <a href=\"{Pfad}\">{Titel|Stamm}</a> ({Groesse}) {Unbekannt}"}},
     // The first field word is named, with the option that replaces it.
     "linkwerk: Hinweis: {Nr} bleibt als Text stehen; Felder werden nur mit --fields ersetzt.\n"},
    {"the options after a preset win",
     "pair",
     {"generate", "--mode", "one", "--preset", "seite-pro-datei", "--output", "x.html"},
     {{"x.html", "<a class=\"datei\" href=\"b.mp3\">b.mp3</a>"}}},
};

void PrintTo(const PagesCase& c, std::ostream* os) {
    *os << c.name;
}

class Pages : public testing::TestWithParam<PagesCase> {};

TEST_P(Pages, AddsTheseFiles) {
    const PagesCase& c = GetParam();
    Scratch s;
    s.fill(c.input);
    const Tree before = snapshot(s.work());
    const Outcome o = s.run(c.args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, c.stderrText);
    Tree added = snapshot(s.work());
    for (const auto& [path, bytes] : before) {
        EXPECT_TRUE(added.count(path) && added[path] == bytes) << "changed: " << path;
        added.erase(path);
    }
    for (const auto& [path, bytes] : added) {
        const auto want = c.added.find(path);
        if (want == c.added.end())
            ADD_FAILURE() << "unexpected file: " << path;
        else
            EXPECT_NE(bytes.find(want->second), std::string::npos) << path << ": " << bytes;
    }
    for (const auto& [path, piece] : c.added)
        EXPECT_TRUE(added.count(path)) << "missing: " << path;
}

INSTANTIATE_TEST_SUITE_P(Cli, Pages, testing::ValuesIn(pagesCases),
                         [](const auto& info) { return caseName(info.param.name); });

TEST(CliPages, PresetsAreListed) {
    Scratch s;
    const Outcome o = s.run({"generate", "--list-presets"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, "");
    for (const char* line :
         {"html5-linkliste         HTML5-Linkliste\n", "wie-beim-start          Wie beim Start\n"})
        EXPECT_NE(o.out.find(line), std::string::npos) << o.out;
    EXPECT_TRUE(snapshot(s.work()).empty());
}

TEST(CliPages, StdoutLinksStartInTheCurrentFolder) {
    // The page on stdout is read from the shell's folder: with subfolders its names start
    // there; without, the bare names of the start template's links reach nothing from
    // there, which stderr says.
    Scratch s;
    s.fill("example");
    const Outcome deep = s.run(
        {"generate", "--folder", "more", "--recursive", "--template", "link.txt", "--output", "-"});
    EXPECT_EQ(deep.exitCode, 0) << deep.err;
    EXPECT_NE(deep.out.find("more/x.mp3"), std::string::npos) << deep.out;
    EXPECT_EQ(deep.out.find("work/more"), std::string::npos) << deep.out;
    EXPECT_EQ(deep.err, "2 Datei(en) gefunden!\n");
    const Outcome flat = s.run({"generate", "--folder", "more", "--output", "-"});
    EXPECT_EQ(flat.exitCode, 0) << flat.err;
    EXPECT_EQ(flat.err, std::string("2 Datei(en) gefunden!\n") + outsideHint);
}

TEST(CliPages, PageNameTooLongIsShortened) {
    // A name of 251 bytes: its page would be 256, so it keeps its start and a hash.
    Scratch s;
    s.fill("pair");
    writeBytes(s.work() / std::string(251, 'x'), "");
    const Outcome o =
        s.run({"generate", "--filter", "*", "--mode", "per-link", "--output", "neu/"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    bool shortened = false;
    for (const auto& entry : fs::directory_iterator(s.work() / "neu")) {
        const std::string name = entry.path().filename().string();
        EXPECT_LE(name.size(), 255u) << name;
        shortened =
            shortened || name.starts_with(std::string(200, 'x') + std::string(41, 'x') + "~");
    }
    EXPECT_TRUE(shortened);
}

// ---------------------------------------------------------------------------------------
// Help and version: answered before anything is read, also after "generate".

TEST(CliInfo, VersionAndHelp) {
    Scratch s;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"generate", "--version"}}) {
        const Outcome o = s.run(args);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.out, "Linkwerk 0.1.1.1\n");
    }

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"-h"}, {"generate", "--help"}}) {
        const Outcome o = s.run(args);
        EXPECT_EQ(o.exitCode, 0);
        EXPECT_EQ(o.err, "");
        EXPECT_NE(o.out.find("Linkwerk 0.1.1.1"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("linkwerk generate [OPTION]"), std::string::npos);
        EXPECT_NE(o.out.find("öffnet das Fenster"), std::string::npos);
        // Every line fits a terminal of 80 columns (UTF-8: one column per character).
        std::size_t column = 0, widest = 0;
        for (const char ch : o.out) {
            if (ch == '\n')
                column = 0;
            else if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
                widest = std::max(widest, ++column);
        }
        EXPECT_LE(widest, 79u) << o.out;
    }
    EXPECT_TRUE(snapshot(s.work()).empty());
}

// ---------------------------------------------------------------------------------------
// The page on stdout: its bytes are exactly the file the same run writes with a name, the
// status goes to stderr, and nothing is written to the folder.

TEST(CliStdout, PageOnStdoutStatusOnStderr) {
    const std::string page = readBytes(dataDir / "expect" / "example-onefile" / "links.html");
    for (const bool quiet : {false, true}) {
        Scratch s;
        s.fill("example");
        const Tree before = snapshot(s.work());
        std::vector<std::string> args{"generate", "--template", "link.txt", "--home",
                                      "HOME",     "--output",   "-"};
        if (quiet)
            args.push_back("-q");
        const Outcome o = s.run(args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_TRUE(o.out == page) << firstDifference(o.out, page);
        EXPECT_EQ(o.err, quiet ? "" : "3 Datei(en) gefunden!\n");
        EXPECT_TRUE(snapshot(s.work()) == before) << "the working folder changed";
    }
}

TEST(CliStdout, WriteFailureIsReported) {
    Scratch s;
    s.fill("example");
    const pid_t pid = fork();
    if (pid == 0) {
        // The page to a full disk.
        const int full = open("/dev/full", O_WRONLY);
        const int null = open("/dev/null", O_WRONLY);
        if (full < 0 || null < 0 || chdir(s.workText().c_str()) != 0)
            _exit(126);
        dup2(full, 1);
        dup2(null, 2);
        execl(LINKWERK_BIN, LINKWERK_BIN, "generate", "--output", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// ---------------------------------------------------------------------------------------
// What the first word decides: batch mode, a usage error, or the window.

const Scratch::Env noDisplay{{"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt},
                             {"QT_QPA_PLATFORM", std::nullopt}};

TEST(CliWords, UnknownWordsAreUsageErrorsNeverTheWindow) {
    struct Case {
        std::vector<std::string> args;
        const char* stderrStart;
    };
    const Case cases[] = {
        {{"frobnicate"}, "linkwerk: unbekannter Befehl \"frobnicate\"\n"},
        {{"-V"}, "linkwerk: unbekannte Option \"-V\"\n"},
        {{"--bogus", "x.PRJ"}, "linkwerk: unbekannte Option \"--bogus\"\n"},
        {{"a.PRJ", "notes.txt"}, "linkwerk: unbekannter Befehl \"a.PRJ\"\n"},
        {{"Generate"}, "linkwerk: unbekannter Befehl \"Generate\"\n"},
    };
    Scratch s;
    s.fill("example");
    for (const Case& c : cases) {
        for (const Scratch::Env& env : {Scratch::Env{}, noDisplay}) {
            const Outcome o = s.run(c.args, env);
            EXPECT_EQ(o.exitCode, 2) << c.args[0];
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, std::string(c.stderrStart) + "Aufruf: linkwerk [DATEI.PRJ]\n"
                                                          "        linkwerk generate [OPTION]...\n"
                                                          "Mehr dazu: linkwerk --help\n");
        }
    }
}

TEST(CliWords, WindowWithoutDisplayEndsWithMessage) {
    Scratch s;
    s.fill("example");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"example.PRJ"}, {"nix.prj", "Example.Prj"}}) {
        const Outcome o = s.run(args, noDisplay);
#ifdef LINKWERK_WITH_WINDOW
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err.rfind("linkwerk: kein Bildschirm für das Fenster", 0), 0u) << o.err;
#else
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_EQ(o.err.rfind("linkwerk: dieses Programm hat kein Fenster\n", 0), 0u) << o.err;
#endif
        EXPECT_EQ(o.out, "");
    }
}

#ifdef LINKWERK_WITH_WINDOW
// A project file reaches the window program; a display it cannot use ends it with a
// message and exit code 1 instead of an abort.
TEST(CliWords, ProjectFileStartsTheWindowProgram) {
    Scratch s;
    s.fill("example");
    const Outcome o = s.run({"example.PRJ"}, {{"DISPLAY", std::nullopt},
                                              {"WAYLAND_DISPLAY", std::nullopt},
                                              {"QT_QPA_PLATFORM", "keine-solche-plattform"}});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("linkwerk: das Fenster lässt sich nicht öffnen\n"), std::string::npos)
        << o.err;
}

// Without /proc the program cannot name its own folder: the window program is never
// looked for relative to the working folder, where anyone may have put one.
TEST(CliWords, WindowProgramIsNeverFoundRelativeToTheWorkingFolder) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to unmount /proc in a mount namespace of its own";
    Scratch s;
    const fs::path planted = s.work() / "libexec/linkwerk/linkwerk-window";
    fs::create_directories(planted.parent_path());
    writeBytes(planted, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n");
    fs::permissions(planted, fs::perms(0755));
    fs::create_directories(s.work() / "bin");
    const std::string command = "cd '" + (s.work() / "bin").string() +
                                "' && DISPLAY=:99 unshare --mount --propagation private sh -c "
                                "'umount -l /proc && exec " LINKWERK_BIN " a.PRJ' 2>'" +
                                (s.root() / "err").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(fs::exists(planted.parent_path() / "ran"));
    EXPECT_NE(readBytes(s.root() / "err").find("/proc ist nicht eingehängt"), std::string::npos)
        << readBytes(s.root() / "err");
}

// Whether process `pid` has a handler of its own for `signo`.
bool catches(pid_t pid, int signo) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signo - 1)) & 1;
    return false;
}

// Logout, Ctrl-C in the terminal it was started from, a closed terminal: the window
// program ends through its event loop with 128 + n, not killed by the signal.
TEST(CliWords, WindowEndsCleanlyOnTermIntAndHup) {
    for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signo);
        Scratch s;
        Scratch::Start how;
        how.env = {{"QT_QPA_PLATFORM", "offscreen"}};
        const pid_t pid = s.spawn({}, how);
        bool ready = false;
        for (int i = 0; i < 3000 && !ready; ++i) {
            ready = catches(pid, signo);
            if (!ready)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(ready) << "the window program never caught the signal";
        kill(pid, signo);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + signo);
    }
}
#endif
// Streams, signals, and folders that are gone or closed.

const std::vector<std::string> onePageArgs = {"generate", "--template", "link.txt", "--home",
                                              "HOME",     "--mode",     "one"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::vector<std::string> leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".lwtmp-", 0) == 0)
            names.push_back(e.path().filename().string());
    return names;
}

TEST(CliStreams, OutputToStdoutAppendedKeepsItsLinesAndAClosedStdoutStopsNothing) {
    Scratch s;
    s.fill("example");
    const std::string page = readBytes(dataDir / "expect/example-onefile/links.html");

    // `--output /dev/stdout >> log`: the page follows the old lines; the status line is
    // no part of the page and goes to stderr, as with `--output -`.
    writeBytes(s.root() / "stdout", "alte Zeile\n");
    Scratch::Start append;
    append.appendStdout = true;
    const Outcome o = s.run(with(onePageArgs, {"--output", "/dev/stdout"}), append);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(o.out == "alte Zeile\n" + page) << firstDifference(o.out, "alte Zeile\n" + page);
    EXPECT_EQ(o.err, "3 Datei(en) gefunden!\n");

    // `| head -c0`: the status line goes nowhere, the page is written all the same.
    Scratch::Start closed;
    closed.closedStdout = true;
    const Outcome c = s.run(with(onePageArgs, {"--output", "links.html"}), closed);
    EXPECT_EQ(c.exitCode, 0) << c.err;
    EXPECT_TRUE(readBytes(s.work() / "links.html") == page);
}

TEST(CliStreams, DeletedWorkingFolderIsAnErrorNotTheRoot) {
    Scratch s;
    const fs::path gone = s.root() / "weg";
    fs::create_directory(gone);
    Scratch::Start how;
    how.folder = gone.string();
    how.deleteFolder = true;
    const Outcome o = s.run({"generate", "--output", "index.html"}, how);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "linkwerk: Der Arbeitsordner existiert nicht mehr.\n" + gone.string() + "\n");
    EXPECT_FALSE(fs::exists("/index.html"));
}

TEST(CliStreams, UnreadableFolderIsAnErrorAndTheOldPageStays) {
    // Root runs the program as the user nobody, for whom root's folder of mode 0700 is
    // closed; anyone else as themselves, with a folder of their own of mode 0000.
    const bool root = geteuid() == 0;
    Scratch s;
    s.fill("example");
    s.useProgramCopy();
    fs::permissions(s.work(), fs::perms(0777));
    fs::create_directory(s.work() / "zu");
    writeBytes(s.work() / "zu/a.mp3", "");
    fs::permissions(s.work() / "zu", fs::perms(root ? 0700 : 0000));
    writeBytes(s.work() / "index.html", "alt\r\n");
    if (root) {
        ASSERT_EQ(chown((s.work() / "index.html").c_str(), 65534, 65534), 0);
    }
    Scratch::Start how;
    how.asNobody = root;
    const Outcome o = s.run({"generate", "--folder", "zu", "--output", "index.html"}, how);
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "linkwerk: Dateizugriff verweigert.\n@WORK@/zu/\n");
    EXPECT_EQ(readBytes(s.work() / "index.html"), "alt\r\n");
    fs::permissions(s.work() / "zu", fs::perms(0700)); // for the clean-up
}

// Stopped in the middle of a large new output: no file ever stands half written under its
// name. Ctrl-C and SIGTERM also remove the temporary file; after SIGKILL it may stay.
TEST(CliStreams, SignalDuringALargeNewOutputLeavesNoHalfFile) {
    struct Case {
        int signo;
        int exitCode;
        bool cleansUp;
    };
    for (const Case c :
         {Case{SIGINT, 130, true}, Case{SIGTERM, 143, true}, Case{SIGKILL, 137, false}}) {
        SCOPED_TRACE(c.signo);
        Scratch s;
        fs::create_directory(s.work() / "viele");
        for (int i = 0; i < 200; ++i)
            writeBytes(s.work() / "viele" / ("lied" + std::to_string(i) + ".mp3"), "");
        writeBytes(s.work() / "link.txt", std::string(1 << 20, 'x') + "\xA7\r\n"); // 1 MB a link
        writeBytes(s.work() / "alt.html", "alt\r\n");

        const pid_t pid = s.spawn(
            {"generate", "--folder", "viele", "--template", "link.txt", "--output", "gross.html"},
            Scratch::Start{});
        // Caught in the middle: stopped as soon as its temporary file is there.
        bool seen = false;
        for (int i = 0; i < 20000 && !seen; ++i) {
            seen = !leftovers(s.work()).empty();
            if (!seen)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        kill(pid, SIGSTOP);
        ASSERT_TRUE(seen) << "the output never showed up under a temporary name";
        ASSERT_FALSE(fs::exists(s.work() / "gross.html")) << "the output was not large enough";
        kill(pid, c.signo);
        kill(pid, SIGCONT);
        const Outcome o = s.finish(pid);
        EXPECT_EQ(o.exitCode, c.exitCode);
        EXPECT_FALSE(fs::exists(s.work() / "gross.html"));
        EXPECT_EQ(readBytes(s.work() / "alt.html"), "alt\r\n");
        if (c.cleansUp) {
            EXPECT_NE(o.err.find("Abgebrochen"), std::string::npos) << o.err;
            EXPECT_TRUE(leftovers(s.work()).empty());
        }
    }
}

TEST(CliStreams, TemplatesFromPipesAreReadAndDevicesRefused) {
    Scratch s;
    s.fill("example");
    // A FIFO whose writer comes after the program started: read as `cat` would.
    ASSERT_EQ(mkfifo((s.work() / "vorlage").c_str(), 0600), 0);
    Scratch::Start limited;
    limited.timeLimit = 30;
    const pid_t pid =
        s.spawn(with(onePageArgs, {"--template", "vorlage", "--output", "f.html"}), limited);
    int fd = -1;
    for (int i = 0; i < 30000 && fd < 0; ++i) {
        fd = open((s.work() / "vorlage").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(fd, 0) << "the program never opened the FIFO";
    ASSERT_EQ(write(fd, "<a>\xA7</a>\r\n", 10), 10);
    close(fd);
    const Outcome f = s.finish(pid);
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_NE(readBytes(s.work() / "f.html").find("<a>a.mp3</a>\r\n"), std::string::npos);

    const Outcome z =
        s.run(with(onePageArgs, {"--template", "/dev/zero", "--output", "z.html"}), limited);
    EXPECT_EQ(z.exitCode, 1);
    EXPECT_EQ(z.err, "linkwerk: Keine gewöhnliche Datei und keine Pipe, nur solche können "
                     "gelesen werden.\n/dev/zero\n");
    EXPECT_FALSE(fs::exists(s.work() / "z.html"));
}

// ---------------------------------------------------------------------------------------
// Per-link pages as they are published: a new page stands under its own name while it is
// written, so every signal that ends the run removes the one under way; pages whose bytes
// did not change are left alone.

std::vector<std::string> pagesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A page of `folder` shorter than `full` bytes, if there is one now.
bool somePagePartlyWritten(const fs::path& folder, std::uintmax_t full) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::uintmax_t size = fs::file_size(e.path(), ec);
        if (!ec && size < full)
            return true;
    }
    return false;
}

TEST(CliPublish, EverySignalThatEndsARunRemovesThePageBeingWritten) {
    Scratch s;
    fs::create_directory(s.work() / "viele");
    for (int i = 0; i < 3; ++i)
        writeBytes(s.work() / "viele" / ("lied" + std::to_string(i) + ".mp3"), "");
    writeBytes(s.work() / "link.txt", std::string(8 << 20, 'x') + "\xA7\r\n"); // 8 MB a page
    const std::vector<std::string> args = {"generate",   "--folder", "viele",
                                           "--template", "link.txt", "--mode",
                                           "per-link",   "--output", "web"};
    // Every page of a complete run has the same size (the names are as long).
    const Outcome whole = s.run(args);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::string page0 = readBytes(s.work() / "web/lied0.html");
    const std::uintmax_t full = page0.size();

    struct Case {
        int signo;
        const char* name;
    };
    for (const Case c :
         {Case{SIGINT, "SIGINT"}, Case{SIGTERM, "SIGTERM"}, Case{SIGHUP, "SIGHUP"},
          Case{SIGQUIT, "SIGQUIT"}, Case{SIGUSR1, "SIGUSR1"}, Case{SIGUSR2, "SIGUSR2"},
          Case{SIGALRM, "SIGALRM"}, Case{SIGXFSZ, "SIGXFSZ"}}) {
        SCOPED_TRACE(c.name);
        bool caught = false;
        for (int attempt = 0; attempt < 8 && !caught; ++attempt) {
            fs::remove_all(s.work() / "web");
            const pid_t pid = s.spawn(args, Scratch::Start{});
            // Stopped while a page stands half written under its own name.
            for (int i = 0; i < 200000 && !caught; ++i) {
                if (fs::exists(s.work() / "web") && somePagePartlyWritten(s.work() / "web", full)) {
                    kill(pid, SIGSTOP);
                    caught = somePagePartlyWritten(s.work() / "web", full);
                    if (!caught)
                        kill(pid, SIGCONT);
                } else if (waitpid(pid, nullptr, WNOHANG) == pid) {
                    break;
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            }
            if (!caught) {
                kill(pid, SIGKILL);
                s.finish(pid);
                continue;
            }
            kill(pid, c.signo);
            kill(pid, SIGCONT);
            const Outcome o = s.finish(pid);
            EXPECT_EQ(o.exitCode, 128 + c.signo);
            EXPECT_NE(o.err.find("Abgebrochen"), std::string::npos) << o.err;
            // The pages before are whole, the one under way is gone, nothing else is left.
            for (const auto& name : pagesIn(s.work() / "web")) {
                EXPECT_EQ(fs::file_size(s.work() / "web" / name), full) << name;
                EXPECT_EQ(name.rfind(".lwtmp-", 0), std::string::npos) << name;
            }
        }
        EXPECT_TRUE(caught) << "never caught a page half written";
    }
}

TEST(CliPublish, UnchangedPagesKeepTheirDatesAndTouchRewritesThem) {
    Scratch s;
    s.fill("example");
    const std::vector<std::string> args = {"generate",   "--filter", "?.mp3",
                                           "--template", "link.txt", "--mode",
                                           "per-link",   "--output", "web"};
    const Outcome first = s.run(args);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n");
    const Tree pages = snapshot(s.work() / "web");
    ASSERT_EQ(pages.size(), 3u);

    const auto age = [&](const char* name) {
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (s.work() / "web" / name).c_str(), old, 0), 0);
    };
    const auto isOld = [&](const char* name) {
        struct stat st {};
        EXPECT_EQ(stat((s.work() / "web" / name).c_str(), &st), 0);
        return st.st_mtim.tv_sec == 1000000000;
    };
    for (const char* name : {"a.html", "b.html", "c.html"})
        age(name);
    // The same size with one byte changed at the very end, and a shorter page: both are
    // written again; the others keep their dates.
    std::string b = pages.at("b.html");
    b.back() = b.back() == 'x' ? 'y' : 'x';
    writeBytes(s.work() / "web/b.html", b);
    writeBytes(s.work() / "web/c.html", pages.at("c.html").substr(1));
    age("b.html");
    age("c.html");
    const Outcome second = s.run(args);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out, "3 Datei(en) gefunden!\n2 Seite(n) geschrieben, 1 schon aktuell.\n");
    EXPECT_EQ(snapshot(s.work() / "web"), pages);
    EXPECT_TRUE(isOld("a.html"));
    EXPECT_FALSE(isOld("b.html"));
    EXPECT_FALSE(isOld("c.html"));

    const Outcome same = s.run(args);
    EXPECT_EQ(same.out, "3 Datei(en) gefunden!\n0 Seite(n) geschrieben, 3 schon aktuell.\n");
    EXPECT_TRUE(isOld("a.html"));

    // A page that only has more at its end, after pages that were current: written again.
    writeBytes(s.work() / "web/c.html", pages.at("c.html") + "\r\n");
    age("c.html");
    const Outcome longer = s.run(args);
    EXPECT_EQ(longer.out, "3 Datei(en) gefunden!\n1 Seite(n) geschrieben, 2 schon aktuell.\n");
    EXPECT_EQ(snapshot(s.work() / "web"), pages);
    EXPECT_TRUE(isOld("a.html"));
    EXPECT_FALSE(isOld("c.html"));

    // --touch: every page written, every date new.
    std::vector<std::string> touch = args;
    touch.push_back("--touch");
    const Outcome touched = s.run(touch);
    EXPECT_EQ(touched.exitCode, 0) << touched.err;
    EXPECT_EQ(touched.out, "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n");
    EXPECT_EQ(snapshot(s.work() / "web"), pages);
    for (const char* name : {"a.html", "b.html", "c.html"})
        EXPECT_FALSE(isOld(name)) << name;
    EXPECT_TRUE(leftovers(s.work() / "web").empty());
}

} // namespace

// ---------------------------------------------------------------------------------------
// Checks before anything is written: what stdout is, folders that could not be read,
// paths by their bytes, names that would drive the terminal, project values.

TEST(CliChecks, StdoutUnderAnotherNameGetsOnlyThePage) {
    const std::string page = readBytes(dataDir / "expect" / "example-onefile" / "links.html");
    for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        Scratch s;
        s.fill("example");
        const Outcome o =
            s.run({"generate", "--template", "link.txt", "--home", "HOME", "--output", name});
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_TRUE(o.out == page) << firstDifference(o.out, page);
        EXPECT_EQ(o.err, "3 Datei(en) gefunden!\n");
    }
}

TEST(CliChecks, APageNeverListsItself) {
    // The same run twice in the folder it lists: the second page lists what the first
    // did. stdout made a file in that folder by the shell is left out as well.
    Scratch s;
    writeBytes(s.work() / "a.txt", "");
    writeBytes(s.work() / "b.txt", "");
    const std::vector<std::string> args{"generate", "--preset", "dateiliste", "--filter", "*"};
    for (int run = 0; run < 2; ++run) {
        std::vector<std::string> toFile = args;
        toFile.insert(toFile.end(), {"--output", "index.html"});
        const Outcome o = s.run(toFile);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out, "2 Datei(en) gefunden!\n") << run;
    }
    EXPECT_EQ(readBytes(s.work() / "index.html").find("index.html"), std::string::npos);
    // The scratch folder's "stdout" is the file the program's stdout is.
    Scratch::Start how;
    how.folder = s.root().string();
    std::vector<std::string> toStdout = args;
    toStdout.insert(toStdout.end(), {"--folder", ".", "--output", "-"});
    const Outcome o = s.run(toStdout, how);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("stderr"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("stdout"), std::string::npos) << o.out;
    // Per link into the folder read, twice: its pages are never items of their own.
    std::vector<std::string> perLink = args;
    perLink.insert(perLink.end(), {"--mode", "per-link", "--output", "."});
    for (int run = 0; run < 2; ++run) {
        const Outcome p = s.run(perLink);
        EXPECT_EQ(p.exitCode, 0) << p.err;
        EXPECT_EQ(p.out.substr(0, 21), "2 Datei(en) gefunden!") << run;
    }
}

TEST(CliChecks, NoDeadEnds) {
    Scratch s;
    writeBytes(s.work() / "a.mp3", "");
    writeBytes(s.work() / "x<b>.mp3", "");
    fs::create_directories(s.work() / "ordner");
    // Per link, an .html that does not exist names the pages' folder.
    Outcome o = s.run({"generate", "--mode", "per-link", "--output", "site/index.html"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(fs::is_regular_file(s.work() / "site/a.html"));
    EXPECT_FALSE(fs::exists(s.work() / "site/index.html"));
    // One file into a folder: what it is, and what helps.
    o = s.run({"generate", "--output", "ordner"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "linkwerk: Dateizugriff verweigert.\n@WORK@/ordner\nist ein Ordner; bitte "
                     "eine Datei wählen\n");
    // The same with the items' own pages: the run fails before their first page.
    o = s.run({"generate", "--preset", "bildergalerie-seiten", "--filter", "*.mp3", "--output",
               "ordner/"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_EQ(o.err, "linkwerk: Dateizugriff verweigert.\n@WORK@/ordner/\nist ein Ordner; bitte "
                     "eine Datei wählen\n");
    EXPECT_TRUE(fs::is_empty(s.work() / "ordner"));
    // Standard output has no folder for the items' pages: refused before anything is read.
    o = s.run(
        {"generate", "--preset", "bildergalerie-seiten", "--filter", "*.mp3", "--output", "-"});
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find("--output - gibt es nicht für einen Vorlagensatz"), std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(s.work() / "a.html"));
    // Names put in as they are where markup is read: the first such name is named.
    o = s.run({"generate", "--escape", "none", "--output", "index.html"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_NE(o.err.find("Warnung: Namen kodieren ist aus, und der Name „x<b>.mp3“"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(s.run({"generate", "--output", "index.html"}).err, "");
}

// A page named *.csv holds fields: quoted where a separator or quote needs it, a formula
// kept from spreadsheets by a ' in front, the header's words as they stand.
TEST(CliChecks, ACsvPageQuotesItsFieldsAndKeepsFormulasOut) {
    Scratch s;
    for (const char* name : {"=SUM(1).mp3", "a\"b.mp3", "Grüße;1.mp3", "ok.mp3"})
        writeBytes(s.work() / name, "");
    writeBytes(s.work() / "kopf.txt", "Name;Datei\r\n");
    writeBytes(s.work() / "zeile.txt", "{Name};\xC2\xA7\r\n");
    const Outcome o =
        s.run({"generate", "--header", "kopf.txt", "--template", "zeile.txt", "--footer",
               "/dev/null", "--fields", "--charset", "utf-8", "--output", "liste.csv"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(readBytes(s.work() / "liste.csv"), "Name;Datei\r\n\r\n"
                                                 "\"'=SUM(1).mp3\";\"'=SUM(1).mp3\"\r\n"
                                                 "\"a\"\"b.mp3\";\"a\"\"b.mp3\"\r\n"
                                                 "\"Grüße;1.mp3\";\"Grüße;1.mp3\"\r\n"
                                                 "ok.mp3;ok.mp3\r\n\r\n");
}

TEST(CliChecks, UnreadableSubfolderStopsTheRunUnlessIgnored) {
    // As root through the user nobody, as anyone else with a folder of mode 0000 (above).
    const bool root = geteuid() == 0;
    Scratch s;
    s.useProgramCopy();
    fs::permissions(s.work(), fs::perms(0777));
    fs::create_directories(s.work() / "lieder/zu");
    writeBytes(s.work() / "lieder/a.mp3", "");
    writeBytes(s.work() / "lieder/zu/b.mp3", "");
    fs::permissions(s.work() / "lieder", fs::perms(0777));
    fs::permissions(s.work() / "lieder/zu", fs::perms(root ? 0700 : 0000));
    Scratch::Start how;
    how.asNobody = root;
    const std::vector<std::string> args{"generate",    "--folder", "lieder",
                                        "--recursive", "--output", "index.html"};
    const Outcome stopped = s.run(args, how);
    EXPECT_EQ(stopped.exitCode, 1);
    EXPECT_EQ(stopped.out, "1 Datei(en) gefunden!\n");
    EXPECT_EQ(stopped.err,
              "linkwerk: Diese Unterordner konnten nicht gelesen werden, ihre Dateien fehlen in "
              "der Liste:\nzu/ (Dateizugriff verweigert)\n"
              "Nichts geschrieben; mit --ignore-unreadable wird ohne sie generiert.\n");
    EXPECT_FALSE(fs::exists(s.work() / "index.html"));

    std::vector<std::string> ignoring = args;
    ignoring.push_back("--ignore-unreadable");
    const Outcome done = s.run(ignoring, how);
    EXPECT_EQ(done.exitCode, 0);
    EXPECT_EQ(done.err, "linkwerk: Warnung: Diese Unterordner konnten nicht gelesen werden, "
                        "ihre Dateien fehlen in der Liste:\nzu/ (Dateizugriff verweigert)\n");
    EXPECT_TRUE(fs::exists(s.work() / "index.html"));
    fs::permissions(s.work() / "lieder/zu", fs::perms(0700)); // for the clean-up
}

TEST(CliChecks, PathArgumentsAreTakenByTheirBytes) {
    Scratch s;
    const std::string latin1 = "lat\xE4", utf8 = "lat\xC3\xA4";
    fs::create_directory(s.work() / latin1);
    fs::create_directory(s.work() / utf8);
    writeBytes(s.work() / latin1 / "a.mp3", "");
    writeBytes(s.work() / utf8 / "b.mp3", "");
    writeBytes(s.work() / utf8 / "out.html", "the other folder's page");

    const Outcome o = s.run({"generate", "--folder", latin1, "--output", latin1 + "/out.html",
                             "--template", "/dev/null"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "1 Datei(en) gefunden!\n");
    EXPECT_TRUE(fs::exists(s.work() / latin1 / "out.html"));
    EXPECT_EQ(readBytes(s.work() / utf8 / "out.html"), "the other folder's page");

    // The working folder by its bytes too; in messages the bytes read as Windows-1252.
    Scratch::Start inside;
    inside.folder = (s.work() / latin1).string();
    const Outcome here =
        s.run({"generate", "--mode", "per-link", "--template", "/dev/null"}, inside);
    EXPECT_EQ(here.exitCode, 0) << here.err;
    EXPECT_TRUE(fs::exists(s.work() / latin1 / "a.html"));
    EXPECT_FALSE(fs::exists(s.work() / utf8 / "b.html"));
    const Outcome missing = s.run({"generate", "--folder", latin1 + "/\xFC", "--output", "x.html"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "linkwerk: Datei nicht gefunden.\n@WORK@/lat\xC3\xA4/\xC3\xBC\n");

    // The folder of --filter names a folder on disk too, also where a second pattern
    // repeats it; the patterns match the names as the list shows them.
    writeBytes(s.work() / latin1 / "r\xE4w.mp3", "");
    writeBytes(s.work() / utf8 / "r\xC3\xA4w.mp3", "");
    writeBytes(s.work() / "link.txt", "<a href=\"\xA7\">\xA7</a>\r\n");
    for (const std::string& filter :
         {latin1 + "/r\xE4*.mp3", latin1 + "/*.mp3;!" + latin1 + "/a*", latin1 + "/*.mp3;!a*"}) {
        const Outcome listed = s.run({"generate", "--filter", filter, "--output", "-", "--template",
                                      "link.txt", "--charset", "utf-8", "-q"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_NE(listed.out.find("<a href=\"r%E4w.mp3\">r\xC3\xA4w.mp3</a>"), std::string::npos)
            << filter << '\n'
            << listed.out;
        EXPECT_EQ(listed.out.find("b.mp3"), std::string::npos) << filter;
        EXPECT_EQ(listed.out.find("a.mp3"), std::string::npos) << filter;
    }
}

// The hint about bare names stays away from a page whose template reaches its files by
// {Pfad} and shows names only as text, and comes for one that links them by a placeholder.
TEST(CliChecks, NoHintAboutBareNamesWhereThePathReachesTheFiles) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* linkTemplate; // nullptr: the set's or the start template
        bool hint;
    };
    const Case cases[] = {
        {"file list by {Pfad}",
         {"--preset", "dateiliste", "--output", "liste.html"},
         nullptr,
         false},
        {"a page per file: names as text, the file by {Pfad}",
         {"--preset", "seite-pro-datei", "--output", "seiten/"},
         nullptr,
         false},
        {"names in text and alt",
         {"--output", "t.html"},
         "<b>\u00A7</b><img alt=\"%\" src=\"x\">",
         false},
        {"the start template links the name", {"--output", "namen.html"}, nullptr, true},
        {"a name in a script string",
         {"--output", "s.html"},
         "<a href=\"#\" onclick=\"play('\u00A7')\">x</a>",
         true},
        {"a page without tags: every name a link", {"--output", "l.m3u"}, "\u00A7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch s;
        fs::create_directory(s.work() / "lieder");
        writeBytes(s.work() / "lieder" / "a.mp3", "");
        std::vector<std::string> args = {"generate", "--folder", "lieder"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.linkTemplate != nullptr) {
            writeBytes(s.work() / "vorlage.txt", c.linkTemplate);
            args.insert(args.end(), {"--template", "vorlage.txt", "--header", "/dev/null",
                                     "--footer", "/dev/null"});
        }
        const Outcome o = s.run(args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, c.hint ? outsideHint : "");
    }
}

TEST(CliChecks, ControlCharactersInNamesAreShownEscaped) {
    Scratch s;
    writeBytes(s.work() / "\x1B[31mrot.mp3", "");
    writeBytes(s.work() / "\x1B[31mrot.ogg", "");
    writeBytes(s.work() / "zeile\nzwei.mp3", "");
    writeBytes(s.work() / "zeile\nzwei.wav", "");
    const Outcome o = s.run({"generate", "--filter", "*.mp3;*.ogg;*.wav", "--mode", "per-link"});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("\\e[31mrot.html für \\e[31mrot.mp3 und \\e[31mrot.ogg\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("zeile\\nzwei.html für zeile\\nzwei.mp3 und zeile\\nzwei.wav\n"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find('\x1B'), std::string::npos);
}

TEST(CliChecks, UnknownProjectValuesAreWarnedAboutAndTheStartValueHolds) {
    Scratch s;
    s.fill("pair");
    writeBytes(s.work() / "p.PRJ", "\r\nindex.html\r\n\r\n\r\n\r\n\r\n1\r\nSortierung=natural\r\n"
                                   "Absteigend=1\r\n");
    const Outcome o = s.run({"generate", "--project", "p.PRJ", "--footer", "/dev/null"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "linkwerk: Warnung: Zeile 8 des Projekts: „natural“ ist kein Wert für "
                     "Sortierung; es gilt der Startwert „Name“.\n");
    const std::string page = readBytes(s.work() / "index.html");
    EXPECT_LT(page.find("b.mp3"), page.find("a.mp3")) << "Absteigend=1 still applies";
    EXPECT_EQ(page.find("</html>"), std::string::npos) << "the footer from /dev/null is empty";
}

// A project from elsewhere: its output target and template files outside its own folder
// are used only with --trust-project, or when the option names the path itself. Run in
// work/dl, beside work/home with the user's own files; the consent list lies in cfg/.
TEST(CliChecks, ProjectPathsOutsideItsFolderNeedConsent) {
    struct Case {
        const char* name;
        std::vector<std::string> lines; // lines 1 to 5; "@HOME@" is work/home
        std::vector<std::string> args;  // after --project p.PRJ
        int exitCode;
        const char* named; // the path the refusal names, or null
    };
    const Case cases[] = {
        {"relative inside", {"", "out.html", "kopf.txt", "", ""}, {}, 0, nullptr},
        {"subfolder inside", {"sub", "../out.html", "../kopf.txt", "", ""}, {}, 0, nullptr},
        {".. outside", {"", "../home/bashrc", "", "", ""}, {}, 1, "@HOME@/bashrc"},
        {".. outside, trusted",
         {"", "../home/bashrc", "", "", ""},
         {"--trust-project"},
         0,
         nullptr},
        {"absolute outside",
         {"", "out.html", "@HOME@/secret.txt", "", ""},
         {},
         1,
         "@HOME@/secret.txt"},
        {"absolute outside, trusted",
         {"", "out.html", "@HOME@/secret.txt", "", ""},
         {"--trust-project"},
         0,
         nullptr},
        {"absolute outside, named by the option",
         {"", "out.html", "@HOME@/secret.txt", "", ""},
         {"--header", "kopf.txt"},
         0,
         nullptr},
        {"link inside leading out",
         {"", "out.html", "", "link.txt", ""},
         {},
         1,
         "@HOME@/secret.txt"},
        {"relative to a source folder outside",
         {"@HOME@", "out.html", "", "", ""},
         {},
         1,
         "@HOME@/out.html"},
        {"output named by the option",
         {"@HOME@", "out.html", "", "", ""},
         {"--output", "out.html"},
         0,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s;
        const fs::path dl = s.work() / "dl", home = s.work() / "home";
        fs::create_directories(dl / "sub");
        fs::create_directories(home);
        writeBytes(dl / "a.mp3", "x");
        writeBytes(dl / "kopf.txt", "KOPF\n");
        writeBytes(home / "secret.txt", "SECRET\n");
        writeBytes(home / "bashrc", "# mine\n");
        fs::create_symlink("../home/secret.txt", dl / "link.txt");
        std::string project;
        for (const std::string& line : c.lines)
            project += replaceAll(line, "@HOME@", home.string()) + "\r\n";
        project += "H\r\n1\r\n";
        writeBytes(dl / "p.PRJ", project);
        std::vector<std::string> args = {"generate", "--project", "p.PRJ"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Scratch::Start how;
        how.folder = dl.string();
        how.env = {{"XDG_CONFIG_HOME", (s.root() / "cfg").string()}};
        const Tree before = snapshot(home);
        const Outcome o = s.run(args, how);
        EXPECT_EQ(o.exitCode, c.exitCode) << o.err;
        if (c.named == nullptr)
            continue;
        const std::string named = replaceAll(c.named, "@HOME@", "@WORK@/home");
        EXPECT_NE(o.err.find(": " + named + "\n"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("--trust-project"), std::string::npos) << o.err;
        EXPECT_TRUE(snapshot(home) == before) << "nothing outside changes";
        EXPECT_FALSE(fs::exists(dl / "out.html")) << "nothing written";

        // Consent given once holds for these bytes; one byte more and it asks again.
        EXPECT_EQ(s.run({"generate", "--project", "p.PRJ", "--trust-project"}, how).exitCode, 0);
        EXPECT_EQ(s.run({"generate", "--project", "p.PRJ"}, how).exitCode, 0);
        writeBytes(dl / "p.PRJ", project + "\r\n");
        EXPECT_EQ(s.run({"generate", "--project", "p.PRJ"}, how).exitCode, 1);
    }
}

// Nothing lost in silence: an empty list over a page there, and a field typed while fields
// are off, are told on stderr (not with -q); the run writes all the same.
TEST(CliChecks, EmptyListAndIdleFieldsAreToldOnStderr) {
    Scratch s;
    s.fill("pair");
    writeBytes(s.work() / "index.html", "old page");
    writeBytes(s.work() / "kopf.txt", "<title>{Titel}</title>");
    const std::string empty = "linkwerk: Warnung: Die Liste ist leer: „@WORK@/index.html“ wird "
                              "durch eine Seite ohne Links ersetzt.\n";
    const std::string field = "linkwerk: Hinweis: {Titel} bleibt als Text stehen; Felder werden "
                              "nur mit --fields ersetzt.\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"generate", "--filter", "*.flac", "--output", "index.html"}, empty},
        {{"generate", "-q", "--filter", "*.flac", "--output", "index.html"}, ""},
        {{"generate", "--header", "kopf.txt", "--output", "index.html"}, field},
        {{"generate", "--header", "kopf.txt", "--output", "index.html", "--fields"}, ""},
        {{"generate", "-q", "--header", "kopf.txt", "--output", "index.html"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + " " + c.args[1]);
        writeBytes(s.work() / "index.html", "old page");
        const Outcome o = s.run(c.args);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.err, c.err);
        EXPECT_NE(readBytes(s.work() / "index.html"), "old page");
    }
}

// ---------------------------------------------------------------------------------------
// Music tags and photo facts in batch mode, on the files tests/support/make_media.py makes.

TEST(CliMedia, TagsAreReadOnlyWhenAskedForAndFilesWithoutThemCounted) {
    Scratch s;
    const std::string make = std::string(LINKWERK_PYTHON3) + " " + LINKWERK_MAKE_MEDIA + " '" +
                             (s.work() / "m").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    writeBytes(s.work() / "plain.txt", "{Nr} {Name} {Größe}\r\n");
    writeBytes(s.work() / "tags.txt", "{Nr} {Name} {Titel} {Dauer}\r\n");
    const std::vector<std::string> args = {"generate", "--folder",  "m",        "--filter",
                                           "*.*",      "--fields",  "--header", "/dev/null",
                                           "--footer", "/dev/null", "--output", "-"};
    // The dynamic loader tells every library it maps.
    const Scratch::Env traced = {{"LD_DEBUG", "files"}};

    Outcome o = s.run(with(args, {"--template", "plain.txt"}), traced);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err.find("linkwerk-media.so"), std::string::npos) << "loaded without its words";
    // A video and a PDF: without their words, none of their libraries either.
    const std::string kinds = std::string(LINKWERK_PYTHON3) + " " + LINKWERK_MAKE_KINDS +
                              " --small '" + (s.work() / "k").string() + "'";
    ASSERT_EQ(std::system(kinds.c_str()), 0) << kinds;
    std::vector<std::string> inKinds = with(args, {"--template", "plain.txt"});
    inKinds[2] = "k";
    const Outcome plain = s.run(inKinds, traced);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_NE(plain.out.find("clip.mp4"), std::string::npos) << plain.out;
    for (const char* library : {"linkwerk-media.so", "linkwerk-video.so", "linkwerk-pdf.so",
                                "linkwerk-thumbs.so", "libavformat", "libpoppler", "libvips"})
        EXPECT_EQ(plain.err.find(library), std::string::npos) << library << " without its words";
    EXPECT_EQ(o.err.find("ohne lesbare Angaben"), std::string::npos);

    o = s.run(with(args, {"--template", "tags.txt", "--sort", "track"}), traced);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find("linkwerk-media.so"), std::string::npos);
    EXPECT_NE(o.err.find("linkwerk: 1 Datei ohne lesbare Angaben.\n"), std::string::npos) << o.err;
    // The empty header's line, then the files without an album first.
    EXPECT_TRUE(o.out.starts_with("\r\n1 07 Welle.wav Welle 0:02\r\n2 04 ohne Tags.mp3  1:02\r\n"
                                  "3 05 kaputt.mp3  \r\n"))
        << o.out;
    EXPECT_NE(o.out.find("\r\n8 02 Zweites.flac Zweites 1:02:05\r\n9 01 Erstes.mp3 Erstes Lied "
                         "3:07\r\n"),
              std::string::npos)
        << o.out;

    // The count goes with the status, to stdout when the page is a file; -q drops it.
    o = s.run({"generate", "--folder", "m", "--filter", "*.mp3", "--fields", "--template",
               "tags.txt", "--output", "tags.html"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, "3 Datei(en) gefunden!\n1 Datei ohne lesbare Angaben.\n");
    o = s.run({"generate", "-q", "--folder", "m", "--filter", "*.mp3", "--fields", "--template",
               "tags.txt", "--output", "tags.html"});
    EXPECT_EQ(o.out + o.err, "");

    // Without the part: a German error, nothing written. A copy of the program finds no
    // part beside it; one installed on this system it would find and load.
    const fs::path installed = fs::path(LINKWERK_PLUGIN_INSTALL_DIR) / "linkwerk-media.so";
    ASSERT_FALSE(fs::exists(installed)) << installed
                                        << " is installed: remove it to test a run "
                                           "without the part";
    s.useProgramCopy();
    o = s.run({"generate", "--folder", "m", "--filter", "*.mp3", "--fields", "--template",
               "tags.txt", "--output", "none.html"},
              Scratch::Env{{"LINKWERK_PLUGIN_DIR", std::nullopt}});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("linkwerk-media.so ließ sich nicht laden"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Musik-Tags und Foto-Angaben"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(s.work() / "none.html"));

    // LINKWERK_PLUGIN_DIR names a folder only when it is absolute and no one else may
    // write there: the working folder, or /tmp, would load whatever code lies in it.
    const fs::path part = fs::path(LINKWERK_BIN).parent_path() / "plugins/linkwerk-media.so";
    const struct {
        std::string dir;
        fs::perms mode;
        const char* refusal; // null: the part loads
    } dirs[] = {
        {".", fs::perms(0755), "LINKWERK_PLUGIN_DIR übergangen: kein absoluter Pfad"},
        {(s.root() / "offen").string(), fs::perms(0777), "andere Benutzer dürfen dort schreiben"},
        {(s.root() / "eigen").string(), fs::perms(0755), nullptr},
    };
    for (const auto& d : dirs) {
        SCOPED_TRACE(d.dir);
        const fs::path folder = d.dir == "." ? s.work() : fs::path(d.dir);
        fs::create_directories(folder);
        fs::copy_file(part, folder / "linkwerk-media.so", fs::copy_options::overwrite_existing);
        fs::permissions(folder, d.mode);
        o = s.run({"generate", "--folder", "m", "--filter", "*.mp3", "--fields", "--template",
                   "tags.txt", "--output", "dir.html"},
                  Scratch::Env{{"LINKWERK_PLUGIN_DIR", d.dir}});
        EXPECT_EQ(o.exitCode, d.refusal ? 1 : 0) << o.err;
        if (d.refusal) {
            EXPECT_NE(o.err.find(d.refusal), std::string::npos) << o.err;
        }
        fs::remove(folder / "linkwerk-media.so");
    }
}

// Thumbnails ({Vorschaubild}).

TEST(CliThumbs, WrongSettingsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--thumb-size", "0"}, "--thumb-size braucht eine Zahl von 16 bis 2000"},
        {{"--thumb-size", "12px"}, "--thumb-size braucht eine Zahl"},
        {{"--thumb-size", "99999"}, "--thumb-size braucht eine Zahl"},
        {{"--thumb-format", "png"}, "--thumb-format"},
        {{"--thumb-folder", "../anderswo"}, "--thumb-folder: Der Ordner der Vorschaubilder"},
        {{"--thumb-folder", "a/b"}, "ohne „/“"},
        {{"--web-size", "99"}, "--web-size braucht eine Zahl von 100 bis 8000, nicht \"99\""},
        {{"--web-size", "groß"}, "--web-size braucht eine Zahl"},
        {{"--jobs", "0"}, "--jobs braucht eine Zahl von 1 bis 64, nicht \"0\""},
        {{"--jobs", "zwei"}, "--jobs braucht eine Zahl"},
        {{"--jobs", "65"}, "--jobs braucht eine Zahl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        Scratch s;
        const Outcome o = s.run(with(onePageArgs, c.args));
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(s.work() / "anderswo"));
    }
}

// A file of the user's own at a thumbnail's name stays: the run warns, naming it, and the
// page is written (exit 0), with one worker as with the start value.
TEST(CliThumbs, AFileAtAThumbnailsNameStaysAndIsNamed) {
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        Scratch s;
        fs::create_directory(s.work() / "fotos");
        fs::create_directory(s.work() / "vorschau");
        ASSERT_EQ(std::system(
                      ("convert -size 40x30 xc:blue '" + (s.work() / "fotos/a.jpg").string() + "'")
                          .c_str()),
                  0)
            << "needs imagemagick (scripts/install-deps.sh)";
        fs::copy_file(s.work() / "fotos/a.jpg", s.work() / "fotos/b.jpg");
        writeBytes(s.work() / "vorschau/b.jpg.jpg", "mein Bild");
        writeBytes(s.work() / "link.txt", "<img src=\"{Vorschaubild}\" alt=\"\">\r\n");
        const Outcome o = s.run({"generate", "--folder", "fotos", "--filter", "*.jpg", "--template",
                                 "link.txt", "--fields", "--jobs", jobs, "--output", "seite.html"});
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_NE(o.err.find("linkwerk: Warnung: Vorschaubild nicht geschrieben: an seiner "
                             "Stelle steht eine Datei, die Linkwerk nicht gemacht hat; sie "
                             "bleibt, wie sie ist: "),
                  std::string::npos)
            << o.err;
        EXPECT_NE(o.err.find("/vorschau/b.jpg.jpg"), std::string::npos) << o.err;
        EXPECT_EQ(readBytes(s.work() / "vorschau/b.jpg.jpg"), "mein Bild");
        EXPECT_TRUE(fs::exists(s.work() / "vorschau/a.jpg.jpg"));
        EXPECT_NE(o.out.find("1 Vorschaubild(er) erstellt, 0 schon aktuell, 1 Datei ohne "
                             "Vorschaubild"),
                  std::string::npos)
            << o.out;
    }
}

// A gallery with the photos' own pages: the web copies both show are made once and
// counted once, a second run makes none and finds each once.
TEST(CliThumbs, TheGalleryWithPagesCountsEachWebCopyOnce) {
    Scratch s;
    fs::create_directory(s.work() / "fotos");
    ASSERT_EQ(
        std::system(("convert -size 400x300 xc:blue '" + (s.work() / "fotos/a.jpg").string() + "'")
                        .c_str()),
        0)
        << "needs imagemagick (scripts/install-deps.sh)";
    const std::vector<std::string> args = {
        "generate", "--folder",        "fotos", "--preset", "bildergalerie-seiten",
        "--output", "fotos/index.html"};
    Outcome o = s.run(args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(fs::exists(s.work() / "fotos/webbild/a.jpg.jpg"));
    // The thumbnail, the one at twice the edge, the web copy.
    EXPECT_NE(o.out.find("3 Vorschaubild(er) erstellt, 0 schon aktuell"), std::string::npos)
        << o.out;
    o = s.run(args);
    EXPECT_NE(o.out.find("0 Vorschaubild(er) erstellt, 3 schon aktuell"), std::string::npos)
        << o.out;
}

// --web-size sets the web copies' edge; a gallery that links the originals warns, even
// with --quiet, how many carry a GPS position, one that links the web copies does not.
TEST(CliThumbs, WebCopiesAndTheGpsWarning) {
    Scratch s;
    fs::create_directory(s.work() / "fotos");
    const std::string a = (s.work() / "fotos/a.jpg").string();
    ASSERT_EQ(std::system(("convert -size 400x300 xc:blue '" + a + "' && cp '" + a + "' '" +
                           (s.work() / "fotos/b.jpg").string() +
                           "' && exiv2 -M'set Exif.GPSInfo.GPSLatitude 48/1 8/1 0/1'"
                           " -M'set Exif.GPSInfo.GPSLongitude 11/1 34/1 0/1' '" +
                           a + "'")
                              .c_str()),
              0)
        << "needs imagemagick and exiv2 (scripts/install-deps.sh)";
    const std::vector<std::string> args = {"generate", "--folder",   "fotos",     "--filter",
                                           "*.jpg",    "--template", "link.txt",  "--fields",
                                           "--quiet",  "--output",   "seite.html"};
    writeBytes(s.work() / "link.txt", "<a href=\"{Pfad}\"><img src=\"{Vorschaubild}\"></a>\r\n");
    Outcome o = s.run(args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.err.find("linkwerk: Warnung: 1 verlinktes Foto mit GPS-Position"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(s.work() / "webbild"));
    writeBytes(s.work() / "link.txt",
               "<a href=\"{Webbild|Pfad}\">{Webbild-Breite}x{Webbild-Höhe}</a>\r\n");
    o = s.run(with(args, {"--web-size", "200"}));
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(readBytes(s.work() / "seite.html").find("<a href=\"webbild/a.jpg.jpg\">200x150</a>"),
              std::string::npos)
        << readBytes(s.work() / "seite.html");
}

// Ctrl+C while thumbnails are made: the pictures under way are finished, then the run
// ends with 130, leaving no temporary picture and no page (nor any of it on stdout); what
// was made is in the list.
TEST(CliThumbs, CtrlCLeavesNoHalfWrittenThumbnail) {
    for (const char* output : {"seite.html", "-"}) {
        SCOPED_TRACE(output);
        Scratch s;
        const fs::path photos = s.work() / "fotos";
        fs::create_directory(photos);
        ASSERT_EQ(std::system(("vips gaussnoise '" + (photos / "f.v").string() +
                               "' 2400 1800 && vips cast '" + (photos / "f.v").string() + "' '" +
                               (photos / "foto00.jpg").string() + "[Q=90]' uchar")
                                  .c_str()),
                  0)
            << "needs libvips-tools (scripts/install-deps.sh)";
        fs::remove(photos / "f.v");
        constexpr int kPhotos = 40;
        for (int i = 1; i < kPhotos; ++i)
            fs::copy_file(photos / "foto00.jpg", photos / ("foto" + std::string(i < 10 ? "0" : "") +
                                                           std::to_string(i) + ".jpg"));
        writeBytes(s.work() / "link.txt", "<img src=\"{Vorschaubild}\" alt=\"\">\r\n");
        const pid_t pid = s.spawn({"generate", "--folder", "fotos", "--filter", "*.jpg",
                                   "--template", "link.txt", "--fields", "--output", output},
                                  Scratch::Start{});
        const fs::path thumbs = s.work() / "vorschau";
        const auto made = [&] {
            int n = 0;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(thumbs, ec))
                n += e.path().filename().string().ends_with(".jpg.jpg");
            return n;
        };
        for (int i = 0; i < 6000 && made() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(made(), 0) << "no thumbnail was ever made";
        kill(pid, SIGINT);
        const Outcome o = s.finish(pid);
        EXPECT_EQ(o.exitCode, 130) << o.err;
        EXPECT_NE(o.err.find("Abgebrochen (Strg+C)"), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(s.work() / "seite.html"));
        if (std::string_view(output) == "-") {
            EXPECT_EQ(o.out, ""); // the status went to stderr, and no part of the page
        }
        EXPECT_LT(made(), kPhotos);
        const std::string list = readBytes(thumbs / ".linkwerk-vorschau");
        for (const auto& e : fs::directory_iterator(thumbs)) {
            const std::string name = e.path().filename().string();
            EXPECT_FALSE(name.starts_with(".linkwerk-vorschau-")) << name;
            if (name.ends_with(".jpg.jpg")) {
                EXPECT_NE(list.find(name + "\t"), std::string::npos) << name;
            }
        }
    }
}
