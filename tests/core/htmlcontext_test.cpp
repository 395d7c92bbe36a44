// SPDX-License-Identifier: GPL-3.0-or-later
// Where an inserted value lands in a page, and the form it is given there.
#include "htmlcontext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using linkwerk::html::Context;
using linkwerk::html::ContextScanner;
using linkwerk::html::escape;
using linkwerk::html::percentEncode;

namespace {

const char* nameOf(Context c) {
    switch (c) {
    case Context::Text:
        return "Text";
    case Context::Attribute:
        return "Attribute";
    case Context::UnquotedAttribute:
        return "UnquotedAttribute";
    case Context::Url:
        return "Url";
    }
    return "?";
}

struct ContextCase {
    std::string_view before; // page text up to the slot
    Context expected;
};

} // namespace

TEST(HtmlContext, SlotsLandWhereABrowserPutsThem) {
    using C = Context;
    const std::vector<ContextCase> cases = {
        // element content
        {"", C::Text},
        {"<p>", C::Text},
        {"<a href=\"x\">", C::Text},
        {"a < b ", C::Text},
        {"1<2", C::Text},
        {"<a href='x'></a> ", C::Text},
        // URL attributes, quoted either way or not at all
        {"<a href=\"", C::Url},
        {"<a href=\"dir/", C::Url},
        {"<a href='", C::Url},
        {"<a href=", C::Url},
        {"<a href=x", C::Url},
        {"<a href = \"", C::Url},
        {"<img src=\"", C::Url},
        {"<form action=\"", C::Url},
        {"<img srcset=\"a.jpg 1x, ", C::Url},
        {"<object data=\"", C::Url},
        {"<video poster='", C::Url},
        {"<blockquote cite=", C::Url},
        // other attributes
        {"<a title=\"", C::Attribute},
        {"<a title='", C::Attribute},
        {"<a title=", C::UnquotedAttribute},
        {"<a title=ab", C::UnquotedAttribute},
        {"<div data-href=\"", C::Attribute},
        {"<a hreflang=\"", C::Attribute},
        {"<a xhref=\"", C::Attribute},
        {"<a class=\"x\" title=\"", C::Attribute},
        {"<a href=\"x\" title=\"", C::Attribute},
        {"<a title=\"x\" href=\"", C::Url},
        {"<a title=\"x\"href=\"", C::Url},
        {"<a title=x href='", C::Url},
        // a value stood in for by one character after '=': the next attribute is its own
        {"<a href=x title=\"", C::Attribute},
        {"<a href=x title=", C::UnquotedAttribute},
        // names are case-insensitive
        {"<A HREF=\"", C::Url},
        {"<IMG Src='", C::Url},
        {"<A TITLE=\"", C::Attribute},
        // a tag split across lines
        {"<a\r\n  href=\"", C::Url},
        {"<a title=\"x\"\r\n\thref\r\n=\r\n'", C::Url},
        {"<a href=\"one\r\ntwo ", C::Url},
        // '>' and the other quote inside a quoted value do not end it
        {"<a title=\"x>y\" href=\"", C::Url},
        {"<a title=\"it's > \" href=\"", C::Url},
        {"<a title='say \"hi\"' href=", C::Url},
        {"<a title=\"a>b", C::Attribute},
        {"<a href=\"a>b", C::Url},
        // the value ended: back in the tag, then in text
        {"<a href=\"x\"", C::UnquotedAttribute},
        {"<a href=\"x\" ", C::UnquotedAttribute},
        {"<a href=x ", C::UnquotedAttribute},
        {"<a ", C::UnquotedAttribute},
        {"<a hr", C::UnquotedAttribute},
        {"<a href", C::UnquotedAttribute},
        {"<a href=x>", C::Text},
        {"<a href=>", C::Text},
        {"<br/>", C::Text},
        {"<img src=\"a\"/>", C::Text},
        // comments and declarations
        {"<!-- ", C::Text},
        {"<!-- <a href=\"", C::Text},
        {"<!-- --> <a href=\"", C::Url},
        {"<!-- -- > still a comment <a href=\"", C::Text},
        {"<!-- x --!><a href=\"", C::Url},
        {"<!--><a href=\"", C::Url},
        {"<!---><a href=\"", C::Url},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><a href=\"", C::Url},
        {"<?xml version=\"1.0\"?><a href='", C::Url},
        {"</ a><a href='", C::Url},
        // raw text: no tags until the element's own end tag
        {"<title>", C::Text},
        {"<title><a href=\"", C::Text},
        {"<title>x</title><a href=\"", C::Url},
        {"<TITLE>x</Title ><a href=\"", C::Url},
        {"<title>x</titles><a href=\"", C::Text},
        {"<textarea><a href=\"", C::Text},
        {"<script>var s = \"<a href='", C::Text},
        {"<script src=\"x.js\"></script><a href=\"", C::Url},
        {"<style>a[title=\"", C::Text},
        {"<style></style><img src='", C::Url},
        {"<script/><a href='", C::Text},
        {"<plaintext></plaintext><a href=\"", C::Text},
        // the default page around the default template line
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n"
         "<head>\r\n\t<title>Bild</title>\r\n</head>\r\n<body>\r\n\r\n<a href=\"",
         C::Url},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n"
         "<head>\r\n\t<title>Bild</title>\r\n</head>\r\n<body>\r\n\r\n<a href=\"x\">",
         C::Text},
    };
    for (const auto& c : cases) {
        ContextScanner whole;
        whole.feed(c.before);
        EXPECT_STREQ(nameOf(whole.context()), nameOf(c.expected)) << "after: " << c.before;
        // Fed in pieces (template lines, text between slots), the state is the same.
        ContextScanner bytewise;
        for (char ch : c.before)
            bytewise.feed(std::string_view(&ch, 1));
        EXPECT_STREQ(nameOf(bytewise.context()), nameOf(c.expected)) << "bytewise: " << c.before;
    }
}

