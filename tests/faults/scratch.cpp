// SPDX-License-Identifier: GPL-3.0-or-later
#include "scratch.h"

#include <algorithm>

#include <fcntl.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace lwfault {

// The scratch_ member exists before this body runs, so its folder can serve as the mount point. A
// failed mount is no error here; mounted_ tells the caller.
SmallDisk::SmallDisk(const std::string& size) {
    const std::string options = "size=" + size;
    mounted_ = ::mount("tmpfs", scratch_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Members are destroyed after this body, so the disk is gone before scratch_ goes. MNT_DETACH
// unmounts even while a file on it is still open.
SmallDisk::~SmallDisk() {
    if (mounted_)
        ::umount2(scratch_.path().c_str(), MNT_DETACH);
}

bool SmallDisk::makeReadOnly() {
    return ::mount("tmpfs", scratch_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallDisk::fill() {
    const int fd = ::open((scratch_ / "fuellung").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const std::string block(4096, 'f');
    // A short write counts as progress; the loop ends when nothing more is taken.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Byte by byte for the rest of a partly used block.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

Outcome run(const std::function<void()>& operation) {
    Outcome o;
    try {
        operation();
    } catch (const linkwerk::IoError& e) {
        o.threw = true;
        o.errorNumber = e.errorNumber();
        o.message = e.message();
        o.path = e.path();
    }
    return o;
}

bool canDropToNobody() {
    return ::geteuid() == 0;
}

namespace {

// Writes a field as its length, a colon and its bytes: "abc" becomes "3:abc", an empty field "0:".
// Colons and line breaks inside a field therefore need no escaping.
void put(int fd, const std::string& field) {
    const std::string size = std::to_string(field.size()) + ":";
    (void)!::write(fd, size.data(), size.size());
    (void)!::write(fd, field.data(), field.size());
}

// Reads back one field from put() and moves the view past it: "3:abc0:" gives "abc" and leaves
// "0:". Without a colon the result is empty; std::min keeps a cut-off field from moving past the
// end.
std::string take(std::string_view& from) {
    const auto colon = from.find(':');
    if (colon == std::string_view::npos)
        return {};
    const std::size_t size = std::stoul(std::string(from.substr(0, colon)));
    std::string field(from.substr(colon + 1, size));
    from.remove_prefix(std::min(from.size(), colon + 1 + size));
    return field;
}

} // namespace

ChildOutcome runInChild(bool asNobody, const std::function<std::string()>& operation,
                        unsigned seconds) {
    ChildOutcome c;
    if (asNobody && !canDropToNobody())
        return c;
    int fds[2];
    if (::pipe(fds) != 0)
        return c;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        // Groups go first and the user last, because after setuid the process may no longer change
        // its groups.
        if (asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        std::string threw = "0", errorNumber, message, path, result;
        try {
            result = operation();
        } catch (const linkwerk::IoError& e) {
            threw = "1";
            errorNumber = std::to_string(e.errorNumber());
            message = e.message();
            path = e.path();
        } catch (const std::exception& e) {
            threw = "2";
            message = e.what();
        }
        // The parent takes the fields in this same order. _exit then skips the destructors of
        // objects copied from the parent, whose scratch folders are still in use there.
        for (const auto& f : {threw, errorNumber, message, path, result})
            put(fds[1], f);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string data;
    char buf[4096];
    // Reads to the end before waiting: a child with more output than the pipe holds would
    // otherwise block forever.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return c;
    std::string_view rest(data);
    const std::string threw = take(rest);
    c.outcome.threw = threw != "0";
    const std::string e = take(rest);
    c.outcome.errorNumber = e.empty() ? 0 : std::stoi(e);
    c.outcome.message = take(rest);
    c.outcome.path = take(rest);
    c.result = take(rest);
    // "2" marks an exception other than IoError: its message is kept, but the case counts as
    // unfinished.
    c.finished = threw == "0" || threw == "1";
    return c;
}

} // namespace lwfault
