// SPDX-License-Identifier: GPL-3.0-or-later
// The form a value needs in each context the scanner finds: HTML references, %XX in
// links, JavaScript and CSS escapes, CSV quoting.
#include "core/htmlcontext.h"

#include "core/htmlchars.h"

#include <array>
#include <cstring>

namespace linkwerk::html {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendPercent(std::string& out, unsigned char b) {
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
}

// & < > " ' as references; in an unquoted value also what would end it; in a comment
// also '-' and '!', so that no name ends the comment ("-->", "--!>").
void appendHtml(std::string& out, std::string_view s, bool unquoted, bool comment = false) {
    for (char ch : s) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            if ((unquoted && (isSpace(ch) || ch == '=' || ch == '`')) ||
                (comment && (ch == '-' || ch == '!'))) {
                out += "&#";
                out += std::to_string(static_cast<int>(ch));
                out += ';';
            } else {
                out += ch;
            }
        }
    }
}

// Whether the space at bytes[i] is one a browser or a server would not keep in a link:
// in a run of spaces that starts or ends the value or touches a '/' (a browser strips
// them at the ends of a link; at a folder's edge they are easily lost, too).
bool edgeSpace(std::string_view bytes, std::size_t i) {
    const std::size_t before = bytes.find_last_not_of(' ', i);
    const std::size_t after = bytes.find_first_not_of(' ', i);
    return before == std::string_view::npos || after == std::string_view::npos ||
           bytes[before] == '/' || bytes[after] == '/';
}

// A link at "Nötige Zeichen": what would end the link early, make it a fragment, a
// query or a scheme, or not reach the bytes on disk, as %XX; plus the bytes of `extra`.
// Every byte outside ASCII is %XX too, UTF-8 by its bytes as any other: a server reads
// the link alike whatever charset it gives the page.
std::string urlNeeded(std::string_view bytes, std::string_view extra) {
    std::string out;
    out.reserve(bytes.size() + 8);
    bool beforeSlash = true;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '/')
            beforeSlash = false;
        if (b < 0x20 || b >= 0x7F || ch == '%' || ch == '#' || ch == '?' || ch == '\\' ||
            (ch == ':' && beforeSlash) || extra.find(ch) != std::string_view::npos ||
            (ch == ' ' && edgeSpace(bytes, i)))
            appendPercent(out, b);
        else
            out += ch;
    }
    return out;
}

// A CSV field: quotes doubled, the whole value in quotes where the template leaves the
// field unquoted and the value holds a quote, a separator or a line break; at the
// field's start a value a spreadsheet would take for a formula (= + - @, tab, CR) gets
// a ' before it.
std::string csvField(const Context& c, std::string_view value) {
    const bool formula = c.fieldStart && !value.empty() &&
                         std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
    const bool quote = c.kind == Kind::Csv &&
                       (formula || value.find_first_of("\",;\t\r\n") != std::string_view::npos);
    std::string out;
    out.reserve(value.size() + 4);
    if (quote)
        out += '"';
    if (formula)
        out += '\'';
    for (const char ch : value) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    if (quote)
        out += '"';
    return out;
}

// Inside a JavaScript string, template literal or comment: every ASCII character but
// letters, digits, space and "_.-," as \xHH, and the two line separators JavaScript ends
// lines at as \u2028, \u2029. Nothing left can end the string, the comment or the
// <script>, or be read as markup in an attribute. In a regular expression ('regex') '.'
// and '-' too, so that the value matches itself.
std::string jsEscaped(std::string_view s, bool regex = false) {
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80) {
            if (b == 0xE2 && i + 2 < s.size() && s[i + 1] == '\x80' &&
                (s[i + 2] == '\xA8' || s[i + 2] == '\xA9')) {
                out += s[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out += ch;
            }
        } else if (isAlnum(ch) || ch == ' ' || ch == '_' || ch == ',' ||
                   (!regex && (ch == '.' || ch == '-'))) {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

// Inside a CSS string or comment: every ASCII character but letters, digits, space and
// "_.-," as a hex escape ("\2a "), so that no quote, newline, "*/" or "</style" remains.
std::string cssEscaped(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 8);
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 || isAlnum(ch) || ch == ' ' || ch == '_' || ch == '.' || ch == '-' ||
            ch == ',') {
            out += ch;
        } else {
            out += '\\';
            if (b >= 0x10)
                out += kHex[b >> 4];
            out += kHex[b & 0x0F];
            out += ' ';
        }
    }
    return out;
}

} // namespace

