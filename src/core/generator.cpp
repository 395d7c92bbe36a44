#include "generator.h"

#include "codepage.h"
#include "collisions.h"
#include "editortext.h"
#include "htmlcontext.h"
#include "ioerror.h"
#include "outputtarget.h"
#include "paths.h"
#include "textwriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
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

// A value as a placeholder inserts it: a name (with the bytes it has on disk, when those
// are not its UTF-8), or the home address, which goes in as typed.
struct Value {
    std::string_view text;
    std::string_view raw = {}; // empty: the name's bytes on disk are `text`
    bool asTyped = false;
};

// A template line cut at its placeholders once, before the items are filled in: the text
// before each placeholder, the placeholder, and the text after the last one.
struct CompiledLine {
    struct Piece {
        std::string text;
        Slot slot;
        html::Context context = html::Context::Text; // where the value lands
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

    // Whether the line's own text is ASCII.
    bool ascii() const {
        return codepage::isAscii(tail) &&
               std::all_of(pieces.begin(), pieces.end(),
                           [](const Piece& p) { return codepage::isAscii(p.text); });
    }

    // Works out where each value lands, the scanner standing where the line starts.
    void findContexts(html::ContextScanner& scanner) {
        for (auto& piece : pieces) {
            scanner.feed(piece.text);
            piece.context = scanner.context();
            // The value itself is not fed, but right after an '=' it starts an unquoted
            // attribute value, which the next space ends: stand in for it.
            scanner.feed("x");
        }
        scanner.feed(tail);
        scanner.feed("\r\n");
    }

    // Names go in as they are, or (escape) in the form their place needs: percent-encoded
    // from their bytes on disk in a URL, HTML-escaped elsewhere.
    void fill(std::string& out, const Value (&values)[SlotCount], bool escape) const {
        for (const auto& piece : pieces) {
            out += piece.text;
            const Value& v = values[piece.slot];
            if (!escape || v.asTyped)
                out += v.text;
            else if (piece.context == html::Context::Url)
                out += html::percentEncode(v.raw.empty() ? v.text : v.raw);
            else
                out += html::escape(piece.context, v.text);
        }
        out += tail;
    }
};

// The template's lines, cut once. With escaping, the places of the values are found by
// reading the header and the lines as the page will hold them.
std::vector<CompiledLine> compile(const Workspace& ws, Mode mode) {
    std::vector<CompiledLine> lines;
    for (const auto& line : editorLines(ws.linkTemplate))
        lines.emplace_back(line, ws.switches, mode);
    if (ws.settings.escapeNames) {
        html::ContextScanner scanner;
        scanner.feed(ws.header);
        scanner.feed("\r\n");
        for (auto& line : lines)
            line.findContexts(scanner);
    }
    return lines;
}

// The names and page names of the whole list, worked out once. Without subfolders a
// name is the file's bare name and a page its bare page name, as they always were. With
// subfolders every name and page is written relative to the folder of the file or page
// that holds it, so that each link reaches its file wherever the output lies.
struct ListNames {
    std::vector<std::string_view> names; // below the folder read
    std::vector<std::string> raw;        // names with their last part's bytes on disk where those
                                         // differ; else empty
    std::vector<std::string> pages;      // below the output folder
    bool relative = false;
    bool ascii = true; // every name (and so every page name) is ASCII
    std::string up;    // from the output folder to the folder read, "" or ending in '/'
    std::vector<std::string> owned; // one-file mode: up + name, when up is not empty

    ListNames(const Workspace& ws, bool withPages, std::string_view outFolder = {})
        : relative(ws.files.withSubfolders()) {
        const FileList& files = ws.files;
        names.reserve(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            names.push_back(relative ? files.name(i) : paths::fileName(files.name(i)));
            ascii = ascii && codepage::isAscii(names.back());
        }
        if (!ws.rawNames.empty()) {
            raw.resize(files.size());
            for (std::size_t i = 0; i < files.size(); ++i)
                if (const auto it = ws.rawNames.find(files.path(i)); it != ws.rawNames.end())
                    raw[i] = std::string(paths::folderPartWithSlash(names[i])) +
                             std::string(paths::fileName(it->second));
        }
        if (withPages) {
            pages.reserve(files.size());
            for (auto n : names)
                pages.push_back(pageName(n));
        }
        if (!relative)
            return;
        const std::string read = paths::resolve(ws.currentDir, files.folder()) + "x";
        up = paths::relativePath(outFolder, read);
        up.pop_back(); // the "x" stood for the name
        ascii = ascii && codepage::isAscii(up);
        if (!withPages && !up.empty()) {
            owned.reserve(names.size());
            for (auto& n : names)
                n = owned.emplace_back(up + std::string(n));
            for (auto& r : raw)
                if (!r.empty())
                    r.insert(0, up);
        }
    }

