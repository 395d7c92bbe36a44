// SPDX-License-Identifier: GPL-3.0-or-later
// linebreaks_memory [MB]: peak memory of reading a template made of nothing but line
// breaks (100 MB by default), the worst case for a reader that keeps a string per line.
// Prints the file size, the growth of the peak resident memory while reading, their
// ratio (bound: 2) and the CPU and wall time of the read.
#include "core/templates.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

long peakKilobytes() {
    rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

double cpuSeconds() {
    rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/lw-linebreaks-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return 1;
    const std::string block(1 << 20, '\n');
    for (std::size_t i = 0; i < megabytes; ++i)
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            return 1;
    ::close(fd);

    const long before = peakKilobytes();
    const double cpu0 = cpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    const std::string text = linkwerk::readTemplateFile(path, {});
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = cpuSeconds() - cpu0;
    const long after = peakKilobytes();
    ::unlink(path.c_str());

    const double file = static_cast<double>(megabytes) * 1024;
    std::printf("Datei: %zu MB Zeilenumbrüche, Text: %zu Bytes\n", megabytes, text.size());
    std::printf("Spitze des Speichers beim Lesen: +%.0f MB (%.2f x Dateigröße, Grenze 2)\n",
                static_cast<double>(after - before) / 1024,
                static_cast<double>(after - before) / file);
    std::printf("Zeit: %.2f s CPU (user+sys), %.2f s Wand\n", cpu, wall);
    return after - before <= 2 * file + 4096 ? 0 : 1;
}
