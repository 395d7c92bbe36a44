// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/safefolder.h"

#include "core/generator.h"
#include "core/ioerror.h"
#include "core/paths.h"
#include "core/tempfiles.h"
#include "core/textwriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

namespace linkwerk {

namespace {

// Pages are compared in the blocks they are written in.
constexpr std::size_t kCompareBlock = 256 * 1024;
// Pages read for comparing are closed this many at a time.
constexpr std::size_t kReadFdsHeld = 32;
// A folder is listed in blocks of this size.
constexpr std::size_t kListBlock = 64 * 1024;

std::size_t nameHash(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

// openat2() beneath `dir` without any link, or -1 with errno set (ENOSYS where the
// kernel or a sandbox does not have it).
int openBeneath(int dir, const std::string& path) {
#ifdef SYS_openat2
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how));
#else
    (void)dir;
    (void)path;
    errno = ENOSYS;
    return -1;
#endif
}

// The first `parts` parts of a '/'-separated path.
std::string_view leadingParts(std::string_view path, std::size_t parts) {
    std::size_t end = 0;
    for (std::size_t k = 0; k < parts; ++k) {
        const std::size_t slash = path.find('/', end);
        if (slash == std::string_view::npos)
            return path;
        end = slash + 1;
    }
    return path.substr(0, end == 0 ? 0 : end - 1);
}

// Part by part from `dir`, each opened without following a link; missing ones made when
// `make`. Returns a descriptor of its own (also for an empty `sub`).
int walkBeneath(int dir, std::string_view sub, bool make, const std::string& base,
                std::string_view shownSub,
                const char* refused = "An Stelle dieses Ordners steht ein symbolischer Link; "
                                      "er wird nicht verfolgt und nichts durch ihn geschrieben") {
    int here = dir;
    const auto closeHere = [&] {
        if (here != dir)
            ::close(here);
    };
    if (sub.empty()) {
        const int own = ::fcntl(dir, F_DUPFD_CLOEXEC, 3);
        if (own < 0)
            throw IoError(errno, base);
        return own;
    }
    std::size_t part = 0;
    for (std::size_t from = 0; from <= sub.size(); ++part) {
        std::size_t slash = sub.find('/', from);
        if (slash == std::string_view::npos)
            slash = sub.size();
        const std::string name(sub.substr(from, slash - from));
        from = slash + 1;
        const auto shown = [&] { return base + std::string(leadingParts(shownSub, part + 1)); };
        if (name.empty() || name == "." || name == "..") {
            closeHere();
            throw IoError(EINVAL, shown());
        }
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(here, name.c_str(), flags);
        if (next < 0 && errno == ENOENT && !make) {
            closeHere();
            errno = ENOENT;
            return -1;
        }
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(here, name.c_str(), 0777) != 0 && errno != EEXIST) {
                const int e = errno;
                closeHere();
                throw IoError(e, shown());
            }
            next = ::openat(here, name.c_str(), flags);
        }
        if (next < 0) {
            const int e = errno;
            struct stat st {};
            const bool link =
                ::fstatat(here, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            closeHere();
            if (link)
                throw IoError(ELOOP, shown(), refused);
            throw IoError(e, shown());
        }
        closeHere();
        here = next;
    }
    return here;
}

// The process number in a temporary name after its prefix ("<pid>-<n>"), or 0.
pid_t pidIn(std::string_view rest) {
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9)
        return 0;
    pid_t pid = 0;
    for (const char c : rest.substr(0, dash)) {
        if (c < '0' || c > '9')
            return 0;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

} // namespace

int openFolderBeneath(int dir, std::string_view sub, bool make, const std::string& shown) {
    while (!sub.empty() && sub.back() == '/')
        sub.remove_suffix(1);
    if (!sub.empty() && sub.find('\0') == std::string_view::npos) {
        const int fd = openBeneath(dir, std::string(sub));
        if (fd >= 0)
            return fd;
        const int e = errno;
        if (e != ENOENT && e != ENOSYS && e != ELOOP && e != EXDEV && e != EPERM && e != EINVAL &&
            e != E2BIG && e != ENOTDIR)
            throw IoError(e, shown + std::string(sub));
    }
    // Missing folders are made, and a link is named, one part at a time.
    return walkBeneath(dir, sub, make, shown, sub);
}

