// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/thumbload.h"

#include "video/videoframe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// After <cstdio>: it needs FILE.
#include <jpeglib.h>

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

// --- JPEG without a profile, the photos of most galleries: decoded by libjpeg at the
// eighth, quarter or half of its size that is still at least twice the thumbnail's, as
// libvips' own shrink on load does, then resized by libvips. The same pixels as libvips
// gives, without its loading machinery around them.

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool damaged = false; // a warning: data missing or broken (libvips fails on those too)
};

[[noreturn]] void jpegExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

void jpegMessage(j_common_ptr info, int level) {
    if (level < 0)
        reinterpret_cast<JpegFailure*>(info->err)->damaged = true;
}

void jpegSilent(j_common_ptr) {}

// The decoded pixels, or null (the file is broken). Everything here is freed on the way
// out, longjmp included: nothing with a destructor lives between setjmp and longjmp.
unsigned char* decodeJpeg(const unsigned char* data, std::size_t size, int edge, int& width,
                          int& height, int& bands) {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegExit;
    failure.manager.emit_message = jpegMessage;
    failure.manager.output_message = jpegSilent;
    unsigned char* volatile pixels = nullptr;
    if (setjmp(failure.jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    const double factor = static_cast<double>(std::max(info.image_width, info.image_height)) / edge;
    info.scale_num = 1;
    info.scale_denom = factor >= 16 ? 8 : factor >= 8 ? 4 : factor >= 4 ? 2 : 1;
    info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t row = static_cast<std::size_t>(info.output_width) *
                            static_cast<std::size_t>(info.output_components);
    pixels = static_cast<unsigned char*>(std::malloc(row * info.output_height));
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW line = pixels + row * info.output_scanline;
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    bands = info.output_components;
    jpeg_destroy_decompress(&info);
    if (failure.damaged) {
        std::free(pixels);
        return nullptr;
    }
    return pixels;
}

// No camera writes a JPEG this large: one that is goes through libvips, which reads it in
// parts.
constexpr off_t kLargestJpeg = off_t{256} * 1024 * 1024;
constexpr int kThroughVips = -1;

int fromJpeg(const linkwerk_thumb_request* request, int orientation, VipsImage** image) {
    // Read whole in a few calls, not in libjpeg's chunks of 4 KB; not mapped, as a file
    // cut short while it is read would end the program.
    const int fd = ::open(request->source, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return LINKWERK_THUMB_UNREADABLE;
    struct stat st {};
    std::vector<unsigned char> bytes;
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (read && st.st_size > kLargestJpeg) {
        ::close(fd);
        return kThroughVips;
    }
    if (read) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
        read = done > 0;
    }
    ::close(fd);
    if (!read)
        return LINKWERK_THUMB_UNREADABLE;
    int width = 0, height = 0, bands = 0;
    unsigned char* pixels =
        decodeJpeg(bytes.data(), bytes.size(), request->longest_edge, width, height, bands);
    bytes = {};
    if (pixels == nullptr)
        return LINKWERK_THUMB_UNREADABLE;
    VipsImage* decoded = fromPixels(pixels, width, height, bands, width * bands);
    std::free(pixels);
    if (decoded == nullptr)
        return LINKWERK_THUMB_UNREADABLE;
    Unref ownDecoded{decoded};
    if (bands == 1)
        decoded->Type = VIPS_INTERPRETATION_B_W;
    // Shrunk to fit the edge, never enlarged; then turned as its EXIF orientation says.
    const double shrink = std::max(width, height) / static_cast<double>(request->longest_edge);
    VipsImage* resized = decoded;
    Unref ownResized;
    if (shrink > 1.0) {
        if (vips_resize(decoded, &resized, 1.0 / shrink, nullptr) != 0)
            return LINKWERK_THUMB_UNREADABLE;
        ownResized.object = resized;
    }
    if (orientation < 2 || orientation > 8) {
        *image = resized;
        g_object_ref(resized);
        return LINKWERK_THUMB_OK;
    }
    VipsImage* copy = nullptr;
    if (vips_copy(resized, &copy, nullptr) != 0)
        return LINKWERK_THUMB_UNREADABLE;
    Unref ownCopy{copy};
    vips_image_set_int(copy, VIPS_META_ORIENTATION, orientation);
    return vips_autorot(copy, image, nullptr) == 0 ? LINKWERK_THUMB_OK : LINKWERK_THUMB_UNREADABLE;
}

// --- Everything libvips reads itself.

int fromVips(const linkwerk_thumb_request* request, VipsImage** image) {
    const char* loader = vips_foreign_find_load(request->source);
    if (!knownLoader(loader))
        return LINKWERK_THUMB_UNREADABLE;
    const bool jpeg = std::string_view(loader).starts_with("VipsForeignLoadJpeg");
    int orientation = 1;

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
        if (vips_image_get_typeof(header, VIPS_META_ORIENTATION) != 0 &&
            vips_image_get_int(header, VIPS_META_ORIENTATION, &orientation) != 0)
            orientation = 1;
    }
    if (jpeg && !convert) {
        if (const int status = fromJpeg(request, orientation, image); status != kThroughVips)
            return status;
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
