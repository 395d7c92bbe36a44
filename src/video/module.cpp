// SPDX-License-Identifier: GPL-3.0-or-later
// The part's own file: the function the core looks up, and the frame functions of the
// reading library linked into it (videoread.cpp) for the thumbnail part.
#include "core/media.h"
#include "video/videoframe.h"

extern "C" int linkwerk_video_media_read(int fd, int kind, const char* extension,
                                         LinkwerkMediaFacts* facts);

extern "C" __attribute__((visibility("default"))) int
linkwerk_media_read(int fd, int kind, const char* extension, LinkwerkMediaFacts* facts) {
    return linkwerk_video_media_read(fd, kind, extension, facts);
}

// The core checks the type of what it looks up against this one.
static_assert(sizeof(LinkwerkMediaRead) == sizeof(void*));
static_assert(sizeof(linkwerk_video_frame_get_fn) == sizeof(void*));
