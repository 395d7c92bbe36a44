// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/volumes.h"

#include "core/paths.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>

namespace linkwerk {

namespace {

// Turns the kernel's mount table into a list of folders a user may pick from. The text is cut into
// lines and each line into words, which stay views into the caller's text; only the mount point is
// copied, because its escapes must be decoded. A mount is dropped by its file system type or by
// where it is mounted, and the rest are sorted and made unique behind a fixed "/". Reading the
// live table adds one more filter, against the disk.
constexpr std::array<std::string_view, 23> kernelFileSystems = {
    "proc",       "sysfs",      "devtmpfs", "devpts",    "cgroup",      "cgroup2",
    "securityfs", "debugfs",    "tracefs",  "mqueue",    "pstore",      "bpf",
    "autofs",     "hugetlbfs",  "fusectl",  "configfs",  "binfmt_misc", "nsfs",
    "efivarfs",   "rpc_pipefs", "ramfs",    "selinuxfs", "squashfs",
};
constexpr std::array<std::string_view, 5> runtimeTrees = {"/proc", "/sys", "/dev", "/run", "/snap"};

// The character after the root must be '/', so "/run/x" is under "/run" but "/runner" is not.
bool isUnder(std::string_view path, std::string_view root) {
    return path == root ||
           (path.starts_with(root) && path.size() > root.size() && path[root.size()] == '/');
}

// A field of mountinfo with its octal escapes (\040 space, \011 tab, \012 newline, \134
// backslash) decoded.
std::string decoded(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](std::size_t k, char most) {
            return k < field.size() && field[k] >= '0' && field[k] <= most;
        };
        // The first digit may be at most 3, which keeps the value within one byte (\377 is 255).
        // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space. A backslash without three such digits is
        // copied as it stands.
        if (field[i] == '\\' && octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        // Without a further space, find gives npos, which min cuts to the line's end. Two spaces
        // in a row yield no empty word, so field positions stay right.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at)
            out.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

} // namespace

std::vector<std::string> userVolumes(std::string_view mountinfo) {
    std::vector<std::string> roots;
    std::size_t at = 0;
    while (at < mountinfo.size()) {
        const std::size_t end = std::min(mountinfo.find('\n', at), mountinfo.size());
        const std::vector<std::string_view> w = words(mountinfo.substr(at, end - at));
        at = end + 1;
        // id parent major:minor root mountpoint options [optional...] - type source ...
        const auto dash = std::find(w.begin(), w.end(), std::string_view("-"));
        // The number of optional fields varies, so the type is found from the "-" and not by a
        // fixed index. The checks keep w[4] and the word after the dash in range.
        if (w.size() < 5 || dash == w.end() || std::next(dash) == w.end())
            continue;
        const std::string point = decoded(w[4]);
        const std::string_view type = *std::next(dash);
        if (point.empty() || point.front() != '/' || point == "/")
            continue;
        if (std::find(kernelFileSystems.begin(), kernelFileSystems.end(), type) !=
                kernelFileSystems.end() ||
            type == "overlay")
            continue;
        if (std::any_of(runtimeTrees.begin(), runtimeTrees.end(),
                        [&](std::string_view tree) { return isUnder(point, tree); }))
            continue;
        roots.push_back(point);
    }
    std::sort(roots.begin(), roots.end());
    // unique drops only neighbours that are equal, so the sort has to come first.
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    roots.insert(roots.begin(), "/");
    return roots;
}

std::vector<std::string> mountedUserVolumes() {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in)
        return {"/"};
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> roots = userVolumes(text);
    // "/" is kept without asking the disk, so the result is never empty.
    std::erase_if(roots,
                  [](const std::string& root) { return root != "/" && !paths::isDirectory(root); });
    return roots;
}

} // namespace linkwerk
