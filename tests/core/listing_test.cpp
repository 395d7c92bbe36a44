// SPDX-License-Identifier: GPL-3.0-or-later
// What the user controls in the list: several patterns with exclusions, subfolders, the
// sort orders, and rearranging the entries by hand.
#include "core/filelist.h"
#include "core/folderscan.h"
#include "core/runsort.h"
#include "core/state.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

using linkwerk::FileList;
using linkwerk::ReadFileList;
using linkwerk::SortOrder;
using linkwerk::Workspace;
using lwtest::TestDir;
using lwtest::writeFile;
using Names = std::vector<std::string>;

namespace {

// The list's names (relative to the folder read) after "Einlesen".
Names readNames(const std::string& folder, const std::string& filter,
                linkwerk::ListOptions options = {}) {
    Workspace ws = Workspace::startState(folder);
    ws.filter = filter;
    ws.listing = options;
    ReadFileList(ws);
    EXPECT_EQ(static_cast<std::size_t>(ws.state.FoundCount), ws.files.size());
    Names out;
    for (std::size_t i = 0; i < ws.files.size(); ++i)
        out.emplace_back(ws.files.name(i));
    return out;
}

void setTime(const std::string& path, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

Names namesOf(const FileList& list) {
    Names out;
    for (std::size_t i = 0; i < list.size(); ++i)
        out.emplace_back(list.name(i));
    return out;
}

} // namespace

TEST(Patterns, SeveralPatternsAndExclusions) {
    TestDir dir;
    for (const char* n : {"a.mp3", "b.OGG", "c live.mp3", "d.txt", "LIVE e.ogg", "f.mp3.txt"})
        writeFile(dir / n, n);
    lwtest::makeFolder(dir / "sub");
    writeFile(dir / "sub/s.mp3", "");
    writeFile(dir / "sub/s.ogg", "");
    struct Case {
        const char* filter;
        Names names;
    };
    const Case cases[] = {
        {"*.mp3;*.ogg", {"a.mp3", "b.OGG", "c live.mp3", "LIVE e.ogg"}},
        {"*.mp3; *.ogg ;!*live*", {"a.mp3", "b.OGG"}},
        {"!*live*;*.mp3", {"a.mp3"}},
        // Blanks go before a pattern and its '!', not after the '!'.
        {"*.mp3;! c*", {"a.mp3", "c live.mp3"}},
        {"*.mp3; !c* ", {"a.mp3"}},
        // A file matching two patterns is listed once.
        {"*.mp3;a*;*", {"a.mp3", "b.OGG", "c live.mp3", "d.txt", "f.mp3.txt", "LIVE e.ogg"}},
        // Only exclusions: everything else.
        {"!*.mp3;!*.ogg", {"d.txt", "f.mp3.txt"}},
        {"*.wav;;", {}},
        {";", {}},
        // The first pattern's folder is searched; a later one may repeat it.
        {"sub/*.mp3;sub/*.ogg", {"s.mp3", "s.ogg"}},
        {"sub/*.mp3;*.ogg", {"s.mp3", "s.ogg"}},
        {" sub/*.mp3 ; sub/*.ogg", {"s.mp3", "s.ogg"}},
        // A single pattern is as it always was.
        {"*.mp3", {"a.mp3", "c live.mp3"}},
        {"sub/*", {"s.mp3", "s.ogg"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(readNames(dir.path(), c.filter), c.names);
    }
}

TEST(Subfolders, ListsEveryFolderBelowButHiddenOnesAndLinks) {
    TestDir dir;
    for (const char* folder : {"Album 1", "Album 1/Bonus", "Album 10", "Album 2", ".cache", "Live"})
        lwtest::makeFolder(dir / folder);
    for (const char* file : {"top.mp3", "Album 1/01 Intro.mp3", "Album 1/02 Lied.mp3",
                             "Album 1/Bonus/b.mp3", "Album 1/cover.jpg", "Album 10/x.mp3",
                             "Album 2/01.mp3", ".cache/c.mp3", "Live/l.mp3", ".hidden.mp3"})
        writeFile(dir / file, file);
    // A link back up would make an endless tree; a link to a file is listed.
    ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "Album 2/loop").c_str()), 0);
    ASSERT_EQ(::symlink("01.mp3", (dir / "Album 2/link.mp3").c_str()), 0);

