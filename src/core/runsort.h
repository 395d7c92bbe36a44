// SPDX-License-Identifier: GPL-3.0-or-later
// A stable merge sort that takes the ordered runs of its input as they come. Folders
// hand out their names in a few long runs (a tmpfs newest first, many file systems in
// the order the files were made), and merging those costs about one comparison per
// name where a sort that ignores them spends log n.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace linkwerk {

// Sorts v stably by `less` (a strict weak order). `going(done, total)` is asked after
// each larger merge; when it returns false the sort stops and returns false, leaving
// every element in v once, in no particular order.
template <typename T, typename Less, typename Going>
bool runSort(std::vector<T>& v, Less less, Going going) {
    const std::size_t n = v.size();
    if (n < 2)
        return true;
    // Runs shorter than this are made that long by insertion: shuffled input then
    // costs no more than a plain merge sort.
    constexpr std::size_t kMinRun = 24;
    std::vector<std::size_t> bounds{0}; // run r is [bounds[r], bounds[r + 1])
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i + 1;
        if (j < n && less(v[j], v[i])) {
            // Strictly descending, so that turning it round keeps equal elements in order.
            for (++j; j < n && less(v[j], v[j - 1]);)
                ++j;
            std::reverse(v.begin() + static_cast<std::ptrdiff_t>(i),
                         v.begin() + static_cast<std::ptrdiff_t>(j));
        } else {
            while (j < n && !less(v[j], v[j - 1]))
                ++j;
        }
        for (const std::size_t end = std::min(n, i + kMinRun); j < end; ++j) {
            T x = std::move(v[j]);
            const auto at = std::upper_bound(v.begin() + static_cast<std::ptrdiff_t>(i),
                                             v.begin() + static_cast<std::ptrdiff_t>(j), x, less);
            std::move_backward(at, v.begin() + static_cast<std::ptrdiff_t>(j),
                               v.begin() + static_cast<std::ptrdiff_t>(j + 1));
            *at = std::move(x);
        }
        bounds.push_back(j);
        i = j;
    }

    // Neighbouring runs merged pairwise, pass by pass. Only the shorter side of a merge
    // is moved out: the buffer never holds more than half the elements.
    std::vector<T> buffer;
    const auto merge = [&](std::size_t lo, std::size_t mid, std::size_t hi) {
        const auto at = [&](std::size_t k) { return v.begin() + static_cast<std::ptrdiff_t>(k); };
        if (!less(v[mid], v[mid - 1]))
            return; // already in order
        // What stands in its place already stays there: the start of the left run up to
        // the first element after the right run's first, the end of the right run from
        // the first element not before the left run's last.
        lo = static_cast<std::size_t>(std::upper_bound(at(lo), at(mid), v[mid], less) - v.begin());
        hi = static_cast<std::size_t>(std::lower_bound(at(mid), at(hi), v[mid - 1], less) -
                                      v.begin());
        buffer.clear();
        if (mid - lo <= hi - mid) {
            buffer.insert(buffer.end(), std::make_move_iterator(at(lo)),
                          std::make_move_iterator(at(mid)));
            auto a = buffer.begin();
            std::size_t b = mid, out = lo;
            while (a != buffer.end() && b != hi)
                v[out++] = less(v[b], *a) ? std::move(v[b++]) : std::move(*a++);
            std::move(a, buffer.end(), at(out));
        } else {
            buffer.insert(buffer.end(), std::make_move_iterator(at(mid)),
                          std::make_move_iterator(at(hi)));
            auto b = buffer.end();
            std::size_t a = mid, out = hi;
            while (a != lo && b != buffer.begin())
                v[--out] = less(*(b - 1), v[a - 1]) ? std::move(v[--a]) : std::move(*--b);
            std::move_backward(buffer.begin(), b, at(out));
        }
    };
    constexpr std::size_t kAskEvery = 4096;
    std::size_t sinceAsked = 0;
    while (bounds.size() > 2) {
        const std::size_t runs = bounds.size() - 1;
        std::size_t kept = 1;
        for (std::size_t r = 0; r < runs; r += 2) {
            if (r + 1 < runs) {
                merge(bounds[r], bounds[r + 1], bounds[r + 2]);
                sinceAsked += bounds[r + 2] - bounds[r];
                if (sinceAsked >= kAskEvery) {
                    sinceAsked = 0;
                    if (!going(bounds[r + 2], n))
                        return false;
                }
            }
            bounds[kept++] = bounds[std::min(r + 2, runs)];
        }
        bounds.resize(kept);
    }
    return true;
}

template <typename T, typename Less> void runSort(std::vector<T>& v, Less less) {
    runSort(v, less, [](std::size_t, std::size_t) { return true; });
}

} // namespace linkwerk
