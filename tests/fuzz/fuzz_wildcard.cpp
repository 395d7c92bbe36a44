// The wildcard matcher against a plain recursive matcher on short inputs, and the list
// order as a total order. The first byte splits the input into pattern and name.
#include "codepage.h"
#include "filelist.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using linkwerk::codepage::foldCase;

namespace {

bool same(char a, char b) {
    return foldCase(static_cast<unsigned char>(a)) == foldCase(static_cast<unsigned char>(b));
}

// Straight from the definition: '*' any run, '?' any one character, others equal
// without regard to case.
bool reference(std::string_view p, std::string_view s) {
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
    if (p[0] == '?' || same(p[0], s[0]))
        return reference(p.substr(1), s.substr(1));
    return false;
}

// A pattern ending in ".*" also takes names without a dot.
bool referenceMatch(std::string_view p, std::string_view s) {
    if (reference(p, s))
        return true;
    return p.size() >= 2 && p.substr(p.size() - 2) == ".*" &&
           s.find('.') == std::string_view::npos && reference(p.substr(0, p.size() - 2), s);
}

// Capital letters for ASCII and the letters of Windows-1252 (ä -> Ä, š -> Š, ÿ -> Ÿ).
std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
            c = static_cast<char>(b - 32);
        else if (b == 0x9A || b == 0x9C || b == 0x9E)
            c = static_cast<char>(b - 16);
        else if (b == 0xFF)
            c = '\x9F';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = data[0] % (rest.size() + 1);
    const std::string_view pattern = rest.substr(0, split);
    const std::string_view name = rest.substr(split);

    const bool got = linkwerk::wildcardMatch(pattern, name);
    // The recursive reference is exponential in the number of stars: short inputs only.
    if (pattern.size() <= 12 && name.size() <= 24) {
        FUZZ_CHECK(got == referenceMatch(pattern, name));
        // A plain match stays a match with a star appended.
        if (reference(pattern, name))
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
