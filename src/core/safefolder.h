// SPDX-License-Identifier: GPL-3.0-or-later
// The one way Linkwerk writes below an output folder: per-link pages, the thumbnails and
// their lists. Names come from file names that other people chose, lists may be edited
// by hand, and the folders below may be changed while a run goes on: every file,
// subfolder and temporary file is reached from the output folder's own descriptor, one
// part at a time, and no symbolic link below it is ever followed. A file is removed from
// the folder that holds it; a new one gets its mode from the umask when it is created.
#pragma once

#include "core/textwriter.h"

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace linkwerk {

enum class PageWrite {
    Written, // the page is new or was replaced
    Current, // the page on disk already held these bytes and was left alone
};

// The folder `sub` ('/'-separated parts; empty: `dir` itself) below the open folder
// `dir`, as a descriptor of its own that the caller closes. Never through a symbolic
// link or "..": with openat2() where the kernel has it, else part by part. Missing
// folders are made when `make` is true (else -1 with errno ENOENT). Throws IoError
// naming `shown` followed by the part that failed.
int openFolderBeneath(int dir, std::string_view sub, bool make, const std::string& shown);

// Writes `bytes` as the file `name` (one part) in the open folder `dir`: under a
// temporary name beside it (".linkwerk-vorschau-<pid>-<n>": it serves the thumbnail
// lists), then renamed over it. The file gets its mode from the umask
// when it is new, else the mode of the file it replaces; a file system without modes
// (ENOSYS, EPERM: FAT) is no error. With `lock` the new file is locked (flock) before it
// takes the name, and its descriptor is handed back open in *lock. Throws IoError naming
// `shown`.
void replaceFile(int dir, const std::string& name, std::string_view bytes, const std::string& shown,
                 int* lock = nullptr);

// Removes the file `name` ('/'-separated, below `dir`) from the folder that holds it, that
// folder reached as openFolderBeneath() does. False when it was not there or a link
// stands on the way.
bool removeBeneath(int dir, std::string_view name);

// The prefixes of the temporary files Linkwerk writes: ".lwtmp-<pid>-<n>" beside pages,
// ".linkwerk-vorschau-<pid>-<n>" among thumbnails.
inline constexpr std::string_view kPageTempPrefix = ".lwtmp-";
inline constexpr std::string_view kThumbTempPrefix = ".linkwerk-vorschau-";

// Whether `name` in the open folder `dir` is a temporary file of an earlier run that was
// killed: one of the prefixes above (`thumbs`: the second, with the list's own name
// excepted), a regular file of this user changed before `runStart`, and, where the name
// holds a process number, no such process alive.
bool staleTemporary(int dir, std::string_view name, bool thumbs, std::time_t runStart);
// Removes every such file in the open folder `dir`. With `regularFiles`, the names of the
// regular files that stay (as lstat tells) are appended to it, each followed by '\0': the
// same listing then tells what the folder holds. False when the folder could not be listed.
bool removeStaleTemporaries(int dir, bool thumbs, std::time_t runStart,
                            std::string* regularFiles = nullptr);

class SafeFolder {
public:
    // folder: a program path; made, with the folders above it, when missing. Links on
    // the way to it are followed: it is the folder the user chose. Throws IoError.
    explicit SafeFolder(const std::string& folder);
    ~SafeFolder();
    SafeFolder(const SafeFolder&) = delete;
    SafeFolder& operator=(const SafeFolder&) = delete;

    // Writes `bytes` as the page `page` (file-system bytes below the folder, parts
    // separated by '/'; `shown` is the same page as messages name it). Missing folders
    // below are made. A new page is created under its own name at once (nobody else's
    // file can be there) and removed again if writing it fails or a signal ends the
    // program; an existing page is replaced safely, as TextWriter does, unless it
    // already holds `bytes` and `touch` is false. Throws IoError.
    PageWrite write(std::string_view page, std::string_view shown, std::string_view bytes,
                    bool touch = false);

    // The output folder's descriptor and path (ending in '/').
    int fd() const noexcept { return root_; }
    const std::string& path() const noexcept { return folder_; }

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
    std::time_t runStart_ = 0;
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