    Value name(std::size_t i) const {
        return {names[i], raw.empty() ? std::string_view() : std::string_view(raw[i])};
    }

    // scratch holds the texts made for item i; the values point into it or into the list.
    void valuesFor(std::size_t i, std::string_view home, Value (&v)[SlotCount],
                   std::string (&scratch)[2 * SlotCount]) const {
        const std::size_t n = names.size();
        const bool first = i == 0, last = i + 1 == n;
        const Value homeValue{home, {}, true};
        v[Name] = name(i);
        v[PrevName] = first ? homeValue : name(i - 1);
        v[NextName] = last ? homeValue : name(i + 1);
        if (!pages.empty()) {
            v[PrevPage] = first ? homeValue : Value{pages[i - 1]};
            v[NextPage] = last ? homeValue : Value{pages[i + 1]};
        }
        if (!relative || pages.empty())
            return;
        // Per link with subfolders: from the folder of page i.
        const std::string_view here = paths::folderPartWithSlash(pages[i]);
        const auto fromHere = [&](Slot slot, std::string_view target, std::string_view rawTarget) {
            scratch[slot] = paths::relativePath(here, target);
            v[slot] = {scratch[slot]};
            if (!rawTarget.empty()) {
                scratch[SlotCount + slot] = paths::relativePath(here, rawTarget);
                v[slot].raw = scratch[SlotCount + slot];
            }
        };
        const auto file = [&](std::size_t j, Slot slot) {
            std::string rawPath = raw.empty() || raw[j].empty() ? std::string() : up + raw[j];
            fromHere(slot, up + std::string(names[j]), rawPath);
        };
        file(i, Name);
        if (!first) {
            file(i - 1, PrevName);
            fromHere(PrevPage, pages[i - 1], {});
        }
        if (!last) {
            file(i + 1, NextName);
            fromHere(NextPage, pages[i + 1], {});
        }
    }
};

// Makes the folders of a page below the output folder that do not exist yet.
void makeFolders(const std::string& outFolder, std::string_view pagePath, std::string& made) {
    const std::string_view folder = paths::folderPartWithSlash(pagePath);
    if (folder.empty() || folder == made)
        return;
    for (std::size_t slash = folder.find('/'); slash != std::string_view::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string path = outFolder + std::string(folder.substr(0, slash));
        const auto fs = paths::native(path);
        if (!fs)
            throw IoError(EINVAL, path);
        if (::mkdir(fs->c_str(), 0777) != 0 && errno != EEXIST)
            throw IoError(errno, path);
    }
    made = folder;
}

// What every page or file starts and ends with, in its charset: the header as held and
// CR LF, the footer as held and CR LF. A UTF-8 page whose header names no charset of its
// own starts with a byte order mark, so that browsers opening it from disk read it as
// UTF-8.
struct Frame {
    std::string head, foot;
    Charset charset;
    // The filled lines need no encoding: UTF-8, or nothing in them but ASCII (the usual
    // folder), which is the same in both charsets.
    bool asIs;

    Frame(const Workspace& ws, const ListNames& list, const std::vector<CompiledLine>& lines)
        : charset(ws.settings.charset),
          asIs(charset == Charset::Utf8 ||
               (list.ascii && codepage::isAscii(ws.homeUrl) &&
                std::all_of(lines.begin(), lines.end(),
                            [](const CompiledLine& l) { return l.ascii(); }))) {
        // A plain-text page (a playlist, say: no tag in header, template or footer) gets
        // none: players read UTF-8 without it and some stumble over it.
        const auto markup = [](const std::string& text) {
            return text.find('<') != std::string::npos;
        };
        if (charset == Charset::Utf8 && !declaresCharset(ws.header) &&
            (markup(ws.header) || markup(ws.linkTemplate) || markup(ws.footer)))
            head = codepage::kBom;
        codepage::appendEncoded(head, ws.header, charset);
        head += "\r\n";
        codepage::appendEncoded(foot, ws.footer, charset);
        foot += "\r\n";
    }

    // Filled template lines (UTF-8) written in the page's charset; `scratch` holds the
    // encoded bytes.
    void writeFilled(TextWriter& out, const std::string& text, std::string& scratch) const {
        if (asIs) {
            out.write(text);
            return;
        }
        scratch.clear();
        codepage::appendEncoded(scratch, text, charset);
        out.write(scratch);
    }
};

// What every page of a run is made of, worked out once: the template cut at its
// placeholders, the list's names and pages, and the frame. Writing a file and showing
// the preview fill items through the same calls.
class PageMaker {
public:
    PageMaker(const Workspace& ws, Mode mode, const std::string& outFolder)
        : lines(compile(ws, mode)), list(ws, mode == Mode::PerLink, outFolder),
          frame(ws, list, lines), home_(ws.homeUrl), escape_(ws.settings.escapeNames) {}

