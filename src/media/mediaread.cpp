// SPDX-License-Identifier: GPL-3.0-or-later
// The part linkwerk-media.so: tags of music files through TagLib, facts of photos through
// Exiv2. Files come from folders the user did not write: a broken or hostile file must
// give empty facts, never bring the program down. Every exception stays in here.
#include "core/media.h"
#include "media/facttext.h"
#include "media/heifsize.h"

#include <exiv2/exiv2.hpp>
#include <taglib/aifffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tiostream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Photos larger than this are not handed to Exiv2: no camera writes one, and a file of
// that size that claims to be a JPEG is not worth the reading.
constexpr off_t kLargestPhoto = off_t{512} * 1024 * 1024;

// TagLib and Exiv2 both report every oddity of a file on stderr; a folder of old MP3s
// would fill the terminal of a batch run.
class Quiet final : public TagLib::DebugListener {
public:
    void printMessage(const TagLib::String&) override {}
};

// Adobe's XMP toolkit inside Exiv2 keeps state of its own: photos read on several threads
// take turns in it.
void xmpLock(void* mutex, bool lock) {
    if (lock)
        static_cast<std::mutex*>(mutex)->lock();
    else
        static_cast<std::mutex*>(mutex)->unlock();
}

struct Setup {
    Quiet quiet;
    std::mutex xmp;
    Setup() {
        TagLib::setDebugListener(&quiet);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // HEIC and AVIF: their EXIF.
        Exiv2::enableBMFF(true);
        // Set up once, when the part is loaded, before any thread reads a photo. A
        // failure here must not end the program that loads the part: photos then give
        // no XMP, or no facts.
        try {
            Exiv2::XmpParser::initialize(xmpLock, &xmp);
        } catch (...) {
        }
    }
};
const Setup setup;

// Copies a text into a field of the facts, as every part does (media/facttext.h).
template <std::size_t N> void put(char (&field)[N], std::string_view text) {
    linkwerk::media::putText(field, text);
}

void put(char (&field)[512], const TagLib::String& text) {
    put(field, std::string_view(text.to8Bit(true)));
}

std::int32_t number(std::uint32_t value) {
    return value > 0x7FFFFFFF ? 0 : static_cast<std::int32_t>(value);
}