void replaceFile(int dir, const std::string& name, std::string_view bytes, const std::string& shown,
                 int* lock) {
    static std::atomic<unsigned> counter{0};
    static const std::string pid = std::to_string(::getpid());
    std::string temp;
    int fd = -1;
    for (;;) {
        temp = std::string(kThumbTempPrefix) + pid + '-' + std::to_string(counter++);
        registerTemporary(dir, temp);
        fd = ::openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            break;
        const int e = errno;
        unregisterTemporary();
        if (e != EEXIST)
            throw IoError(e, shown);
    }
    const auto fail = [&](int e) {
        ::close(fd);
        ::unlinkat(dir, temp.c_str(), 0);
        unregisterTemporary();
        throw IoError(e, shown);
    };
    if (const int e = writeAll(fd, bytes.data(), bytes.size()))
        fail(e);
    // The mode of the file it replaces; one without modes keeps what it has.
    struct stat old {
    }, now{};
    if (::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode) &&
        ::fstat(fd, &now) == 0 && (old.st_mode & 07777) != (now.st_mode & 07777) &&
        ::fchmod(fd, old.st_mode & 0777) != 0 && errno != ENOSYS && errno != EPERM &&
        errno != EOPNOTSUPP)
        fail(errno);
    if (lock != nullptr && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        fail(errno);
    if (::renameat(dir, temp.c_str(), dir, name.c_str()) != 0)
        fail(errno);
    unregisterTemporary();
    if (lock != nullptr) {
        *lock = fd;
        return;
    }
    if (::close(fd) != 0)
        throw IoError(errno, shown);
}

