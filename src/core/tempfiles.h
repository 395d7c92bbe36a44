// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary file of the write under way, known to the signal handlers that end the
// program, so that no half-written file is left behind.
#pragma once

#include <initializer_list>

#include <string>

namespace linkwerk {

// Names the file a writer is about to create (before it exists, so that an interrupt
// right after the creation still removes it): `name` relative to the open folder `dir`,
// or a path (AT_FDCWD). The folder must stay open until unregisterTemporary().
void registerTemporary(int dir, const std::string& name) noexcept;
void registerTemporary(const std::string& path) noexcept;
// Names a file about to be created under a name that may already be another's (O_EXCL):
// until confirmTemporary(), a signal removes it only when it is an empty file of this
// user made since this call, which is what the creation leaves.
void registerCreation(int dir, const std::string& name) noexcept;
// The creation succeeded: the file is this run's own.
void confirmTemporary() noexcept;
// The file is gone or complete: a signal leaves it alone.
void unregisterTemporary() noexcept;

// For a signal handler that ends the program: removes the temporary file of the write
// under way, if any, and says whether there was one. Async-signal-safe.
bool removeTemporaryFileOnSignal() noexcept;

// The signals that end a run of Linkwerk unless it catches them: an interrupt, a
// terminal gone, a termination, a file grown over its limit (`ulimit -f`), a timer or
// a user signal. Every one of them removes the temporary file first.
inline constexpr int kStopSignals[] = {
    1 /*SIGHUP*/,   2 /*SIGINT*/,   3 /*SIGQUIT*/,  10 /*SIGUSR1*/,
    12 /*SIGUSR2*/, 14 /*SIGALRM*/, 15 /*SIGTERM*/, 25 /*SIGXFSZ*/};

// Installs `handler` for every stop signal, with all of them blocked while it runs. A
// signal ignored when the program started (`nohup`, a desktop) stays ignored, unless it is
// in `caughtAnyway`. SIGPIPE is ignored: a vanished reader is a failed write.
void catchStopSignals(void (*handler)(int), std::initializer_list<int> caughtAnyway = {});

// The signal's name for messages ("SIGTERM"). Async-signal-safe.
const char* stopSignalName(int signo) noexcept;

} // namespace linkwerk
