// SPDX-License-Identifier: GPL-3.0-or-later
// The contextual escaper, checked for what it promises rather than for crashes alone:
// a page generated from a fuzzed header and template with fuzzed names has the same
// structure as the page generated with plain names. The structure is read by a tokenizer
// written here from the HTML standard's tokenization section (not the escaper's own
// scanner), together with a small reader for the strings and comments of JavaScript and
// CSS inside event handlers, <script>, style attributes and <style>. So no name ends a
// quoted attribute, a comment, a script string or a style block early, opens a tag or
// an attribute, and no link gains a scheme.
//
// Input: a control byte (bit 0: "Alle Zeichen" instead of "Nötige Zeichen"; bit 1: per
// link), then header, template and names separated by byte 0x02, the names by 0x01.
#include "core/codepage.h"
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/state.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace linkwerk;

namespace {

bool alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}
char low(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

// Character references as an attribute value holds them, for the few that matter here.
std::string decode(std::string_view v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '&') {
            out += v[i];
            continue;
        }
        const auto semi = v.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        std::string ref(v.substr(i + 1, semi - i - 1));
        for (char& c : ref)
            c = low(c);
        unsigned long cp = 0;
        bool ok = true;
        if (ref == "amp")
            cp = '&';
        else if (ref == "lt")
            cp = '<';
        else if (ref == "gt")
            cp = '>';
        else if (ref == "quot")
            cp = '"';
        else if (ref == "apos")
            cp = '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            for (std::size_t k = hex ? 2 : 1; k < ref.size() && ok; ++k) {
                const char c = ref[k];
                const int d = c >= '0' && c <= '9'          ? c - '0'
                              : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                            : -1;
                ok = d >= 0 && cp < 0x110000;
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d < 0 ? 0 : d);
            }
            ok = ok && cp < 0x80 && cp > 0;
        } else {
            ok = false;
        }
        if (!ok) {
            out += '&';
            continue;
        }
        out += static_cast<char>(cp);
        i = semi;
    }
    return out;
}

// The shape of JavaScript or CSS: a letter per run of code, string (with its quote),
// regular expression or comment; what a run holds is left out. In JavaScript a '/' that
// follows an operator, an opening bracket, punctuation or a keyword such as "return" (not
// a name, a number, a closing bracket or a string) starts a regular expression, up to a
// '/' outside [...].
std::string scriptShape(std::string_view s, bool css) {
    const auto wordChar = [](char c) {
        return alpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    static const std::vector<std::string_view> keywords = {
        "break", "case",       "continue", "delete", "do",  "else",   "finally",
        "in",    "instanceof", "return",   "throw",  "try", "typeof", "void"};
    std::string word; // the name or keyword that `last` ends
    std::string shape;
    const auto mark = [&](char c) {
        if (shape.empty() || shape.back() != c || c != 'c')
            shape += c;
    };
    char last = '(';     // the last character of code that is not a blank; at first, as if '('
    bool number = false; // `last` is a '.' after a digit ("42.")
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool regexHere =
            std::string_view("(,=:[!&|?{};+-*/%<>~^").find(last) != std::string_view::npos ||
            (last == '.' && !number) ||
            (wordChar(last) && std::find(keywords.begin(), keywords.end(), word) != keywords.end());
        if (!css && c == '/' && i + 1 < s.size() && s[i + 1] != '/' && s[i + 1] != '*' &&
            regexHere) {
            std::size_t k = i + 1;
            bool inClass = false;
            while (k < s.size() && s[k] != '\n' && s[k] != '\r' && (inClass || s[k] != '/')) {
                if (s[k] == '[' || s[k] == ']')
                    inClass = s[k] == '[';
                k += s[k] == '\\' ? 2 : 1;
            }
            shape += 'r';
            if (k >= s.size() || s[k] != '/')
                return shape + "!";
            i = k;
            last = ')'; // what follows divides, as after a bracket
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const auto end = s.find("*/", i + 2);
            mark('m');
            if (end == std::string_view::npos)
                return shape + "!";
            i = end + 1;
        } else if (!css && c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            const auto end = s.find_first_of("\n\r", i + 2);
            mark('l');
            if (end == std::string_view::npos)
                return shape + "!";
            i = end;
        } else if (c == '"' || c == '\'' || (!css && c == '`')) {
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != c && !(css && s[k] == '\n'))
                k += s[k] == '\\' ? 2 : 1;
            shape += c;
            if (k >= s.size())
                return shape + "!";
            i = k;
            last = c;
        } else {
            mark('c');
            if (wordChar(c)) {
                if (i == 0 || !wordChar(s[i - 1]))
                    word.clear();
                word += c;
            }
            if (!space(c)) {
                number = c == '.' && i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9';
                last = c;
            }
        }
    }
    return shape;
}

