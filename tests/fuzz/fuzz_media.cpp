// SPDX-License-Identifier: GPL-3.0-or-later
// Music, photo, video and PDF files through the reading code of the parts
// linkwerk-media.so, linkwerk-video.so and linkwerk-pdf.so, as the core hands them over (an
// open descriptor): whatever the bytes, the facts come back bounded, without control
// characters, and the call returns. The first byte chooses the kind the rest is read as:
// MP3, FLAC, Ogg, JPEG, WAV, M4A, PNG, MP4, MPEG, AVI, PDF, HEIC, BMP or GIF; or the
// title of a web page, which the core reads itself.
#include "core/codepage.h"
#include "core/htmltitle.h"
#include "core/media.h"
#include "fuzz_check.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int linkwerk_media_read(int fd, int kind, const char* extension,
                                   LinkwerkMediaFacts* facts);
extern "C" int linkwerk_video_media_read(int fd, int kind, const char* extension,
                                         LinkwerkMediaFacts* facts);
extern "C" int linkwerk_pdf_media_read(int fd, int kind, const char* extension,
                                       LinkwerkMediaFacts* facts);

namespace {

struct Kind {
    int kind;
    const char* extension;
};
constexpr Kind kinds[] = {
    {LINKWERK_MEDIA_MUSIC, "mp3"}, {LINKWERK_MEDIA_MUSIC, "flac"}, {LINKWERK_MEDIA_MUSIC, "ogg"},
    {LINKWERK_MEDIA_PHOTO, "jpg"}, {LINKWERK_MEDIA_MUSIC, "wav"},  {LINKWERK_MEDIA_MUSIC, "m4a"},
    {LINKWERK_MEDIA_PHOTO, "png"}, {LINKWERK_MEDIA_VIDEO, "mp4"},  {LINKWERK_MEDIA_VIDEO, "mpg"},
    {LINKWERK_MEDIA_VIDEO, "avi"}, {LINKWERK_MEDIA_PDF, "pdf"},    {LINKWERK_MEDIA_PHOTO, "heic"},
    {LINKWERK_MEDIA_PHOTO, "bmp"}, {LINKWERK_MEDIA_PHOTO, "gif"},  {0, "html"},
};

template <std::size_t N> void checkText(const char (&field)[N]) {
    const std::size_t length = ::strnlen(field, N);
    FUZZ_CHECK(length < N);
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(field[i]);
        FUZZ_CHECK(c >= ' ' && c != 0x7F);
    }
    if (length > 0) {
        FUZZ_CHECK(field[0] != ' ' && field[length - 1] != ' ');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("fuzz_media", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0);
    if (size < 1)
        return 0;
    const Kind& k = kinds[data[0] % (sizeof kinds / sizeof kinds[0])];
    if (k.kind == 0) {
        // A title is valid UTF-8 without control characters or blanks around it.
        const std::string title = linkwerk::media::htmlTitle(
            std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        FUZZ_CHECK(linkwerk::codepage::isValidUtf8(title));
        for (const char c : title)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= ' ' && c != 0x7F);
        FUZZ_CHECK(title.empty() || (title.front() != ' ' && title.back() != ' '));
        return 0;
    }
    FUZZ_CHECK(::ftruncate(fd, 0) == 0);
    const auto length = static_cast<ssize_t>(size - 1);
    FUZZ_CHECK(::pwrite(fd, data + 1, size - 1, 0) == length);
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);

    LinkwerkMediaFacts facts;
    const int result =
        k.kind == LINKWERK_MEDIA_VIDEO ? linkwerk_video_media_read(fd, k.kind, k.extension, &facts)
        : k.kind == LINKWERK_MEDIA_PDF ? linkwerk_pdf_media_read(fd, k.kind, k.extension, &facts)
                                       : linkwerk_media_read(fd, k.kind, k.extension, &facts);
    FUZZ_CHECK(result == (facts.unreadable ? -1 : 0));
    FUZZ_CHECK(facts.unreadable == 0 || facts.unreadable == 1);
    checkText(facts.title);
    checkText(facts.artist);
    checkText(facts.album);
    checkText(facts.genre);
    checkText(facts.camera);
    checkText(facts.taken);
    FUZZ_CHECK(facts.track >= 0 && facts.disc >= 0 && facts.year >= 0);
    FUZZ_CHECK(facts.seconds >= -1 && facts.width >= 0 && facts.height >= 0);
    FUZZ_CHECK((facts.width == 0) == (facts.height == 0));
    FUZZ_CHECK(facts.pages >= 0);
    // The core's reading of the date takes whatever the camera wrote.
    const std::string shown = linkwerk::media::germanTakenDate(facts.taken);
    FUZZ_CHECK(shown.empty() || shown.size() == 16);
    // The descriptor stays open and usable for the next file.
    FUZZ_CHECK(::fcntl(fd, F_GETFD) >= 0);
    return 0;
}
