// SPDX-License-Identifier: GPL-3.0-or-later
// The filter's pattern list against its definition: patterns separated by ';' with the
// spaces around each dropped, one starting with '!' excludes, only excluding ones take
// every file they do not exclude. Input: a split byte, then two patterns and a name
// separated by 0x01; the whole input is also parsed as a filter of its own.
#include "core/codepage.h"
#include "core/folderscan.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using linkwerk::parsePatterns;
using linkwerk::wildcardMatch;

namespace {

// A pattern that holds no separator, no '!' in front and no folder, without the spaces
// around it.
std::string plain(std::string_view raw) {
    std::string p = linkwerk::codepage::fromFileSystem(raw);
    for (char& c : p)
        if (c == ';' || c == '/' || c == '\x01')
            c = '_';
    const auto first = p.find_first_not_of(' ');
    if (first == std::string::npos)
        return "x";
    p = p.substr(first, p.find_last_not_of(' ') - first + 1);
    if (p[0] == '!')
        p[0] = '_';
    return p;
}

bool listMatches(const std::string& filter, const std::string& name) {
    return parsePatterns(filter).matches(name, name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    // Any filter: no pattern keeps a separator, excluding alone includes everything.
    const auto any = parsePatterns(linkwerk::codepage::fromFileSystem(all));
    for (const auto* set : {&any.include, &any.exclude})
        for (const auto& p : *set)
            FUZZ_CHECK(p.find(';') == std::string::npos);
    FUZZ_CHECK(any.exclude.empty() || !any.include.empty());

    const auto one = all.find('\x01');
    const auto two = one == std::string_view::npos ? one : all.find('\x01', one + 1);
    if (two == std::string_view::npos || two - one > 64 || one > 64 || all.size() - two > 64)
        return 0;
    const std::string p = plain(all.substr(0, one)), q = plain(all.substr(one + 1, two - one - 1));
    std::string name = plain(all.substr(two + 1));
    const bool mp = wildcardMatch(p, name), mq = wildcardMatch(q, name);

    FUZZ_CHECK(listMatches(p, name) == mp);
    FUZZ_CHECK(listMatches(p + ";" + q, name) == (mp || mq));
    FUZZ_CHECK(listMatches(" " + p + " ;  " + q + " ", name) == (mp || mq));
    FUZZ_CHECK(listMatches(p + ";!" + q, name) == (mp && !mq));
    FUZZ_CHECK(listMatches("!" + q, name) == !mq);
    FUZZ_CHECK(listMatches("!" + p + ";!" + q, name) == (!mp && !mq));
    FUZZ_CHECK(!listMatches(p + ";!" + p, name));
    return 0;
}
