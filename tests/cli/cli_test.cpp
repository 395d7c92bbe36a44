// Batch mode as a user meets it: the real linkwerk binary, run in a fresh copy of an
// input folder, its exit code, its output and every file it leaves behind.
//
// data/in/<set>/      files copied into the working folder before the run
// data/expect/<case>/ files the run must leave there, byte for byte
//
// "@WORK@" in the arguments and in *.PRJ inputs stands for the working folder; in the
// actual stdout/stderr the working folder is replaced by "@WORK@" before comparing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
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
    return "at byte " + std::to_string(at) + "\n  actual:   ..." + visible(actual.substr(from, 80)) +
           "\n  expected: ..." + visible(expected.substr(from, 80));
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

    Outcome run(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{LINKWERK_BIN};
        for (const auto& a : args)
            argv.push_back(replaceAll(a, "@WORK@", workText()));
        std::vector<char*> cargv;
        for (auto& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);

        const std::string outPath = (root_ / "stdout").string();
        const std::string errPath = (root_ / "stderr").string();
        const std::string dir = workText();
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = open("/dev/null", O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || chdir(dir.c_str()) != 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            setenv("PWD", dir.c_str(), 1);
            execv(cargv[0], cargv.data());
            _exit(127);
        }
        Outcome o;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
            o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        o.out = replaceAll(readBytes(outPath), workText(), "@WORK@");
        o.err = replaceAll(readBytes(errPath), workText(), "@WORK@");
        return o;
    }

private:
    fs::path root_;
};

// ---------------------------------------------------------------------------------------
// Successful runs against golden files.

struct GoldenCase {
    const char* name;   // also the folder below data/expect
    const char* input;  // folder below data/in
    std::vector<std::string> args;
    const char* stdoutText;
};

const std::string section = "\xA7";         // a Windows-1252 byte: not UTF-8, read as Windows-1252
const std::string sectionUtf8 = "\xC2\xA7"; // as a UTF-8 terminal types it

