// SPDX-License-Identifier: GPL-3.0-or-later
// Where in an HTML page a value lands, and the form it needs there.
//
// The generator copies template text to the page and inserts names at the placeholders.
// A name inserted as it stands can end an attribute value (a quote), start a tag ('<'),
// or be read by the browser as a fragment or query ('#', '?') inside a link. The scanner
// follows the template text as a browser's HTML tokenizer would, so that each value is
// escaped for the place it lands in: percent-encoded in a URL attribute, HTML-escaped
// elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace linkwerk::html {

enum class Context {
    Text,              // element content, comments, raw text: HTML-escaped
    Attribute,         // a quoted attribute value that is not a URL: HTML-escaped
    UnquotedAttribute, // an unquoted attribute value (or inside a tag): nothing may end it
    Url,               // the value of a URL attribute (href, src, ...): percent-encoded
};

// The tokenizer state of an HTML page, starting in element content. Feed it the template
// text copied to the page, in order; context() says where a value inserted now would land.
// An escaped value cannot change the state, with one exception: right after '=' a value
// starts an unquoted attribute value, which the next space ends. So feed one ordinary
// character (such as "x") in place of each inserted value, not the value itself.
//
// Comments, <script>, <style> and the other raw-text elements give Context::Text: their
// contents are not decoded by the browser, but escaping '<' and '>' keeps a name from
// ending the comment or the element, which matters more than how a script sees the name.
// <title> and <textarea> decode character references, so Text is exactly right there.
// Inside a tag but outside any value (a tag or attribute name) gives UnquotedAttribute,
// the strictest HTML escaping: the name cannot end the tag.
class ContextScanner {
public:
    void feed(std::string_view utf8);
    Context context() const;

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
        RawText,           // inside script, style, title, textarea, ...: up to its end tag
        PlainText,         // after <plaintext>: to the end of the page
    };

    void step(char c);
    void endOfTag();
    void startAttrName(char c);

    static constexpr std::size_t nameCap = 16; // longer than every name the scanner tests

    State state_ = State::Data;
    bool endTag_ = false;            // the tag being read is an end tag
    bool urlAttr_ = false;           // the current attribute holds a URL
    std::uint8_t commentDashes_ = 0; // dashes just seen in a comment ('!' after two counts)
    std::string tagName_;            // lower case, at most nameCap characters
    std::string attrName_;           // lower case, at most nameCap characters
    std::string rawEnd_;             // "</name" that ends the current raw-text element
    std::size_t rawMatched_ = 0;     // how much of rawEnd_ the last characters matched
};

// `value` in the form `c` needs: percent-encoded for Url, HTML-escaped otherwise
// (& < > " ' as references; for UnquotedAttribute also whitespace, '=' and '`').
std::string escape(Context c, std::string_view utf8Value);

// Every byte except A-Z a-z 0-9 - . _ ~ / as %XX (upper-case hex). Works on bytes, so
// that a name that is not valid UTF-8 still reaches its file.
std::string percentEncode(std::string_view bytes);

} // namespace linkwerk::html