TEST(HtmlContext, EscapedValuesLeaveTheStateAlone) {
    // Whatever a name holds, once escaped for its slot the page goes on as the template
    // says: the text after the slot is read in the state it was written for.
    const std::vector<std::string_view> before = {
        "<p>",        "<a href=\"", "<a href='",    "<a href=", "<a title=\"",
        "<a title='", "<a title=",  "<a title=x",   "<!-- ",    "<title>",
        "<script>",   "<a ",        "<a href=\"x\""};
    const std::vector<std::string_view> names = {
        "a\"b",   "a'b",      "a>b",       "a<b",
        "<b>",    "x y",      "a=b",       "`",
        "-->",    "</title>", "</script>", "a&b \"x\"",
        "hash#1", "what?",    "50%",       "\xE6\x97\xA5\xE6\x9C\xAC",
        "caf\xE9"};
    for (auto b : before) {
        ContextScanner plain;
        plain.feed(b);
        const Context slot = plain.context();
        for (auto n : names) {
            ContextScanner withValue;
            withValue.feed(b);
            withValue.feed(escape(slot, n));
            EXPECT_STREQ(nameOf(withValue.context()), nameOf(slot))
                << "after: " << b << " value: " << n;
            // and the tag or element closes where the template closes it
            withValue.feed(b.find('"') != std::string_view::npos    ? "\">"
                           : b.find('\'') != std::string_view::npos ? "'>"
                           : b.starts_with("<!--")                  ? "-->"
                           : b == "<title>"                         ? "</title>"
                           : b == "<script>"                        ? "</script>"
                                                                    : " >");
            EXPECT_STREQ(nameOf(withValue.context()), "Text") << "after: " << b << " value: " << n;
        }
    }
}

TEST(HtmlContext, EscapeAndPercentEncode) {
    struct Case {
        Context c;
        std::string_view in, out;
    };
    using C = Context;
    const std::vector<Case> cases = {
        {C::Text, "a&b \"x\"", "a&amp;b &quot;x&quot;"},
        {C::Text, "<b>it's</b>", "&lt;b&gt;it&#39;s&lt;/b&gt;"},
        {C::Text, "01 intro=`x`", "01 intro=`x`"},
        {C::Text,
         "Gr\xC3\xBC\xC3\x9F"
         "e hash#1 50% $ what?",
         "Gr\xC3\xBC\xC3\x9F"
         "e hash#1 50% $ what?"},
        {C::Attribute, "a&b 'x'", "a&amp;b &#39;x&#39;"},
        {C::Attribute, "a = b", "a = b"},
        {C::UnquotedAttribute, "01 intro", "01&#32;intro"},
        {C::UnquotedAttribute, "a=b`c\td\ne\r\f", "a&#61;b&#96;c&#9;d&#10;e&#13;&#12;"},
        {C::UnquotedAttribute, "<a&'\">", "&lt;a&amp;&#39;&quot;&gt;"},
        {C::Url, "a&b \"x\".txt", "a%26b%20%22x%22.txt"},
        {C::Url, "hash#1.txt", "hash%231.txt"},
        {C::Url, "what?.txt", "what%3F.txt"},
        {C::Url, "50%.jpg", "50%25.jpg"},
        {C::Url, "$dollar|pipe.txt", "%24dollar%7Cpipe.txt"},
        {C::Url, "it's <b>.txt", "it%27s%20%3Cb%3E.txt"},
        {C::Url,
         "Gr\xC3\xBC\xC3\x9F"
         "e.mp3",
         "Gr%C3%BC%C3%9Fe.mp3"},
        {C::Url, "\xE6\x97\xA5\xE6\x9C\xAC.mp3", "%E6%97%A5%E6%9C%AC.mp3"},
        {C::Url, "caf\xE9.mp3", "caf%E9.mp3"},
        {C::Url, "A-Z_a.z~0/9", "A-Z_a.z~0/9"},
        {C::Url, "c:d+e,f;g@h", "c%3Ad%2Be%2Cf%3Bg%40h"},
        {C::Url, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape(c.c, c.in), c.out) << nameOf(c.c) << ": " << c.in;
        if (c.c == C::Url) {
            EXPECT_EQ(percentEncode(c.in), c.out);
        }
    }
    // Every byte: kept or %XX with upper-case hex, nothing else.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string enc = percentEncode(one);
        if (enc.size() == 1) {
            EXPECT_TRUE(std::isalnum(b) || one.find_first_of("-._~/") == 0) << b;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", b);
            EXPECT_EQ(enc, hex);
        }
    }
}
