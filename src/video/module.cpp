// SPDX-License-Identifier: GPL-3.0-or-later
// The part's own file: its functions come from the reading library linked into it
// (videoread.cpp).
#include "core/media.h"
#include "video/videoframe.h"

static_assert(sizeof(LinkwerkMediaRead) == sizeof(void*));
static_assert(sizeof(linkwerk_video_frame_get_fn) == sizeof(void*));
