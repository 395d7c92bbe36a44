// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/filelist.h"

namespace linkwerk {

FileList::FileList(std::initializer_list<std::string> paths) {
    for (const auto& p : paths)
        add(p);
}

FileList::FileList(const std::vector<std::string>& paths) {
    for (const auto& p : paths)
        add(p);
}

void FileList::reset(std::string folder, bool withSubfolders) {
    folder_ = std::move(folder);
    withSubfolders_ = withSubfolders;
    chars_.clear();
    entries_.clear();
}

void FileList::reserve(std::size_t entries, std::size_t chars) {
    entries_.reserve(entries);
    chars_.reserve(chars);
}

void FileList::add(std::string_view name, std::string_view disk) {
    if (disk == name)
        disk = {};
    entries_.push_back({chars_.size(), static_cast<std::uint32_t>(name.size()),
                        static_cast<std::uint32_t>(disk.size())});
    chars_.append(name.data(), name.size());
    chars_.append(disk.data(), disk.size());
}

std::string FileList::path(std::size_t i) const {
    const std::string_view n = name(i);
    std::string p;
    p.reserve(folder_.size() + n.size());
    p += folder_;
    p += n;
    return p;
}

std::string FileList::diskPath(std::size_t i) const {
    return folder_ + std::string(diskName(i));
}

std::vector<std::string> FileList::paths() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        out.push_back(path(i));
    return out;
}

void FileList::reorder(const std::vector<std::size_t>& order) {
    reorder(std::vector<std::size_t>(order));
}

void FileList::reorder(std::vector<std::size_t>&& order) {
    if (entries_.size() * sizeof(Entry) <= kInPlace) {
        // Each cycle of the permutation is walked once, in place; a place that has its
        // entry is marked by order[k] == k.
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (order[k] == k)
                continue;
            const Entry first = entries_[k];
            std::size_t j = k;
            while (order[j] != k) {
                const std::size_t from = order[j];
                entries_[j] = entries_[from];
                order[j] = j;
                j = from;
            }
            entries_[j] = first;
            order[j] = j;
        }
        return;
    }
    // Walking the cycles of a large list would miss the cache at every step: the entries
    // are gathered into a new block instead, the reads following the runs the order is
    // made of, the writes going straight through.
    GrowBlock<Entry> sorted;
    sorted.reserve(order.size());
    for (const std::size_t from : order)
        sorted.push_back(entries_[from]);
    order = {};
    entries_ = std::move(sorted);
}

void FileList::reverse() {
    std::reverse(entries_.begin(), entries_.end());
}

void FileList::remove(const std::vector<std::size_t>& rows) {
    std::size_t out = 0, next = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (next < rows.size() && rows[next] == i) {
            ++next;
            continue;
        }
        entries_[out++] = entries_[i];
    }
    entries_.shrink(out);
    // Names nobody refers to any more stay in the block until the next reading; only an
    // emptied list gives its characters back at once.
    if (entries_.empty())
        chars_.clear();
}

std::vector<std::size_t> FileList::moveByOne(const std::vector<std::size_t>& rows, bool up) {
    std::vector<std::size_t> now = rows;
    const std::size_t n = entries_.size();
    if (up) {
        std::size_t stuck = 0; // rows at the top that cannot move any further
        for (std::size_t& r : now) {
            if (r == stuck) {
                ++stuck;
                continue;
            }
            std::swap(entries_[r - 1], entries_[r]);
            stuck = r;
            --r;
        }
    } else {
        std::size_t stuck = n; // rows at the bottom that cannot move any further
        for (auto it = now.rbegin(); it != now.rend(); ++it) {
            std::size_t& r = *it;
            if (r + 1 == stuck) {
                --stuck;
                continue;
            }
            std::swap(entries_[r], entries_[r + 1]);
            stuck = r + 1;
            ++r;
        }
    }
    return now;
}

std::vector<std::size_t> FileList::moveTo(const std::vector<std::size_t>& rows,
                                          std::size_t before) {
    std::vector<Entry> moved, rest;
    moved.reserve(rows.size());
    rest.reserve(entries_.size() - rows.size());
    std::size_t insertAt = 0, next = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (next < rows.size() && rows[next] == i) {
            moved.push_back(entries_[i]);
            ++next;
            continue;
        }
        if (i < before)
            ++insertAt;
        rest.push_back(entries_[i]);
    }
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), moved.begin(), moved.end());
    entries_.clear();
    entries_.append(rest.data(), rest.size());
    std::vector<std::size_t> now(moved.size());
    for (std::size_t k = 0; k < now.size(); ++k)
        now[k] = insertAt + k;
    return now;
}

} // namespace linkwerk
