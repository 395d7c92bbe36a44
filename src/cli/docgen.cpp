// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the files that describe the command line, all from its option table, when
// Linkwerk is built:
//
//   linkwerk_docgen man TEMPLATE OUT   the man page: TEMPLATE with @OPTIONS@ and @VERSION@
//                                      filled in, every character beyond ASCII escaped
//   linkwerk_docgen bash OUT           the bash completion
//   linkwerk_docgen zsh OUT            the zsh completion
#include "cli/options.h"
#include "core/presets.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using linkwerk::cli::Option;
using linkwerk::cli::ValueKind;

// Replaces from left to right and resumes behind the text just inserted, so a replacement that
// itself contains the marker is not scanned again and the loop ends. The marker must not be empty;
// a text without it comes back unchanged.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// --- man page ---------------------------------------------------------------------------

bool isWordChar(char c) {
    // The cast is needed because std::isalnum is undefined for negative values, which bytes beyond
    // ASCII have where char is signed. Those bytes count as word characters, so a hyphen next to
    // an umlaut stays a hyphen.
    return std::isalnum(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) >= 0x80);
}

// Text for a roff line: backslashes escaped, quotation marks made German, and a '-' that is not a
// hyphen inside a word (options, a lone "-") written as the minus sign that can be copied to a
// shell.
std::string roffText(std::string_view text) {
    std::string out;
    // Each straight quotation mark flips this flag: the first of a pair becomes the low opening
    // mark, the second the high mark that closes in German. It starts anew with every call, so a
    // pair has to lie within one text.
    bool open = false; // German quotation marks in place of straight ones
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            out += open ? "\\(lq" : "\\(Bq";
            open = !open;
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            // "--trust-project" becomes "\-\-trust-project": the first dash has nothing before it,
            // the second has a dash before it, the third stands between two letters. The index
            // tests come first so that neither neighbour is read outside the text.
            const bool hyphen =
                i > 0 && isWordChar(text[i - 1]) && i + 1 < text.size() && isWordChar(text[i + 1]);
            out += hyphen ? "-" : "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// Every character beyond ASCII as \[uXXXX], so the page reads the same under every
// formatter and locale; "…" as three dots, which ASCII output (the C locale) has too.
std::string asciiRoff(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes follow, and the shifted mask keeps its
        // payload bits. "ä" is C3 A4: extra is 1, the mask 0x1F leaves 3, and 3 << 6 | 0x24 gives
        // E4, written as \[u00E4].
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
        std::uint32_t cp = b & (0x3F >> extra);
        // Expects valid UTF-8. The length test only keeps a sequence cut off at the end from being
        // read past the text; i then passes the end and the outer loop stops.
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        if (cp == 0x2026) { // no formatter lacks three dots (groff has no ASCII "…")
            out += "...";
            continue;
        }
        // At least four hexadecimal digits, padded with zeros. A four-byte sequence gives at most
        // six, so the longest escape has ten characters and fits with its terminator.
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(cp));
        out += buf;
    }
    return out;
}

// Text lines longer than 80 bytes (the escapes make them long) broken at spaces, which
// roff fills the same way; requests and unfilled examples stay as they are.
std::string wrapRoff(std::string_view page) {
    std::string out;
    // Holds across lines: false from an .EX request until .EE, the span in which roff keeps line
    // breaks and a new break would show on the page.
    bool filled = true;
    while (!page.empty()) {
        const std::size_t end = page.find('\n');
        std::string_view line = page.substr(0, end);
        page = end == std::string_view::npos ? std::string_view{} : page.substr(end + 1);
        if (line.starts_with(".EX"))
            filled = false;
        else if (line.starts_with(".EE"))
            filled = true;
        // Decided once for the whole input line, before any cut, so a remainder that happens to
        // begin with a dot is still treated as text.
        const bool text = filled && !line.starts_with('.') && !line.starts_with('\'');
        while (text && line.size() > 80) {
            // The search starts at index 80, so the piece cut off has at most 80 bytes, and the
            // newline takes the place of the space. A line with no space in that reach, or one
            // only at its start, is left long.
            const std::size_t space = line.rfind(' ', 80);
            if (space == std::string_view::npos || space == 0)
                break;
            out += std::string(line.substr(0, space)) + "\n";
            line.remove_prefix(space + 1);
            // The cut can bring a dot or an apostrophe to the start of a line, where roff would
            // read a request and swallow the text. The zero-width \& in front prevents that.
            if (line.starts_with('.') || line.starts_with('\''))
                out += "\\&";
        }
        out += std::string(line) + "\n";
    }
    return out;
}

