// SPDX-License-Identifier: GPL-3.0-or-later
// Fields: {Name}, {Größe}, {Pfad}, ... in header, template and footer, against a small
// folder whose sizes and dates are known.
#include "core/fields.h"
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/state.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <span>
#include <string>
#include <utility>

using linkwerk::Mode;
using linkwerk::renderPage;
using linkwerk::Workspace;
using lwtest::TestDir;

namespace {

// 2026-12-15 13:05:00 UTC: 14:05 in Berlin.
constexpr std::time_t kWhen = 1797339900;

// Local time is Central European Time, given as a POSIX rule so that no time zone data is
// needed.
struct BerlinTime {
    BerlinTime() {
        if (const char* tz = std::getenv("TZ"))
            old_ = tz, hadOld_ = true;
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    ~BerlinTime() {
        if (hadOld_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::string old_;
    bool hadOld_ = false;
};

void makeFile(const std::string& path, std::uintmax_t size) {
    lwtest::writeFile(path, "");
    std::filesystem::resize_file(path, size);
    const timespec times[2] = {{kWhen, 0}, {kWhen, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// <dir>/src/a&b.mp3 (512 bytes) and <dir>/src/sub/x#y.flac (1000 bytes), read with
// subfolders; the page one file at <dir>/out.html, or per link into <dir>/out/.
Workspace fixture(const TestDir& dir, std::string linkTemplate, Mode mode = Mode::OneFile) {
    lwtest::makeFolder(dir / "src");
    lwtest::makeFolder(dir / "src/sub");
    lwtest::makeFolder(dir / "out");
    makeFile(dir / "src/a&b.mp3", 512);
    makeFile(dir / "src/sub/x#y.flac", 1000);
    Workspace ws = Workspace::startState(dir.path());
    ws.files.reset(dir / "src/", true);
    ws.files.add("a&b.mp3");
    ws.files.add("sub/x#y.flac");
    ws.state.FilesRead = true;
    ws.state.FoundCount = 2;
    ws.header = "<h>";
    ws.footer = "<f>";
    ws.linkTemplate = std::move(linkTemplate);
    ws.mode = mode;
    ws.state.OutputPath = mode == Mode::OneFile ? dir / "out.html" : dir / "out/";
    ws.settings.fields = true;
    return ws;
}

std::string items(const Workspace& ws) {
    const std::string page = renderPage(ws, 0, ws.files.size());
    const std::string head = ws.header + "\r\n", foot = ws.footer + "\r\n";
    EXPECT_TRUE(page.starts_with(head) && page.ends_with(foot)) << page;
    return page.substr(head.size(), page.size() - head.size() - foot.size());
}

// A template line and what it gives for the fixture's two files.
struct LineCase {
    const char* what;
    const char* line;
    const char* first;  // a&b.mp3
    const char* second; // sub/x#y.flac
};

void expectLines(std::span<const LineCase> cases) {
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        const Workspace ws = fixture(dir, c.line);
        EXPECT_EQ(items(ws), std::string(c.first) + "\r\n" + c.second + "\r\n");
    }
}

} // namespace

TEST(Fields, WordsOfEveryFile) {
    const BerlinTime berlin;
    const LineCase cases[] = {
        {"names, escaped as text", "{Name};{Stamm};{Endung};{Ordner}", "a&amp;b.mp3;a&amp;b;mp3;",
         "x#y.flac;x#y;flac;sub"},
        {"sizes, with and without umlaut", "{Größe};{Groesse};{Bytes}", "512 Bytes;512 Bytes;512",
         "1,0 kB;1,0 kB;1000"},
        {"dates in local time", "{Datum};<time datetime=\"{ISO-Datum}\">",
         "15.12.2026 14:05;<time datetime=\"2026-12-15T14:05:00+01:00\">",
         "15.12.2026 14:05;<time datetime=\"2026-12-15T14:05:00+01:00\">"},
        {"position and count", "{Nr}/{Anzahl}", "1/2", "2/2"},
        {"no tags: empty, and the fallback", "{Titel|Stamm};[{Titel}];[{Titel|Kamera}]",
         "a&amp;b;[];[]", "x#y;[];[]"},
        {"the path from the page, escaped as a link", "<a href=\"{Pfad}\">{Name}</a>",
         "<a href=\"src/a&amp;b.mp3\">a&amp;b.mp3</a>",
         "<a href=\"src/sub/x%23y.flac\">x#y.flac</a>"},
        {"anything else in braces stays",
         "{Foo};{Name|Foo};{ Name};{name};{};p { color: red };{Name",
         "{Foo};{Name|Foo};{ Name};"
         "{name};{};p { color: red };{Name",
         "{Foo};{Name|Foo};{ Name};{name};{};p { color: red };{Name"},
        {"beside the placeholder", "{Stamm} \u00A7", "a&amp;b src/a&amp;b.mp3",
         "x#y src/sub/x#y.flac"},
    };
    expectLines(cases);
}

TEST(Fields, HeaderAndFooterKnowTheList) {
    TestDir dir;
    Workspace ws = fixture(dir, "{Nr}");
    ws.header = "<title>{Ordner}: {Anzahl} Dateien, {Gesamtgröße}</title>{Name}";
    ws.footer = "<p>{Anzahl} / {Gesamtgroesse}</p><style>p { color: red }</style>";
    EXPECT_EQ(renderPage(ws, 0, 2), "<title>src: 2 Dateien, 1,5 kB</title>\r\n1\r\n2\r\n"
                                    "<p>2 / 1,5 kB</p><style>p { color: red }</style>\r\n");
    // The folder as the user may have named it: its own name, never "." or "..".
    for (const std::string folder : {"src/.", "src/sub/..", "./src//", "src/sub/../."}) {
        SCOPED_TRACE(folder);
        ws.files.reset(dir / folder, true);
        ws.files.add("a&b.mp3");
        ws.header = "{Ordner}";
        EXPECT_TRUE(renderPage(ws, 0, 1).starts_with("src\r\n")) << renderPage(ws, 0, 1);
    }
}

TEST(Fields, PerLinkHeaderAndFooterKnowTheirFile) {
    // Per link each page shows one file: header and footer get its words, escaped where
    // they stand; {Ordner}, {Anzahl} and {Gesamtgröße} stay the list's.
    TestDir dir;
    Workspace ws = fixture(dir, "{Nr}", Mode::PerLink);
    ws.homeUrl = "index.html";
    ws.header = "<title>{Stamm} {Nr}/{Anzahl} in {Ordner}, {Gesamtgröße}</title>";
    ws.footer = "<a href=\"{Startseite}\" title=\"{Name}\">{Größe}</a>";
    EXPECT_EQ(renderPage(ws, 0, 1),
              "<title>a&amp;b 1/2 in src, 1,5 kB</title>\r\n1\r\n"
              "<a href=\"index.html\" title=\"a&amp;b.mp3\">512 Bytes</a>\r\n");
    EXPECT_EQ(renderPage(ws, 1, 1), "<title>x#y 2/2 in src, 1,5 kB</title>\r\n2\r\n"
                                    "<a href=\"../index.html\" title=\"x#y.flac\">1,0 kB</a>\r\n");
    // In one file the header stands once for all: a file's words are empty there.
    ws.mode = Mode::OneFile;
    ws.state.OutputPath = dir / "out.html";
    EXPECT_TRUE(renderPage(ws, 0, 2).starts_with("<title> /2 in src, 1,5 kB</title>\r\n"))
        << renderPage(ws, 0, 2);
}

TEST(Fields, PathReachesTheFileFromEveryPage) {
    // Per link with subfolders: from out/sub/x#y.html. The bar of a field is no
    // placeholder of the next page.
    TestDir dir;
    Workspace ws = fixture(dir, "<a href=\"{Pfad}\">{Titel|Stamm}</a>|", Mode::PerLink);
    ws.homeUrl = "HOME";
    EXPECT_EQ(renderPage(ws, 1, 1),
              "<h>\r\n<a href=\"../../src/sub/x%23y.flac\">x#y</a>../HOME\r\n<f>\r\n");
    // Without subfolders the placeholder gives the bare name; the field still reaches it.
    TestDir flat;
    ws = fixture(flat, "\u00A7 {Pfad}", Mode::PerLink);
    ws.files.reset(flat / "src/");
    ws.files.add("a&b.mp3");
    EXPECT_EQ(renderPage(ws, 0, 1), "<h>\r\na&amp;b.mp3 ../src/a&amp;b.mp3\r\n<f>\r\n");
}

TEST(Fields, OffAtStartPagesKeepTheirBytes) {
    TestDir dir;
    Workspace ws = fixture(dir, "{Name} {Titel|Stamm} {Nr}|\u00A7");
    ws.header = "<h>{Anzahl}";
    ws.settings.fields = Workspace::startState(dir.path()).settings.fields;
    EXPECT_FALSE(ws.settings.fields);
    EXPECT_EQ(renderPage(ws, 0, 2), "<h>{Anzahl}\r\n{Name} {Titel|Stamm} {Nr}|src/a&amp;b.mp3\r\n"
                                    "{Name} {Titel|Stamm} {Nr}|src/sub/x#y.flac\r\n<f>\r\n");
}

TEST(Fields, AFileGoneSinceReadingHasNoSizeOrDate) {
    TestDir dir;
    Workspace ws = fixture(dir, "[{Größe}][{Datum}][{Name}]");
    std::filesystem::remove(dir / "src/a&b.mp3");
    EXPECT_EQ(items(ws), "[][][a&amp;b.mp3]\r\n[1,0 kB][" + linkwerk::fields::germanDate(kWhen) +
                             "][x#y.flac]\r\n");
}

TEST(Fields, GermanSizes) {
    using linkwerk::fields::germanSize;
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 Bytes"},          {1, "1 Byte"},
        {512, "512 Bytes"},      {999, "999 Bytes"},
        {1000, "1,0 kB"},        {1449, "1,4 kB"},
        {3400000, "3,4 MB"},     {999949, "999,9 kB"},
        {999950, "1,0 MB"},      {5'000'000'000, "5,0 GB"},
        {UINT64_MAX, "18,4 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(germanSize(bytes), text) << bytes;
}

TEST(Fields, AlternativesJoinWordsAndTexts) {
    const LineCase cases[] = {
        {"a word without value drops its alternative", "{Titel\" - \"Stamm|Stamm}", "a&amp;b",
         "x#y"},
        {"words and texts joined, the text escaped too", "{Stamm\" & \"Endung}",
         "a&amp;b &amp; mp3", "x#y &amp; flac"},
        {"a text alone closes the field", "{Sekunden|\"-1\"};{Titel|\"\"}", "-1;", "-1;"},
        {"an empty folder drops the slash", "{Ordner\"/\"Name|Name}", "a&amp;b.mp3",
         "sub/x#y.flac"},
        {"joined in a link, escaped as one", "<a href=\"{Ordner\"/\"Name|Name}\">",
         "<a href=\"a&amp;b.mp3\">", "<a href=\"sub/x%23y.flac\">"},
        {"a list word has no value per file", "[{\", \"Gesamtdauer}]", "[]", "[]"},
        {"what names no word, or a text before a bar, stays",
         "{\"x\"};{\"a\"|Name};{Name|\"x\"|Stamm};{Name\"x};{Name|};{Name\"x\"Foo}",
         "{\"x\"};{\"a\"|Name};{Name|\"x\"|Stamm};{Name\"x};{Name|};{Name\"x\"Foo}",
         "{\"x\"};{\"a\"|Name};{Name|\"x\"|Stamm};{Name\"x};{Name|};{Name\"x\"Foo}"},
    };
    expectLines(cases);
}

// In a playlist (no tag anywhere: names go in as they are) every line is an entry. A path
// must not read as a comment or a scheme, and a line break in a name must not start an
// entry of its own.
TEST(Fields, PlainTextPagesKeepOneEntryALine) {
    TestDir dir;
    lwtest::makeFolder(dir / "m");
    Workspace ws = Workspace::startState(dir.path());
    ws.files.reset(dir / "m/");
    for (const char* name : {"#1 intro.mp3", "a:b.mp3", "neue\nzeile.mp3", "ok.mp3"}) {
        lwtest::writeFile(dir / "m/" + name, "");
        ws.files.add(name);
    }
    ws.state.FilesRead = true;
    ws.state.OutputPath = dir / "m/liste.m3u";
    ws.settings.fields = true;
    ws.header = "#EXTM3U";
    ws.footer = "";
    ws.linkTemplate = "#EXTINF:{Sekunden|\"-1\"},{Stamm}\r\n{Pfad}\r\n";
    EXPECT_EQ(renderPage(ws, 0, 4), "#EXTM3U\r\n"
                                    "#EXTINF:-1,#1 intro\r\n./#1 intro.mp3\r\n"
                                    "#EXTINF:-1,a:b\r\n./a:b.mp3\r\n"
                                    "#EXTINF:-1,neue zeile\r\nneue zeile.mp3\r\n"
                                    "#EXTINF:-1,ok\r\nok.mp3\r\n\r\n");
    // The placeholder, too.
    ws.linkTemplate = "\u00A7";
    ws.settings.fields = false;
    EXPECT_EQ(renderPage(ws, 0, 4), "#EXTM3U\r\n#1 intro.mp3\r\na:b.mp3\r\nneue zeile.mp3\r\n"
                                    "ok.mp3\r\n\r\n");
}

// {Seite}: the page a per-link run into the same output folder writes for the item, from
// the page that holds the item, as that run names it. Flat: a name that starts with '#'
// and one that is not UTF-8 on disk; with subfolders: the fixture's two files.
TEST(Fields, PageOfEveryItemAsAPerLinkRunNamesIt) {
    using linkwerk::PageNames;
    struct Case {
        const char* what;
        Mode mode;
        bool subfolders;
        PageNames names;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"one file, flat", Mode::OneFile, false, PageNames::Stem, "./%231.html", "caf%E9.html"},
        {"one file, flat, with extension", Mode::OneFile, false, PageNames::Full, "./%231.jpg.html",
         "caf%E9.jpg.html"},
        {"one file, subfolders: the mirrored folder", Mode::OneFile, true, PageNames::Stem,
         "a&amp;b.html", "sub/x%23y.html"},
        {"one file, subfolders, with extension", Mode::OneFile, true, PageNames::Full,
         "a&amp;b.mp3.html", "sub/x%23y.flac.html"},
        {"per link: the page itself", Mode::PerLink, false, PageNames::Stem, "./%231.html",
         "caf%E9.html"},
        {"per link, subfolders: from the page's own folder", Mode::PerLink, true, PageNames::Stem,
         "a&amp;b.html", "x%23y.html"},
        {"per link, subfolders, with extension", Mode::PerLink, true, PageNames::Full,
         "a&amp;b.mp3.html", "x%23y.flac.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        Workspace ws = fixture(dir, "<a href=\"{Seite}\">", c.mode);
        if (!c.subfolders) {
            ws.files.reset(dir / "src/");
            ws.files.add("#1.jpg");
            ws.files.add("caf\u00E9.jpg", "caf\xE9.jpg");
        }
        ws.settings.pageNames = c.names;
        const std::string want =
            std::string("<a href=\"") + c.first + "\">\r\n<a href=\"" + c.second + "\">\r\n";
        if (c.mode == Mode::OneFile) {
            EXPECT_EQ(items(ws), want);
            continue;
        }
        std::string got;
        for (std::size_t i = 0; i < ws.files.size(); ++i) {
            const std::string page = renderPage(ws, i, 1);
            got += page.substr(5, page.size() - 10); // without "<h>\r\n" and "<f>\r\n"
        }
        EXPECT_EQ(got, want);
    }
}

TEST(Fields, HomeAddressIsReachedFromEveryPage) {
    // Per link with subfolders the last page lies in out/sub/: an address relative to the
    // output folder gains a "../" there, for the placeholder at the end of the list and for
    // {Startseite} alike (in the header too, which per link belongs to its page); the first
    // page lies in out/ itself. Both go in as typed.
    struct Case {
        const char* home;
        const char* below; // from out/sub/
    };
    const Case cases[] = {
        {"index.html", "../index.html"},
        {"../site/start.html?a=1&b=2", "../../site/start.html?a=1&b=2"},
        {"1:x.html", "../1:x.html"}, // no scheme starts with a digit
        {"https://example.org/", "https://example.org/"},
        {"mailto:anna@example.org", "mailto:anna@example.org"},
        {"/start.html", "/start.html"},
        {"//example.org/", "//example.org/"},
        {"#oben", "#oben"},
        {"?seite=1", "?seite=1"},
        {" index.html", " index.html"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        TestDir dir;
        Workspace ws = fixture(dir, "{Startseite} # |", Mode::PerLink);
        ws.homeUrl = c.home;
        ws.header = "<h>{Startseite}";
        const std::string home(c.home), below(c.below);
        EXPECT_EQ(renderPage(ws, 0, 1),
                  "<h>" + home + "\r\n" + home + " " + home + " sub/x#y.html\r\n<f>\r\n");
        EXPECT_EQ(renderPage(ws, 1, 1),
                  "<h>" + below + "\r\n" + below + " ../a&amp;b.html " + below + "\r\n<f>\r\n");
        // One file: the page lies where the user put it, the address as typed.
        ws.mode = Mode::OneFile;
        ws.state.OutputPath = dir / "out.html";
        ws.linkTemplate = "{Startseite}";
        ws.header = "<h>";
        EXPECT_EQ(items(ws), home + "\r\n" + home + "\r\n");
    }
}

// Feeds and sitemaps: absolute addresses from the base address, encoded once also where a
// link escapes, dates as RSS wants them, MIME types, durations; without a base address
// the run stops naming the setting.
TEST(Fields, WebAddressesDatesAndTypesForFeeds) {
    const BerlinTime berlin;
    {
        TestDir dir;
        Workspace ws = fixture(dir, "{URL}|<a href=\"{URL}\">|{Seiten-URL}|{RFC-Datum}|{MIME-Typ}");
        ws.settings.baseUrl = "https://www.example.com/pod";
        ws.header = "<link href=\"{URL}\">{Seiten-URL}";
        EXPECT_EQ(
            renderPage(ws, 0, 2),
            "<link href=\"https://www.example.com/pod/\">https://www.example.com/pod/out.html\r\n"
            "https://www.example.com/pod/src/a%26b.mp3|"
            "<a href=\"https://www.example.com/pod/src/a%26b.mp3\">|"
            "https://www.example.com/pod/a%26b.html|Tue, 15 Dec 2026 14:05:00 +0100|audio/mpeg\r\n"
            "https://www.example.com/pod/src/sub/x%23y.flac|"
            "<a href=\"https://www.example.com/pod/src/sub/x%23y.flac\">|"
            "https://www.example.com/pod/sub/x%23y.html|Tue, 15 Dec 2026 14:05:00 +0100|"
            "audio/flac\r\n<f>\r\n");
        // Per link each page's own address, also in its header.
        ws.mode = Mode::PerLink;
        ws.state.OutputPath = dir / "out/";
        ws.linkTemplate = "{Seiten-URL}";
        ws.header = "<title>{Seiten-URL}</title>";
        EXPECT_EQ(renderPage(ws, 1, 2),
                  "<title>https://www.example.com/pod/sub/x%23y.html</title>\r\n"
                  "https://www.example.com/pod/sub/x%23y.html\r\n<f>\r\n");
    }
    for (const std::string base : {"", "www.example.com/pod/", "https://www.example.com/a b/"}) {
        SCOPED_TRACE(base);
        TestDir dir;
        Workspace ws = fixture(dir, "<enclosure url=\"{URL}\">");
        ws.settings.baseUrl = base;
        try {
            renderPage(ws, 0, 2);
            ADD_FAILURE() << "no IoError";
        } catch (const linkwerk::IoError& e) {
            EXPECT_NE(e.message().find("Basisadresse"), std::string::npos) << e.message();
        }
    }
    // Nothing needs a base address where no text asks for an address.
    TestDir dir;
    EXPECT_NO_THROW(renderPage(fixture(dir, "{RFC-Datum}"), 0, 2));
}

// A page that starts with "<?xml" is XML: a url attribute holds a URL there, and so does
// the text of <loc>; in an HTML page url is an attribute like any other.
TEST(Fields, XmlPagesKnowTheirUrls) {
    TestDir dir;
    Workspace ws = fixture(dir, "<enclosure url=\"{Pfad}\"/><loc>{Pfad}</loc><t>{Pfad}</t>");
    ws.header = "<?xml version=\"1.0\"?>";
    EXPECT_EQ(items(ws), "<enclosure url=\"src/a&amp;b.mp3\"/><loc>src/a&amp;b.mp3</loc>"
                         "<t>src/a&amp;b.mp3</t>\r\n"
                         "<enclosure url=\"src/sub/x%23y.flac\"/><loc>src/sub/x%23y.flac</loc>"
                         "<t>src/sub/x#y.flac</t>\r\n");
    ws.header = "<!DOCTYPE html>";
    EXPECT_EQ(items(ws), "<enclosure url=\"src/a&amp;b.mp3\"/><loc>src/a&amp;b.mp3</loc>"
                         "<t>src/a&amp;b.mp3</t>\r\n"
                         "<enclosure url=\"src/sub/x#y.flac\"/><loc>src/sub/x#y.flac</loc>"
                         "<t>src/sub/x#y.flac</t>\r\n");
}
