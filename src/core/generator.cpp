// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/generator.h"

#include "core/codepage.h"
#include "core/collisions.h"
#include "core/editortext.h"
#include "core/fields.h"
#include "core/htmlcontext.h"
#include "core/ioerror.h"
#include "core/media.h"
#include "core/outputtarget.h"
#include "core/ownoutput.h"
#include "core/paths.h"
#include "core/runsort.h"
#include "core/safefolder.h"
#include "core/textwriter.h"
#include "core/thumbnails.h"
#include "core/weburl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace linkwerk {

namespace {

constexpr std::size_t kProgressEvery = 256;
// Filled lines go out in chunks as large as the writer's buffer, which it then writes
// without copying them.
constexpr std::size_t kChunk = 256 * 1024;

bool keepGoing(const Progress& progress, std::size_t done, std::size_t total) {
    return !progress || done % kProgressEvery != 0 || progress(done, total);
}

// A template the escaper cannot make safe, reported with its line (0: the whole text
// `part`, the header or the footer).
IoError templateError(std::size_t line, const std::string& what,
                      std::string_view part = "Link-Vorlage") {
    std::string where(part);
    if (line > 0)
        where += ", Zeile " + std::to_string(line);
    return IoError(EINVAL, {}, where + ": " + what);
}

// What a placeholder inserts, in the order of LinkValues; FieldPiece: a field's value.
enum Slot : unsigned char { PrevPage, NextPage, PrevName, Name, NextName, SlotCount, FieldPiece };
static_assert(Slot(PlaceholderRole::PrevPage) == PrevPage &&
              Slot(PlaceholderRole::NextPage) == NextPage &&
              Slot(PlaceholderRole::PrevName) == PrevName && Slot(PlaceholderRole::Name) == Name &&
              Slot(PlaceholderRole::NextName) == NextName);

// A value as a placeholder inserts it: a name (with the bytes it has on disk, when those
// are not its UTF-8), or the home address, which goes in as typed.
struct Value {
    std::string_view text;
    std::string_view raw = {}; // empty: the name's bytes on disk are `text`
    bool asTyped = false;
    html::Plainness plain = 0; // html::plainness(text) where known, else 0
    bool onDisk = false;       // a file's name or path: a page without tags has its bytes
    bool encoded = false;      // a web address already percent-encoded ({URL}): a link
                               // takes it as it stands, markup around it is escaped
};

// The home address as typed is taken from the output folder. A page that lies in a
// folder below it reaches an address relative to that folder ("index.html") through one
// "../" for each folder; an address with a scheme ("https:"), a rooted path, a fragment or
// query alone, or one starting with a blank is the same from everywhere. `page` is the
// page's path below the output folder; `room` holds the result when it differs.
std::string_view homeFrom(std::string_view home, std::string_view page, std::string& room) {
    const std::size_t depth = static_cast<std::size_t>(std::count(page.begin(), page.end(), '/'));
    if (depth == 0 || home.empty())
        return home;
    const unsigned char first = static_cast<unsigned char>(home.front());
    if (first <= ' ' || first == '/' || first == '\\' || first == '#' || first == '?')
        return home;
    const std::size_t end = home.find_first_of(":/\\?#");
    if (end != std::string_view::npos && home[end] == ':') {
        // A scheme: a letter, then letters, digits, '+', '-' and '.'.
        const auto schemeChar = [](char c, bool isFirst) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            return letter ||
                   (!isFirst && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        };
        bool scheme = end > 0;
        for (std::size_t k = 0; k < end && scheme; ++k)
            scheme = schemeChar(home[k], k == 0);
        if (scheme)
            return home;
    }
    room.clear();
    for (std::size_t k = 0; k < depth; ++k)
        room += "../";
    room += home;
    return room;
}

// The words that give a file's name or path, which a page without tags writes by its
// bytes on disk.
bool namesAFile(fields::Word w) {
    using fields::Word;
    return w == Word::Name || w == Word::Stem || w == Word::Extension || w == Word::Folder ||
           w == Word::Path || w == Word::Page || w == Word::Thumb;
}

// The values of the words for one item, or for the list in header and footer: only the
// words a text uses are filled in, the others stay empty.
struct FieldValues {
    static constexpr std::size_t kWords = static_cast<std::size_t>(fields::Word::Count_);
    std::array<std::string, kWords> text;
    std::array<std::string, kWords> raw; // bytes on disk where they differ; else empty

    void clear() {
        for (auto& t : text)
            t.clear();
        for (auto& r : raw)
            r.clear();
    }
    std::string& operator[](fields::Word w) { return text[static_cast<std::size_t>(w)]; }
    // The first alternative of the field that has a value. One word alone is given as it
    // is held; words joined with texts are put together in `joined` (the value as
    // shown, then as the disk spells it).
    Value of(const fields::Field& field, std::string (&joined)[2]) const {
        for (const fields::Alternative& alternative : field) {
            const bool hasValue =
                std::all_of(alternative.begin(), alternative.end(), [&](const fields::Part& part) {
                    return !part.isWord() || !text[static_cast<std::size_t>(part.word)].empty();
                });
            if (!hasValue)
                continue;
            // The home address goes in as typed, as its placeholders put it, also
            // joined with quoted texts; joined with any other word it is escaped.
            bool home = false, otherWord = false;
            for (const fields::Part& part : alternative) {
                home = home || part.word == fields::Word::Home;
                otherWord = otherWord || (part.isWord() && part.word != fields::Word::Home);
            }
            bool onDisk = true; // only words naming files, and quoted texts
            for (const fields::Part& part : alternative)
                onDisk = onDisk && (!part.isWord() || namesAFile(part.word));
            if (alternative.size() == 1 && alternative.front().isWord()) {
                const fields::Word w = alternative.front().word;
                const auto k = static_cast<std::size_t>(w);
                return {text[k], raw[k], home,
                        0,       onDisk, w == fields::Word::Url || w == fields::Word::PageUrl};
            }
            joined[0].clear();
            joined[1].clear();
            bool differs = false;
            for (const fields::Part& part : alternative) {
                if (!part.isWord()) {
                    joined[0] += part.text;
                    joined[1] += part.text;
                    continue;
                }
                const auto k = static_cast<std::size_t>(part.word);
                joined[0] += text[k];
                joined[1] += raw[k].empty() ? text[k] : raw[k];
                differs = differs || !raw[k].empty();
            }
            return {joined[0], differs ? std::string_view(joined[1]) : std::string_view(),
                    home && !otherWord, 0, onDisk};
        }
        return {};
    }
};

// A template line cut at its placeholders once, before the items are filled in: the text
// before each placeholder, the placeholder, and the text after the last one.
struct CompiledLine {
    struct Piece {
        std::string text;
        Slot slot;
        fields::Field field = {}; // FieldPiece: its alternatives
        // Where the value lands: in the first repetition of the template, and in every
        // later one (they differ when the template ends in another context than it began).
        html::Context context[2] = {};
        // With escaping: html::refusedAt(context[k]), what keeps a value from going in
        // as it stands there (0: it is always escaped).
        html::Plainness refused[2] = {};
    };
    std::vector<Piece> pieces;
    std::string tail;
    // The template lines after this one that hold no placeholder, as the workspace holds
    // them, each with its CR LF (the last one's added where the text ends without it):
    // a template of 20 MB of line breaks is one line and this view, not 20 million lines.
    std::string_view after;
    bool afterNeedsBreak = false;
    std::size_t number = 0; // the line's number, counted from 1
    // A page without tags in another charset than UTF-8: the texts above are in its
    // charset already, names go in by their bytes on disk, other values are encoded.
    Charset charset = Charset::Utf8;
    std::shared_ptr<const std::string> ownAfter; // `after` encoded

    // Puts the line's own texts in `to` (a page without tags).
    void encodeTexts(Charset to) {
        charset = to;
        if (to == Charset::Utf8)
            return;
        for (auto& piece : pieces)
            piece.text = codepage::encodePage(piece.text, to);
        tail = codepage::encodePage(tail, to);
        if (!after.empty()) { // held here from now on, in a place that moves with the line
            ownAfter = std::make_shared<const std::string>(codepage::encodePage(after, to));
            after = *ownAfter;
        }
    }

    CompiledLine(std::string_view line, const Switches& sw, Mode mode, bool withFields = false) {
        const bool perLink = mode == Mode::PerLink;
        std::size_t from = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            Slot slot = SlotCount;
            std::size_t len = 1;
            // A field comes first: "{Titel|Stamm}" holds no placeholder.
            if (withFields && line[i] == '{') {
                if (auto field = fields::fieldAt(line.substr(i), len)) {
                    pieces.push_back({std::string(line.substr(from, i - from)),
                                      FieldPiece,
                                      std::move(*field),
                                      {}});
                    from = i + len;
                    i += len - 1;
                    continue;
                }
                len = 1;
            }
            if (const Placeholder* p = placeholderAt(line.substr(i)); p != nullptr && sw.*p->on) {
                // The pages' placeholders stay as they are in one file.
                const bool page =
                    p->role == PlaceholderRole::PrevPage || p->role == PlaceholderRole::NextPage;
                if (perLink || !page) {
                    slot = static_cast<Slot>(p->role);
                    len = p->character.size();
                }
            }
            if (slot == SlotCount)
                continue;
            pieces.push_back({std::string(line.substr(from, i - from)), slot, {}, {}});
            from = i + len;
            i += len - 1;
        }
        tail = line.substr(from);
    }

    // Whether the line's own text is ASCII.
    bool ascii() const {
        return codepage::isAscii(tail) && codepage::isAscii(after) &&
               std::all_of(pieces.begin(), pieces.end(),
                           [](const Piece& p) { return codepage::isAscii(p.text); });
    }

