// Text files as Linkwerk reads and writes them: lines end in CR LF when written; reading
// takes LF, CR LF, drops a lone CR and stops at Ctrl-Z. Contents are bytes, never
// converted. Every step is checked and throws IoError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// Reads a whole file at once (the file is open only inside the constructor), then hands
// out its lines.
class LineReader {
public:
    // path: program bytes, taken against currentDir when relative. Throws IoError.
    LineReader(std::string_view path, std::string_view currentDir = {});
    // For data already in memory (tests, fuzzing).
    static LineReader fromBytes(std::string bytes);

    // True when no byte is left or the next byte is Ctrl-Z (26).
    bool atEnd() const noexcept;
    // The next line without its line end. At the end it yields an empty line.
    std::string readLine();

private:
    LineReader() = default;
    std::string data_;
    std::size_t pos_ = 0;
};

// Every line of a file, read until atEnd(): an empty file gives no lines.
std::vector<std::string> readAllLines(std::string_view path, std::string_view currentDir = {});

// Writes a file atomically: the bytes go to a temporary file beside the target, which
// replaces the target only on commit(). A writer destroyed without commit() removes its
// temporary file and leaves the target as it was. A target that does not exist yet is
// created directly and removed again if writing fails. Targets that are not regular
// files (devices such as /dev/full) are written in place.
class TextWriter {
public:
    TextWriter(std::string_view path, std::string_view currentDir = {});
    // A stream on a copy of an open descriptor (the standard output), written in place;
    // `name` stands for the path in messages. The descriptor itself stays open.
    static TextWriter toDescriptor(int fd, std::string name);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // The bytes, then CR LF.
    void writeLine(std::string_view line);
    // The bytes as they are.
    void write(std::string_view bytes);
    // Flushes, closes and renames over the target. Throws IoError.
    void commit();

    const std::string& path() const noexcept { return path_; }

private:
    TextWriter(int fd, std::string name);
    void flush();
    void fail(int errorNumber);
    std::string path_;        // taken against the current folder (for messages)
    std::string target_;      // UTF-8 file-system path of the target
    std::string temp_;        // UTF-8 path to remove unless committed; empty in place
    bool inPlaceNew_ = false; // temp_ is the new target itself, no rename needed
    int fd_ = -1;
    std::string buffer_;
};

// Editor text: lines joined by CR LF. The lines of a text are the pieces between CR LF
// breaks, not counting an empty piece after a final break.
std::vector<std::string> editorLines(std::string_view wholeText);
// Every line followed by CR LF: how an editor holds text filled line by line.
std::string editorText(const std::vector<std::string>& lines);

} // namespace linkwerk
