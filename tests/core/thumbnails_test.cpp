// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails for {Vorschaubild}: what each kind of file gives, the cache in the thumbnail
// folder, a cancelled run, and libvips loaded only for pages that ask for thumbnails. The
// pictures are made at test time with libvips' and ImageMagick's command line tools
// (scripts/install-deps.sh installs them).
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/state.h"
#include "core/thumbnails.h"
#include "shell.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using linkwerk::GenerateOutcome;
using linkwerk::GenerateResult;
using linkwerk::Mode;
using linkwerk::ThumbFormat;
using linkwerk::Workspace;
using lwtest::TestDir;

namespace {

// The output of a shell command; the test fails when it does not succeed.
std::string shell(const std::string& command) {
    return lwtest::shellOutput(command);
}

// A JPEG whose EXIF orientation says "turn 90° clockwise to show" (6): an APP1 segment
// with one IFD entry put in after the start marker.
void addOrientation6(const std::string& path) {
    std::string jpeg = lwtest::readFile(path);
    ASSERT_TRUE(jpeg.starts_with("\xFF\xD8"));
    const std::string tiff("II*\0\x08\0\0\0"                    // little-endian, first IFD at 8
                           "\x01\0"                             // one entry
                           "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0" // Orientation, SHORT, 1, 6
                           "\0\0\0\0",                          // no next IFD
                           26);
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const std::size_t length = payload.size() + 2;
    std::string app1 = "\xFF\xE1";
    app1 += static_cast<char>(length >> 8);
    app1 += static_cast<char>(length & 0xFF);
    jpeg.insert(2, app1 + payload);
    lwtest::writeFile(path, jpeg);
}

// <dir>/src with one file of each kind, <dir>/seite.html the page; a small limit so that
// riesig.png (90,000 pixels) is over it.
Workspace gallery(const TestDir& dir, const std::vector<std::string>& names, bool pictures = true) {
    const std::string src = dir / "src";
    lwtest::makeFolder(src);
    if (pictures)
        shell("cd '" + src +
              "' && convert -size 200x100 xc:blue -fill red -draw 'rectangle 0,0 49,99' foto.jpg"
              " && convert -size 120x80 xc:none png32:klar.png"
              " && convert -size 100x50 xc:red -size 100x50 xc:blue -loop 0 anim.gif"
              " && convert -size 300x300 xc:green riesig.png"
              " && head -c 300 foto.jpg > kaputt.jpg && echo Hallo > notiz.txt");
    if (pictures)
        addOrientation6(src + "/foto.jpg");
    Workspace ws = Workspace::startState(dir.path());
    ws.files.reset(src + "/", false);
    for (const std::string& name : names)
        ws.files.add(name);
    ws.state.FilesRead = true;
    ws.state.FoundCount = static_cast<std::int32_t>(names.size());
    ws.header = "<h>";
    ws.footer = "</h>";
    ws.linkTemplate = "{Name}|{Vorschaubild}|{Vorschaubild-Breite}|{Vorschaubild-Hoehe}";
    ws.state.OutputPath = dir / "seite.html";
    ws.settings.fields = true;
    ws.settings.thumbs.size = 64;
    ws.settings.thumbs.maxPixels = 50'000;
    return ws;
}

const std::vector<std::string> kAll = {"anim.gif", "foto.jpg",  "kaputt.jpg",
                                       "klar.png", "notiz.txt", "riesig.png"};

// The page's items by name: "thumbnail|width|height".
std::map<std::string, std::string> items(const TestDir& dir) {
    std::map<std::string, std::string> found;
    std::istringstream page(lwtest::readFile(dir / "seite.html"));
    for (std::string line; std::getline(page, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto bar = line.find('|');
        if (bar != std::string::npos)
            found[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return found;
}

// "R G B" of a pixel (as vips prints it), or the number of bands.
std::string pixel(const std::string& file, int x, int y) {
    std::string p =
        shell("vips getpoint '" + file + "' " + std::to_string(x) + ' ' + std::to_string(y));
    while (!p.empty() && (p.back() == '\n' || p.back() == ' '))
        p.pop_back();
    return p;
}

std::vector<int> values(const std::string& text) {
    std::vector<int> v;
    std::istringstream in(text);
    for (double d; in >> d;)
        v.push_back(static_cast<int>(d));
    return v;
}

std::vector<std::string> leftovers(const std::string& folder) {
    std::vector<std::string> found;
    for (const std::string& name : lwtest::folderEntries(folder))
        if (name.starts_with(".linkwerk-vorschau-"))
            found.push_back(name);
    return found;
}

} // namespace

TEST(Thumbnails, WhatEachFileGives) {
    struct Case {
        const char* name;
        const char* item; // thumbnail|width|height on the page
    };
    const Case cases[] = {
        {"foto.jpg", "vorschau/foto.jpg.jpg|32|64"}, // turned as EXIF says: 100x200
        {"klar.png", "vorschau/klar.png.jpg|64|43"},
        {"anim.gif", "vorschau/anim.gif.jpg|64|32"}, // the first frame, not both
        {"kaputt.jpg", "||"},
        {"riesig.png", "||"}, // over the pixel limit
        {"notiz.txt", "||"},
    };
    TestDir dir;
    const Workspace ws = gallery(dir, kAll);
    const GenerateResult result = linkwerk::Generate(ws);
    ASSERT_EQ(result.outcome, GenerateOutcome::Done);
    EXPECT_EQ(result.thumbsMade, 3u);
    EXPECT_EQ(result.withoutThumb, 3u);
    const auto found = items(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(found.count(c.name));
        EXPECT_EQ(found.at(c.name), c.item);
    }
    // The red left edge of the photo is its top once turned; transparency is white in JPEG.
    const std::vector<int> top = values(pixel(dir / "vorschau/foto.jpg.jpg", 16, 3));
    ASSERT_EQ(top.size(), 3u);
    EXPECT_GT(top[0], 200);
    EXPECT_LT(top[2], 60);
    EXPECT_EQ(values(pixel(dir / "vorschau/klar.png.jpg", 10, 10)),
              (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(lwtest::folderEntries(dir / "vorschau"),
              (std::vector<std::string>{".linkwerk-vorschau", "anim.gif.jpg", "foto.jpg.jpg",
                                        "klar.png.jpg"}));
}

// Colours are converted only where the image says what its pixels mean: one without a
// profile keeps them, one with a profile (here Display P3, whose blue is 0,0,244) and
// CMYK become sRGB.
TEST(Thumbnails, ColoursConvertedOnlyFromAProfile) {
    struct Case {
        const char* name;
        std::vector<int> expected; // R G B in the thumbnail, within 2
    };
    const Case cases[] = {
        {"blau.jpg", {0, 0, 254}},
        {"rot.png", {254, 0, 0}},
        {"p3.jpg", {0, 0, 254}},
        {"cmyk.jpg", {27, 39, 123}}, // libvips' own CMYK profile
    };
    TestDir dir;
    Workspace ws = gallery(dir, {"blau.jpg", "rot.png", "p3.jpg", "cmyk.jpg"}, false);
    shell("cd '" + dir / "src" +
          "' && convert -size 80x40 xc:'rgb(0,0,254)' blau.jpg"
          " && convert -size 80x40 xc:'rgb(254,0,0)' rot.png"
          " && vips icc_transform blau.jpg p3.jpg p3"
          " && convert blau.jpg -colorspace CMYK cmyk.jpg");
    ASSERT_EQ(values(pixel(dir / "src/p3.jpg", 5, 5)), (std::vector<int>{0, 0, 244}));
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> p =
            values(pixel(dir / ("vorschau/" + std::string(c.name) + ".jpg"), 10, 10));
        ASSERT_EQ(p.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(p[k], c.expected[k], 2) << k;
    }
}

TEST(Thumbnails, WebpKeepsTransparency) {
    TestDir dir;
    Workspace ws = gallery(dir, {"klar.png"});
    ws.settings.thumbs.format = ThumbFormat::Webp;
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    EXPECT_EQ(items(dir).at("klar.png"), "vorschau/klar.png.webp|64|43");
    const std::vector<int> p = values(pixel(dir / "vorschau/klar.png.webp", 10, 10));
    ASSERT_EQ(p.size(), 4u); // an alpha channel, transparent
    EXPECT_EQ(p[3], 0);
}

TEST(Thumbnails, CacheRedoesOnlyWhatChangedAndRemovesOnlyItsOwn) {
    TestDir dir;
    // A name that starts as a comment line of the list does.
    std::vector<std::string> names = kAll;
    names.push_back("#1 foto.jpg");
    Workspace ws = gallery(dir, names);
    std::filesystem::copy_file(dir / "src/foto.jpg", dir / "src/#1 foto.jpg");
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    const std::string first = lwtest::readFile(dir / "seite.html");

    // Unchanged: no image read, the same page.
    std::size_t before = linkwerk::thumbs::imagesRead();
    GenerateResult again = linkwerk::Generate(ws);
    EXPECT_EQ(linkwerk::thumbs::imagesRead() - before, 0u);
    EXPECT_EQ(again.thumbsKept, 4u);
    EXPECT_EQ(again.withoutThumb, 3u);
    EXPECT_EQ(lwtest::readFile(dir / "seite.html"), first);

    // A touched source is made again, alone.
    const timespec later[2] = {{2'000'000'000, 0}, {2'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "src/klar.png").c_str(), later, 0), 0);
    before = linkwerk::thumbs::imagesRead();
    again = linkwerk::Generate(ws);
    EXPECT_EQ(linkwerk::thumbs::imagesRead() - before, 1u);
    EXPECT_EQ(again.thumbsMade, 1u);

    // A thumbnail removed by hand is made again, alone; so is one a link took the place of.
    const std::string made = dir / "vorschau/foto.jpg.jpg";
    for (const bool asLink : {false, true}) {
        SCOPED_TRACE(asLink ? "link" : "removed");
        std::filesystem::remove(made);
        if (asLink)
            std::filesystem::create_symlink("anim.gif.jpg", made);
        before = linkwerk::thumbs::imagesRead();
        again = linkwerk::Generate(ws);
        EXPECT_EQ(linkwerk::thumbs::imagesRead() - before, 1u);
        EXPECT_EQ(again.thumbsMade, 1u);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(made)));
    }

    // A source gone takes its thumbnail along; a file of the user's stays, and so does
    // one a hand-edited list names outside the folder.
    lwtest::writeFile(dir / "vorschau/eigenes.jpg", "meins");
    lwtest::writeFile(dir / "geheim.txt", "meins");
    {
        std::ofstream list(dir / "vorschau/.linkwerk-vorschau", std::ios::app);
        list << "../geheim.txt\t" << (dir / "src/weg.jpg") << "\t1\t1\t64 jpeg 50000\t1\t1\n";
    }
    std::filesystem::remove(dir / "src/klar.png");
    std::filesystem::remove(dir / "src/#1 foto.jpg");
    ws.files.reset(dir / "src/", false);
    for (const char* name : {"anim.gif", "foto.jpg"})
        ws.files.add(name);
    again = linkwerk::Generate(ws);
    EXPECT_EQ(again.thumbsKept, 2u);
    EXPECT_EQ(lwtest::folderEntries(dir / "vorschau"),
              (std::vector<std::string>{".linkwerk-vorschau", "anim.gif.jpg", "eigenes.jpg",
                                        "foto.jpg.jpg"}));
    EXPECT_EQ(lwtest::readFile(dir / "geheim.txt"), "meins");
    const std::string list = lwtest::readFile(dir / "vorschau/.linkwerk-vorschau");
    EXPECT_EQ(list.find("klar.png"), std::string::npos) << list;
    EXPECT_EQ(list.find("geheim"), std::string::npos) << list;

    // Other settings: every thumbnail made again, the old ones of the list gone.
    ws.settings.thumbs.format = ThumbFormat::Webp;
    before = linkwerk::thumbs::imagesRead();
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    EXPECT_EQ(linkwerk::thumbs::imagesRead() - before, 2u);
    EXPECT_EQ(lwtest::folderEntries(dir / "vorschau"),
              (std::vector<std::string>{".linkwerk-vorschau", "anim.gif.webp", "eigenes.jpg",
                                        "foto.jpg.webp"}));
}

TEST(Thumbnails, CancelLeavesNoHalfWrittenFile) {
    TestDir dir;
    std::vector<std::string> names;
    gallery(dir, {});
    // Pictures that take a while each (a PNG has no shrink on load), so that the run is
    // still under way when progress is told a second time.
    shell("cd '" + (dir / "src") + "' && convert -size 800x1200 plasma:red-blue gross.png");
    for (int i = 0; i < 30; ++i) {
        names.push_back("kopie" + std::to_string(100 + i) + ".png");
        std::filesystem::copy_file(dir / "src/gross.png", dir / ("src/" + names.back()));
    }
    Workspace ws = gallery(dir, names);
    ws.settings.thumbs.maxPixels = 1'000'000;
    std::size_t calls = 0;
    const GenerateResult result =
        linkwerk::Generate(ws, [&](std::size_t, std::size_t) { return ++calls < 2; });
    EXPECT_EQ(result.outcome, GenerateOutcome::Cancelled);
    EXPECT_FALSE(lwtest::isFile(dir / "seite.html"));
    EXPECT_EQ(leftovers(dir / "vorschau"), std::vector<std::string>{});
    // Every thumbnail there is whole and in the list, so the next run keeps it.
    std::size_t made = 0;
    for (const std::string& name : lwtest::folderEntries(dir / "vorschau"))
        if (name.ends_with(".png.jpg")) {
            ++made;
            EXPECT_EQ(shell("vipsheader -f height '" + (dir / ("vorschau/" + name)) + "'"), "64\n");
        }
    EXPECT_LT(made, names.size());
    const std::size_t before = linkwerk::thumbs::imagesRead();
    const GenerateResult rest = linkwerk::Generate(ws);
    ASSERT_EQ(rest.outcome, GenerateOutcome::Done);
    EXPECT_EQ(rest.thumbsKept, made);
    EXPECT_EQ(linkwerk::thumbs::imagesRead() - before, names.size() - made);
}

TEST(Thumbnails, FolderNameStaysInsideTheOutputFolder) {
    for (const char* name : {"", ".", "..", "../x", "a/b", "/tmp"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(linkwerk::thumbs::folderNameProblem(name).empty());
        TestDir dir;
        Workspace ws = gallery(dir, {"foto.jpg"}, false);
        ws.settings.thumbs.folder = name;
        EXPECT_THROW(linkwerk::Generate(ws), linkwerk::IoError);
        EXPECT_FALSE(lwtest::isFile(dir / "seite.html"));
    }
    EXPECT_EQ(linkwerk::thumbs::folderNameProblem("Vorschau 2"), "");
}

// libvips comes in with the first page that asks for a thumbnail, and not before. Run in
// a process of its own, so that no other test has loaded it yet.
TEST(Thumbnails, LoadedOnlyWhenAsked) {
    const auto loaded = [] {
        std::ifstream maps("/proc/self/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str().find("linkwerk-thumbs.so") != std::string::npos ||
               text.str().find("libvips") != std::string::npos;
    };
    if (std::getenv("LINKWERK_THUMBS_CHILD") == nullptr) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe");
        const int status =
            std::system(("LINKWERK_THUMBS_CHILD=1 '" + self +
                         "' --gtest_filter=Thumbnails.LoadedOnlyWhenAsked >/dev/null")
                            .c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return;
    }
    TestDir dir;
    Workspace ws = gallery(dir, kAll);
    ws.linkTemplate = "{Name} {Größe} {Breite}";
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    EXPECT_FALSE(loaded());
    ws.settings.fields = false; // {Vorschaubild} is no field then: plain text
    ws.linkTemplate = "{Vorschaubild}";
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    EXPECT_FALSE(loaded());
    ws.settings.fields = true;
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    EXPECT_TRUE(loaded());
}

// Where thumbnails lie and how the page reaches them: beside the page, below it the
// subfolders of one file's names, beside each page per link; the URL escaped as a link
// ("#" would cut it short).
TEST(Thumbnails, BesideThePageThatShowsThem) {
    struct Case {
        const char* what;
        Mode mode;
        const char* output;
        const char* pages[2];  // the pages holding the two items (relative to the test folder)
        const char* thumbs[2]; // where their thumbnails lie
        const char* src[2];    // the src the pages give
    };
    const Case cases[] = {
        {"one file",
         Mode::OneFile,
         "seite.html",
         {"seite.html", "seite.html"},
         {"vorschau/a b#1.jpg.jpg", "vorschau/sub/c.jpg.jpg"},
         {"vorschau/a b%231.jpg.jpg", "vorschau/sub/c.jpg.jpg"}},
        {"per link",
         Mode::PerLink,
         "aus/",
         {"aus/a b#1.html", "aus/sub/c.html"},
         {"aus/vorschau/a b#1.jpg.jpg", "aus/sub/vorschau/c.jpg.jpg"},
         {"vorschau/a b%231.jpg.jpg", "vorschau/c.jpg.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        Workspace ws = gallery(dir, {});
        lwtest::makeFolder(dir / "src/sub");
        std::filesystem::copy_file(dir / "src/foto.jpg", dir / "src/a b#1.jpg");
        std::filesystem::copy_file(dir / "src/foto.jpg", dir / "src/sub/c.jpg");
        ws.files.reset(dir / "src/", true);
        ws.files.add("a b#1.jpg");
        ws.files.add("sub/c.jpg");
        ws.state.FoundCount = 2;
        ws.mode = c.mode;
        ws.state.OutputPath = dir / c.output;
        ws.linkTemplate = "<img src=\"{Vorschaubild}\">";
        ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(lwtest::isFile(dir / c.thumbs[k])) << c.thumbs[k];
            const std::string page = lwtest::readFile(dir / c.pages[k]);
            EXPECT_NE(page.find(std::string("<img src=\"") + c.src[k] + "\">"), std::string::npos)
                << page;
        }
    }
}

// A page beside the photos, read with subfolders, lists its own thumbnails next time:
// they get none of their own, so no folder of thumbnails of thumbnails grows.
TEST(Thumbnails, NoThumbnailsOfThumbnails) {
    TestDir dir;
    Workspace ws = gallery(dir, {"foto.jpg"});
    ws.state.OutputPath = dir / "src/seite.html";
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    ws.files.reset(dir / "src/", true);
    ws.files.add("foto.jpg");
    ws.files.add("vorschau/foto.jpg.jpg");
    const GenerateResult again = linkwerk::Generate(ws);
    EXPECT_EQ(again.thumbsKept, 1u);
    EXPECT_EQ(again.thumbsMade, 0u);
    EXPECT_FALSE(lwtest::isFolder(dir / "src/vorschau/vorschau"));
}

// A link planted as the thumbnail folder: nothing is written through it, nothing removed
// behind it, and the run says why.
TEST(Thumbnails, NeverThroughALink) {
    TestDir dir;
    Workspace ws = gallery(dir, {"foto.jpg"}, false);
    lwtest::writeFile(dir / "src/foto.jpg", "kein Bild, aber eine Datei");
    lwtest::makeFolder(dir / "anderswo");
    lwtest::writeFile(dir / "anderswo/foto.jpg.jpg", "fremd");
    std::filesystem::create_directory_symlink(dir / "anderswo", dir / "vorschau");
    try {
        linkwerk::Generate(ws);
        ADD_FAILURE() << "generated through the link";
    } catch (const linkwerk::IoError& e) {
        EXPECT_NE(e.message().find("symbolischer Link"), std::string::npos) << e.message();
    }
    EXPECT_EQ(lwtest::folderEntries(dir / "anderswo"), std::vector<std::string>{"foto.jpg.jpg"});
    EXPECT_EQ(lwtest::readFile(dir / "anderswo/foto.jpg.jpg"), "fremd");
    EXPECT_FALSE(lwtest::isFile(dir / "seite.html"));
}

// The list names sources from the thumbnail folder: a folder moved along with its page
// keeps its thumbnails. Photos moved away alone get theirs made again, and the old
// entries, whose sources are gone, take none of the new thumbnails with them.
TEST(Thumbnails, MovedFolders) {
    TestDir dir;
    Workspace ws = gallery(dir, {"anim.gif", "foto.jpg", "klar.png"});
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    const auto readFrom = [&](const std::string& folder) {
        ws.files.reset(folder + "/", false);
        for (const char* name : {"anim.gif", "foto.jpg", "klar.png"})
            ws.files.add(name);
    };

    lwtest::makeFolder(dir / "neu");
    std::filesystem::rename(dir / "src", dir / "neu/src");
    std::filesystem::rename(dir / "vorschau", dir / "neu/vorschau");
    readFrom(dir / "neu/src");
    ws.state.OutputPath = dir / "neu/seite.html";
    std::size_t before = linkwerk::thumbs::imagesRead();
    GenerateResult again = linkwerk::Generate(ws);
    EXPECT_EQ(linkwerk::thumbs::imagesRead() - before, 0u);
    EXPECT_EQ(again.thumbsKept, 3u);

    std::filesystem::rename(dir / "neu/src", dir / "neu/fotos");
    readFrom(dir / "neu/fotos");
    again = linkwerk::Generate(ws);
    EXPECT_EQ(again.thumbsMade, 3u);
    EXPECT_EQ(lwtest::folderEntries(dir / "neu/vorschau"),
              (std::vector<std::string>{".linkwerk-vorschau", "anim.gif.jpg", "foto.jpg.jpg",
                                        "klar.png.jpg"}));
    before = linkwerk::thumbs::imagesRead();
    EXPECT_EQ(linkwerk::Generate(ws).thumbsKept, 3u);
    EXPECT_EQ(linkwerk::thumbs::imagesRead() - before, 0u);
}

// The preview makes no thumbnail: before the first run it shows none and writes nothing;
// afterwards it shows those of the list, reading no image.
TEST(Thumbnails, PreviewOnlyShowsWhatIsMade) {
    TestDir dir;
    const Workspace ws = gallery(dir, {"foto.jpg", "notiz.txt"});
    const std::size_t before = linkwerk::thumbs::imagesRead();
    EXPECT_EQ(linkwerk::renderPage(ws, 0, 2), "<h>\r\nfoto.jpg|||\r\nnotiz.txt|||\r\n</h>\r\n");
    EXPECT_FALSE(lwtest::isFolder(dir / "vorschau"));
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    const std::size_t made = linkwerk::thumbs::imagesRead();
    EXPECT_EQ(made - before, 2u);
    EXPECT_EQ(linkwerk::renderPage(ws, 0, 2),
              "<h>\r\nfoto.jpg|vorschau/foto.jpg.jpg|32|64\r\nnotiz.txt|||\r\n</h>\r\n");
    EXPECT_EQ(linkwerk::thumbs::imagesRead(), made);
}

// A run tells each step as it begins, so that the window can name it: photo facts, then
// thumbnails, then pages, each counted by calls of its own. A step with nothing to do is
// not told.
TEST(Thumbnails, EachStepIsToldAsItBegins) {
    using linkwerk::Phase;
    struct Case {
        const char* what;
        Mode mode;
        const char* linkTemplate;
        bool fields;
        std::vector<Phase> phases;
    };
    const Case cases[] = {
        {"thumbnails and pages",
         Mode::OneFile,
         "{Vorschaubild}",
         true,
         {Phase::Thumbnails, Phase::Pages}},
        {"photo facts first",
         Mode::OneFile,
         "{Breite} {Vorschaubild}",
         true,
         {Phase::Facts, Phase::Thumbnails, Phase::Pages}},
        {"per link alike",
         Mode::PerLink,
         "{Breite} {Vorschaubild}",
         true,
         {Phase::Facts, Phase::Thumbnails, Phase::Pages}},
        {"fields off: pages only", Mode::OneFile, "{Breite} {Vorschaubild}", false, {Phase::Pages}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        Workspace ws = gallery(dir, {"foto.jpg", "klar.png", "notiz.txt"});
        ws.mode = c.mode;
        if (c.mode == Mode::PerLink)
            ws.state.OutputPath = dir / "seiten/";
        ws.linkTemplate = c.linkTemplate;
        ws.settings.fields = c.fields;
        std::vector<Phase> phases;
        std::size_t steps = 0; // calls since the step told last began
        const linkwerk::Progress progress(
            [&](std::size_t, std::size_t) {
                ++steps;
                return true;
            },
            [&](Phase phase) {
                EXPECT_TRUE(phases.empty() || steps > 0) << "a step told without a count";
                phases.push_back(phase);
                steps = 0;
            });
        ASSERT_EQ(linkwerk::Generate(ws, progress).outcome, GenerateOutcome::Done);
        EXPECT_EQ(phases, c.phases);
        EXPECT_GT(steps, 0u);
    }
}