    // Works out where each value lands in repetition `rep` (0: the first, 1: the later
    // ones), the scanner standing where the line starts. A value no escaping can make
    // safe stops the run, naming the template line (`number`, counted from 1).
    void findContexts(html::ContextScanner& scanner, int rep, std::size_t number,
                      std::string_view part = "Link-Vorlage") {
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            Piece& piece = pieces[k];
            scanner.feed(piece.text);
            piece.context[rep] = scanner.context();
            if (piece.context[rep].kind == html::Kind::Stop)
                throw templateError(
                    number,
                    std::string(piece.slot == FieldPiece ? "Ein Feld " : "Ein Platzhalter ") +
                        std::string(piece.context[rep].why) + "; dort kann kein Name sicher stehen",
                    part);
            // The value itself is not fed: escaped, it moves the state only where it
            // starts an unquoted attribute value.
            scanner.value();
            if (scanner.waiting()) // the text after it decides its form
                settle(scanner, k + 1, piece.context[rep]);
        }
        scanner.feed(tail);
        scanner.feed("\r\n");
        scanner.feed(after);
        if (afterNeedsBreak)
            scanner.feed("\r\n");
    }

    // The lines after this one, appended to `out` (or handed to `big`, when long).
    void appendAfter(std::string& out,
                     const std::function<void(std::string_view)>* big = nullptr) const {
        if (after.empty())
            return;
        if (big != nullptr && after.size() >= kChunk)
            (*big)(after);
        else
            out += after;
        if (afterNeedsBreak)
            out += "\r\n";
    }

    // Reads on from piece `next` with a copy of the scanner until the value just placed
    // no longer waits, and settles its context.
    void settle(const html::ContextScanner& scanner, std::size_t next,
                html::Context& context) const {
        html::ContextScanner ahead = scanner.ahead();
        for (; next < pieces.size() && ahead.waiting(); ++next) {
            ahead.feed(pieces[next].text);
            ahead.value();
        }
        if (ahead.waiting()) {
            ahead.feed(tail);
            ahead.feed("\r\n");
            ahead.feed(after.substr(0, std::min<std::size_t>(after.size(), 4096)));
        }
        ahead.settle(context);
    }

    // Names go in as they are (Escaping::None), or in the form their place needs, links
    // made from their bytes on disk. In a plain-text page (a playlist) every line is an
    // entry: a line break inside a name or a tag would start an entry of its own, so it
    // goes in as a space.
    // Fields take their values from `fv` (none: empty).
    // `end` follows the line (its line break).
    void fill(std::string& out, const Value (&values)[SlotCount], Escaping level,
              bool later = false, const FieldValues* fv = nullptr, bool plainText = false,
              std::string_view end = {}) const {
        // Mostly every value goes in as it stands: the line is then put together in room
        // made for it at once.
        std::size_t total = tail.size() + end.size();
        bool asTheyStand = true;
        for (const auto& piece : pieces) {
            if (piece.slot == FieldPiece ||
                !goesInAsItStands(values[piece.slot], piece, level, later, plainText)) {
                asTheyStand = false;
                break;
            }
            total += piece.text.size() + values[piece.slot].text.size();
        }
        if (asTheyStand) {
            const std::size_t at = out.size();
            out.resize(at + total);
            char* to = out.data() + at;
            const auto put = [&to](std::string_view text) {
                if (!text.empty()) // an empty value may have no characters at all
                    std::memcpy(to, text.data(), text.size());
                to += text.size();
            };
            for (const auto& piece : pieces) {
                put(piece.text);
                put(values[piece.slot].text);
            }
            put(tail);
            put(end);
            return;
        }
        std::string joined[2];
        for (const auto& piece : pieces) {
            out += piece.text;
            const Value v = piece.slot != FieldPiece ? values[piece.slot]
                            : fv                     ? fv->of(piece.field, joined)
                                                     : Value{};
            if (plainText) {
                // A file's name or path by its bytes on disk, never encoded again (names
                // with a line break are not listed); any other value, the home address
                // too, in the page's charset, a line break in it as a space.
                const std::size_t from = out.size();
                if (!v.asTyped && (piece.slot != FieldPiece || v.onDisk))
                    out += v.raw.empty() ? v.text : v.raw;
                else if (charset == Charset::Utf8)
                    out += v.text;
                else
                    codepage::appendEncoded(out, v.text, charset);
                std::replace_if(
                    out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                    [](char c) { return c == '\r' || c == '\n'; }, ' ');
            } else if (v.asTyped) {
                out += v.text;
            } else if (v.encoded && level != Escaping::None) {
                // In a link only the markup around it is escaped, not the address again.
                html::Context c = piece.context[later ? 1 : 0];
                if (c.kind == html::Kind::Url || c.kind == html::Kind::Srcset ||
                    c.kind == html::Kind::CssUrl)
                    c.kind = html::Kind::Value;
                html::appendEscaped(out, c, v.text, level);
            } else if (level == Escaping::None) {
                out += v.text;
            } else if (v.plain != 0 && v.raw.empty() && piece.refused[later ? 1 : 0] != 0 &&
                       (v.plain & piece.refused[later ? 1 : 0]) == 0) {
                out += v.text; // known to need nothing here
            } else {
                html::appendEscaped(out, piece.context[later ? 1 : 0], v.text, level, v.raw,
                                    v.plain);
            }
        }
        out += tail;
        out += end;
    }

    // Whether a value goes in at the piece's place just as it is: the home address as
    // typed, any name without escaping (but in a plain-text page, where a line break in
    // it would start an entry), a name known to need nothing there.
    static bool goesInAsItStands(const Value& v, const Piece& piece, Escaping level, bool later,
                                 bool plainText) {
        if (v.asTyped)
            return true;
        if (level == Escaping::None)
            return !plainText;
        const html::Plainness refused = piece.refused[later ? 1 : 0];
        return v.plain != 0 && v.raw.empty() && refused != 0 && (v.plain & refused) == 0;
    }
};

// The template's lines, cut once, and with fields on the header and the footer too.
// With escaping, the places of the values are found by reading the header and the lines
// as the page will hold them. In one file the template is repeated: a template that
// ends where it did not begin (an attribute it opens at its end, say) puts the second
// item elsewhere than the first; from there on each repetition must land alike, or the
// run stops. The footer follows the last repetition, or the header in a list of none.
struct Compiled {
    std::vector<CompiledLine> lines;
    CompiledLine head, foot;
    bool fields = false; // the lines hold a field
    unsigned slots = 0;  // bit s: a placeholder of Slot s stands in the lines
};

bool isCsvPage(const Workspace& ws, Mode mode);
bool isMarkup(const Workspace& ws);
bool isPlainText(const Workspace& ws, Mode mode);

Compiled compile(const Workspace& ws, Mode mode, Escaping level) {
    const bool withFields = ws.settings.fields;
    // Header and footer hold fields only: their placeholder characters are text.
    const Switches none{false, false, false, false, false};
    Compiled c{{},
               CompiledLine(withFields ? std::string_view(ws.header) : std::string_view(), none,
                            Mode::OneFile, withFields),
               CompiledLine(withFields ? std::string_view(ws.footer) : std::string_view(), none,
                            Mode::OneFile, withFields)};
    std::vector<CompiledLine>& lines = c.lines;
    // The lines one by one as views of the text: a line without a placeholder joins the
    // line before it.
    const std::string_view text = ws.linkTemplate;
    std::size_t number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t br = text.find("\r\n", pos);
        const std::size_t end = br == std::string_view::npos ? text.size() : br;
        const std::string_view line = text.substr(pos, end - pos);
        const std::size_t next = br == std::string_view::npos ? text.size() : br + 2;
        ++number;
        CompiledLine compiledLine(line, ws.switches, mode, withFields);
        if (compiledLine.pieces.empty() && !lines.empty()) {
            CompiledLine& before = lines.back();
            const std::size_t from =
                before.after.empty() ? pos
                                     : static_cast<std::size_t>(before.after.data() - text.data());
            before.after = text.substr(from, next - from);
            before.afterNeedsBreak = br == std::string_view::npos;
            pos = next;
            continue;
        }
        compiledLine.number = number;
        lines.push_back(std::move(compiledLine));
        pos = next;
        for (const auto& piece : lines.back().pieces) {
            c.fields = c.fields || piece.slot == FieldPiece;
            if (piece.slot < SlotCount)
                c.slots |= 1u << piece.slot;
        }
    }
    if (isPlainText(ws, mode)) {
        const Charset charset = pageCharset(ws).charset;
        c.head.encodeTexts(charset);
        c.foot.encodeTexts(charset);
        for (auto& line : lines)
            line.encodeTexts(charset);
    }
    if (level == Escaping::None)
        return c;
    html::ContextScanner scanner =
        isCsvPage(ws, mode) ? html::ContextScanner::csv() : html::ContextScanner();
    if (withFields) {
        c.head.findContexts(scanner, 0, 0, "HTML-Kopf");
    } else {
        scanner.feed(ws.header);
        scanner.feed("\r\n");
    }
    const html::ContextScanner first = scanner;
    for (std::size_t j = 0; j < lines.size(); ++j)
        lines[j].findContexts(scanner, 0, lines[j].number);
    // Where the footer starts: after one repetition the state no longer changes.
    html::ContextScanner end = ws.files.empty() ? first : scanner;
    // The footer's places, and what keeps a value from going in as it stands at each one.
    const auto finish = [&] {
        if (withFields)
            c.foot.findContexts(end, 0, 0, "HTML-Ende");
        for (auto& line : lines)
            for (auto& piece : line.pieces)
                for (int k = 0; k < 2; ++k)
                    piece.refused[k] = html::refusedAt(piece.context[k], level);
    };
    if (mode == Mode::PerLink || scanner == first) {
        for (auto& line : lines)
            for (auto& piece : line.pieces)
                piece.context[1] = piece.context[0];
        finish();
        return c;
    }
    const html::ContextScanner second = scanner;
    for (std::size_t j = 0; j < lines.size(); ++j)
        lines[j].findContexts(scanner, 1, lines[j].number);
    if (!(scanner == second)) {
        // Name the first line whose values land elsewhere each time round.
        std::size_t number = lines.empty() ? 0 : lines.back().number;
        html::ContextScanner third = scanner;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            CompiledLine probe = lines[j];
            probe.findContexts(third, 0, lines[j].number);
            const bool same = std::equal(
                probe.pieces.begin(), probe.pieces.end(), lines[j].pieces.begin(),
                [](const auto& a, const auto& b) { return a.context[0] == b.context[1]; });
            if (!same) {
                number = lines[j].number;
                break;
            }
        }
        throw templateError(number, "Die Vorlage endet in einem anderen Zusammenhang, als sie "
                                    "beginnt, und ihre Wiederholungen landen jedes Mal "
                                    "woanders; so kann kein Name sicher eingesetzt werden");
    }
    finish();
    return c;
}

// Whether the page is a CSV file (named *.csv): its values are fields.
bool isCsvPage(const Workspace& ws, Mode mode) {
    const std::string_view out = ws.state.OutputPath;
    if (mode != Mode::OneFile || out.size() < 4)
        return false;
    const std::string_view ext = out.substr(out.size() - 4);
    return ext[0] == '.' && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 's' &&
           (ext[3] | 0x20) == 'v';
}

