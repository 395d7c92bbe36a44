// SPDX-License-Identifier: GPL-3.0-or-later
// bare_perlink FOLDER OUTDIR: one page per *.mp3 file of FOLDER in OUTDIR, with scale.sh's
// template, written by a plain loop: create, write, close.
#include "bare_common.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: bare_perlink ORDNER AUSGABEORDNER\n");
        return 2;
    }
    const std::vector<std::string> names = bare::listMp3(argv[1]);
    // Every page name is built before the first page is written, because page i links to pages i -
    // 1 and i + 1. For a.mp3, b.mp3 and c.mp3, b.html links to a.html and c.html, while its
    // closing comment names a.mp3 and c.mp3.
    std::vector<std::string> pages;
    pages.reserve(names.size());
    for (const auto& n : names)
        pages.push_back(bare::pageName(n));

    const std::string folder = std::string(argv[2]) + "/";
    std::string page;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With a single file both flags are true, so both links lead to index.html.
        const bool first = i == 0, last = i + 1 == names.size();
        page.assign(bare::header);
        page += "<p><a href=\"";
        page += first ? bare::home : std::string_view(pages[i - 1]);
        page += "\">zurueck</a> <a href=\"";
        page += last ? bare::home : std::string_view(pages[i + 1]);
        page += "\">weiter</a></p>\r\n<a href=\"";
        page += names[i];
        page += "\">";
        page += names[i];
        page += "</a>\r\n<!-- ";
        page += first ? bare::home : std::string_view(names[i - 1]);
        page += ' ';
        page += last ? bare::home : std::string_view(names[i + 1]);
        page += " -->\r\n";
        page += bare::footer;

        const std::string path = folder + pages[i];
        // O_TRUNC empties a page left by an earlier run, so a shorter new page keeps no old tail.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0)
            bare::die("open", path);
        bare::writeAll(fd, page, path);
        // close can still report a delayed write error, so its result counts too.
        if (::close(fd) != 0)
            bare::die("close", path);
    }
    return 0;
}
