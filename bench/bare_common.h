// SPDX-License-Identifier: GPL-3.0-or-later
// What the two bare programs share: listing and sorting a folder the plainest way, and
// the fixed texts. There is no engine here: the template of scale.sh is spelled out as
// code, so these programs are the floor that linkwerk is measured against.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace bare {

// The default header and footer as generated: the editor text, then CR LF.
constexpr std::string_view header =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
    "<html>\r\n<head>\r\n\t<title>Bild</title>\r\n</head>\r\n<body>\r\n\r\n";
constexpr std::string_view footer = "</body>\r\n</html>\r\n\r\n\r\n";
constexpr std::string_view home = "index.html";

inline unsigned char fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + 32) : u;
}

// Case-insensitive, ties broken by the bytes.
inline bool listLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        if (fold(a[i]) != fold(b[i]))
            return fold(a[i]) < fold(b[i]);
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

inline bool isMp3(std::string_view name) {
    return name.size() >= 4 && name[name.size() - 4] == '.' && fold(name[name.size() - 3]) == 'm' &&
           fold(name[name.size() - 2]) == 'p' && name[name.size() - 1] == '3';
}

[[noreturn]] inline void die(const char* what, const std::string& path) {
    std::perror((std::string(what) + " " + path).c_str());
    std::exit(1);
}

// The *.mp3 regular files of a folder (links to regular files included), sorted.
inline std::vector<std::string> listMp3(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        die("opendir", folder);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (!isMp3(name))
            continue;
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular)
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), listLess);
    return names;
}

inline void writeAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0)
            die("write", path);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

inline std::string pageName(std::string_view name) {
    return std::string(name.substr(0, name.size() - 4)) + ".html";
}

} // namespace bare
