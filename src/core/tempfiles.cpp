// SPDX-License-Identifier: GPL-3.0-or-later
#include "tempfiles.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace linkwerk {

namespace {

// The temporary file of the write under way, for a signal handler. Written only while
// `g_signalTempSet` is 0.
char g_signalTemp[4096];
volatile std::sig_atomic_t g_signalTempSet = 0;

} // namespace

void registerTemporary(const std::string& path) noexcept {
    g_signalTempSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.size() >= sizeof g_signalTemp)
        return; // not removed by a signal; never seen in practice
    std::memcpy(g_signalTemp, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_signalTempSet = 1;
}

void unregisterTemporary() noexcept {
    g_signalTempSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void removeTemporaryFileOnSignal() noexcept {
    if (g_signalTempSet)
        ::unlink(g_signalTemp);
}

} // namespace linkwerk
