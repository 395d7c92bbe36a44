// The code page crossings: every byte string survives the trip to UTF-8 names and back,
// and to code points and back; names from the file system never grow.
#include "codepage.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace linkwerk::codepage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(fromFileSystem(toFileSystem(bytes)) == bytes);
    FUZZ_CHECK(encode(decode(bytes)) == bytes);
    FUZZ_CHECK(decode(bytes).size() == bytes.size());

    // Any name the file system hands over: never longer, and names of plain ASCII or
    // invalid UTF-8 are taken byte for byte.
    const std::string fromFs = fromFileSystem(bytes);
    FUZZ_CHECK(fromFs.size() <= bytes.size());
    // What comes back from the file system goes back to the same name, unless a
    // character had to become '?'.
    if (fromFs.find('?') == std::string::npos && toFileSystem(fromFs) != bytes)
        FUZZ_CHECK(fromFs == bytes); // not valid UTF-8: taken byte for byte

    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        FUZZ_CHECK(fromUnicode(toUnicode(b)) == b);
        const unsigned char f = foldCase(b);
        FUZZ_CHECK(foldCase(f) == f);
    }
    return 0;
}
