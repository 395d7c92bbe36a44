// SPDX-License-Identifier: GPL-3.0-or-later
// The file list (ListBox1) as the program holds it: one folder and, for every entry, the
// file's name relative to that folder. The names share one block of characters, so a
// list of a million files costs two allocations, not a million, and the folder is held
// once rather than repeated in every entry.
#pragma once

#include "core/growblock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

class FileList {
public:
    FileList() = default;
    // A list of the given paths, each held whole (no common folder).
    FileList(std::initializer_list<std::string> paths);
    FileList(const std::vector<std::string>& paths);

    // Empties the list and sets the folder every name is relative to: empty, or ending
    // in '/'.
    void reset(std::string folder, bool withSubfolders = false);
    void clear() { reset({}); }
    void reserve(std::size_t entries, std::size_t chars);
    // `disk`: the name's bytes on disk where they differ from `name` (a name that is not
    // valid UTF-8 in a file or folder part); empty when they are the same.
    void add(std::string_view name, std::string_view disk = {});

    const std::string& folder() const noexcept { return folder_; }
    // Whether the names are paths relative to the folder that may reach into subfolders.
    bool withSubfolders() const noexcept { return withSubfolders_; }

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    // The name of entry i relative to folder(); valid until the list changes.
    std::string_view name(std::size_t i) const {
        const Entry e = entries_[i];
        return {chars_.data() + e.offset, e.length};
    }
    // The bytes on disk of entry i relative to folder(): its name, unless a part of it
    // is not valid UTF-8 on disk. Each entry keeps its own bytes, so two files whose
    // names show alike are still two files.
    std::string_view diskName(std::size_t i) const { return diskView(entries_[i]); }
    // folder() followed by the name: the entry as the list shows it.
    std::string path(std::size_t i) const;
    // folder() followed by diskName(i): where entry i lies on disk.
    std::string diskPath(std::size_t i) const;
    std::vector<std::string> paths() const;

    // Puts the entries in a new order: order[k] is the index of the entry that becomes k.
    void reorder(const std::vector<std::size_t>& order);
    // The same, using up `order`.
    void reorder(std::vector<std::size_t>&& order);
    void reverse();

    // Manual order. `rows` are distinct indexes in ascending order.
    void remove(const std::vector<std::size_t>& rows);
    // Moves each of the rows one place up (or down) unless the rows before it (after it)
    // up to the end are all moving too. Returns where the rows stand now.
    std::vector<std::size_t> moveByOne(const std::vector<std::size_t>& rows, bool up);
    // Moves the rows, in their order, to stand before the entry that was at `before`
    // (size() for the end). Returns where the rows stand now.
    std::vector<std::size_t> moveTo(const std::vector<std::size_t>& rows, std::size_t before);

    // The same entries as shown, in the same order.
    bool operator==(const FileList& other) const { return paths() == other.paths(); }

private:
    // Lists up to this size (bytes of entries) are put in a new order in place.
    static constexpr std::size_t kInPlace = 4 << 20;
    // The name, then (diskLength > 0) its bytes on disk, one after the other in chars_.
    struct Entry {
        std::size_t offset;
        std::uint32_t length;
        std::uint32_t diskLength;
    };
    std::string_view view(const Entry& e) const { return {chars_.data() + e.offset, e.length}; }
    std::string_view diskView(const Entry& e) const {
        return e.diskLength == 0
                   ? view(e)
                   : std::string_view(chars_.data() + e.offset + e.length, e.diskLength);
    }
    std::string folder_;
    GrowBlock<char> chars_;
    GrowBlock<Entry> entries_;
    bool withSubfolders_ = false;
};

} // namespace linkwerk
