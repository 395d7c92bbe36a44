// Fixtures for the fault tests: a scratch folder per test, byte-exact file access and a
// check that an operation ends in the expected German message.
#pragma once

#include "ioerror.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lwfault {

// A fresh folder under the system's temporary folder, removed with everything in it.
// Its name is plain ASCII, so the same string serves as a program path.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::string& path() const noexcept { return path_; }
    std::string operator/(std::string_view name) const;

private:
    std::string path_;
};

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

// Paths here are file-system paths (UTF-8).
void writeFile(const std::string& path, std::string_view bytes);
std::string readFile(const std::string& path); // "<missing>" when it cannot be read
bool isFile(const std::string& path);
bool isFolder(const std::string& path);
void makeFolder(const std::string& path);
// An empty file made with open()/close() only.
void touch(const std::string& path);
// Names in the folder, sorted by bytes, without "." and "..". Comparing them with the
// names expected also catches temporary files a failed write left behind.
std::vector<std::string> entries(const std::string& path);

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
