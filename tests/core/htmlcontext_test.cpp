// SPDX-License-Identifier: GPL-3.0-or-later
// Where an inserted value lands in a page, and the form it is given there.
#include "core/htmlcontext.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using linkwerk::Escaping;
using linkwerk::html::Context;
using linkwerk::html::ContextScanner;
using linkwerk::html::escape;
using linkwerk::html::Kind;
using linkwerk::html::percentEncode;
using linkwerk::html::Wrap;

namespace {

// A context in a few letters: its kind, then each attribute value around it, innermost
// first, as its quote ('"' for either quote) or '=' when unquoted.
std::string describe(const Context& c) {
    static const char* const kinds[] = {
        "text",       "comment",   "value",     "url",     "srcset",    "jscode",
        "jsstring",   "jscomment", "jsregex",   "csscode", "cssstring", "cssurl",
        "csscomment", "csv",       "csvquoted", "stop",
    };
    std::string d = kinds[static_cast<int>(c.kind)];
    for (std::uint8_t i = 0; i < c.wraps; ++i)
        d += c.wrap[i] == Wrap::Quoted ? "\"" : "=";
    return d;
}

Context contextAfter(std::string_view before) {
    ContextScanner scanner;
    scanner.feed(before);
    return scanner.context();
}

struct ContextCase {
    std::string_view before; // page text up to the slot
    std::string expected;    // describe(); a single quote is written as '"' too
};

} // namespace

