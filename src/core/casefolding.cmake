# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUTPUT, a C++ source holding Unicode's simple case folding (the C and S lines of
# CaseFolding.txt, given as INPUT) as a sorted table, for codepage::foldCaseFully. Run by
# the build as `cmake -DINPUT=… -DOUTPUT=… -P casefolding.cmake`.
file(STRINGS "${INPUT}" lines REGEX "^[0-9A-F]+; [CS]; [0-9A-F]+;")
file(STRINGS "${INPUT}" version LIMIT_COUNT 1 REGEX "^# CaseFolding-")
string(REPLACE "# " "" version "${version}")
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^([0-9A-F]+); [CS]; ([0-9A-F]+);")
        string(APPEND rows "    {0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
        math(EXPR count "${count} + 1")
    endif()
endforeach()
if(count LESS 1000)
    message(FATAL_ERROR "${INPUT}: only ${count} simple case foldings; is it CaseFolding.txt?")
endif()
file(WRITE "${OUTPUT}.new"
"// Made by casefolding.cmake from ${version}: do not edit.
#include \"core/codepage.h\"

#include <algorithm>
#include <iterator>

namespace linkwerk::codepage {

namespace {

struct Folding {
    char32_t from;
    char32_t to;
};

// Sorted by `from`, as the file lists them.
constexpr Folding foldings[] = {
${rows}};

} // namespace

char32_t foldCaseFully(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    const auto* end = std::end(foldings);
    const auto* at = std::lower_bound(std::begin(foldings), end, c,
                                      [](const Folding& f, char32_t v) { return f.from < v; });
    return at != end && at->from == c ? at->to : c;
}

} // namespace linkwerk::codepage
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
