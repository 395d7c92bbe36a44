// SPDX-License-Identifier: GPL-3.0-or-later
// The encodings: every byte string read as a name or a text file gives valid UTF-8;
// Windows-1252 survives the trip through UTF-8; what a text file is written as reads back
// as the same text; case folding is stable.
#include "core/codepage.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace linkwerk;
using namespace linkwerk::codepage;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Names: valid UTF-8 as it is, anything else one character per byte.
    const std::string name = fromFileSystem(bytes);
    FUZZ_CHECK(isValidUtf8(name));
    if (isValidUtf8(bytes))
        FUZZ_CHECK(name == bytes);

    // Windows-1252 there and back.
    const std::string text = fromWindows1252(bytes);
    std::string back;
    FUZZ_CHECK(toWindows1252(text, back) && back == bytes);
    FUZZ_CHECK(encodePage(text, Charset::Windows1252) == bytes);

    // Text files: decoded lines are UTF-8, and writing them in the encoding chosen for
    // them reads back as the same text.
    std::vector<std::string> lines = {bytes};
    decodeLines(lines);
    FUZZ_CHECK(isValidUtf8(lines[0]));
    for (const Charset charset : {Charset::Windows1252, Charset::Utf8}) {
        const FileEncoding encoding = encodingFor(lines[0], charset);
        std::vector<std::string> again = {encodeLine(lines[0], encoding)};
        if (encoding == FileEncoding::Utf8Bom)
            again[0].insert(0, kBom);
        decodeLines(again);
        // A text starting with a byte order mark character loses it when read as UTF-8.
        if (!lines[0].starts_with(kBom))
            FUZZ_CHECK(again[0] == lines[0]);
    }
    FUZZ_CHECK(encodePage(name, Charset::Utf8) == name);

    char32_t cp;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t len = decodeUtf8(name, i, cp);
        FUZZ_CHECK(len > 0);
        FUZZ_CHECK(foldCase(foldCase(cp)) == foldCase(cp));
        i += len;
    }
    return 0;
}
