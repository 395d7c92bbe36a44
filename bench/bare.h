// SPDX-License-Identifier: GPL-3.0-or-later
// The floor that linkwerk is measured against: the simplest C that does the same job.
// readdir lists the folder, qsort with strcasecmp orders it (ties by the bytes), and the
// template of scale.sh is spelled out as code. No engine, no checks beyond the system's.
#ifndef BARE_H
#define BARE_H

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static const char bare_header[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
    "<html>\r\n<head>\r\n\t<title>Bild</title>\r\n</head>\r\n<body>\r\n\r\n";
static const char bare_footer[] = "</body>\r\n</html>\r\n\r\n\r\n";
static const char bare_home[] = "index.html";

static void bare_die(const char* what, const char* path) {
    fprintf(stderr, "%s %s: ", what, path);
    perror(NULL);
    exit(1);
}

// A page opened for writing through one large stdio buffer.
static inline FILE* bare_open_page(const char* path) {
    FILE* out = fopen(path, "wb");
    if (!out)
        bare_die("fopen", path);
    static char buffer[256 * 1024];
    setvbuf(out, buffer, _IOFBF, sizeof buffer);
    return out;
}

// A whole page written to its open descriptor, which is then closed.
static inline void bare_write_page(int fd, const char* page, size_t len, const char* path) {
    if (fd < 0)
        bare_die("open", path);
    if (write(fd, page, len) != (ssize_t)len)
        bare_die("write", path);
    if (close(fd) != 0)
        bare_die("close", path);
}

static int bare_compare(const void* a, const void* b) {
    const char* x = *(const char* const*)a;
    const char* y = *(const char* const*)b;
    const int c = strcasecmp(x, y);
    return c != 0 ? c : strcmp(x, y);
}

/* The *.mp3 regular files of a folder (links to regular files too), sorted. */
static char** bare_list_mp3(const char* folder, size_t* count) {
    DIR* dir = opendir(folder);
    if (!dir)
        bare_die("opendir", folder);
    size_t n = 0, cap = 1024;
    char** names = malloc(cap * sizeof *names);
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        const size_t len = strlen(e->d_name);
        if (len < 4 || strcasecmp(e->d_name + len - 4, ".mp3") != 0)
            continue;
        if (e->d_type != DT_REG) {
            char path[4096];
            struct stat st;
            snprintf(path, sizeof path, "%s/%s", folder, e->d_name);
            if (e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
                continue;
            if (stat(path, &st) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        if (n == cap)
            names = realloc(names, (cap *= 2) * sizeof *names);
        names[n++] = strdup(e->d_name);
    }
    closedir(dir);
    qsort(names, n, sizeof *names, bare_compare);
    *count = n;
    return names;
}

#endif