std::string escape(const Context& c, std::string_view utf8Value, Escaping level,
                   std::string_view raw) {
    const std::string_view bytes = raw.empty() ? utf8Value : raw;
    const auto link = [&](std::string_view extra) {
        return level == Escaping::All ? percentEncode(bytes) : urlNeeded(bytes, extra);
    };
    std::string s;
    switch (c.kind) {
    case Kind::Text:
        appendHtml(s, utf8Value, false);
        break;
    case Kind::Comment:
        appendHtml(s, utf8Value, false, true);
        break;
    case Kind::Value:
        s = utf8Value;
        break;
    case Kind::Url:
        s = link({});
        break;
    case Kind::Srcset:
        s = link(" ,\t\n\f\r");
        break;
    case Kind::CssUrl:
        s = link(" \t\n\f\r()'\"\\<>&");
        break;
    case Kind::JsCode:
        s.assign(1, '"');
        s += jsEscaped(utf8Value);
        s += '"';
        break;
    case Kind::JsString:
    case Kind::JsComment:
        s = jsEscaped(utf8Value);
        break;
    case Kind::JsRegex:
        // Matched as it stands; empty, "//" would start a comment.
        s = utf8Value.empty() ? "(?:)" : jsEscaped(utf8Value, true);
        break;
    case Kind::CssCode:
        s.assign(1, '"');
        s += cssEscaped(utf8Value);
        s += '"';
        break;
    case Kind::CssString:
    case Kind::CssComment:
        s = cssEscaped(utf8Value);
        break;
    case Kind::Csv:
    case Kind::CsvQuoted:
        return csvField(c, utf8Value);
    case Kind::Stop:
        return std::string(utf8Value);
    }
    // A value alone in an unquoted attribute value, empty, would leave the attribute
    // without one: the next attribute would be read as its value.
    std::uint8_t from = 0;
    if (c.emptyAsQuotes && utf8Value.empty() && c.wraps > 0 && c.wrap[0] == Wrap::Unquoted) {
        s = "\"\"";
        from = 1;
    }
    // A value the template follows with ':' would be a scheme: "./" keeps it a path.
    if (c.schemeGuard && c.kind == Kind::Url && !utf8Value.empty() && utf8Value.front() != '/')
        s.insert(0, "./");
    // Then as the attribute values around it need, from the innermost out.
    for (std::uint8_t i = from; i < c.wraps; ++i) {
        std::string wrapped;
        wrapped.reserve(s.size() + 8);
        appendHtml(wrapped, s, c.wrap[i] == Wrap::Unquoted);
        s = std::move(wrapped);
    }
    return s;
}

namespace {

// What a value holds that a place does not take as it stands: one bit per kind of place.
enum : Plainness {
    Known = 1,       // the other bits are worked out
    NotText = 2,     // markup characters
    NotUnquoted = 4, // ... or what ends an unquoted attribute value
    NotComment = 8,  // ... or what ends a comment
    NotUrl = 16,     // what ends, cuts or gives a scheme to a link
    NotSrcset = 32,  // ... or what ends a srcset candidate
    UrlSpace = 64,   // a space that starts or ends it or touches a '/': a link escapes it
    NotAscii = 128,  // a byte from 0x80 up (see isAscii)
};

// Per byte, the places that do not take it: most names need nothing, and one look per
// byte in a table finds that out for every place at once.
struct PlainBytes {
    std::array<Plainness, 256> refused{};