// Whether a page is HTML at all: a playlist, a CSV file or plain text has no tag in
// header, template or footer, and takes names as they are.
bool isMarkup(const Workspace& ws) {
    const auto markup = [](const std::string& text) { return text.find('<') != std::string::npos; };
    return markup(ws.header) || markup(ws.linkTemplate) || markup(ws.footer);
}

// Whether the page takes every value by its bytes, as it stands: no tag and no CSV file,
// whose fields are quoted and kept from spreadsheets' formulas.
bool isPlainText(const Workspace& ws, Mode mode) {
    return !isMarkup(ws) && !isCsvPage(ws, mode);
}

Escaping escapingOf(const Workspace& ws) {
    return isMarkup(ws) || isCsvPage(ws, ws.mode) ? ws.settings.escaping : Escaping::None;
}

// In a page without tags every line is an entry: a name holding a line break cannot be
// one. Such items, in list order.
std::vector<std::size_t> unlistableRows(const Workspace& ws) {
    std::vector<std::size_t> rows;
    if (isMarkup(ws))
        return rows;
    for (std::size_t i = 0; i < ws.files.size(); ++i)
        if (ws.files.diskName(i).find_first_of("\r\n") != std::string_view::npos)
            rows.push_back(i);
    return rows;
}

// The workspace without them, or nothing when there are none.
std::optional<Workspace> withoutUnlistable(const Workspace& ws) {
    const std::vector<std::size_t> rows = unlistableRows(ws);
    if (rows.empty())
        return std::nullopt;
    Workspace without = ws;
    without.files.remove(rows);
    return without;
}

void noteUnlistable(const Workspace& ws, GenerateResult& r) {
    const std::vector<std::size_t> rows = unlistableRows(ws);
    r.leftOut = rows.size();
    r.listed = ws.files.size() - rows.size();
    r.leftOutName = ws.files.name(rows.front());
}

// Paths from a folder to a file, relative, with their folder part worked out once for
// each pair of folders: pages and files of a tree of 100,000 files in 1,000 folders meet
// in a few thousand pairs, and each link is then that pair's path and the file's name.
class RelativePaths {
public:
    // paths::relativePath(from, base + to) into `out`; base is a folder ("" or ending in
    // '/'), `to` a file below it.
    void path(std::string_view from, std::string_view base, std::string_view to,
              std::string& out) const {
        const std::string_view folder = paths::folderPartWithSlash(to);
        // Neighbours mostly share their folders: the pair asked last comes first.
        const bool again =
            last_ != nullptr && key_.size() == from.size() + 1 + base.size() + folder.size() &&
            std::string_view(key_).substr(0, from.size()) == from && key_[from.size()] == '\0' &&
            std::string_view(key_).substr(from.size() + 1, base.size()) == base &&
            std::string_view(key_).substr(from.size() + 1 + base.size()) == folder;
        if (!again) {
            key_.assign(from);
            key_ += '\0'; // no path holds one
            key_ += base;
            key_ += folder;
            auto known = memo_.find(key_);
            if (known == memo_.end()) {
                // The file's name is the last part whatever it is: any one stands for it.
                std::string probe(key_, from.size() + 1);
                probe += 'x';
                std::string folderPath = paths::relativePath(from, probe);
                folderPath.pop_back();
                known = memo_.emplace(key_, std::move(folderPath)).first;
            }
            last_ = &known->second;
        }
        out.assign(*last_);
        out += to.substr(folder.size());
    }

private:
    mutable std::unordered_map<std::string, std::string> memo_; // from '\0' folder -> path
    mutable std::string key_;                                   // the pair asked last
    mutable const std::string* last_ = nullptr;                 // and its path
};

// The names and page names of the whole list, worked out once. Without subfolders a
// name is the file's bare name and a page its bare page name, as they always were. With
// subfolders every name and page is written relative to the folder of the file or page
// that holds it, so that each link reaches its file wherever the output lies. Every name
// and page also has its bytes on disk, which differ where a file or folder name is not
// valid UTF-8: links are made from those, and pages are written under them.
struct ListNames {
    const FileList& files;
    bool relative = false;
    bool withPages = false;
    bool ascii = true;    // every name (and so every page name) is ASCII
    bool asShown = true;  // every name, and the way to the folder read, is spelt on disk as shown
    std::string up;       // from the output folder to the folder read, "" or ending in '/'
    std::string upOnDisk; // the same as the disk spells it
    PageNames pageStyle = PageNames::Stem;
    // The pages' bytes on disk where they differ from the pages (else empty), only if
    // any do. The pages themselves are made from the names when asked (pageText).
    std::vector<std::string> rawPages;
    RelativePaths paths; // per link with subfolders: from each page to its neighbours
    bool whole = false;  // the names are used whole: with subfolders, or none has a '/'
    // With escaping: where each name and page can go as it stands, worked out once,
    // for a name is inserted up to three times per item and into three items.
    std::vector<html::Plainness> namePlain, pagePlain;
    html::Plainness upPlain = 0;

    ListNames(const Workspace& ws, bool pagesToo, std::string_view outFolder = {})
        : files(ws.files), relative(ws.files.withSubfolders()), withPages(pagesToo) {
        const std::size_t n = files.size();
        // A folder read without subfolders holds bare names: then no name needs cutting
        // to its last part, which would cost a search per name and placeholder.
        whole = relative;
        if (!whole) {
            whole = true;
            for (std::size_t i = 0; i < n && whole; ++i)
                whole = files.name(i).find('/') == std::string_view::npos &&
                        (files.diskName(i).data() == files.name(i).data() ||
                         files.diskName(i).find('/') == std::string_view::npos);
        }
        const bool escaping = escapingOf(ws) != Escaping::None;
        if (escaping)
            namePlain.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string_view name = shownName(i);
            if (escaping) { // the same look tells whether the name is ASCII
                namePlain[i] = html::plainness(name);
                ascii = ascii && html::isAscii(namePlain[i]);
            } else {
                ascii = ascii && codepage::isAscii(name);
            }
            asShown = asShown && !differs(i);
        }
        if (withPages) {
            const PageNames style = pageStyle = ws.settings.pageNames;
            if (!asShown) {
                rawPages.resize(n);
                for (std::size_t i = 0; i < n; ++i)
                    if (differs(i))
                        rawPages[i] = pageName(diskName(i), style);
            }
        }
        if (escaping && withPages) {
            pagePlain.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                pagePlain[i] = html::plainness(pageText(i));
        }
        if (!relative)
            return;
        const std::string read = paths::resolve(ws.currentDir, files.folder()) + "x";
        up = paths::relativePath(outFolder, read);
        up.pop_back(); // the "x" stood for the name
        upOnDisk = up;
        // A folder on the way given by its bytes, not UTF-8: shown as its names are,
        // reached by its bytes.
        if (!codepage::isValidUtf8(up)) {
            up = codepage::fromFileSystemPath(up);
            asShown = false;
        }
        ascii = ascii && codepage::isAscii(up);
        if (!namePlain.empty())
            upPlain = html::plainness(up);
    }

    // Item i's name as shown and as on disk: below the folder read with subfolders, the
    // bare name without. Both are the list's own characters.
    std::string_view shownName(std::size_t i) const {
        return whole ? files.name(i) : paths::fileName(files.name(i));
    }
    std::string_view diskName(std::size_t i) const {
        return whole ? files.diskName(i) : paths::fileName(files.diskName(i));
    }
    bool differs(std::size_t i) const {
        // Mostly the very same characters of the list.
        const std::string_view disk = diskName(i), shown = shownName(i);
        return disk.data() == shown.data() ? disk.size() != shown.size() : disk != shown;
    }

    // The page of item i below the output folder, made from its name when asked: a list
    // of a million files holds no second list of pages. The last pages asked stay, so
    // that those of an item and its neighbours are all valid while the item is made.
    std::string_view pageText(std::size_t i) const {
        Page& page = pages_[i % kPagesKept];
        if (page.item != i) {
            page.item = i;
            page.text.clear();
            appendPageName(page.text, shownName(i), pageStyle);
        }
        return page.text;
    }
    // The same as parts that stay valid while the list lives.
    PageParts diskPageParts(std::size_t i) const {
        return rawPages.empty() || rawPages[i].empty() ? pageParts(shownName(i), pageStyle)
                                                       : PageParts{rawPages[i], {}};
    }
    // Where the page of item i lies below the output folder, as the disk spells it.
    std::string_view diskPage(std::size_t i) const {
        return rawPages.empty() || rawPages[i].empty() ? pageText(i)
                                                       : std::string_view(rawPages[i]);
    }

    Value name(std::size_t i) const {
        return {shownName(i), !asShown && differs(i) ? diskName(i) : std::string_view(), false,
                namePlain.empty() ? html::Plainness{0} : namePlain[i]};
    }
    Value page(std::size_t i) const {
        return {pageText(i), rawPages.empty() ? std::string_view() : std::string_view(rawPages[i]),
                false, pagePlain.empty() ? html::Plainness{0} : pagePlain[i]};
    }

    // scratch holds the texts made for item i; the values point into it or into the list.
    // Only the placeholders in `slots` (bit s for Slot s) need their text; names are
    // shared with the list and joined with a folder path only into `scratch`.
    struct Page {
        std::size_t item = static_cast<std::size_t>(-1);
        std::string text;
    };
    static constexpr std::size_t kPagesKept = 4;
    mutable std::array<Page, kPagesKept> pages_;
    mutable std::string homeHere_; // the home address from a page below the output folder

    void valuesFor(std::size_t i, std::string_view home, unsigned slots, Value (&v)[SlotCount],
                   std::string (&scratch)[2 * SlotCount]) const {
        const std::size_t n = files.size();
        const bool first = i == 0, last = i + 1 == n;
        // Per link with subfolders the ends of the list may lie in a folder below the
        // output folder, from where the home address is reached otherwise.
        const Value homeValue{
            withPages && (first || last) ? homeFrom(home, pageText(i), homeHere_) : home, {}, true};
        const auto used = [&](Slot slot) { return (slots & (1u << slot)) != 0; };
        if (used(Name))
            v[Name] = name(i);
        if (used(PrevName))
            v[PrevName] = first ? homeValue : name(i - 1);
        if (used(NextName))
            v[NextName] = last ? homeValue : name(i + 1);
        if (withPages) {
            if (used(PrevPage))
                v[PrevPage] = first ? homeValue : page(i - 1);
            if (used(NextPage))
                v[NextPage] = last ? homeValue : page(i + 1);
        }
        if (!relative)
            return;
        if (!withPages) {
            // One file with subfolders: each name from the output folder.
            if (up.empty())
                return;
            const auto file = [&](std::size_t j, Slot slot) {
                if (!used(slot))
                    return;
                std::string& text = scratch[slot];
                text.assign(up);
                text += shownName(j);
                // `up` ends in '/', a whole UTF-8 sequence: what the joined text holds is
                // what either part holds.
                v[slot] = {text,
                           {},
                           false,
                           namePlain.empty()
                               ? html::Plainness{0}
                               : static_cast<html::Plainness>(upPlain | namePlain[j])};
                if (asShown || (!differs(j) && up == upOnDisk))
                    return;
                std::string& onDisk = scratch[SlotCount + slot];
                onDisk.assign(upOnDisk);
                onDisk += diskName(j);
                v[slot].raw = onDisk;
            };
            file(i, Name);
            if (!first)
                file(i - 1, PrevName);
            if (!last)
                file(i + 1, NextName);
            return;
        }
        // Per link with subfolders: from the folder of page i, as shown and as on disk
        // (a link made from the bytes on disk starts where the page really lies).
        const std::string_view here = paths::folderPartWithSlash(pageText(i));
        const std::string_view hereOnDisk =
            asShown ? here : paths::folderPartWithSlash(diskPage(i));
        const auto fromHere = [&](Slot slot, std::string_view base, std::string_view target,
                                  std::string_view baseOnDisk, std::string_view targetOnDisk) {
            if (!used(slot))
                return;
            paths.path(here, base, target, scratch[slot]);
            v[slot] = {scratch[slot]};
            if (asShown)
                return;
            std::string& onDisk = scratch[SlotCount + slot];
            paths.path(hereOnDisk, baseOnDisk, targetOnDisk, onDisk);
            if (onDisk != scratch[slot])
                v[slot].raw = onDisk;
        };
        const auto file = [&](std::size_t j, Slot slot) {
            fromHere(slot, up, shownName(j), upOnDisk, diskName(j));
        };
        file(i, Name);
        if (!first) {
            file(i - 1, PrevName);
            fromHere(PrevPage, {}, pageText(i - 1), {}, diskPage(i - 1));
        }
        if (!last) {
            file(i + 1, NextName);
            fromHere(NextPage, {}, pageText(i + 1), {}, diskPage(i + 1));
        }
    }
};

