// SPDX-License-Identifier: GPL-3.0-or-later
// The option parser of `linkwerk generate`: any words give either a usage error or
// options that read back the same when written out again, as "--name=value" and as
// "--name value". Input: the words, separated by NUL bytes.
#include "cli/options.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace linkwerk::cli;

namespace {

// Cuts the input into words, parses them, writes the options found back in two spellings and
// parses both again to compare values. This helper turns a UsageError into false and assigns `out`
// only on success; an exception of another type passes through and ends the run.
bool parses(const std::vector<std::string_view>& words, ParsedOptions& out) {
    try {
        out = parseOptions(words);
        return true;
    } catch (const UsageError& e) {
        FUZZ_CHECK(!e.message.empty());
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> words;
    // At most 64 words are taken and the rest is dropped. "a", NUL, NUL, "b" gives "a", "" and
    // "b", but a NUL at the very end adds no empty word.
    while (!rest.empty() && words.size() < 64) {
        const auto nul = rest.find('\0');
        words.push_back(rest.substr(0, nul));
        rest = nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
    }
    ParsedOptions parsed;
    if (!parses(words, parsed))
        return 0;

    std::vector<std::string> joined, separate;
    for (const Option& o : generateOptions()) {
        const std::string* value = parsed.value(o.name);
        if (value == nullptr)
            continue;
        if (o.kind == ValueKind::None) {
            // A null value means the option was not given; a given one without a value holds an
            // empty string.
            FUZZ_CHECK(value->empty());
            joined.emplace_back(o.name);
            separate.emplace_back(o.name);
        } else {
            joined.push_back(std::string(o.name) + "=" + *value);
            separate.emplace_back(o.name);
            separate.push_back(*value);
        }
    }
    for (const auto* form : {&joined, &separate}) {
        // These views point into the strings of `joined` or `separate`, which must stay unchanged
        // meanwhile.
        const std::vector<std::string_view> again(form->begin(), form->end());
        ParsedOptions back;
        FUZZ_CHECK(parses(again, back));
        for (const Option& o : generateOptions()) {
            const std::string* a = parsed.value(o.name);
            const std::string* b = back.value(o.name);
            // Must come first: once it holds, a non-null `a` means `b` can be dereferenced too.
            FUZZ_CHECK((a == nullptr) == (b == nullptr));
            FUZZ_CHECK(a == nullptr || *a == *b);
        }
    }
    return 0;
}
