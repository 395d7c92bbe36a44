// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editortext.h"

namespace linkwerk {

// Splits a text at CR LF and joins lines again; since a final break adds no empty line, splitting
// what was joined returns the same lines, unless one holds CR LF itself.
std::vector<std::string> editorLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto br = text.find("\r\n", pos);
        if (br == std::string_view::npos) {
            lines.emplace_back(text.substr(pos));
            break;
        }
        lines.emplace_back(text.substr(pos, br - pos));
        pos = br + 2;
    }
    return lines;
}

std::string editorText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) {
        text += l;
        text += "\r\n";
    }
    return text;
}

} // namespace linkwerk
