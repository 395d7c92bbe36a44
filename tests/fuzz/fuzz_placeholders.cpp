// The placeholder passes and page names. Input: a control byte (placeholder, switches,
// mode), then the line and up to five values separated by byte 0x01.
#include "fuzz_check.h"
#include "generator.h"
#include "state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace linkwerk;

namespace {

constexpr char kPlaceholders[] = {PrevPageChar, NextPageChar, PrevNameChar, CurrentNameChar,
                                  NextNameChar};

std::size_t count(std::string_view s, char c) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), c));
}

std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

void checkPass(std::string_view line, char c, std::string_view r) {
    FUZZ_CHECK(applyPass(line, c, false, r) == line);

    const std::string out = applyPass(line, c, true, r);
    const std::size_t k = count(line, c);
    FUZZ_CHECK(out.size() == line.size() - k + k * r.size());
    // Inserted text is not examined again: the only c left are those r brought in.
    FUZZ_CHECK(count(out, c) == k * count(r, c));
    // Every other character keeps its order: the pieces between the c stand in the
    // output, separated by r.
    std::string rebuilt;
    const auto pieces = split(line, c);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            rebuilt += r;
        rebuilt += pieces[i];
    }
    FUZZ_CHECK(out == rebuilt);
}

void checkPageName(std::string_view name) {
    const std::string page = pageName(name);
    const std::size_t kept = name.size() >= 4 ? name.size() - 4 : name.size();
    FUZZ_CHECK(page.size() == kept + 5);
    FUZZ_CHECK(page.compare(0, kept, name.substr(0, kept)) == 0);
    FUZZ_CHECK(page.compare(kept, 5, ".html") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto parts = split(rest, '\x01');
    parts.resize(6);
    const std::string_view line = parts[0];

    const char c = kPlaceholders[control % 5];
    for (std::size_t i = 1; i < parts.size(); ++i)
        checkPass(line, c, parts[i]);
    for (std::size_t i = 0; i < parts.size(); ++i)
        checkPageName(parts[i]);

    LinkValues v;
    v.prevPage = parts[1];
    v.nextPage = parts[2];
    v.prevName = parts[3];
    v.name = parts[4];
    v.nextName = parts[5];
    Switches sw;
    sw.datVor = control & 0x08;
    sw.datNach = control & 0x10;
    sw.vor = control & 0x20;
    sw.akt = control & 0x40;
    sw.nach = control & 0x80;
    const Mode mode = (control / 5) % 2 ? Mode::PerLink : Mode::OneFile;

    const std::string out = fillLine(line, v, sw, mode);

    // All switches off: the line as it is.
    FUZZ_CHECK(fillLine(line, v, Switches{false, false, false, false, false}, mode) == line);
    // One-file mode leaves '#' and '|' alone: the same as per-link mode with their
    // switches off.
    Switches noPages = sw;
    noPages.datVor = noPages.datNach = false;
    FUZZ_CHECK(fillLine(line, v, sw, Mode::OneFile) ==
               fillLine(line, v, noPages, Mode::PerLink));
    // A line without placeholders stays as it is.
    if (std::none_of(line.begin(), line.end(), [](char ch) {
            return std::find(std::begin(kPlaceholders), std::end(kPlaceholders), ch) !=
                   std::end(kPlaceholders);
        }))
        FUZZ_CHECK(out == line);
    // The last pass leaves only the '$' its own value brought in.
    if (sw.nach && count(v.nextName, NextNameChar) == 0)
        FUZZ_CHECK(count(out, NextNameChar) == 0);
    // The section sign: after its own pass only names can bring it back.
    if (sw.akt && count(v.name, CurrentNameChar) == 0 && count(v.nextName, CurrentNameChar) == 0)
        FUZZ_CHECK(count(out, CurrentNameChar) == 0);
    // A switch that is off keeps its character: every one in the line is still there.
    for (char p : kPlaceholders) {
        const bool on = p == PrevPageChar    ? sw.datVor && mode == Mode::PerLink
                        : p == NextPageChar  ? sw.datNach && mode == Mode::PerLink
                        : p == PrevNameChar  ? sw.vor
                        : p == CurrentNameChar ? sw.akt
                                               : sw.nach;
        if (!on)
            FUZZ_CHECK(count(out, p) >= count(line, p));
    }
    return 0;
}
