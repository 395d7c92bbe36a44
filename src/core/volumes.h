// SPDX-License-Identifier: GPL-3.0-or-later
// The volumes the drive selector offers: the file systems a user keeps files on, read
// from the kernel's list of mounts once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// The mount points of `mountinfo` (the text of /proc/self/mountinfo) a user stores files
// on: "/" first, then the others in byte order, each once. Left out are the kernel's own
// file systems (proc, sysfs, cgroup, devtmpfs, ...), everything below /proc, /sys, /dev,
// /run and /snap (tmpfs there included), and overlay file systems other than the root
// (the layers of containers). Mount points are decoded (\040 is a space).
std::vector<std::string> userVolumes(std::string_view mountinfo);

// The same for the mounts of this process, read once from /proc/self/mountinfo; only
// those that are folders now. "/" alone when the list cannot be read.
std::vector<std::string> mountedUserVolumes();

} // namespace linkwerk
