// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/htmlcontext.h"

#include "core/codepage.h"
#include "core/htmlchars.h"

#include <algorithm>
#include <iterator>

namespace linkwerk::html {

namespace {

constexpr std::uint8_t kMaxDepth = 3; // srcdoc pages inside srcdoc pages

constexpr std::string_view kWhyName = "steht, wo ein Tag- oder Attributname gelesen wird";
constexpr std::string_view kWhyCdata = "steht in einem CDATA-Abschnitt";
constexpr std::string_view kWhyForeign =
    "steht in <script> oder <style> innerhalb von <svg> oder <math>";
constexpr std::string_view kWhyEndTag = "steht in einem begonnenen End-Tag";
constexpr std::string_view kWhyReference = "steht in einer begonnenen Zeichenreferenz";
constexpr std::string_view kWhyDeep = "steht in zu tief geschachtelten srcdoc-Seiten";

// Attributes whose value is a URL.
bool isUrlAttribute(std::string_view name) {
    static constexpr std::string_view names[] = {
        "action", "archive",    "background", "cite", "classid",  "codebase",   "data",
        "dynsrc", "formaction", "href",       "icon", "longdesc", "lowsrc",     "manifest",
        "ping",   "poster",     "profile",    "src",  "usemap",   "xlink:href",
    };
    return std::ranges::find(names, name) != std::end(names);
}

} // namespace

bool isXmlUrlAttribute(std::string_view name) {
    return name == "url" || name == "href" || name == "src";
}

namespace {

// Elements whose contents are raw text or escapable raw text: no tags inside, only their
// own end tag ends them.
bool isRawTextElement(std::string_view name) {
    static constexpr std::string_view names[] = {
        "iframe", "noembed", "noframes", "noscript", "script", "style", "textarea", "title", "xmp",
    };
    return std::ranges::find(names, name) != std::end(names);
}

bool isForeignRoot(std::string_view name) {
    return name == "svg" || name == "math";
}

void appendCapped(std::string& s, char c, std::size_t cap) {
    if (s.size() <= cap) // one past the cap marks a name too long to be any we test
        s += lower(c);
}

// What a character reference ("&amp;", "&#39;", "&#x27;") stands for; empty for one this
// scanner does not know, which then stays as written. `ref` holds '&' up to the ';'.
std::string decodeReference(std::string_view ref) {
    static constexpr std::pair<std::string_view, std::string_view> named[] = {
        {"&amp", "&"},   {"&lt", "<"},       {"&gt", ">"},   {"&quot", "\""}, {"&apos", "'"},
        {"&sol", "/"},   {"&bsol", "\\"},    {"&lpar", "("}, {"&rpar", ")"},  {"&colon", ":"},
        {"&grave", "`"}, {"&newline", "\n"}, {"&tab", "\t"}, {"&ast", "*"},
    };
    for (const auto& [name, text] : named) {
        if (ref.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < ref.size(); ++i)
            same = same && lower(ref[i]) == name[i];
        if (same)
            return std::string(text);
    }
    if (ref.size() < 3 || ref[1] != '#')
        return {};
    const bool hex = lower(ref[2]) == 'x';
    unsigned long cp = 0;
    std::size_t digits = 0;
    for (std::size_t i = hex ? 3 : 2; i < ref.size(); ++i, ++digits) {
        const char c = lower(ref[i]);
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        if (d < 0)
            return {};
        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
        if (cp > 0x10FFFF)
            return {};
    }
    if (digits == 0)
        return {};
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    std::string out;
    codepage::appendUtf8(out, static_cast<char32_t>(cp));
    return out;
}

} // namespace

ContextScanner::ContextScanner() = default;
ContextScanner::~ContextScanner() = default;

ContextScanner::Inner::~Inner() = default;

ContextScanner::Inner::Inner(const Inner& other)
    : page_(other.page_ ? std::make_unique<ContextScanner>(*other.page_) : nullptr) {}

ContextScanner::Inner& ContextScanner::Inner::operator=(const Inner& other) {
    if (this != &other)
        page_ = other.page_ ? std::make_unique<ContextScanner>(*other.page_) : nullptr;
    return *this;
}

bool ContextScanner::Inner::operator==(const Inner& other) const {
    return page_ == nullptr ? other.page_ == nullptr
                            : other.page_ != nullptr && *page_ == *other.page_;
}

void ContextScanner::Inner::open(std::uint8_t depth) {
    page_ = std::make_unique<ContextScanner>();
    page_->depth_ = depth;
}

ContextScanner ContextScanner::csv() {
    ContextScanner scanner;
    scanner.csv_ = true;
    return scanner;
}

bool ContextScanner::waiting() const {
    if (inner_ && attr_ == Attr::Srcdoc && inner_->waiting())
        return true;
    return (look_.freshAlone && look_.alone == Watch::Open) ||
           (look_.freshScheme && look_.scheme == Watch::Open);
}

ContextScanner ContextScanner::ahead() const {
    ContextScanner copy = *this;
    for (ContextScanner* s = &copy; s != nullptr; s = s->inner_.get())
        s->look_.ahead = true;
    return copy;
}

void ContextScanner::settle(Context& c) const {
    if (inner_ && attr_ == Attr::Srcdoc)
        inner_->settle(c);
    if (look_.freshAlone && look_.alone != Watch::No)
        c.emptyAsQuotes = true;
    if (look_.freshScheme && look_.scheme != Watch::No)
        c.schemeGuard = true;
}

// CSV: a quote opens a field's quotes only at its start; inside, a doubled one stands
// for itself; a separator or a line end outside quotes starts the next field.
void ContextScanner::stepCsv(char c) {
    if (csvQuoted_) {
        if (c == '"') {
            csvQuoted_ = false;
            csvClosed_ = true;
        }
        csvStart_ = false;
        return;
    }
    if (c == '"' && (csvStart_ || csvClosed_)) {
        csvQuoted_ = true; // a field's opening quote, or the second of a doubled one
        csvClosed_ = false;
        return;
    }
    csvClosed_ = false;
    csvStart_ = c == ',' || c == ';' || c == '\t' || c == '\n' || c == '\r';
}

// After a value at the start of a URL: a ':' before any '/', '?' or '#' would make the
// value a scheme ("javascript" + ":alert(1)"). References count as what they stand for;
// tabs and line breaks, which a URL loses, do not count at all.
void ContextScanner::watchUrl(char c) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
        urlBlank_ = false;
    if (look_.scheme != Watch::Open)
        return;
    if (!look_.urlRef.empty()) {
        // "&name", "&#58", "&#x3A": a numeric one ends at its first non-digit.
        const bool numeric = look_.urlRef.size() > 1 && look_.urlRef[1] == '#';
        const bool hex = numeric && look_.urlRef.size() > 2 && lower(look_.urlRef[2]) == 'x';
        const bool digit =
            (c >= '0' && c <= '9') || (hex && ((lower(c) >= 'a' && lower(c) <= 'f')));
        const bool more = look_.urlRef.size() == 1              ? isAlnum(c) || c == '#'
                          : numeric && look_.urlRef.size() == 2 ? digit || lower(c) == 'x'
                          : numeric                             ? digit
                                                                : isAlnum(c);
        if (more && look_.urlRef.size() < 12) {
            look_.urlRef += c;
            return;
        }
        const std::string ref = std::move(look_.urlRef);
        look_.urlRef.clear();
        // "&#58" needs no ';'; a name that is no reference stands for itself.
        const std::string text = decodeReference(ref);
        for (const char d : text.empty() ? ref : text)
            watchUrlDecoded(d);
        if (c == ';' && !text.empty())
            return;
    }
    if (c == '&') {
        look_.urlRef.assign(1, '&');
        return;
    }
    watchUrlDecoded(c);
}