    linkwerk::ListOptions sub;
    sub.subfolders = true;
    const Names all = {".hidden.mp3",         "Album 1/01 Intro.mp3", "Album 1/02 Lied.mp3",
                       "Album 1/Bonus/b.mp3", "Album 10/x.mp3",       "Album 2/01.mp3",
                       "Album 2/link.mp3",    "Live/l.mp3",           "top.mp3"};
    EXPECT_EQ(readNames(dir.path(), "*.mp3", sub), all);
    // Patterns with a '/' match the path below the folder read.
    EXPECT_EQ(readNames(dir.path(), "*.mp3;!Live/*;!*/Bonus/*", sub),
              (Names{".hidden.mp3", "Album 1/01 Intro.mp3", "Album 1/02 Lied.mp3", "Album 10/x.mp3",
                     "Album 2/01.mp3", "Album 2/link.mp3", "top.mp3"}));
    EXPECT_EQ(readNames(dir.path(), "Album 1/*.mp3", sub),
              (Names{"01 Intro.mp3", "02 Lied.mp3", "Bonus/b.mp3"}));
    // Without subfolders, as before.
    EXPECT_EQ(readNames(dir.path(), "*.mp3"), (Names{".hidden.mp3", "top.mp3"}));

    Workspace ws = Workspace::startState(dir.path());
    ws.listing = sub;
    ReadFileList(ws);
    EXPECT_TRUE(ws.files.withSubfolders());
    EXPECT_EQ(ws.files.path(1), dir / "Album 1/01 Intro.mp3");
}

TEST(Subfolders, ThumbnailFoldersBelowAreNotRead) {
    // Folders that hold the program's own list of thumbnails, and the folders below them.
    TestDir dir;
    for (const char* folder :
         {"fotos", "fotos/vorschau", "vorschau", "vorschau/alt", "kein", "kein/.linkwerk-vorschau"})
        lwtest::makeFolder(dir / folder);
    for (const char* file : {"fotos/a.jpg", "fotos/vorschau/.linkwerk-vorschau",
                             "fotos/vorschau/a.jpg.jpg", "vorschau/.linkwerk-vorschau",
                             "vorschau/b.jpg.jpg", "vorschau/alt/c.jpg", "kein/k.jpg", "top.jpg"})
        writeFile(dir / file, file);
    linkwerk::ListOptions sub;
    sub.subfolders = true;
    const Names photos = {"fotos/a.jpg", "kein/k.jpg", "top.jpg"};
    EXPECT_EQ(readNames(dir.path(), "*.jpg", sub), photos);
    // Date order keeps a key per entry: those of a folder taken back go too.
    sub.sort = SortOrder::Date;
    Names byDate = readNames(dir.path(), "*", sub);
    std::sort(byDate.begin(), byDate.end());
    EXPECT_EQ(byDate, (Names{"fotos/a.jpg", "kein/k.jpg", "top.jpg"}));
    // Read on purpose, such a folder is listed as any other.
    sub.sort = SortOrder::Name;
    EXPECT_EQ(readNames(dir / "vorschau", "*.jpg", sub), (Names{"alt/c.jpg", "b.jpg.jpg"}));
}

TEST(SortOrders, NaturalOrderReadsLikeAGermanReader) {
    TestDir dir;
    const Names natural = {"10 b.txt",     "Apfel.txt",     "Äpfel.txt",   "Bach.txt",
                           "straße 1.txt", "Strasse 2.txt", "Track 2.txt", "track 3.txt",
                           "Track 10.txt", "Über.txt",      "Zebra.txt"};
    for (const auto& n : natural)
        writeFile(dir / n, "");
    linkwerk::ListOptions options;
    options.sort = SortOrder::Natural;
    const Names& expected = natural;
    EXPECT_EQ(readNames(dir.path(), "*.txt", options), expected);

    options.descending = true;
    const Names reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(readNames(dir.path(), "*.txt", options), reversed);

    // "Name" stays the order of bytes folded to lower case.
    const Names byName = readNames(dir.path(), "*.txt");
    EXPECT_EQ(byName.front(), "10 b.txt");
    EXPECT_EQ(byName.back(), "Über.txt");
}

