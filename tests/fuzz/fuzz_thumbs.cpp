// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail maker of linkwerk-thumbs.so on arbitrary files: mutated JPEG, PNG, WebP,
// GIF, BMP, PDF and video files go through the same call a page's {Vorschaubild} makes,
// under the sanitizers (the video frames through the reading code of linkwerk-video.so,
// linked in). The input is named as a user would name it, by what it starts with, so that
// each loader sees its own kind. Whatever the bytes, the call returns one of its answers; a
// thumbnail it reports is there, no larger than asked for, and no temporary file is left behind.
#include "fuzz_check.h"
#include "thumbs/thumbmaker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// poppler's fonts (fontconfig, with cairo's caches below them), loaded for the pages of
// PDFs, stay until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libcairo.so\n";
}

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

const char* const kNames[] = {"eingabe",     "eingabe.bmp", "eingabe.pdf",
                              "eingabe.mp4", "eingabe.mpg", "eingabe.avi"};

void removeFolder() {
    for (const char* name : kNames)
        ::unlink((folder() + name).c_str());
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
        bool input = false;
        for (const char* known : kNames)
            input = input || name == known;
        if (name != "." && name != ".." && !input)
            ++n;
    }
    ::closedir(dir);
    return n;
}

// The name a file of these bytes would have.
const char* nameFor(const std::uint8_t* data, std::size_t size) {
    const auto starts = [&](std::size_t at, std::string_view magic) {
        return size >= at + magic.size() && std::memcmp(data + at, magic.data(), magic.size()) == 0;
    };
    if (starts(0, "BM"))
        return kNames[1];
    if (starts(0, "%PDF"))
        return kNames[2];
    if (starts(4, "ftyp") && !starts(8, "heic") && !starts(8, "avif") && !starts(8, "mif1"))
        return kNames[3];
    if (starts(0, std::string_view("\0\0\1\xBA", 4)) ||
        starts(0, std::string_view("\0\0\1\xB3", 4)))
        return kNames[4];
    if (starts(0, "RIFF") && starts(8, "AVI "))
        return kNames[5];
    return kNames[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = folder() + nameFor(data, size);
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
    ::unlink(input.c_str());
    return 0;
}
