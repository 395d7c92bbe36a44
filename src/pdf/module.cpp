// SPDX-License-Identifier: GPL-3.0-or-later
// The part's own file: the function the core looks up, from the reading library linked
// into it (pdfread.cpp).
#include "core/media.h"

extern "C" int linkwerk_pdf_media_read(int fd, int kind, const char* extension,
                                       LinkwerkMediaFacts* facts);

extern "C" __attribute__((visibility("default"))) int
linkwerk_media_read(int fd, int kind, const char* extension, LinkwerkMediaFacts* facts) {
    return linkwerk_pdf_media_read(fd, kind, extension, facts);
}

static_assert(sizeof(LinkwerkMediaRead) == sizeof(void*));
