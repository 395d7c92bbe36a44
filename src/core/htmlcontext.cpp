// SPDX-License-Identifier: GPL-3.0-or-later
#include "htmlcontext.h"

#include <algorithm>
#include <iterator>

namespace linkwerk::html {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Attributes whose value is a URL or a list of URLs.
bool isUrlAttribute(std::string_view name) {
    static constexpr std::string_view names[] = {
        "action",   "archive", "background", "cite",       "classid", "codebase",
        "data",     "dynsrc",  "formaction", "href",       "icon",    "imagesrcset",
        "longdesc", "lowsrc",  "manifest",   "ping",       "poster",  "profile",
        "src",      "srcset",  "usemap",     "xlink:href",
    };
    return std::ranges::find(names, name) != std::end(names);
}

// Elements whose contents are raw text or escapable raw text: no tags inside, only their
// own end tag ends them.
bool isRawTextElement(std::string_view name) {
    static constexpr std::string_view names[] = {
        "iframe", "noembed", "noframes", "noscript", "script", "style", "textarea", "title", "xmp",
    };
    return std::ranges::find(names, name) != std::end(names);
}

void appendCapped(std::string& s, char c, std::size_t cap) {
    if (s.size() <= cap) // one past the cap marks a name too long to be any we test
        s += lower(c);
}

} // namespace

void ContextScanner::feed(std::string_view utf8) {
    for (char c : utf8)
        step(c);
}

Context ContextScanner::context() const {
    switch (state_) {
    case State::AttrValueDouble:
    case State::AttrValueSingle:
        return urlAttr_ ? Context::Url : Context::Attribute;
    case State::BeforeAttrValue:
    case State::AttrValueUnquoted:
        return urlAttr_ ? Context::Url : Context::UnquotedAttribute;
    case State::TagName:
    case State::BeforeAttrName:
    case State::AttrName:
    case State::AfterAttrName:
    case State::AfterAttrValue:
    case State::SelfClosing:
        return Context::UnquotedAttribute;
    default:
        return Context::Text;
    }
}

void ContextScanner::endOfTag() {
    state_ = State::Data;
    if (endTag_)
        return;
    if (tagName_ == "plaintext") {
        state_ = State::PlainText;
    } else if (isRawTextElement(tagName_)) {
        state_ = State::RawText;
        rawEnd_ = "</" + tagName_;
        rawMatched_ = 0;
    }
}

void ContextScanner::startAttrName(char c) {
    attrName_.clear();
    appendCapped(attrName_, c, nameCap);
    state_ = State::AttrName;
}

void ContextScanner::step(char c) {
    switch (state_) {
    case State::Data:
        if (c == '<')
            state_ = State::TagOpen;
        return;

    case State::TagOpen:
        if (isAlpha(c)) {
            endTag_ = false;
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
        else if (c == '=') {
            urlAttr_ = isUrlAttribute(attrName_);
            state_ = State::BeforeAttrValue;
        } else if (c == '>')
            endOfTag();
        else
            appendCapped(attrName_, c, nameCap);
        return;

    case State::AfterAttrName:
        if (isSpace(c))
            return;
        if (c == '/')
            state_ = State::SelfClosing;
        else if (c == '=') {
            urlAttr_ = isUrlAttribute(attrName_);
            state_ = State::BeforeAttrValue;
        } else if (c == '>')
            endOfTag();
        else
            startAttrName(c);
        return;

    case State::BeforeAttrValue:
        if (isSpace(c))
            return;
        if (c == '"')
            state_ = State::AttrValueDouble;
        else if (c == '\'')
            state_ = State::AttrValueSingle;
        else if (c == '>')
            endOfTag(); // "name=>": an empty value
        else
            state_ = State::AttrValueUnquoted;
        return;

    case State::AttrValueDouble:
        if (c == '"')
            state_ = State::AfterAttrValue;
        return;

    case State::AttrValueSingle:
        if (c == '\'')
            state_ = State::AfterAttrValue;
        return;

    case State::AttrValueUnquoted:
        if (isSpace(c))
            state_ = State::BeforeAttrName;
        else if (c == '>')
            endOfTag();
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
            endOfTag(); // "<script/>" still opens a script: the slash is ignored
        } else {
            state_ = State::BeforeAttrName;
            step(c);
        }
        return;

    case State::MarkupDeclaration:
        state_ = c == '-' ? State::CommentStart : State::BogusComment;
        if (c == '>')
            state_ = State::Data;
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

    case State::RawText:
        if (rawMatched_ == rawEnd_.size()) {
            // "</name" seen: it ends the element only if the name ends here
            if (isSpace(c) || c == '/' || c == '>') {
                endTag_ = true;
                tagName_ = rawEnd_.substr(2);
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
        return;

    case State::PlainText:
        return;
    }
}

std::string escape(Context c, std::string_view utf8Value) {
    if (c == Context::Url)
        return percentEncode(utf8Value);
    const bool unquoted = c == Context::UnquotedAttribute;
    std::string out;
    out.reserve(utf8Value.size() + 16);
    for (char ch : utf8Value) {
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
            if (unquoted && (isSpace(ch) || ch == '=' || ch == '`')) {
                out += "&#";
                out += std::to_string(static_cast<int>(ch));
                out += ';';
            } else {
                out += ch;
            }
        }
    }
    return out;
}

std::string percentEncode(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() + 8);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                          (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~' ||
                          b == '/';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

} // namespace linkwerk::html
