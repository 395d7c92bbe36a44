// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/volumes.h"

#include <gtest/gtest.h>

namespace {

// A desktop inside a container: its overlay root, the kernel's own file systems, a USB
// stick under /media with a space in its name, a tmpfs below /dev and one for /tmp, a
// snap, a bind mount of /home seen twice, and a line cut short.
constexpr const char* mountinfo =
    "1 0 0:1 / / rw - overlay overlay rw,lowerdir=/l\n"
    "2 1 0:2 / /proc rw,nosuid - proc proc rw\n"
    "3 1 0:3 / /sys ro - sysfs sysfs ro\n"
    "4 3 0:4 / /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"
    "5 1 0:5 / /dev rw - devtmpfs udev rw\n"
    "6 5 0:6 / /dev/shm rw - tmpfs tmpfs rw\n"
    "7 1 8:1 / /home rw shared:1 - ext4 /dev/sda1 rw\n"
    "8 1 8:1 / /home rw shared:1 - ext4 /dev/sda1 rw\n"
    "9 1 8:17 / /media/anna/USB\\040Stick rw - vfat /dev/sdb1 rw\n"
    "10 1 0:7 / /tmp rw - tmpfs tmpfs rw\n"
    "11 1 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
    "12 1 0:8 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "13 1 0:9 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
    "14 1 0:10 / /mnt/cut rw\n"
    "15 1 0:11 / /mnt/netz rw - nfs4 server:/export rw\n";

TEST(Volumes, OnlyWhatUsersKeepFilesOn) {
    const std::vector<std::string> want = {"/", "/home", "/media/anna/USB Stick", "/mnt/netz",
                                           "/tmp"};
    EXPECT_EQ(linkwerk::userVolumes(mountinfo), want);
    EXPECT_EQ(linkwerk::userVolumes(""), std::vector<std::string>{"/"});
    // This machine's own list always starts with the root.
    const std::vector<std::string> here = linkwerk::mountedUserVolumes();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here.front(), "/");
}

} // namespace