// What a link starts with: its scheme, or nothing.
std::string scheme(std::string_view url) {
    std::size_t i = 0;
    while (i < url.size() && space(url[i]))
        ++i;
    const auto colon = url.find(':', i);
    if (colon == std::string_view::npos)
        return {};
    for (std::size_t k = i; k < colon; ++k)
        if (!alpha(url[k]) && !(k > i && (std::isdigit(static_cast<unsigned char>(url[k])) ||
                                          url[k] == '+' || url[k] == '-' || url[k] == '.')))
            return {};
    return std::string(url.substr(i, colon - i));
}

// A page as the HTML standard's tokenizer reads it (13.2.5), reduced to its structure:
// tags with their attribute names, comments, the kind of each text run, and for the
// attributes whose values hold script, style or a link the shape of that value.
// The links' schemes, in page order, gathered beside the structure: a name may not give
// a link a scheme its plain counterpart lacks (the template may give one itself).
std::vector<std::string>* schemes = nullptr;

std::string structure(std::string_view page) {
    std::string out;
    std::size_t i = 0;
    const std::size_t n = page.size();
    std::string rawEnd; // "</script" and the like while in raw text
    bool text = false;
    int foreign = 0;
    const auto emitText = [&] {
        if (!text) {
            out += "T";
            text = true;
        }
    };
    while (i < n) {
        if (!rawEnd.empty()) {
            // Raw text, RCDATA or script data up to the matching end tag.
            std::size_t k = i;
            for (;; ++k) {
                if (k >= n) {
                    break;
                }
                if (page[k] == '<' && k + rawEnd.size() <= n) {
                    bool same = true;
                    for (std::size_t m = 0; m < rawEnd.size() && same; ++m)
                        same = low(page[k + m]) == rawEnd[m];
                    const std::size_t after = k + rawEnd.size();
                    if (same && (after == n || space(page[after]) || page[after] == '/' ||
                                 page[after] == '>'))
                        break;
                }
            }
            const std::string_view body = page.substr(i, k - i);
            if (rawEnd == "</script")
                out += "S(" + scriptShape(body, false) + ")";
            else if (rawEnd == "</style")
                out += "Y(" + scriptShape(body, true) + ")";
            else
                out += "R";
            rawEnd.clear();
            i = k;
            text = false;
            continue;
        }
        const char c = page[i];
        if (c != '<' || i + 1 >= n) {
            emitText();
            ++i;
            continue;
        }
        const char d = page[i + 1];
        if (page.substr(i, 4) == "<!--") {
            // Comment: ends at "-->" or "--!>", and "<!-->" / "<!--->" at once.
            std::size_t k = i + 4;
            if (k < n && page[k] == '>')
                k += 1;
            else if (page.substr(k, 2) == "->")
                k += 2;
            else {
                std::size_t a = page.find("-->", k), b = page.find("--!>", k);
                std::size_t end = std::min(a == std::string_view::npos ? n : a + 3,
                                           b == std::string_view::npos ? n : b + 4);
                k = end;
            }
            out += "C";
            text = false;
            i = k;
            continue;
        }
        if (foreign > 0 && page.substr(i, 9) == "<![CDATA[") {
            const auto end = page.find("]]>", i + 9);
            out += "D";
            text = false;
            i = end == std::string_view::npos ? n : end + 3;
            continue;
        }
        if (d == '!' || d == '?' ||
            (d == '/' && i + 2 < n && !alpha(page[i + 2]) && page[i + 2] != '>')) {
            const auto end = page.find('>', i + 2);
            out += "B";
            text = false;
            i = end == std::string_view::npos ? n : end + 1;
            continue;
        }
        if (d == '/' && i + 2 < n && page[i + 2] == '>') {
            i += 3;
            continue;
        }
        const bool endTag = d == '/';
        if (!alpha(endTag ? page[i + 2] : d)) {
            emitText();
            ++i;
            continue;
        }
        // A tag: name, then attributes up to '>'.
        std::size_t k = i + (endTag ? 2 : 1);
        std::string name;
        while (k < n && !space(page[k]) && page[k] != '/' && page[k] != '>')
            name += low(page[k++]);
        out += endTag ? "</" : "<";
        out += name;
        bool selfClosing = false;
        std::string attrName;
        while (k < n && page[k] != '>') {
            if (space(page[k])) {
                ++k;
                continue;
            }
            if (page[k] == '/') {
                ++k;
                selfClosing = k < n && page[k] == '>';
                continue;
            }
            attrName.clear();
            attrName += low(page[k++]); // even '=' starts a name
            while (k < n && !space(page[k]) && page[k] != '/' && page[k] != '>' && page[k] != '=')
                attrName += low(page[k++]);
            out += " " + attrName;
            while (k < n && space(page[k]))
                ++k;
            if (k >= n || page[k] != '=')
                continue;
            ++k;
            while (k < n && space(page[k]))
                ++k;
            std::string_view value;
            if (k < n && (page[k] == '"' || page[k] == '\'')) {
                const char q = page[k];
                const auto end = page.find(q, k + 1);
                value = page.substr(k + 1, (end == std::string_view::npos ? n : end) - k - 1);
                out += q == '"' ? "=\"" : "='";
                k = end == std::string_view::npos ? n : end + 1;
            } else {
                const std::size_t start = k;
                while (k < n && !space(page[k]) && page[k] != '>')
                    ++k;
                value = page.substr(start, k - start);
                out += "=";
            }
            const std::string decoded = decode(value);
            if (attrName.rfind("on", 0) == 0)
                out += "(" + scriptShape(decoded, false) + ")";
            else if (attrName == "style")
                out += "(" + scriptShape(decoded, true) + ")";
            else if (attrName == "href" || attrName == "src" || attrName == "action" ||
                     attrName == "xlink:href" || attrName == "formaction") {
                out += "(url)";
                if (schemes != nullptr)
                    schemes->push_back(scheme(decoded));
            } else if (attrName == "srcdoc")
                out += "(" + structure(decoded) + ")";
        }
        out += selfClosing ? "/>" : ">";
        i = k < n ? k + 1 : n;
        text = false;
        if (endTag) {
            if ((name == "svg" || name == "math") && foreign > 0)
                --foreign;
            continue;
        }
        if (name == "svg" || name == "math") {
            if (!selfClosing)
                ++foreign;
        } else if (foreign == 0 &&
                   (name == "script" || name == "style" || name == "title" || name == "textarea" ||
                    name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes" ||
                    name == "noscript")) {
            rawEnd = "</" + name;
        } else if (foreign == 0 && name == "plaintext") {
            out += "P";
            return out;
        }
    }
    return out;
}

