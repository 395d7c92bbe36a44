// SPDX-License-Identifier: GPL-3.0-or-later
// A chain of folders whose path is longer than any path the system takes: made and removed
// relative to the folder above each, since no path can name the bottom.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace lwtest {

// `levels` folders named `name` below `fd`, and a file x.mp3 at the bottom. False if a
// folder could not be made.
inline bool makeDeepChain(int fd, const std::string& name, int levels) {
    int at = ::dup(fd);
    for (int i = 0; i < levels; ++i) {
        const int next = ::mkdirat(at, name.c_str(), 0755) == 0
                             ? ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY)
                             : -1;
        ::close(at);
        if (next < 0)
            return false;
        at = next;
    }
    ::close(::openat(at, "x.mp3", O_WRONLY | O_CREAT, 0644));
    ::close(at);
    return true;
}

// Removes what makeDeepChain made below `fd`, the same way.
inline void removeDeepChain(int fd, const std::string& name) {
    const int at = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    if (at < 0)
        return;
    ::unlinkat(at, "x.mp3", 0);
    removeDeepChain(at, name);
    ::close(at);
    ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
}

} // namespace lwtest