// The values of the words, worked out for one item at a time: nothing is kept per file.
// Size and date are asked of the file system only when a text uses such a word.
class FieldMaker {
public:
    FieldMaker(const Workspace& ws, const ListNames& list, const std::string& outFolder,
               fields::WordSet used, const media::Table& media, ListRows rows = {},
               const std::vector<thumbs::Thumb>* thumbs = nullptr,
               const std::vector<thumbs::Thumb>* thumbs2x = nullptr,
               const std::vector<thumbs::Thumb>* web = nullptr)
        : files_(ws.files), list_(list), currentDir_(ws.currentDir), home_(ws.homeUrl), used_(used),
          outOnDisk_(outFolder), out_(shown(outFolder)), media_(media), thumbs_(thumbs),
          thumbs2x_(thumbs2x), web_(web), thumbFolder_(ws.settings.thumbs.folder),
          thumbFormat_(ws.settings.thumbs.format), thumbSize_(ws.settings.thumbs.size),
          pageNames_(ws.settings.pageNames), rows_(rows), base_(ws.settings.baseUrl) {
        // The page one file is written to, below the output folder (not on stdout).
        const std::string_view output = ws.state.OutputPath;
        if (!list.withPages && output != "-" && !output.empty() && output.back() != '/')
            pageFile_ = paths::fileName(output);
    }

    // The thumbnail of every item: in a folder beside the page that shows it, below
    // which one file holding the whole list keeps the subfolders of the names.
    // `twice`: the thumbnails at twice the edge, in their own folder beside.
    std::vector<thumbs::Job> thumbJobs(bool twice = false) const {
        std::vector<thumbs::Job> jobs;
        jobs.reserve(files_.size());
        const std::string out = paths::withTrailingSlash(paths::resolve(currentDir_, outOnDisk_));
        for (std::size_t i = 0; i < files_.size(); ++i) {
            std::string folder = out;
            if (list_.withPages)
                folder += paths::folderPartWithSlash(list_.diskPage(i));
            folder += (twice ? thumbs::folder2x(thumbFolder_) : thumbFolder_) + '/';
            jobs.push_back({paths::resolve(currentDir_, files_.diskPath(i)), std::move(folder),
                            thumbs::thumbName(thumbBelow(files_.diskName(i)), thumbFormat_),
                            out.size()});
        }
        return jobs;
    }

    // The web copies ({Webbild}) of the photos among the items, in their folder beside the
    // thumbnails'; `items` gets the item of each job.
    std::vector<thumbs::Job> webJobs(std::vector<std::size_t>& items) const {
        std::vector<thumbs::Job> jobs;
        items.clear();
        const std::string out = paths::withTrailingSlash(paths::resolve(currentDir_, outOnDisk_));
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (media::kindOf(files_.diskName(i)) != media::Kind::Photo)
                continue;
            std::string folder = out;
            if (list_.withPages)
                folder += paths::folderPartWithSlash(list_.diskPage(i));
            folder += thumbs::folderWeb(thumbFolder_) + '/';
            jobs.push_back({paths::resolve(currentDir_, files_.diskPath(i)), std::move(folder),
                            thumbs::thumbName(thumbBelow(files_.diskName(i)), thumbFormat_),
                            out.size()});
            items.push_back(i);
        }
        return jobs;
    }

    // Every word of item i the texts use; the others are not worked out.
    void item(std::size_t i, FieldValues& fv) const {
        using fields::Word;
        fv.clear();
        const auto used = [&](Word w) { return (used_ & fields::bit(w)) != 0; };
        const auto set = [&](Word w, std::string_view text, std::string_view raw = {}) {
            const auto k = static_cast<std::size_t>(w);
            fv.text[k] = text;
            if (raw != text)
                fv.raw[k] = raw;
        };
        const std::string_view name = files_.name(i), disk = files_.diskName(i);
        const std::string_view file = paths::fileName(name), fileOnDisk = paths::fileName(disk);
        if (used(Word::Name))
            set(Word::Name, file, fileOnDisk);
        if (used(Word::Stem))
            set(Word::Stem, stem(file), stem(fileOnDisk));
        if (used(Word::Extension))
            set(Word::Extension, extension(file), extension(fileOnDisk));
        if (used(Word::Folder))
            set(Word::Folder, withoutSlash(paths::folderPartWithSlash(name)),
                withoutSlash(paths::folderPartWithSlash(disk)));
        if (used(Word::Path)) {
            // From the folder of the page that holds the item, wherever it lies.
            std::string here = out_, hereOnDisk = outOnDisk_;
            if (list_.withPages) {
                here += paths::folderPartWithSlash(list_.pageText(i));
                hereOnDisk += paths::folderPartWithSlash(list_.diskPage(i));
            }
            const std::string target = paths::resolve(currentDir_, files_.diskPath(i));
            std::string path, pathOnDisk;
            paths_.path(here, {}, shownPath(target, disk, name), path);
            paths_.path(hereOnDisk, {}, target, pathOnDisk);
            set(Word::Path, pathOnly(std::move(path)), pathOnly(std::move(pathOnDisk)));
        }
        if (used(Word::Page)) {
            // The page a per-link run into the same output folder writes for the item,
            // named as that run names it: per link the holding page itself, in one file
            // the page below the output folder, in the mirrored folder with subfolders.
            std::string page, pageOnDisk;
            if (list_.withPages) {
                page = paths::fileName(list_.pageText(i));
                pageOnDisk = paths::fileName(list_.diskPage(i));
            } else {
                page = pageName(list_.shownName(i), pageNames_);
                pageOnDisk = pageName(list_.diskName(i), pageNames_);
            }
            set(Word::Page, pathOnly(std::move(page)), pathOnly(std::move(pageOnDisk)));
        }
        if (used(Word::Home)) {
            std::string room;
            set(Word::Home, list_.withPages ? homeFrom(home_, list_.pageText(i), room) : home_);
        }
        if (used(Word::Url)) {
            // From the output folder, whatever page holds the item.
            std::string path;
            paths_.path(outOnDisk_, {}, paths::resolve(currentDir_, files_.diskPath(i)), path);
            set(Word::Url, weburl::join(base_, path));
        }
        if (used(Word::PageUrl)) {
            // Per link the page below the output folder; in one file the page a per-link
            // run would write for the item, as {Seite} names it.
            set(Word::PageUrl,
                weburl::join(base_, list_.withPages ? std::string(list_.diskPage(i))
                                                    : pageName(list_.diskName(i), pageNames_)));
        }
        if (used(Word::MimeType))
            set(Word::MimeType, weburl::mimeType(name));
        if (used(Word::Number))
            set(Word::Number, std::to_string(rows_.first + i + 1));
        if (used(Word::Count))
            set(Word::Count, std::to_string(count()));
        if (const media::Facts* facts = media_.of(i))
            mediaItem(*facts, fv);
        if (used(Word::ThumbEdge))
            set(Word::ThumbEdge, std::to_string(thumbSize_));
        if (thumbs_ != nullptr && i < thumbs_->size() && (*thumbs_)[i].width > 0) {
            const thumbs::Thumb& t = (*thumbs_)[i];
            const std::string folder = thumbFolder_ + '/';
            if (used(Word::Thumb))
                set(Word::Thumb,
                    folder + thumbs::thumbName(thumbBelow(files_.name(i)), thumbFormat_),
                    folder + thumbs::thumbName(thumbBelow(files_.diskName(i)), thumbFormat_));
            if (used(Word::ThumbWidth))
                set(Word::ThumbWidth, std::to_string(t.width));
            if (used(Word::ThumbHeight))
                set(Word::ThumbHeight, std::to_string(t.height));
        }
        if (used(Word::Thumb2x) && thumbs2x_ != nullptr && i < thumbs2x_->size() &&
            (*thumbs2x_)[i].width > 0) {
            const std::string folder = thumbs::folder2x(thumbFolder_) + '/';
            set(Word::Thumb2x, folder + thumbs::thumbName(thumbBelow(files_.name(i)), thumbFormat_),
                folder + thumbs::thumbName(thumbBelow(files_.diskName(i)), thumbFormat_));
        }
        if (web_ != nullptr && i < web_->size() && (*web_)[i].width > 0) {
            const thumbs::Thumb& t = (*web_)[i];
            const std::string folder = thumbs::folderWeb(thumbFolder_) + '/';
            if (used(Word::Web))
                set(Word::Web, folder + thumbs::thumbName(thumbBelow(files_.name(i)), thumbFormat_),
                    folder + thumbs::thumbName(thumbBelow(files_.diskName(i)), thumbFormat_));
            if (used(Word::WebWidth))
                set(Word::WebWidth, std::to_string(t.width));
            if (used(Word::WebHeight))
                set(Word::WebHeight, std::to_string(t.height));
        }
        if (!fields::needsStat(used_))
            return;
        struct stat st {};
        if (!statItem(i, st))
            return; // gone since the list was read: no size, no date
        if (used(Word::Size))
            set(Word::Size, fields::germanSize(static_cast<std::uint64_t>(st.st_size)));
        if (used(Word::Bytes))
            set(Word::Bytes, std::to_string(st.st_size));
        // Files of one folder often share their minute, or their second.
        if (used(Word::Date)) {
            const std::time_t t = st.st_mtim.tv_sec;
            const std::time_t minute = t / 60 - (t % 60 < 0 ? 1 : 0); // also before 1970
            if (minute != dateMinute_ || date_.empty()) {
                dateMinute_ = minute;
                date_ = fields::germanDate(st.st_mtim.tv_sec);
            }
            set(Word::Date, date_);
        }
        if (used(Word::IsoDate)) {
            if (st.st_mtim.tv_sec != isoSecond_ || iso_.empty()) {
                isoSecond_ = st.st_mtim.tv_sec;
                iso_ = fields::isoDate(st.st_mtim.tv_sec);
            }
            set(Word::IsoDate, iso_);
        }
        if (used(Word::RfcDate))
            set(Word::RfcDate, weburl::rfcDate(st.st_mtim.tv_sec));
    }

    // The words header and footer know: the list's count, total size and folder.
    void wholeList(FieldValues& fv) const {
        using fields::Word;
        fv.clear();
        fv[Word::Count] = std::to_string(count());
        fv[Word::Home] = home_; // header and footer are the same on every page
        if (!base_.empty()) {
            // The output folder's address, and the page's own (one file) or the folder's.
            fv[Word::Url] = weburl::join(base_, {});
            fv[Word::PageUrl] = weburl::join(base_, pageFile_);
        }
        fv[Word::Folder] =
            shown(std::string(lastFolderName(paths::resolve(currentDir_, files_.folder()))));
        if (!media_.empty())
            fv[Word::TotalDuration] =
                media::duration(media::roundedSeconds(media_.totalMilliseconds));
        if (!(used_ & fields::bit(Word::TotalSize)))
            return;
        std::uint64_t total = 0;
        struct stat st {};
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (statItem(i, st))
                total += static_cast<std::uint64_t>(st.st_size);
        fv[Word::TotalSize] = fields::germanSize(total);
    }

