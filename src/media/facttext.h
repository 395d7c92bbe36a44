// SPDX-License-Identifier: GPL-3.0-or-later
// A text of a file copied into a field of LinkwerkMediaFacts, as every part does it:
// control characters become spaces (a title must not break a playlist's line), blanks
// around it go, and a text too long is cut where a character starts.
#pragma once

#include "core/media.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace linkwerk::media {

// Facts that tell nothing: every text empty, no length, the file not read as its kind.
// Where every part starts, and where it goes back to when reading failed.
inline void clearFacts(LinkwerkMediaFacts& facts) {
    std::memset(&facts, 0, sizeof facts);
    facts.seconds = -1;
    facts.milliseconds = -1;
    facts.unreadable = 1;
}

template <std::size_t N> void putText(char (&field)[N], std::string_view text) {
    std::string clean(text.substr(0, 4 * N));
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F)
            c = ' ';
    std::string_view s = clean;
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    std::size_t n = std::min(s.size(), N - 1);
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    while (n > 0 && s[n - 1] == ' ')
        --n;
    std::memcpy(field, s.data(), n);
    field[n] = '\0';
}

} // namespace linkwerk::media
