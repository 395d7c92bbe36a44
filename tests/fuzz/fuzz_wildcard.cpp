// SPDX-License-Identifier: GPL-3.0-or-later
// The wildcard matcher against a plain recursive matcher on short inputs, and the list
// order as a total order. The first byte splits the input into pattern and name.
#include "core/codepage.h"
#include "core/folderscan.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using linkwerk::codepage::foldCase;

namespace {

std::u32string codePoints(std::string_view utf8) {
    std::u32string out;
    char32_t cp;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t len = linkwerk::codepage::decodeUtf8(utf8, i, cp);
        FUZZ_CHECK(len > 0);
        out += cp;
        i += len;
    }
    return out;
}

// Straight from the definition: '*' any run, '?' any one character, others equal
// without regard to case.
bool reference(std::u32string_view p, std::u32string_view s) {
    if (p.empty())
        return s.empty();
    if (p[0] == '*') {
        for (std::size_t k = 0; k <= s.size(); ++k)
            if (reference(p.substr(1), s.substr(k)))
                return true;
        return false;
    }
    if (s.empty())
        return false;
    if (p[0] == '?' || foldCase(p[0]) == foldCase(s[0]))
        return reference(p.substr(1), s.substr(1));
    return false;
}

// A pattern ending in ".*" also takes names without a dot.
bool referenceMatch(std::string_view pu, std::string_view su) {
    const std::u32string p = codePoints(pu), s = codePoints(su);
    if (reference(p, s))
        return true;
    return p.size() >= 2 && p.substr(p.size() - 2) == U".*" &&
           s.find('.') == std::u32string::npos &&
           reference(std::u32string_view(p).substr(0, p.size() - 2), s);
}

// Capital letters for ASCII and the letters of Windows-1252 (ä -> Ä, š -> Š, ÿ -> Ÿ).
std::string upper(std::string_view s) {
    std::string out;
    for (char32_t c : codePoints(s)) {
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c -= 32;
        else if (c == 0x161 || c == 0x153 || c == 0x17E)
            c -= 1;
        else if (c == 0xFF)
            c = 0x178;
        linkwerk::codepage::appendUtf8(out, c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = data[0] % (rest.size() + 1);
    // Names and patterns are UTF-8 inside the program.
    const std::string patternText = linkwerk::codepage::fromFileSystem(rest.substr(0, split));
    const std::string nameText = linkwerk::codepage::fromFileSystem(rest.substr(split));
    const std::string_view pattern = patternText, name = nameText;

    const bool got = linkwerk::wildcardMatch(pattern, name);
    // The recursive reference is exponential in the number of stars: short inputs only.
    if (pattern.size() <= 12 && name.size() <= 24) {
        FUZZ_CHECK(got == referenceMatch(pattern, name));
        // A plain match stays a match with a star appended.
        if (reference(codePoints(pattern), codePoints(name)))
            FUZZ_CHECK(linkwerk::wildcardMatch(std::string(pattern) + "*", name));
    }

    FUZZ_CHECK(linkwerk::wildcardMatch("*", name));
    FUZZ_CHECK(linkwerk::wildcardMatch("*.*", name));
    FUZZ_CHECK(linkwerk::wildcardMatch(name, name));
    FUZZ_CHECK(linkwerk::wildcardMatch(upper(name), name));
    FUZZ_CHECK(linkwerk::wildcardMatch(upper(pattern), name) == got);
    FUZZ_CHECK(linkwerk::wildcardMatch(pattern, upper(name)) == got);

    // The list order: irreflexive, asymmetric, equal only for equal bytes.
    const bool ab = linkwerk::listOrderLess(pattern, name);
    const bool ba = linkwerk::listOrderLess(name, pattern);
    FUZZ_CHECK(!linkwerk::listOrderLess(name, name));
    FUZZ_CHECK(!(ab && ba));
    FUZZ_CHECK(ab || ba || pattern == name);
    return 0;
}
