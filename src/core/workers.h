// SPDX-License-Identifier: GPL-3.0-or-later
// Work on many files at once: reading tags or making thumbnails costs far more per file
// than writing a line, and each file's work stands alone.
#pragma once

#include "core/progress.h"

#include <cstddef>
#include <functional>

namespace linkwerk {

// The threads to use for `requested` (0: one per core this process may run on, at least
// one).
unsigned workerCount(unsigned requested = 0);

// Calls work(i) for every i in [0, count) on `threads` threads (0: one per core); each i
// exactly once, in no fixed order. The calling thread does no work of its own: it reports
// progress(done, count) every few hundredths of a second and once at the end, so a window
// may handle its events there. When progress returns false, no further item starts; the
// items started are finished. Returns whether every item was done. `work` must not throw.
bool forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work,
                       const Progress& progress = {});

} // namespace linkwerk
