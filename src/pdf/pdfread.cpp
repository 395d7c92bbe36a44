// SPDX-License-Identifier: GPL-3.0-or-later
// PDFs through poppler: the number of pages and the title of the document's information.
// A broken or hostile file gives empty facts; poppler's complaints about odd files stay
// off the terminal.
#include "core/media.h"
#include "media/facttext.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Larger PDFs are not read: their facts are not worth the time.
constexpr off_t kLargest = off_t{1} << 30;

void quiet() {
    static std::once_flag once;
    std::call_once(
        once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

void readPdf(int fd, LinkwerkMediaFacts& f) {
    quiet();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 8 || st.st_size > kLargest)
        return;
    // A PDF starts with its version within its first KB.
    char head[1024];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    if (n < 8 || ::memmem(head, static_cast<std::size_t>(n), "%PDF-", 5) == nullptr)
        return;
    // poppler opens files by name only; the descriptor's name reaches the same file.
    // Without /proc (a bare chroot) a PDF of sensible size is read into memory instead.
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char> data;
    std::unique_ptr<poppler::document> doc;
    if (::access(name.c_str(), R_OK) == 0) {
        doc.reset(poppler::document::load_from_file(name));
    } else {
        constexpr off_t kInMemory = off_t{64} * 1024 * 1024;
        if (st.st_size > kInMemory)
            return;
        data.resize(static_cast<std::size_t>(st.st_size));
        if (::pread(fd, data.data(), data.size(), 0) != static_cast<ssize_t>(data.size()))
            return;
        doc.reset(
            poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size())));
    }
    if (doc == nullptr || doc->is_locked())
        return;
    const int pages = doc->pages();
    if (pages <= 0)
        return;
    f.pages = pages;
    const poppler::byte_array title = doc->get_title().to_utf8();
    linkwerk::media::putText(f.title, std::string_view(title.data(), title.size()));
    f.unreadable = 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
linkwerk_pdf_media_read(int fd, int kind, const char*, LinkwerkMediaFacts* facts) {
    if (facts == nullptr)
        return -1;
    linkwerk::media::clearFacts(*facts);
    try {
        if (kind == LINKWERK_MEDIA_PDF)
            readPdf(fd, *facts);
    } catch (...) {
        linkwerk::media::clearFacts(*facts);
    }
    return facts->unreadable ? -1 : 0;
}
