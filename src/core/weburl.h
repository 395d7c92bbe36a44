// SPDX-License-Identifier: GPL-3.0-or-later
// Web addresses and the forms feeds and sitemaps want: the absolute address of a file
// below the output folder ("Basisadresse" + its path), dates as RFC 822 gives them, MIME
// types by extension, durations as HH:MM:SS.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace linkwerk::weburl {

// Why `base` cannot be a base address, in German; empty when it can. A base address is
// absolute ("https://www.example.com/pod/"): a scheme, "://", a host, and no blank or
// control character.
std::string baseProblem(std::string_view base);

// `base` joined with `path`, a path below the output folder as bytes on disk ("Live
// 1/Grüße.mp3"), every byte of it outside A-Z a-z 0-9 - . _ ~ / percent-encoded. The
// base gets a '/' at its end when it has none; "../" at the path's start goes up from
// the base's path (never above its host), "./" is dropped.
std::string join(std::string_view base, std::string_view path);

// A time as RSS's <pubDate> wants it (RFC 822 with a four-digit year and a numeric
// zone), in local time: "Tue, 15 Dec 2026 14:05:09 +0100". English names whatever the
// locale.
std::string rfcDate(std::time_t t);

// The MIME type of a file by its name's extension (case-insensitive), e.g. "audio/mpeg"
// for "lied.MP3"; "application/octet-stream" for an extension not known.
std::string_view mimeType(std::string_view name);

// A duration as "HH:MM:SS" ("00:03:07", "12:00:00"); empty for a negative one.
std::string hms(std::int64_t seconds);

} // namespace linkwerk::weburl