    PlainBytes() {
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            const bool markup = c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
            const bool text = !markup;
            const bool unquoted = text && !isSpace(c) && c != '=' && c != '`';
            const bool comment = text && c != '-' && c != '!';
            // Links at "Nötige Zeichen": printable ASCII but what ends, cuts or gives a
            // scheme to a link; bytes outside ASCII are escaped (NotAscii).
            const bool url = b >= 0x80 || (b >= 0x20 && b < 0x7F && text && c != '%' && c != '#' &&
                                           c != '?' && c != '\\' && c != ':');
            const bool srcset = url && c != ' ' && c != ',';
            refused[b] = static_cast<Plainness>(
                (text ? 0 : NotText) | (unquoted ? 0 : NotUnquoted) | (comment ? 0 : NotComment) |
                (url ? 0 : NotUrl) | (srcset ? 0 : NotSrcset) | (b < 0x80 ? 0 : NotAscii));
        }
    }
};

const PlainBytes plainBytes;

// Whether a value holds a space that edgeSpace escapes in a link.
bool hasEdgeSpace(std::string_view s) {
    if (s.empty())
        return false;
    if (s.front() == ' ' || s.back() == ' ')
        return true;
    for (std::size_t k = s.find('/'); k != std::string_view::npos; k = s.find('/', k + 1))
        if ((k > 0 && s[k - 1] == ' ') || (k + 1 < s.size() && s[k + 1] == ' '))
            return true;
    return false;
}

} // namespace

Plainness plainness(std::string_view utf8Value) {
    const auto& table = plainBytes.refused;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8Value.data());
    const std::size_t n = utf8Value.size();
    unsigned refused = Known, more = 0;
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) { // two chains, four bytes a round
        refused |= table[bytes[k]] | table[bytes[k + 1]];
        more |= table[bytes[k + 2]] | table[bytes[k + 3]];
    }
    for (; k < n; ++k)
        refused |= table[bytes[k]];
    refused |= more;
    // A space or a comma: a space at an edge is escaped in a link.
    if ((refused & NotSrcset) != 0 && hasEdgeSpace(utf8Value))
        refused |= UrlSpace;
    return static_cast<Plainness>(refused);
}

Plainness refusedAt(const Context& c, Escaping level) {
    unsigned refusing = 0;
    if (c.emptyAsQuotes || c.schemeGuard)
        return 0; // the value's form depends on more than its bytes
    const bool unquoted = c.wraps > 0 && c.wrap[0] == Wrap::Unquoted;
    if (c.wraps <= 1) {
        switch (c.kind) {
        case Kind::Text: // in srcdoc's page a text may stand in an unquoted value
        case Kind::Value:
            refusing = unquoted ? NotUnquoted : NotText;
            break;
        case Kind::Comment:
            refusing = unquoted ? 0 : NotComment;
            break;
        case Kind::Url:
            if (level == Escaping::Needed)
                refusing = (unquoted ? NotUrl | NotUnquoted : NotUrl) | NotAscii | UrlSpace;
            break;
        case Kind::Srcset:
            if (level == Escaping::Needed)
                // a comma ends the candidate, quoted or not
                refusing = NotSrcset | (unquoted ? NotUnquoted : 0) | NotAscii;
            break;
        default:
            break;
        }
    }
    return static_cast<Plainness>(refusing);
}

namespace {

// A link at "Nötige Zeichen" in a quoted or an unquoted attribute value, or in none,
// appended in one pass: urlNeeded's %XX, then for the value around it the references
// appendHtml gives (what urlNeeded leaves). The same bytes as escape() makes, without a
// string between.
struct UrlBytes {
    enum : std::uint8_t { Keep, Percent, Colon, Slash, Space, Markup, Unquoted };
    std::array<std::uint8_t, 256> kind{};
    UrlBytes() {
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            std::uint8_t k = Keep;
            if (b < 0x20 || b >= 0x7F || c == '%' || c == '#' || c == '?' || c == '\\')
                k = Percent;
            else if (c == ':')
                k = Colon;
            else if (c == '/')
                k = Slash;
            else if (c == ' ')
                k = Space;
            else if (c == '&' || c == '<' || c == '>' || c == '"' || c == '\'')
                k = Markup;
            else if (c == '=' || c == '`')
                k = Unquoted;
            kind[static_cast<std::size_t>(b)] = k;
        }
    }
};
const UrlBytes urlBytes;

