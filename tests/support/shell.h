// SPDX-License-Identifier: GPL-3.0-or-later
// The output of a shell command a test runs to make or look at its files; the test fails
// when the command does not succeed (scripts/install-deps.sh installs the tools).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace lwtest {

inline std::string shellOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << command;
        return out;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command << " (scripts/install-deps.sh installs the tools)";
    return out;
}

} // namespace lwtest
