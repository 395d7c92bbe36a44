// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/linereader.h"

#include "core/ioerror.h"
#include "core/paths.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace linkwerk {

namespace {

constexpr char kCtrlZ = '\x1A';

std::atomic<ReadableKinds> g_readableKinds{ReadableKinds::RegularFiles};

// Ctrl-Z ends a file: nothing after it is ever read.
void endAtCtrlZ(std::string& data) {
    if (const auto z = data.find(kCtrlZ); z != std::string::npos)
        data.resize(z);
}

std::string sizeText(std::size_t bytes) {
    return bytes >= (std::size_t{1} << 20) ? std::to_string(bytes >> 20) + " MB"
                                           : std::to_string(bytes) + " Bytes";
}

IoError tooLarge(const std::string& path, std::size_t limit) {
    return IoError(EFBIG, path, "Datei zu groß (mehr als " + sizeText(limit) + ")");
}

IoError notReadable(const std::string& path, ReadableKinds kinds) {
    return IoError(EINVAL, path,
                   kinds == ReadableKinds::RegularFiles
                       ? "Keine gewöhnliche Datei, nur solche können gelesen werden"
                       : "Keine gewöhnliche Datei und keine Pipe, nur solche können gelesen "
                         "werden");
}

} // namespace

void setReadableKinds(ReadableKinds kinds) noexcept {
    g_readableKinds = kinds;
}

ReadableKinds readableKinds() noexcept {
    return g_readableKinds;
}

LineReader::LineReader(std::string_view path, std::string_view currentDir)
    : LineReader(path, currentDir, ReadOptions{readableKinds(), kTextFileLimit}) {}

LineReader::LineReader(std::string_view path, std::string_view currentDir,
                       const ReadOptions& options) {
    // Errors name the path as taken against the current folder: whether the message is
    // "Datei nicht gefunden" or "Ungültiger Dateiname" depends on that folder, not on the
    // process's working directory.
    const std::string full = paths::resolve(currentDir, path);
    const std::string fsPath = nativeOrThrow(full);
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(fsPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw IoError(errno, full);
    const auto failWith = [fd](const IoError& e) {
        ::close(fd);
        throw e;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        failWith(IoError(errno, full));
    if (S_ISDIR(st.st_mode))
        failWith(IoError(EISDIR, full));
    if (S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3)) {
        // /dev/null: the usual way to say "an empty file".
        ::close(fd);
        return;
    }
    if (S_ISREG(st.st_mode)) {
        if (static_cast<std::uintmax_t>(st.st_size) > options.limit)
            failWith(tooLarge(full, options.limit));
        // Room for the file as editor text, whose line ends may take two bytes where the
        // file has one: only what is used takes memory.
        data_.reserve(2 * static_cast<std::size_t>(st.st_size));
    } else if (!S_ISFIFO(st.st_mode) || options.kinds != ReadableKinds::FilesAndPipes) {
        failWith(notReadable(full, options.kinds));
    } else {
        // A pipe is read as `cat` reads it: waiting for its writer.
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    }
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failWith(IoError(errno, full));
        }
        if (data_.size() + static_cast<std::size_t>(n) > options.limit) {
            data_ = std::string();
            failWith(tooLarge(full, options.limit));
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

std::string LineReader::takeEditorText() {
    std::string text = std::move(data_);
    text.erase(0, std::min(pos_, text.size()));
    data_.clear();
    pos_ = 0;
    if (text.empty())
        return text;
    // The last line has no line end of its own when the file does not end in LF.
    const bool unfinished = text.back() != '\n';
    // Every CR goes (before an LF it belongs to the line end, elsewhere it is dropped).
    std::erase(text, '\r');
    // Then each LF becomes CR LF, from the back, in place.
    std::size_t breaks = 0;
    for (const char c : text)
        breaks += c == '\n';
    const std::size_t oldSize = text.size();
    const std::size_t newSize = oldSize + breaks + (unfinished ? 2 : 0);
    text.resize(newSize);
    std::size_t to = newSize;
    if (unfinished) {
        text[--to] = '\n';
        text[--to] = '\r';
    }
    // Where `to` meets `from`, no LF is left before: the rest stands where it belongs.
    for (std::size_t from = oldSize; from != to;) {
        const char c = text[--from];
        text[--to] = c;
        if (c == '\n')
            text[--to] = '\r';
    }
    return text;
}

std::string readEditorText(std::string_view path, std::string_view currentDir) {
    LineReader reader(path, currentDir);
    return reader.takeEditorText();
}

std::vector<std::string> readAllLines(std::string_view path, std::string_view currentDir) {
    LineReader reader(path, currentDir);
    std::vector<std::string> lines;
    while (!reader.atEnd())
        lines.push_back(reader.readLine());
    return lines;
}

} // namespace linkwerk
