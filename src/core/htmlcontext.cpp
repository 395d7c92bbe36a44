// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/htmlcontext.h"

#include "core/codepage.h"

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

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAlnum(char c) {
    return isAlpha(c) || (c >= '0' && c <= '9');
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Attributes whose value is a URL.
bool isUrlAttribute(std::string_view name) {
    static constexpr std::string_view names[] = {
        "action",   "archive", "background", "cite",    "classid", "codebase",
        "data",     "dynsrc",  "formaction", "href",    "icon",    "longdesc",
        "lowsrc",   "manifest", "ping",      "poster",  "profile", "src",
        "usemap",   "xlink:href",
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
        {"&amp", "&"}, {"&lt", "<"}, {"&gt", ">"}, {"&quot", "\""}, {"&apos", "'"},
        {"&sol", "/"}, {"&bsol", "\\"}, {"&lpar", "("}, {"&rpar", ")"}, {"&colon", ":"},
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

// The length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    unsigned long cp = 0;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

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

// A link at "Nötige Zeichen": what would end the link early, make it a fragment, a
// query or a scheme, or not reach the bytes on disk, as %XX; plus the bytes of `extra`.
std::string urlNeeded(std::string_view bytes, std::string_view extra) {
    std::string out;
    out.reserve(bytes.size() + 8);
    bool beforeSlash = true;
    for (std::size_t i = 0; i < bytes.size();) {
        const char ch = bytes[i];
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80) {
            const std::size_t n = utf8Length(bytes, i);
            if (n == 0) {
                appendPercent(out, b);
                ++i;
            } else {
                out.append(bytes.substr(i, n));
                i += n;
            }
            continue;
        }
        if (ch == '/')
            beforeSlash = false;
        if (b < 0x20 || b == 0x7F || ch == '%' || ch == '#' || ch == '?' || ch == '\\' ||
            (ch == ':' && beforeSlash) || extra.find(ch) != std::string_view::npos)
            appendPercent(out, b);
        else
            out += ch;
        ++i;
    }
    return out;
}

// Inside a JavaScript string, template literal or comment: every ASCII character but
// letters, digits, space and "_.-," as \xHH, and the two line separators JavaScript ends
// lines at as \u2028, \u2029. Nothing left can end the string, the comment or the
// <script>, or be read as markup in an attribute.
std::string jsEscaped(std::string_view s) {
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
        } else if (isAlnum(ch) || ch == ' ' || ch == '_' || ch == '.' || ch == '-' || ch == ',') {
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

ContextScanner::ContextScanner() = default;
ContextScanner::~ContextScanner() = default;

ContextScanner::ContextScanner(const ContextScanner& other) {
    *this = other;
}

ContextScanner& ContextScanner::operator=(const ContextScanner& other) {
    if (this == &other)
        return *this;
    state_ = other.state_;
    attr_ = other.attr_;
    js_ = other.js_;
    css_ = other.css_;
    endTag_ = other.endTag_;
    selfClosing_ = other.selfClosing_;
    rawScript_ = other.rawScript_;
    rawStyle_ = other.rawStyle_;
    foreignRaw_ = other.foreignRaw_;
    jsEscape_ = other.jsEscape_;
    jsPrev_ = other.jsPrev_;
    commentDashes_ = other.commentDashes_;
    foreign_ = other.foreign_;
    cdata_ = other.cdata_;
    tagName_ = other.tagName_;
    attrName_ = other.attrName_;
    rawEnd_ = other.rawEnd_;
    rawMatched_ = other.rawMatched_;
    entity_ = other.entity_;
    cssWord_ = other.cssWord_;
    inner_ = other.inner_ ? std::make_unique<ContextScanner>(*other.inner_) : nullptr;
    depth_ = other.depth_;
    xml_ = other.xml_;
    inLoc_ = other.inLoc_;
    xmlSeen_ = other.xmlSeen_;
    return *this;
}

bool ContextScanner::operator==(const ContextScanner& o) const {
    const bool innerSame = (!inner_ && !o.inner_) || (inner_ && o.inner_ && *inner_ == *o.inner_);
    if (xml_ != o.xml_ || inLoc_ != o.inLoc_ || xmlSeen_ != o.xmlSeen_)
        return false;
    return innerSame && state_ == o.state_ && attr_ == o.attr_ && js_ == o.js_ &&
           css_ == o.css_ && endTag_ == o.endTag_ && selfClosing_ == o.selfClosing_ &&
           rawScript_ == o.rawScript_ && rawStyle_ == o.rawStyle_ &&
           foreignRaw_ == o.foreignRaw_ && jsEscape_ == o.jsEscape_ && jsPrev_ == o.jsPrev_ &&
           commentDashes_ == o.commentDashes_ && foreign_ == o.foreign_ && cdata_ == o.cdata_ &&
           tagName_ == o.tagName_ && attrName_ == o.attrName_ && rawEnd_ == o.rawEnd_ &&
           rawMatched_ == o.rawMatched_ && entity_ == o.entity_ && cssWord_ == o.cssWord_ &&
           depth_ == o.depth_;
}

void ContextScanner::feed(std::string_view utf8) {
    for (char c : utf8)
        step(c);
}

void ContextScanner::value() {
    // An escaped value holds none of the characters that move the states below; being
    // there at all, it still ends what its first character would: "<!-" becomes a bogus
    // comment, dashes or a slash just seen no longer pair with what follows.
    switch (state_) {
    case State::BeforeAttrValue:
        // The value starts an unquoted attribute value, which is fresh inside.
        state_ = State::AttrValueUnquoted;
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
    // In code the value is a quoted string; in a comment it breaks "*" + "/".
    jsPrev_ = (js ? js_ == Js::Code : css_ == Css::Code) ? '"' : 0;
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
    if (attr_ == Attr::Js)
        return {js_ == Js::Code                          ? Kind::JsCode
                : js_ == Js::Line || js_ == Js::Block ? Kind::JsComment
                                                      : Kind::JsString};
    return {css_ == Css::Code      ? Kind::CssCode
            : css_ == Css::Comment ? Kind::CssComment
            : css_ == Css::Single || css_ == Css::Double ? Kind::CssString
                                                         : Kind::CssUrl};
}

Context ContextScanner::context() const {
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
        const bool quoted =
            state_ == State::AttrValueDouble || state_ == State::AttrValueSingle;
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
    entity_.clear();
    cssWord_.clear();
    inner_.reset();
    if (attr_ == Attr::Srcdoc && depth_ < kMaxDepth) {
        inner_ = std::make_unique<ContextScanner>();
        inner_->depth_ = static_cast<std::uint8_t>(depth_ + 1);
    }
}

// A character of an attribute value as the page holds it: references are decoded before
// the JavaScript, CSS or HTML inside the value is read.
void ContextScanner::valueChar(char c) {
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
        if (jsPrev_ == '/' && (c == '/' || c == '*')) {
            js_ = c == '/' ? Js::Line : Js::Block;
            jsPrev_ = 0;
            return;
        }
        if (c == '\'' || c == '"' || c == '`') {
            js_ = c == '\'' ? Js::Single : c == '"' ? Js::Double : Js::Template;
            jsPrev_ = 0;
            jsEscape_ = false;
            return;
        }
        jsPrev_ = c;
        return;
    case Js::Single:
    case Js::Double:
    case Js::Template:
        if (endsString(c, js_ == Js::Single ? '\'' : js_ == Js::Double ? '"' : '`', false))
            js_ = Js::Code;
        return;
    case Js::Line:
        if (c == '\n' || c == '\r')
            js_ = Js::Code;
        return;
    case Js::Block:
        if (endsBlockComment(c))
            js_ = Js::Code;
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
    switch (state_) {
    case State::Data:
        if (c == '<')
            state_ = State::TagOpen;
        return;

    case State::TagOpen:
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
        return;

    case State::EndTagOpen:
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
        return;

    case State::TagName:
        if (isSpace(c))
            state_ = State::BeforeAttrName;
        else if (c == '/')
            state_ = State::SelfClosing;
        else if (c == '>')
            endOfTag();
        else
            appendCapped(tagName_, c, nameCap);
        return;

    case State::BeforeAttrName:
        if (isSpace(c))
            return;
        if (c == '/')
            state_ = State::SelfClosing;
        else if (c == '>')
            endOfTag();
        else
            startAttrName(c); // also '=', which then starts the name
        return;

    case State::AttrName:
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
        return;

    case State::AfterAttrName:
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
        return;

    case State::BeforeAttrValue:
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
        return;

    case State::AttrValueDouble:
    case State::AttrValueSingle:
        if (c == (state_ == State::AttrValueDouble ? '"' : '\'')) {
            flushEntity();
            state_ = State::AfterAttrValue;
        } else {
            valueChar(c);
        }
        return;

    case State::AttrValueUnquoted:
        if (isSpace(c)) {
            flushEntity();
            state_ = State::BeforeAttrName;
        } else if (c == '>') {
            flushEntity();
            endOfTag();
        } else {
            valueChar(c);
        }
        return;

    case State::AfterAttrValue:
        if (isSpace(c))
            state_ = State::BeforeAttrName;
        else if (c == '/')
            state_ = State::SelfClosing;
        else if (c == '>')
            endOfTag();
        else
            startAttrName(c); // a missing space: the next attribute begins at once
        return;

    case State::SelfClosing:
        if (c == '>') {
            selfClosing_ = true;
            endOfTag(); // "<script/>" still opens a script: the slash is ignored
        } else {
            state_ = State::BeforeAttrName;
            step(c);
        }
        return;

    case State::MarkupDeclaration:
        if (c == '[' && (foreign_ > 0 || xml_)) {
            state_ = State::Cdata; // "<![CDATA[": only <svg> and <math> know it
            cdata_ = 0;
        } else if (c == '-') {
            state_ = State::CommentStart;
        } else {
            state_ = c == '>' ? State::Data : State::BogusComment;
        }
        return;

    case State::CommentStart:
        if (c == '-') {
            // "<!--": "<!-->" and "<!--->" already end the comment at their '>'
            state_ = State::Comment;
            commentDashes_ = 2;
        } else {
            state_ = c == '>' ? State::Data : State::BogusComment;
        }
        return;

    case State::Comment:
        if (c == '-') {
            // one dash after text or after "--!", two after any longer run
            commentDashes_ = (commentDashes_ == 1 || commentDashes_ == 2) ? 2 : 1;
        } else if (c == '>' && commentDashes_ >= 2) {
            state_ = State::Data; // "-->", or "--!>"
        } else if (c == '!' && commentDashes_ == 2) {
            commentDashes_ = 3; // "--!" so far
        } else {
            commentDashes_ = 0;
        }
        return;

    case State::BogusComment:
        if (c == '>')
            state_ = State::Data;
        return;

    case State::Cdata:
        if (c == ']')
            cdata_ = cdata_ < 2 ? static_cast<std::uint8_t>(cdata_ + 1) : cdata_;
        else if (c == '>' && cdata_ == 2)
            state_ = State::Data;
        else
            cdata_ = 0;
        return;

    case State::RawText:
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
        return;

    case State::PlainText:
        return;
    }
}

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
    case Kind::CssCode:
        s.assign(1, '"');
        s += cssEscaped(utf8Value);
        s += '"';
        break;
    case Kind::CssString:
    case Kind::CssComment:
        s = cssEscaped(utf8Value);
        break;
    case Kind::Stop:
        return std::string(utf8Value);
    }
    // Then as the attribute values around it need, from the innermost out.
    for (std::uint8_t i = 0; i < c.wraps; ++i) {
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
    BadUtf8 = 64,    // a byte that starts no valid UTF-8 sequence: a link escapes it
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
            // scheme to a link; other bytes are looked at as UTF-8 by the escaper.
            // Bytes of valid UTF-8 stay as they are (plainness checks the sequences).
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
    // A link keeps UTF-8 as it is, but a byte that starts no valid sequence is escaped.
    if ((refused & NotAscii) != 0 && !codepage::isValidUtf8(utf8Value))
        refused |= BadUtf8;
    return static_cast<Plainness>(refused);
}

Plainness refusedAt(const Context& c, Escaping level) {
    unsigned refusing = 0;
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
                refusing = (unquoted ? NotUrl | NotUnquoted : NotUrl) | BadUtf8;
            break;
        case Kind::Srcset:
            if (level == Escaping::Needed)
                // a comma ends the candidate, quoted or not
                refusing = NotSrcset | (unquoted ? NotUnquoted : 0) | BadUtf8;
            break;
        default:
            break;
        }
    }
    return static_cast<Plainness>(refusing);
}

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
