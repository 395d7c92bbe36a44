// SPDX-License-Identifier: GPL-3.0-or-later
// Where in an HTML page a value lands, and the form it needs there.
//
// The generator copies template text to the page and inserts names at the placeholders.
// A name inserted as it stands can end an attribute value (a quote), start a tag ('<'),
// end a script string, or be read by the browser as a fragment, a query or a scheme
// inside a link. The scanner follows the template text as a browser does -- its HTML
// tokenizer, and inside scripts, event handlers and style sheets the JavaScript and CSS
// around the value -- so that each value is escaped for the place it lands in. The names
// themselves are never scanned: one pass finds each placeholder's context, one function
// gives a value the form its context needs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace linkwerk {

// "Optionen > Namen kodieren".
enum class Escaping {
    None,   // "Aus": names go in as they are
    Needed, // "Nötige Zeichen": only what would inject markup or break the link, and in
            // links every byte outside ASCII as %XX
    All,    // "Alle Zeichen": in links every byte outside A-Z a-z 0-9 - . _ ~ / as %XX
};

} // namespace linkwerk

namespace linkwerk::html {

// What a value is once the browser has taken off the HTML around it.
enum class Kind : std::uint8_t {
    Text,       // element content, <title>, <textarea>, other raw text
    Comment,    // an HTML comment, "<?...>", "<!DOCTYPE ...>"
    Value,      // an attribute value that is none of the below
    Url,        // a URL attribute (href, src, ...) or a <meta> tag's content
    Srcset,     // one URL of srcset's list
    JsCode,     // JavaScript outside strings and comments: inserted as a quoted string
    JsString,   // inside a JavaScript string or template literal
    JsComment,  // inside a JavaScript comment
    JsRegex,    // inside a JavaScript regular expression literal
    CssCode,    // CSS outside strings, comments and url(): inserted as a quoted string
    CssString,  // inside a CSS string
    CssUrl,     // inside an unquoted url(...)
    CssComment, // inside a CSS comment
    Csv,        // a page named *.csv: in a field the template leaves unquoted
    CsvQuoted,  // ... in a field the template quotes
    Stop,       // a place no name can be given safely: the run stops
};

// An attribute value around the value (srcdoc's HTML holds attributes of its own).
enum class Wrap : std::uint8_t { Quoted, Unquoted };

struct Context {
    Context() = default;
    Context(Kind k, std::string_view reason = {}) : kind(k), why(reason) {} // NOLINT

    Kind kind = Kind::Text;
    std::uint8_t wraps = 0;        // attribute values around the value, innermost first
    std::array<Wrap, 4> wrap = {}; // valid up to `wraps`
    std::string_view why;          // Stop: why, in German
    // What the template text after the value makes of it (ContextScanner::settle):
    bool emptyAsQuotes = false; // it alone makes an unquoted attribute value: empty, it is ""
    bool schemeGuard = false;   // at a URL's start, with a ':' after it: "./" goes before it
    bool fieldStart = false;    // Csv, CsvQuoted: it starts the field

    bool operator==(const Context&) const = default;
};

// The tokenizer state of an HTML page, starting in element content. Feed it the template
// text copied to the page, in order; context() says where a value inserted now would
// land; after each value call value(), which moves the state as any escaped value does
// (right after '=' a value starts an unquoted attribute value, nothing else).
class ContextScanner {
public:
    ContextScanner();
    ~ContextScanner();
    ContextScanner(const ContextScanner& other) = default;
    ContextScanner& operator=(const ContextScanner& other) = default;

    // A scanner for a page named *.csv: fields, separated by , ; tab or line ends, and
    // their double quotes.
    static ContextScanner csv();

    void feed(std::string_view utf8);
    void value();
    Context context() const;

    // Whether the value placed last waits for the template text after it to tell how it
    // stands: feed a copy what follows (values included) until it no longer waits, then
    // settle() the value's context with it. What is still open at the end counts as
    // the safe case (the line ends: an unquoted value alone; a URL, a scheme).
    bool waiting() const;
    ContextScanner ahead() const; // the copy to read on with: it waits for that value only
    void settle(Context& c) const;

