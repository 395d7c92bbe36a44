// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/thumbload.h"

#include "video/videoframe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk::thumbs {

namespace {

// Drops a reference when it goes out of scope.
struct Unref {
    void* object = nullptr;
    ~Unref() {
        if (object != nullptr)
            g_object_unref(object);
    }
};

std::string extensionOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    std::string ext(file.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return ext;
}

bool isVideo(std::string_view ext) {
    for (const std::string_view e :
         {"mpg", "mpeg", "avi", "mp4", "m4v", "mkv", "webm", "mov", "wmv", "flv", "3gp"})
        if (ext == e)
            return true;
    return false;
}

// The formats a gallery shows; any other loader libvips has (SVG, FITS, matrix files,
// ImageMagick, ...) is not asked.
bool knownLoader(const char* loader) {
    if (loader == nullptr)
        return false;
    const std::string_view name(loader);
    for (const std::string_view known :
         {"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadWebp", "VipsForeignLoadGif",
          "VipsForeignLoadNsgif", "VipsForeignLoadTiff", "VipsForeignLoadHeif",
          "VipsForeignLoadPdf"})
        if (name.starts_with(known))
            return true;
    return false;
}

// libvips counts its PDF loader (poppler) among the untrusted ones, all of which stay
// shut; a PDF's first page is a thumbnail users expect, so this one opens. What poppler,
// and GObject for libvips' reading of a broken PDF, say about odd files would fill the
// terminal of a batch run: a file that fails is counted instead.
void openPdfLoader() {
    static std::once_flag once;
    std::call_once(once, [] {
        vips_operation_block_set("VipsForeignLoadPdf", FALSE);
        for (const char* domain : {"Poppler", "GLib-GObject"})
            g_log_set_handler(
                domain,
                static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                            G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
                [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

// 8-bit RGB(A) rows as an sRGB image of libvips, copied.
VipsImage* fromPixels(const unsigned char* pixels, int width, int height, int bands, int stride) {
    std::vector<unsigned char> tight;
    const auto row = static_cast<std::size_t>(width) * static_cast<std::size_t>(bands);
    if (stride != static_cast<int>(row)) {
        tight.resize(row * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(tight.data() + row * static_cast<std::size_t>(y),
                        pixels + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y),
                        row);
        pixels = tight.data();
    }
    VipsImage* raw = vips_image_new_from_memory_copy(pixels, row * static_cast<std::size_t>(height),
                                                     width, height, bands, VIPS_FORMAT_UCHAR);
    if (raw == nullptr)
        return nullptr;
    VipsImage* out = nullptr;
    const int failed = vips_copy(raw, &out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref(raw);
    return failed == 0 ? out : nullptr;
}

int shrinkImage(VipsImage* in, const linkwerk_thumb_request* request, VipsImage** image) {
    if (vips_thumbnail_image(in, image, request->longest_edge, "height", request->longest_edge,
                             "size", VIPS_SIZE_DOWN, nullptr) != 0)
        return LINKWERK_THUMB_UNREADABLE;
    return LINKWERK_THUMB_OK;
}

// --- Videos: a frame from the part linkwerk-video.so, beside this one.

struct VideoPart {
    linkwerk_video_frame_get_fn get = nullptr;
    linkwerk_video_frame_free_fn release = nullptr;
};

const VideoPart& videoPart() {
    static const VideoPart part = [] {
        VideoPart p;
        // Linked into the program itself (the fuzz target), or else the part beside this one.
        p.get = reinterpret_cast<linkwerk_video_frame_get_fn>(
            ::dlsym(RTLD_DEFAULT, "linkwerk_video_frame_get"));
        p.release = reinterpret_cast<linkwerk_video_frame_free_fn>(
            ::dlsym(RTLD_DEFAULT, "linkwerk_video_frame_free"));
        if (p.get != nullptr && p.release != nullptr)
            return p;
        p = {};
        Dl_info self{};
        if (::dladdr(reinterpret_cast<void*>(&loadShrunk), &self) == 0 || self.dli_fname == nullptr)
            return p;
        std::string path(self.dli_fname);
        const std::size_t slash = path.rfind('/');
        path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
               "linkwerk-video.so";
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return p;
        p.get = reinterpret_cast<linkwerk_video_frame_get_fn>(
            ::dlsym(handle, "linkwerk_video_frame_get"));
        p.release = reinterpret_cast<linkwerk_video_frame_free_fn>(
            ::dlsym(handle, "linkwerk_video_frame_free"));
        if (p.get == nullptr || p.release == nullptr)
            p = {};
        return p;
    }();
    return part;
}

int fromVideo(const linkwerk_thumb_request* request, VipsImage** image) {
    const VideoPart& part = videoPart();
    if (part.get == nullptr)
        return LINKWERK_THUMB_UNREADABLE;
    linkwerk_video_frame frame{};
    const int status =
        part.get(request->source, request->longest_edge, request->max_pixels, &frame);
    if (status != LINKWERK_VIDEO_FRAME_OK) {
        part.release(&frame);
        return status == LINKWERK_VIDEO_FRAME_TOO_LARGE ? LINKWERK_THUMB_TOO_LARGE
                                                        : LINKWERK_THUMB_UNREADABLE;
    }
    *image = fromPixels(frame.pixels, frame.width, frame.height, 3, frame.width * 3);
    part.release(&frame);
    return *image != nullptr ? LINKWERK_THUMB_OK : LINKWERK_THUMB_UNREADABLE;
}

// --- BMP: GdkPixbuf's BMP loader alone, after the size in the header was checked.

std::int64_t little(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = v << 8 | p[k];
    if (bytes == 4)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<std::int64_t>(v);
}

int fromBmp(const linkwerk_thumb_request* request, VipsImage** image) {
    const int fd = ::open(request->source, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return LINKWERK_THUMB_UNREADABLE;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    unsigned char head[26];
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) || head[0] != 'B' ||
        head[1] != 'M')
        return LINKWERK_THUMB_UNREADABLE;
    const std::int64_t info = little(head + 14, 4);
    std::int64_t width = 0, height = 0;
    if (info == 12) { // OS/2: 16-bit sizes
        width = little(head + 18, 2);
        height = little(head + 20, 2);
    } else if (info >= 40) {
        width = little(head + 18, 4);
        height = little(head + 22, 4);
        if (height < 0)
            height = -height; // rows from the top
    }
    if (width <= 0 || height <= 0)
        return LINKWERK_THUMB_UNREADABLE;
    if (static_cast<std::uint64_t>(width) >
        request->max_pixels / static_cast<std::uint64_t>(height))
        return LINKWERK_THUMB_TOO_LARGE;

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("bmp", nullptr);
    if (loader == nullptr)
        return LINKWERK_THUMB_UNREADABLE;
    Unref ownLoader{loader};
    bool ok = true;
    std::vector<unsigned char> chunk(64 * 1024);
    for (off_t at = 0; ok;) {
        const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = gdk_pixbuf_loader_write(loader, chunk.data(), static_cast<gsize>(n), nullptr) != 0;
        at += n;
    }
    // Closed in any case, so that the loader ends its work; a broken file fails here.
    ok = gdk_pixbuf_loader_close(loader, nullptr) != 0 && ok;
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf == nullptr || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_width(pixbuf) != width || gdk_pixbuf_get_height(pixbuf) != height)
        return LINKWERK_THUMB_UNREADABLE;
    VipsImage* full = fromPixels(gdk_pixbuf_read_pixels(pixbuf), gdk_pixbuf_get_width(pixbuf),
                                 gdk_pixbuf_get_height(pixbuf), gdk_pixbuf_get_n_channels(pixbuf),
                                 gdk_pixbuf_get_rowstride(pixbuf));
    if (full == nullptr)
        return LINKWERK_THUMB_UNREADABLE;
    Unref ownFull{full};
    return shrinkImage(full, request, image);
}

// --- Everything libvips reads itself.

int fromVips(const linkwerk_thumb_request* request, VipsImage** image) {
    if (!knownLoader(vips_foreign_find_load(request->source)))
        return LINKWERK_THUMB_UNREADABLE;

    // The header alone tells the size: a decompression bomb is refused before a single
    // pixel is decoded. It also tells whether the colours need converting: only an image
    // that carries its own profile, or CMYK, does; the pixels of one without a profile are
    // sRGB already and keep their values.
    bool convert = false;
    {
        VipsImage* header =
            vips_image_new_from_file(request->source, "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        if (header == nullptr)
            return LINKWERK_THUMB_UNREADABLE;
        Unref own{header};
        const auto width = static_cast<uint64_t>(vips_image_get_width(header));
        const auto height = static_cast<uint64_t>(vips_image_get_page_height(header));
        if (width == 0 || height == 0)
            return LINKWERK_THUMB_UNREADABLE;
        if (width > request->max_pixels / height)
            return LINKWERK_THUMB_TOO_LARGE;
        convert = vips_image_get_typeof(header, VIPS_META_ICC_NAME) != 0 ||
                  vips_image_get_interpretation(header) == VIPS_INTERPRETATION_CMYK;
    }

    // Shrunk while it is read, turned as its EXIF orientation says, converted to sRGB
    // from the profile it carries; of an animation its first frame, of a PDF its first
    // page. A broken file fails rather than giving grey.
    const int shrunk =
        convert ? vips_thumbnail(request->source, image, request->longest_edge, "height",
                                 request->longest_edge, "size", VIPS_SIZE_DOWN, "export_profile",
                                 "srgb", "fail_on", VIPS_FAIL_ON_ERROR, nullptr)
                : vips_thumbnail(request->source, image, request->longest_edge, "height",
                                 request->longest_edge, "size", VIPS_SIZE_DOWN, "fail_on",
                                 VIPS_FAIL_ON_ERROR, nullptr);
    return shrunk == 0 ? LINKWERK_THUMB_OK : LINKWERK_THUMB_UNREADABLE;
}

} // namespace

int loadShrunk(const linkwerk_thumb_request* request, VipsImage** image) {
    *image = nullptr;
    openPdfLoader();
    const std::string ext = extensionOf(request->source);
    int status = isVideo(ext)   ? fromVideo(request, image)
                 : ext == "bmp" ? fromBmp(request, image)
                                : fromVips(request, image);
    if (status != LINKWERK_THUMB_OK && *image != nullptr) {
        g_object_unref(*image);
        *image = nullptr;
    }
    return status;
}

} // namespace linkwerk::thumbs
