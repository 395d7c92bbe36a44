#include "scratch.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace lwfault {

SmallDisk::SmallDisk(const std::string& size) {
    const std::string options = "size=" + size;
    mounted_ = ::mount("tmpfs", scratch_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (mounted_)
        ::umount2(scratch_.path().c_str(), MNT_DETACH);
}

bool SmallDisk::makeReadOnly() {
    return ::mount("tmpfs", scratch_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   nullptr) == 0;
}

void SmallDisk::fill() {
    const int fd = ::open((scratch_ / "fuellung").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const std::string block(4096, 'f');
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

} // namespace lwfault