void ContextScanner::watchUrlDecoded(char c) {
    if (look_.scheme != Watch::Open)
        return;
    if (c == ':')
        look_.scheme = Watch::Yes;
    else if (c == '/' || c == '?' || c == '#')
        look_.scheme = Watch::No;
}

void ContextScanner::endUrlValue() {
    if (look_.scheme == Watch::Open && !look_.urlRef.empty()) {
        const std::string text = decodeReference(look_.urlRef);
        for (const char d : text)
            watchUrlDecoded(d);
    }
    look_.urlRef.clear();
    if (look_.scheme == Watch::Open)
        look_.scheme = Watch::No;
    urlBlank_ = false;
}

void ContextScanner::feed(std::string_view utf8) {
    for (char c : utf8)
        step(c);
}

void ContextScanner::value() {
    if (csv_) {
        csvStart_ = false;
        csvClosed_ = false;
        return;
    }
    // What the text after the last value decided belongs to that value.
    if (!look_.ahead)
        look_.freshAlone = look_.freshScheme = false;
    // A value right after another is not alone in its attribute value.
    if (look_.alone == Watch::Open)
        look_.alone = Watch::No;
    // At a URL's start, what follows may give the value a scheme.
    const bool urlValue = state_ == State::BeforeAttrValue || state_ == State::AttrValueDouble ||
                          state_ == State::AttrValueSingle || state_ == State::AttrValueUnquoted;
    if (!look_.ahead && urlValue && attr_ == Attr::Url && urlBlank_) {
        look_.scheme = Watch::Open;
        look_.freshScheme = true;
        look_.urlRef.clear();
    }
    urlBlank_ = false;
    // An escaped value holds none of the characters that move the states below; being
    // there at all, it still ends what its first character would: "<!-" becomes a bogus
    // comment, dashes or a slash just seen no longer pair with what follows.
    switch (state_) {
    case State::BeforeAttrValue:
        // The value starts an unquoted attribute value, which is fresh inside; whether
        // it stands alone there, the next character tells.
        state_ = State::AttrValueUnquoted;
        if (!look_.ahead) {
            look_.alone = Watch::Open;
            look_.freshAlone = true;
        }
        return;
    case State::CommentStart:
        state_ = State::BogusComment;
        return;
    case State::Comment:
        commentDashes_ = 0;
        return;
    default:
        break;
    }
    const bool inValue = state_ == State::AttrValueDouble || state_ == State::AttrValueSingle ||
                         state_ == State::AttrValueUnquoted;
    if (inValue && attr_ == Attr::Srcdoc && inner_) {
        inner_->value();
        return;
    }
    const bool js = (inValue && attr_ == Attr::Js) || (state_ == State::RawText && rawScript_);
    const bool css = (inValue && attr_ == Attr::Css) || (state_ == State::RawText && rawStyle_);
    if (!js && !css)
        return;
    jsEscape_ = false;
    if (js && js_ == Js::Slash) // after a '/' the value is a regular expression or a divisor
        js_ = jsRegexNext_ ? Js::Regex : Js::Code;
    // In code the value is a quoted string; in a comment it breaks "*" + "/".
    jsPrev_ = (js ? js_ == Js::Code : css_ == Css::Code) ? '"' : 0;
    if (js && js_ == Js::Code) {
        jsRegexNext_ = false; // a string ends an expression
        jsWord_.clear();
    }
    if (css) {
        cssWord_.clear();
        if (css_ == Css::UrlStart)
            css_ = Css::Url; // a value right after "url(" starts an unquoted URL
    }
}

