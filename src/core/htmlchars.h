// SPDX-License-Identifier: GPL-3.0-or-later
// ASCII character classes as HTML reads them, shared by the context scanner and the
// escapers.
#pragma once

namespace linkwerk::html {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

inline bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isAlnum(char c) {
    return isAlpha(c) || (c >= '0' && c <= '9');
}

inline char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace linkwerk::html