// The list sorts by keys made once per name; listOrderLess, which compares two names
// directly, is the order they must give, for every kind of character a name can hold.
TEST(SortOrders, NameOrderIsListOrderLessForEveryKindOfName) {
    TestDir dir;
    const Names names = {
        "b.txt",
        "B.txt",
        "a/b",
        "a.b",
        "a_b",
        "a b",
        "A[1]",
        "a[1]",
        "Zebra",
        "zebra",
        "\xC3\xA4pfel",
        "\xC3\x84pfel",
        "apfel",
        "\xC3\x9F",
        "ss",
        "s\xC5\xBF", // ä Ä ß ſ
        "\xE2\x84\xAA",
        "k",
        "K", // Kelvin sign
        "caf\xE9",
        "caf\xC3\xA9",
        "cafe",
        "caf\xC3\x89", // Latin-1 é, é, É
        "\xCE\xA9mega",
        "\xCF\x89mega",
        "\xE6\x97\xA5\xE6\x9C\xAC",
        "~",
        "!",
        "0",
        "10",
        "9",
    };
    ASSERT_EQ(::mkdir((dir.path() + "/a").c_str(), 0755), 0);
    for (const auto& n : names)
        writeFile(dir.path() + "/" + n, "x");
    for (const bool descending : {false, true}) {
        linkwerk::ListOptions options;
        options.subfolders = true;
        options.descending = descending;
        Names got = readNames(dir.path(), "*", options);
        ASSERT_EQ(got.size(), names.size());
        if (descending)
            std::reverse(got.begin(), got.end());
        for (std::size_t i = 1; i < got.size(); ++i)
            EXPECT_FALSE(linkwerk::listOrderLess(got[i], got[i - 1]))
                << got[i - 1] << " before " << got[i];
    }
}

// The sort behind every order takes the runs a folder hands out as they come. Whatever
// runs the input has, it must give std::stable_sort's order: equal keys keep their
// order, also in a descending run turned round.
TEST(SortOrders, RunSortIsAStableSortWhateverRunsTheInputHas) {
    struct Item {
        int key;
        std::size_t serial;
        bool operator==(const Item&) const = default;
    };
    const auto less = [](const Item& a, const Item& b) { return a.key < b.key; };
    std::mt19937 random(7);
    using Maker = int (*)(std::size_t i, std::size_t n, std::mt19937 & r);
    const std::pair<const char*, Maker> shapes[] = {
        {"ascending", [](std::size_t i, std::size_t, std::mt19937&) { return int(i / 3); }},
        {"descending with ties",
         [](std::size_t i, std::size_t n, std::mt19937&) { return int((n - i) / 3); }},
        {"strictly descending",
         [](std::size_t i, std::size_t n, std::mt19937&) { return int(n - i); }},
        {"two descending runs, interleaved (tmpfs)",
         [](std::size_t i, std::size_t n, std::mt19937&) {
             return i < n / 2 ? int(2 * (n / 2 - i)) : int(2 * (n - i) + 1);
         }},
        {"organ pipe",
         [](std::size_t i, std::size_t n, std::mt19937&) { return int(i < n / 2 ? i : n - i); }},
        {"shuffled, few keys",
         [](std::size_t, std::size_t, std::mt19937& r) { return int(r() % 5); }},
        {"shuffled", [](std::size_t, std::size_t, std::mt19937& r) { return int(r() % 100000); }},
        {"runs of 30 ascending",
         [](std::size_t i, std::size_t, std::mt19937& r) {
             return int(i % 30 == 0 ? r() % 50 : 0) + int(i % 30);
         }},
    };
    for (const auto& [shape, make] : shapes)
        for (const std::size_t n : {0u, 1u, 2u, 23u, 24u, 25u, 49u, 1000u, 4099u}) {
            SCOPED_TRACE(std::string(shape) + ", " + std::to_string(n));
            std::vector<Item> items(n);
            for (std::size_t i = 0; i < n; ++i)
                items[i] = {make(i, n, random), i};
            std::vector<Item> want = items;
            std::stable_sort(want.begin(), want.end(), less);
            std::vector<Item> got = items;
            linkwerk::runSort(got, less);
            EXPECT_EQ(got, want);

            // Stopped at the first question: every item is still there once.
            got = items;
            std::size_t asked = 0;
            const bool finished = linkwerk::runSort(got, less, [&](std::size_t, std::size_t) {
                ++asked;
                return false;
            });
            EXPECT_EQ(finished, asked == 0);
            std::sort(got.begin(), got.end(),
                      [](const Item& a, const Item& b) { return a.serial < b.serial; });
            EXPECT_EQ(got, items);
        }
}