private:
    // The tags and photo facts read before the run; words without a value stay empty.
    void mediaItem(const media::Facts& f, FieldValues& fv) const {
        using fields::Word;
        const auto number = [](std::uint32_t n) {
            return n > 0 ? std::to_string(n) : std::string();
        };
        fv[Word::Title] = f.title;
        fv[Word::Artist] = f.artist;
        fv[Word::Album] = f.album;
        fv[Word::Track] = number(f.track);
        fv[Word::Year] = number(f.year);
        fv[Word::Genre] = f.genre;
        fv[Word::Duration] = media::duration(f.seconds);
        fv[Word::DurationHms] = weburl::hms(f.seconds);
        fv[Word::Seconds] = f.seconds >= 0 ? std::to_string(f.seconds) : std::string();
        fv[Word::Width] = number(f.width);
        fv[Word::Height] = number(f.height);
        fv[Word::Taken] = f.taken;
        fv[Word::Camera] = f.camera;
        fv[Word::Pages] = number(f.pages);
    }
    // A name below the folder read as it lies below the thumbnail folder: per link the
    // page's folder holds that folder, so the bare name; in one file the whole name.
    std::string_view thumbBelow(std::string_view name) const {
        return !list_.withPages && files_.withSubfolders() ? name : paths::fileName(name);
    }

    static std::string shown(std::string path) {
        return codepage::isValidUtf8(path) ? path : codepage::fromFileSystemPath(path);
    }
    // The name of the folder a path leads to, its "." and ".." parts taken as written
    // ("/m/a/." and "/m/b/../a" give "a"); empty for the root.
    static std::string_view lastFolderName(std::string_view path) {
        std::vector<std::string_view> parts;
        while (!path.empty()) {
            const auto slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
        }
        return parts.empty() ? std::string_view() : parts.back();
    }
    static std::string withoutSlash(std::string_view folder) {
        if (folder.size() > 1 && folder.back() == '/')
            folder.remove_suffix(1);
        return std::string(folder);
    }
    // The name up to its extension's dot; a dot that starts the name is no extension.
    static std::string_view stem(std::string_view file) {
        const auto dot = file.rfind('.');
        return dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
    }
    static std::string_view extension(std::string_view file) {
        const auto dot = file.rfind('.');
        return dot == std::string_view::npos || dot == 0 ? std::string_view()
                                                         : file.substr(dot + 1);
    }
    // A path that starts with '#' reads as a comment in a playlist and as a fragment in
    // a link; one with ':' in its first part reads as a scheme ("http:x.mp3"). Led by
    // "./" it is the same path to every reader.
    static std::string pathOnly(std::string path) {
        const std::size_t first = path.find('/');
        if (path.starts_with('#') || path.substr(0, first).find(':') != std::string::npos)
            path.insert(0, "./");
        return path;
    }
    // The path on disk as shown: its folders read as names are shown, its name the item's.
    static std::string shownPath(const std::string& target, std::string_view disk,
                                 std::string_view name) {
        if (disk == name && codepage::isValidUtf8(target))
            return target;
        const std::string folder = shown(target.substr(0, target.size() - disk.size()));
        return folder + std::string(name);
    }
    // The file's own status, following a link as the listing does. Items of one folder
    // stand together: that folder is opened once and each file asked by its bare name.
    bool statItem(std::size_t i, struct stat& st) const {
        const std::string path = paths::resolve(currentDir_, files_.diskPath(i));
        const std::string_view folder = paths::folderPartWithSlash(path);
        if (path.find('\0') != std::string::npos || paths::fileName(path).empty())
            return false;
        if (folder.empty())
            return ::stat(path.c_str(), &st) == 0;
        if (folder != folder_.name) {
            folder_.reset(std::string(folder));
            folder_.fd = ::open(folder_.name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        return folder_.fd >= 0 &&
               ::fstatat(folder_.fd, std::string(paths::fileName(path)).c_str(), &st, 0) == 0;
    }

    // The folder last asked about, open.
    struct OpenFolder {
        std::string name;
        int fd = -1;
        OpenFolder() = default;
        OpenFolder(const OpenFolder&) = delete;
        OpenFolder& operator=(const OpenFolder&) = delete;
        ~OpenFolder() { reset({}); }
        void reset(std::string to) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
            name = std::move(to);
        }
    };
    mutable OpenFolder folder_;
    RelativePaths paths_;
    // The last date shown, by its minute, and the last ISO date, by its second.
    mutable std::time_t dateMinute_ = 0, isoSecond_ = 0;
    mutable std::string date_, iso_;

    const FileList& files_;
    const ListNames& list_;
    std::string_view currentDir_;
    std::string_view home_;
    fields::WordSet used_;
    std::string outOnDisk_, out_;
    const media::Table& media_;
    const std::vector<thumbs::Thumb>* thumbs_;
    const std::vector<thumbs::Thumb>* thumbs2x_;
    const std::vector<thumbs::Thumb>* web_;
    std::string thumbFolder_;
    ThumbFormat thumbFormat_;
    int thumbSize_;
    PageNames pageNames_;
    ListRows rows_;
    std::string_view base_; // "Basisadresse"
    std::string pageFile_;  // one file: the page's name below the output folder
    std::size_t count() const { return rows_.total > 0 ? rows_.total : files_.size(); }
};

} // namespace

void makeFolders(const std::string& folder) {
    if (folder.empty() || paths::isDirectory(folder))
        return;
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string path = folder.substr(0, slash);
        const auto fs = paths::native(path);
        if (!fs)
            throw IoError(EINVAL, path);
        if (::mkdir(fs->c_str(), 0777) != 0 && errno != EEXIST)
            throw IoError(errno, path);
        if (slash == std::string::npos || slash + 1 == folder.size())
            break;
    }
}

namespace {

// What every page or file starts and ends with, in its charset: the header as held and
// CR LF, the footer as held and CR LF. A UTF-8 page whose header names no charset of its
// own starts with a byte order mark, so that browsers opening it from disk read it as
// UTF-8.
// Header or footer as the page holds it, CR LF included: encoded or filled in `owned`,
// or, where the text needs neither, the workspace's own text (a header of 20 MB is not
// copied).
struct FramePart {
    std::string owned;
    std::string_view bom, shared;
    bool isShared = false;

    void appendTo(std::string& out) const {
        if (!isShared) {
            out += owned;
            return;
        }
        out += bom;
        out += shared;
        out += "\r\n";
    }
    void writeTo(TextWriter& out) const {
        if (!isShared) {
            out.write(owned);
            return;
        }
        out.write(bom);
        out.write(shared);
        out.write("\r\n");
    }
};

struct Frame {
    FramePart head, foot;
    std::string_view bom; // what head starts with before the header
    Charset charset;
    // The filled lines need no encoding: UTF-8, or nothing in them but ASCII (the usual
    // folder), which is the same in both charsets.
    bool asIs;

    // With fields on, header and footer are filled with the list's values first.
    Frame(const Workspace& ws, const ListNames& list, const Compiled& compiled,
          const FieldMaker& fieldMaker, Escaping level)
        : charset(pageCharset(ws).charset),
          asIs(charset == Charset::Utf8 || isPlainText(ws, ws.mode) ||
               (list.ascii && !compiled.fields && codepage::isAscii(ws.homeUrl) &&
                std::all_of(compiled.lines.begin(), compiled.lines.end(),
                            [](const CompiledLine& l) { return l.ascii(); }))) {
        // A plain-text page (a playlist, say: no tag in header, template or footer) gets
        // none: players read UTF-8 without it and some stumble over it.
        if (charset == Charset::Utf8 && !declaresCharset(ws.header) && isMarkup(ws))
            bom = codepage::kBom;
        head.owned = bom;
        if (!ws.settings.fields) {
            for (auto [part, text] : {std::pair{&head, std::string_view(ws.header)},
                                      std::pair{&foot, std::string_view(ws.footer)}}) {
                if (charset == Charset::Utf8 || codepage::isAscii(text)) {
                    part->bom = part == &head ? bom : std::string_view();
                    part->shared = text;
                    part->isShared = true;
                } else {
                    codepage::appendEncoded(part->owned, text, charset);
                }
            }
        } else {
            FieldValues fv;
            fieldMaker.wholeList(fv);
            appendPart(head.owned, compiled.head, fv, level, isPlainText(ws, ws.mode));
            appendPart(foot.owned, compiled.foot, fv, level, isPlainText(ws, ws.mode));
        }
        head.owned += "\r\n";
        foot.owned += "\r\n";
    }

