// SPDX-License-Identifier: GPL-3.0-or-later
// The line reader on arbitrary bytes: no line holds a line-end byte or Ctrl-Z, the lines
// put back together give the content up to the first Ctrl-Z less its CRs, and lines
// written as an editor text read back the same.
#include "core/editortext.h"
#include "core/linereader.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using linkwerk::LineReader;

namespace {

// The lines the reader has to give: split at LF, every CR dropped, nothing after Ctrl-Z,
// no empty piece after a final LF.
std::vector<std::string> expectedLines(std::string data) {
    if (const auto z = data.find('\x1A'); z != std::string::npos)
        data.resize(z);
    std::vector<std::string> lines;
    std::string cur;
    for (char c : data) {
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    if (!data.empty() && data.back() != '\n')
        lines.push_back(cur);
    return lines;
}

std::vector<std::string> readAll(LineReader r, std::size_t limit) {
    std::vector<std::string> lines;
    while (!r.atEnd()) {
        FUZZ_CHECK(lines.size() <= limit); // every line consumes at least one byte
        lines.push_back(r.readLine());
    }
    // At the end: empty lines, and the end stays the end.
    FUZZ_CHECK(r.readLine().empty());
    FUZZ_CHECK(r.atEnd());
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> lines = readAll(LineReader::fromBytes(bytes), size);
    for (const auto& line : lines) {
        FUZZ_CHECK(line.find('\n') == std::string::npos);
        FUZZ_CHECK(line.find('\r') == std::string::npos);
        FUZZ_CHECK(line.find('\x1A') == std::string::npos);
    }
    FUZZ_CHECK(lines == expectedLines(bytes));

    // Written the way an editor holds them and read again: the same lines.
    const std::string text = linkwerk::editorText(lines);
    // The reader's editor text, made in its own buffer, is that text, and the reader is
    // at its end afterwards.
    LineReader whole = LineReader::fromBytes(bytes);
    FUZZ_CHECK(whole.takeEditorText() == text);
    FUZZ_CHECK(whole.atEnd());
    FUZZ_CHECK(readAll(LineReader::fromBytes(text), text.size()) == lines);
    FUZZ_CHECK(linkwerk::editorLines(text) == lines);

    // Splitting any text into editor lines and joining them loses nothing but may add
    // the final line break.
    const std::vector<std::string> pieces = linkwerk::editorLines(bytes);
    const bool endsWithBreak = bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
    const std::string joined = linkwerk::editorText(pieces);
    FUZZ_CHECK(joined == (bytes.empty() || endsWithBreak ? bytes : bytes + "\r\n"));
    for (const auto& p : pieces)
        FUZZ_CHECK(p.find("\r\n") == std::string::npos);
    return 0;
}
