// Fixtures for the fault tests: the shared test folders, a small disk of its own and a
// check that an operation ends in the expected German message.
#pragma once

#include "ioerror.h"
#include "testdir.h"

#include <gtest/gtest.h>

#include <functional>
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

} // namespace lwfault
