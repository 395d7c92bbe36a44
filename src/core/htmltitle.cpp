// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/htmltitle.h"

#include "core/codepage.h"

#include <cstdint>
#include <optional>

namespace linkwerk::media {

namespace {

// Digs a readable title out of the first bytes of an HTML page. htmlTitle() drives the work: it
// settles the encoding from a byte order mark or from what declared() finds, cuts out the bytes
// between the title tags, converts them to UTF-8 and hands them to clean(). UTF-16 with a mark is
// converted as a whole before the tag search, because the search compares single bytes. The
// helpers pass string views along, so the text behind them must outlive each step; nothing is kept
// between calls.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether text[at, ...) starts with `word` (lower case), ignoring ASCII case.
bool startsWith(std::string_view text, std::size_t at, std::string_view word) {
    // The first test guards the subtraction: with `at` past the end, the unsigned difference would
    // wrap to a huge number and the loop would read out of bounds.
    if (at > text.size() || text.size() - at < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (lower(text[at + k]) != word[k])
            return false;
    return true;
}

// The first place of `word` (lower case) from `from` on, ignoring ASCII case.
std::size_t find(std::string_view text, std::string_view word, std::size_t from = 0) {
    for (std::size_t at = from; at + word.size() <= text.size(); ++at)
        if (startsWith(text, at, word))
            return at;
    return std::string_view::npos;
}

// Unknown stands for a charset that was named but not recognised. A page that names none is an
// empty optional instead, and htmlTitle() treats the two differently: it guesses for the second,
// but accepts only ASCII for the first.
enum class Encoding { Unknown, Utf8, Windows1252, Utf16le, Utf16be };

Encoding encodingNamed(std::string_view name) {
    std::string n;
    for (const char c : name)
        n += lower(c);
    if (n == "utf-8" || n == "utf8" || n == "unicode-1-1-utf-8")
        return Encoding::Utf8;
    // Browsers read the Latin-1 names and ASCII as Windows-1252.
    for (const std::string_view latin :
         {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1",
          "l1", "us-ascii", "ascii", "ansi_x3.4-1968"})
        if (n == latin)
            return Encoding::Windows1252;
    if (n == "utf-16le" || n == "utf-16")
        return Encoding::Utf16le;
    if (n == "utf-16be")
        return Encoding::Utf16be;
    return Encoding::Unknown;
}

// The value after "charset=" or "encoding=" at `at`: quoted or up to a blank, ';' or '>'.
std::string_view valueAt(std::string_view text, std::size_t at) {
    while (at < text.size() && space(text[at]))
        ++at;
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        const std::size_t end = text.find(quote, at);
        // An unclosed quote yields an empty value, which encodingNamed() turns into Unknown.
        return end == std::string_view::npos ? std::string_view() : text.substr(at, end - at);
    }
    std::size_t end = at;
    // Quotes end an unquoted value too: in content="text/html; charset=utf-8" the quote was opened
    // long before the value, and its closing mark must not become part of the name. The slash does
    // the same for <meta charset=utf-8/>.
    while (end < text.size() && !space(text[end]) && text[end] != ';' && text[end] != '>' &&
           text[end] != '"' && text[end] != '\'' && text[end] != '/')
        ++end;
    return text.substr(at, end - at);
}

// The charset a page declares in its bytes, if any.
std::optional<Encoding> declared(std::string_view head) {
    if (startsWith(head, 0, "<?xml")) {
        const std::size_t end = head.find("?>");
        // The search stays inside the XML declaration, or covers all of `head` if "?>" is missing.
        // The view starts at offset 0, so `at` is valid in `head` as well; 9 is the length of
        // "encoding=". Without an encoding there, the <meta> tags are tried next.
        const std::size_t at = find(head.substr(0, end), "encoding=");
        if (at != std::string_view::npos)
            return encodingNamed(valueAt(head, at + 9));
    }
    for (std::size_t at = find(head, "<meta"); at != std::string_view::npos;
         at = find(head, "<meta", at + 5)) {
        const std::size_t end = head.find('>', at);
        const std::string_view tag =
            head.substr(at, end == std::string_view::npos ? end : end - at);
        const std::size_t charset = find(tag, "charset");
        if (charset == std::string_view::npos)
            continue;
        // Blanks may stand between "charset" and '='. Where no '=' follows, as in name="charset",
        // the loop moves on to the next <meta>. The first one with a value decides, even if its
        // name is unknown.
        std::size_t eq = charset + 7;
        while (eq < tag.size() && space(tag[eq]))
            ++eq;
        if (eq < tag.size() && tag[eq] == '=')
            return encodingNamed(valueAt(tag, eq + 1));
    }
    return std::nullopt;
}

// Converts byte pairs to UTF-8; an odd last byte is dropped.
std::string fromUtf16(std::string_view bytes, bool little) {
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = [&](std::size_t at) {
            // Without the unsigned cast, a byte from 0x80 up could be negative and spoil the
            // combined unit.
            const auto a = static_cast<unsigned char>(bytes[at]);
            const auto b = static_cast<unsigned char>(bytes[at + 1]);
            return static_cast<char32_t>(little ? a | b << 8 : b | a << 8);
        };
        char32_t cp = unit(i);
        // A high surrogate is joined with the next unit only if that unit is complete and a low
        // surrogate. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
        // skips the second half.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // What is still a surrogate here had no partner and has no valid UTF-8 form.
        if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        codepage::appendUtf8(out, cp);
    }
    return out;
}

// The named references a title is likely to hold; any other stays as written.
constexpr struct {
    std::string_view name;
    char32_t cp;
} kNamed[] = {
    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},      {"apos", '\''},
    {"nbsp", 0xA0},    {"auml", 0xE4},    {"ouml", 0xF6},    {"uuml", 0xFC},     {"Auml", 0xC4},
    {"Ouml", 0xD6},    {"Uuml", 0xDC},    {"szlig", 0xDF},   {"eacute", 0xE9},   {"egrave", 0xE8},
    {"agrave", 0xE0},  {"ccedil", 0xE7},  {"euro", 0x20AC},  {"copy", 0xA9},     {"reg", 0xAE},
    {"trade", 0x2122}, {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026}, {"bdquo", 0x201E},
    {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"laquo", 0xAB},   {"raquo", 0xBB},    {"middot", 0xB7},
    {"sect", 0xA7},    {"deg", 0xB0},
};

