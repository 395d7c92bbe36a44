// SPDX-License-Identifier: GPL-3.0-or-later
// Videos, PDFs, web pages and pictures of every format (tests/support/make_kinds.py makes
// them with ffmpeg, ImageMagick and libvips): their words against what ffprobe, pdfinfo
// and identify say, their thumbnails and the cache, broken files, the title of a web page
// in its charset, and which parts and libraries a run loads.
#include "core/folderscan.h"
#include "core/generator.h"
#include "core/htmltitle.h"
#include "core/media.h"
#include "core/state.h"
#include "core/thumbnails.h"
#include "shell.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using linkwerk::GenerateOutcome;
using linkwerk::Workspace;
using lwtest::TestDir;

// poppler's fonts (fontconfig), loaded for a PDF's thumbnail, stay until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

// The output of a shell command, its last line break gone; the test fails when it does
// not succeed.
std::string shell(const std::string& command) {
    std::string out = lwtest::shellOutput(command);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

class Kinds : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TestDir>();
        const std::string command =
            std::string(LINKWERK_PYTHON3) + " " + LINKWERK_MAKE_KINDS + " '" + (*dir_ / "k") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static std::string folder() { return *dir_ / "k"; }

    // A page of the given files in out/, fields on, UTF-8.
    static Workspace page(const std::vector<std::string>& names, std::string line,
                          const std::string& out = "seite.html") {
        Workspace ws = Workspace::startState(folder());
        ws.files.reset(folder() + "/");
        for (const auto& n : names)
            ws.files.add(n);
        ws.state.FilesRead = true;
        ws.state.FoundCount = static_cast<std::int32_t>(names.size());
        ws.header = "<meta charset=\"utf-8\">";
        ws.footer = "<p>";
        ws.linkTemplate = std::move(line);
        ws.settings.fields = true;
        ws.settings.thumbs.size = 64;
        lwtest::makeFolder(*dir_ / "out");
        ws.state.OutputPath = *dir_ / ("out/" + out);
        return ws;
    }

    // The page's items by name: what follows "name|".
    static std::map<std::string, std::string> items(const Workspace& ws) {
        std::map<std::string, std::string> found;
        std::istringstream in(lwtest::readFile(ws.state.OutputPath));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const auto bar = line.find('|');
            if (bar != std::string::npos)
                found[line.substr(0, bar)] = line.substr(bar + 1);
        }
        return found;
    }

    static std::string out() { return *dir_ / "out"; }

    static std::unique_ptr<TestDir> dir_;
};
std::unique_ptr<TestDir> Kinds::dir_;

std::string mapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

// "width|height" of a video as ffprobe shows it: turned a quarter, the sizes swap.
std::string probedSize(const std::string& file) {
    const std::string probe = "ffprobe -v error -select_streams v:0 -of default=nw=1:nk=1 ";
    std::istringstream size(shell(probe + "-show_entries stream=width,height '" + file + "'"));
    std::string w, h;
    size >> w >> h;
    const std::string rotation =
        shell(probe + "-show_entries stream_side_data=rotation '" + file + "'");
    const bool turned = rotation.find("90") != std::string::npos;
    return turned ? h + "|" + w : w + "|" + h;
}

} // namespace

