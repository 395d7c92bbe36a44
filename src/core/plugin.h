// SPDX-License-Identifier: GPL-3.0-or-later
// Parts of the program that bring large libraries with them (tags of music files, photo
// facts, thumbnails) are loaded the first time a page needs them, so that batch mode
// starts as fast as a small tool when it does not. Each is a shared library of this
// program's own build, found in this order (a file another user may write is passed
// over):
//   1. the folder in LINKWERK_PLUGIN_DIR, when set (the tests of the build tree), and
//      only when it is an absolute path that no other user may write to;
//   2. the folder "plugins" beside the running program (the build tree);
//   3. the folder the package installs them to (LINKWERK_PLUGIN_INSTALL_DIR).
#pragma once

#include <string>
#include <string_view>

namespace linkwerk::plugin {

struct Loaded {
    void* handle = nullptr; // from dlopen; stays loaded until the program ends
    std::string error;      // why not, in German, when handle is null
};

// Loads "linkwerk-<name>.so" once; later calls give the same result.
const Loaded& load(std::string_view name);

// The function `symbol` of a loaded part, or null.
void* find(const Loaded& part, const char* symbol);

} // namespace linkwerk::plugin