// The title's UTF-8 text with its references decoded and its blanks joined.
std::string clean(std::string_view text) {
    std::string out;
    bool blank = false;
    // A blank is only remembered and written before the next visible character, so leading and
    // trailing ones vanish and runs shrink to one: "  a \n b " becomes "a b". Decoded references
    // pass through here too, so &nbsp; counts as a blank.
    const auto put = [&](char32_t cp) {
        if (cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == 0xA0) {
            blank = true;
            return;
        }
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            return;
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        codepage::appendUtf8(out, cp);
    };
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            const std::size_t semi = text.find(';', i);
            // At most nine characters may stand between '&' and ';', so a lone '&' does not
            // swallow text up to some distant semicolon.
            if (semi != std::string_view::npos && semi - i <= 10) {
                const std::string_view ref = text.substr(i + 1, semi - i - 1);
                std::optional<char32_t> cp;
                if (ref.size() >= 2 && ref[0] == '#') {
                    const bool hex = ref[1] == 'x' || ref[1] == 'X';
                    std::uint32_t value = 0;
                    // At least one digit is required; "&#x;" stays as written.
                    bool ok = ref.size() > (hex ? 2u : 1u);
                    for (std::size_t k = hex ? 2 : 1; ok && k < ref.size(); ++k) {
                        const char c = lower(ref[k]);
                        const int digit = c >= '0' && c <= '9'          ? c - '0'
                                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                        : -1;
                        // The bound is checked before multiplying, so the value stays below
                        // 0x11000000 and cannot overflow 32 bits. "&#228;" runs through 2, 22, 228
                        // and gives U+00E4. A bad digit clears `ok`, and the value computed after
                        // it is not used.
                        ok = digit >= 0 && value < 0x110000;
                        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
                    }
                    if (ok)
                        cp = value == 0 || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)
                                 ? 0xFFFD
                                 : static_cast<char32_t>(value);
                    // The references of 0x80-0x9F mean Windows-1252's characters.
                    if (ok && value >= 0x80 && value < 0xA0)
                        cp = codepage::toUnicode(static_cast<unsigned char>(value));
                } else {
                    // Names are compared with their case, since &auml; and &Auml; are different
                    // letters.
                    for (const auto& named : kNamed)
                        if (ref == named.name)
                            cp = named.cp;
                }
                if (cp) {
                    put(*cp);
                    // Scanning resumes behind the semicolon, so decoded text is not decoded again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    i = semi + 1;
                    continue;
                }
            }
        }
        char32_t cp = 0;
        // A length of 0 marks an invalid byte; it becomes U+FFFD and the index moves on by one, so
        // the loop ends on any input.
        const std::size_t n = codepage::decodeUtf8(text, i, cp);
        put(n == 0 ? 0xFFFD : cp);
        i += n == 0 ? 1 : n;
    }
    return out;
}

} // namespace

