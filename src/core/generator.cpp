#include "generator.h"

#include "codepage.h"
#include "paths.h"
#include "textfile.h"

#include <algorithm>
#include <vector>

namespace linkwerk {

namespace {

constexpr std::size_t kProgressEvery = 256;
constexpr std::size_t kChunk = 64 * 1024;

bool keepGoing(const Progress& progress, std::size_t done, std::size_t total) {
    return !progress || done % kProgressEvery != 0 || progress(done, total);
}

// What a placeholder inserts, in the order of LinkValues.
enum Slot : unsigned char { PrevPage, NextPage, PrevName, Name, NextName, SlotCount };

// A template line cut at its placeholders once, before the items are filled in: the text
// before each placeholder, the placeholder, and the text after the last one.
struct CompiledLine {
    struct Piece {
        std::string text;
        Slot slot;
    };
    std::vector<Piece> pieces;
    std::string tail;

    CompiledLine(std::string_view line, const Switches& sw, Mode mode) {
        const bool perLink = mode == Mode::PerLink;
        std::size_t from = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            Slot slot = SlotCount;
            std::size_t len = 1;
            switch (line[i]) {
            case PrevPageChar:
                slot = perLink && sw.datVor ? PrevPage : SlotCount;
                break;
            case NextPageChar:
                slot = perLink && sw.datNach ? NextPage : SlotCount;
                break;
            case PrevNameChar:
                slot = sw.vor ? PrevName : SlotCount;
                break;
            case NextNameChar:
                slot = sw.nach ? NextName : SlotCount;
                break;
            case CurrentNameChar[0]:
                if (line.substr(i, CurrentNameChar.size()) == CurrentNameChar && sw.akt) {
                    slot = Name;
                    len = CurrentNameChar.size();
                }
                break;
            default:
                break;
            }
            if (slot == SlotCount)
                continue;
            pieces.push_back({std::string(line.substr(from, i - from)), slot});
            from = i + len;
            i += len - 1;
        }
        tail = line.substr(from);
    }

    void fill(std::string& out, const std::string_view (&values)[SlotCount]) const {
        for (const auto& piece : pieces) {
            out += piece.text;
            out += values[piece.slot];
        }
        out += tail;
    }
};

std::vector<CompiledLine> compile(std::string_view linkTemplate, const Switches& sw, Mode mode) {
    std::vector<CompiledLine> lines;
    for (const auto& line : editorLines(linkTemplate))
        lines.emplace_back(line, sw, mode);
    return lines;
}

// The names and page names of the whole list, worked out once.
struct ListNames {
    std::vector<std::string_view> names;
    std::vector<std::string> pages;

    ListNames(const std::vector<std::string>& files, bool withPages) {
        names.reserve(files.size());
        for (const auto& f : files)
            names.push_back(paths::fileName(f));
        if (withPages) {
            pages.reserve(files.size());
            for (auto n : names)
                pages.push_back(pageName(n));
        }
    }

    void valuesFor(std::size_t i, std::string_view home, std::string_view (&v)[SlotCount]) const {
        const std::size_t n = names.size();
        const bool first = i == 0, last = i + 1 == n;
        v[Name] = names[i];
        v[PrevName] = first ? home : names[i - 1];
        v[NextName] = last ? home : names[i + 1];
        if (!pages.empty()) {
            v[PrevPage] = first ? home : std::string_view(pages[i - 1]);
            v[NextPage] = last ? home : std::string_view(pages[i + 1]);
        }
    }
};

// What every page or file starts and ends with, in its charset: the header as held and
// CR LF, the footer as held and CR LF. A UTF-8 page whose header names no charset of its
// own starts with a byte order mark, so that browsers opening it from disk read it as
// UTF-8.
struct Frame {
    std::string head, foot;
    Charset charset;

    explicit Frame(const Workspace& ws) : charset(ws.settings.charset) {
        if (charset == Charset::Utf8 && !declaresCharset(ws.header))
            head = codepage::kBom;
        codepage::appendEncoded(head, ws.header, charset);
        head += "\r\n";
        codepage::appendEncoded(foot, ws.footer, charset);
        foot += "\r\n";
    }
};

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view lower) {
    if (at + lower.size() > s.size())
        return false;
    for (std::size_t k = 0; k < lower.size(); ++k) {
        char c = s[at + k];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != lower[k])
            return false;
    }
    return true;
}

std::size_t findNoCase(std::string_view s, std::string_view lower, std::size_t from = 0) {
    for (std::size_t i = from; i + lower.size() <= s.size(); ++i)
        if (startsWithNoCase(s, i, lower))
            return i;
    return std::string_view::npos;
}

} // namespace

std::string pageName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    std::string page(name);
    page += ".html";
    return page;
}

std::string fillLine(std::string_view line, const LinkValues& v, const Switches& sw, Mode mode) {
    const std::string_view values[SlotCount] = {v.prevPage, v.nextPage, v.prevName, v.name,
                                                v.nextName};
    std::string out;
    CompiledLine(line, sw, mode).fill(out, values);
    return out;
}

