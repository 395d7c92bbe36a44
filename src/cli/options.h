// SPDX-License-Identifier: GPL-3.0-or-later
// The options of `linkwerk generate`, in one table. The parser, --help, the man page's
// option list and the shell completions are all made from it, so that a new option is one
// more row here plus the code that acts on it.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk::cli {

// What an option's value is, which also tells the shells what to offer for it.
enum class ValueKind {
    None,   // a switch: takes no value
    Text,   // free text: nothing to offer
    File,   // a file name (folders offered too, to get there)
    Folder, // a folder name
    Choice, // one of the words of valueName, separated by '|'
};

struct Option {
    std::string_view name;      // "--project"
    std::string_view shortName; // "-q", or empty
    std::string_view valueName; // "DATEI", "one|per-link"; empty for a switch
    ValueKind kind;
    std::string_view extension; // File: the extension offered first ("prj"), else empty
    std::string_view help;      // German, UTF-8, one sentence without a final full stop
};

// Every option of `linkwerk generate`, in the order --help lists them.
std::span<const Option> generateOptions();

// The row of a long or short option name, or null.
const Option* findOption(std::string_view name);

// The words of a Choice option.
std::vector<std::string_view> choices(const Option& option);

// A wrong command line: exit code 2 with a short German hint.
struct UsageError {
    std::string message; // UTF-8
};

// What the command line gave, by long option name. A switch holds an empty value; an
// option given twice holds the last value.
class ParsedOptions {
public:
    bool has(std::string_view name) const;
    // The value, or null when the option was not given.
    const std::string* value(std::string_view name) const;

    void set(std::string_view name, std::string value);

private:
    std::map<std::string_view, std::string> values_;
};

// Parses the words after "generate". Throws UsageError.
ParsedOptions parseOptions(std::span<const std::string_view> args);

// The option list of --help: one entry per row, the text wrapped to 79 columns.
std::string optionsHelp();

} // namespace linkwerk::cli