const GoldenCase goldenCases[] = {
    {"example-perlink", "example",
     {"generate", "--template", "link.txt", "--mode", "per-link", "--home", "HOME"},
     "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n"},
    {"example-onefile", "example",
     {"generate", "--template=link.txt", "--mode=one", "--output=links.html", "--home=HOME"},
     "3 Datei(en) gefunden!\n"},
    {"defaults", "pair", {"generate", "--output", "index.html"}, "2 Datei(en) gefunden!\n"},
    {"off-utf8", "example",
     {"generate", "--template", "link.txt", "--mode", "per-link", "--home", "HOME", "--off",
      sectionUtf8 + "#"},
     "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n"},
    {"off-byte", "example",
     {"generate", "--template", "link.txt", "--output", "links.html", "--home", "HOME",
      "--off=" + section + "$"},
     "3 Datei(en) gefunden!\n"},
    {"empty-home", "example",
     {"generate", "--template", "link.txt", "--mode", "per-link", "--home", ""},
     "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n"},
    {"project", "example", {"generate", "--project", "example.PRJ"},
     "2 Datei(en) gefunden!\n2 Seite(n) geschrieben.\n"},
    {"project-overridden", "example",
     {"generate", "--home", "HOME2", "--output", "all.html", "--project", "example.PRJ",
      "--mode", "one"},
     "2 Datei(en) gefunden!\n"},
    {"umlaut", "umlaut",
     {"generate", "--folder", "lieder", "--filter", "*.mp3", "--mode", "per-link", "--output",
      "lieder", "--template", "link.txt", "--home", "\xC3\x9C" "bersicht.html"},
     "4 Datei(en) gefunden!\n4 Seite(n) geschrieben.\n"},
    // UTF-8 pages: a byte order mark, as the start header declares no charset.
    {"umlaut-utf8", "umlaut",
     {"generate", "--folder", "lieder", "--filter", "*.mp3", "--mode", "per-link", "--output",
      "lieder", "--template", "link.txt", "--home", "\xC3\x9C" "bersicht.html", "--charset",
      "utf-8"},
     "4 Datei(en) gefunden!\n4 Seite(n) geschrieben.\n"},
    // A template saved as UTF-8 gives the same pages as example-perlink's Windows-1252 one.
    {"template-utf8", "example",
     {"generate", "--template", "link-utf8.txt", "--mode", "per-link", "--home", "HOME"},
     "3 Datei(en) gefunden!\n3 Seite(n) geschrieben.\n"},
    // Colliding pages written anyway: the later item's page stays, each page file counts once.
    {"clash-force", "clash", {"generate", "--filter", "*.*", "--mode", "per-link", "--force"},
     "4 Datei(en) gefunden!\n2 Seite(n) geschrieben.\n"},
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, WritesExactlyTheExpectedFiles) {
    const GoldenCase& c = GetParam();
    Scratch s;
    s.fill(c.input);
    Tree expected = snapshot(s.work());
    for (auto& [path, bytes] : snapshot(dataDir / "expect" / c.name))
        expected[path] = bytes;

    const Outcome o = s.run(c.args);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.out, c.stdoutText);
    EXPECT_EQ(o.err, "");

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
    {"usage unknown option", {"generate", "--bogus"}, 2, "",
     "linkwerk: unbekannte Option \"--bogus\"\nAufruf: linkwerk generate"},
    {"usage missing value", {"generate", "--output"}, 2, "",
     "linkwerk: Option --output braucht einen Wert\n"},
    {"usage bad mode", {"generate", "--mode", "both"}, 2, "",
     "linkwerk: --mode erwartet \"one\" oder \"per-link\""},
    {"usage bad sort", {"generate", "--sort", "zufall"}, 2, "",
     "linkwerk: --sort erwartet name, natural, date oder size, nicht \"zufall\"\n"},
    {"usage bad off char", {"generate", "--output", "x.html", "--off", "#x"}, 2, "",
     "linkwerk: --off kennt nur"},
    {"usage bad charset", {"generate", "--charset", "latin1"}, 2, "",
     "linkwerk: --charset erwartet \"windows-1252\" oder \"utf-8\""},
    {"usage stray argument", {"generate", "a.mp3"}, 2, "",
     "linkwerk: unerwartetes Argument \"a.mp3\"\n"},
    // The start state writes one file to the start folder itself: access denied.
    {"io default output is the folder", {"generate"}, 1, "3 Datei(en) gefunden!\n",
     "linkwerk: Dateizugriff verweigert.\n@WORK@\n"},
    {"io missing template", {"generate", "--template", "nix.txt", "--output", "x.html"}, 1, "",
     "linkwerk: Datei nicht gefunden.\n@WORK@/nix.txt\n"},
    {"io missing project", {"generate", "--project", "nix.PRJ"}, 1, "",
     "linkwerk: Datei nicht gefunden.\n@WORK@/nix.PRJ\n"},
    {"io output folder missing", {"generate", "--output", "nix/x.html"}, 1,
     "3 Datei(en) gefunden!\n", "linkwerk: Ungültiger Dateiname.\n@WORK@/nix/x.html\n"},
    {"io read folder missing", {"generate", "--folder", "nix", "--output", "x.html"}, 1, "",
     "linkwerk: Datei nicht gefunden.\n@WORK@/nix\n"},
    // Pages that would overwrite each other or a listed file: nothing is written.
    {"collisions without force", {"generate", "--filter", "*.*", "--mode", "per-link"}, 1,
     "4 Datei(en) gefunden!\n",
     "linkwerk: Diese Seiten würden einander oder Dateien der Liste überschreiben:\n"
     "a.html für a.html und a.mp3\n"
     "a.html ersetzt die Datei a.html der Liste\n"
     "lied.html für lied.mp3 und lied.wav\n"
     "Nichts geschrieben; mit --force wird trotzdem generiert.\n",
     "clash"},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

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
    }
    EXPECT_TRUE(snapshot(s.work()).empty());
}

} // namespace
