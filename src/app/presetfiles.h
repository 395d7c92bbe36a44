// SPDX-License-Identifier: GPL-3.0-or-later
// The template sets built into the program (resources/presets, one file per set).
#pragma once

#include "core/presets.h"

#include <vector>

namespace linkwerk::app {

// Every set, in the order of their file names. A file that does not read is left out.
std::vector<Preset> builtInPresets();

} // namespace linkwerk::app