Context ContextScanner::innerContext() const {
    switch (attr_) {
    case Attr::Plain:
        return {Kind::Value};
    case Attr::Url:
        return {Kind::Url};
    case Attr::Srcset:
        return {Kind::Srcset};
    case Attr::Js:
        break;
    case Attr::Css:
        break;
    case Attr::Srcdoc:
        return inner_ ? inner_->context() : Context(Kind::Stop, kWhyDeep);
    }
    if (attr_ == Attr::Js) {
        switch (js_) {
        case Js::Code:
            return {Kind::JsCode};
        case Js::Slash:
            return {jsRegexNext_ ? Kind::JsRegex : Kind::JsCode};
        case Js::Regex:
        case Js::RegexClass:
            return {Kind::JsRegex};
        case Js::Line:
        case Js::Block:
            return {Kind::JsComment};
        case Js::Single:
        case Js::Double:
        case Js::Template:
            break;
        }
        return {Kind::JsString};
    }
    return {css_ == Css::Code                            ? Kind::CssCode
            : css_ == Css::Comment                       ? Kind::CssComment
            : css_ == Css::Single || css_ == Css::Double ? Kind::CssString
                                                         : Kind::CssUrl};
}

Context ContextScanner::context() const {
    if (csv_) {
        Context c(csvQuoted_ ? Kind::CsvQuoted : Kind::Csv);
        c.fieldStart = csvStart_;
        return c;
    }
    switch (state_) {
    case State::Data:
        if (foreignRaw_)
            return Context(Kind::Stop, kWhyForeign);
        if (inLoc_) { // a URL, in text escaped as in a quoted attribute value
            Context c(Kind::Url);
            c.wrap[c.wraps++] = Wrap::Quoted;
            return c;
        }
        return {Kind::Text};
    case State::PlainText:
        return {Kind::Text};
    case State::RawText: {
        // After "<", "</" or "</tit" a name could finish the element's end tag.
        if (rawMatched_ > 0)
            return Context(Kind::Stop, kWhyEndTag);
        if (!rawScript_ && !rawStyle_)
            return {Kind::Text};
        // The same JavaScript or CSS an attribute holds, without the attribute around it.
        ContextScanner inside;
        inside.attr_ = rawScript_ ? Attr::Js : Attr::Css;
        inside.js_ = js_;
        inside.jsRegexNext_ = jsRegexNext_;
        inside.css_ = css_;
        return inside.innerContext();
    }
    case State::BeforeAttrValue:
    case State::AttrValueDouble:
    case State::AttrValueSingle:
    case State::AttrValueUnquoted: {
        if (!entity_.empty())
            return Context(Kind::Stop, kWhyReference); // "&am" + a name: one reference?
        Context c = innerContext();
        if (c.kind == Kind::Stop)
            return c;
        if (c.wraps == c.wrap.size())
            return Context(Kind::Stop, kWhyDeep);
        const bool quoted = state_ == State::AttrValueDouble || state_ == State::AttrValueSingle;
        c.wrap[c.wraps++] = quoted ? Wrap::Quoted : Wrap::Unquoted;
        return c;
    }
    case State::CommentStart:
    case State::Comment:
    case State::BogusComment:
        return {Kind::Comment};
    case State::Cdata:
        return Context(Kind::Stop, kWhyCdata);
    case State::TagOpen:
    case State::EndTagOpen:
    case State::TagName:
    case State::BeforeAttrName:
    case State::AttrName:
    case State::AfterAttrName:
    case State::AfterAttrValue:
    case State::SelfClosing:
    case State::MarkupDeclaration:
        break;
    }
    return Context(Kind::Stop, kWhyName);
}

