#include "collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace linkwerk {

struct NaturalCollator::Impl {
    UCollator* collator = nullptr;
    std::vector<UChar> text; // the UTF-16 form ICU wants, reused from key to key

    ~Impl() {
        if (collator)
            ucol_close(collator);
    }
};

NaturalCollator::NaturalCollator() : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator = ucol_open("de", &status);
    ucol_setAttribute(impl_->collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU: ") + u_errorName(status));
}

NaturalCollator::~NaturalCollator() = default;

void NaturalCollator::appendKey(std::string_view utf8, std::string& out) {
    constexpr std::size_t most = std::numeric_limits<std::int32_t>::max() / 4;
    if (utf8.size() > most)
        utf8 = utf8.substr(0, most);
    auto& text = impl_->text;
    if (text.size() < utf8.size() + 1)
        text.resize(utf8.size() + 1);
    // Bytes that are not UTF-8 become U+FFFD: they still sort, beside each other.
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t length = 0;
    u_strFromUTF8WithSub(text.data(), static_cast<std::int32_t>(text.size()), &length, utf8.data(),
                         static_cast<std::int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        length = 0;

    const std::size_t start = out.size();
    std::size_t room = 3 * utf8.size() + 16;
    for (;;) {
        out.resize(start + room);
        const std::int32_t need = ucol_getSortKey(impl_->collator, text.data(), length,
                                                  reinterpret_cast<std::uint8_t*>(&out[start]),
                                                  static_cast<std::int32_t>(room));
        if (need > 0 && static_cast<std::size_t>(need) <= room) {
            out.resize(start + static_cast<std::size_t>(need)); // the key's own 0 included
            return;
        }
        if (need <= 0) { // ICU could not make a key: the text sorts first
            out.resize(start);
            out += '\0';
            return;
        }
        room = static_cast<std::size_t>(need);
    }
}

} // namespace linkwerk
