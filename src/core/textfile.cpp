#include "textfile.h"

#include "ioerror.h"
#include "paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace linkwerk {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kFlushSize = 256 * 1024;

// The file-system form of a resolved path. A path no file can have fails as the system
// would report it: an empty one as not found, one holding a NUL byte as invalid.
std::string nativeOrThrow(const std::string& full) {
    auto fs = paths::native(full);
    if (!fs)
        throw IoError(full.empty() ? ENOENT : EINVAL, full);
    return std::move(*fs);
}

// Ctrl-Z ends a file: nothing after it is ever read.
void endAtCtrlZ(std::string& data) {
    if (const auto z = data.find(kCtrlZ); z != std::string::npos)
        data.resize(z);
}

// write() until done; returns 0 or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

LineReader::LineReader(std::string_view path, std::string_view currentDir) {
    // Errors name the path as taken against the current folder: whether the message is
    // "Datei nicht gefunden" or "Ungültiger Dateiname" depends on that folder, not on the
    // process's working directory.
    const std::string full = paths::resolve(currentDir, path);
    const std::string fsPath = nativeOrThrow(full);
    const int fd = ::open(fsPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw IoError(errno, full);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        data_.reserve(static_cast<std::size_t>(st.st_size));
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            throw IoError(e, full);
        }
        data_.append(buf, static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0)
        throw IoError(errno, full);
    endAtCtrlZ(data_);
}

LineReader LineReader::fromBytes(std::string bytes) {
    LineReader r;
    r.data_ = std::move(bytes);
    endAtCtrlZ(r.data_);
    return r;
}

bool LineReader::atEnd() const noexcept {
    return pos_ >= data_.size();
}

std::string LineReader::readLine() {
    if (atEnd())
        return {};
    const char* begin = data_.data() + pos_;
    const std::size_t left = data_.size() - pos_;
    const void* lf = std::memchr(begin, '\n', left);
    const std::size_t len =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : left;
    pos_ += lf ? len + 1 : len;
    std::string line(begin, len);
    // A CR before the LF belongs to the line end; any other CR is dropped as well.
    if (line.find('\r') != std::string::npos)
        std::erase(line, '\r');
    return line;
}

std::vector<std::string> readAllLines(std::string_view path, std::string_view currentDir) {
    LineReader reader(path, currentDir);
    std::vector<std::string> lines;
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

TextWriter::TextWriter(std::string_view path, std::string_view currentDir)
    : path_(paths::resolve(currentDir, path)), target_(nativeOrThrow(path_)) {

    struct stat st {};
    bool exists = ::lstat(target_.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to, not the link itself.
        if (char* real = ::realpath(target_.c_str(), nullptr)) {
            target_ = real;
            std::free(real);
            exists = ::stat(target_.c_str(), &st) == 0;
        } else {
            // A dangling link: opening it creates the file it names.
            fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd_ < 0)
                fail(errno);
            return;
        }
    }
    if (exists && S_ISDIR(st.st_mode))
        fail(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        // Devices and pipes cannot be replaced; they are written in place. A pipe nobody
        // reads from fails at once (ENXIO) instead of hanging the program.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            fail(errno);
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0)
            (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
        return;
    }

    if (!exists) {
        // Nothing to protect yet: create the target itself, and remove it again should
        // the writing fail, which saves a rename per page when thousands are written.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = target_;
            inPlaceNew_ = true;
            return;
        }
        if (errno != EEXIST)
            fail(errno);
    }

    static std::atomic<unsigned> counter{0};
    const std::string folder(paths::folderPartWithSlash(target_));
    const std::string stem = folder + ".lwtmp-" + std::to_string(::getpid()) + "-";
    for (;;) {
        temp_ = stem + std::to_string(counter++);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            break;
        if (errno != EEXIST) {
            temp_.clear();
            fail(errno);
        }
    }
    // An existing file keeps its permissions.
    if (exists)
        (void)::fchmod(fd_, st.st_mode & 07777);
}

TextWriter::TextWriter(int fd, std::string name) : path_(std::move(name)) {
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0)
        fail(errno);
}

TextWriter TextWriter::toDescriptor(int fd, std::string name) {
    return TextWriter(fd, std::move(name));
}

TextWriter::~TextWriter() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
}

void TextWriter::fail(int errorNumber) {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    throw IoError(errorNumber, path_);
}

void TextWriter::flush() {
    if (buffer_.empty())
        return;
    if (const int e = writeAll(fd_, buffer_.data(), buffer_.size()))
        fail(e);
    buffer_.clear();
}

void TextWriter::write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kFlushSize) {
        flush();
        if (bytes.size() > kFlushSize) {
            if (const int e = writeAll(fd_, bytes.data(), bytes.size()))
                fail(e);
            return;
        }
    }
    buffer_.append(bytes);
}

void TextWriter::writeLine(std::string_view line) {
    write(line);
    write("\r\n");
}

void TextWriter::commit() {
    flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int e = errno;
        fail(e);
    }
    if (!temp_.empty()) {
        if (!inPlaceNew_ && ::rename(temp_.c_str(), target_.c_str()) != 0)
            fail(errno);
        temp_.clear();
    }
}

std::vector<std::string> editorLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto br = text.find("\r\n", pos);
        if (br == std::string_view::npos) {
            lines.emplace_back(text.substr(pos));
            break;
        }
        lines.emplace_back(text.substr(pos, br - pos));
        pos = br + 2;
    }
    return lines;
}

std::string editorText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) {
        text += l;
        text += "\r\n";
    }
    return text;
}

} // namespace linkwerk
