// SPDX-License-Identifier: GPL-3.0-or-later
#include "testdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace lwtest {

// Gives a test its own temporary folder, removed with the object, and helpers to fill and inspect
// folders. The constructor throws when it gets no folder, while the fixture helpers record a test
// failure and return, so the test runs on.
TestDir::TestDir() {
    std::string templ = (fs::temp_directory_path() / "linkwerk-test-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = templ;
}

TestDir::~TestDir() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TestDir::operator/(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows only in a check made afterwards.
    out.close();
    if (!out)
        ADD_FAILURE() << "cannot write fixture file " << path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return "<missing>";
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool isFile(const std::string& path) {
    struct stat st {};
    // lstat does not follow links: a symbolic link to a file gives false.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void makeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // Judged by the outcome: a folder that already exists is fine, a symbolic link to one is not.
    if (!isFolder(path))
        ADD_FAILURE() << "cannot create fixture folder " << path << ": " << ec.message();
}

void touch(const std::string& path) {
    // Without O_TRUNC an existing file keeps its bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        ADD_FAILURE() << "cannot create " << path;
        return;
    }
    ::close(fd);
}

std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, not a failure.
    for (const auto& e : fs::directory_iterator(path, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> writerLeftovers(const std::string& path) {
    std::vector<std::string> names = folderEntries(path);
    // Position 0 restricts rfind to the start of the name, so names merely containing the prefix
    // are dropped.
    std::erase_if(names, [](const std::string& n) { return n.rfind(".lwtmp-", 0) != 0; });
    return names;
}

} // namespace lwtest