bool removeBeneath(int dir, std::string_view name) {
    const std::size_t slash = name.rfind('/');
    const std::string file(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (file.empty() || file == "." || file == ".." || name.find('\0') != std::string_view::npos)
        return false;
    int holder = dir;
    if (slash != std::string_view::npos) {
        try {
            holder = openFolderBeneath(dir, name.substr(0, slash), false, {});
        } catch (const IoError&) {
            return false;
        }
        if (holder < 0)
            return false;
    }
    const bool removed = ::unlinkat(holder, file.c_str(), 0) == 0;
    if (holder != dir)
        ::close(holder);
    return removed;
}

bool staleTemporary(int dir, std::string_view name, bool thumbs, std::time_t runStart) {
    const std::string_view prefix = thumbs ? kThumbTempPrefix : kPageTempPrefix;
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    const pid_t pid = pidIn(name.substr(prefix.size()));
    if (pid == ::getpid() || (pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH)))
        return false; // this run's own, or one that still runs
    if (pid == 0 && (!thumbs || name.size() != prefix.size() + 6))
        return false; // no name of ours: the earlier form was six letters of mkostemp
    struct stat st {};
    return ::fstatat(dir, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_mtim.tv_sec < runStart;
}

bool removeStaleTemporaries(int dir, bool thumbs, std::time_t runStart, std::string* regularFiles) {
    const int own = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return false;
    DIR* listing = ::fdopendir(own);
    if (listing == nullptr) {
        ::close(own);
        return false;
    }
    std::vector<std::string> stale;
    while (const dirent* d = ::readdir(listing)) {
        if (staleTemporary(dir, d->d_name, thumbs, runStart)) {
            stale.emplace_back(d->d_name);
            continue;
        }
        struct stat st {};
        if (regularFiles != nullptr &&
            (d->d_type == DT_REG ||
             (d->d_type == DT_UNKNOWN && ::fstatat(dir, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
              S_ISREG(st.st_mode)))) {
            regularFiles->append(d->d_name);
            regularFiles->push_back('\0');
        }
    }
    ::closedir(listing);
    for (const std::string& name : stale)
        ::unlinkat(dir, name.c_str(), 0);
    return true;
}

SafeFolder::SafeFolder(const std::string& folder) : folder_(paths::withTrailingSlash(folder)) {
    makeFolders(folder_);
    const std::string fs = nativeOrThrow(folder_);
    runStart_ = std::time(nullptr);
    root_ = ::open(fs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0)
        throw IoError(errno, folder_);
}

SafeFolder::~SafeFolder() {
    closeReadNow();
    if (cachedFd_ >= 0)
        ::close(cachedFd_);
    if (root_ >= 0)
        ::close(root_);
}

int SafeFolder::folderOf(std::string_view sub, std::string_view shownSub) {
    if (sub.empty())
        return root_;
    if (cachedFd_ >= 0 && sub == cachedSub_)
        return cachedFd_;
    if (cachedFd_ >= 0)
        ::close(cachedFd_);
    cachedFd_ = -1;
    cachedSub_.clear();
    // Usually one call: the kernel walks the path and refuses any link or "..".
    const std::string path(sub.substr(0, sub.size() - 1));
    int fd = openBeneath(root_, path);
    if (fd < 0) {
        const int e = errno;
        if (e != ENOENT && e != ENOSYS && e != ELOOP && e != EXDEV && e != EPERM && e != EINVAL &&
            e != E2BIG && e != ENOTDIR)
            throw IoError(e, folder_ + std::string(shownSub));
        // Missing folders are made, and a link is named, one part at a time.
        fd = walk(path, shownSub);
    }
    cachedFd_ = fd;
    cachedSub_ = sub;
    return fd;
}

int SafeFolder::walk(std::string_view sub, std::string_view shownSub) {
    return walkBeneath(root_, sub, true, folder_, shownSub,
                       "An Stelle dieses Ordners steht ein symbolischer Link; er wird nicht "
                       "verfolgt und die Seite nicht geschrieben");
}

void SafeFolder::list(int dir, std::string_view sub) {
    listValid_ = false;
    defaultsKnown_ = false;
    listedSub_ = sub;
    listedNames_.clear();
    listedAt_.clear();
    // A folder entered again (pages of several folders in turns) is not listed again.
    if (!listedSubs_.emplace(sub).second)
        return;
    std::vector<std::uint32_t> starts;
    block_.resize(std::max(block_.size(), kListBlock));
    for (;;) {
        const ssize_t n = ::getdents64(dir, block_.data(), block_.size());
        if (n < 0)
            return; // unreadable: every page is tried as a new one first
        if (n == 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(block_.data() + at);
            at += entry->d_reclen;
            const std::string_view name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            // What a killed earlier run left: gone before the pages come.
            if (name.starts_with(kPageTempPrefix) && staleTemporary(dir, name, false, runStart_)) {
                ::unlinkat(dir, entry->d_name, 0);
                continue;
            }
            if (listedNames_.size() + name.size() + 2 >= UINT32_MAX)
                return;
            starts.push_back(static_cast<std::uint32_t>(listedNames_.size()));
            listedNames_.append(name);
            listedNames_.push_back('\0');
            listedNames_.push_back(static_cast<char>(entry->d_type));
        }
    }
    // The folder's own position is of no further use: pages are reached by name.
    std::size_t slots = 16;
    while (slots < 2 * starts.size())
        slots *= 2;
    listedAt_.assign(slots, 0);
    for (const std::uint32_t start : starts) {
        std::size_t k = nameHash(listedNames_.data() + start) & (slots - 1);
        while (listedAt_[k] != 0)
            k = (k + 1) & (slots - 1);
        listedAt_[k] = start + 1;
    }
    listValid_ = true;
    defaultsKnown_ = newFileDefaults(dir, defaults_);
}

// The name's d_type (DT_UNKNOWN where the file system does not tell), or -1 when the
// name was not in the folder.
int SafeFolder::listed(std::string_view name) const {
    const std::size_t mask = listedAt_.size() - 1;
    for (std::size_t k = nameHash(name) & mask; listedAt_[k] != 0; k = (k + 1) & mask) {
        const std::string_view there(listedNames_.data() + listedAt_[k] - 1);
        if (name == there)
            return static_cast<unsigned char>(listedNames_[listedAt_[k] - 1 + there.size() + 1]);
    }
    return -1;
}

// A page opened for reading is closed with the next few in one call: they are usually
// neighbours, as a folder hands out the lowest free number.
void SafeFolder::closeRead(int fd) {
    readFds_.push_back(fd);
    if (readFds_.size() >= kReadFdsHeld)
        closeReadNow();
}

// Not blocking: a pipe put there since the look gives nothing and is not waited for.
int SafeFolder::openForReading(int dir, const std::string& name) {
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::openat(dir, name.c_str(), flags);
    if (fd < 0 && errno == EMFILE && !readFds_.empty()) {
        closeReadNow(); // the pages held for closing used up the last free numbers
        fd = ::openat(dir, name.c_str(), flags);
    }
    return fd;
}

void SafeFolder::closeReadNow() noexcept {
    std::sort(readFds_.begin(), readFds_.end());
    for (std::size_t from = 0; from < readFds_.size();) {
        std::size_t to = from + 1;
        while (to < readFds_.size() && readFds_[to] == readFds_[to - 1] + 1)
            ++to;
        const auto first = static_cast<unsigned>(readFds_[from]);
        const auto last = static_cast<unsigned>(readFds_[to - 1]);
        if (first == last || ::close_range(first, last, 0) != 0)
            for (std::size_t k = from; k < to; ++k)
                ::close(readFds_[k]);
        from = to;
    }
    readFds_.clear();
}

bool SafeFolder::holds(int dir, const std::string& name, std::string_view bytes, struct stat& seen,
                       bool& looked) {
    looked = ::fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
    if (!looked || !S_ISREG(seen.st_mode) || static_cast<std::size_t>(seen.st_size) != bytes.size())
        return false;
    const int fd = openForReading(dir, name);
    if (fd < 0)
        return false; // a page the user may not read is written as any other
    const bool same = readsAs(fd, bytes);
    closeRead(fd);
    return same;
}

// holds() for a name the listing showed as a regular file, read without looking first.
// What is there is looked at (through the open file) only when it differs.
bool SafeFolder::opensAs(int dir, const std::string& name, std::string_view bytes,
                         struct stat& seen, bool& looked) {
    looked = false;
    const int fd = openForReading(dir, name);
    if (fd < 0)
        return false; // gone (errno tells), a link put there, or a page the user may not read
    const bool same = readsAs(fd, bytes);
    if (!same)
        looked = ::fstat(fd, &seen) == 0;
    closeRead(fd);
    return same;
}

// Whether the file open at `fd` holds exactly `bytes`. It is asked for one byte more than
// that: a read that gives less than asked ends the file, so a page read whole in one go
// is compared in one call.
bool SafeFolder::readsAs(int fd, std::string_view bytes) {
    const std::size_t want = bytes.size() + 1;
    if (block_.size() < std::min(want, kCompareBlock))
        block_.resize(std::min(want, kCompareBlock));
    std::size_t at = 0;
    for (;;) {
        const std::size_t ask = std::min(block_.size(), want - at);
        const ssize_t n = ::read(fd, block_.data(), ask);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false; // unreadable (or a pipe): written anew
        const auto got = static_cast<std::size_t>(n);
        if (got > bytes.size() - at || std::memcmp(block_.data(), bytes.data() + at, got) != 0)
            return false; // longer, or other bytes
        at += got;
        if (got < ask)
            return at == bytes.size(); // the end: shorter than the page, or the page
    }
}

PageWrite SafeFolder::write(std::string_view page, std::string_view shown, std::string_view bytes,
                            bool touch) {
    if (page.find('\0') != std::string_view::npos)
        throw IoError(EINVAL, folder_ + std::string(shown));
    const std::string_view sub = paths::folderPartWithSlash(page);
    const int dir = folderOf(sub, paths::folderPartWithSlash(shown));
    const std::string name(paths::fileName(page));
    const std::string shownPath = folder_ + std::string(shown);

    if (!listValid_ || sub != listedSub_)
        list(dir, sub);

    // A new page: created under its name, written, closed. It is this run's own until it
    // is complete, so a failure or a signal removes it. Until the open has made it, the
    // name may be another file's, which a signal must leave alone. False when the name
    // is taken.
    const auto create = [&] {
        closeReadNow();
        registerCreation(dir, name);
        const int fd =
            ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int e = errno;
            unregisterTemporary();
            if (e != EEXIST)
                throw IoError(e, shownPath);
            return false;
        }
        confirmTemporary();
        int e = writeAll(fd, bytes.data(), bytes.size());
        if (::close(fd) != 0 && e == 0)
            e = errno;
        if (e != 0) {
            ::unlinkat(dir, name.c_str(), 0);
            unregisterTemporary();
            throw IoError(e, shownPath);
        }
        unregisterTemporary();
        return true;
    };
    // Not in the listing, or no listing: created at once.
    const int listedType = listValid_ ? listed(name) : -1;
    const bool listedThere = listedType >= 0;
    if (!listedThere && create())
        return PageWrite::Written;

    struct stat seen {};
    bool looked = false;
    bool fresh = false; // `seen` tells what is at the name now
    if (!touch) {
        // A device the listing showed is never opened for a look.
        const bool readAtOnce = lastCurrent_ && listedType == DT_REG;
        lastCurrent_ = readAtOnce ? opensAs(dir, name, bytes, seen, looked)
                                  : holds(dir, name, bytes, seen, looked);
        if (lastCurrent_)
            return PageWrite::Current;
        // What holds() found at the name, unless it was opened since: read again then.
        fresh = looked && (readAtOnce || !(S_ISREG(seen.st_mode) &&
                                           static_cast<std::size_t>(seen.st_size) == bytes.size()));
        // Listed, but gone since.
        if (listedThere && !looked && errno == ENOENT && create())
            return PageWrite::Written;
    }
    closeReadNow();
    TextWriter out(dir, name, shownPath, WriteOptions{.followLink = false}, fresh ? &seen : nullptr,
                   listValid_ && defaultsKnown_ ? &defaults_ : nullptr);
    out.write(bytes);
    out.commit();
    return PageWrite::Written;
}

} // namespace linkwerk
