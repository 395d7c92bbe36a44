// SPDX-License-Identifier: GPL-3.0-or-later
// Videos through FFmpeg: their length, their size as shown and their creation time for
// the core, a frame for their thumbnails. Videos come from folders the user did not
// write: only the file itself is read, through the descriptor, and never another file or
// address it names (a playlist, a reference movie); only the containers videos come in
// are tried; a file that has not given its answer after a few seconds gives none.
#include "core/media.h"
#include "media/facttext.h"
#include "video/videoframe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The time a file may take: for its facts, and for a frame.
constexpr auto kFactsTime = std::chrono::seconds(5);
constexpr auto kFrameTime = std::chrono::seconds(10);
// Packets read after the seek before a frame must have come.
constexpr int kMostPackets = 2000;

// The containers of the extensions the core gives this part; FFmpeg's other demuxers
// (playlists, concat lists, images, ...) are never asked.
constexpr const char* kFormats = "mpeg,mpegts,mpegvideo,avi,mov,mp4,m4a,3gp,3g2,mj2,matroska,"
                                 "webm,asf,flv";

void quiet() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The file as FFmpeg reads it: pread on the descriptor, nothing else.
struct Input {
    int fd = -1;
    std::int64_t size = 0, position = 0;
    Clock::time_point deadline;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    ~Input() {
        if (format != nullptr)
            avformat_close_input(&format);
        if (io != nullptr) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int read(void* opaque, std::uint8_t* to, int wanted) {
        auto* in = static_cast<Input*>(opaque);
        if (Clock::now() > in->deadline)
            return AVERROR_EXIT;
        if (in->position >= in->size)
            return AVERROR_EOF;
        for (;;) {
            const ssize_t n = ::pread(in->fd, to, static_cast<std::size_t>(wanted), in->position);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return AVERROR(EIO);
            if (n == 0)
                return AVERROR_EOF;
            in->position += n;
            return static_cast<int>(n);
        }
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* in = static_cast<Input*>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return in->size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += in->position;
            break;
        case SEEK_END:
            offset += in->size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        in->position = offset;
        return offset;
    }
    static int interrupted(void* opaque) {
        return Clock::now() > static_cast<Input*>(opaque)->deadline ? 1 : 0;
    }
    // No demuxer opens another file or address.
    static int refuse(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
        return AVERROR(EPERM);
    }

    // Opens the container and finds its streams; false when it is none of the kinds.
    bool open(int descriptor, Clock::duration time) {
        quiet();
        fd = descriptor;
        deadline = Clock::now() + time;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
            return false;
        size = st.st_size;
        constexpr int kBuffer = 64 * 1024;
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
        if (buffer == nullptr)
            return false;
        io = avio_alloc_context(buffer, kBuffer, 0, this, &Input::read, nullptr, &Input::seek);
        if (io == nullptr) {
            av_free(buffer);
            return false;
        }
        format = avformat_alloc_context();
        if (format == nullptr)
            return false;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->interrupt_callback = {&Input::interrupted, this};
        format->io_open = &Input::refuse;
        format->format_whitelist = av_strdup(kFormats);
        format->protocol_whitelist = av_strdup("none");
        format->probesize = 5'000'000;
        format->max_analyze_duration = 5 * AV_TIME_BASE;
        AVFormatContext* opened = format;
        if (avformat_open_input(&opened, "", nullptr, nullptr) != 0) {
            format = nullptr; // freed by the failure
            return false;
        }
        format = opened;
        return avformat_find_stream_info(format, nullptr) >= 0 && Clock::now() <= deadline;
    }

    // The video stream shown, or -1.
    int videoStream() const {
        return av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
};

// The quarter turns (clockwise) that show the stream upright, from its display matrix.
int quarterTurns(const AVStream* stream) {
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix == nullptr)
        return 0;
    const double angle = -av_display_rotation_get(matrix); // clockwise
    if (std::isnan(angle))
        return 0;
    const long quarters = std::lround(angle / 90.0);
    return static_cast<int>(((quarters % 4) + 4) % 4);
}

// The stream's size as shown: its pixel aspect applied (the width stretched or
// narrowed), then turned.
void shownSize(const AVStream* stream, int turns, long& width, long& height) {
    width = stream->codecpar->width;
    height = stream->codecpar->height;
    AVRational aspect = stream->sample_aspect_ratio.num > 0 ? stream->sample_aspect_ratio
                                                            : stream->codecpar->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) {
        const double w = static_cast<double>(width) * aspect.num / aspect.den;
        if (w >= 1 && w < 1e6)
            width = std::lround(w);
    }
    if (turns % 2 == 1)
        std::swap(width, height);
}

