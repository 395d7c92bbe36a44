// SPDX-License-Identifier: GPL-3.0-or-later
// Fields ("Optionen > Felder"): words in braces that header, template and footer hold,
// such as {Name}, {Größe} or {Titel|Stamm}, each replaced by a value of the file or of
// the list. Between the bars stand alternatives, the first with a value gives it; an
// alternative may join words and texts in double quotes ({Interpret" - "Titel|Stamm}),
// and has a value only when each of its words has one. The last alternative may be a
// text alone ({Sekunden|"-1"}). A brace that does not read so stays as it is, so that
// style sheets and scripts keep their braces.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk::fields {

enum class Word : std::uint8_t {
    // Every file.
    Name,
    Stem,
    Extension,
    Path,
    Page, // the page a per-link run writes for the file
    Home, // the home address, reached from the page that holds it
    Folder,
    Size,
    Bytes,
    Date,
    IsoDate,
    Number,
    Count,
    // The list (header and footer).
    TotalSize,
    TotalDuration,
    // Music, photos, videos, PDFs and web pages: read through the parts for their facts
    // (core/media.h).
    Title,
    Artist,
    Album,
    Track,
    Year,
    Genre,
    Duration,
    Seconds,
    Width,
    Height,
    Taken,
    Camera,
    Pages, // of a PDF
    // Thumbnails (core/thumbnails.h): made only when a text uses one of these.
    Thumb,
    ThumbWidth,
    ThumbHeight,
    ThumbEdge, // the longest edge set: a box for files without a thumbnail
    Thumb2x,   // the same thumbnail at twice the edge, for screens of high density
    // Web copies of photos (core/thumbnails.h): made only when a text uses one of these.
    Web,
    WebWidth,
    WebHeight,
    // Feeds and sitemaps (core/weburl.h).
    Url,         // base address + the item's path below the output folder, percent-encoded
    PageUrl,     // the same for the item's page; in header and footer the page's own
    RfcDate,     // modification time as RSS wants it: "Tue, 15 Dec 2026 14:05:09 +0100"
    MimeType,    // from the name's extension: "audio/mpeg"
    DurationHms, // duration as "00:03:07"
    Count_,      // the number of words
};

struct WordName {
    Word word;
    std::string_view german;  // as the help lists it: "Größe"
    std::string_view plain;   // without umlauts: "Groesse" (empty: the same)
    std::string_view meaning; // for the help and the editors' menu
};

// Every word, in the order the help lists them.
const std::vector<WordName>& words();

// The word a name in braces stands for: its German spelling or the one without umlauts.
std::optional<Word> wordOf(std::string_view name);

// One part of an alternative: a word, or a text given in quotes.
struct Part {
    Word word = Word::Count_; // Count_: the part is `text`
    std::string text;
    bool isWord() const { return word != Word::Count_; }
    bool operator==(const Part&) const = default;
};

// Parts in a row: Interpret" - "Titel.
using Alternative = std::vector<Part>;

// A field: the alternatives of "{A|B}" in order; the first one with a value gives it.
using Field = std::vector<Alternative>;

// The field that `text` starts with ("{Name}..." gives Name and its length), or nothing
// when `text` does not start with '{', alternatives of known words and quoted texts
// joined by '|', and '}'. Every alternative but the last holds a word; so does the field.
std::optional<Field> fieldAt(std::string_view text, std::size_t& length);

// Bit mask of a set of words.
using WordSet = std::uint64_t;
constexpr WordSet bit(Word w) {
    return WordSet{1} << static_cast<unsigned>(w);
}
static_assert(static_cast<unsigned>(Word::Count_) <= 64);

// Every word the fields of `text` name.
WordSet wordsIn(std::string_view text);

// Whether any of `set` needs the file's size or date.
constexpr bool needsStat(WordSet set) {
    return (set & (bit(Word::Size) | bit(Word::Bytes) | bit(Word::Date) | bit(Word::IsoDate) |
                   bit(Word::TotalSize) | bit(Word::RfcDate))) != 0;
}

// A size in German: "512 Bytes", "1 Byte", "1,0 kB", "3,4 MB" (1 kB = 1000 bytes).
std::string germanSize(std::uint64_t bytes);
// A modification time in local time: "15.12.2026 14:05".
std::string germanDate(std::time_t t);
// The same for <time datetime>: "2026-12-15T14:05:09+01:00".
std::string isoDate(std::time_t t);

} // namespace linkwerk::fields
