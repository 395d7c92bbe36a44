// SPDX-License-Identifier: GPL-3.0-or-later
// Work on many files at once: reading tags or making thumbnails costs far more per file
// than writing a line, and each file's work stands alone.
#pragma once

#include "core/progress.h"

#include <cstddef>
#include <functional>

namespace linkwerk {

// The cores this process may run on, at least one.
unsigned coresAllowed();

// "Optionen > Gleichzeitige Arbeiten" (`--jobs`): at start the cores the process may use,
// at most kStartJobsLimit; chosen, at most kMaxJobs.
inline constexpr unsigned kStartJobsLimit = 8;
inline constexpr unsigned kMaxJobs = 64;

// The bound of every worker of this process (tags, photo facts, thumbnails and the
// threads of libvips): `jobs` from 1 to kMaxJobs, 0 for the start value. The window and
// the command line set it from their option.
void setJobs(unsigned jobs);
// The bound now in force: as set, or the start value.
unsigned jobs();

// The threads to use for `requested` (0: jobs()).
unsigned workerCount(unsigned requested = 0);

// Calls work(i) for every i in [0, count) on `threads` threads (0: one per core); each i
// exactly once, in no fixed order. The calling thread does no work of its own: it reports
// progress(done, count) every few hundredths of a second and once at the end, so a window
// may handle its events there. When progress returns false, no further item starts; the
// items started are finished. Returns whether every item was done. `work` must not throw.
// Threads that cannot be started leave the work to those that could; when none can, the
// calling thread does it all.
bool forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work, const Progress& progress = {});

} // namespace linkwerk
