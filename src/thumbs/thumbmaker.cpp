// SPDX-License-Identifier: GPL-3.0-or-later
// Thumbnails with libvips: shrink on load, so that a 12-megapixel JPEG is decoded at an
// eighth of its size and never held whole (thumbload.cpp), written as JPEG or WebP.
#include "thumbs/thumbmaker.h"
#include "thumbs/thumbload.h"

#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

bool started() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = VIPS_INIT("linkwerk") == 0;
        if (!ok)
            return;
        // One worker per core runs a thumbnail each: vips' own threads would only
        // compete with them, and a cache of decoded images helps no one who reads each
        // file once.
        vips_concurrency_set(1);
        // Its vector code (liborc) allocates and frees its code from several threads at
        // once, and that crashes now and then; the plain C paths give the same pixels.
        vips_vector_set_enabled(FALSE);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        // Loaders for formats no photo comes in (and that libvips itself calls
        // untrusted) stay shut.
        vips_block_untrusted_set(TRUE);
        vips_leak_set(FALSE);
        // Its threads end before the program does.
        std::atexit(vips_shutdown);
        // Its warnings about odd files would fill the terminal of a batch run; a file
        // that fails is counted instead.
        g_log_set_handler(
            "VIPS",
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                        G_LOG_LEVEL_INFO),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
    return ok;
}

// Drops a reference when it goes out of scope.
struct Ref {
    void* object = nullptr;
    Ref() = default;
    explicit Ref(void* o) : object(o) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (object != nullptr)
            g_object_unref(object);
    }
    VipsImage* image() const { return static_cast<VipsImage*>(object); }
};

// A temporary file in the thumbnail folder, removed unless it was renamed into place.
// Made with the mode the umask gives a new file; nobody's file can be at its name.
struct TempFile {
    int dir;
    std::string name;
    int fd = -1;
    bool kept = false;
    explicit TempFile(int folder) : dir(folder) {
        static std::atomic<unsigned> counter{0};
        const std::string stem = ".linkwerk-vorschau-" + std::to_string(::getpid()) + '-';
        do {
            name = stem + std::to_string(counter++);
            fd = ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
        } while (fd < 0 && errno == EEXIST);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd >= 0)
            ::close(fd);
        if (!kept && !name.empty())
            ::unlinkat(dir, name.c_str(), 0);
    }
    // Gives it its name: over our own thumbnail, or only where no file is.
    int publish(const char* target, bool replace) {
        if (replace)
            return ::renameat(dir, name.c_str(), dir, target) == 0 ? 0 : errno;
        if (::renameat2(dir, name.c_str(), dir, target, RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without that rename: a hard link fails just as well on a name
        // that is taken.
        if (::linkat(dir, name.c_str(), dir, target, 0) != 0)
            return errno;
        ::unlinkat(dir, name.c_str(), 0);
        return 0;
    }
};

int fail(linkwerk_thumb_result* result, int status, int error = 0) {
    result->status = status;
    result->width = result->height = 0;
    result->errno_value = error;
    vips_error_clear();
    return status;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
linkwerk_thumb_make(const linkwerk_thumb_request* request, linkwerk_thumb_result* result) {
    if (!started())
        return fail(result, LINKWERK_THUMB_UNREADABLE);
    VipsImage* made = nullptr;
    if (const int status = linkwerk::thumbs::loadShrunk(request, &made);
        status != LINKWERK_THUMB_OK)
        return fail(result, status);
    Ref thumb(made);
    VipsImage* image = thumb.image();

    // Eight bits per channel in sRGB, whatever the source held (16-bit PNG, grey, CMYK
    // without a profile).
    Ref srgb, cast, flat;
    if (vips_image_get_interpretation(image) != VIPS_INTERPRETATION_sRGB &&
        vips_image_get_interpretation(image) != VIPS_INTERPRETATION_B_W) {
        VipsImage* out = nullptr;
        if (vips_colourspace(image, &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0)
            return fail(result, LINKWERK_THUMB_UNREADABLE);
        srgb.object = out;
        image = out;
    }
    if (vips_image_get_format(image) != VIPS_FORMAT_UCHAR) {
        VipsImage* out = nullptr;
        if (vips_cast(image, &out, VIPS_FORMAT_UCHAR, "shift",
                      vips_image_get_format(image) == VIPS_FORMAT_USHORT, nullptr) != 0)
            return fail(result, LINKWERK_THUMB_UNREADABLE);
        cast.object = out;
        image = out;
    }
    // JPEG has no transparency: what was transparent becomes white.
    if (request->format == LINKWERK_THUMB_JPEG && vips_image_hasalpha(image)) {
        VipsImage* out = nullptr;
        VipsArrayDouble* white = vips_array_double_newv(1, 255.0);
        const int failed = vips_flatten(image, &out, "background", white, nullptr);
        vips_area_unref(VIPS_AREA(white));
        if (failed != 0)
            return fail(result, LINKWERK_THUMB_UNREADABLE);
        flat.object = out;
        image = out;
    }

    TempFile temp(request->folder);
    if (temp.fd < 0)
        return fail(result, LINKWERK_THUMB_WRITE_FAILED, errno);
    Ref target(vips_target_new_to_descriptor(temp.fd));
    if (target.object == nullptr)
        return fail(result, LINKWERK_THUMB_WRITE_FAILED, EIO);
    const int saved =
        request->format == LINKWERK_THUMB_WEBP
            ? vips_webpsave_target(image, static_cast<VipsTarget*>(target.object), "Q", 80, "strip",
                                   TRUE, nullptr)
            : vips_jpegsave_target(image, static_cast<VipsTarget*>(target.object), "Q", 85, "strip",
                                   TRUE, "optimize_coding", TRUE, nullptr);
    if (saved != 0)
        return fail(result, LINKWERK_THUMB_UNREADABLE);
    // A thumbnail of a source that broke off while it was read is no thumbnail.
    if (vips_target_end(static_cast<VipsTarget*>(target.object)) != 0)
        return fail(result, LINKWERK_THUMB_WRITE_FAILED, EIO);
    const int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0)
        return fail(result, LINKWERK_THUMB_WRITE_FAILED, errno);
    if (const int e = temp.publish(request->name, request->replace != 0); e != 0)
        return fail(result, e == EEXIST ? LINKWERK_THUMB_TAKEN : LINKWERK_THUMB_WRITE_FAILED, e);
    temp.kept = true;
    result->status = LINKWERK_THUMB_OK;
    result->width = vips_image_get_width(image);
    result->height = vips_image_get_height(image);
    result->errno_value = 0;
    return LINKWERK_THUMB_OK;
}