// Url context only (no extra bytes): whether appendUrl can take it.
bool linkInOnePass(const Context& c, Escaping level) {
    return level == Escaping::Needed && c.kind == Kind::Url && c.wraps <= 1;
}

// Writes the link's bytes to `to`, which has room for six bytes per byte ("&quot;"), and
// returns where they end.
char* writeUrl(char* to, const Context& c, std::string_view bytes) {
    const bool wrapped = c.wraps == 1, unquoted = wrapped && c.wrap[0] == Wrap::Unquoted;
    const auto& kind = urlBytes.kind;
    bool beforeSlash = true;
    const auto put = [&to](std::string_view s) {
        std::memcpy(to, s.data(), s.size());
        to += s.size();
    };
    const auto percent = [&to](unsigned char b) {
        to[0] = '%';
        to[1] = kHex[b >> 4];
        to[2] = kHex[b & 0x0F];
        to += 3;
    };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Most bytes go in as they are: a run of them at once (names are short).
        while (i < n && kind[data[i]] == UrlBytes::Keep)
            *to++ = static_cast<char>(data[i++]);
        if (i == n)
            break;
        const char ch = bytes[i];
        const auto b = data[i];
        switch (kind[b]) {
        case UrlBytes::Percent:
            percent(b);
            break;
        case UrlBytes::Colon:
            if (beforeSlash)
                percent(b);
            else
                *to++ = ch;
            break;
        case UrlBytes::Slash:
            beforeSlash = false;
            *to++ = ch;
            break;
        case UrlBytes::Space:
            if (edgeSpace(bytes, i))
                percent(b);
            else if (unquoted)
                put("&#32;");
            else
                *to++ = ch;
            break;
        case UrlBytes::Markup:
        case UrlBytes::Unquoted:
            if (!wrapped)
                *to++ = ch;
            else if (ch == '&')
                put("&amp;");
            else if (ch == '<')
                put("&lt;");
            else if (ch == '>')
                put("&gt;");
            else if (ch == '"')
                put("&quot;");
            else if (ch == '\'')
                put("&#39;");
            else if (unquoted)
                put(ch == '=' ? "&#61;" : "&#96;");
            else
                *to++ = ch;
            break;
        default:
            *to++ = ch;
        }
    }
    return to;
}

void appendUrl(std::string& out, const Context& c, std::string_view bytes) {
    constexpr std::size_t kShort = 256; // a name's bytes: written on the stack first
    if (bytes.size() <= kShort) {
        char room[kShort * 6];
        const char* end = writeUrl(room, c, bytes);
        out.append(room, static_cast<std::size_t>(end - room));
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + bytes.size() * 6);
    char* end = writeUrl(out.data() + at, c, bytes);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

} // namespace

void appendEscaped(std::string& out, const Context& c, std::string_view utf8Value, Escaping level,
                   std::string_view raw, Plainness known) {
    // the bits that keep the value from going in as it stands
    const unsigned refusing = raw.empty() ? refusedAt(c, level) : 0u;
    if (refusing != 0) {
        const Plainness p = known != 0 ? known : plainness(utf8Value);
        if ((p & refusing) == 0) {
            out += utf8Value;
            return;
        }
    }
    if (linkInOnePass(c, level)) {
        appendUrl(out, c, raw.empty() ? utf8Value : raw);
        return;
    }
    out += escape(c, utf8Value, level, raw);
}

std::string percentEncode(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                          (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~' ||
                          b == '/';
        if (keep)
            out += ch;
        else
            appendPercent(out, b);
    }
    return out;
}

} // namespace linkwerk::html