    // Header or footer (`part`) filled with the values `fv`, appended in the page's
    // charset, without its line end.
    void appendPart(std::string& out, const CompiledLine& part, const FieldValues& fv,
                    Escaping level, bool plainText) const {
        const Value noValues[SlotCount] = {};
        std::string filled;
        part.fill(filled, noValues, level, false, &fv, plainText);
        if (plainText) // in its charset already, names by their bytes
            out += filled;
        else
            codepage::appendEncoded(out, filled, charset);
    }

    // Filled template lines (UTF-8) appended in the page's charset.
    void appendFilled(std::string& page, const std::string& text) const {
        if (asIs)
            page += text;
        else
            codepage::appendEncoded(page, text, charset);
    }

    // Filled template lines (UTF-8) written in the page's charset; `scratch` holds the
    // encoded bytes.
    void writeFilled(TextWriter& out, std::string_view text, std::string& scratch) const {
        if (asIs) {
            out.write(text);
            return;
        }
        scratch.clear();
        codepage::appendEncoded(scratch, text, charset);
        out.write(scratch);
    }
};

// What every page of a run is made of, worked out once: the template cut at its
// placeholders, the list's names and pages, and the frame. Writing a file and showing
// the preview fill items through the same calls.
class PageMaker {
    std::vector<thumbs::Thumb> thumbs_;   // filled by thumbnails(), before any page
    std::vector<thumbs::Thumb> thumbs2x_; // the same at twice the edge, when a text asks
    std::vector<thumbs::Thumb> web_;      // the web copies of the photos, when a text asks

public:
    PageMaker(const Workspace& ws, Mode mode, const std::string& outFolder,
              const media::Table& media, ListRows rows = {})
        : compiled(compile(ws, mode, escapingOf(ws))), list(ws, mode == Mode::PerLink, outFolder),
          fieldMaker(ws, list, outFolder, usedWords(ws), media, rows, &thumbs_, &thumbs2x_, &web_),
          frame(ws, list, compiled, fieldMaker, escapingOf(ws)), home_(ws.homeUrl),
          level_(escapingOf(ws)), oneFile_(mode == Mode::OneFile),
          plainText_(isPlainText(ws, mode)), wantThumbs_(thumbs::wanted(usedWords(ws))),
          want2x_((usedWords(ws) & fields::bit(fields::Word::Thumb2x)) != 0),
          wantWeb_(thumbs::wantedWeb(usedWords(ws))), thumbSettings_(ws.settings.thumbs) {
        // Per link a page shows one file: a header or footer naming its words ("<title>
        // {Titel|Stamm}</title>") is filled for each page; the list's words stay the list's.
        const fields::WordSet frameWords =
            ws.settings.fields ? fields::wordsIn(ws.header) | fields::wordsIn(ws.footer) : 0;
        framePerPage_ = !oneFile_ && (frameWords & ~kListWords) != 0;
        checkBaseUrl(ws, usedWords(ws));
        if (framePerPage_)
            fieldMaker.wholeList(listFields_);
    }

    // Makes the thumbnails the texts ask for, or finds them made (`make` false: only
    // finds them, as the preview does). Nothing happens when no text asks.
    thumbs::Run thumbnails(const Progress& progress, bool make) {
        if (!wantThumbs_ && !wantWeb_)
            return {};
        if (make) {
            thumbs::checkFolderName(thumbSettings_.folder);
            progress.enter(Phase::Thumbnails);
        } else if (!thumbs::folderNameProblem(thumbSettings_.folder).empty())
            return {};
        thumbs::Run run;
        if (wantThumbs_) {
            run = thumbs::makeThumbnails(fieldMaker.thumbJobs(), thumbSettings_, progress, make);
            thumbs_ = run.thumbs;
            run.madeOf[0] = run.made;
            run.keptOf[0] = run.kept;
        }
        // {Vorschaubild-2x}: the same files at twice the edge, with a list of their own. The
        // files without a thumbnail are counted once.
        if (!run.cancelled && want2x_) {
            ThumbSettings twice = thumbSettings_;
            twice.size *= 2;
            const thumbs::Run run2x =
                thumbs::makeThumbnails(fieldMaker.thumbJobs(true), twice, progress, make);
            thumbs2x_ = run2x.thumbs;
            run.made += run2x.made;
            run.kept += run2x.kept;
            run.madeOf[1] = run2x.made;
            run.keptOf[1] = run2x.kept;
            run.cancelled = run2x.cancelled;
            run.taken.insert(run.taken.end(), run2x.taken.begin(), run2x.taken.end());
        }
        // {Webbild}: the photos at the web copies' edge, without metadata, in a folder and
        // with a list of their own; a photo smaller than that is copied at its own size.
        if (!run.cancelled && wantWeb_) {
            ThumbSettings web = thumbSettings_;
            web.size = thumbSettings_.webSize;
            std::vector<std::size_t> items;
            const std::vector<thumbs::Job> jobs = fieldMaker.webJobs(items);
            // No photo in the list: no folder is made for none.
            const thumbs::Run copies =
                jobs.empty() ? thumbs::Run{} : thumbs::makeThumbnails(jobs, web, progress, make);
            web_.assign(items.empty() ? 0 : items.back() + 1, thumbs::Thumb{});
            for (std::size_t k = 0; k < items.size() && k < copies.thumbs.size(); ++k)
                web_[items[k]] = copies.thumbs[k];
            run.made += copies.made;
            run.kept += copies.kept;
            run.madeOf[2] = copies.made;
            run.keptOf[2] = copies.kept;
            if (!wantThumbs_)
                run.missing += copies.missing;
            run.cancelled = copies.cancelled;
            run.taken.insert(run.taken.end(), copies.taken.begin(), copies.taken.end());
        }
        return run;
    }

    // Appends the template lines filled for item i, each followed by CR LF.
    // Long runs of lines without placeholders go to `big` (when given) as they stand.
    void appendItem(std::string& text, std::size_t i,
                    const std::function<void(std::string_view)>* big = nullptr) {
        list.valuesFor(i, home_, compiled.slots, values_, scratch_);
        if (compiled.fields || framePerPage_)
            fieldMaker.item(i, fields_);
        for (const auto& line : compiled.lines) {
            line.fill(text, values_, level_, oneFile_ && i > 0, &fields_, plainText_, "\r\n");
            line.appendAfter(text, big);
        }
    }

    // Per link, page i whole: header, the template filled for the item (in `text`),
    // footer.
    void makePage(std::string& page, std::string& text, std::size_t i) {
        text.clear();
        appendItem(text, i);
        if (!framePerPage_) {
            page.clear();
            frame.head.appendTo(page);
            frame.appendFilled(page, text);
            frame.foot.appendTo(page);
            return;
        }
        FieldValues& fv = fields_; // the item's words, the list's where the list has them
        for (const fields::Word w : {fields::Word::Count, fields::Word::Folder,
                                     fields::Word::TotalSize, fields::Word::TotalDuration}) {
            fv[w] = listFields_[w];
            fv.raw[static_cast<std::size_t>(w)].clear();
        }
        page.assign(frame.bom);
        frame.appendPart(page, compiled.head, fv, level_, plainText_);
        page += "\r\n";
        frame.appendFilled(page, text);
        frame.appendPart(page, compiled.foot, fv, level_, plainText_);
        page += "\r\n";
    }

    const Compiled compiled;
    const ListNames list;
    const FieldMaker fieldMaker;
    const Frame frame;

private:
    // The words header and footer give for the whole list, also per link.
    static constexpr fields::WordSet kListWords =
        fields::bit(fields::Word::Count) | fields::bit(fields::Word::Folder) |
        fields::bit(fields::Word::TotalSize) | fields::bit(fields::Word::TotalDuration);
    bool framePerPage_ = false;
    FieldValues listFields_;

    std::string_view home_;
    Escaping level_;
    bool oneFile_;
    bool plainText_;
    bool wantThumbs_;
    bool want2x_;
    bool wantWeb_;
    ThumbSettings thumbSettings_;
    Value values_[SlotCount];
    std::string scratch_[2 * SlotCount];
    FieldValues fields_;

    // {URL} and {Seiten-URL} need the address the output folder will have.
    static void checkBaseUrl(const Workspace& ws, fields::WordSet used) {
        if ((used & (fields::bit(fields::Word::Url) | fields::bit(fields::Word::PageUrl))) == 0)
            return;
        if (ws.settings.baseUrl.empty())
            throw IoError(EINVAL, {},
                          "Die Felder {URL} und {Seiten-URL} brauchen die Webadresse, die der "
                          "Ausgabeordner haben wird: bitte unter „Optionen > Basisadresse…“ "
                          "(--base-url, Projektzeile Basisadresse=) eintragen, etwa "
                          "https://www.example.com/podcast/");
        if (const std::string problem = weburl::baseProblem(ws.settings.baseUrl); !problem.empty())
            throw IoError(EINVAL, {}, problem + " („Optionen > Basisadresse…“, --base-url)");
    }

    static fields::WordSet usedWords(const Workspace& ws) {
        if (!ws.settings.fields)
            return 0;
        return fields::wordsIn(ws.header) | fields::wordsIn(ws.linkTemplate) |
               fields::wordsIn(ws.footer);
    }
};

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view lower) {
    if (at + lower.size() > s.size())
        return false;
    for (std::size_t k = 0; k < lower.size(); ++k) {
        char c = s[at + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != lower[k])
            return false;
    }
    return true;
}

std::size_t findNoCase(std::string_view s, std::string_view lower, std::size_t from = 0) {
    for (std::size_t i = from; i + lower.size() <= s.size(); ++i)
        if (startsWithNoCase(s, i, lower))
            return i;
    return std::string_view::npos;
}

} // namespace

void appendPageName(std::string& out, std::string_view name, PageNames style) {
    const PageParts page = pageParts(name, style);
    out += page.head;
    out += page.rest();
}

