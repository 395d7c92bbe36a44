// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary file of the write under way, known to the signal handlers that end the
// program, so that no half-written file is left behind.
#pragma once

#include <string>

namespace linkwerk {

// Names the file a writer is about to create (before it exists, so that an interrupt
// right after the creation still removes it).
void registerTemporary(const std::string& path) noexcept;
// The file is gone or complete: a signal leaves it alone.
void unregisterTemporary() noexcept;

// For a signal handler that ends the program: removes the temporary file of the write
// under way, if any. Async-signal-safe.
void removeTemporaryFileOnSignal() noexcept;

} // namespace linkwerk