// The number a tag text starts with: "2/12" gives 2.
std::int32_t leadingNumber(const TagLib::String& text) {
    const std::string s = text.to8Bit(true);
    std::int32_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            break;
        if (n > 99999)
            return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::int32_t discOf(TagLib::ID3v2::Tag* tag) {
    if (tag == nullptr)
        return 0;
    const TagLib::ID3v2::FrameList& frames = tag->frameList("TPOS");
    return frames.isEmpty() ? 0 : leadingNumber(frames.front()->toString());
}

std::int32_t discOf(TagLib::Ogg::XiphComment* tag) {
    if (tag == nullptr)
        return 0;
    const TagLib::Ogg::FieldListMap& fields = tag->fieldListMap();
    const auto it = fields.find("DISCNUMBER");
    return it == fields.end() || it->second.isEmpty() ? 0 : leadingNumber(it->second.front());
}

// The file as TagLib reads it, through the descriptor the core opened: read-only, with
// pread from a window of the file held in memory. TagLib seeks and reads a few bytes at a
// time while it looks for tags and frames; the window turns that into a few system calls
// per file, where stdio's FILE would ask the kernel at every seek.
class DescriptorStream final : public TagLib::IOStream {
public:
    explicit DescriptorStream(int fd) : fd_(fd) {
        struct stat st {};
        if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
            length_ = static_cast<long>(st.st_size);
        else
            fd_ = -1;
    }

    TagLib::FileName name() const override { return ""; }
    bool isOpen() const override { return fd_ >= 0; }
    bool readOnly() const override { return true; }
    long tell() const override { return position_; }
    long length() override { return length_; }

    void seek(long offset, Position from = Beginning) override {
        const long base = from == Beginning ? 0 : from == Current ? position_ : length_;
        // Past the end is allowed, as with a file; before the start is not. Offsets worked
        // out from a file's own numbers may be anything.
        if (offset < 0 && offset < -base)
            return;
        position_ = offset > 0 && base > LONG_MAX - offset ? LONG_MAX : base + offset;
    }

    TagLib::ByteVector readBlock(unsigned long wanted) override {
        if (fd_ < 0 || position_ >= length_)
            return {};
        // A size read from the file itself may be anything: never more than is there, and
        // never more than a tag with its cover pictures can sensibly hold.
        const auto size = static_cast<std::size_t>(std::min<unsigned long>(
            {wanted, static_cast<unsigned long>(length_ - position_), kLargestBlock}));
        if (position_ < windowStart_ || position_ + static_cast<long>(size) >
                                            windowStart_ + static_cast<long>(window_.size())) {
            if (size > kWindow)
                return readDirect(size);
            fill();
        }
        const auto from = static_cast<std::size_t>(position_ - windowStart_);
        const std::size_t n = std::min(size, window_.size() - from);
        position_ += static_cast<long>(n);
        return TagLib::ByteVector(window_.data() + from, static_cast<unsigned int>(n));
    }

    // Reading only.
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    void truncate(long) override {}

private:
    static constexpr std::size_t kWindow = 64 * 1024;
    static constexpr unsigned long kLargestBlock = 64ul * 1024 * 1024;

    void fill() {
        window_.resize(kWindow);
        const ssize_t n = readAt(window_.data(), kWindow, position_);
        window_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        windowStart_ = position_;
    }
    TagLib::ByteVector readDirect(std::size_t size) {
        TagLib::ByteVector data(static_cast<unsigned int>(size), '\0');
        const ssize_t n = readAt(data.data(), size, position_);
        data.resize(n > 0 ? static_cast<unsigned int>(n) : 0);
        position_ += static_cast<long>(data.size());
        return data;
    }
    ssize_t readAt(char* to, std::size_t size, long at) const {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(fd_, to + done, size - done, at + static_cast<long>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }

    int fd_;
    long length_ = 0, position_ = 0;
    long windowStart_ = 0;
    std::vector<char> window_;
};

// Which codec an Ogg file carries, from its first page.
enum class OggCodec { Vorbis, Opus, Flac };
OggCodec oggCodec(TagLib::IOStream& stream) {
    stream.seek(0);
    const TagLib::ByteVector head = stream.readBlock(128);
    stream.seek(0);
    if (head.find("OpusHead") >= 0)
        return OggCodec::Opus;
    if (head.find("\177FLAC") >= 0)
        return OggCodec::Flac;
    return OggCodec::Vorbis;
}

void readMusic(int fd, std::string_view ext, LinkwerkMediaFacts& f) {
    DescriptorStream stream(fd);
    if (!stream.isOpen())
        return;
    constexpr auto style = TagLib::AudioProperties::Average;
    auto* frames = TagLib::ID3v2::FrameFactory::instance();
    std::unique_ptr<TagLib::File> file;
    std::int32_t disc = 0;
    if (ext == "mp3") {
        auto* mp3 = new TagLib::MPEG::File(&stream, frames, true, style);
        file.reset(mp3);
        if (mp3->isValid())
            disc = discOf(mp3->ID3v2Tag());
    } else if (ext == "flac") {
        auto* flac = new TagLib::FLAC::File(&stream, frames, true, style);
        file.reset(flac);
        if (flac->isValid())
            disc = flac->hasXiphComment() ? discOf(flac->xiphComment()) : discOf(flac->ID3v2Tag());
    } else if (ext == "ogg" || ext == "oga" || ext == "opus") {
        switch (oggCodec(stream)) {
        case OggCodec::Opus: {
            auto* opus = new TagLib::Ogg::Opus::File(&stream, true, style);
            file.reset(opus);
            if (opus->isValid())
                disc = discOf(opus->tag());
            break;
        }
        case OggCodec::Flac: {
            auto* flac = new TagLib::Ogg::FLAC::File(&stream, true, style);
            file.reset(flac);
            if (flac->isValid())
                disc = discOf(flac->tag());
            break;
        }
        case OggCodec::Vorbis: {
            auto* vorbis = new TagLib::Ogg::Vorbis::File(&stream, true, style);
            file.reset(vorbis);
            if (vorbis->isValid())
                disc = discOf(vorbis->tag());
            break;
        }
        }
    } else if (ext == "m4a" || ext == "m4b" || ext == "mp4") {
        auto* mp4 = new TagLib::MP4::File(&stream, true, style);
        file.reset(mp4);
        if (mp4->isValid() && mp4->tag() != nullptr && mp4->tag()->contains("disk"))
            disc = mp4->tag()->item("disk").toIntPair().first;
    } else if (ext == "wav") {
        auto* wav = new TagLib::RIFF::WAV::File(&stream, true, style);
        file.reset(wav);
        if (wav->isValid() && wav->hasID3v2Tag())
            disc = discOf(wav->ID3v2Tag());
    } else if (ext == "aif" || ext == "aiff") {
        auto* aiff = new TagLib::RIFF::AIFF::File(&stream, true, style);
        file.reset(aiff);
        if (aiff->isValid() && aiff->hasID3v2Tag())
            disc = discOf(aiff->tag());
    } else {
        return;
    }
    if (!file->isValid())
        return;
    f.unreadable = 0;
    if (const TagLib::Tag* tag = file->tag()) {
        put(f.title, tag->title());
        put(f.artist, tag->artist());
        put(f.album, tag->album());
        put(f.genre, std::string_view(tag->genre().to8Bit(true)));
        f.track = number(tag->track());
        f.year = number(tag->year());
    }
    f.disc = disc < 0 ? 0 : disc;
    // A file without one frame of sound still gets properties, all zero: no length.
    if (const TagLib::AudioProperties* audio = file->audioProperties();
        audio != nullptr && audio->sampleRate() > 0) {
        const int ms = audio->lengthInMilliseconds();
        f.milliseconds = ms < 0 ? -1 : ms;
        f.seconds = ms < 0 ? -1 : static_cast<std::int32_t>(linkwerk::media::roundedSeconds(ms));
    }
}

// An EXIF text without the blanks and NULs cameras pad it with.
std::string exifText(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end())
        return {};
    std::string text = it->toString();
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
    return text;
}

long exifNumber(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() || it->count() == 0 ? 0 : it->toLong();
}

void readPhoto(int fd, std::string_view ext, LinkwerkMediaFacts& f) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestPhoto)
        return;
    // A HEIF picture's size is its primary item's, turned as the file itself says; EXIF
    // orientation does not apply to it.
    const bool heif = ext == "heic" || ext == "heif" || ext == "avif";
    std::uint32_t heifWidth = 0, heifHeight = 0;
    if (heif) {
        std::vector<unsigned char> head(256 * 1024);
        const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
        if (n > 0 && !linkwerk::media::heifSize(head.data(), static_cast<std::size_t>(n), heifWidth,
                                                heifHeight))
            heifWidth = heifHeight = 0;
    }
    // Exiv2 opens files by name only; the descriptor's name reaches the same file. Without
    // /proc (a bare chroot) a photo of sensible size is read into memory instead.
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    std::vector<Exiv2::byte> data; // the photo in memory, which the image reads from
    Exiv2::Image::AutoPtr image;
    if (::access(name.c_str(), R_OK) == 0) {
        Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(name));
        image = Exiv2::ImageFactory::open(io);
    } else {
        constexpr off_t kInMemory = off_t{64} * 1024 * 1024;
        if (st.st_size == 0 || st.st_size > kInMemory)
            return;
        data.resize(static_cast<std::size_t>(st.st_size));
        if (::pread(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
            return;
        image = Exiv2::ImageFactory::open(data.data(), static_cast<long>(data.size()));
    }
    // Exiv2 takes a file for what its bytes say, whatever its name: its readers of videos
    // (QuickTime, RIFF, Matroska) loop for minutes on a crafted one. A photo is read only
    // as a picture.
    if (image.get() != nullptr && image->mimeType().rfind("image/", 0) != 0)
        image.reset();
    if (image.get() == nullptr) {
        if (heifWidth > 0) {
            f.width = static_cast<std::int32_t>(heifWidth);
            f.height = static_cast<std::int32_t>(heifHeight);
            f.unreadable = 0;
        }
        return;
    }
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    long width = image->pixelWidth(), height = image->pixelHeight();
    if (width <= 0 || height <= 0) {
        width = exifNumber(exif, "Exif.Photo.PixelXDimension");
        height = exifNumber(exif, "Exif.Photo.PixelYDimension");
    }
    if (heif) {
        f.width = static_cast<std::int32_t>(heifWidth);
        f.height = static_cast<std::int32_t>(heifHeight);
    } else if (width > 0 && height > 0 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) {
        // Turned a quarter (orientations 5 to 8): browsers show it upright, the other
        // way round.
        const long orientation = exifNumber(exif, "Exif.Image.Orientation");
        const bool turned = orientation >= 5 && orientation <= 8;
        f.width = static_cast<std::int32_t>(turned ? height : width);
        f.height = static_cast<std::int32_t>(turned ? width : height);
    }
    std::string taken = exifText(exif, "Exif.Photo.DateTimeOriginal");
    if (taken.empty())
        taken = exifText(exif, "Exif.Image.DateTime");
    put(f.taken, taken);
    const std::string make = exifText(exif, "Exif.Image.Make");
    std::string model = exifText(exif, "Exif.Image.Model");
    // "Canon" and "Canon EOS 5D" say the maker once; "NIKON CORPORATION" and "D750"
    // need both.
    if (!make.empty() && model.compare(0, make.size(), make) != 0 &&
        model.find(make.substr(0, make.find(' '))) == std::string::npos)
        model = model.empty() ? make : make + " " + model;
    put(f.camera, model);
    // A position: latitude and longitude, in EXIF or in XMP.
    const auto has = [&](const char* key) {
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        return it != exif.end() && it->count() > 0;
    };
    const Exiv2::XmpData& xmp = image->xmpData();
    const auto hasXmp = [&](const char* key) {
        return xmp.findKey(Exiv2::XmpKey(key)) != xmp.end();
    };
    f.gps = (has("Exif.GPSInfo.GPSLatitude") && has("Exif.GPSInfo.GPSLongitude")) ||
                    (hasXmp("Xmp.exif.GPSLatitude") && hasXmp("Xmp.exif.GPSLongitude"))
                ? 1
                : 0;
    f.unreadable = f.width == 0 && exif.empty() ? 1 : 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
linkwerk_media_read(int fd, int kind, const char* extension, LinkwerkMediaFacts* facts) {
    if (facts == nullptr)
        return -1;
    linkwerk::media::clearFacts(*facts);
    const std::string_view ext = extension == nullptr ? "" : extension;
    try {
        if (kind == LINKWERK_MEDIA_MUSIC)
            readMusic(fd, ext, *facts);
        else if (kind == LINKWERK_MEDIA_PHOTO)
            readPhoto(fd, ext, *facts);
    } catch (...) {
        // Whatever was read before the failure is not trusted.
        linkwerk::media::clearFacts(*facts);
    }
    return facts->unreadable ? -1 : 0;
}
