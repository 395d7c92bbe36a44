// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <dlfcn.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace linkwerk {

namespace {

// ICU is loaded the first time the order "Natürlich" is used, not when the program
// starts: mapping and relocating it costs more than a whole run of a small batch job.
// The headers rename every function after the ICU version (ucol_open_72); the same
// names are looked up here.
#define LINKWERK_ICU_NAME2(x) #x
#define LINKWERK_ICU_NAME(x) LINKWERK_ICU_NAME2(x)

struct Icu {
    decltype(&ucol_open) open = nullptr;
    decltype(&ucol_setAttribute) setAttribute = nullptr;
    decltype(&ucol_close) close = nullptr;
    decltype(&ucol_getSortKey) getSortKey = nullptr;
    decltype(&u_strFromUTF8WithSub) fromUtf8 = nullptr;
    decltype(&u_errorName) errorName = nullptr;
    bool loaded = false;
};

template <typename F> void find(void* library, const char* name, F& function, bool& ok) {
    function = reinterpret_cast<F>(::dlsym(library, name));
    ok = ok && function != nullptr;
}

const Icu& icu() {
    static const Icu loaded = [] {
        Icu f;
        // The library of the collator brings the common library it needs with it; both
        // stay loaded until the program ends.
        void* library = ::dlopen("libicui18n.so." U_ICU_VERSION_SHORT, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return f;
        bool ok = true;
        find(library, LINKWERK_ICU_NAME(ucol_open), f.open, ok);
        find(library, LINKWERK_ICU_NAME(ucol_setAttribute), f.setAttribute, ok);
        find(library, LINKWERK_ICU_NAME(ucol_close), f.close, ok);
        find(library, LINKWERK_ICU_NAME(ucol_getSortKey), f.getSortKey, ok);
        find(library, LINKWERK_ICU_NAME(u_strFromUTF8WithSub), f.fromUtf8, ok);
        find(library, LINKWERK_ICU_NAME(u_errorName), f.errorName, ok);
        f.loaded = ok;
        return f;
    }();
    return loaded;
}

} // namespace

struct NaturalCollator::Impl {
    UCollator* collator = nullptr;
    std::vector<UChar> text; // the UTF-16 form ICU wants, reused from key to key

    ~Impl() {
        if (collator)
            icu().close(collator);
    }
};

NaturalCollator::NaturalCollator() : impl_(std::make_unique<Impl>()) {
    const Icu& f = icu();
    if (!f.loaded)
        throw std::runtime_error("Die Sortierung „Natürlich“ braucht die Bibliothek ICU "
                                 "(libicui18n.so." U_ICU_VERSION_SHORT
                                 "), die sich nicht laden ließ");
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator = f.open("de", &status);
    f.setAttribute(impl_->collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("ICU: ") + f.errorName(status));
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
    icu().fromUtf8(text.data(), static_cast<std::int32_t>(text.size()), &length, utf8.data(),
                   static_cast<std::int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status))
        length = 0;

    const std::size_t start = out.size();
    std::size_t room = 3 * utf8.size() + 16;
    for (;;) {
        out.resize(start + room);
        const std::int32_t need = icu().getSortKey(impl_->collator, text.data(), length,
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