// Every word of every kind against the tools' answers.
TEST_F(Kinds, WordsAsTheToolsSayThem) {
    const std::string line = "{Name}|{Titel}|{Seiten}|{Dauer}|{Sekunden}|{Breite}|{Höhe}";
    std::vector<std::string> names;
    std::map<std::string, std::string> expected;
    for (const char* video : {"clip.mp4", "gedreht.mov", "clip.mpg", "clip.avi"}) {
        const std::string file = folder() + "/" + video;
        const long seconds = std::lround(std::stod(
            shell("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + file + "'")));
        expected[video] = "||0:0" + std::to_string(seconds) + "|" + std::to_string(seconds) + "|" +
                          probedSize(file);
    }
    for (const char* picture : {"bild.gif", "bild.bmp", "bild.tif", "bild.webp", "bild.png",
                                "bild.heic", "bild.avif", "blau.jpg"}) {
        std::string size =
            shell("identify -format '%w|%h\\n' '" + folder() + "/" + picture + "[0]'");
        expected[picture] = "||||" + size;
    }
    const std::string info = "pdfinfo '" + folder() + "/brief.pdf' | ";
    expected["brief.pdf"] = shell(info + "sed -n 's/^Title: *//p'") + "|" +
                            shell(info + "sed -n 's/^Pages: *//p'") + "||||";
    expected["seite.html"] = "Grüße &amp; „mehr“|||||";
    expected["utf8.html"] = "Übersicht|||||";
    // No title, broken, or not what the name says: nothing.
    for (const char* none : {"ohne.html", "kaputt.mp4", "falsch.pdf", "brief.txt"})
        expected[none] = "|||||";
    for (const auto& [name, _] : expected)
        names.push_back(name);
    ASSERT_EQ(expected["gedreht.mov"].substr(expected["gedreht.mov"].size() - 7), "120|160");

    const Workspace ws = page(names, line);
    const auto result = linkwerk::GenerateOneFile(ws);
    ASSERT_EQ(result.outcome, GenerateOutcome::Done);
    EXPECT_EQ(result.unreadable,
              3u); // kaputt.mp4, falsch.pdf, ohne.html; brief.txt is none of the kinds
    const auto found = items(ws);
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(found.count(name));
        EXPECT_EQ(found.at(name), value);
    }
    // The creation time of a video (UTC in the file), in local time as a photo's.
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const Workspace times =
        page({"gedreht.mov", "clip.mp4"}, "{Name}|{Aufnahmedatum}", "zeit.html");
    ASSERT_EQ(linkwerk::GenerateOneFile(times).outcome, GenerateOutcome::Done);
    EXPECT_EQ(items(times), (std::map<std::string, std::string>{
                                {"clip.mp4", ""}, {"gedreht.mov", "15.12.2026 14:05"}}));
}

// A frame of each video (turned as it is shown), the first page of a PDF, the first frame
// of an animation, each picture format; the second run reads nothing.
TEST_F(Kinds, ThumbnailsOfEveryKindAndTheirCache) {
    const std::vector<std::string> names = {"clip.mp4",   "gedreht.mov", "clip.mpg",  "clip.avi",
                                            "brief.pdf",  "bild.gif",    "bild.bmp",  "bild.tif",
                                            "bild.webp",  "bild.heic",   "bild.avif", "kaputt.mp4",
                                            "falsch.pdf", "ohne.html"};
    Workspace ws = page(names, "{Name}|{Vorschaubild}|{Vorschaubild-Breite}|{Vorschaubild-Höhe}",
                        "galerie.html");
    auto result = linkwerk::Generate(ws);
    ASSERT_EQ(result.outcome, GenerateOutcome::Done);
    EXPECT_EQ(result.thumbsMade, 11u);
    EXPECT_EQ(result.withoutThumb, 3u);
    const std::map<std::string, std::string> expected = {
        {"clip.mp4", "vorschau/clip.mp4.jpg|64|48"},
        {"gedreht.mov", "vorschau/gedreht.mov.jpg|48|64"},
        {"clip.mpg", "vorschau/clip.mpg.jpg|64|52"},
        {"clip.avi", "vorschau/clip.avi.jpg|64|48"},
        {"brief.pdf", "vorschau/brief.pdf.jpg|64|32"},
        // Smaller than the edge: not made larger.
        {"bild.gif", "vorschau/bild.gif.jpg|40|30"},
        {"bild.bmp", "vorschau/bild.bmp.jpg|40|30"},
        {"bild.tif", "vorschau/bild.tif.jpg|40|30"},
        {"bild.webp", "vorschau/bild.webp.jpg|40|30"},
        {"bild.heic", "vorschau/bild.heic.jpg|40|30"},
        {"bild.avif", "vorschau/bild.avif.jpg|40|30"},
        {"kaputt.mp4", "||"},
        {"falsch.pdf", "||"},
        {"ohne.html", "||"},
    };
    EXPECT_EQ(items(ws), expected);

    // The frame is the one ffmpeg shows a tenth in (a key frame there), turned as ffmpeg
    // turns it.
    for (const char* video : {"gedreht.mov", "clip.mp4"}) {
        SCOPED_TRACE(video);
        const std::string ref = out() + "/ref-" + video + ".png";
        shell("ffmpeg -v error -y -ss 0.2 -i '" + folder() + "/" + video +
              "' -frames:v 1 -vf scale=" + (std::string(video) == "clip.mp4" ? "64:48" : "48:64") +
              " '" + ref + "'");
        const std::string difference =
            shell("cd '" + out() + "' && vips subtract 'vorschau/" + video + ".jpg' '" + ref +
                  "' d.v && vips abs d.v a.v && vips avg a.v");
        EXPECT_LT(std::stod(difference), 12.0) << "mean difference per channel";
    }
    // Of the animation its first frame, blue; the BMP's blue too.
    for (const char* picture : {"bild.gif", "bild.bmp"}) {
        SCOPED_TRACE(picture);
        std::istringstream rgb(
            shell("vips getpoint '" + out() + "/vorschau/" + picture + ".jpg' 20 15"));
        double r = 0, g = 0, b = 0;
        rgb >> r >> g >> b;
        EXPECT_LT(r, 20);
        EXPECT_LT(g, 20);
        EXPECT_GT(b, 230);
    }

    result = linkwerk::Generate(ws);
    ASSERT_EQ(result.outcome, GenerateOutcome::Done);
    EXPECT_EQ(result.thumbsMade, 0u);
    EXPECT_EQ(result.thumbsKept, 11u);
    EXPECT_EQ(items(ws), expected);
}

// A BMP whose header claims more pixels than the limit is refused from the header.
TEST_F(Kinds, BmpOverTheLimitIsRefusedFromItsHeader) {
    std::string bmp = lwtest::readFile(folder() + "/bild.bmp");
    ASSERT_GT(bmp.size(), 26u);
    for (const std::size_t at : {18u, 22u}) { // width and height: 30000
        bmp[at] = '\x30';
        bmp[at + 1] = '\x75';
        bmp[at + 2] = bmp[at + 3] = '\0';
    }
    lwtest::writeFile(folder() + "/riesig.bmp", bmp);
    Workspace ws = page({"riesig.bmp", "bild.bmp"}, "{Name}|{Vorschaubild}", "riesig.html");
    ws.settings.thumbs.folder = "riesig";
    const auto result = linkwerk::Generate(ws);
    EXPECT_EQ(result.thumbsMade, 1u);
    EXPECT_EQ(result.withoutThumb, 1u);
    EXPECT_EQ(items(ws).at("riesig.bmp"), "");
}

TEST(HtmlTitle, CharsetsReferencesAndPlaces) {
    struct Case {
        const char* what;
        std::string page;
        const char* title;
    };
    const Case cases[] = {
        {"UTF-8 undeclared", "<title>Grüße</title>", "Grüße"},
        {"Windows-1252 undeclared",
         "<title>Gr\xFC\xDF"
         "e \x80</title>",
         "Grüße €"},
        {"meta charset", "<meta charset=\"windows-1252\"><title>\xE4</title>", "ä"},
        {"http-equiv",
         "<meta http-equiv=Content-Type content='text/html; charset=ISO-8859-1'>"
         "<title>\xE4</title>",
         "ä"},
        {"declared UTF-8 beats a guess", "<meta charset=utf-8><title>\xC3\xA4</title>", "ä"},
        {"XML declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><title>\xF6</title>",
         "ö"},
        {"byte order mark", "\xEF\xBB\xBF<title>\xC3\xBC</title>", "ü"},
        {"UTF-16 little-endian",
         std::string("\xFF\xFE<\0t\0i\0t\0l\0e\0>\0\xE4\0<\0/\0", 22) +
             std::string("t\0i\0t\0l\0e\0>\0", 12),
         "ä"},
        {"a charset not known here, ASCII title", "<meta charset=koi8-r><title>Moskau</title>",
         "Moskau"},
        {"a charset not known here, other bytes", "<meta charset=koi8-r><title>\xF0\xD2</title>",
         ""},
        {"references and blanks",
         "<TITLE lang=de>\n  A &amp; B&#x21;&#33; &bdquo;x&ldquo; &foo;"
         "\t&#150;</title>",
         "A & B!! „x“ &foo; –"},
        {"a comment is passed over", "<!-- <title>alt</title> --><title>neu</title>", "neu"},
        {"not a title element", "<titles>x</titles><title>y</title>", "y"},
        {"no end", "<title>offen", ""},
        {"none", "<h1>Kein Titel</h1>", ""},
        {"control characters go",
         "<title>a\x01"
         "b</title>",
         "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(linkwerk::media::htmlTitle(c.page), c.title);
    }
    // Only the head is looked at.
    EXPECT_EQ(linkwerk::media::htmlTitle(std::string(linkwerk::media::kHtmlHead, ' ') +
                                         "<title>spät</title>"),
              "");
}

// Each test runs in a process of its own (ctest), so the maps show what this run loaded.
TEST_F(Kinds, PartsLoadedOnlyForTheirKindsAndWords) {
    const std::vector<std::string> all = {"clip.mp4", "brief.pdf", "seite.html", "bild.gif"};
    const auto loaded = [](const char* library) {
        return mapped().find(library) != std::string::npos;
    };
    // No word of theirs: nothing.
    Workspace ws = page(all, "{Name}|{Größe}|{Datum}", "nichts.html");
    ASSERT_EQ(linkwerk::GenerateOneFile(ws).outcome, GenerateOutcome::Done);
    // A web page's title needs no part; music words of a list without videos need no video
    // part.
    ws = page({"seite.html", "bild.gif"}, "{Name}|{Titel}|{Dauer}", "titel.html");
    ASSERT_EQ(linkwerk::GenerateOneFile(ws).outcome, GenerateOutcome::Done);
    EXPECT_EQ(items(ws).at("seite.html"), "Grüße &amp; „mehr“|");
    for (const char* library :
         {"linkwerk-media.so", "linkwerk-video.so", "linkwerk-pdf.so", "linkwerk-thumbs.so",
          "libavformat", "libavcodec", "libswscale", "libpoppler", "libvips"})
        EXPECT_FALSE(loaded(library)) << library;
    ws = page(all, "{Name}|{Dauer}", "dauer.html");
    ASSERT_EQ(linkwerk::GenerateOneFile(ws).outcome, GenerateOutcome::Done);
    EXPECT_TRUE(loaded("linkwerk-video.so"));
    EXPECT_TRUE(loaded("libavformat"));
    EXPECT_FALSE(loaded("linkwerk-pdf.so"));
    EXPECT_FALSE(loaded("libpoppler"));
    ws = page(all, "{Name}|{Seiten}", "seiten.html");
    ASSERT_EQ(linkwerk::GenerateOneFile(ws).outcome, GenerateOutcome::Done);
    EXPECT_TRUE(loaded("linkwerk-pdf.so"));
}

// "Aufnahmedatum": photos by when they were taken, videos by when they were made, the
// rest by their date, all on one time line; ties by name; descending the other way.
TEST_F(Kinds, SortByTakenPutsEveryFileOnOneTimeLine) {
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const std::string sorted = *dir_ / "sortiert";
    lwtest::makeFolder(sorted);
    shell("cd '" + sorted + "' && k='" + folder() +
          "' && cp \"$k/gedreht.mov\" \"$k/clip.mp4\" \"$k/bild.png\" . && cp bild.png b.png"
          " && cp \"$k/blau.jpg\" foto.jpg && echo x > notiz.txt"
          " && exiv2 -M'set Exif.Photo.DateTimeOriginal 2026:12:15 14:00:00' foto.jpg"
          " && touch -d '2026-01-01 12:00' clip.mp4"
          " && touch -d '2026-12-15 14:02' notiz.txt"
          " && touch -d '2027-01-01 12:00' bild.png b.png foto.jpg gedreht.mov");
    for (const bool descending : {false, true}) {
        Workspace ws = Workspace::startState(sorted);
        ws.filter = "*.*";
        ws.listing.sort = linkwerk::SortOrder::Taken;
        ws.listing.descending = descending;
        linkwerk::ReadFileList(ws);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < ws.files.size(); ++i)
            names.emplace_back(ws.files.name(i));
        // The video was made at 13:05:09 UTC, 14:05:09 in Berlin.
        std::vector<std::string> expected = {"clip.mp4",    "foto.jpg", "notiz.txt",
                                             "gedreht.mov", "b.png",    "bild.png"};
        if (descending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);
    }
}

// JPEG thumbnails come from libjpeg directly: the same pixels and sizes as vipsthumbnail's,
// colour, grey, progressive and turned by EXIF; broken ones still give none.
TEST_F(Kinds, JpegThumbnailsAsVipsthumbnailMakesThem) {
    const std::string src = *dir_ / "jpeg";
    lwtest::makeFolder(src);
    shell("cd '" + src +
          "' && vips gaussnoise n.v 900 600 --sigma 60 --mean 128 && vips gaussblur n.v b.v 6"
          " && vips bandjoin 'b.v n.v b.v' c.v && vips cast c.v 'farbe.jpg[Q=90]' uchar"
          " && convert farbe.jpg -colorspace Gray grau.jpg"
          " && convert farbe.jpg -interlace Plane progressiv.jpg"
          " && cp farbe.jpg gedreht.jpg"
          " && exiv2 -M'set Exif.Image.Orientation Short 6' gedreht.jpg"
          " && convert -size 300x200 gradient:red-blue klein.jpg"
          " && head -c 2000 farbe.jpg > kaputt.jpg && rm -f *.v && mkdir vt");
    const std::vector<std::string> names = {"farbe.jpg",   "grau.jpg",  "progressiv.jpg",
                                            "gedreht.jpg", "klein.jpg", "kaputt.jpg"};
    Workspace ws = page({}, "{Name}|{Vorschaubild-Breite}x{Vorschaubild-Höhe}", "jpeg.html");
    ws.files.reset(src + "/");
    for (const auto& n : names)
        ws.files.add(n);
    ws.settings.thumbs.folder = "jpeg-vorschau";
    ASSERT_EQ(linkwerk::Generate(ws).outcome, GenerateOutcome::Done);
    const auto found = items(ws);
    EXPECT_EQ(found.at("kaputt.jpg"), "x");
    for (const std::string& name : names) {
        if (name == "kaputt.jpg")
            continue;
        SCOPED_TRACE(name);
        shell("vipsthumbnail --size 64 -o '" + src + "/vt/%s.jpg[Q=85,strip]' '" + src + "/" +
              name + "'");
        const std::string ours = out() + "/jpeg-vorschau/" + name + ".jpg";
        const std::string theirs = src + "/vt/" + name.substr(0, name.size() - 4) + ".jpg";
        EXPECT_EQ(found.at(name), shell("vipsheader -f width '" + theirs + "'") + "x" +
                                      shell("vipsheader -f height '" + theirs + "'"));
        const std::string difference = shell("cd '" + src + "' && vips subtract '" + ours + "' '" +
                                             theirs + "' d.v && vips abs d.v a.v && vips avg a.v");
        EXPECT_LE(std::stod(difference), 2.0) << "mean difference per channel";
    }
}

// {Vorschaubild-2x}: the same thumbnails at twice the edge, in a folder of their own with
// its own list, made once; a picture smaller than that stays as it is.
TEST_F(Kinds, ThumbnailsAtTwiceTheEdge) {
    Workspace ws = page({"clip.mp4", "brief.pdf", "bild.png", "brief.txt"},
                        "{Name}|{Vorschaubild}|{Vorschaubild-2x}", "doppelt.html");
    ws.settings.thumbs.folder = "klein";
    ws.settings.thumbs.size = 50;
    auto result = linkwerk::Generate(ws);
    ASSERT_EQ(result.outcome, GenerateOutcome::Done);
    EXPECT_EQ(result.thumbsMade, 6u);
    EXPECT_EQ(result.withoutThumb, 1u) << "brief.txt, counted once";
    const std::map<std::string, std::string> expected = {
        {"clip.mp4", "klein/clip.mp4.jpg|klein-2x/clip.mp4.jpg"},
        {"brief.pdf", "klein/brief.pdf.jpg|klein-2x/brief.pdf.jpg"},
        {"bild.png", "klein/bild.png.jpg|klein-2x/bild.png.jpg"},
        {"brief.txt", "|"},
    };
    EXPECT_EQ(items(ws), expected);
    const auto size = [&](const std::string& file) {
        return shell("vipsheader -f width '" + out() + "/" + file + "'") + "x" +
               shell("vipsheader -f height '" + out() + "/" + file + "'");
    };
    EXPECT_EQ(size("klein/clip.mp4.jpg"), "50x38");
    EXPECT_EQ(size("klein-2x/clip.mp4.jpg"), "100x75");
    EXPECT_EQ(size("klein-2x/brief.pdf.jpg"), "100x50");
    EXPECT_EQ(size("klein-2x/bild.png.jpg"), "40x30");
    EXPECT_TRUE(lwtest::isFile(out() + "/klein-2x/.linkwerk-vorschau"));

    result = linkwerk::Generate(ws);
    EXPECT_EQ(result.thumbsMade, 0u);
    EXPECT_EQ(result.thumbsKept, 6u);
    EXPECT_EQ(items(ws), expected);
}

// {Webbild}: copies of the photos for the screen at the set edge, without any metadata (no
// GPS position, no camera serial), in a folder of their own with its own list; a smaller
// photo is copied at its own size, other files get none, a file of someone else's at a
// copy's name stays, and a second run reads no image.
TEST_F(Kinds, WebCopiesCarryNoMetadata) {
    const std::string src = *dir_ / "web";
    lwtest::makeFolder(src);
    shell("cd '" + src +
          "' && convert -size 2000x1000 gradient:red-blue gross.jpg"
          " && exiv2 -M'set Exif.GPSInfo.GPSLatitude 48/1 8/1 0/1'"
          " -M'set Exif.GPSInfo.GPSLatitudeRef N' -M'set Exif.GPSInfo.GPSLongitude 11/1 34/1 0/1'"
          " -M'set Exif.GPSInfo.GPSLongitudeRef E' -M'set Exif.Photo.BodySerialNumber 4711'"
          " -M'set Exif.Image.Make Kamera' gross.jpg"
          " && convert -size 300x200 xc:green klein.png && cp gross.jpg fremd.jpg"
          " && echo x > brief.txt");
    const std::string outDir = *dir_ / "webout";
    lwtest::makeFolder(outDir);
    lwtest::makeFolder(outDir + "/webbild");
    lwtest::writeFile(outDir + "/webbild/fremd.jpg.jpg", "mein Bild");
    Workspace ws = Workspace::startState(src);
    ws.files.reset(src + "/");
    for (const char* n : {"brief.txt", "fremd.jpg", "gross.jpg", "klein.png"})
        ws.files.add(n);
    ws.state.FilesRead = true;
    ws.state.FoundCount = 4;
    ws.header = "<meta charset=\"utf-8\">";
    ws.linkTemplate = "{Name}|{Webbild}|{Webbild-Breite}x{Webbild-Höhe}";
    ws.settings.fields = true;
    ws.settings.thumbs.webSize = 1000;
    ws.state.OutputPath = outDir + "/seite.html";
    auto result = linkwerk::Generate(ws);
    ASSERT_EQ(result.outcome, GenerateOutcome::Done);
    const std::map<std::string, std::string> expected = {
        {"brief.txt", "|x"},
        {"fremd.jpg", "|x"},
        {"gross.jpg", "webbild/gross.jpg.jpg|1000x500"},
        {"klein.png", "webbild/klein.png.jpg|300x200"},
    };
    std::map<std::string, std::string> found;
    {
        std::istringstream in(lwtest::readFile(ws.state.OutputPath));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (const auto bar = line.find('|'); bar != std::string::npos)
                found[line.substr(0, bar)] = line.substr(bar + 1);
        }
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(result.thumbsMade, 2u);
    EXPECT_EQ(result.thumbsTaken, std::vector<std::string>{outDir + "/webbild/fremd.jpg.jpg"});
    EXPECT_EQ(lwtest::readFile(outDir + "/webbild/fremd.jpg.jpg"), "mein Bild");
    EXPECT_FALSE(lwtest::isFolder(outDir + "/vorschau")) << "no thumbnails asked for";
    EXPECT_TRUE(lwtest::isFile(outDir + "/webbild/.linkwerk-vorschau"));
    // The original has all of it, the copies nothing: no EXIF, XMP, IPTC or profile.
    const auto metadata = [](const std::string& file) {
        return shell("vipsheader -a '" + file +
                     "' | grep -ci -e exif -e xmp -e iptc -e icc -e gps"
                     " || true");
    };
    EXPECT_NE(metadata(src + "/gross.jpg"), "0");
    EXPECT_EQ(metadata(outDir + "/webbild/gross.jpg.jpg"), "0");
    EXPECT_EQ(metadata(outDir + "/webbild/klein.png.jpg"), "0");
    EXPECT_EQ(shell("exiv2 -pa '" + outDir + "/webbild/gross.jpg.jpg' 2>/dev/null | wc -l"), "0");

    ws.files.reset(src + "/");
    for (const char* n : {"brief.txt", "gross.jpg", "klein.png"})
        ws.files.add(n);
    ws.state.FoundCount = 3;
    const std::size_t read = linkwerk::thumbs::imagesRead();
    result = linkwerk::Generate(ws);
    EXPECT_EQ(result.thumbsMade, 0u);
    EXPECT_EQ(result.thumbsKept, 2u);
    EXPECT_EQ(linkwerk::thumbs::imagesRead(), read) << "the second run reads no image";
    EXPECT_EQ(result.gpsLinked, 0u) << "the page links the copies";

    // A page showing pictures that links the originals says how many carry a position;
    // one that shows none reads no photo for it.
    const std::vector<std::pair<std::string, std::size_t>> pages = {
        {"{Name}|{Pfad}|{Vorschaubild}", 1},
        {"{Name}|{Pfad}|{Breite}", 1},
        {"{Name}|{Webbild|Pfad}|{Vorschaubild}", 0},
        {"{Name}|{Pfad}", 0},
    };
    for (const auto& [line, gps] : pages) {
        ws.linkTemplate = line;
        result = linkwerk::Generate(ws);
        ASSERT_EQ(result.outcome, GenerateOutcome::Done) << line;
        EXPECT_EQ(result.gpsLinked, gps) << line;
    }
    EXPECT_EQ(linkwerk::media::gpsText(2),
              "2 verlinkte Fotos mit GPS-Position ({Webbild} statt {Pfad} verlinkt Kopien ohne)");
}