void ContextScanner::endOfTag() {
    state_ = State::Data;
    if (xml_) // a sitemap's <loc> holds a URL as its text
        inLoc_ = !endTag_ && !selfClosing_ && tagName_ == "loc";
    const bool foreignRoot = isForeignRoot(tagName_);
    const bool scriptOrStyle = tagName_ == "script" || tagName_ == "style";
    if (endTag_) {
        if (foreign_ > 0 && foreignRoot)
            --foreign_;
        if (scriptOrStyle)
            foreignRaw_ = false;
        return;
    }
    if (foreign_ > 0) {
        // Inside <svg> and <math> no element holds raw text: their text is read as markup.
        if (!selfClosing_ && foreignRoot && foreign_ < 255)
            ++foreign_;
        if (!selfClosing_ && scriptOrStyle)
            foreignRaw_ = true;
        return;
    }
    if (foreignRoot) {
        if (!selfClosing_)
            foreign_ = 1;
    } else if (tagName_ == "plaintext") {
        state_ = State::PlainText;
    } else if (isRawTextElement(tagName_)) {
        state_ = State::RawText;
        rawEnd_ = "</" + tagName_;
        rawMatched_ = 0;
        rawScript_ = tagName_ == "script";
        rawStyle_ = tagName_ == "style";
        js_ = Js::Code;
        css_ = Css::Code;
        jsEscape_ = false;
        jsPrev_ = 0;
        jsRegexNext_ = true;
        jsWord_.clear();
        cssWord_.clear();
    }
}

void ContextScanner::startAttrName(char c) {
    attrName_.clear();
    appendCapped(attrName_, c, nameCap);
    state_ = State::AttrName;
}

