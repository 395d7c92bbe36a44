// SPDX-License-Identifier: GPL-3.0-or-later
// bare_onefile FOLDER OUTPUT: the one-file output of scale.sh's template for the *.mp3
// files of FOLDER, written by a plain loop.
#include "bare_common.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: bare_onefile ORDNER AUSGABE\n");
        return 2;
    }
    const std::vector<std::string> names = bare::listMp3(argv[1]);
    const std::string path = argv[2];
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        bare::die("open", path);

    std::string buf;
    buf.reserve(256 * 1024 + 4096);
    buf += bare::header;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view prev = i == 0 ? bare::home : std::string_view(names[i - 1]);
        const std::string_view next =
            i + 1 == names.size() ? bare::home : std::string_view(names[i + 1]);
        // One-file mode leaves '#' and '|' as they are.
        buf += "<p><a href=\"#\">zurueck</a> <a href=\"|\">weiter</a></p>\r\n<a href=\"";
        buf += names[i];
        buf += "\">";
        buf += names[i];
        buf += "</a>\r\n<!-- ";
        buf += prev;
        buf += ' ';
        buf += next;
        buf += " -->\r\n";
        if (buf.size() >= 256 * 1024) {
            bare::writeAll(fd, buf, path);
            buf.clear();
        }
    }
    buf += bare::footer;
    bare::writeAll(fd, buf, path);
    if (::close(fd) != 0)
        bare::die("close", path);
    return 0;
}
