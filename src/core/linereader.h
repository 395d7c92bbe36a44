// SPDX-License-Identifier: GPL-3.0-or-later
// Text files as Linkwerk reads them: lines end in LF or CR LF, a lone CR is dropped and
// Ctrl-Z ends the file. Contents are bytes, never converted. Every step is checked and
// throws IoError.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace linkwerk {

// Reading is bounded: a file larger than this (or an endless device) is refused with a
// German message instead of filling the memory.
inline constexpr std::size_t kTextFileLimit = std::size_t{512} << 20;

// What may be read as a text file. The window reads regular files only, since waiting
// for a pipe would freeze it; the command line also reads pipes (`--template <(…)`), and
// waits for their writer as any command does. Devices are never read.
enum class ReadableKinds { RegularFiles, FilesAndPipes };

struct ReadOptions {
    ReadableKinds kinds = ReadableKinds::RegularFiles;
    std::size_t limit = kTextFileLimit;
};

// The front end's choice, used by readers that are given no options. Start value:
// regular files only.
void setReadableKinds(ReadableKinds kinds) noexcept;
ReadableKinds readableKinds() noexcept;

// Reads a whole file at once (the file is open only inside the constructor), then hands
// out its lines.
class LineReader {
public:
    // path: program bytes, taken against currentDir when relative. Throws IoError.
    LineReader(std::string_view path, std::string_view currentDir = {});
    LineReader(std::string_view path, std::string_view currentDir, const ReadOptions& options);
    // For data already in memory (tests, fuzzing).
    static LineReader fromBytes(std::string bytes);
    // The bytes read (up to a Ctrl-Z), taken out of the reader.
    std::string takeBytes() && { return std::move(data_); }

    // True when no byte is left or the next byte is Ctrl-Z (26).
    bool atEnd() const noexcept;
    // The next line without its line end. At the end it yields an empty line.
    std::string readLine();
    // The lines not read yet as editor text (each followed by CR LF), made in the
    // reader's own buffer: at most twice the file's bytes, however many lines it has.
    // The reader is at its end afterwards.
    std::string takeEditorText();

private:
    LineReader() = default;
    std::string data_;
    std::size_t pos_ = 0;
};

// Every line of a file, read until atEnd(): an empty file gives no lines.
std::vector<std::string> readAllLines(std::string_view path, std::string_view currentDir = {});
// The same lines as editor text: each followed by CR LF, as editorText() joins them.
std::string readEditorText(std::string_view path, std::string_view currentDir = {});

} // namespace linkwerk