// "2026-12-15T13:05:09.000000Z" (UTC) as EXIF writes a time, in local time.
std::string localTime(const char* iso) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (iso == nullptr ||
        std::sscanf(iso, "%4d-%2d-%2d%*[T ]%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6 ||
        y < 1900 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return {};
    std::tm utc{};
    utc.tm_year = y - 1900;
    utc.tm_mon = mo - 1;
    utc.tm_mday = d;
    utc.tm_hour = h;
    utc.tm_min = mi;
    utc.tm_sec = s;
    const std::time_t t = ::timegm(&utc);
    std::tm local{};
    if (t == static_cast<std::time_t>(-1) || ::localtime_r(&t, &local) == nullptr)
        return {};
    char text[80];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

void readVideo(int fd, LinkwerkMediaFacts& f) {
    Input in;
    if (!in.open(fd, kFactsTime))
        return;
    const int index = in.videoStream();
    if (index < 0)
        return;
    const AVStream* stream = in.format->streams[index];
    long width = 0, height = 0;
    shownSize(stream, quarterTurns(stream), width, height);
    if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) {
        f.width = static_cast<std::int32_t>(width);
        f.height = static_cast<std::int32_t>(height);
    }
    std::int64_t duration = in.format->duration;
    if (duration <= 0 && stream->duration > 0)
        duration = av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
    if (duration > 0 && duration < std::int64_t{1} << 50) {
        f.seconds = static_cast<std::int32_t>(
            std::min<std::int64_t>((duration + AV_TIME_BASE / 2) / AV_TIME_BASE, 0x7FFFFFFF));
        f.milliseconds = static_cast<std::int32_t>(std::min<std::int64_t>(
            (duration + AV_TIME_BASE / 2000) / (AV_TIME_BASE / 1000), 0x7FFFFFFF));
    }
    const AVDictionaryEntry* created =
        av_dict_get(in.format->metadata, "creation_time", nullptr, 0);
    if (created == nullptr)
        created = av_dict_get(stream->metadata, "creation_time", nullptr, 0);
    if (created != nullptr)
        linkwerk::media::putText(f.taken, localTime(created->value));
    f.unreadable = f.width == 0 ? 1 : 0;
}

// Turns an RGB picture by quarter turns clockwise.
void turn(std::uint8_t*& pixels, int& width, int& height, int turns) {
    if (turns == 0)
        return;
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    auto* out = static_cast<std::uint8_t*>(std::malloc(w * h * 3));
    if (out == nullptr)
        return;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            std::size_t tx = x, ty = y, tw = w;
            if (turns == 1) { // clockwise: (x, y) goes to (h-1-y, x)
                tx = h - 1 - y;
                ty = x;
                tw = h;
            } else if (turns == 2) {
                tx = w - 1 - x;
                ty = h - 1 - y;
            } else { // anticlockwise: (x, y) goes to (y, w-1-x)
                tx = y;
                ty = w - 1 - x;
                tw = h;
            }
            std::memcpy(out + (ty * tw + tx) * 3, pixels + (y * w + x) * 3, 3);
        }
    std::free(pixels);
    pixels = out;
    if (turns % 2 == 1)
        std::swap(width, height);
}

struct Decoder {
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* last = av_frame_alloc();
    SwsContext* scale = nullptr;
    ~Decoder() {
        sws_freeContext(scale);
        av_frame_free(&last);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
    }
};