// Builds one .TP entry per table row: a heading line, then the help text. Choice words are bold
// because they are typed as they stand, while a value name is italic as a placeholder. The result
// is still UTF-8; main escapes it together with the rest of the page.
std::string manOptions() {
    std::string out;
    for (const Option& o : linkwerk::cli::generateOptions()) {
        out += ".TP\n";
        if (!o.shortName.empty())
            out += "\\fB" + roffText(o.shortName) + "\\fR, ";
        out += "\\fB" + roffText(o.name) + "\\fR";
        if (o.kind == ValueKind::Choice) {
            std::string words;
            for (const std::string_view w : linkwerk::cli::choices(o)) {
                if (!words.empty())
                    words += '|';
                words += "\\fB";
                words += roffText(w);
                words += "\\fR";
            }
            out += " " + words;
        } else if (!o.valueName.empty()) {
            out += " \\fI" + roffText(o.valueName) + "\\fR";
        }
        out += "\n";
        std::string help = roffText(o.help);
        // Help texts start in lower case and lack the full stop, so both are supplied here. The
        // text must not be empty. One that opens with a quotation mark, like that of --mode, has a
        // backslash in first place by now and stays as it is.
        help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
        out += help + ".\n";
    }
    return out;
}

// The words an option of free text offers to complete: --preset the names of the
// built-in template sets.
std::string offeredWords(const Option& o) {
    // An empty result tells both completion builders that there is nothing to offer. The words are
    // separated by blanks, so a key with a blank in it would fall apart into two. The option is
    // recognised by its name in the table; renaming it there means changing it here.
    std::string words;
    if (o.name == "--preset")
        for (const linkwerk::BuiltInPreset& set : linkwerk::builtInPresetTexts()) {
            if (!words.empty())
                words += ' ';
            words += linkwerk::presetKey(set.file);
        }
    return words;
}

// --- bash -------------------------------------------------------------------------------

std::string bashCompletion() {
    std::string all, cases;
    for (const Option& o : linkwerk::cli::generateOptions()) {
        if (!o.shortName.empty())
            all += std::string(all.empty() ? "" : " ") + std::string(o.shortName);
        // Names are collected before the switch below, whose continue skips the rest of the round
        // for options without a value. They still appear in the list offered after a dash but get
        // no case of their own.
        all += std::string(all.empty() ? "" : " ") + std::string(o.name);
        std::string action;
        switch (o.kind) {
        case ValueKind::None:
            continue;
        case ValueKind::Text:
            if (const std::string words = offeredWords(o); !words.empty())
                action = "COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\")); return";
            else
                action = "return";
            break;
        case ValueKind::File:
            // With no extension in the row the function is called without arguments and offers all
            // file names. The return in this and the other actions keeps the script from going on
            // to offer option names where a value is expected.
            action = "_linkwerk_files " + std::string(o.extension) + "; return";
            break;
        case ValueKind::Folder:
            action = "_linkwerk_files -d; return";
            break;
        case ValueKind::Choice: {
            std::string words;
            for (const std::string_view w : linkwerk::cli::choices(o)) {
                if (!words.empty())
                    words += ' ';
                words += w;
            }
            action = "COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\")); return";
            break;
        }
        }
        // The pattern is the long name alone. The rows that have a short name, --quiet and --help,
        // are switches and never get here.
        cases += "    " + std::string(o.name) + ") " + action + " ;;\n";
    }

    // _filedir belongs to the bash-completion package; without it the fallback lists names through
    // compgen and ignores the extension. For "--mode=x" bash passes the words "--mode", "=" and
    // "x", so the option is found two words back.
    std::string script =
        R"sh(# bash completion for linkwerk                               -*- shell-script -*-
# Made from the option table of `linkwerk generate` when Linkwerk is built.

# File names (with an extension offered first) or, given -d, folder names, for $cur.
_linkwerk_files() {
    if declare -F _filedir >/dev/null; then
        _filedir "$@"
        return
    fi
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    if [[ ${1-} == -d ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

_linkwerk() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        # A project file opens the window with that project.
        _linkwerk_files prj
        COMPREPLY+=($(compgen -W 'generate --help --version' -- "$cur"))
        return
    fi
    [[ ${COMP_WORDS[1]} == generate ]] || return

    # "--option value", or "--option=value", which bash splits at the '='.
    local option=$prev
    if [[ $cur == = ]]; then
        option=$prev cur=
    elif [[ $prev == = ]] && ((COMP_CWORD >= 3)); then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    case $option in
@CASES@    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '@ALL@' -- "$cur"))
    fi
}
complete -F _linkwerk linkwerk

# ex: filetype=sh
)sh";
    script = replaceAll(script, "@CASES@", cases);
    return replaceAll(script, "@ALL@", all);
}

// --- zsh --------------------------------------------------------------------------------

// Text inside a single-quoted zsh word and an _arguments description.
std::string zshDescription(std::string_view text) {
    // A quotation mark inside a single-quoted word has to close the quotes, add an escaped mark
    // and open them again. Brackets and colons delimit the parts of an _arguments specification
    // and therefore need a backslash.
    std::string out;
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '[' || c == ']' || c == ':')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