std::string htmlTitle(std::string_view head) {
    head = head.substr(0, kHtmlHead);
    std::string decoded;
    std::optional<Encoding> encoding;
    if (head.starts_with(codepage::kBom)) {
        head.remove_prefix(codepage::kBom.size());
        encoding = Encoding::Utf8;
    } else if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
        // `decoded` is declared at function level because `head` points into it from here on. The
        // mark itself, FF FE for little endian, is left out of the conversion.
        decoded = fromUtf16(head.substr(2), head[0] == '\xFF');
        head = decoded;
        encoding = Encoding::Utf8;
    } else {
        encoding = declared(head);
        // A page that says UTF-16 in bytes that are not is read as ASCII-compatible.
        if (encoding == Encoding::Utf16le || encoding == Encoding::Utf16be)
            encoding = Encoding::Utf8;
    }

    // The first <title> outside a comment.
    std::size_t at = 0, start = std::string_view::npos;
    while (at < head.size()) {
        const std::size_t lt = head.find('<', at);
        if (lt == std::string_view::npos)
            return {};
        // Comments are skipped whole, so a <title> inside one is not taken; an unclosed comment
        // hides the rest of the page.
        if (head.compare(lt, 4, "<!--") == 0) {
            const std::size_t end = head.find("-->", lt + 4);
            if (end == std::string_view::npos)
                return {};
            at = end + 3;
            continue;
        }
        // The character after the name is checked so that a longer tag such as <titlebar> does not
        // match.
        if (startsWith(head, lt, "<title") &&
            (lt + 6 == head.size() || head[lt + 6] == '>' || space(head[lt + 6]))) {
            const std::size_t gt = head.find('>', lt);
            if (gt == std::string_view::npos)
                return {};
            start = gt + 1;
            break;
        }
        at = lt + 1;
    }
    if (start == std::string_view::npos)
        return {};
    // A title whose end tag is missing, or lies beyond the kHtmlHead cut, counts as none.
    const std::size_t end = find(head, "</title", start);
    if (end == std::string_view::npos)
        return {};
    const std::string_view raw = head.substr(start, end - start);

    std::string utf8;
    // Only the title's own bytes are tested, so invalid bytes elsewhere in the page do not affect
    // the choice.
    if (!encoding)
        encoding = codepage::isValidUtf8(raw) ? Encoding::Utf8 : Encoding::Windows1252;
    switch (*encoding) {
    case Encoding::Utf8:
        utf8 = raw; // bytes that are not UTF-8 become U+FFFD in clean()
        break;
    case Encoding::Windows1252:
        utf8 = codepage::fromWindows1252(raw);
        break;
    // Only Unknown arrives here, as both UTF-16 values were replaced above. An ASCII title is
    // kept; other bytes could not be converted reliably.
    default:
        if (!codepage::isAscii(raw))
            return {};
        utf8 = raw;
    }
    return clean(utf8);
}

} // namespace linkwerk::media