TEST(HtmlContext, SlotsLandWhereABrowserPutsThem) {
    const std::vector<ContextCase> cases = {
        // element content
        {"", "text"},
        {"<p>", "text"},
        {"<a href=\"x\">", "text"},
        {"a < b ", "text"},
        {"1<2", "text"},
        {"<a href='x'></a> ", "text"},
        // URL attributes, quoted either way or not at all
        {"<a href=\"", "url\""},
        {"<a href=\"dir/", "url\""},
        {"<a href='", "url\""},
        {"<a href=", "url="},
        {"<a href=x", "url="},
        {"<a href = \"", "url\""},
        {"<img src=\"", "url\""},
        {"<form action=\"", "url\""},
        {"<img srcset=\"a.jpg 1x, ", "srcset\""},
        {"<object data=\"", "url\""},
        {"<video poster='", "url\""},
        {"<blockquote cite=", "url="},
        // other attributes
        {"<a title=\"", "value\""},
        {"<a title='", "value\""},
        {"<a title=", "value="},
        {"<a title=ab", "value="},
        {"<div data-href=\"", "value\""},
        {"<a hreflang=\"", "value\""},
        {"<a xhref=\"", "value\""},
        {"<a class=\"x\" title=\"", "value\""},
        {"<a href=\"x\" title=\"", "value\""},
        {"<a title=\"x\" href=\"", "url\""},
        {"<a title=\"x\"href=\"", "url\""},
        {"<a title=x href='", "url\""},
        // a value stood in for by one character after '=': the next attribute is its own
        {"<a href=x title=\"", "value\""},
        {"<a href=x title=", "value="},
        // names are case-insensitive
        {"<A HREF=\"", "url\""},
        {"<IMG Src='", "url\""},
        {"<A TITLE=\"", "value\""},
        // a tag split across lines
        {"<a\r\n  href=\"", "url\""},
        {"<a title=\"x\"\r\n\thref\r\n=\r\n'", "url\""},
        {"<a href=\"one\r\ntwo ", "url\""},
        // '>' and the other quote inside a quoted value do not end it
        {"<a title=\"x>y\" href=\"", "url\""},
        {"<a title=\"it's > \" href=\"", "url\""},
        {"<a title='say \"hi\"' href=", "url="},
        {"<a title=\"a>b", "value\""},
        {"<a href=\"a>b", "url\""},
        // the value ended: back in the tag, then in text
        {"<a href=\"x\"", "stop"},
        {"<a href=\"x\" ", "stop"},
        {"<a href=x ", "stop"},
        {"<a ", "stop"},
        {"<a hr", "stop"},
        {"<a href", "stop"},
        {"<a href=x>", "text"},
        {"<a href=>", "text"},
        {"<br/>", "text"},
        {"<img src=\"a\"/>", "text"},
        // comments and declarations
        {"<!-- ", "comment"},
        {"<!-- <a href=\"", "comment"},
        {"<!-- --> <a href=\"", "url\""},
        {"<!-- -- > still a comment <a href=\"", "comment"},
        {"<!-- x --!><a href=\"", "url\""},
        {"<!--><a href=\"", "url\""},
        {"<!---><a href=\"", "url\""},
        {"<!---!><a href=\"", "comment"},
        {"<!--!><a href=\"", "comment"},
        {"<!----!><a href=\"", "url\""},
        {"<!---x--!><a href=\"", "url\""},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><a href=\"", "url\""},
        {"<?xml version=\"1.0\"?><a href='", "url\""},
        {"</ a><a href='", "url\""},
        // raw text: no tags until the element's own end tag
        {"<title>", "text"},
        {"<title><a href=\"", "text"},
        {"<title>x</title><a href=\"", "url\""},
        {"<TITLE>x</Title ><a href=\"", "url\""},
        {"<title>x</titles><a href=\"", "text"},
        {"<textarea><a href=\"", "text"},
        {"<script>var s = \"<a href='", "jsstring"},
        {"<script src=\"x.js\"></script><a href=\"", "url\""},
        {"<style>a[title=\"", "cssstring"},
        {"<style></style><img src='", "url\""},
        {"<script/><a href='", "jsstring"},
        {"<plaintext></plaintext><a href=\"", "text"},
        // JavaScript: a '/' after what ends an expression divides, anywhere else it starts
        // a regular expression, whose quotes, [/] classes and \/ start no string
        {"<script>var r = /'/; var x = ", "jscode"},
        {"<script>var r = /\"/g; var x = ", "jscode"},
        {"<script>var r = /[/']/; var x = ", "jscode"},
        {"<script>var r = /[\\]/']/; var x = ", "jscode"},
        {"<script>var r = /\\/'/; var x = ", "jscode"},
        {"<script>var r = /", "jsregex"},
        {"<script>var r = /'", "jsregex"},
        {"<script>var r = /[/", "jsregex"},
        {"<script>var r = /'/;</script><a href=\"", "url\""},
        {"<script>x = a / 2; y = '", "jsstring"},
        {"<script>x = a$1 / 2; y = '", "jsstring"},
        {"<script>x = 10 / 2; y = '", "jsstring"},
        {"<script>x = 1.5/2; y = '", "jsstring"},
        {"<script>x = (a + b) / 2; y = '", "jsstring"},
        {"<script>x = a[0] / 2; y = '", "jsstring"},
        {"<script>x = \"a\" / 2; y = '", "jsstring"},
        {"<script>x = /a/g / 2; y = '", "jsstring"},
        {"<script>x = a++ / 2; y = '", "jsstring"},
        {"<script>x = a + /'/; y = ", "jscode"},
        {"<script>x = a - -/'/; y = ", "jscode"},
        {"<script>x = a /= 2; y = '", "jsstring"},
        {"<script>x = a ? /'/ : /\"/; y = ", "jscode"},
        {"<script>function f(s) { return /'/.test(s); } var x = ", "jscode"},
        {"<script>if (typeof /'/ == 'object') x = ", "jscode"},
        {"<script>x = returned / 2; y = '", "jsstring"},
        {"<script>if (a) { b(); } /'/.test(c); var x = ", "jscode"},
        {"<script>x = a // it's\n / 2; y = '", "jsstring"},
        {"<script>x = a /* it's / */ / 2; y = '", "jsstring"},
        {"<script>return /* x */ /'/; y = ", "jscode"},
        {"<script>// /'\nvar x = ", "jscode"},
        {"<script>/*/ ' */ var x = ", "jscode"},
        {"<script>x = a //", "jscomment"},
        {"<script>x = a /*", "jscomment"},
        // ... in event handlers too, with references decoded first
        {"<a onclick=\"var r = /'/; f(", "jscode\""},
        {"<a onclick=\"if (/&quot;/.test(s)) f(", "jscode\""},
        {"<a onclick='x = a / 2 + \"", "jsstring\""},
        {"<a onclick=\"return /", "jsregex\""},
        // the default page around the default template line
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n"
         "<head>\r\n\t<title>Bild</title>\r\n</head>\r\n<body>\r\n\r\n<a href=\"",
         "url\""},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n<html>\r\n"
         "<head>\r\n\t<title>Bild</title>\r\n</head>\r\n<body>\r\n\r\n<a href=\"x\">",
         "text"},
        // A page that starts with "<?xml": url attributes and <loc>'s text hold URLs, a
        // CDATA section takes no name; anywhere else "<?xml" is a bogus comment.
        {"<?xml version=\"1.0\"?><rss><enclosure url=\"", "url\""},
        {"<?xml version=\"1.0\"?><rss><enclosure length=\"", "value\""},
        {"<?xml?><urlset><url><loc>", "url\""},
        {"<?xml?><urlset><url><loc>x</loc>", "text"},
        {"<?xml?><loc/>", "text"},
        {"<?xml?><d><![CDATA[", "stop"},
        {"<?xml?><item><script>var a = ", "jscode"},
        {"<enclosure url=\"", "value\""},
        {" <?xml?><enclosure url=\"", "value\""},
        {"<p><?xml?><loc>", "text"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(contextAfter(c.before)), c.expected) << "after: " << c.before;
        // Fed in pieces (template lines, text between slots), the state is the same.
        ContextScanner bytewise;
        for (char ch : c.before)
            bytewise.feed(std::string_view(&ch, 1));
        EXPECT_EQ(describe(bytewise.context()), c.expected) << "bytewise: " << c.before;
    }
}

