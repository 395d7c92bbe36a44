// SPDX-License-Identifier: GPL-3.0-or-later
// The interface of the part linkwerk-thumbs.so, loaded on first use (core/plugin.h):
// one call makes one thumbnail with libvips. Plain C, so that the core needs neither
// libvips' headers nor its libraries.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum linkwerk_thumb_format { LINKWERK_THUMB_JPEG = 0, LINKWERK_THUMB_WEBP = 1 };

enum linkwerk_thumb_status {
    LINKWERK_THUMB_OK = 0,
    LINKWERK_THUMB_UNREADABLE = 1,   // not an image libvips reads, or a broken one
    LINKWERK_THUMB_TOO_LARGE = 2,    // more pixels than the limit
    LINKWERK_THUMB_WRITE_FAILED = 3, // the thumbnail could not be written (errno_value)
    LINKWERK_THUMB_TAKEN = 4,        // another file has its name, and `replace` was 0
};

struct linkwerk_thumb_request {
    const char* source;  // the image, a path the file system takes as it is
    int folder;          // the open folder the thumbnail is written in
    const char* name;    // its name there: one part, never a path
    int replace;         // 1: a file at the name is this program's own thumbnail; 0: the
                         // name is expected free, and a file found there stays
    int longest_edge;    // pixels; smaller images are not made larger
    int format;          // linkwerk_thumb_format
    uint64_t max_pixels; // width * height of the source above which it is refused
};

struct linkwerk_thumb_result {
    int status; // linkwerk_thumb_status
    int width, height;
    int errno_value; // LINKWERK_THUMB_WRITE_FAILED: why
};

// Makes `name` in `folder` from source: written under a temporary name in the folder
// (".linkwerk-vorschau-<pid>-<n>", its mode from the umask) and renamed into place when
// complete, so that no half-written thumbnail ever bears its name. Safe to call from
// several threads at once. Returns result->status.
int linkwerk_thumb_make(const struct linkwerk_thumb_request* request,
                        struct linkwerk_thumb_result* result);
typedef int (*linkwerk_thumb_make_fn)(const struct linkwerk_thumb_request*,
                                      struct linkwerk_thumb_result*);

#ifdef __cplusplus
}
#endif
