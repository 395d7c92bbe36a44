// SPDX-License-Identifier: GPL-3.0-or-later
// bare_recursive FOLDER OUTPUT: the floor for a folder read with its subfolders, the
// simplest C that does the job. Walks FOLDER with readdir (hidden entries left out),
// keeps the path of every *.mp3 file below it, sorts them with strcasecmp (ties by the
// bytes) and writes the start texts with one link per file:
//   OUTPUT a file:   one page beside FOLDER, each link "FOLDERNAME/path"
//   OUTPUT ending in '/': one page per file in the same tree below OUTPUT (folders made
//                    as needed), each linking "../" per level, then "../FOLDERNAME/path"
// OUTPUT must lie beside FOLDER (same parent), as scale.sh and recursive.sh place it.
#define _DEFAULT_SOURCE
#include "bare.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

static char** paths;
static size_t count, room;

static void walk(char* path, size_t len, size_t top) {
    DIR* dir = opendir(path);
    if (!dir)
        bare_die("opendir", path);
    struct dirent* e;
    while ((e = readdir(dir)) != NULL) {
        if (e->d_name[0] == '.')
            continue;
        const size_t n = strlen(e->d_name);
        path[len] = '/';
        memcpy(path + len + 1, e->d_name, n + 1);
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st;
            if (stat(path, &st) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            if (e->d_type == DT_LNK && type == DT_DIR)
                continue; // a link to a folder could lead back up
        }
        if (type == DT_DIR) {
            walk(path, len + 1 + n, top);
        } else if (type == DT_REG && n >= 4 && strcasecmp(e->d_name + n - 4, ".mp3") == 0) {
            if (count == room)
                paths = realloc(paths, (room = room ? 2 * room : 4096) * sizeof *paths);
            paths[count++] = strdup(path + top);
        }
    }
    path[len] = '\0';
    closedir(dir);
}

static void make_folders(char* path) {
    for (char* p = strchr(path + 1, '/'); p; p = strchr(p + 1, '/')) {
        *p = '\0';
        if (mkdir(path, 0777) != 0 && errno != EEXIST)
            bare_die("mkdir", path);
        *p = '/';
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "Aufruf: bare_recursive ORDNER AUSGABE\n");
        return 2;
    }
    (void)bare_list_mp3; /* the listing of one folder, not needed here */
    static char path[8192];
    size_t len = strlen(argv[1]);
    while (len > 1 && argv[1][len - 1] == '/')
        --len;
    memcpy(path, argv[1], len);
    path[len] = '\0';
    walk(path, len, len + 1);
    qsort(paths, count, sizeof *paths, bare_compare);
    const char* slash = strrchr(path, '/');
    const char* folder = slash ? slash + 1 : path;

    const size_t outLen = strlen(argv[2]);
    if (outLen == 0 || argv[2][outLen - 1] != '/') {
        FILE* out = bare_open_page(argv[2]);
        fputs(bare_header, out);
        for (size_t i = 0; i < count; ++i)
            fprintf(out, "<a href=\"%s/%s\">%s/%s</a>\r\n", folder, paths[i], folder, paths[i]);
        fputs(bare_footer, out);
        if (fclose(out) != 0)
            bare_die("fclose", argv[2]);
        return 0;
    }
    static char page[64 * 1024], file[8192], up[4096];
    for (size_t i = 0; i < count; ++i) {
        size_t depth = 0, u = 0;
        for (const char* p = paths[i]; *p; ++p)
            depth += *p == '/';
        for (size_t k = 0; k < depth; ++k, u += 3)
            memcpy(up + u, "../", 3);
        up[u] = '\0';
        const int n =
            snprintf(page, sizeof page, "%s<a href=\"%s../%s/%s\">%s../%s/%s</a>\r\n%s",
                     bare_header, up, folder, paths[i], up, folder, paths[i], bare_footer);
        const size_t stem = strlen(paths[i]) - 4;
        snprintf(file, sizeof file, "%s%.*s.html", argv[2], (int)stem, paths[i]);
        int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 && errno == ENOENT) {
            make_folders(file);
            fd = open(file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        }
        bare_write_page(fd, page, (size_t)n, file);
    }
    return 0;
}