TEST(HtmlContext, EscapedValuesLeaveTheStateAlone) {
    // Whatever a name holds, once escaped for its slot the page goes on as the template
    // says: the text after the slot is read in the state it was written for, and the
    // template's own closing text closes what it opened.
    struct Slot {
        std::string_view before, after;
    };
    const std::vector<Slot> slots = {
        {"<p>", ""},
        {"<a href=\"", "\">"},
        {"<a href='", "'>"},
        {"<a href=", " >"},
        {"<a title=\"", "\">"},
        {"<a title='", "'>"},
        {"<a title=", " >"},
        {"<a title=x", " >"},
        {"<!-- ", "-->"},
        {"<title>", "</title>"},
        {"<script>", "</script>"},
        {"<script>var s = '", "';</script>"},
        {"<script>var s = `", "`;</script>"},
        {"<script>// ", "\n</script>"},
        {"<script>/* ", " */</script>"},
        {"<script>var r = /", "/;</script>"},
        {"<script>var r = /[", "]/;</script>"},
        {"<script>var r = /'/; var x = ", ";</script>"},
        {"<a onclick=\"return /^", "$/.test(s)\">"},
        {"<a onclick=\"play('", "')\">"},
        {"<a onclick='play(\"", "\")'>"},
        {"<a onclick=\"play(&quot;", "&quot;)\">"},
        {"<a onclick=play(", ")>"},
        {"<a onclick=\"x = ", "; y()\">"},
        {"<style>p { font-family: ", " }</style>"},
        {"<style>p { content: '", "' }</style>"},
        {"<style>p { background: url(", ") }</style>"},
        {"<style>/* ", " */</style>"},
        {"<p style=\"background:url(", ")\">"},
        {"<p style=\"background:url('", "')\">"},
        {"<p style='font-family: \"", "\"'>"},
        {"<img srcset=\"", " 2x\">"},
        {"<img srcset=", " 2x>"},
        {"<iframe srcdoc=\"<p>", "</p>\">"},
        {"<iframe srcdoc=\"<a href='", "'>x</a>\">"},
        {"<iframe srcdoc=\"<a onclick='f(&quot;", "&quot;)'>x</a>\">"},
        {"<meta http-equiv=\"refresh\" content=\"5; URL=", "\">"},
        {"<svg><text>", "</text></svg>"},
        {"<svg><a xlink:href=\"", "\"/></svg>"},
    };
    const std::vector<std::string_view> names = {
        "a\"b",
        "a'b",
        "a>b",
        "a<b",
        "<b>",
        "x y",
        "a=b",
        "`",
        "-->",
        "</title>",
        "</script>",
        "a&b \"x\"",
        "hash#1",
        "what?",
        "50%",
        "\xE6\x97\xA5\xE6\x9C\xAC",
        "caf\xE9",
        "x');alert(1);('.mp3",
        "<img src=x onerror=alert(1)>.jpg",
        "*/ */",
        "a\\b",
        "l1\nl2",
        ") url(x",
        "${x}",
        "&quot;",
        "a, b 2x",
        "</style>",
        "]]>",
        "--!>",
        "\xE2\x80\xA8",
        "x:y",
        "-",
    };
    for (const auto& slot : slots) {
        const Context context = contextAfter(slot.before);
        for (auto n : names) {
            for (const Escaping level : {Escaping::Needed, Escaping::All}) {
                ContextScanner withValue;
                withValue.feed(slot.before);
                withValue.feed(escape(context, n, level));
                EXPECT_EQ(describe(withValue.context()), describe(context))
                    << "after: " << slot.before << " value: " << n;
                withValue.feed(slot.after);
                EXPECT_EQ(describe(withValue.context()), "text")
                    << "after: " << slot.before << " value: " << n;
            }
        }
    }
}