// After '=': what the value holds, and a fresh state inside it.
void ContextScanner::startValue() {
    state_ = State::BeforeAttrValue;
    if (attrName_.starts_with("on"))
        attr_ = Attr::Js;
    else if (attrName_ == "style")
        attr_ = Attr::Css;
    else if (attrName_ == "srcdoc")
        attr_ = Attr::Srcdoc;
    else if (attrName_ == "srcset" || attrName_ == "imagesrcset")
        attr_ = Attr::Srcset;
    else if (isUrlAttribute(attrName_) || (xml_ && isXmlUrlAttribute(attrName_)) ||
             (tagName_ == "meta" && attrName_ == "content"))
        attr_ = Attr::Url; // a <meta> tag's content may be a refresh's "URL=..."
    else
        attr_ = Attr::Plain;
    js_ = Js::Code;
    css_ = Css::Code;
    jsEscape_ = false;
    jsPrev_ = 0;
    jsRegexNext_ = true;
    jsWord_.clear();
    entity_.clear();
    cssWord_.clear();
    urlBlank_ = attr_ == Attr::Url;
    inner_.reset();
    if (attr_ == Attr::Srcdoc && depth_ < kMaxDepth) {
        inner_.open(static_cast<std::uint8_t>(depth_ + 1));
    }
}

// A character of an attribute value as the page holds it: references are decoded before
// the JavaScript, CSS or HTML inside the value is read.
void ContextScanner::valueChar(char c) {
    if (attr_ == Attr::Url)
        watchUrl(c);
    if (attr_ != Attr::Js && attr_ != Attr::Css && attr_ != Attr::Srcdoc)
        return;
    if (!entity_.empty()) {
        if (isAlnum(c) || (c == '#' && entity_.size() == 1)) {
            entity_ += c;
            if (entity_.size() > 12)
                flushEntity();
            return;
        }
        if (c == ';') {
            std::string text = decodeReference(entity_);
            if (text.empty())
                text = entity_ + ';';
            entity_.clear();
            for (char d : text) {
                if (attr_ == Attr::Js)
                    stepJs(d);
                else if (attr_ == Attr::Css)
                    stepCss(d);
                else if (inner_)
                    inner_->step(d);
            }
            return;
        }
        flushEntity();
    }
    if (c == '&') {
        entity_.assign(1, '&');
        return;
    }
    if (attr_ == Attr::Js)
        stepJs(c);
    else if (attr_ == Attr::Css)
        stepCss(c);
    else if (inner_)
        inner_->step(c);
}

// A reference that did not end in ';' stands for itself.
void ContextScanner::flushEntity() {
    const std::string text = std::move(entity_);
    entity_.clear();
    for (char d : text) {
        if (attr_ == Attr::Js)
            stepJs(d);
        else if (attr_ == Attr::Css)
            stepCss(d);
        else if (inner_)
            inner_->step(d);
    }
}

void ContextScanner::stepJs(char c) {
    switch (js_) {
    case Js::Code:
        if (c == '/') {
            js_ = Js::Slash;
            return;
        }
        if (c == '\'' || c == '"' || c == '`') {
            js_ = c == '\'' ? Js::Single : c == '"' ? Js::Double : Js::Template;
            jsPrev_ = 0;
            jsEscape_ = false;
            return;
        }
        jsToken(c);
        return;
    case Js::Slash:
        if (c == '/' || c == '*') {
            js_ = c == '/' ? Js::Line : Js::Block;
            jsPrev_ = 0;
            return;
        }
        jsEscape_ = false;
        if (jsRegexNext_) {
            js_ = Js::Regex;
        } else { // a division: an operator, after which an expression starts
            js_ = Js::Code;
            jsRegexNext_ = true;
            jsWord_.clear();
            jsPrev_ = '/';
        }
        stepJs(c);
        return;
    case Js::Regex:
    case Js::RegexClass:
        if (jsEscape_) {
            jsEscape_ = false;
        } else if (c == '\\') {
            jsEscape_ = true;
        } else if (c == '\n' || c == '\r') {
            js_ = Js::Code; // no regular expression spans lines: read on as code
            jsRegexNext_ = true;
            jsWord_.clear();
            jsPrev_ = c;
        } else if (js_ == Js::RegexClass) {
            if (c == ']')
                js_ = Js::Regex;
        } else if (c == '[') {
            js_ = Js::RegexClass; // a '/' inside [...] does not end it
        } else if (c == '/') {
            js_ = Js::Code; // its flags, if any, end an expression as a name does
            jsRegexNext_ = false;
            jsWord_.clear();
            jsPrev_ = c;
        }
        return;
    case Js::Single:
    case Js::Double:
    case Js::Template:
        if (endsString(c, js_ == Js::Single ? '\'' : js_ == Js::Double ? '"' : '`', false)) {
            js_ = Js::Code;
            jsRegexNext_ = false; // a string ends an expression
            jsWord_.clear();
            jsPrev_ = c;
        }
        return;
    case Js::Line:
        if (c == '\n' || c == '\r') {
            js_ = Js::Code;
            jsPrev_ = c;
        }
        return;
    case Js::Block:
        if (endsBlockComment(c))
            js_ = Js::Code;
        return;
    }
}