PageParts pageParts(std::string_view name, PageNames style) {
    const std::string_view full = name;
    if (style == PageNames::Stem) {
        // The extension of the last part only: "Vol. 2/README" keeps its dot.
        const std::size_t start = name.rfind('/') + 1; // 0 without a '/'
        const auto dot = name.rfind('.');
        if (dot != std::string_view::npos && dot > start)
            name = name.substr(0, dot);
    }
    const std::size_t start = name.rfind('/') + 1;
    constexpr std::string_view html = ".html";
    if (name.size() - start + html.size() <= kMaxPageName)
        return {name, html};
    // Too long for a file name: its start and a hash of the whole last part.
    const std::string_view whole = full.substr(full.rfind('/') + 1);
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const char c : whole) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    PageParts parts{};
    static constexpr char hex[] = "0123456789abcdef";
    parts.room[0] = '~';
    for (int k = 0; k < 8; ++k)
        parts.room[1 + k] = hex[(hash >> (28 - 4 * k)) & 0xF];
    std::memcpy(parts.room.data() + 9, html.data(), html.size());
    parts.roomSize = static_cast<std::uint8_t>(9 + html.size());
    std::size_t cut = start + kMaxPageName - parts.roomSize;
    // At a character's start, not inside its UTF-8 sequence.
    while (cut > start && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    parts.head = name.substr(0, cut);
    return parts;
}

namespace {

// head + rest of one page against those of another, byte by byte.
int compareJoined(std::string_view aHead, std::string_view aRest, std::string_view bHead,
                  std::string_view bRest) {
    const std::size_t m = std::min(aHead.size(), bHead.size());
    if (const int c = aHead.substr(0, m).compare(bHead.substr(0, m)); c != 0)
        return c;
    // One head is a start of the other: the rest byte by byte.
    const auto at = [](std::string_view head, std::string_view rest, std::size_t k) {
        return static_cast<unsigned char>(k < head.size() ? head[k] : rest[k - head.size()]);
    };
    const std::size_t aSize = aHead.size() + aRest.size(), bSize = bHead.size() + bRest.size();
    for (std::size_t k = m; k < aSize && k < bSize; ++k) {
        const unsigned char x = at(aHead, aRest, k), y = at(bHead, bRest, k);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return aSize < bSize ? -1 : aSize > bSize ? 1 : 0;
}

} // namespace

int compare(const PageParts& a, const PageParts& b) {
    return compareJoined(a.head, a.rest(), b.head, b.rest());
}

int PageTable::compare(std::size_t a, std::size_t b) const {
    const Key& x = keys_[a];
    const Key& y = keys_[b];
    return compareJoined(x.head, x.rest, y.head, y.rest);
}

std::string pageName(std::string_view name, PageNames style) {
    std::string page;
    appendPageName(page, name, style);
    return page;
}

std::string fillLine(std::string_view line, const LinkValues& v, const Switches& sw, Mode mode) {
    const Value values[SlotCount] = {
        {v.prevPage}, {v.nextPage}, {v.prevName}, {v.name}, {v.nextName}};
    std::string out;
    CompiledLine(line, sw, mode).fill(out, values, Escaping::None);
    return out;
}

std::string declaredCharset(std::string_view text) {
    // An XML page names it in its declaration: <?xml version="1.0" encoding="UTF-8"?>.
    if (text.starts_with("<?xml")) {
        const std::string_view declaration = text.substr(0, text.find("?>"));
        const std::size_t at = declaration.find("encoding");
        if (at != std::string_view::npos) {
            std::size_t from = declaration.find_first_of("\"'", at);
            const std::size_t to = from == std::string_view::npos
                                       ? std::string_view::npos
                                       : declaration.find(declaration[from], from + 1);
            if (to != std::string_view::npos) {
                ++from;
                std::string name(declaration.substr(from, to - from));
                for (char& c : name)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c + 32);
                return name;
            }
        }
    }
    for (auto tag = findNoCase(text, "<meta"); tag != std::string_view::npos;
         tag = findNoCase(text, "<meta", tag + 1)) {
        const auto end = text.find('>', tag);
        const std::string_view meta =
            text.substr(tag, end == std::string_view::npos ? std::string_view::npos : end - tag);
        for (auto at = findNoCase(meta, "charset"); at != std::string_view::npos;
             at = findNoCase(meta, "charset", at + 1)) {
            const auto isBlank = [&](std::size_t i) {
                return i < meta.size() &&
                       (meta[i] == ' ' || meta[i] == '\t' || meta[i] == '\r' || meta[i] == '\n');
            };
            auto after = at + 7;
            while (isBlank(after))
                ++after;
            if (after >= meta.size() || meta[after] != '=')
                continue;
            ++after;
            while (isBlank(after))
                ++after;
            if (after < meta.size() && (meta[after] == '"' || meta[after] == '\''))
                ++after;
            std::size_t stop = after;
            while (stop < meta.size() && meta[stop] != '"' && meta[stop] != '\'' &&
                   meta[stop] != ';' && meta[stop] != '/' && !isBlank(stop))
                ++stop;
            std::string name(meta.substr(after, stop - after));
            for (char& c : name)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + 32);
            return name;
        }
    }
    return {};
}

bool declaresCharset(std::string_view header) {
    return !declaredCharset(header).empty();
}

PageCharset pageCharset(const Workspace& ws) {
    PageCharset page;
    page.charset = ws.settings.charset;
    for (const std::string* text : {&ws.header, &ws.linkTemplate, &ws.footer}) {
        page.declared = declaredCharset(*text);
        if (!page.declared.empty())
            break;
    }
    if (page.declared.empty())
        return page;
    static constexpr std::string_view western[] = {
        "windows-1252", "cp1252",  "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1",
        "latin1",       "latin-1", "l1",       "us-ascii",   "ascii",     "cp819",
    };
    if (page.declared == "utf-8" || page.declared == "utf8")
        page.charset = Charset::Utf8;
    else if (std::ranges::find(western, page.declared) != std::end(western))
        page.charset = Charset::Windows1252;
    else
        throw IoError(EINVAL, {},
                      "Die Seite erklärt den Zeichensatz „" + page.declared +
                          "“, in dem Linkwerk nicht schreiben kann: nur UTF-8 oder "
                          "Windows-1252 (ISO-8859-1, US-ASCII). Bitte die Angabe im Kopf, in "
                          "der Vorlage oder im Ende ändern");
    page.overrides = page.charset != ws.settings.charset;
    return page;
}

std::string charsetNote(const PageCharset& page) {
    const auto word = [](Charset c) {
        return std::string(c == Charset::Utf8 ? "UTF-8" : "Windows-1252");
    };
    if (!page.overrides)
        return {};
    return "Geschrieben in " + word(page.charset) + ", wie die Seite selbst erklärt (" +
           page.declared + "), nicht in " +
           word(page.charset == Charset::Utf8 ? Charset::Windows1252 : Charset::Utf8) +
           " wie unter „Zeichensatz“ eingestellt";
}

std::string unescapedNamesWarning(const Workspace& ws, std::string_view remedy) {
    if (ws.settings.escaping != Escaping::None || !isMarkup(ws))
        return {};
    for (std::size_t i = 0; i < ws.files.size(); ++i) {
        const std::string_view name = ws.files.name(i);
        if (name.find_first_of("<>\"'&") != std::string_view::npos)
            return "Namen kodieren ist aus, und der Name „" + std::string(name) +
                   "“ enthält Zeichen, die der Browser als Markup liest (< > \" ' &); " +
                   std::string(remedy) + " setzt solche Namen sicher ein";
    }
    return {};
}

std::string leftOutText(const GenerateResult& result) {
    if (result.leftOut == 0)
        return {};
    std::string name = result.leftOutName;
    for (std::size_t k = 0; (k = name.find_first_of("\r\n", k)) != std::string::npos;)
        name.replace(k, 1, name[k] == '\r' ? "\\r" : "\\n");
    return std::to_string(result.leftOut) +
           " Datei(en) ausgelassen: ein Zeilenumbruch im Namen, den eine Liste ohne Tags nicht "
           "halten kann („" +
           name + "“" + (result.leftOut > 1 ? " und weitere" : "") + "); " +
           std::to_string(result.listed) + " Datei(en) in der Liste";
}

