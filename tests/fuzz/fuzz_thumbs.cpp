// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail maker of linkwerk-thumbs.so on arbitrary files: mutated JPEG, PNG, WebP
// and GIF pictures go through the same call a page's {Vorschaubild} makes, under the
// sanitizers. Whatever the bytes, the call returns one of its answers; a thumbnail it
// reports is there, no larger than asked for, and no temporary file is left behind.
#include "fuzz_check.h"
#include "thumbs/thumbmaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void removeFolder();

const std::string& folder() {
    // Never destroyed: the clean-up at exit still needs it.
    static const std::string& path = *new std::string([] {
        std::string p = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                        "/linkwerk-fuzz-thumbs.XXXXXX";
        FUZZ_CHECK(::mkdtemp(p.data()) != nullptr);
        // The folder goes when the run ends (libFuzzer ends by exit()).
        std::atexit(removeFolder);
        return p + '/';
    }());
    return path;
}

void removeFolder() {
    ::unlink((folder() + "eingabe").c_str());
    ::unlink((folder() + "vorschau").c_str());
    ::rmdir(folder().c_str());
}

// Entries of the folder other than the input.
int strayEntries() {
    int n = 0;
    DIR* dir = ::opendir(folder().c_str());
    FUZZ_CHECK(dir != nullptr);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && name != "eingabe")
            ++n;
    }
    ::closedir(dir);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = folder() + "eingabe";
    const int fd = ::open(input.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);

    // The last byte picks the format, so both writers see every kind of picture.
    const int format = size > 0 && (data[size - 1] & 1) ? LINKWERK_THUMB_WEBP : LINKWERK_THUMB_JPEG;
    // The folder is handed over open, as the core does; the name is free each time.
    static const int folderFd = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FUZZ_CHECK(folderFd >= 0);
    linkwerk_thumb_request request{};
    request.source = input.c_str();
    request.folder = folderFd;
    request.name = "vorschau";
    request.replace = 0;
    request.longest_edge = 32;
    request.format = format;
    request.max_pixels = 4'000'000;
    linkwerk_thumb_result result{};
    const int status = linkwerk_thumb_make(&request, &result);
    FUZZ_CHECK(status == result.status);
    FUZZ_CHECK(status == LINKWERK_THUMB_OK || status == LINKWERK_THUMB_UNREADABLE ||
               status == LINKWERK_THUMB_TOO_LARGE);
    const std::string thumb = folder() + "vorschau";
    struct stat st {};
    if (status == LINKWERK_THUMB_OK) {
        FUZZ_CHECK(result.width >= 1 && result.width <= 32);
        FUZZ_CHECK(result.height >= 1 && result.height <= 32);
        FUZZ_CHECK(::stat(thumb.c_str(), &st) == 0 && st.st_size > 0);
        ::unlink(thumb.c_str());
    } else {
        FUZZ_CHECK(::stat(thumb.c_str(), &st) != 0);
    }
    FUZZ_CHECK(strayEntries() == 0);
    return 0;
}