    // Appends the template lines filled for item i, each followed by CR LF.
    void appendItem(std::string& text, std::size_t i) {
        list.valuesFor(i, home_, values_, scratch_);
        for (const auto& line : lines) {
            line.fill(text, values_, escape_);
            text += "\r\n";
        }
    }

    const std::vector<CompiledLine> lines;
    const ListNames list;
    const Frame frame;

private:
    std::string_view home_;
    bool escape_;
    Value values_[SlotCount];
    std::string scratch_[2 * SlotCount];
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
    const Value values[SlotCount] = {
        {v.prevPage}, {v.nextPage}, {v.prevName}, {v.name}, {v.nextName}};
    std::string out;
    CompiledLine(line, sw, mode).fill(out, values, false);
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

GenerateResult Generate(const Workspace& ws, const Progress& progress,
                        const ConfirmCollisions& confirm) {
    if (!ws.state.FilesRead)
        return {GenerateOutcome::NotRead, 0};
    if (ws.mode == Mode::OneFile)
        return GenerateOneFile(ws, progress);
    if (confirm) {
        const std::vector<PageCollision> collisions = findPageCollisions(ws);
        if (!collisions.empty() && !confirm(collisions))
            return {GenerateOutcome::Declined, 0};
    }
    return GeneratePerLink(ws, progress);
}

GenerateResult GenerateOneFile(const Workspace& ws, const Progress& progress) {
    TextWriter out(ws.state.OutputPath, ws.currentDir);
    return GenerateOneFile(ws, out, progress);
}

GenerateResult GenerateOneFile(const Workspace& ws, TextWriter& out, const Progress& progress) {
    PageMaker maker(ws, Mode::OneFile, outputFolder(ws, Mode::OneFile));
    const Frame& frame = maker.frame;
    const std::size_t n = ws.files.size();

    out.write(frame.head);
    std::string text, encoded;
    // The filled lines go out in chunks, encoded as a whole once filled.
    const auto flush = [&] {
        frame.writeFilled(out, text, encoded);
        text.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, 0}; // the writer drops its temporary file
        maker.appendItem(text, i);
        if (text.size() >= kChunk)
            flush();
    }
    flush();
    out.write(frame.foot);
    out.commit();
    return {GenerateOutcome::Done, 1};
}

GenerateResult GeneratePerLink(const Workspace& ws, const Progress& progress) {
    const std::string folder = outputFolder(ws, Mode::PerLink);
    PageMaker maker(ws, Mode::PerLink, folder);
    const ListNames& list = maker.list;
    const Frame& frame = maker.frame;
    const std::size_t n = ws.files.size();

    // An item whose page an earlier item already wrote adds no page file to the count.
    std::vector<bool> repeated(n, false);
    const std::vector<std::size_t> order = pageOrder(list.pages);
    for (std::size_t k = 1; k < order.size(); ++k)
        if (list.pages[order[k]] == list.pages[order[k - 1]])
            repeated[order[k]] = true; // the order is stable: order[k - 1] comes first

    GenerateResult result;
    std::string text, encoded, made;
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, result.written};
        makeFolders(folder, list.pages[i], made);
        text.clear();
        maker.appendItem(text, i);
        // Page names come from file names others may have chosen: a link planted at one
        // is not followed out of the folder.
        TextWriter out(folder + list.pages[i], {}, WriteOptions{.followLink = false});
        out.write(frame.head);
        frame.writeFilled(out, text, encoded);
        out.write(frame.foot);
        out.commit();
        if (!repeated[i])
            ++result.written;
    }
    return result;
}

std::string renderPage(const Workspace& ws, std::size_t item, std::size_t count) {
    // The pieces GenerateOneFile and GeneratePerLink build their pages from, joined in
    // memory instead of a file.
    PageMaker maker(ws, ws.mode, outputFolder(ws, ws.mode));
    const std::size_t n = ws.files.size();
    std::string text;
    if (ws.mode == Mode::OneFile)
        for (std::size_t i = 0; i < std::min(count, n); ++i)
            maker.appendItem(text, i);
    else if (item < n)
        maker.appendItem(text, item);
    std::string page = maker.frame.head;
    if (maker.frame.asIs)
        page += text;
    else
        codepage::appendEncoded(page, text, maker.frame.charset);
    page += maker.frame.foot;
    return page;
}

} // namespace linkwerk
