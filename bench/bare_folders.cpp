// SPDX-License-Identifier: GPL-3.0-or-later
// bare_folders FOLDER: the floor for the folder tree. Lists the subfolders of FOLDER with
// one readdir pass (the entry type from the listing, lstat only where it gives none),
// sorts them and prints their count, with its CPU time (user + sys) and wall time.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: bare_folders ORDNER\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    DIR* dir = ::opendir(argv[1]);
    if (dir == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::string> folders;
    std::size_t entries = 0;
    while (const dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        ++entries;
        bool folder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st {};
            const std::string path = std::string(argv[1]) + "/" + e->d_name;
            folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (folder)
            folders.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(folders.begin(), folders.end());
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const double cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                       static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    std::printf("bare_folders: %zu Einträge, %zu Ordner, %.3f s, CPU %.3f s, Spitze %ld MB\n",
                entries, folders.size(), wall, cpu, u.ru_maxrss / 1024);
    return 0;
}
