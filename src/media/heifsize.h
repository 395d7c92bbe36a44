// SPDX-License-Identifier: GPL-3.0-or-later
// The size of a HEIF picture (HEIC, AVIF) as it is shown: its primary item's spatial
// extent ("ispe"), cropped by its clean aperture ("clap") and turned by its rotation
// ("irot"). Read from the boxes alone, without a decoder; Exiv2 takes the first extent
// of the file, which is often that of a tile or of the thumbnail.
#pragma once

#include <cstddef>
#include <cstdint>

namespace linkwerk::media {

// From the file's first bytes (its "meta" box is near the start). False when they hold
// no such size.
bool heifSize(const unsigned char* data, std::size_t size, std::uint32_t& width,
              std::uint32_t& height);

} // namespace linkwerk::media
