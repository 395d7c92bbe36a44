// SPDX-License-Identifier: GPL-3.0-or-later
// The frame of a video that its thumbnail shows, from the part linkwerk-video.so: the
// thumbnail part asks for it and writes it as it writes any other picture's. Plain C, so
// that neither side needs the other's libraries.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum linkwerk_video_frame_status {
    LINKWERK_VIDEO_FRAME_OK = 0,
    LINKWERK_VIDEO_FRAME_UNREADABLE = 1, // not a video, broken, or no frame in time
    LINKWERK_VIDEO_FRAME_TOO_LARGE = 2,  // more pixels than the limit
};

struct linkwerk_video_frame {
    unsigned char* pixels; // RGB, 3 bytes a pixel, rows one after the other; free with
                           // linkwerk_video_frame_free
    int width, height;     // as shown: turned as the video says, its pixel aspect applied
};

// A frame about a tenth into the video at `path`: the first key frame from there on (the
// first one of a video without a length or without a key frame after that point), scaled
// so that its longest edge is at most `longest_edge` (never enlarged). A video of more
// than `max_pixels` pixels a frame is refused before anything is decoded. Only the file
// itself is read, never another file or address it names; a file that gives no frame
// within a few seconds gives none. Safe to call from several threads.
int linkwerk_video_frame_get(const char* path, int longest_edge, uint64_t max_pixels,
                             struct linkwerk_video_frame* frame);
void linkwerk_video_frame_free(struct linkwerk_video_frame* frame);
typedef int (*linkwerk_video_frame_get_fn)(const char*, int, uint64_t,
                                           struct linkwerk_video_frame*);
typedef void (*linkwerk_video_frame_free_fn)(struct linkwerk_video_frame*);

#ifdef __cplusplus
}
#endif
