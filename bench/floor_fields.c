// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for a page with size and date: the simplest C that lists a folder's *.mp3
// files (readdir, qsort with strcasecmp) and writes one link line per file with its size
// and its local modification time (fstatat, localtime_r, fprintf).
//   floor_fields FOLDER OUT [plain]   ("plain": the same lines without size and date)
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>

static int byName(const void* a, const void* b) {
    return strcasecmp(*(char* const*)a, *(char* const*)b);
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const int plain = argc > 3;
    DIR* dir = opendir(argv[1]);
    if (!dir)
        return 1;
    size_t n = 0, cap = 1024;
    char** names = malloc(cap * sizeof *names);
    for (struct dirent* e; (e = readdir(dir));) {
        const size_t len = strlen(e->d_name);
        if (len < 4 || strcasecmp(e->d_name + len - 4, ".mp3") != 0)
            continue;
        if (n == cap)
            names = realloc(names, (cap *= 2) * sizeof *names);
        names[n++] = strdup(e->d_name);
    }
    qsort(names, n, sizeof *names, byName);
    FILE* out = fopen(argv[2], "w");
    if (!out)
        return 1;
    for (size_t i = 0; i < n; ++i) {
        if (plain) {
            fprintf(out, "<a href=\"%s\">%s</a>\r\n", names[i], names[i]);
            continue;
        }
        struct stat st;
        struct tm tm;
        if (fstatat(dirfd(dir), names[i], &st, 0) != 0 || !localtime_r(&st.st_mtime, &tm))
            continue;
        fprintf(out, "<a href=\"%s\">%s</a> %lld Bytes %02d.%02d.%04d %02d:%02d\r\n", names[i],
                names[i], (long long)st.st_size, tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min);
    }
    closedir(dir);
    return fclose(out) != 0;
}
