// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/textwriter.h"

#include "core/ioerror.h"
#include "core/paths.h"
#include "core/tempfiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace linkwerk {

namespace {

constexpr std::size_t kFlushSize = 256 * 1024;
constexpr std::size_t kCopyBlock = 256 * 1024;
constexpr int kMaxLinkHops = 40; // as the kernel follows at most

// Copies the whole of `from` over the start of `to` and cuts `to` to that length.
// Returns 0 or the errno of the failure.
int copyOver(int from, int to) {
    std::vector<char> block(kCopyBlock);
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(from, block.data(), block.size(), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                ::pwrite(to, block.data() + done, static_cast<std::size_t>(n - done), at + done);
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            done += w;
        }
        at += n;
    }
    return ::ftruncate(to, at) == 0 ? 0 : errno;
}

// A file without a name, for bytes kept aside while a file is written in place: beside
// the target (never in a shared folder for temporary files, where others may watch), or
// in memory where its folder takes none; gone as soon as it is closed. Returns -1 with
// errno set.
int anonymousFile(int dir, const std::string& target) {
    const std::string folder(paths::folderPartWithSlash(target));
    const int fd =
        ::openat(dir, folder.empty() ? "." : folder.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    return ::memfd_create("linkwerk", MFD_CLOEXEC);
}

// The descriptor a path names when it is one of the program's own streams: /dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N. -1 otherwise.
int ownDescriptor(const std::string& path) {
    if (path == "/dev/stdout")
        return 1;
    if (path == "/dev/stderr")
        return 2;
    const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        std::string_view p(path);
        const std::string_view pre(prefix);
        if (p.substr(0, pre.size()) != pre && p.substr(0, own.size()) != own)
            continue;
        p.remove_prefix(p.substr(0, pre.size()) == pre ? pre.size() : own.size());
        if (p.empty() || p.size() > 9 ||
            p.find_first_not_of("0123456789") != std::string_view::npos)
            return -1;
        return std::atoi(std::string(p).c_str());
    }
    return -1;
}

// Follows symbolic links at the end of a path, as opening it would. Stops early at one
// of the program's own streams, whose descriptor is returned in `descriptor`.
std::string followLinks(std::string path, int& descriptor) {
    descriptor = -1;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        if ((descriptor = ownDescriptor(path)) >= 0)
            return path;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> buf(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 4096) +
                              1);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buf.size())
            return path; // changed meanwhile: opening it reports what is wrong
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : std::string(paths::folderPartWithSlash(path)) + link;
    }
    return path; // still a link: refused below as a loop
}

// listxattrat(2) (Linux 6.13): a file's attribute names by its folder's descriptor and
// its name, without a link at the name followed and without a path through /proc.
#if defined(SYS_listxattrat)
constexpr long kListxattrat = SYS_listxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long kListxattrat = 465;
#else
constexpr long kListxattrat = -1;
#endif
std::atomic<bool> listxattratMissing{kListxattrat < 0};

// One listing of the attribute names: of the file open at `fd` when it is >= 0, else of
// `name` in the folder `dir` (a program path with AT_FDCWD), else of the path `viaProc`
// makes (for kernels without listxattrat).
template <typename ViaProc>
ssize_t listAttributes(int fd, int dir, const std::string& name, const ViaProc& viaProc, char* list,
                       std::size_t size) {
    if (fd >= 0)
        return ::flistxattr(fd, list, size);
    if (!listxattratMissing.load(std::memory_order_relaxed)) {
        const long got =
            ::syscall(kListxattrat, dir, name.c_str(), AT_SYMLINK_NOFOLLOW, list, size);
        // A filter of system calls (containers) may answer EPERM for one it does not know:
        // then the path through /proc answers.
        if (got >= 0 || (errno != ENOSYS && errno != EPERM))
            return static_cast<ssize_t>(got);
        if (errno == ENOSYS)
            listxattratMissing.store(true, std::memory_order_relaxed);
    }
    return ::llistxattr(viaProc().c_str(), list, size);
}

// The names of a file's extended attributes, or nothing with errno set.
template <typename ViaProc>
bool attributeNames(int fd, int dir, const std::string& name, const ViaProc& viaProc,
                    std::vector<std::string>& names) {
    names.clear();
    for (;;) {
        const ssize_t size = listAttributes(fd, dir, name, viaProc, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP; // a file system without attributes has none to lose
        if (size == 0)
            return true;
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = listAttributes(fd, dir, name, viaProc, list.data(), list.size());
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            names.emplace_back(list.data() + at);
            at += names.back().size() + 1;
        }
        return true;
    }
}

