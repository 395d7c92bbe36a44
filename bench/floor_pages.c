/* SPDX-License-Identifier: GPL-3.0-or-later */
/* floor_pages new|replace FOLDER OUTDIR: the simplest C program that writes one page per
 * *.mp3 file of FOLDER into OUTDIR, with pages.sh's template: the floor the per-link run
 * is measured against. "new": open, write, close. "replace": a temporary file written,
 * closed and renamed over the page, as a safe replace needs at least. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

static const char header[] =
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"windows-1252\">\r\n"
    "<title>Links</title>\r\n</head>\r\n<body>\r\n\r\n";
static const char footer[] = "</body>\r\n</html>\r\n\r\n";

static int byName(const void* a, const void* b) {
    return strcasecmp(*(char* const*)a, *(char* const*)b);
}

static char* pageOf(const char* name) {
    const size_t len = strlen(name);
    char* page = malloc(len + 2);
    memcpy(page, name, len - 4);
    strcpy(page + len - 4, ".html");
    return page;
}

int main(int argc, char** argv) {
    if (argc != 4 || (strcmp(argv[1], "new") != 0 && strcmp(argv[1], "replace") != 0)) {
        fprintf(stderr, "Aufruf: floor_pages new|replace ORDNER AUSGABEORDNER\n");
        return 2;
    }
    const int replace = strcmp(argv[1], "replace") == 0;
    DIR* dir = opendir(argv[2]);
    if (!dir)
        return 1;
    size_t n = 0, cap = 1024;
    char** names = malloc(cap * sizeof *names);
    for (struct dirent* e; (e = readdir(dir)) != NULL;) {
        const size_t len = strlen(e->d_name);
        if (len < 5 || strcasecmp(e->d_name + len - 4, ".mp3") != 0)
            continue;
        if (n == cap)
            names = realloc(names, (cap *= 2) * sizeof *names);
        names[n++] = strdup(e->d_name);
    }
    closedir(dir);
    qsort(names, n, sizeof *names, byName);
    char** pages = malloc((n ? n : 1) * sizeof *pages);
    for (size_t i = 0; i < n; ++i)
        pages[i] = pageOf(names[i]);

    const int out = open(argv[3], O_RDONLY | O_DIRECTORY);
    if (out < 0)
        return 1;
    static char page[1 << 16];
    for (size_t i = 0; i < n; ++i) {
        const char* prev = i == 0 ? "index.html" : pages[i - 1];
        const char* next = i + 1 == n ? "index.html" : pages[i + 1];
        const int len = snprintf(page, sizeof page,
                                 "%s<p><a href=\"%s\">zurueck</a> <a href=\"%s\">weiter</a></p>"
                                 "\r\n<a href=\"%s\">%s</a>\r\n%s",
                                 header, prev, next, names[i], names[i], footer);
        const char* name = replace ? ".floor-tmp" : pages[i];
        const int fd = openat(out, name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || write(fd, page, (size_t)len) != len || close(fd) != 0) {
            perror(pages[i]);
            return 1;
        }
        if (replace && renameat(out, name, out, pages[i]) != 0) {
            perror(pages[i]);
            return 1;
        }
    }
    return 0;
}
