// SPDX-License-Identifier: GPL-3.0-or-later
// What batch mode says, on standard output and standard error, written through stdio:
// the batch start then sets up no iostreams and their locale, which would touch more
// memory than the whole work of a small folder.
#pragma once

#include <concepts>
#include <cstdio>
#include <string>
#include <string_view>

namespace linkwerk::cli {

class TextOut {
public:
    explicit TextOut(std::FILE* file) : file_(file) {}

    TextOut& operator<<(std::string_view text) {
        std::fwrite(text.data(), 1, text.size(), file_);
        return *this;
    }
    TextOut& operator<<(const char* text) { return *this << std::string_view(text); }
    TextOut& operator<<(const std::string& text) { return *this << std::string_view(text); }
    TextOut& operator<<(char c) {
        std::fputc(static_cast<unsigned char>(c), file_);
        return *this;
    }
    template <std::integral N>
    requires(!std::same_as<N, char> && !std::same_as<N, bool>) TextOut& operator<<(N number) {
        return *this << std::to_string(number);
    }
    void flush() { std::fflush(file_); }

private:
    std::FILE* file_;
};

// Standard output and standard error.
inline TextOut& textOut() {
    static TextOut out(stdout);
    return out;
}
inline TextOut& textErr() {
    static TextOut err(stderr);
    return err;
}

} // namespace linkwerk::cli
