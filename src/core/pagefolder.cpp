// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pagefolder.h"

#include "core/generator.h"
#include "core/ioerror.h"
#include "core/paths.h"
#include "core/tempfiles.h"
#include "core/textwriter.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace linkwerk {

namespace {

// Pages are compared in the blocks they are written in.
constexpr std::size_t kCompareBlock = 256 * 1024;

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

} // namespace

PageFolder::PageFolder(const std::string& folder) : folder_(paths::withTrailingSlash(folder)) {
    makeFolders(folder_);
    const std::string fs = nativeOrThrow(folder_);
    root_ = ::open(fs.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0)
        throw IoError(errno, folder_);
}

PageFolder::~PageFolder() {
    if (cachedFd_ >= 0)
        ::close(cachedFd_);
    if (root_ >= 0)
        ::close(root_);
}

int PageFolder::folderOf(std::string_view sub, std::string_view shownSub) {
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

int PageFolder::walk(std::string_view sub, std::string_view shownSub) {
    int here = root_;
    const auto closeHere = [&] {
        if (here != root_)
            ::close(here);
    };
    std::size_t part = 0;
    for (std::size_t from = 0; from <= sub.size(); ++part) {
        std::size_t slash = sub.find('/', from);
        if (slash == std::string_view::npos)
            slash = sub.size();
        const std::string name(sub.substr(from, slash - from));
        from = slash + 1;
        const auto shown = [&] { return folder_ + std::string(leadingParts(shownSub, part + 1)); };
        if (name.empty() || name == "." || name == "..") {
            closeHere();
            throw IoError(EINVAL, shown());
        }
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(here, name.c_str(), flags);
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
            const bool link = ::fstatat(here, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(st.st_mode);
            closeHere();
            if (link)
                throw IoError(ELOOP, shown(),
                              "An Stelle dieses Ordners steht ein symbolischer Link; er wird "
                              "nicht verfolgt und die Seite nicht geschrieben");
            throw IoError(e, shown());
        }
        closeHere();
        here = next;
    }
    return here;
}

bool PageFolder::holds(int dir, const std::string& name, std::string_view bytes,
                       struct stat& seen, bool& looked) {
    looked = ::fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
    if (!looked || !S_ISREG(seen.st_mode) || static_cast<std::size_t>(seen.st_size) != bytes.size())
        return false;
    struct stat st {};
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false; // a page the user may not read is written as any other
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    block_.resize(kCompareBlock);
    std::size_t at = 0;
    // The size is known to match: no read past the end is needed.
    while (same && at < bytes.size()) {
        const ssize_t n = ::read(fd, block_.data(), block_.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            same = false; // shorter than it said, or unreadable: written anew
            break;
        }
        const auto got = static_cast<std::size_t>(n);
        same = got <= bytes.size() - at && std::memcmp(block_.data(), bytes.data() + at, got) == 0;
        at += got;
    }
    ::close(fd);
    return same;
}

PageWrite PageFolder::write(std::string_view page, std::string_view shown, std::string_view bytes,
                            bool touch) {
    if (page.find('\0') != std::string_view::npos)
        throw IoError(EINVAL, folder_ + std::string(shown));
    const std::string_view sub = paths::folderPartWithSlash(page);
    const int dir = folderOf(sub, paths::folderPartWithSlash(shown));
    const std::string name(paths::fileName(page));
    const std::string shownPath = folder_ + std::string(shown);

    // A new page: created under its name, written, closed. It is this run's own until it
    // is complete, so a failure or a signal removes it. Until the open has made it, the
    // name may be another file's, which a signal must leave alone.
    registerCreation(dir, name);
    const int fd =
        ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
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
        return PageWrite::Written;
    }
    const int e = errno;
    unregisterTemporary();
    if (e != EEXIST)
        throw IoError(e, shownPath);

    struct stat seen {};
    bool looked = false;
    if (!touch && holds(dir, name, bytes, seen, looked))
        return PageWrite::Current;
    // What holds() found at the name, unless it was opened since: read again then.
    const bool fresh = looked && !(S_ISREG(seen.st_mode) &&
                                   static_cast<std::size_t>(seen.st_size) == bytes.size());
    TextWriter out(dir, name, shownPath, WriteOptions{.followLink = false}, fresh ? &seen : nullptr);
    out.write(bytes);
    out.commit();
    return PageWrite::Written;
}

} // namespace linkwerk
