// SPDX-License-Identifier: GPL-3.0-or-later
// Filling template lines, and page names. Input: a control byte (switches, mode), then
// the line and up to five values separated by byte 0x01.
#include "core/generator.h"
#include "core/state.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace linkwerk;

namespace {

// One pass of the five the program once ran: every c the line holds replaced by r.
std::string pass(std::string_view line, std::string_view c, bool on, std::string_view r) {
    std::string out;
    std::size_t from = 0;
    for (auto at = line.find(c); on && at != std::string_view::npos; at = line.find(c, from)) {
        out.append(line, from, at - from);
        out += r;
        from = at + c.size();
    }
    out.append(line, from);
    return out;
}

// No byte that a placeholder is made of; not empty, so that the bytes around it never
// join into a section sign.
bool plain(std::string_view s) {
    return !s.empty() && s.find_first_of("#|%$\xC2\xA7") == std::string_view::npos;
}

void checkPageName(std::string_view name) {
    const std::string page = pageName(name);
    // The extension of the last part goes; a dot in a folder or at the start of the last
    // part (a hidden file) stays.
    const auto slash = name.rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = name.rfind('.');
    const std::size_t kept = dot == std::string_view::npos || dot <= start ? name.size() : dot;
    if (kept - start + 5 > linkwerk::kMaxPageName) {
        // Too long for a file name: its start, '~', eight hex digits and ".html", within
        // the limit, cut at a character.
        FUZZ_CHECK(page.size() - start <= linkwerk::kMaxPageName);
        FUZZ_CHECK(page.size() >= start + 14);
        const std::size_t head = page.size() - 14;
        FUZZ_CHECK(page.compare(0, head, name.substr(0, head)) == 0);
        FUZZ_CHECK(page[head] == '~');
        for (std::size_t k = head + 1; k < head + 9; ++k)
            FUZZ_CHECK((page[k] >= '0' && page[k] <= '9') || (page[k] >= 'a' && page[k] <= 'f'));
        FUZZ_CHECK(page.compare(head + 9, 5, ".html") == 0);
        FUZZ_CHECK(head == start || (static_cast<unsigned char>(name[head]) & 0xC0) != 0x80);
        return;
    }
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
    auto parts = fuzz::split(rest, '\x01');
    parts.resize(6);
    const std::string_view line = parts[0];
    for (const auto part : parts)
        checkPageName(part);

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
    const Mode mode = control & 1 ? Mode::PerLink : Mode::OneFile;

    const std::string out = fillLine(line, v, sw, mode);

    // All switches off: the line as it is.
    FUZZ_CHECK(fillLine(line, v, Switches{false, false, false, false, false}, mode) == line);
    // One-file mode leaves '#' and '|' alone: the same as per-link mode with their
    // switches off.
    Switches noPages = sw;
    noPages.datVor = noPages.datNach = false;
    FUZZ_CHECK(fillLine(line, v, sw, Mode::OneFile) == fillLine(line, v, noPages, Mode::PerLink));
    // Where the values hold no placeholder, the result is that of the five passes.
    if (plain(v.prevPage) && plain(v.nextPage) && plain(v.prevName) && plain(v.name) &&
        plain(v.nextName)) {
        const bool perLink = mode == Mode::PerLink;
        std::string passes(line);
        passes = pass(passes, "#", perLink && sw.datVor, v.prevPage);
        passes = pass(passes, "|", perLink && sw.datNach, v.nextPage);
        passes = pass(passes, "%", sw.vor, v.prevName);
        passes = pass(passes, CurrentNameChar, sw.akt, v.name);
        passes = pass(passes, "$", sw.nach, v.nextName);
        FUZZ_CHECK(out == passes);
    }
    // Whatever the values hold, each is inserted as it is: with every switch on and all
    // values the same text, the line's pieces stand between copies of it.
    const LinkValues same{parts[1], parts[1], parts[1], parts[1], parts[1]};
    std::string expected;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line.substr(i).starts_with(CurrentNameChar)) {
            expected += parts[1];
            ++i;
        } else if (std::string_view("#|%$").find(line[i]) != std::string_view::npos) {
            expected += parts[1];
        } else {
            expected += line[i];
        }
    }
    FUZZ_CHECK(fillLine(line, same, Switches{}, Mode::PerLink) == expected);
    return 0;
}