// The page of the first items, or empty when the run stops.
std::string render(const Workspace& base, const std::vector<std::string>& names) {
    Workspace ws = base;
    ws.files.reset("/m", false);
    for (const auto& name : names)
        ws.files.add("/m/" + codepage::fromFileSystem(name), "/m/" + name);
    try {
        return renderPage(ws, 1, names.size());
    } catch (const IoError&) {
        return {};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto parts = fuzz::split(rest, '\x02');
    if (parts.size() < 3)
        return 0;
    Workspace ws = Workspace::startState("/m");
    ws.header = parts[0];
    ws.linkTemplate = parts[1];
    ws.footer = "</body></html>";
    ws.homeUrl = "index.html";
    ws.state.FilesRead = true;
    ws.settings.charset = Charset::Utf8;
    ws.settings.escaping = (data[0] & 1) ? Escaping::All : Escaping::Needed;
    ws.mode = (data[0] & 2) ? Mode::PerLink : Mode::OneFile;
    // Pages of whole, valid names: no '/' or NUL in a file name.
    std::vector<std::string> names, plain;
    for (auto name : fuzz::split(parts[2], '\x01')) {
        if (names.size() == 3)
            break;
        std::string n(name);
        for (char& c : n)
            if (c == '/' || c == '\0')
                c = '_';
        if (n.empty())
            n = "_";
        names.push_back(n);
        plain.push_back("n" + std::to_string(plain.size()) + ".mp3");
    }
    const std::string reference = render(ws, plain);
    if (reference.empty())
        return 0; // the template itself stops the run: no names reach a page
    // The names never reach any other shape: a rendering that stops for the names alone
    // would be a fault as well (the contexts come from the template only).
    const std::string page = render(ws, names);
    FUZZ_CHECK(!page.empty());
    std::vector<std::string> wantSchemes, gotSchemes;
    schemes = &wantSchemes;
    const std::string want = structure(reference);
    schemes = &gotSchemes;
    const std::string got = structure(page);
    schemes = nullptr;
    if (want != got) {
        std::fprintf(stderr, "reference: %s\npage:      %s\n", want.c_str(), got.c_str());
        FUZZ_CHECK(want == got);
    }
    FUZZ_CHECK(wantSchemes.size() == gotSchemes.size());
    for (std::size_t i = 0; i < wantSchemes.size(); ++i)
        if (wantSchemes[i].empty() && !gotSchemes[i].empty()) {
            std::fprintf(stderr, "a name gave a link the scheme %s\n", gotSchemes[i].c_str());
            FUZZ_CHECK(false);
        }
    return 0;
}