TEST(HtmlContext, EscapeAndPercentEncode) {
    // "Alle Zeichen" (what "Namen kodieren" always did when on).
    struct Case {
        Context c;
        std::string_view in, out;
    };
    const auto wrapped = [](Kind k, Wrap w) {
        Context c(k);
        c.wrap[c.wraps++] = w;
        return c;
    };
    struct {
        Context Text{Kind::Text};
        Context Attribute, UnquotedAttribute, Url;
    } C{};
    C.Attribute = wrapped(Kind::Value, Wrap::Quoted);
    C.UnquotedAttribute = wrapped(Kind::Value, Wrap::Unquoted);
    C.Url = wrapped(Kind::Url, Wrap::Quoted);
    const std::vector<Case> cases = {
        {C.Text, "a&b \"x\"", "a&amp;b &quot;x&quot;"},
        {C.Text, "<b>it's</b>", "&lt;b&gt;it&#39;s&lt;/b&gt;"},
        {C.Text, "01 intro=`x`", "01 intro=`x`"},
        {C.Text,
         "Gr\xC3\xBC\xC3\x9F"
         "e hash#1 50% $ what?",
         "Gr\xC3\xBC\xC3\x9F"
         "e hash#1 50% $ what?"},
        {C.Attribute, "a&b 'x'", "a&amp;b &#39;x&#39;"},
        {C.Attribute, "a = b", "a = b"},
        {C.UnquotedAttribute, "01 intro", "01&#32;intro"},
        {C.UnquotedAttribute, "a=b`c\td\ne\r\f", "a&#61;b&#96;c&#9;d&#10;e&#13;&#12;"},
        {C.UnquotedAttribute, "<a&'\">", "&lt;a&amp;&#39;&quot;&gt;"},
        {C.Url, "a&b \"x\".txt", "a%26b%20%22x%22.txt"},
        {C.Url, "hash#1.txt", "hash%231.txt"},
        {C.Url, "what?.txt", "what%3F.txt"},
        {C.Url, "50%.jpg", "50%25.jpg"},
        {C.Url, "$dollar|pipe.txt", "%24dollar%7Cpipe.txt"},
        {C.Url, "it's <b>.txt", "it%27s%20%3Cb%3E.txt"},
        {C.Url,
         "Gr\xC3\xBC\xC3\x9F"
         "e.mp3",
         "Gr%C3%BC%C3%9Fe.mp3"},
        {C.Url, "\xE6\x97\xA5\xE6\x9C\xAC.mp3", "%E6%97%A5%E6%9C%AC.mp3"},
        {C.Url, "caf\xE9.mp3", "caf%E9.mp3"},
        {C.Url, "A-Z_a.z~0/9", "A-Z_a.z~0/9"},
        {C.Url, "c:d+e,f;g@h", "c%3Ad%2Be%2Cf%3Bg%40h"},
        {C.Url, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape(c.c, c.in, Escaping::All), c.out) << describe(c.c) << ": " << c.in;
        if (c.c == C.Url) {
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

TEST(HtmlContext, EachContextGetsItsEscaping) {
    // "Nötige Zeichen": a name in the form its place needs, and no more; ordinary names
    // keep their bytes.
    struct Case {
        std::string_view before, name, out;
        std::string_view after = {}; // the template text after the name
        bool csv = false;            // a page named *.csv
    };
    const std::vector<Case> cases = {
        // an empty value alone in an unquoted attribute value: the next attribute is not
        // read as its value; where text follows, it is the value
        {"<img src=", "", "\"\"", " alt=\"Bild\">"},
        {"<img alt=", "", "\"\"", ">"},
        {"<img src=", "", "", ".jpg alt=\"Bild\">"},
        {"<img src=", "a b", "a&#32;b", " alt=\"Bild\">"},
        {"<iframe srcdoc=\"<img src=", "", "&quot;&quot;", " alt=x>\">"},
        // a value at a URL's start that the template follows with ':' would be a scheme
        {"<a href=\"", "javascript", "./javascript", ":alert(1)\">"},
        {"<a href=", "javascript", "./javascript", "&colon;alert(1)>"},
        {"<a href=\" ", "javascript", "./javascript", "&#58alert(1)\">"},
        {"<a href='", "javascript", "./javascript", "&#x3A;alert(1)'>"},
        {"<a href=\"", "javascript", "javascript", "/a:b\">"},
        {"<a href=\"", "javascript", "javascript", "\">x:y"},
        {"<a href=\"x", "javascript", "javascript", ":y\">"},
        // CSV pages: fields quoted where needed, formulas kept from spreadsheets
        {"", "=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\"", ";", true},
        {"a;\"", "@SUM(A1)", "'@SUM(A1)", "\"", true},
        {"a,", "-1+2", "\"'-1+2\"", "", true},
        {"", "\tx", "\"'\tx\"", ",", true},
        {"x", "=1", "=1", ";", true},
        {"", "a;b \"c\".mp3", "\"a;b \"\"c\"\".mp3\"", "", true},
        {"\"a \"\"", "q\"", "q\"\"", "\"", true},
        {"", "Grüße 01.mp3", "Grüße 01.mp3", ";", true},
        // text and attribute values: HTML references for what markup would read
        {"<p>", "Grüße 01 - Intro.mp3", "Grüße 01 - Intro.mp3"},
        {"<p>", "<img src=x onerror=alert(1)>.jpg", "&lt;img src=x onerror=alert(1)&gt;.jpg"},
        {"<a title=\"", "Tom & \"Jerry\" 'x'", "Tom &amp; &quot;Jerry&quot; &#39;x&#39;"},
        {"<a title=", "a b=c", "a&#32;b&#61;c"},
        // links: what would end them, make a fragment, query or scheme, every byte outside
        // ASCII (by its UTF-8 bytes), spaces where a link loses them; not letters, spaces
        {"<a href=\"", "Grüße 01.mp3", "Gr%C3%BC%C3%9Fe 01.mp3"},
        {"<a href=\"", "  zwei vorn.mp3 ", "%20%20zwei vorn.mp3%20"},
        {"<a href=\"", " Ordner vorn / hinten /a b.mp3", "%20Ordner vorn%20/%20hinten%20/a b.mp3"},
        {"<img srcset=\"", "Grüße 1.jpg", "Gr%C3%BC%C3%9Fe%201.jpg"},
        {"<a href=\"", "hash#1 what?.mp3", "hash%231 what%3F.mp3"},
        {"<a href=\"", "50%.mp3", "50%25.mp3"},
        {"<a href=\"", "javascript:alert(1).mp3", "javascript%3Aalert(1).mp3"},
        {"<a href=\"", "sub/a:b.mp3", "sub/a:b.mp3"},
        {"<a href=\"", "a\\b&c.mp3", "a%5Cb&amp;c.mp3"},
        {"<a href=\"", "tab\there", "tab%09here"},
        {"<a href=", "a b.mp3", "a&#32;b.mp3"},
        {"<meta http-equiv=\"refresh\" content=\"5; URL=", "https:evil.example?.jpg",
         "https%3Aevil.example%3F.jpg"},
        // srcset: each URL of the list
        {"<img srcset=\"", "a, b 2x.jpg", "a%2C%20b%202x.jpg"},
        {"<img srcset=", "a,b.jpg", "a%2Cb.jpg"},
        // JavaScript: escaped inside strings, a quoted string elsewhere
        {"<a onclick=\"play('", "x');alert(1);('.mp3",
         "x\\x27\\x29\\x3Balert\\x281\\x29\\x3B\\x28\\x27.mp3"},
        {"<a onclick=\"play(", "a\"b", "&quot;a\\x22b&quot;"},
        {"<script>var s = \"", "</script>", "\\x3C\\x2Fscript\\x3E"},
        {"<script>var s = ", "x", "\"x\""},
        {"<script>// ", "a\nb", "a\\x0Ab"},
        {"<script>var r = /'/; var x = ", "a b.mp3", "\"a b.mp3\""},
        {"<script>var r = /^", "a.b-c (1)/*", "a\\x2Eb\\x2Dc \\x281\\x29\\x2F\\x2A"},
        {"<script>var r = /", "", "(?:)"},
        // CSS: strings and url()
        {"<p style=\"background:url(", "a b(1).jpg", "a%20b%281%29.jpg"},
        {"<p style=\"background:url('", "it's.jpg", "it%27s.jpg"},
        {"<style>p { content: \"", "\"}", "\\22 \\7D "},
        {"<p style=\"font-family: ", "x;y", "&quot;x\\3B y&quot;"},
        // comments: no name ends one
        {"<!-- ", "--> x", "&#45;&#45;&gt; x"},
        // HTML inside srcdoc, inside an attribute
        {"<iframe srcdoc=\"<p>", "a&b", "a&amp;amp;b"},
        {"<iframe srcdoc=&lt;p&gt;", "a b", "a&#32;b"},
        {"<!-- ", "x--!>", "x&#45;&#45;&#33;&gt;"},
        {"<iframe srcdoc=\"<a href='", "javascript:x'", "javascript%3Ax&amp;#39;"},
        // foreign content reads its text as markup, as HTML does
        {"<svg><text>", "<b>", "&lt;b&gt;"},
    };
    for (const auto& c : cases) {
        ContextScanner scanner = c.csv ? ContextScanner::csv() : ContextScanner();
        scanner.feed(c.before);
        Context context = scanner.context();
        scanner.value();
        if (!c.after.empty() && scanner.waiting()) {
            ContextScanner ahead = scanner.ahead();
            ahead.feed(c.after);
            ahead.feed("\r\n");
            ahead.settle(context);
        }
        EXPECT_EQ(escape(context, c.name), c.out)
            << c.before << " | " << c.name << " | " << c.after;
    }

    // Where no name can stand safely: the run stops (the generator names the line).
    for (const std::string_view before :
         {"<", "<a ", "<a href=\"x\" ", "</", "<!", "<svg><![CDATA[", "<svg><script>",
          "<math><style>", "<iframe></iframe", "<title>x</ti", "<script>var s = '<", "<style></",
          "<p onclick=\"a&am"})
        EXPECT_EQ(contextAfter(before).kind, Kind::Stop) << before;
    EXPECT_EQ(contextAfter("<svg><script></script></svg><p>").kind, Kind::Text);
    EXPECT_EQ(contextAfter("<svg/><script>").kind, Kind::JsCode) << "<svg/> opens nothing";
}

TEST(HtmlContext, TheQuickPathEscapesAsTheFullOneDoes) {
    // appendEscaped takes most names as they are after one look per byte; what it
    // writes must be what escape() makes, above all for bytes that are not valid UTF-8.
    const std::vector<std::string_view> names = {"plain.mp3",
                                                 "Gr\xC3\xBC\xC3\x9F"
                                                 "e 01.mp3",
                                                 "caf\xE9.mp3",
                                                 "\xC3",
                                                 "a\xC3\xBC\xFF"
                                                 "b",
                                                 "\xE2\x82",
                                                 "\xED\xA0\x80.mp3",
                                                 "\xC0\xAF.mp3",
                                                 "\xF0\x9F\x8E\xB5 a,b.mp3",
                                                 "hash#1 50%.mp3",
                                                 "a&b.mp3",
                                                 "a,b.mp3",
                                                 " vorn.mp3",
                                                 "hinten.mp3 ",
                                                 "a /b.mp3",
                                                 "a/ b.mp3",
                                                 "a b/c d.mp3"};
    for (const std::string_view before :
         {"<p>", "<a title=\"", "<a title=", "<a href=\"", "<a href=", "<img srcset=\"",
          "<img srcset=", "<!-- ", "<p style=\"background:url("})
        for (const Escaping level : {Escaping::Needed, Escaping::All})
            for (const std::string_view name : names) {
                const Context c = contextAfter(before);
                std::string out = "x";
                linkwerk::html::appendEscaped(out, c, name, level);
                EXPECT_EQ(out, "x" + escape(c, name, level)) << before << " | " << name;
                // The same with the name's plainness worked out beforehand.
                out = "x";
                linkwerk::html::appendEscaped(out, c, name, level, {},
                                              linkwerk::html::plainness(name));
                EXPECT_EQ(out, "x" + escape(c, name, level)) << before << " | " << name;
            }
}

TEST(HtmlContext, AValueMovesTheStateAsItsEscapedFormDoes) {
    // The scanner is not fed the names; value() stands in for any escaped one.
    struct Case {
        std::string_view before, after, expected;
    };
    const std::vector<Case> cases = {
        {"<a href=", " title=\"", "value\""},          // a value starts an unquoted one
        {"<!-", "-><p>", "text"},                      // "<!-" and a name: a bogus comment
        {"<!-- --", "><p>", "comment"},                // "--" and a name and ">" ends nothing
        {"<script>a = 1 /", "/ 2; b = '", "jsstring"}, // '/' and a string: no comment
        {"<script>/* *", "/ x = '", "jscomment"},      // '*' and a name: no end of comment
        {"<p style=\"background: url(", ") ; content: '", "cssstring\""},
        {"<iframe srcdoc=\"<a title=", " href='", "url\"\""},
    };
    for (const auto& c : cases) {
        ContextScanner scanner;
        scanner.feed(c.before);
        scanner.value();
        scanner.feed(c.after);
        EXPECT_EQ(describe(scanner.context()), c.expected) << c.before << " | " << c.after;
    }
}
