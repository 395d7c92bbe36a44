// SPDX-License-Identifier: GPL-3.0-or-later
// "Natürlich" order: digits as numbers, letters as a German reader expects them (Ä beside
// A, ß as ss, case only where nothing else differs). The only place that talks to ICU.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace linkwerk {

class NaturalCollator {
public:
    NaturalCollator();
    ~NaturalCollator();
    NaturalCollator(const NaturalCollator&) = delete;
    NaturalCollator& operator=(const NaturalCollator&) = delete;

    // Appends the sort key of a UTF-8 text to `out`: keys compare as the texts do, byte
    // for byte (memcmp). A key ends in one 0 byte and holds no other, so keys of path
    // components put one after the other compare component by component.
    void appendKey(std::string_view utf8, std::string& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace linkwerk
