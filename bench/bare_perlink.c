// SPDX-License-Identifier: GPL-3.0-or-later
// bare_perlink FOLDER OUTDIR [rename]: one page per *.mp3 file of FOLDER in OUTDIR, with
// scale.sh's template: create, write, close; with "rename", each page is written to a
// temporary name and renamed over the old one, the plainest safe replacement.
#include "bare.h"

#include <fcntl.h>
#include <unistd.h>

static char* page_name(const char* name) {
    const size_t len = strlen(name) - 4;
    char* page = malloc(len + 6);
    memcpy(page, name, len);
    memcpy(page + len, ".html", 6);
    return page;
}

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && strcmp(argv[3], "rename") == 0)) {
        fprintf(stderr, "Aufruf: bare_perlink ORDNER AUSGABEORDNER [rename]\n");
        return 2;
    }
    const int by_rename = argc == 4;
    size_t n;
    char** names = bare_list_mp3(argv[1], &n);
    char** pages = malloc((n ? n : 1) * sizeof *pages);
    for (size_t i = 0; i < n; ++i)
        pages[i] = page_name(names[i]);

    static char page[64 * 1024];
    char path[4096], temp[4096];
    for (size_t i = 0; i < n; ++i) {
        const int first = i == 0, last = i + 1 == n;
        const int len =
            snprintf(page, sizeof page,
                     "%s<p><a href=\"%s\">zurueck</a> <a href=\"%s\">weiter</a></p>\r\n"
                     "<a href=\"%s\">%s</a>\r\n<!-- %s %s -->\r\n%s",
                     bare_header, first ? bare_home : pages[i - 1], last ? bare_home : pages[i + 1],
                     names[i], names[i], first ? bare_home : names[i - 1],
                     last ? bare_home : names[i + 1], bare_footer);
        snprintf(path, sizeof path, "%s/%s", argv[2], pages[i]);
        if (by_rename)
            snprintf(temp, sizeof temp, "%s/.tmp-%s", argv[2], pages[i]);
        const char* target = by_rename ? temp : path;
        const int fd = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        bare_write_page(fd, page, (size_t)len, target);
        if (by_rename && rename(temp, path) != 0)
            bare_die("rename", path);
    }
    return 0;
}