bool declaresCharset(std::string_view header) {
    for (auto tag = findNoCase(header, "<meta"); tag != std::string_view::npos;
         tag = findNoCase(header, "<meta", tag + 1)) {
        const auto end = header.find('>', tag);
        const std::string_view text =
            header.substr(tag, end == std::string_view::npos ? std::string_view::npos : end - tag);
        for (auto at = findNoCase(text, "charset"); at != std::string_view::npos;
             at = findNoCase(text, "charset", at + 1)) {
            auto after = at + 7;
            while (after < text.size() && (text[after] == ' ' || text[after] == '\t' ||
                                           text[after] == '\r' || text[after] == '\n'))
                ++after;
            if (after < text.size() && text[after] == '=')
                return true;
        }
    }
    return false;
}

GenerateResult Generate(const Workspace& ws, const Progress& progress) {
    if (!ws.state.FilesRead)
        return {GenerateOutcome::NotRead, 0};
    if (ws.mode == Mode::OneFile)
        return GenerateOneFile(ws, progress);
    return GeneratePerLink(ws, progress);
}

GenerateResult GenerateOneFile(const Workspace& ws, const Progress& progress) {
    TextWriter out(ws.state.OutputPath, ws.currentDir);
    return GenerateOneFile(ws, out, progress);
}

GenerateResult GenerateOneFile(const Workspace& ws, TextWriter& out, const Progress& progress) {
    const std::vector<CompiledLine> lines = compile(ws.linkTemplate, ws.switches, Mode::OneFile);
    const ListNames list(ws.files, false);
    const Frame frame(ws);
    const std::size_t n = ws.files.size();

    out.write(frame.head);
    std::string text, encoded;
    std::string_view values[SlotCount];
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, 0}; // the writer drops its temporary file
        list.valuesFor(i, ws.homeUrl, values);
        for (const auto& line : lines) {
            line.fill(text, values);
            text += "\r\n";
        }
        if (text.size() >= kChunk) {
            out.write(frame.charset == Charset::Utf8 ? text
                                                     : codepage::encodePage(text, frame.charset));
            text.clear();
        }
    }
    codepage::appendEncoded(encoded, text, frame.charset);
    out.write(encoded);
    out.write(frame.foot);
    out.commit();
    return {GenerateOutcome::Done, 1};
}

GenerateResult GeneratePerLink(const Workspace& ws, const Progress& progress) {
    const std::vector<CompiledLine> lines = compile(ws.linkTemplate, ws.switches, Mode::PerLink);
    const ListNames list(ws.files, true);
    const Frame frame(ws);
    const std::size_t n = ws.files.size();
    const std::string folder = paths::withTrailingSlash(perLinkFolder(ws));

    GenerateResult result;
    std::string text, encoded;
    std::string_view values[SlotCount];
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, result.written};
        list.valuesFor(i, ws.homeUrl, values);
        text.clear();
        for (const auto& line : lines) {
            line.fill(text, values);
            text += "\r\n";
        }
        // Page names come from file names others may have chosen: a link planted at one
        // is not followed out of the folder.
        TextWriter out(folder + list.pages[i], {}, WriteOptions{.followLink = false});
        out.write(frame.head);
        if (frame.charset == Charset::Utf8) {
            out.write(text);
        } else {
            encoded.clear();
            codepage::appendEncoded(encoded, text, frame.charset);
            out.write(encoded);
        }
        out.write(frame.foot);
        out.commit();
        ++result.written;
    }
    return result;
}

std::string perLinkFolder(const Workspace& ws) {
    const std::string& out = ws.state.OutputPath;
    if (out.empty())
        return ws.currentDir;
    const std::string full = paths::resolve(ws.currentDir, out);
    if (full.back() == '/' || paths::isDirectory(full))
        return full;
    const std::string_view folder = paths::folderPartWithSlash(full);
    return folder.empty() ? ws.currentDir : std::string(folder);
}

std::string outputTargetFor(Mode mode, std::string_view chosenPath) {
    if (mode == Mode::OneFile)
        return std::string(chosenPath);
    return std::string(paths::folderPartWithSlash(chosenPath));
}

std::string outputDialogFolder(const Workspace& ws) {
    return perLinkFolder(ws);
}

std::string firstPagePath(const Workspace& ws) {
    if (ws.mode == Mode::OneFile)
        return paths::resolve(ws.currentDir, ws.state.OutputPath);
    if (ws.files.empty())
        return {};
    return paths::withTrailingSlash(perLinkFolder(ws)) +
           pageName(paths::fileName(ws.files.front()));
}

std::string renderPage(const Workspace& ws, std::size_t item, std::size_t count) {
    // The pieces GenerateOneFile and GeneratePerLink build their pages from, joined in
    // memory instead of a file.
    const std::vector<CompiledLine> lines = compile(ws.linkTemplate, ws.switches, ws.mode);
    const ListNames list(ws.files, ws.mode == Mode::PerLink);
    const Frame frame(ws);
    const std::size_t n = ws.files.size();
    std::string text;
    std::string_view values[SlotCount];
    const auto append = [&](std::size_t i) {
        list.valuesFor(i, ws.homeUrl, values);
        for (const auto& line : lines) {
            line.fill(text, values);
            text += "\r\n";
        }
    };
    if (ws.mode == Mode::OneFile)
        for (std::size_t i = 0; i < std::min(count, n); ++i)
            append(i);
    else if (item < n)
        append(item);
    std::string page = frame.head;
    codepage::appendEncoded(page, text, frame.charset);
    page += frame.foot;
    return page;
}

} // namespace linkwerk