// Gives the file open at `fd` exactly the extended attributes (ACLs included) of the file
// `name` in the folder `dir`; `viaProc()` makes a path that reaches that file without
// following a link at its name, for the calls that have no form relative to a folder.
// `bare`: the file at `fd` is known to have none. False when one cannot be carried over.
template <typename ViaProc>
bool copyAttributes(int dir, const std::string& name, const ViaProc& viaProc, int fd, bool bare) {
    std::vector<std::string> wanted, present;
    if (!attributeNames(-1, dir, name, viaProc, wanted))
        return false;
    if (wanted.empty() && bare)
        return true;
    if (!attributeNames(fd, -1, {}, viaProc, present))
        return false;
    // A folder's default ACL gave the new file one the old file does not have.
    for (const auto& attribute : present)
        if (std::find(wanted.begin(), wanted.end(), attribute) == wanted.end() &&
            ::fremovexattr(fd, attribute.c_str()) != 0)
            return false;
    if (wanted.empty())
        return true;
    const std::string path = viaProc();
    std::vector<char> value;
    for (const auto& attribute : wanted) {
        const ssize_t size = ::lgetxattr(path.c_str(), attribute.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got =
            ::lgetxattr(path.c_str(), attribute.c_str(), value.data(), value.size());
        if (got != size || ::fsetxattr(fd, attribute.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Keeps SIGINT, SIGTERM and SIGHUP waiting while a file is overwritten in place, so that
// an interrupt never leaves it half old, half new.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (const int s : {SIGINT, SIGTERM, SIGHUP})
            sigaddset(&set, s);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
};

} // namespace

bool newFileDefaults(int dir, NewFileDefaults& defaults) {
    // A default ACL or a security label of the folder would show among its attributes.
    const ssize_t attributes = ::flistxattr(dir, nullptr, 0);
    if (attributes != 0 && !(attributes < 0 && errno == ENOTSUP))
        return false;
    struct stat st {};
    if (::fstat(dir, &st) != 0)
        return false;
    // The mask is read where the kernel shows it: setting it to learn it would, for a
    // moment, give every file another thread creates the wrong mode.
    const int status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (status < 0)
        return false;
    char text[4096];
    const ssize_t n = ::read(status, text, sizeof text - 1);
    ::close(status);
    if (n <= 0)
        return false;
    text[n] = '\0';
    const char* line = std::strstr(text, "\nUmask:");
    if (!line)
        return false;
    char* end = nullptr;
    const unsigned long mask = std::strtoul(line + 7, &end, 8);
    if (end == line + 7 || mask > 0777)
        return false;
    defaults.uid = ::geteuid();
    // A folder with the set-group-ID bit gives its group to what is made in it.
    defaults.gid = (st.st_mode & S_ISGID) ? st.st_gid : ::getegid();
    defaults.umask = static_cast<mode_t>(mask);
    return true;
}

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

TextWriter::TextWriter(std::string_view path, std::string_view currentDir,
                       const WriteOptions& options)
    : path_(paths::resolve(currentDir, path)), dir_(AT_FDCWD), target_(nativeOrThrow(path_)),
      options_(options) {
    kind_ = chooseStrategy();
}

TextWriter::TextWriter(int dir, std::string_view name, std::string shown,
                       const WriteOptions& options, const struct stat* seen,
                       const NewFileDefaults* defaults)
    : path_(std::move(shown)), dir_(dir), target_(name), options_(options), defaults_(defaults) {
    options_.followLink = false;
    kind_ = chooseStrategy(seen);
}

// The one place that decides how the bytes reach the file, by what is at its name now,
// and opens what that way needs.
TextWriter::Kind TextWriter::chooseStrategy(const struct stat* seen) {
    if (options_.followLink) {
        int own = -1;
        target_ = followLinks(target_, own);
        if (own >= 0) {
            // Stream: the program's own stream, written where it already writes, at its
            // offset.
            fd_ = ::fcntl(own, F_DUPFD_CLOEXEC, 3);
            if (fd_ < 0)
                fail(errno);
            return Kind::Stream;
        }
    }

    struct stat st {};
    if (seen)
        st = *seen;
    else if (::fstatat(dir_, target_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            fail(errno);
        // New file: written under a temporary name, published on commit.
        if (const int e = openTemporary(0666))
            fail(e);
        return Kind::NewFile;
    }
    if (S_ISLNK(st.st_mode))
        fail(options_.followLink ? ELOOP : EACCES); // a planted link is never followed
    if (S_ISDIR(st.st_mode))
        fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        // Stream: a device, pipe or terminal.
        openStream(options_.followLink ? 0 : O_NOFOLLOW);
        return Kind::Stream;
    }
    // As the shell's `>` would: the file itself must be writable for the user. Its owner
    // may write it when its mode says so (an ACL never takes that from the owner).
    const uid_t me = defaults_ ? defaults_->uid : ::geteuid();
    const bool ownerMayWrite = st.st_uid == me && (st.st_mode & S_IWUSR) != 0;
    if (!ownerMayWrite && ::faccessat(dir_, target_.c_str(), W_OK, AT_EACCESS) != 0)
        fail(errno);
    // Replace by rename: a new file that carries everything of the old one over.
    if (st.st_nlink == 1 && prepareReplacement(st))
        return Kind::Replace;
    // In place: a hard-linked file, or one whose owner, attributes or folder a new file
    // could not take over.
    prepareInPlace();
    return Kind::InPlace;
}

TextWriter::TextWriter(int fd, std::string name) : path_(std::move(name)), dir_(AT_FDCWD) {
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0)
        fail(errno);
    kind_ = Kind::Stream;
}

TextWriter TextWriter::toDescriptor(int fd, std::string name) {
    return TextWriter(fd, std::move(name));
}

void TextWriter::openStream(int flags) {
    // Devices and pipes are never truncated or replaced. A pipe nobody reads from fails
    // at once (ENXIO) instead of hanging the program.
    fd_ = ::openat(dir_, target_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | flags);
    if (fd_ < 0)
        fail(errno);
    const int fl = ::fcntl(fd_, F_GETFL);
    if (fl >= 0)
        (void)::fcntl(fd_, F_SETFL, fl & ~O_NONBLOCK);
}

int TextWriter::openTemporary(mode_t mode) {
    static std::atomic<unsigned> counter{0};
    // The process's number once: the counter and O_EXCL keep the names apart, also in a
    // child process that inherited both.
    static const std::string pid = std::to_string(::getpid());
    std::string name(paths::folderPartWithSlash(target_));
    name += ".lwtmp-";
    name += pid;
    name += '-';
    const std::size_t stem = name.size();
    for (;;) {
        name.resize(stem);
        name += std::to_string(counter++);
        // Known to the signal handler before it exists: an interrupt right after the
        // open still removes it.
        registerTemporary(dir_, name);
        // Created with the mode it ends with (or narrower): nobody may read it meanwhile
        // who may not read the file it becomes.
        fd_ =
            ::openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0)
            break;
        unregisterTemporary();
        if (errno != EEXIST)
            return errno;
    }
    temp_ = std::move(name);
    return 0;
}

bool TextWriter::prepareReplacement(const struct stat& old) {
    // Until the owner and group are carried over, the group gets no more than everyone
    // else may have: the new file's group may not be the old one's.
    const mode_t others = old.st_mode & 07;
    const mode_t mode = (old.st_mode & 0700) | (old.st_mode & (others << 3)) | others;
    if (const int e = openTemporary(mode)) {
        if (e != EACCES && e != EPERM)
            fail(e);
        return false; // a folder the user may not write
    }
    // What the new file got: known from the folder, or looked at.
    struct stat now {};
    bool ok = true;
    if (defaults_) {
        now.st_uid = defaults_->uid;
        now.st_gid = defaults_->gid;
        now.st_mode = S_IFREG | (mode & ~defaults_->umask & 0777);
    }
    // Another owner is rare and costs a change of owner: then what the file system
    // really gave (root squashed on a network share, say) is looked at first.
    if (!defaults_ || now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        ok = ::fstat(fd_, &now) == 0;
    const bool otherOwner = now.st_uid != old.st_uid || now.st_gid != old.st_gid;
    ok = ok && (!otherOwner || ::fchown(fd_, old.st_uid, old.st_gid) == 0);
    // fchown clears the set-user-ID bits: the mode comes after it.
    if (ok && (otherOwner || (now.st_mode & 07777) != (old.st_mode & 07777)))
        ok = ::fchmod(fd_, old.st_mode & 07777) == 0;
    ok = ok && copyAttributes(
                   dir_, target_, [this] { return attributePath(); }, fd_, defaults_ != nullptr);
    if (!ok) {
        dropTemporary();
        return false;
    }
    return true;
}

void TextWriter::openTargetInPlace() {
    // Read access is for the copy of the old contents, where the file allows it.
    const int noFollow = options_.followLink ? 0 : O_NOFOLLOW;
    targetFd_ = ::openat(dir_, target_.c_str(), O_RDWR | O_CLOEXEC | noFollow);
    if (targetFd_ < 0 && errno == EACCES)
        targetFd_ = ::openat(dir_, target_.c_str(), O_WRONLY | O_CLOEXEC | noFollow);
    if (targetFd_ < 0)
        fail(errno);
}

void TextWriter::prepareInPlace() {
    // The target is opened now, so that a refusal comes before any work is done.
    openTargetInPlace();
    // The new bytes are collected in a file without a name until they are complete.
    fd_ = anonymousFile(dir_, target_);
    if (fd_ < 0)
        fail(errno);
}

void TextWriter::overwriteTarget(int source) {
    const SignalsHeld held;
    // The old contents, kept until the new ones are complete. A file the user may write
    // but not read cannot be copied; it is overwritten without that copy.
    const int backup = anonymousFile(dir_, target_);
    if (backup < 0)
        fail(errno);
    int e = copyOver(targetFd_, backup);
    const bool kept = e == 0;
    if (e == EBADF)
        e = 0;
    if (e == 0)
        e = copyOver(source, targetFd_);
    if (e == 0 && options_.sync && ::fsync(targetFd_) != 0)
        e = errno;
    if (e != 0 && kept)
        (void)copyOver(backup, targetFd_);
    ::close(backup);
    if (e != 0)
        fail(e);
}

void TextWriter::publishNewFile() {
    // Never over a file that another program put there meanwhile.
    if (::renameat2(dir_, temp_.c_str(), dir_, target_.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS)
        fail(errno);
    // A file system without that rename: a hard link fails just as well on an existing name.
    if (::linkat(dir_, temp_.c_str(), dir_, target_.c_str(), 0) == 0) {
        ::unlinkat(dir_, temp_.c_str(), 0);
        return;
    }
    if (errno == EEXIST)
        fail(errno);
    struct stat st {};
    if (::fstatat(dir_, target_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        fail(EEXIST);
    if (::renameat(dir_, temp_.c_str(), dir_, target_.c_str()) != 0)
        fail(errno);
}

TextWriter::~TextWriter() {
    if (fd_ >= 0)
        ::close(fd_);
    if (targetFd_ >= 0)
        ::close(targetFd_);
    dropTemporary();
}

void TextWriter::dropTemporary() noexcept {
    if (temp_.empty())
        return;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    unregisterTemporary();
    ::unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
}

// A path that reaches the target without following a link at its name, for the calls
// that have no form relative to a folder (extended attributes).
std::string TextWriter::attributePath() const {
    if (dir_ == AT_FDCWD)
        return target_;
    return "/proc/self/fd/" + std::to_string(dir_) + "/" + target_;
}

void TextWriter::fail(int errorNumber) {
    dropTemporary();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (targetFd_ >= 0) {
        ::close(targetFd_);
        targetFd_ = -1;
    }
    throw IoError(errorNumber, path_);
}

void TextWriter::flush() {
    if (buffer_.empty())
        return;
    if (const int e = writeAll(fd_, buffer_.data(), buffer_.size()))
        fail(e);
    buffer_.clear();
}

void TextWriter::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kFlushSize) {
        flush();
        // A block as large as the buffer goes out as it is, without being copied.
        if (bytes.size() >= kFlushSize) {
            if (const int e = writeAll(fd_, bytes.data(), bytes.size()))
                fail(e);
            return;
        }
    }
    buffer_.append(bytes);
}

void TextWriter::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
}

void TextWriter::commit() {
    flush();
    if (kind_ == Kind::InPlace) {
        overwriteTarget(fd_);
        ::close(fd_);
        fd_ = -1;
        const int t = targetFd_;
        targetFd_ = -1;
        if (::close(t) != 0)
            fail(errno);
        return;
    }
    if (options_.sync && kind_ != Kind::Stream && ::fsync(fd_) != 0)
        fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (kind_ == Kind::Stream)
        return;
    if (kind_ == Kind::NewFile) {
        publishNewFile();
    } else if (::renameat(dir_, temp_.c_str(), dir_, target_.c_str()) != 0) {
        // A bind-mounted file cannot be replaced: the complete new file is copied over it.
        if (errno != EBUSY && errno != EXDEV)
            fail(errno);
        openTargetInPlace();
        fd_ = ::openat(dir_, temp_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            fail(errno);
        overwriteTarget(fd_);
        dropTemporary();
        ::close(targetFd_);
        targetFd_ = -1;
        return;
    }
    unregisterTemporary();
    temp_.clear();
    if (options_.sync && dir_ != AT_FDCWD) {
        (void)::fsync(dir_);
    } else if (options_.sync) {
        // The rename itself reaches the disk with the folder.
        const std::string folder(paths::folderPartWithSlash(target_));
        const int dir =
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
    }
}

} // namespace linkwerk
