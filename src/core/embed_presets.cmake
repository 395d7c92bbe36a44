# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUTPUT, a C++ source holding the template sets given in PRESETS (a list of
# files, separated by '|') as byte arrays, so that batch mode knows them without Qt's
# resources. Run by the build as `cmake -DPRESETS=… -DOUTPUT=… -P embed_presets.cmake`.
string(REPLACE "|" ";" files "${PRESETS}")
list(SORT files)
set(arrays "")
set(rows "")
set(index 0)
foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    file(READ "${file}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    string(APPEND arrays "constexpr char set${index}[] = {${bytes} 0};\n")
    string(APPEND rows "    {\"${name}\", {set${index}, ${size}}},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new"
"// Made by embed_presets.cmake from resources/presets: do not edit.
#include \"core/presets.h\"

namespace linkwerk {

namespace {

${arrays}
constexpr BuiltInPreset sets[] = {
${rows}};

} // namespace

std::span<const BuiltInPreset> builtInPresetTexts() {
    return sets;
}

} // namespace linkwerk
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