namespace {

bool isJsWordChar(char c) {
    return isAlnum(c) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Keywords after which an expression starts: a '/' after them opens a regular expression.
bool isRegexPrecederKeyword(std::string_view w) {
    static constexpr std::array<std::string_view, 14> keywords = {
        "break", "case",       "continue", "delete", "do",  "else",   "finally",
        "in",    "instanceof", "return",   "throw",  "try", "typeof", "void",
    };
    return std::find(keywords.begin(), keywords.end(), w) != keywords.end();
}

} // namespace

// Whether a '/' after this character starts a regular expression or divides: after what
// can end an expression (a name, a number, a closing ')' or ']', "++" and "--") it
// divides; after an operator, an opening bracket, ';', '{', '}' or a keyword such as
// "return" an expression starts. Blanks and comments leave it as it was.
void ContextScanner::jsToken(char c) {
    const char prev = jsPrev_;
    jsPrev_ = c;
    if (isSpace(c))
        return;
    if (isJsWordChar(c)) {
        if (!isJsWordChar(prev))
            jsWord_.clear();
        if (jsWord_.size() <= 10) // one more than the longest keyword: then none
            jsWord_ += c;
        jsRegexNext_ = isRegexPrecederKeyword(jsWord_);
        return;
    }
    jsWord_.clear();
    switch (c) {
    case '+':
    case '-':
        // "a + /x/" but "a++ / 2": each further sign of a run turns it over
        jsRegexNext_ = prev == c ? !jsRegexNext_ : true;
        return;
    case '.':
        jsRegexNext_ = prev < '0' || prev > '9'; // "42. / 2"
        return;
    case ')':
    case ']':
        jsRegexNext_ = false;
        return;
    default:
        // Every other punctuator ends an operator or opens a bracket, a statement or a
        // block; '}' closes a block more often than an object literal that is divided.
        jsRegexNext_ = std::string_view(",<>=*%&|^?!~([:;{}").find(c) != std::string_view::npos;
        return;
    }
}

void ContextScanner::stepCss(char c) {
    switch (css_) {
    case Css::Code:
        if (jsPrev_ == '/' && c == '*') {
            css_ = Css::Comment;
            jsPrev_ = 0;
            return;
        }
        jsPrev_ = c;
        if (c == '"' || c == '\'') {
            css_ = c == '"' ? Css::Double : Css::Single;
            jsEscape_ = false;
            cssWord_.clear();
        } else if (c == '(' && cssWord_ == "url") {
            css_ = Css::UrlStart;
            cssWord_.clear();
        } else if (isAlpha(c)) {
            if (cssWord_.size() == 3)
                cssWord_.erase(0, 1);
            cssWord_ += lower(c);
        } else {
            cssWord_.clear();
        }
        return;
    case Css::Single:
    case Css::Double:
        if (endsString(c, css_ == Css::Single ? '\'' : '"', true))
            css_ = Css::Code;
        return;
    case Css::UrlStart:
        if (isSpace(c))
            return;
        if (c == ')')
            css_ = Css::Code;
        else
            css_ = Css::Url; // a quote opens a string the URL stands in: still the URL
        return;
    case Css::Url:
        if (c == ')')
            css_ = Css::Code;
        return;
    case Css::Comment:
        if (endsBlockComment(c))
            css_ = Css::Code;
        return;
    }
}

bool ContextScanner::endsString(char c, char quote, bool lineEnds) {
    if (jsEscape_) {
        jsEscape_ = false;
        return false;
    }
    if (c == '\\') {
        jsEscape_ = true;
        return false;
    }
    return c == quote || (lineEnds && c == '\n');
}

bool ContextScanner::endsBlockComment(char c) {
    if (jsPrev_ == '*' && c == '/') {
        jsPrev_ = 0;
        return true;
    }
    jsPrev_ = c;
    return false;
}

void ContextScanner::step(char c) {
    if (xmlSeen_ < 5) {
        xmlSeen_ = "<?xml"[xmlSeen_] == c ? static_cast<std::uint8_t>(xmlSeen_ + 1) : 6;
        xml_ = xmlSeen_ == 5;
    }
    if (csv_) {
        stepCsv(c);
        return;
    }
    if (look_.alone == Watch::Open)
        look_.alone =
            state_ == State::AttrValueUnquoted && (isSpace(c) || c == '>') ? Watch::Yes : Watch::No;
    switch (state_) {
    case State::Data:
        stepData(c);
        return;
    case State::TagOpen:
        stepTagOpen(c);
        return;
    case State::EndTagOpen:
        stepEndTagOpen(c);
        return;
    case State::TagName:
        stepTagName(c);
        return;
    case State::BeforeAttrName:
        stepBeforeAttrName(c);
        return;
    case State::AttrName:
        stepAttrName(c);
        return;
    case State::AfterAttrName:
        stepAfterAttrName(c);
        return;
    case State::BeforeAttrValue:
        stepBeforeAttrValue(c);
        return;
    case State::AttrValueDouble:
    case State::AttrValueSingle:
        stepQuotedValue(c);
        return;
    case State::AttrValueUnquoted:
        stepUnquotedValue(c);
        return;
    case State::AfterAttrValue:
        stepAfterAttrValue(c);
        return;
    case State::SelfClosing:
        stepSelfClosing(c);
        return;
    case State::MarkupDeclaration:
        stepMarkupDeclaration(c);
        return;
    case State::CommentStart:
        stepCommentStart(c);
        return;
    case State::Comment:
        stepComment(c);
        return;
    case State::BogusComment:
        stepBogusComment(c);
        return;
    case State::Cdata:
        stepCdata(c);
        return;
    case State::RawText:
        stepRawText(c);
        return;
    case State::PlainText:
        return; // the rest of the page is text
    }
}

void ContextScanner::stepData(char c) {
    if (c == '<')
        state_ = State::TagOpen;
}

void ContextScanner::stepTagOpen(char c) {
    if (isAlpha(c)) {
        endTag_ = false;
        selfClosing_ = false;
        tagName_.assign(1, lower(c));
        state_ = State::TagName;
    } else if (c == '/') {
        state_ = State::EndTagOpen;
    } else if (c == '!') {
        state_ = State::MarkupDeclaration;
    } else if (c == '?') {
        state_ = State::BogusComment;
    } else {
        state_ = State::Data;
        step(c); // "<<" may still open a tag
    }
}

void ContextScanner::stepEndTagOpen(char c) {
    if (isAlpha(c)) {
        endTag_ = true;
        selfClosing_ = false;
        tagName_.assign(1, lower(c));
        state_ = State::TagName;
    } else if (c == '>') {
        state_ = State::Data;
    } else {
        state_ = State::BogusComment;
    }
}

void ContextScanner::stepTagName(char c) {
    if (isSpace(c))
        state_ = State::BeforeAttrName;
    else if (c == '/')
        state_ = State::SelfClosing;
    else if (c == '>')
        endOfTag();
    else
        appendCapped(tagName_, c, nameCap);
}

void ContextScanner::stepBeforeAttrName(char c) {
    if (isSpace(c))
        return;
    if (c == '/')
        state_ = State::SelfClosing;
    else if (c == '>')
        endOfTag();
    else
        startAttrName(c); // also '=', which then starts the name
}

void ContextScanner::stepAttrName(char c) {
    if (isSpace(c))
        state_ = State::AfterAttrName;
    else if (c == '/')
        state_ = State::SelfClosing;
    else if (c == '=')
        startValue();
    else if (c == '>')
        endOfTag();
    else
        appendCapped(attrName_, c, nameCap);
}

void ContextScanner::stepAfterAttrName(char c) {
    if (isSpace(c))
        return;
    if (c == '/')
        state_ = State::SelfClosing;
    else if (c == '=')
        startValue();
    else if (c == '>')
        endOfTag();
    else
        startAttrName(c);
}

void ContextScanner::stepBeforeAttrValue(char c) {
    if (isSpace(c))
        return;
    if (c == '"') {
        state_ = State::AttrValueDouble;
    } else if (c == '\'') {
        state_ = State::AttrValueSingle;
    } else if (c == '>') {
        endOfTag(); // "name=>": an empty value
    } else {
        state_ = State::AttrValueUnquoted;
        valueChar(c);
    }
}

void ContextScanner::stepQuotedValue(char c) {
    if (c == (state_ == State::AttrValueDouble ? '"' : '\'')) {
        flushEntity();
        endUrlValue();
        state_ = State::AfterAttrValue;
    } else {
        valueChar(c);
    }
}

void ContextScanner::stepUnquotedValue(char c) {
    if (isSpace(c)) {
        flushEntity();
        endUrlValue();
        state_ = State::BeforeAttrName;
    } else if (c == '>') {
        flushEntity();
        endUrlValue();
        endOfTag();
    } else {
        valueChar(c);
    }
}

void ContextScanner::stepAfterAttrValue(char c) {
    if (isSpace(c))
        state_ = State::BeforeAttrName;
    else if (c == '/')
        state_ = State::SelfClosing;
    else if (c == '>')
        endOfTag();
    else
        startAttrName(c); // a missing space: the next attribute begins at once
}

void ContextScanner::stepSelfClosing(char c) {
    if (c == '>') {
        selfClosing_ = true;
        endOfTag(); // "<script/>" still opens a script: the slash is ignored
    } else {
        state_ = State::BeforeAttrName;
        step(c);
    }
}

void ContextScanner::stepMarkupDeclaration(char c) {
    if (c == '[' && (foreign_ > 0 || xml_)) {
        state_ = State::Cdata; // "<![CDATA[": only <svg> and <math> know it
        cdata_ = 0;
    } else if (c == '-') {
        state_ = State::CommentStart;
    } else {
        state_ = c == '>' ? State::Data : State::BogusComment;
    }
}

void ContextScanner::stepCommentStart(char c) {
    if (c == '-') {
        // "<!--": "<!-->" and "<!--->" already end the comment at their '>'
        state_ = State::Comment;
        commentDashes_ = 4;
    } else {
        state_ = c == '>' ? State::Data : State::BogusComment;
    }
}

void ContextScanner::stepComment(char c) {
    if (c == '-') {
        // one dash after text or after "--!", two after any longer run; "<!---" is the
        // opener and one dash: "<!---!>" ends nothing, "<!----!>" does
        const bool run = commentDashes_ == 1 || commentDashes_ == 2 || commentDashes_ == 5;
        commentDashes_ = commentDashes_ == 4 ? 5 : run ? 2 : 1;
    } else if (c == '>' && commentDashes_ >= 2) {
        state_ = State::Data; // "-->", or "--!>"
    } else if (c == '!' && commentDashes_ == 2) {
        commentDashes_ = 3; // "--!" so far
    } else {
        commentDashes_ = 0;
    }
}

void ContextScanner::stepBogusComment(char c) {
    if (c == '>')
        state_ = State::Data;
}

void ContextScanner::stepCdata(char c) {
    if (c == ']')
        cdata_ = cdata_ < 2 ? static_cast<std::uint8_t>(cdata_ + 1) : cdata_;
    else if (c == '>' && cdata_ == 2)
        state_ = State::Data;
    else
        cdata_ = 0;
}

void ContextScanner::stepRawText(char c) {
    if (rawMatched_ == rawEnd_.size()) {
        // "</name" seen: it ends the element only if the name ends here
        if (isSpace(c) || c == '/' || c == '>') {
            endTag_ = true;
            tagName_ = rawEnd_.substr(2);
            rawScript_ = rawStyle_ = false;
            state_ = State::TagName;
            step(c);
            return;
        }
        rawMatched_ = 0;
    }
    if (lower(c) == rawEnd_[rawMatched_])
        ++rawMatched_;
    else
        rawMatched_ = c == '<' ? 1 : 0;
    if (rawScript_)
        stepJs(c);
    else if (rawStyle_)
        stepCss(c);
}

} // namespace linkwerk::html
