// SPDX-License-Identifier: GPL-3.0-or-later
// The picture a thumbnail shows, shrunk to its size: photos, PDFs' first pages, BMP and
// video frames, each through the loader that reads it safely. Inside linkwerk-thumbs.so.
#pragma once

#include "thumbs/thumbmaker.h"

#include <vips/vips.h>

namespace linkwerk::thumbs {

// The picture of request->source, its longest edge at most request->longest_edge, turned
// upright, in sRGB when the source says what its colours mean (otherwise with its pixels
// as they are), into *image (the caller's reference). Returns LINKWERK_THUMB_OK,
// LINKWERK_THUMB_UNREADABLE or LINKWERK_THUMB_TOO_LARGE. After vips is started.
int loadShrunk(const linkwerk_thumb_request* request, VipsImage** image);

} // namespace linkwerk::thumbs