// "Einlesen" can be stopped while it reads, while it makes the sort keys and while it
// sorts: stopped at any of its questions, the list stays empty; never stopped, it is
// whole and in order.
TEST(SortOrders, StoppedAtAnyQuestionTheListStaysEmpty) {
    TestDir dir;
    constexpr int files = 5000;
    for (int k = 0; k < files; ++k)
        writeFile(dir / ("f" + std::to_string(k * 7919 % files) + ".mp3"), "");
    for (const SortOrder sort : {SortOrder::Name, SortOrder::Natural, SortOrder::Date}) {
        SCOPED_TRACE(static_cast<int>(sort));
        Workspace ws = Workspace::startState(dir.path());
        ws.filter = "*.mp3";
        ws.listing.sort = sort;
        std::size_t questions = 0;
        ReadFileList(ws, [&](std::size_t, std::size_t) {
            ++questions;
            return true;
        });
        ASSERT_EQ(ws.files.size(), static_cast<std::size_t>(files));
        for (std::size_t i = 1; i < ws.files.size() && sort == SortOrder::Name; ++i)
            EXPECT_TRUE(linkwerk::listOrderLess(ws.files.name(i - 1), ws.files.name(i)));
        for (std::size_t stop = 1; stop <= questions; ++stop) {
            std::size_t asked = 0;
            ReadFileList(ws, [&](std::size_t, std::size_t) { return ++asked < stop; });
            EXPECT_EQ(asked, stop);
            EXPECT_TRUE(ws.files.empty()) << "stopped at question " << stop;
            EXPECT_EQ(ws.state.FoundCount, 0);
        }
    }
}

TEST(SortOrders, DateAndSizeTiesByName) {
    TestDir dir;
    struct File {
        const char* name;
        std::size_t size;
        std::time_t time;
    };
    const File files[] = {
        {"b.dat", 30, 3000}, {"A.dat", 10, 2000}, {"c.dat", 10, 1000},
        {"d.dat", 20, 2000}, {"e.dat", 0, 4000},
    };
    for (const auto& f : files) {
        writeFile(dir / f.name, std::string(f.size, 'x'));
        setTime(dir / f.name, f.time);
    }
    struct Case {
        SortOrder sort;
        bool descending;
        Names names;
    };
    const Case cases[] = {
        {SortOrder::Date, false, {"c.dat", "A.dat", "d.dat", "b.dat", "e.dat"}},
        {SortOrder::Date, true, {"e.dat", "b.dat", "d.dat", "A.dat", "c.dat"}},
        {SortOrder::Size, false, {"e.dat", "A.dat", "c.dat", "d.dat", "b.dat"}},
        {SortOrder::Size, true, {"b.dat", "d.dat", "c.dat", "A.dat", "e.dat"}},
        {SortOrder::Name, true, {"e.dat", "d.dat", "c.dat", "b.dat", "A.dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sort) * 2 + c.descending);
        linkwerk::ListOptions options;
        options.sort = c.sort;
        options.descending = c.descending;
        EXPECT_EQ(readNames(dir.path(), "*.dat", options), c.names);
    }
}

TEST(ManualOrder, RemoveAndMoveKeepTheRestInOrder) {
    struct Case {
        const char* what;
        std::vector<std::size_t> rows;
        int op; // 0 remove, 1 up, 2 down, 3 before `to`
        std::size_t to;
        Names names;
        std::vector<std::size_t> now;
    };
    const Case cases[] = {
        {"remove two", {1, 3}, 0, 0, {"a", "c", "e"}, {}},
        {"remove all", {0, 1, 2, 3, 4}, 0, 0, {}, {}},
        {"up", {1, 3}, 1, 0, {"b", "a", "d", "c", "e"}, {0, 2}},
        {"up at the top", {0, 1, 3}, 1, 0, {"a", "b", "d", "c", "e"}, {0, 1, 2}},
        {"down", {0, 1}, 2, 0, {"c", "a", "b", "d", "e"}, {1, 2}},
        {"down at the end", {2, 4}, 2, 0, {"a", "b", "d", "c", "e"}, {3, 4}},
        {"drag to the top", {2, 4}, 3, 0, {"c", "e", "a", "b", "d"}, {0, 1}},
        {"drag to the end", {0, 2}, 3, 5, {"b", "d", "e", "a", "c"}, {3, 4}},
        {"drag into the middle", {0, 4}, 3, 2, {"b", "a", "e", "c", "d"}, {1, 2}},
        {"drag onto itself", {2}, 3, 3, {"a", "b", "c", "d", "e"}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileList list;
        list.reset("/m/");
        for (const char* n : {"a", "b", "c", "d", "e"})
            list.add(n);
        std::vector<std::size_t> now;
        if (c.op == 0)
            list.remove(c.rows);
        else if (c.op == 3)
            now = list.moveTo(c.rows, c.to);
        else
            now = list.moveByOne(c.rows, c.op == 1);
        EXPECT_EQ(namesOf(list), c.names);
        EXPECT_EQ(now, c.now);
    }
}