GenerateResult Generate(const Workspace& ws, const Progress& progress,
                        const ConfirmCollisions& confirm, bool touch) {
    if (!ws.state.FilesRead)
        return {GenerateOutcome::NotRead, 0};
    // A file this run writes is never listed in it (an output chosen after "Einlesen").
    if (const std::vector<std::size_t> own = ownOutputRows(ws); !own.empty()) {
        Workspace without = ws;
        without.files.remove(own);
        return Generate(without, progress, confirm, touch);
    }
    if (ws.mode == Mode::OneFile && ws.itemPages) {
        // The items' own pages first, per link into the folder of the one file, with the
        // same settings; the page of the list links them ({Seite}) and is their start.
        Workspace pages = ws;
        pages.itemPages.reset();
        pages.mode = Mode::PerLink;
        pages.header = ws.itemPages->header;
        pages.linkTemplate = ws.itemPages->linkTemplate;
        pages.footer = ws.itemPages->footer;
        const std::string target = paths::resolve(ws.currentDir, ws.state.OutputPath);
        // A folder named as the one file fails as the list's writer would, before the
        // first page of an item is written: a failed run leaves no pages behind.
        if (struct stat st{}; ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            throw IoError(EISDIR, target);
        pages.state.OutputPath = std::string(paths::folderPartWithSlash(target));
        pages.homeUrl = paths::fileName(target);
        const GenerateResult items = Generate(pages, progress, confirm, touch);
        if (items.outcome != GenerateOutcome::Done)
            return items;
        Workspace list = ws;
        list.itemPages.reset();
        GenerateResult r = Generate(list, progress, confirm, touch);
        r.itemPages = items.written;
        r.written += items.written;
        r.current += items.current;
        r.unreadable = std::max(r.unreadable, items.unreadable);
        r.gpsLinked = std::max(r.gpsLinked, items.gpsLinked);
        // The item pages' own thumbnails and web copies ({Webbild} on the photo's page).
        // Of one kind both asked for, the list found the same files the items had just
        // made: they count once, as the items counted them.
        for (std::size_t k = 0; k < items.thumbsMadeOf.size(); ++k)
            if (items.thumbsMadeOf[k] + items.thumbsKeptOf[k] > 0) {
                r.thumbsMade -= r.thumbsMadeOf[k];
                r.thumbsKept -= r.thumbsKeptOf[k];
            }
        r.thumbsMade += items.thumbsMade;
        r.thumbsKept += items.thumbsKept;
        for (const std::string& taken : items.thumbsTaken)
            if (std::find(r.thumbsTaken.begin(), r.thumbsTaken.end(), taken) == r.thumbsTaken.end())
                r.thumbsTaken.push_back(taken);
        return r;
    }
    if (ws.mode == Mode::OneFile) {
        if (confirm) {
            const std::vector<PageCollision> collisions = findOutputCollisions(ws);
            if (!collisions.empty() && !confirm(collisions))
                return {GenerateOutcome::Declined, 0};
        }
        return GenerateOneFile(ws, progress);
    }
    // Asked once: the check and the count of pages written both compare names as the
    // output folder's file system does.
    const bool foldCase = ignoresCase(outputFolder(ws, Mode::PerLink));
    if (confirm) {
        const std::vector<PageCollision> collisions = findPageCollisions(ws, foldCase);
        // A name the file system cannot hold is never written, whatever the answer:
        // the run stops before its first page.
        std::vector<PageCollision> tooLong;
        for (const auto& c : collisions)
            if (c.kind == PageCollision::TooLong)
                tooLong.push_back(c);
        if (!tooLong.empty())
            throw IoError(ENAMETOOLONG, outputFolder(ws, Mode::PerLink),
                          "Diese Seitennamen sind zu lang für das Dateisystem; nichts "
                          "geschrieben:\n" +
                              collisionLines(tooLong) + "Kürzere Dateinamen helfen");
        if (!collisions.empty() && !confirm(collisions))
            return {GenerateOutcome::Declined, 0};
    }
    return GeneratePerLink(ws, progress, touch, foldCase);
}

GenerateResult GenerateOneFile(const Workspace& ws, const Progress& progress) {
    TextWriter out(ws.state.OutputPath, ws.currentDir);
    return GenerateOneFile(ws, out, progress);
}

GenerateResult GenerateOneFile(const Workspace& ws, TextWriter& out, const Progress& progress,
                               std::string_view pageFolder) {
    if (std::optional<Workspace> listable = withoutUnlistable(ws)) {
        GenerateResult r = GenerateOneFile(*listable, out, progress, pageFolder);
        noteUnlistable(ws, r);
        return r;
    }
    media::Table media;
    if (!media::readForPages(ws, media, progress))
        return {GenerateOutcome::Cancelled, 0}; // nothing written yet
    PageMaker maker(ws, Mode::OneFile,
                    pageFolder.empty() ? outputFolder(ws, Mode::OneFile)
                                       : paths::withTrailingSlash(pageFolder),
                    media);
    const Frame& frame = maker.frame;
    const std::size_t n = ws.files.size();
    const thumbs::Run thumbs = maker.thumbnails(progress, true);
    if (thumbs.cancelled)
        return {GenerateOutcome::Cancelled, 0}; // the writer drops its temporary file

    progress.enter(Phase::Pages);
    frame.head.writeTo(out);
    std::string text, encoded;
    // The filled lines go out in chunks, encoded as a whole once filled.
    const auto flush = [&] {
        frame.writeFilled(out, text, encoded);
        text.clear();
    };
    // Template text of many lines without a placeholder is written from the template.
    const std::function<void(std::string_view)> big = [&](std::string_view lines) {
        flush();
        frame.writeFilled(out, lines, encoded);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, 0}; // the writer drops its temporary file
        maker.appendItem(text, i, &big);
        if (text.size() >= kChunk)
            flush();
    }
    flush();
    frame.foot.writeTo(out);
    out.commit();
    GenerateResult done{GenerateOutcome::Done, 1, 0, media.unreadable, thumbs.made, thumbs.kept,
                        thumbs.missing};
    done.thumbsTaken = thumbs.taken;
    done.thumbsMadeOf = thumbs.madeOf;
    done.thumbsKeptOf = thumbs.keptOf;
    done.gpsLinked = media.gpsLinked;
    return done;
}

GenerateResult GeneratePerLink(const Workspace& ws, const Progress& progress, bool touch,
                               std::optional<bool> foldCase) {
    if (std::optional<Workspace> listable = withoutUnlistable(ws)) {
        GenerateResult r = GeneratePerLink(*listable, progress, touch, foldCase);
        noteUnlistable(ws, r);
        return r;
    }
    const std::string folder = outputFolder(ws, Mode::PerLink);
    media::Table media;
    if (!media::readForPages(ws, media, progress))
        return {GenerateOutcome::Cancelled, 0};
    PageMaker maker(ws, Mode::PerLink, folder, media);
    const ListNames& list = maker.list;
    const std::size_t n = ws.files.size();

    // An item whose page an earlier item already wrote adds no page file to the count;
    // first[i] is the item that wrote it first.
    std::vector<std::uint32_t> first(n);
    {
        // Where the file system ignores case, Lied.html and lied.html are one file.
        const bool fold = foldCase ? *foldCase : ignoresCase(folder);
        std::vector<std::string> folded;
        if (fold)
            for (std::size_t i = 0; i < n; ++i)
                folded.push_back(foldedName(list.diskPage(i)));
        const PageTable table(fold ? 0 : n, [&](std::size_t i) { return list.diskPageParts(i); });
        const auto compared = [&](std::uint32_t a, std::uint32_t b) {
            return fold ? std::string_view(folded[a]).compare(folded[b]) : table.compare(a, b);
        };
        std::vector<std::uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            first[i] = order[i] = static_cast<std::uint32_t>(i);
        runSort(order, [&](std::uint32_t a, std::uint32_t b) { return compared(a, b) < 0; });
        for (std::size_t k = 1; k < order.size(); ++k)
            if (compared(order[k], order[k - 1]) == 0)
                first[order[k]] = first[order[k - 1]]; // the order is stable: the first comes first
    }

    GenerateResult result;
    result.unreadable = media.unreadable;
    if (n == 0)
        return result;
    const thumbs::Run thumbs = maker.thumbnails(progress, true);
    if (thumbs.cancelled)
        return {GenerateOutcome::Cancelled, 0};
    result.thumbsMade = thumbs.made;
    result.thumbsKept = thumbs.kept;
    result.thumbsMadeOf = thumbs.madeOf;
    result.thumbsKeptOf = thumbs.keptOf;
    result.withoutThumb = thumbs.missing;
    result.thumbsTaken = thumbs.taken;
    result.gpsLinked = media.gpsLinked;
    // Every page and folder below the output folder is reached from here, never through
    // a link.
    SafeFolder pages(folder);
    progress.enter(Phase::Pages);
    std::vector<bool> leftAlone(n, false);
    std::string text, page;
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, result.written, result.current, result.unreadable};
        maker.makePage(page, text, i);
        const PageWrite done = pages.write(list.diskPage(i), list.pageText(i), page, touch);
        const std::size_t f = first[i];
        if (f == i) {
            leftAlone[i] = done == PageWrite::Current;
            ++(leftAlone[i] ? result.current : result.written);
        } else if (leftAlone[f] && done == PageWrite::Written) {
            // Left alone first, written now: it counts as written.
            leftAlone[f] = false;
            --result.current;
            ++result.written;
        }
    }
    return result;
}

bool pagesOutsideListedFolder(const Workspace& ws, std::string_view pageFolder) {
    if (ws.files.withSubfolders() || ws.files.empty())
        return false;
    // Only the placeholders of names write bare names, and only as a link do they lead
    // nowhere: a template that reaches its files by {Pfad}, and shows names only as text
    // (a heading, alt, title), links right wherever the page lies. In a page that is no
    // HTML (a playlist) every name is a link.
    const unsigned names = (1u << PrevName) | (1u << Name) | (1u << NextName);
    const Compiled plain = compile(ws, ws.mode, Escaping::None);
    if ((plain.slots & names) == 0)
        return false;
    if (isMarkup(ws)) {
        std::optional<Compiled> placed;
        try {
            placed.emplace(compile(ws, ws.mode, Escaping::Needed));
        } catch (const IoError&) {
            // A template no value can be placed in safely: the run says so itself.
        }
        const auto asLink = [](const CompiledLine::Piece& piece) {
            if (piece.slot != PrevName && piece.slot != Name && piece.slot != NextName)
                return false;
            return std::any_of(
                std::begin(piece.context), std::end(piece.context), [](const html::Context& c) {
                    return c.kind != html::Kind::Text && c.kind != html::Kind::Comment &&
                           c.kind != html::Kind::Value;
                });
        };
        if (placed &&
            std::none_of(placed->lines.begin(), placed->lines.end(), [&](const CompiledLine& line) {
                return std::any_of(line.pieces.begin(), line.pieces.end(), asLink);
            }))
            return false;
    }
    const std::string out =
        pageFolder.empty() ? outputFolder(ws, ws.mode) : paths::withTrailingSlash(pageFolder);
    // Every name of the list lies in one folder without subfolders; the list may also be
    // a set of whole paths, whose folders are the items' own.
    const std::string read =
        paths::resolve(ws.currentDir, paths::folderPartWithSlash(ws.files.diskPath(0)));
    struct stat a {
    }, b{};
    const auto outFs = paths::native(out), readFs = paths::native(read.empty() ? "." : read);
    if (outFs && readFs && ::stat(outFs->c_str(), &a) == 0 && ::stat(readFs->c_str(), &b) == 0)
        return a.st_dev != b.st_dev || a.st_ino != b.st_ino;
    return paths::relativePath(out, paths::withTrailingSlash(read) + "x") != "x";
}

std::string outsideFolderHint(std::string_view remedy) {
    return "Hinweis: Die Ausgabe liegt nicht im eingelesenen Ordner; ihre Links nennen nur die "
           "Dateinamen und führen so ins Leere. Mit " +
           std::string(remedy) + " werden die Links relativ zur Seite geschrieben.";
}

std::string renderPage(const Workspace& ws, std::size_t item, std::size_t count, ListRows rows) {
    // The pieces GenerateOneFile and GeneratePerLink build their pages from, joined in
    // memory instead of a file.
    // The list holds only the items shown: only their files are read.
    media::Table media;
    media::readForPages(ws, media);
    PageMaker maker(ws, ws.mode, outputFolder(ws, ws.mode), media, rows);
    const std::size_t n = ws.files.size();
    maker.thumbnails({}, false); // as far as they are made already: nothing is read
    std::string text, page;
    if (ws.mode == Mode::PerLink && item < n) {
        maker.makePage(page, text, item);
        return page;
    }
    if (ws.mode == Mode::OneFile)
        for (std::size_t i = 0; i < std::min(count, n); ++i)
            maker.appendItem(text, i);
    page.clear();
    maker.frame.head.appendTo(page);
    maker.frame.appendFilled(page, text);
    maker.frame.foot.appendTo(page);
    return page;
}

} // namespace linkwerk
