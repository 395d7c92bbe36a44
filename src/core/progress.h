// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>

namespace linkwerk {

// Called between items of long work with the items done so far and the total (0 when
// the total is not known yet). Returning false stops the work at that point; what was
// finished stays complete.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

} // namespace linkwerk
