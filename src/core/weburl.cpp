// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/weburl.h"

#include "core/htmlcontext.h"

#include <array>
#include <cstdio>
#include <utility>

namespace linkwerk::weburl {

namespace {

// Checks a base address, builds absolute addresses from it, and formats dates, MIME types and
// durations as text. Checking and joining both rely on one helper that finds where the host ends,
// so they agree on which part is the path. Joining does not check its base itself: the caller has
// to run the check first if the base was typed by a user. Problems are told through return values,
// an error text or an empty string, and no state is kept between calls.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the path of an absolute address starts: after "scheme://host".
std::size_t pathStart(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return 0;
    const std::size_t slash = url.find('/', scheme + 3);
    return slash == std::string_view::npos ? url.size() : slash;
}

} // namespace

std::string baseProblem(std::string_view base) {
    const std::size_t scheme = base.find("://");
    // The test for scheme > 0 comes before base[0] is read, so an empty base is never indexed.
    bool schemeOk = scheme != std::string_view::npos && scheme > 0 && isAsciiLetter(base[0]);
    for (std::size_t i = 0; schemeOk && i < scheme; ++i) {
        const char c = base[i];
        schemeOk = isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    }
    if (!schemeOk || pathStart(base) == scheme + 3)
        return "Die Basisadresse \"" + std::string(base) +
               "\" ist keine volle Webadresse wie https://www.example.com/ordner/";
    // The cast matters where char is signed: the bytes of "ü" would be negative there and count as
    // control characters.
    for (const char c : base)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F)
            return "Die Basisadresse \"" + std::string(base) +
                   "\" enthält ein Leerzeichen oder Steuerzeichen";
    return {};
}

std::string join(std::string_view base, std::string_view path) {
    // The base's path as typed ("https://x.de/grüße/") gets its bytes outside ASCII encoded
    // like the file's path: a feed or sitemap takes only URLs, never half of one encoded.
    std::string url(base.substr(0, pathStart(base)));
    // ASCII is copied unchanged, '%' included, so a base that is already encoded is not encoded
    // twice. "ü" (C3 BC) becomes "%C3%BC".
    for (const char c : base.substr(url.size())) {
        if (static_cast<unsigned char>(c) < 0x80) {
            url += c;
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            url += '%';
            url += hex[static_cast<unsigned char>(c) >> 4];
            url += hex[static_cast<unsigned char>(c) & 0xF];
        }
    }
    if (url.empty() || url.back() != '/')
        url += '/';
    // Taken after the '/' was added, so that root is the index of the host's slash even for a base
    // without a path.
    const std::size_t root = pathStart(url);
    for (;;) {
        if (path.starts_with("./")) {
            path.remove_prefix(2);
        } else if (path.starts_with("../")) {
            path.remove_prefix(3);
            // "https://x/a/b/" goes up to "https://x/a/"; the host's "/" stays.
            if (url.size() > root + 1) {
                const std::size_t slash = url.rfind('/', url.size() - 2);
                if (slash != std::string::npos && slash >= root)
                    url.resize(slash + 1);
            }
        } else {
            break;
        }
    }
    // Only leading "./" and "../" were resolved; one further inside the path is passed on as it
    // is.
    url += html::percentEncode(path);
    return url;
}

std::string rfcDate(std::time_t t) {
    static constexpr std::array<const char*, 7> days = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    // A time whose year does not fit gives a null pointer. The range checks guard the two name
    // tables, which are indexed with these fields.
    if (::localtime_r(&t, &tm) == nullptr || tm.tm_wday < 0 || tm.tm_wday > 6 || tm.tm_mon < 0 ||
        tm.tm_mon > 11)
        return {};
    const long offset = tm.tm_gmtoff / 60; // minutes east of UTC
    // The sign is printed separately, because division and remainder of a negative offset would
    // both be negative. -90 minutes gives "-", 90 / 60 = 1 and 90 % 60 = 30: "-0130".
    const long away = offset < 0 ? -offset : offset;
    char text[96];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[static_cast<std::size_t>(tm.tm_wday)], tm.tm_mday,
                  months[static_cast<std::size_t>(tm.tm_mon)], tm.tm_year + 1900, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+', away / 60, away % 60);
    return text;
}

std::string_view mimeType(std::string_view name) {
    // Keys must be lower case, since the name's extension is lowered before it is compared. The
    // search is linear, so the order is free.
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {"aac", "audio/aac"},
        {"aif", "audio/aiff"},
        {"aiff", "audio/aiff"},
        {"avi", "video/x-msvideo"},
        {"avif", "image/avif"},
        {"bmp", "image/bmp"},
        {"css", "text/css"},
        {"csv", "text/csv"},
        {"epub", "application/epub+zip"},
        {"flac", "audio/flac"},
        {"gif", "image/gif"},
        {"htm", "text/html"},
        {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"},
        {"jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"},
        {"js", "text/javascript"},
        {"json", "application/json"},
        {"m3u", "audio/x-mpegurl"},
        {"m3u8", "audio/x-mpegurl"},
        {"m4a", "audio/mp4"},
        {"m4b", "audio/mp4"},
        {"m4v", "video/x-m4v"},
        {"mid", "audio/midi"},
        {"midi", "audio/midi"},
        {"mkv", "video/x-matroska"},
        {"mov", "video/quicktime"},
        {"mp3", "audio/mpeg"},
        {"mp4", "video/mp4"},
        {"mpeg", "video/mpeg"},
        {"mpg", "video/mpeg"},
        {"oga", "audio/ogg"},
        {"ogg", "audio/ogg"},
        {"ogv", "video/ogg"},
        {"opus", "audio/ogg"},
        {"pdf", "application/pdf"},
        {"png", "image/png"},
        {"svg", "image/svg+xml"},
        {"tif", "image/tiff"},
        {"tiff", "image/tiff"},
        {"txt", "text/plain"},
        {"wav", "audio/wav"},
        {"weba", "audio/webm"},
        {"webm", "video/webm"},
        {"webp", "image/webp"},
        {"wma", "audio/x-ms-wma"},
        {"wmv", "video/x-ms-wmv"},
        {"xml", "application/xml"},
        {"zip", "application/zip"},
    };
    // The folders are cut off first, so a dot in "a.b/c" is not taken for an extension.
    const std::size_t slash = name.find_last_of('/');
    const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.find_last_of('.');
    // A name such as ".mp3" has no extension here, as its only dot is at 0. The limit of 8 keeps
    // the loop below inside the buffer; a new key longer than that would need both raised.
    if (dot != std::string_view::npos && dot > 0 && file.size() - dot - 1 <= 8) {
        char lower[8];
        const std::string_view ext = file.substr(dot + 1);
        for (std::size_t i = 0; i < ext.size(); ++i)
            lower[i] = ext[i] >= 'A' && ext[i] <= 'Z' ? static_cast<char>(ext[i] + 32) : ext[i];
        // The buffer has no terminating zero, so the view carries the length.
        const std::string_view key(lower, ext.size());
        for (const auto& [extension, type] : types)
            if (extension == key)
                return type;
    }
    return "application/octet-stream";
}

std::string hms(std::int64_t seconds) {
    if (seconds < 0)
        return {};
    char text[48];
    // Hours are not wrapped at a day: 3725 gives "01:02:05", 360000 gives "100:00:00".
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

} // namespace linkwerk::weburl
