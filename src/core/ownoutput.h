// SPDX-License-Identifier: GPL-3.0-or-later
// The files a run writes are left out of the list it reads: a page never lists itself,
// however often the same run is repeated in the same folder.
#pragma once

#include "core/state.h"

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace linkwerk {

// A file known by its identity: stdout when the shell made it a file in the folder read.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name; // its name, when known: only entries of that name are looked at
};

// The regular file open as `fd`, or nothing (a terminal, a pipe, closed).
std::optional<FileIdentity> regularFileOn(int fd);

// The entries of ws.files the run in ws.mode writes, in ascending order: in one file the
// file at OutputPath, per link every page (under the name it is written as), and the
// files of `also`.
std::vector<std::size_t> ownOutputRows(const Workspace& ws,
                                       const std::vector<FileIdentity>& also = {});

// Removes them from ws.files. Returns how many entries were removed.
std::size_t leaveOutOwnOutput(Workspace& ws, const std::vector<FileIdentity>& also = {});

} // namespace linkwerk
