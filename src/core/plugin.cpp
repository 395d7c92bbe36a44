// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/plugin.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace linkwerk::plugin {

namespace {

std::string programFolder() {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink() cuts a long path short without an error, so a full buffer counts as failure. It
    // adds no terminating NUL either, hence the explicit length.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    // Keeps the '/', so "/opt/x/prog" gives "/opt/x/" and open() can append to it directly.
    return path.substr(0, path.rfind('/') + 1);
}

// Whether only this user (or root) could have put code at `path`: owned by one of them,
// writable by no other user (a group of its own aside).
bool ownedAlone(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    const bool owner = st.st_uid == 0 || st.st_uid == ::geteuid();
    // Mode 0775 passes when the group is the process's effective one and fails for another group;
    // 0777 fails for every group.
    const bool others =
        (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid());
    return owner && !others;
}

// The folder of LINKWERK_PLUGIN_DIR, or why it is passed over: a relative one would load
// code from wherever the program is started, one others can write code they put there.
std::string pluginDirFromEnvironment(std::string& refused) {
    // An unset or empty variable leaves `refused` untouched, so open() mentions the variable only
    // when it was set and passed over.
    const char* dir = std::getenv("LINKWERK_PLUGIN_DIR");
    if (dir == nullptr || *dir == '\0')
        return {};
    if (dir[0] != '/') {
        refused = "LINKWERK_PLUGIN_DIR übergangen: kein absoluter Pfad";
        return {};
    }
    if (!ownedAlone(dir)) {
        refused = "LINKWERK_PLUGIN_DIR übergangen: andere Benutzer dürfen dort schreiben";
        return {};
    }
    return std::string(dir) + '/';
}

Loaded open(std::string_view name) {
    const std::string file = "linkwerk-" + std::string(name) + ".so";
    // Order is precedence: the environment's folder, then "plugins/" beside the program, then the
    // installed one. The first file that loads ends the search.
    std::vector<std::string> folders;
    std::string refused;
    if (std::string dir = pluginDirFromEnvironment(refused); !dir.empty())
        folders.push_back(std::move(dir));
    if (const std::string here = programFolder(); !here.empty())
        folders.push_back(here + "plugins/");
#ifdef LINKWERK_PLUGIN_INSTALL_DIR
    // Joined by the compiler, so the macro has to be a string literal.
    folders.push_back(LINKWERK_PLUGIN_INSTALL_DIR "/");
#endif
    Loaded loaded;
    std::string firstError;
    for (const std::string& folder : folders) {
        const std::string path = folder + file;
        if (::access(path.c_str(), F_OK) != 0)
            continue;
        if (!ownedAlone(path)) {
            // Keeps the first refusal only; one from the environment variable takes precedence
            // over those of files.
            if (refused.empty())
                refused = path + " übergangen: andere Benutzer dürfen die Datei schreiben";
            continue;
        }
        // RTLD_NOW makes an unresolved function fail here, where the next folder can still be
        // tried, instead of at its first call. RTLD_LOCAL keeps the part's symbols out of
        // libraries loaded later; find() reaches them through the handle.
        loaded.handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded.handle != nullptr)
            return loaded;
        // dlerror() clears its message when read, so it is copied at once. The first failure is
        // kept, from the folder of highest precedence.
        if (firstError.empty())
            if (const char* why = ::dlerror())
                firstError = why;
    }
    loaded.error = "Der Programmteil " + file + " ließ sich nicht laden";
    loaded.error += firstError.empty() ? " (nicht gefunden)" : " (" + firstError + ")";
    if (!refused.empty())
        loaded.error += "; " + refused;
    return loaded;
}

} // namespace

const Loaded& load(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, Loaded, std::less<>> parts;
    // Held while dlopen() runs the part's initialisers: one that called load() would block on this
    // mutex.
    std::lock_guard lock(mutex);
    auto it = parts.find(name);
    // A failure is stored as well, so a part that did not load is not tried again in this process.
    if (it == parts.end())
        it = parts.emplace(std::string(name), open(name)).first;
    // Map nodes stay in place when others are added, so the reference remains valid after the lock
    // is released.
    return it->second;
}

void* find(const Loaded& part, const char* symbol) {
    // A null handle must not reach dlsym(), which may take it for the default search scope and
    // find a symbol of the program itself.
    return part.handle == nullptr ? nullptr : ::dlsym(part.handle, symbol);
}

} // namespace linkwerk::plugin
