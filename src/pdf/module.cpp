// SPDX-License-Identifier: GPL-3.0-or-later
// The part's own file: its one function, linkwerk_media_read, comes from the reading
// library linked into it (pdfread.cpp).
#include "core/media.h"

static_assert(sizeof(LinkwerkMediaRead) == sizeof(void*));
