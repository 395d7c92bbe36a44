// SPDX-License-Identifier: GPL-3.0-or-later
// The folder the per-link pages are written into. Page names come from file names that
// other people chose, and the folders below it may be changed while a run goes on: every
// page, subfolder and temporary file is reached from the folder's own descriptor, one
// name at a time, and no symbolic link below the folder is ever followed.
#pragma once

#include "core/textwriter.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace linkwerk {

enum class PageWrite {
    Written, // the page is new or was replaced
    Current, // the page on disk already held these bytes and was left alone
};

class PageFolder {
public:
    // folder: a program path; made, with the folders above it, when missing. Links on
    // the way to it are followed: it is the folder the user chose. Throws IoError.
    explicit PageFolder(const std::string& folder);
    ~PageFolder();
    PageFolder(const PageFolder&) = delete;
    PageFolder& operator=(const PageFolder&) = delete;

    // Writes `bytes` as the page `page` (file-system bytes below the folder, parts
    // separated by '/'; `shown` is the same page as messages name it). Missing folders
    // below are made. A new page is created under its own name at once (nobody else's
    // file can be there) and removed again if writing it fails or a signal ends the
    // program; an existing page is replaced safely, as TextWriter does, unless it
    // already holds `bytes` and `touch` is false. Throws IoError.
    PageWrite write(std::string_view page, std::string_view shown, std::string_view bytes,
                    bool touch = false);

private:
    int folderOf(std::string_view sub, std::string_view shownSub);
    int walk(std::string_view sub, std::string_view shownSub);
    bool holds(int dir, const std::string& name, std::string_view bytes, struct stat& seen,
               bool& looked);
    bool opensAs(int dir, const std::string& name, std::string_view bytes, struct stat& seen,
                 bool& looked);
    bool readsAs(int fd, std::string_view bytes);
    int openForReading(int dir, const std::string& name);
    void closeRead(int fd);
    void closeReadNow() noexcept;
    void list(int dir, std::string_view sub);
    int listed(std::string_view name) const;

    std::string folder_; // program path with one trailing '/'
    int root_ = -1;
    std::string cachedSub_; // the folder of the last page, below root_, and its descriptor
    int cachedFd_ = -1;
    std::vector<char> block_;
    // The names in the folder of the pages being written, read once when it is first
    // entered: a page whose name is not there is created at once, one that is there is
    // looked at first. A name that appears after the listing is found by the creation
    // failing; one that vanished, by the look failing.
    bool listValid_ = false;
    std::string listedSub_;
    std::string listedNames_;             // each name followed by '\0' and its d_type
    std::vector<std::uint32_t> listedAt_; // open addressing: offset + 1, 0 when empty
    std::unordered_set<std::string> listedSubs_;
    // What a new file gets in that folder, when known.
    NewFileDefaults defaults_;
    bool defaultsKnown_ = false;
    // The last page was already current: the next one probably is too, and is read at
    // once instead of being looked at first.
    bool lastCurrent_ = false;
    std::vector<int> readFds_; // pages read, still to be closed
};

} // namespace linkwerk
