// SPDX-License-Identifier: GPL-3.0-or-later
// {Titel} of a web page, read by the core itself: no library is needed for it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace linkwerk::media {

// How much of a page is looked at: a <title> further in is not found.
inline constexpr std::size_t kHtmlHead = 64 * 1024;

// The title of a web page from its first bytes (`head`, at most kHtmlHead of them): the
// text of its first <title> outside a comment, in the charset the page declares (a byte
// order mark, <meta charset>, <meta http-equiv ... charset=>, an XML declaration's
// encoding), else UTF-8 when it is valid UTF-8, else Windows-1252, as browsers read such
// pages. Character references are decoded, runs of white space become one space, control
// characters go. Empty when the page has no title, or one in a charset not known here
// that is not plain ASCII.
std::string htmlTitle(std::string_view head);

} // namespace linkwerk::media
