// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace linkwerk {

static_assert(SIGHUP == 1 && SIGINT == 2 && SIGQUIT == 3 && SIGUSR1 == 10 && SIGUSR2 == 12 &&
                  SIGALRM == 14 && SIGTERM == 15 && SIGXFSZ == 25,
              "the signal numbers of kStopSignals");

namespace {

// The temporary file of the write under way, for a signal handler. Written only while
// `g_signalTempSet` is 0.
char g_signalTemp[4096];
volatile int g_signalTempDir = AT_FDCWD;
volatile std::sig_atomic_t g_signalTempSet = 0;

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

void unregisterTemporary() noexcept {
    g_signalTempSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool removeTemporaryFileOnSignal() noexcept {
    if (!g_signalTempSet)
        return false;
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

} // namespace linkwerk
