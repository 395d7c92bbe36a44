// SPDX-License-Identifier: GPL-3.0-or-later
// libvips on two threads at once, as the thumbnail part uses it, without our program
// around it: thousands of thumbnails a second, so that a race inside libvips or its
// helpers shows in minutes. The first argument switches libvips' vector code (liborc)
// on (1) or off (0); with it on, liborc's code allocation crashes now and then
// (orc_code_allocate_codemem under vips_vector_compile), which is why the thumbnail
// part switches it off. Run by hand:
//   cc -O1 -g -fsanitize=address tests/fuzz/vips_threads.c -o vips_threads \
//       $(pkg-config --cflags --libs vips) -lpthread
//   for i in $(seq 80); do ./vips_threads 1 200 photos/*; done   # crashes now and then
//   for i in $(seq 80); do ./vips_threads 0 200 photos/*; done   # never
#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

static const char* files[256];
static int fileCount;
static int rounds;

static void* work(void* arg) {
    const long thread = (long)arg;
    for (int i = 0; i < rounds; i++) {
        VipsImage* out = NULL;
        const int edge = 40 + i % 50; // another size each time: the code is compiled anew
        if (vips_thumbnail(files[(i + thread) % fileCount], &out, edge, "height", edge, NULL) ==
            0) {
            void* bytes = NULL;
            size_t size = 0;
            if (vips_jpegsave_buffer(out, &bytes, &size, "Q", 85, NULL) == 0)
                g_free(bytes);
            g_object_unref(out);
        } else {
            vips_error_clear();
        }
    }
    return NULL;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "%s 0|1 ROUNDS PICTURES...\n", argv[0]);
        return 2;
    }
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    vips_vector_set_enabled(atoi(argv[1]) != 0);
    rounds = atoi(argv[2]);
    for (int i = 3; i < argc && fileCount < 256; i++)
        files[fileCount++] = argv[i];
    pthread_t threads[2];
    for (long t = 0; t < 2; t++)
        pthread_create(&threads[t], NULL, work, (void*)t);
    for (int t = 0; t < 2; t++)
        pthread_join(threads[t], NULL);
    printf("%d x 2 thumbnails, vector code %s\n", rounds, atoi(argv[1]) ? "on" : "off");
    return 0;
}
