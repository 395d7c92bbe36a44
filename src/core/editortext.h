// SPDX-License-Identifier: GPL-3.0-or-later
// Editor text: what the template editors hold, lines joined by CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// The lines of a text are the pieces between CR LF breaks, not counting an empty piece after a
// final break.
std::vector<std::string> editorLines(std::string_view wholeText);
// Every line followed by CR LF: how an editor holds text filled line by line.
std::string editorText(const std::vector<std::string>& lines);

} // namespace linkwerk