std::string zshCompletion() {
    std::string arguments;
    for (const Option& o : linkwerk::cli::generateOptions()) {
        std::string action;
        switch (o.kind) {
        case ValueKind::None:
            break;
        case ValueKind::Text:
            // An action in parentheses lists the words to offer. The single blank in the other
            // branch makes _arguments show the value's name without offering matches.
            if (const std::string words = offeredWords(o); !words.empty())
                action = ":" + std::string(o.valueName) + ":(" + words + ")";
            else
                action = ":" + std::string(o.valueName) + ": ";
            break;
        case ValueKind::File:
            action = ":" + std::string(o.valueName) + ":_files";
            // The pattern ignores the case of the extension through (#i), and (-.) limits it to
            // regular files, links to them included.
            if (!o.extension.empty())
                action += " -g \"*.(#i)" + std::string(o.extension) + "(-.)\"";
            break;
        case ValueKind::Folder:
            action = ":" + std::string(o.valueName) + ":_files -/";
            break;
        case ValueKind::Choice: {
            std::string words;
            for (const std::string_view w : linkwerk::cli::choices(o)) {
                if (!words.empty())
                    words += ' ';
                words += w;
            }
            action = ":" + std::string(o.valueName) + ":(" + words + ")";
            break;
        }
        }
        // The '=' after an option name lets _arguments accept the value both as the next word and
        // behind an equals sign in the same word.
        const std::string takes = o.kind == ValueKind::None ? "" : "=";
        std::string desc = "[";
        desc += zshDescription(o.help);
        desc += ']';
        // With a short name the entry begins with an exclusion list, so that after -q neither -q
        // nor --quiet is offered again. The braces stay outside the quotes, where zsh expands them
        // into one specification per name.
        if (o.shortName.empty())
            arguments += "    '" + std::string(o.name) + takes + desc + action + "' \\\n";
        else
            arguments += "    '(" + std::string(o.shortName) + " " + std::string(o.name) + ")'{" +
                         std::string(o.shortName) + "," + std::string(o.name) + "}'" + desc +
                         action + "' \\\n";
    }

    // The sh delimiter is needed because the script contains a parenthesis followed by a quotation
    // mark, which would end a plain raw string. Shifting words and lowering CURRENT together makes
    // "generate" the command word that _arguments skips.
    std::string script = R"sh(#compdef linkwerk
# zsh completion for linkwerk, made from the option table of `linkwerk generate` when
# Linkwerk is built.

_linkwerk() {
    if ((CURRENT == 2)); then
        _alternative \
            'commands:Befehl:((generate\:"liest ein und generiert, ohne Fenster" --help\:"Hilfe" --version\:"Versionsnummer"))' \
            'files:Projektdatei:_files -g "*.(#i)prj(-.)"'
        return
    fi
    [[ $words[2] == generate ]] || return 1
    shift words
    ((CURRENT--))
    _arguments -s \
@ARGUMENTS@    && return 0
    return 1
}

_linkwerk "$@"
)sh";
    return replaceAll(script, "@ARGUMENTS@", arguments);
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test flushes the buffer, so an error that shows only at the final write,
    // such as a full disk, is reported too.
    out.close();
    if (!out) {
        std::cerr << "linkwerk_docgen: cannot write " << path << '\n';
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc > 1 ? argv[1] : "";
    if (kind == "man" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        // The iterators read from the stream buffer and leave the stream's state alone, so
        // reaching the end does not count as a failure in the test below; a file that could not be
        // opened does.
        const std::string templ{std::istreambuf_iterator<char>(in), {}};
        if (!in || templ.find("@OPTIONS@\n") == std::string::npos) {
            std::cerr << "linkwerk_docgen: no usable template " << argv[2] << '\n';
            return 1;
        }
        // The marker includes its newline because the option list ends with one.
        std::string page = replaceAll(templ, "@OPTIONS@\n", manOptions());
        page = replaceAll(page, "@VERSION@", LINKWERK_VERSION);
        page = replaceAll(page, "@DATE@", LINKWERK_RELEASE_DATE);
        // The order matters: escaping runs after all insertions so that it covers the umlauts of
        // the help texts, and wrapping runs last because the escapes lengthen the lines.
        return writeFile(argv[3], wrapRoff(asciiRoff(page))) ? 0 : 1;
    }
    if (kind == "bash" && argc == 3)
        return writeFile(argv[2], bashCompletion()) ? 0 : 1;
    if (kind == "zsh" && argc == 3)
        return writeFile(argv[2], zshCompletion()) ? 0 : 1;
    std::cerr << "usage: linkwerk_docgen man TEMPLATE OUT | bash OUT | zsh OUT\n";
    return 2;
}
