// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/tempfiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

namespace linkwerk {

static_assert(SIGHUP == 1 && SIGINT == 2 && SIGQUIT == 3 && SIGUSR1 == 10 && SIGUSR2 == 12 &&
                  SIGALRM == 14 && SIGTERM == 15 && SIGXFSZ == 25,
              "the signal numbers of kStopSignals");

namespace {

// The temporary file of the write under way, for a signal handler. Written only while
// `g_signalTempSet` is 0.
char g_signalTemp[4096];
volatile int g_signalTempDir = AT_FDCWD;
// 0: none; 1: this run's file; 2: being created (see registerCreation).
volatile std::sig_atomic_t g_signalTempSet = 0;
// When the creation began, in whole seconds (file systems keep no finer times).
volatile std::time_t g_creationStart = 0;

} // namespace

void registerTemporary(int dir, const std::string& name) noexcept {
    g_signalTempSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (name.size() >= sizeof g_signalTemp)
        return; // not removed by a signal; never seen in practice
    std::memcpy(g_signalTemp, name.c_str(), name.size() + 1);
    g_signalTempDir = dir;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_signalTempSet = 1;
}

void registerTemporary(const std::string& path) noexcept {
    registerTemporary(AT_FDCWD, path);
}

void registerCreation(int dir, const std::string& name) noexcept {
    registerTemporary(dir, name);
    // The clock file times are taken from; read without a system call.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    g_creationStart = now.tv_sec;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (g_signalTempSet)
        g_signalTempSet = 2;
}

void confirmTemporary() noexcept {
    if (g_signalTempSet)
        g_signalTempSet = 1;
}

void unregisterTemporary() noexcept {
    g_signalTempSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool removeTemporaryFileOnSignal() noexcept {
    const int state = g_signalTempSet;
    if (state == 0)
        return false;
    if (state == 2) {
        // Stopped right around the creation: the file is ours only if the creation made
        // it, and then it is still empty.
        struct stat st {};
        if (::fstatat(g_signalTempDir, g_signalTemp, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_size != 0 || st.st_uid != ::geteuid() ||
            st.st_ctim.tv_sec < g_creationStart)
            return true;
    }
    ::unlinkat(g_signalTempDir, g_signalTemp, 0);
    return true;
}

const char* stopSignalName(int signo) noexcept {
    switch (signo) {
    case SIGHUP:
        return "SIGHUP";
    case SIGINT:
        return "SIGINT";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGUSR1:
        return "SIGUSR1";
    case SIGUSR2:
        return "SIGUSR2";
    case SIGALRM:
        return "SIGALRM";
    case SIGTERM:
        return "SIGTERM";
    case SIGXFSZ:
        return "SIGXFSZ";
    default:
        return "?";
    }
}

void catchStopSignals(void (*handler)(int), std::initializer_list<int> caughtAnyway) {
    struct sigaction stop {};
    stop.sa_handler = handler;
    sigemptyset(&stop.sa_mask);
    for (const int s : kStopSignals)
        sigaddset(&stop.sa_mask, s);
    for (const int s : kStopSignals) {
        struct sigaction old {};
        const bool anyway =
            std::find(caughtAnyway.begin(), caughtAnyway.end(), s) != caughtAnyway.end();
        if (!anyway && ::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &stop, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace linkwerk
