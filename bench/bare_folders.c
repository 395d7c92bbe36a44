// SPDX-License-Identifier: GPL-3.0-or-later
// bare_folders FOLDER: the floor for the folder tree, the simplest C that does its job.
// Lists the subfolders of FOLDER with one readdir pass (the entry's type from the listing,
// stat only where it gives none), sorts them with strcasecmp and prints their count,
// with its CPU time (user + sys), wall time and peak memory.
#define _DEFAULT_SOURCE
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

static int byName(const void* a, const void* b) {
    return strcasecmp(*(char* const*)a, *(char* const*)b);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "Aufruf: bare_folders ORDNER\n");
        return 2;
    }
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    DIR* dir = opendir(argv[1]);
    if (dir == NULL) {
        perror(argv[1]);
        return 1;
    }
    char** folders = NULL;
    size_t count = 0, room = 0, entries = 0;
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        ++entries;
        int folder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            char path[4096];
            struct stat st;
            snprintf(path, sizeof path, "%s/%s", argv[1], e->d_name);
            folder = stat(path, &st) == 0 && S_ISDIR(st.st_mode);
        }
        if (!folder)
            continue;
        if (count == room) {
            room = room ? 2 * room : 64;
            folders = realloc(folders, room * sizeof *folders);
            if (folders == NULL)
                return 1;
        }
        folders[count++] = strdup(e->d_name);
    }
    closedir(dir);
    qsort(folders, count, sizeof *folders, byName);
    clock_gettime(CLOCK_MONOTONIC, &t1);
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    const double wall = (double)(t1.tv_sec - t0.tv_sec) + (double)(t1.tv_nsec - t0.tv_nsec) / 1e9;
    const double cpu = (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                       (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    printf("bare_folders: %zu Einträge, %zu Ordner, %.3f s, CPU %.3f s, Spitze %ld MB\n", entries,
           count, wall, cpu, u.ru_maxrss / 1024);
    for (size_t i = 0; i < count; ++i)
        free(folders[i]);
    free(folders);
    return 0;
}