    // The same state: values land alike from here on.
    bool operator==(const ContextScanner& other) const = default;

private:
    enum class State : std::uint8_t {
        Data,
        TagOpen,           // after '<'
        EndTagOpen,        // after "</"
        TagName,           // in the name of a start or end tag
        BeforeAttrName,    // inside a tag, between attributes
        AttrName,          // in an attribute name
        AfterAttrName,     // after an attribute name, before '=' or the next name
        BeforeAttrValue,   // after '='
        AttrValueDouble,   // in "value"
        AttrValueSingle,   // in 'value'
        AttrValueUnquoted, // in value
        AfterAttrValue,    // right after a closing quote
        SelfClosing,       // after '/' inside a tag
        MarkupDeclaration, // after "<!"
        CommentStart,      // after "<!-"
        Comment,           // after "<!--"
        BogusComment,      // "<?...>", "<!DOCTYPE ...>", "</ ...>": up to the next '>'
        Cdata,             // "<![CDATA[" in <svg> or <math>, up to "]]>"
        RawText,           // inside script, style, title, textarea, ...: up to its end tag
        PlainText,         // after <plaintext>: to the end of the page
    };
    // What an attribute's value holds.
    enum class Attr : std::uint8_t { Plain, Url, Srcset, Js, Css, Srcdoc };
    // JavaScript (in <script> and on... attributes) around the value. Slash: a '/' in code,
    // which the next character makes a comment, a regular expression or a division.
    enum class Js : std::uint8_t {
        Code,
        Single,
        Double,
        Template,
        Line,
        Block,
        Slash,
        Regex,
        RegexClass
    };
    // CSS (in <style> and style attributes) around the value.
    enum class Css : std::uint8_t { Code, Single, Double, UrlStart, Url, Comment };

    // The template text after a value, as far as it decides the value's form.
    enum class Watch : std::uint8_t { Off, Open, Yes, No };

    void step(char c);
    // One character in each state (step() picks the one for state_).
    void stepData(char c);
    void stepTagOpen(char c);
    void stepEndTagOpen(char c);
    void stepTagName(char c);
    void stepBeforeAttrName(char c);
    void stepAttrName(char c);
    void stepAfterAttrName(char c);
    void stepBeforeAttrValue(char c);
    void stepQuotedValue(char c); // AttrValueDouble, AttrValueSingle
    void stepUnquotedValue(char c);
    void stepAfterAttrValue(char c);
    void stepSelfClosing(char c);
    void stepMarkupDeclaration(char c);
    void stepCommentStart(char c);
    void stepComment(char c);
    void stepBogusComment(char c);
    void stepCdata(char c);
    void stepRawText(char c);
    void stepCsv(char c);
    void watchUrl(char c);        // a character of a URL value, as the page holds it
    void watchUrlDecoded(char c); // ... with its references decoded
    void endUrlValue();
    void endOfTag();
    void startAttrName(char c);
    void startValue();
    void valueChar(char c); // a decoded character of an attribute value
    void flushEntity();
    void stepJs(char c);
    void jsToken(char c); // a character of JavaScript code outside strings and comments
    void stepCss(char c);
    // One character in a JavaScript or CSS string: whether it ends it (its quote, not
    // escaped; with `lineEnds`, also a line break).
    bool endsString(char c, char quote, bool lineEnds);
    // One character in a /* */ comment: whether it ends it.
    bool endsBlockComment(char c);
    Context innerContext() const; // inside an attribute value, before its wrap

    // srcdoc's page, a scanner of its own: copied and compared with the one around it.
    class Inner {
    public:
        Inner() = default;
        ~Inner();
        Inner(const Inner& other);
        Inner& operator=(const Inner& other);
        bool operator==(const Inner& other) const;
        void open(std::uint8_t depth); // a fresh page, `depth` pages deep
        void reset() { page_.reset(); }
        ContextScanner* get() const { return page_.get(); }
        ContextScanner* operator->() const { return page_.get(); }
        explicit operator bool() const { return page_ != nullptr; }

    private:
        std::unique_ptr<ContextScanner> page_;
    };

    // What the value placed last waits for in the text after it (waiting(), settle()).
    // It tells that value's form, not where values land from here on: scanners that
    // differ only in it are the same state.
    struct Lookout {
        Watch alone = Watch::Off;  // the value alone in an unquoted value
        Watch scheme = Watch::Off; // ':' after a value at a URL's start
        std::string urlRef;        // a reference being read after such a value
        bool freshAlone = false;   // alone and scheme are the last value's
        bool freshScheme = false;
        bool ahead = false; // a copy reading on: its values open no watch
        bool operator==(const Lookout&) const { return true; }
    };

