// SPDX-License-Identifier: GPL-3.0-or-later
// Web addresses, RFC 822 dates, MIME types and durations as feeds want them.
#include "core/weburl.h"

#include <gtest/gtest.h>

#include <string>

namespace weburl = linkwerk::weburl;

// Pins how a base and a relative file path become one address. The slash between them is added
// when the base lacks it, and slashes inside the path stay separators. A percent sign in a file
// name is literal text and turns into %25, while a %20 already in the base is not encoded again.
TEST(WebUrl, JoinsTheBaseAndAnEncodedPath) {
    const struct {
        const char *base, *path, *url;
    } cases[] = {
        {"https://x.de/pod/", "Track 01.mp3", "https://x.de/pod/Track%2001.mp3"},
        {"https://x.de/pod", "a&b/#1 50%.mp3", "https://x.de/pod/a%26b/%231%2050%25.mp3"},
        {"https://x.de", "Grüße.mp3", "https://x.de/Gr%C3%BC%C3%9Fe.mp3"},
        {"https://x.de/a/b/", "../c.mp3", "https://x.de/a/c.mp3"},
        {"https://x.de/a/", "./../../../c.mp3", "https://x.de/c.mp3"}, // never above the host
        {"https://x.de/pod/", "", "https://x.de/pod/"},
        // A base typed with umlauts: its path is encoded as the file's, its %XX stay.
        {"https://x.de/grüße/", "", "https://x.de/gr%C3%BC%C3%9Fe/"},
        {"https://x.de/Grüße%20Oma/", "Lied 1.mp3",
         "https://x.de/Gr%C3%BC%C3%9Fe%20Oma/Lied%201.mp3"},
        {"https://x.de/grüße/a/", "../ä.mp3", "https://x.de/gr%C3%BC%C3%9Fe/%C3%A4.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weburl::join(c.base, c.path), c.url) << c.base << " + " << c.path;
}

TEST(WebUrl, BaseAddressesAreAbsolute) {
    // An empty string is the answer for a usable base; anything else is a message.
    for (const char* good : {"https://www.example.com/", "http://localhost:8080/pod", "ftp://x/"})
        EXPECT_EQ(weburl::baseProblem(good), "") << good;
    // Refused here are a missing scheme or host, a scheme starting with a digit, and a space or
    // tab.
    for (const char* bad : {"", "www.example.com/", "/pod/", "https://", "1http://x/",
                            "https://x/a b/", "https://x/\t"})
        EXPECT_NE(weburl::baseProblem(bad), "") << bad;
}

TEST(WebUrl, TypesAndDurations) {
    EXPECT_EQ(weburl::mimeType("lied.mp3"), "audio/mpeg");
    // Case does not matter, and the dot in the folder name is not taken for the extension's.
    EXPECT_EQ(weburl::mimeType("Ordner.x/LIED.M4A"), "audio/mp4");
    EXPECT_EQ(weburl::mimeType("bild.JPEG"), "image/jpeg");
    EXPECT_EQ(weburl::mimeType("film.webm"), "video/webm");
    // A leading dot starts a name, not an extension, and x.mp3/b has its dot only in the folder.
    for (const char* unknown : {"ohne", ".mp3", "a.mp3x", "a.verylongextension", "x.mp3/b"})
        EXPECT_EQ(weburl::mimeType(unknown), "application/octet-stream") << unknown;
    EXPECT_EQ(weburl::hms(0), "00:00:00");
    EXPECT_EQ(weburl::hms(187), "00:03:07");
    EXPECT_EQ(weburl::hms(43200), "12:00:00");
    // Hours are not wrapped into days: 360000 / 3600 = 100, so the field grows to three digits.
    EXPECT_EQ(weburl::hms(360000), "100:00:00");
    EXPECT_EQ(weburl::hms(-1), "");
}
