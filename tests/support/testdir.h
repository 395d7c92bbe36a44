// SPDX-License-Identifier: GPL-3.0-or-later
// Small fixtures for the tests: a fresh folder per test and byte-exact file access.
// Paths here are file-system paths (UTF-8); the temporary folder itself is plain ASCII,
// so the same string is also a valid program path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lwtest {

class TestDir {
public:
    TestDir();
    ~TestDir();
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    // The folder, without a trailing '/'.
    const std::string& path() const noexcept { return path_; }
    // path() + "/" + name.
    std::string operator/(std::string_view name) const;

private:
    std::string path_;
};

void writeFile(const std::string& path, std::string_view bytes);
// The file's bytes. A file that cannot be read fails the calling test and gives
// "<missing>".
std::string readFile(const std::string& path);
bool isFile(const std::string& path);
bool isFolder(const std::string& path);
void makeFolder(const std::string& path);
// An empty file made with open()/close() only: quick enough for folders of many thousands.
void touch(const std::string& path);
// Names in a folder, sorted by bytes, "." and ".." left out.
std::vector<std::string> folderEntries(const std::string& path);
// Temporary files of the atomic writer that were left behind in the folder.
std::vector<std::string> writerLeftovers(const std::string& path);

} // namespace lwtest
