// SPDX-License-Identifier: GPL-3.0-or-later
// The field parser on any text: at every '{' a field is read or not; one that is read
// ends at its '}', within the length a field may have, has the structure the generator
// relies on (each alternative but the last holds a word, texts hold no quote), reads the
// same written out again and without what follows it, and wordsIn() names its words.
#include "core/fields.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace linkwerk;

namespace {

// The field written out, each word in its German spelling or, where `plain`, the other.
std::string written(const fields::Field& field, bool plain) {
    std::string out = "{";
    for (std::size_t a = 0; a < field.size(); ++a) {
        if (a > 0)
            out += '|';
        for (const fields::Part& part : field[a]) {
            if (!part.isWord()) {
                out += '"' + part.text + '"';
                continue;
            }
            const fields::WordName& name = fields::words()[static_cast<std::size_t>(part.word)];
            out += plain && !name.plain.empty() ? name.plain : name.german;
        }
    }
    return out + '}';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fields::WordSet named = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::size_t length = 0;
        const auto field = fields::fieldAt(text.substr(at), length);
        FUZZ_CHECK(!field || text[at] == '{');
        if (!field)
            continue;
        FUZZ_CHECK(length >= 3 && length <= 160 && at + length <= text.size());
        FUZZ_CHECK(text[at + length - 1] == '}');
        FUZZ_CHECK(!field->empty());
        bool anyWord = false;
        for (std::size_t a = 0; a < field->size(); ++a) {
            const fields::Alternative& alternative = (*field)[a];
            FUZZ_CHECK(!alternative.empty());
            bool word = false;
            for (const fields::Part& part : alternative) {
                word = word || part.isWord();
                FUZZ_CHECK(part.isWord() || part.text.find('"') == std::string::npos);
                FUZZ_CHECK(!part.isWord() || part.word < fields::Word::Count_);
                if (part.isWord())
                    named |= fields::bit(part.word);
            }
            FUZZ_CHECK(word || a + 1 == field->size());
            anyWord = anyWord || word;
        }
        FUZZ_CHECK(anyWord);
        // Nothing after the '}' counts, and the field reads back from its written form.
        std::size_t again = 0;
        const auto alone = fields::fieldAt(text.substr(at, length), again);
        FUZZ_CHECK(alone && *alone == *field && again == length);
        for (const bool plain : {false, true}) {
            const std::string form = written(*field, plain);
            const auto back = fields::fieldAt(form, again);
            FUZZ_CHECK(form.size() > 160 || (back && *back == *field && again == form.size()));
        }
    }
    FUZZ_CHECK(fields::wordsIn(text) == named);
    return 0;
}
