// SPDX-License-Identifier: GPL-3.0-or-later
// bare_onefile FOLDER OUTPUT: the one-file output of scale.sh's template for the *.mp3
// files of FOLDER, written by a plain loop through stdio.
#include "bare.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "Aufruf: bare_onefile ORDNER AUSGABE\n");
        return 2;
    }
    size_t n;
    char** names = bare_list_mp3(argv[1], &n);
    FILE* out = bare_open_page(argv[2]);
    fputs(bare_header, out);
    for (size_t i = 0; i < n; ++i) {
        const char* prev = i == 0 ? bare_home : names[i - 1];
        const char* next = i + 1 == n ? bare_home : names[i + 1];
        /* One-file mode leaves '#' and '|' as they are. */
        fputs("<p><a href=\"#\">zurueck</a> <a href=\"|\">weiter</a></p>\r\n<a href=\"", out);
        fputs(names[i], out);
        fputs("\">", out);
        fputs(names[i], out);
        fputs("</a>\r\n<!-- ", out);
        fputs(prev, out);
        fputc(' ', out);
        fputs(next, out);
        fputs(" -->\r\n", out);
    }
    fputs(bare_footer, out);
    if (fclose(out) != 0)
        bare_die("fclose", argv[2]);
    return 0;
}