    static constexpr std::size_t nameCap = 16; // longer than every name the scanner tests

    State state_ = State::Data;
    Attr attr_ = Attr::Plain;
    Js js_ = Js::Code;
    Css css_ = Css::Code;
    bool endTag_ = false;            // the tag being read is an end tag
    bool selfClosing_ = false;       // "/>" closed the tag
    bool rawScript_ = false;         // the raw text is a <script>'s
    bool rawStyle_ = false;          // the raw text is a <style>'s
    bool foreignRaw_ = false;        // in <script> or <style> inside <svg> or <math>
    bool jsEscape_ = false;          // a backslash in a JavaScript or CSS string
    char jsPrev_ = 0;                // the previous character in JavaScript or CSS
    bool jsRegexNext_ = true;        // a '/' in JavaScript code starts a regular expression
    std::string jsWord_;             // the last identifier in JavaScript code, capped
    std::uint8_t commentDashes_ = 0; // dashes just seen in a comment ('!' after two counts;
                                     // 4: right after "<!--", 5: after "<!---")
    std::uint8_t foreign_ = 0;       // open <svg> and <math> elements
    std::uint8_t cdata_ = 0;         // of "<![CDATA[" and "]]>" matched so far
    std::string tagName_;            // lower case, at most nameCap characters
    std::string attrName_;           // lower case, at most nameCap characters
    std::string rawEnd_;             // "</name" that ends the current raw-text element
    std::size_t rawMatched_ = 0;     // how much of rawEnd_ the last characters matched
    std::string entity_;             // a character reference being read in a value
    std::string cssWord_;            // the last letters read in CSS code, for "url("
    Inner inner_;                    // srcdoc's page
    std::uint8_t depth_ = 0;         // srcdoc pages around this one
    bool urlBlank_ = false;          // the URL value holds only blanks so far
    Lookout look_;
    bool csv_ = false;       // a CSV page
    bool csvQuoted_ = false; // inside a quoted field
    bool csvClosed_ = false; // right after a quote that closed one
    bool csvStart_ = true;   // nothing in the field yet
    // A page that starts with "<?xml" is XML (a feed, a sitemap): there attributes named
    // url hold URLs too, as does the text of <loc>, and "<![CDATA[" opens a CDATA section.
    // Script and style stay what they are in XHTML too.
    bool xml_ = false;
    bool inLoc_ = false;       // XML: in the text of a <loc> element
    std::uint8_t xmlSeen_ = 0; // of "<?xml" matched at the start (6: the page is no XML)
};

// Whether `name` (lower case) is an attribute whose value is a URL in an XML page.
bool isXmlUrlAttribute(std::string_view name);

// `value` in the form context `c` needs at escaping level `level` (not None); `raw` is
// the value's bytes on disk where they differ from its UTF-8 (empty: they do not), which
// a link is made from. A Stop context gives the value unchanged: the caller stops first.
std::string escape(const Context& c, std::string_view utf8Value, Escaping level = Escaping::Needed,
                   std::string_view raw = {});

// Which places take a value as it stands, found in one look at its bytes (bit set: the
// place does not). A name inserted at several places, or into several items, is looked
// at once. 0 stands for "not yet known".
using Plainness = std::uint8_t;
Plainness plainness(std::string_view utf8Value);
// Whether a value of that plainness is ASCII.
inline bool isAscii(Plainness p) {
    return (p & 0x80) == 0;
}

// The plainness bits that keep a value from going in as it stands at `c` (0: a value
// there is always escaped). A value whose plainness shares none of them goes in as it is.
Plainness refusedAt(const Context& c, Escaping level);

// The same, appended to `out`: a name with nothing to escape costs one look at its bytes,
// none when `known` (plainness(utf8Value), or 0) is given.
void appendEscaped(std::string& out, const Context& c, std::string_view utf8Value,
                   Escaping level = Escaping::Needed, std::string_view raw = {},
                   Plainness known = 0);

// Every byte except A-Z a-z 0-9 - . _ ~ / as %XX (upper-case hex). Works on bytes, so
// that a name that is not valid UTF-8 still reaches its file.
std::string percentEncode(std::string_view bytes);

} // namespace linkwerk::html
