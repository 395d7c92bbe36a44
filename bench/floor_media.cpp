// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for bench/media.sh: the simplest program that writes the same page of titles
// and lengths, one file after the other through TagLib's FileRef, on one thread.
//   floor_media FOLDER OUTPUT
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    std::vector<std::string> names;
    DIR* dir = opendir(argv[1]);
    if (dir == nullptr)
        return 1;
    while (const dirent* e = readdir(dir))
        if (e->d_name[0] != '.')
            names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr)
        return 1;
    for (const std::string& name : names) {
        const std::string path = std::string(argv[1]) + "/" + name;
        TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Average);
        std::string title;
        int seconds = 0;
        if (!file.isNull() && file.tag() != nullptr)
            title = file.tag()->title().to8Bit(true);
        if (!file.isNull() && file.audioProperties() != nullptr)
            seconds = file.audioProperties()->lengthInSeconds();
        std::fprintf(out, "<a href=\"%s\">%s</a> %d:%02d\r\n", name.c_str(), title.c_str(),
                     seconds / 60, seconds % 60);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
