// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/heifsize.h"

#include <string_view>
#include <vector>

namespace linkwerk::media {

namespace {

// A range of the file's bytes, read big-endian; reads past its end give 0 and mark it bad.
struct Bytes {
    const unsigned char* data;
    std::size_t size;
    std::size_t at = 0;
    bool bad = false;

    std::uint64_t read(std::size_t n) {
        // Comparing n with the bytes left, after ruling out at > size, keeps the unsigned
        // arithmetic from wrapping.
        if (at > size || n > size - at) {
            bad = true;
            // From the end every further read of a byte or more fails too, so a caller can read
            // several fields and check bad once.
            at = size;
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < n; ++k)
            v = v << 8 | data[at + k];
        at += n;
        return v;
    }
};

// Type and body point into the caller's buffer, which must outlive the box.
struct Box {
    std::string_view type;
    Bytes body{nullptr, 0};
};

// The next box of `in`; false at its end or at a box that does not fit.
bool nextBox(Bytes& in, Box& box) {
    if (in.size - in.at < 8)
        return false;
    const std::size_t start = in.at;
    std::uint64_t length = in.read(4);
    box.type = std::string_view(reinterpret_cast<const char*>(in.data + in.at), 4);
    in.at += 4;
    // Length 1 announces a 64-bit length after the type, making the header 16 bytes instead of 8;
    // length 0 lets the box run to the end of its parent.
    if (length == 1) {
        length = in.read(8);
    } else if (length == 0) {
        length = in.size - start;
    }
    const std::size_t header = in.at - start;
    // A length below the header would wrap in the subtraction below. Each accepted box moves in.at
    // by at least 8 bytes, so loops over boxes end.
    if (in.bad || length < header || length > in.size - start)
        return false;
    box.body = Bytes{in.data + in.at, static_cast<std::size_t>(length - header)};
    in.at = start + static_cast<std::size_t>(length);
    return true;
}

// The copy of `in` leaves the caller's position alone: each search starts at the first box,
// whatever order the boxes have.
bool findBox(Bytes in, std::string_view type, Box& box) {
    while (nextBox(in, box))
        if (box.type == type)
            return true;
    return false;
}

} // namespace

bool heifSize(const unsigned char* data, std::size_t size, std::uint32_t& width,
              std::uint32_t& height) {
    Box meta, pitm, iprp, ipco, ipma;
    if (!findBox(Bytes{data, size}, "meta", meta))
        return false;
    meta.body.read(4); // version and flags
    if (meta.body.bad)
        return false;
    Bytes children{meta.body.data + meta.body.at, meta.body.size - meta.body.at};
    if (!findBox(children, "pitm", pitm) || !findBox(children, "iprp", iprp) ||
        !findBox(iprp.body, "ipco", ipco) || !findBox(iprp.body, "ipma", ipma))
        return false;
    const std::uint64_t pitmVersion = pitm.body.read(4) >> 24;
    const std::uint64_t primary = pitm.body.read(pitmVersion == 0 ? 2 : 4);
    if (pitm.body.bad)
        return false;

    // The properties, numbered from 1.
    std::vector<Box> properties;
    // Boxes of unknown type are kept too, since dropping one would shift the numbers of those
    // after it.
    for (Box p; properties.size() < 4096 && nextBox(ipco.body, p);)
        properties.push_back(p);

    const std::uint64_t versionFlags = ipma.body.read(4);
    const bool wideItems = (versionFlags >> 24) >= 1, wideIndex = (versionFlags & 1) != 0;
    const std::uint64_t entries = ipma.body.read(4);
    std::uint64_t w = 0, h = 0;
    bool turned = false;
    // The entry count comes from the file; running out of bytes ends the loop early.
    for (std::uint64_t e = 0; e < entries && !ipma.body.bad; ++e) {
        const std::uint64_t item = ipma.body.read(wideItems ? 4 : 2);
        const std::uint64_t count = ipma.body.read(1);
        for (std::uint64_t a = 0; a < count && !ipma.body.bad; ++a) {
            const std::uint64_t value = ipma.body.read(wideIndex ? 2 : 1);
            // The top bit is a flag, not part of the number: 0x83 gives property 3.
            const std::uint64_t index = value & (wideIndex ? 0x7FFF : 0x7F);
            // Skipped only after its bytes are read, so the next entry is found in the right
            // place.
            if (item != primary || index == 0 || index > properties.size())
                continue;
            Bytes p = properties[index - 1].body;
            const std::string_view type = properties[index - 1].type;
            if (type == "ispe") {
                p.read(4);
                w = p.read(4);
                h = p.read(4);
                if (p.bad)
                    return false;
            } else if (type == "clap" && w > 0) {
                // Width and height are fractions, rounded down. A crop that is empty, malformed or
                // larger than the extent leaves w and h as they were.
                const std::uint64_t wn = p.read(4), wd = p.read(4), hn = p.read(4), hd = p.read(4);
                if (!p.bad && wd > 0 && hd > 0 && wn / wd > 0 && hn / hd > 0 && wn / wd <= w &&
                    hn / hd <= h) {
                    w = wn / wd;
                    h = hn / hd;
                }
            } else if (type == "irot") {
                // The angle counts quarter turns, so an odd one swaps the sides: 4032 x 3024
                // becomes 3024 x 4032.
                turned = (p.read(1) & 1) != 0;
            }
        }
        if (item == primary)
            break;
    }
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return false;
    width = static_cast<std::uint32_t>(turned ? h : w);
    height = static_cast<std::uint32_t>(turned ? w : h);
    return true;
}

} // namespace linkwerk::media
