// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace linkwerk::plugin {

namespace {

// readlink adds no terminating NUL and cuts a long target without an error, so a result that fills
// the whole buffer counts as cut and gives an empty string, as a failure does. The trailing '/' is
// kept: "/usr/bin/linkwerk" gives "/usr/bin/".
std::string programFolder() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

Loaded open(std::string_view name) {
    const std::string file = "linkwerk-" + std::string(name) + ".so";
    std::vector<std::string> folders;
    if (const char* dir = std::getenv("LINKWERK_PLUGIN_DIR"); dir != nullptr && *dir != '\0')
        folders.push_back(std::string(dir) + '/');
    if (const std::string here = programFolder(); !here.empty())
        folders.push_back(here + "plugins/");
#ifdef LINKWERK_PLUGIN_INSTALL_DIR
    folders.push_back(LINKWERK_PLUGIN_INSTALL_DIR "/");
#endif
    Loaded loaded;
    std::string firstError;
    for (const std::string& folder : folders) {
        const std::string path = folder + file;
        // A missing file is skipped before dlopen, so that it cannot take the place of a real load
        // error in firstError.
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        // RTLD_NOW makes an unresolved function fail here, where the next folder can still be
        // tried, and not at its first call.
        loaded.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded.handle != nullptr)
            return loaded;
        if (firstError.empty())
            if (const char* why = ::dlerror())
                firstError = why;
    }
    loaded.error = "Der Programmteil " + file + " ließ sich nicht laden";
    loaded.error += firstError.empty() ? " (nicht gefunden)" : " (" + firstError + ")";
    return loaded;
}

} // namespace

// The lock is held while loading, so two threads asking for one part load it once. A failure is
// stored as well and not tried again. The reference stays valid because map entries do not move.
const Loaded& load(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, Loaded, std::less<>> parts;
    std::lock_guard lock(mutex);
    auto it = parts.find(name);
    if (it == parts.end())
        it = parts.emplace(std::string(name), open(name)).first;
    return it->second;
}

void* find(const Loaded& part, const char* symbol) {
    return part.handle == nullptr ? nullptr : ::dlsym(part.handle, symbol);
}

} // namespace linkwerk::plugin
