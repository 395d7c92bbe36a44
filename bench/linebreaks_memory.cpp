// SPDX-License-Identifier: GPL-3.0-or-later
// linebreaks_memory LINKWERK [MB]: peak memory of a whole batch run whose link template,
// and then whose header, is a file of nothing but line breaks (20 MB by default), the
// worst case for anything that keeps a string per line. Runs `LINKWERK generate` on a
// folder of three files, once per path, and takes the run's peak resident memory from
// wait4(). Bound: 2 x the file + 40 MB. Prints the figures, the CPU (user+system) and
// wall time of each run; exits 1 when a run is over the bound or fails.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Run {
    int status = -1;
    long peakKilobytes = 0;
    double cpu = 0, wall = 0;
};

Run run(const std::vector<std::string>& args, const std::string& folder) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto wall0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Run r;
    rusage ru{};
    if (::wait4(pid, &r.status, 0, &ru) != pid)
        return r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    r.peakKilobytes = ru.ru_maxrss;
    r.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    return r;
}

bool writeFile(const std::string& path, const std::string& bytes, std::size_t times) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = true;
    for (std::size_t i = 0; i < times && ok; ++i)
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Aufruf: linebreaks_memory LINKWERK [MB]\n");
        return 2;
    }
    char resolved[4096];
    if (::realpath(argv[1], resolved) == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    const std::string program = resolved; // the runs start in the folder made below
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 20;
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/lw-linebreaks-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        return 1;
    const std::string breaks = folder + "/umbrueche.txt";
    bool ok = writeFile(breaks, std::string(1 << 20, '\n'), megabytes);
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        ok = ok && writeFile(folder + "/" + name, "x", 1);
    if (!ok)
        return 1;

    const double file = static_cast<double>(megabytes) * 1024; // kB
    const double bound = 2 * file + 40 * 1024;
    int failed = 0;
    for (const char* option : {"--template", "--header"}) {
        const Run r = run(
            {program, "generate", option, breaks, "--output", folder + "/out.html", "-q"}, folder);
        const bool good = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
        std::printf("%-10s %zu MB Zeilenumbrüche: Spitze %.0f MB (%.2f x Datei; Grenze %.0f MB), "
                    "%.2f s CPU, %.2f s Wand%s\n",
                    option, megabytes, static_cast<double>(r.peakKilobytes) / 1024,
                    static_cast<double>(r.peakKilobytes) / file, bound / 1024, r.cpu, r.wall,
                    good ? "" : " – Lauf gescheitert");
        if (!good || static_cast<double>(r.peakKilobytes) > bound)
            ++failed;
    }
    for (const char* name : {"umbrueche.txt", "a.mp3", "b.mp3", "c.mp3", "out.html"})
        ::unlink((folder + "/" + name).c_str());
    ::rmdir(folder.c_str());
    return failed == 0 ? 0 : 1;
}