int frameOf(int fd, int longestEdge, std::uint64_t maxPixels, linkwerk_video_frame& out) {
    Input in;
    if (!in.open(fd, kFrameTime))
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    const int index = in.videoStream();
    if (index < 0)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    AVStream* stream = in.format->streams[index];
    const AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    if (static_cast<std::uint64_t>(par->width) >
        maxPixels / static_cast<std::uint64_t>(par->height))
        return LINKWERK_VIDEO_FRAME_TOO_LARGE;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    Decoder d;
    if (codec == nullptr || d.packet == nullptr || d.frame == nullptr || d.last == nullptr)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    d.codec = avcodec_alloc_context3(codec);
    if (d.codec == nullptr || avcodec_parameters_to_context(d.codec, par) < 0)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    d.codec->thread_count = 1; // one worker per core makes a thumbnail each
    d.codec->max_pixels = static_cast<std::int64_t>(std::min<std::uint64_t>(maxPixels, INT64_MAX));
    if (avcodec_open2(d.codec, codec, nullptr) < 0)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    for (unsigned k = 0; k < in.format->nb_streams; ++k)
        if (static_cast<int>(k) != index)
            in.format->streams[k]->discard = AVDISCARD_ALL;

    // A tenth into the video, past a black first frame or a title: the first key frame
    // from there on, which decodes alone (the frames between two key frames need all
    // before them). A video whose last key frame lies before that point, or that cannot
    // seek, shows its first one.
    if (in.format->duration > 0) {
        const std::int64_t start =
            in.format->start_time != AV_NOPTS_VALUE ? in.format->start_time : 0;
        if (av_seek_frame(in.format, -1, start + in.format->duration / 10, 0) < 0 &&
            av_seek_frame(in.format, -1, start + in.format->duration / 10, AVSEEK_FLAG_BACKWARD) <
                0)
            av_seek_frame(in.format, -1, start, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(d.codec);
    }

    // The first key frame; any frame when none comes among the first ones (a stream that
    // marks none), or the last one before the end.
    constexpr int kFramesForAKey = 100;
    bool got = false, ended = false;
    for (int packets = 0, frames = 0; !got && Clock::now() <= in.deadline;) {
        const int r = avcodec_receive_frame(d.codec, d.frame);
        if (r == 0) {
            if (d.frame->key_frame != 0 || ++frames > kFramesForAKey) {
                got = true;
            } else {
                av_frame_unref(d.last);
                av_frame_move_ref(d.last, d.frame);
            }
            continue;
        }
        if (r != AVERROR(EAGAIN) || ended || packets >= kMostPackets)
            break;
        if (av_read_frame(in.format, d.packet) < 0) {
            ended = true;
            avcodec_send_packet(d.codec, nullptr); // the frames still inside
            continue;
        }
        ++packets;
        if (d.packet->stream_index == index)
            avcodec_send_packet(d.codec, d.packet); // a broken packet is passed over
        av_packet_unref(d.packet);
    }
    if (!got && ended && d.last->width > 0) {
        av_frame_unref(d.frame);
        av_frame_move_ref(d.frame, d.last);
        got = true;
    }
    if (!got || d.frame->width <= 0 || d.frame->height <= 0)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;

    const int turns = quarterTurns(stream);
    long shownW = 0, shownH = 0;
    shownSize(stream, 0, shownW, shownH);
    if (shownW <= 0 || shownH <= 0)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    // The size before turning, its longest edge at most the one asked for.
    const double edge = std::max(shownW, shownH);
    const double factor = std::min(1.0, longestEdge / edge);
    const int w = std::max(1, static_cast<int>(std::lround(shownW * factor)));
    const int h = std::max(1, static_cast<int>(std::lround(shownH * factor)));
    d.scale =
        sws_getContext(d.frame->width, d.frame->height, static_cast<AVPixelFormat>(d.frame->format),
                       w, h, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
    if (d.scale == nullptr)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(w) * h * 3));
    if (pixels == nullptr)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int strides[4] = {w * 3, 0, 0, 0};
    if (sws_scale(d.scale, d.frame->data, d.frame->linesize, 0, d.frame->height, planes, strides) !=
        h) {
        std::free(pixels);
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    }
    int width = w, height = h;
    turn(pixels, width, height, turns);
    out.pixels = pixels;
    out.width = width;
    out.height = height;
    return LINKWERK_VIDEO_FRAME_OK;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
linkwerk_video_media_read(int fd, int kind, const char*, LinkwerkMediaFacts* facts) {
    if (facts == nullptr)
        return -1;
    linkwerk::media::clearFacts(*facts);
    if (kind == LINKWERK_MEDIA_VIDEO)
        readVideo(fd, *facts);
    if (facts->unreadable) {
        linkwerk::media::clearFacts(*facts);
    }
    return facts->unreadable ? -1 : 0;
}

extern "C" __attribute__((visibility("default"))) int
linkwerk_video_frame_get(const char* path, int longest_edge, uint64_t max_pixels,
                         linkwerk_video_frame* frame) {
    if (frame == nullptr)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    *frame = {};
    if (path == nullptr || longest_edge < 1)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    // O_NONBLOCK: a FIFO put in a file's place must not stop the run.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return LINKWERK_VIDEO_FRAME_UNREADABLE;
    const int status = frameOf(fd, longest_edge, max_pixels, *frame);
    ::close(fd);
    return status;
}

extern "C" __attribute__((visibility("default"))) void
linkwerk_video_frame_free(linkwerk_video_frame* frame) {
    if (frame == nullptr)
        return;
    std::free(frame->pixels);
    *frame = {};
}
