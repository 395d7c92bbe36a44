// SPDX-License-Identifier: GPL-3.0-or-later
// Fixtures for the fault tests: the shared test folders, a small disk of its own and a
// check that an operation ends in the expected German message.
#pragma once

#include "core/ioerror.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace lwfault {

using Scratch = lwtest::TestDir;
using lwtest::isFile;
using lwtest::isFolder;
using lwtest::makeFolder;
using lwtest::readFile;
using lwtest::touch;
using lwtest::writeFile;

// An ACL in the binary form the system keeps in system.posix_acl_access and
// system.posix_acl_default: tag, permissions and id (~0u where the tag has none) of each
// entry.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};
inline std::string aclBytes(std::initializer_list<AclEntry> entries) {
    std::string acl;
    const auto add = [&acl](const auto& v) {
        acl.append(reinterpret_cast<const char*>(&v), sizeof v);
    };
    add(std::uint32_t{2}); // version
    for (const AclEntry& e : entries) {
        add(e.tag);
        add(e.perm);
        add(e.id);
    }
    return acl;
}

// A small tmpfs mounted on a folder of its own, unmounted at the end. mounted() is false
// when the machine does not allow mounting (no privileges, no tmpfs).
class SmallDisk {
public:
    explicit SmallDisk(const std::string& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const noexcept { return mounted_; }
    const std::string& path() const noexcept { return scratch_.path(); }
    std::string operator/(std::string_view name) const { return scratch_ / name; }
    // Makes the disk read-only. False if the remount failed.
    bool makeReadOnly();
    // Fills the free room with one file; what is left is too little for any page.
    void fill();

private:
    Scratch scratch_;
    bool mounted_ = false;
};

// What an operation ended in: empty `message` when it returned normally.
struct Outcome {
    bool threw = false;
    int errorNumber = 0;
    std::string message;
    std::string path;
};
// Runs the operation; an IoError is caught and described, anything else escapes.
Outcome run(const std::function<void()>& operation);

// The unprivileged user the tests drop to, as tests run as root.
inline constexpr unsigned kNobody = 65534;

// What an operation run in a child process ended in: its Outcome and the text it
// returned. `finished` is false when the child did not end normally (a crash, or the
// time limit of `seconds` ran out: an operation that hangs).
struct ChildOutcome {
    bool finished = false;
    Outcome outcome;
    std::string result;
};
// Runs the operation in a forked child, as the user nobody when `asNobody`, and ends it
// after `seconds`. False in `finished` also when the user cannot be changed (not root).
ChildOutcome runInChild(bool asNobody, const std::function<std::string()>& operation,
                        unsigned seconds = 60);
// True when this process may drop to another user (it runs as root).
bool canDropToNobody();

} // namespace lwfault
