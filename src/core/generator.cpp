// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator.h"

#include "codepage.h"
#include "collisions.h"
#include "editortext.h"
#include "htmlcontext.h"
#include "ioerror.h"
#include "outputtarget.h"
#include "pagefolder.h"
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

// A template the escaper cannot make safe, reported with its line.
IoError templateError(std::size_t line, const std::string& what) {
    return IoError(EINVAL, {}, "Link-Vorlage, Zeile " + std::to_string(line) + ": " + what);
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
        // Where the value lands: in the first repetition of the template, and in every
        // later one (they differ when the template ends in another context than it began).
        html::Context context[2] = {};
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
            pieces.push_back({std::string(line.substr(from, i - from)), slot, {}});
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

    // Works out where each value lands in repetition `rep` (0: the first, 1: the later
    // ones), the scanner standing where the line starts. A value no escaping can make
    // safe stops the run, naming the template line (`number`, counted from 1).
    void findContexts(html::ContextScanner& scanner, int rep, std::size_t number) {
        for (auto& piece : pieces) {
            scanner.feed(piece.text);
            piece.context[rep] = scanner.context();
            if (piece.context[rep].kind == html::Kind::Stop)
                throw templateError(number, "Ein Platzhalter " +
                                                std::string(piece.context[rep].why) +
                                                "; dort kann kein Name sicher stehen");
            // The value itself is not fed: escaped, it moves the state only where it
            // starts an unquoted attribute value.
            scanner.value();
        }
        scanner.feed(tail);
        scanner.feed("\r\n");
    }

    // Names go in as they are (Escaping::None), or in the form their place needs, links
    // made from their bytes on disk.
    void fill(std::string& out, const Value (&values)[SlotCount], Escaping level,
              bool later = false) const {
        for (const auto& piece : pieces) {
            out += piece.text;
            const Value& v = values[piece.slot];
            if (level == Escaping::None || v.asTyped)
                out += v.text;
            else
                html::appendEscaped(out, piece.context[later ? 1 : 0], v.text, level, v.raw);
        }
        out += tail;
    }
};

// The template's lines, cut once. With escaping, the places of the values are found by
// reading the header and the lines as the page will hold them. In one file the template
// is repeated: a template that ends where it did not begin (an attribute it opens at its
// end, say) puts the second item elsewhere than the first; from there on each
// repetition must land alike, or the run stops.
std::vector<CompiledLine> compile(const Workspace& ws, Mode mode, Escaping level) {
    std::vector<CompiledLine> lines;
    for (const auto& line : editorLines(ws.linkTemplate))
        lines.emplace_back(line, ws.switches, mode);
    if (level == Escaping::None)
        return lines;
    html::ContextScanner scanner;
    scanner.feed(ws.header);
    scanner.feed("\r\n");
    const html::ContextScanner first = scanner;
    for (std::size_t j = 0; j < lines.size(); ++j)
        lines[j].findContexts(scanner, 0, j + 1);
    if (mode == Mode::PerLink || scanner == first) {
        for (auto& line : lines)
            for (auto& piece : line.pieces)
                piece.context[1] = piece.context[0];
        return lines;
    }
    const html::ContextScanner second = scanner;
    for (std::size_t j = 0; j < lines.size(); ++j)
        lines[j].findContexts(scanner, 1, j + 1);
    if (!(scanner == second)) {
        // Name the first line whose values land elsewhere each time round.
        std::size_t number = lines.size();
        html::ContextScanner third = scanner;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            CompiledLine probe = lines[j];
            probe.findContexts(third, 0, j + 1);
            const bool same = std::equal(
                probe.pieces.begin(), probe.pieces.end(), lines[j].pieces.begin(),
                [](const auto& a, const auto& b) { return a.context[0] == b.context[1]; });
            if (!same) {
                number = j + 1;
                break;
            }
        }
        throw templateError(number, "Die Vorlage endet in einem anderen Zusammenhang, als sie "
                                    "beginnt, und ihre Wiederholungen landen jedes Mal "
                                    "woanders; so kann kein Name sicher eingesetzt werden");
    }
    return lines;
}

// Whether a page is HTML at all: a playlist, a CSV file or plain text has no tag in
// header, template or footer, and takes names as they are.
bool isMarkup(const Workspace& ws) {
    const auto markup = [](const std::string& text) {
        return text.find('<') != std::string::npos;
    };
    return markup(ws.header) || markup(ws.linkTemplate) || markup(ws.footer);
}

Escaping escapingOf(const Workspace& ws) {
    return isMarkup(ws) ? ws.settings.escaping : Escaping::None;
}

// The names and page names of the whole list, worked out once. Without subfolders a
// name is the file's bare name and a page its bare page name, as they always were. With
// subfolders every name and page is written relative to the folder of the file or page
// that holds it, so that each link reaches its file wherever the output lies. Every name
// and page also has its bytes on disk, which differ where a file or folder name is not
// valid UTF-8: links are made from those, and pages are written under them.
struct ListNames {
    std::vector<std::string_view> names; // below the folder read
    std::vector<std::string> raw;        // names' bytes on disk where they differ; else empty
    std::vector<std::string> pages;      // below the output folder
    std::vector<std::string> rawPages;   // pages' bytes on disk where they differ; else empty
    bool relative = false;
    bool ascii = true; // every name (and so every page name) is ASCII
    std::string up;    // from the output folder to the folder read, "" or ending in '/'
    std::string upOnDisk; // the same as the disk spells it
    std::vector<std::string> owned; // one-file mode: up + name, when up is not empty

    ListNames(const Workspace& ws, bool withPages, std::string_view outFolder = {})
        : relative(ws.files.withSubfolders()) {
        const FileList& files = ws.files;
        names.reserve(files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            names.push_back(relative ? files.name(i) : paths::fileName(files.name(i)));
            ascii = ascii && codepage::isAscii(names.back());
            const std::string_view disk =
                relative ? files.diskName(i) : paths::fileName(files.diskName(i));
            if (disk != names.back()) {
                raw.resize(files.size());
                raw[i] = disk;
            }
        }
        if (withPages) {
            const PageNames style = ws.settings.pageNames;
            pages.reserve(files.size());
            for (auto n : names)
                pages.push_back(pageName(n, style));
            if (!raw.empty()) {
                rawPages.resize(files.size());
                for (std::size_t i = 0; i < raw.size(); ++i)
                    if (!raw[i].empty())
                        rawPages[i] = pageName(raw[i], style);
            }
        }
        if (!relative)
            return;
        const std::string read = paths::resolve(ws.currentDir, files.folder()) + "x";
        up = paths::relativePath(outFolder, read);
        up.pop_back(); // the "x" stood for the name
        upOnDisk = up;
        // A folder on the way given by its bytes, not UTF-8: shown as its names are,
        // reached by its bytes.
        if (!codepage::isValidUtf8(up)) {
            up = codepage::fromFileSystemPath(up);
            raw.resize(files.size());
        }
        ascii = ascii && codepage::isAscii(up);
        if (!withPages && !up.empty()) {
            owned.reserve(names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (!raw.empty() && (!raw[i].empty() || up != upOnDisk))
                    raw[i].insert(0, upOnDisk + (raw[i].empty() ? std::string(names[i]) : ""));
                names[i] = owned.emplace_back(up + std::string(names[i]));
            }
        }
    }

    // Where the page of item i lies below the output folder, as the disk spells it.
    const std::string& diskPage(std::size_t i) const {
        return rawPages.empty() || rawPages[i].empty() ? pages[i] : rawPages[i];
    }
    std::string_view diskName(std::size_t i) const {
        return raw.empty() || raw[i].empty() ? names[i] : std::string_view(raw[i]);
    }

    Value name(std::size_t i) const {
        return {names[i], raw.empty() ? std::string_view() : std::string_view(raw[i])};
    }
    Value page(std::size_t i) const {
        return {pages[i], rawPages.empty() ? std::string_view() : std::string_view(rawPages[i])};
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
            v[PrevPage] = first ? homeValue : page(i - 1);
            v[NextPage] = last ? homeValue : page(i + 1);
        }
        if (!relative || pages.empty())
            return;
        // Per link with subfolders: from the folder of page i, as shown and as on disk
        // (a link made from the bytes on disk starts where the page really lies).
        const std::string_view here = paths::folderPartWithSlash(pages[i]);
        const std::string_view hereOnDisk = paths::folderPartWithSlash(diskPage(i));
        const auto fromHere = [&](Slot slot, const std::string& target,
                                  const std::string& targetOnDisk) {
            scratch[slot] = paths::relativePath(here, target);
            v[slot] = {scratch[slot]};
            if (raw.empty() && up == upOnDisk)
                return; // every name is spelt on disk as shown
            std::string& onDisk = scratch[SlotCount + slot];
            onDisk = paths::relativePath(hereOnDisk, targetOnDisk);
            if (onDisk != scratch[slot])
                v[slot].raw = onDisk;
        };
        const auto file = [&](std::size_t j, Slot slot) {
            fromHere(slot, up + std::string(names[j]), upOnDisk + std::string(diskName(j)));
        };
        file(i, Name);
        if (!first) {
            file(i - 1, PrevName);
            fromHere(PrevPage, pages[i - 1], diskPage(i - 1));
        }
        if (!last) {
            file(i + 1, NextName);
            fromHere(NextPage, pages[i + 1], diskPage(i + 1));
        }
    }
};

} // namespace

void makeFolders(const std::string& folder) {
    if (folder.empty() || paths::isDirectory(folder))
        return;
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string path = folder.substr(0, slash);
        const auto fs = paths::native(path);
        if (!fs)
            throw IoError(EINVAL, path);
        if (::mkdir(fs->c_str(), 0777) != 0 && errno != EEXIST)
            throw IoError(errno, path);
        if (slash == std::string::npos || slash + 1 == folder.size())
            break;
    }
}

namespace {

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
        : charset(pageCharset(ws).charset),
          asIs(charset == Charset::Utf8 ||
               (list.ascii && codepage::isAscii(ws.homeUrl) &&
                std::all_of(lines.begin(), lines.end(),
                            [](const CompiledLine& l) { return l.ascii(); }))) {
        // A plain-text page (a playlist, say: no tag in header, template or footer) gets
        // none: players read UTF-8 without it and some stumble over it.
        if (charset == Charset::Utf8 && !declaresCharset(ws.header) && isMarkup(ws))
            head = codepage::kBom;
        codepage::appendEncoded(head, ws.header, charset);
        head += "\r\n";
        codepage::appendEncoded(foot, ws.footer, charset);
        foot += "\r\n";
    }

    // Filled template lines (UTF-8) appended in the page's charset.
    void appendFilled(std::string& page, const std::string& text) const {
        if (asIs)
            page += text;
        else
            codepage::appendEncoded(page, text, charset);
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
        : lines(compile(ws, mode, escapingOf(ws))), list(ws, mode == Mode::PerLink, outFolder),
          frame(ws, list, lines), home_(ws.homeUrl), level_(escapingOf(ws)),
          oneFile_(mode == Mode::OneFile) {}

    // Appends the template lines filled for item i, each followed by CR LF.
    void appendItem(std::string& text, std::size_t i) {
        list.valuesFor(i, home_, values_, scratch_);
        for (const auto& line : lines) {
            line.fill(text, values_, level_, oneFile_ && i > 0);
            text += "\r\n";
        }
    }

    const std::vector<CompiledLine> lines;
    const ListNames list;
    const Frame frame;

private:
    std::string_view home_;
    Escaping level_;
    bool oneFile_;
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

std::string pageName(std::string_view name, PageNames style) {
    if (style == PageNames::Stem) {
        // The extension of the last part only: "Vol. 2/README" keeps its dot.
        const std::size_t start = name.rfind('/') + 1; // 0 without a '/'
        const auto dot = name.rfind('.');
        if (dot != std::string_view::npos && dot > start)
            name = name.substr(0, dot);
    }
    std::string page(name);
    page += ".html";
    return page;
}

std::string fillLine(std::string_view line, const LinkValues& v, const Switches& sw, Mode mode) {
    const Value values[SlotCount] = {
        {v.prevPage}, {v.nextPage}, {v.prevName}, {v.name}, {v.nextName}};
    std::string out;
    CompiledLine(line, sw, mode).fill(out, values, Escaping::None);
    return out;
}

std::string declaredCharset(std::string_view text) {
    for (auto tag = findNoCase(text, "<meta"); tag != std::string_view::npos;
         tag = findNoCase(text, "<meta", tag + 1)) {
        const auto end = text.find('>', tag);
        const std::string_view meta =
            text.substr(tag, end == std::string_view::npos ? std::string_view::npos : end - tag);
        for (auto at = findNoCase(meta, "charset"); at != std::string_view::npos;
             at = findNoCase(meta, "charset", at + 1)) {
            const auto isBlank = [&](std::size_t i) {
                return i < meta.size() && (meta[i] == ' ' || meta[i] == '\t' ||
                                           meta[i] == '\r' || meta[i] == '\n');
            };
            auto after = at + 7;
            while (isBlank(after))
                ++after;
            if (after >= meta.size() || meta[after] != '=')
                continue;
            ++after;
            while (isBlank(after))
                ++after;
            if (after < meta.size() && (meta[after] == '"' || meta[after] == '\''))
                ++after;
            std::size_t stop = after;
            while (stop < meta.size() && meta[stop] != '"' && meta[stop] != '\'' &&
                   meta[stop] != ';' && meta[stop] != '/' && !isBlank(stop))
                ++stop;
            std::string name(meta.substr(after, stop - after));
            for (char& c : name)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c + 32);
            return name;
        }
    }
    return {};
}

bool declaresCharset(std::string_view header) {
    return !declaredCharset(header).empty();
}

PageCharset pageCharset(const Workspace& ws) {
    PageCharset page;
    page.charset = ws.settings.charset;
    for (const std::string* text : {&ws.header, &ws.linkTemplate, &ws.footer}) {
        page.declared = declaredCharset(*text);
        if (!page.declared.empty())
            break;
    }
    if (page.declared.empty())
        return page;
    static constexpr std::string_view western[] = {
        "windows-1252", "cp1252",   "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1",
        "latin1",       "latin-1",  "l1",       "us-ascii",   "ascii",     "cp819",
    };
    if (page.declared == "utf-8" || page.declared == "utf8")
        page.charset = Charset::Utf8;
    else if (std::ranges::find(western, page.declared) != std::end(western))
        page.charset = Charset::Windows1252;
    else
        throw IoError(EINVAL, {},
                      "Die Seite erklärt den Zeichensatz „" + page.declared +
                          "“, in dem Linkwerk nicht schreiben kann: nur UTF-8 oder "
                          "Windows-1252 (ISO-8859-1, US-ASCII). Bitte die Angabe im Kopf, in "
                          "der Vorlage oder im Ende ändern");
    page.overrides = page.charset != ws.settings.charset;
    return page;
}

std::string charsetNote(const PageCharset& page) {
    const auto word = [](Charset c) {
        return std::string(c == Charset::Utf8 ? "UTF-8" : "Windows-1252");
    };
    if (!page.overrides)
        return {};
    return "Geschrieben in " + word(page.charset) + ", wie die Seite selbst erklärt (" +
           page.declared + "), nicht in " + word(page.charset == Charset::Utf8
                                                     ? Charset::Windows1252
                                                     : Charset::Utf8) +
           " wie unter „Zeichensatz“ eingestellt";
}

GenerateResult Generate(const Workspace& ws, const Progress& progress,
                        const ConfirmCollisions& confirm, bool touch) {
    if (!ws.state.FilesRead)
        return {GenerateOutcome::NotRead, 0};
    if (ws.mode == Mode::OneFile)
        return GenerateOneFile(ws, progress);
    // Asked once: the check and the count of pages written both compare names as the
    // output folder's file system does.
    const bool foldCase = ignoresCase(outputFolder(ws, Mode::PerLink));
    if (confirm) {
        const std::vector<PageCollision> collisions = findPageCollisions(ws, foldCase);
        // A name the file system cannot hold is never written, whatever the answer:
        // the run stops before its first page.
        std::vector<PageCollision> tooLong;
        for (const auto& c : collisions)
            if (c.kind == PageCollision::TooLong)
                tooLong.push_back(c);
        if (!tooLong.empty())
            throw IoError(ENAMETOOLONG, outputFolder(ws, Mode::PerLink),
                          "Diese Seitennamen sind zu lang für das Dateisystem; nichts "
                          "geschrieben:\n" +
                              collisionLines(tooLong) + "Kürzere Dateinamen helfen");
        if (!collisions.empty() && !confirm(collisions))
            return {GenerateOutcome::Declined, 0};
    }
    return GeneratePerLink(ws, progress, touch, foldCase);
}

GenerateResult GenerateOneFile(const Workspace& ws, const Progress& progress) {
    TextWriter out(ws.state.OutputPath, ws.currentDir);
    return GenerateOneFile(ws, out, progress);
}

GenerateResult GenerateOneFile(const Workspace& ws, TextWriter& out, const Progress& progress,
                               std::string_view pageFolder) {
    PageMaker maker(ws, Mode::OneFile,
                    pageFolder.empty() ? outputFolder(ws, Mode::OneFile)
                                       : paths::withTrailingSlash(pageFolder));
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

GenerateResult GeneratePerLink(const Workspace& ws, const Progress& progress, bool touch,
                               std::optional<bool> foldCase) {
    const std::string folder = outputFolder(ws, Mode::PerLink);
    PageMaker maker(ws, Mode::PerLink, folder);
    const ListNames& list = maker.list;
    const Frame& frame = maker.frame;
    const std::size_t n = ws.files.size();

    // An item whose page an earlier item already wrote adds no page file to the count;
    // first[i] is the item that wrote it first.
    std::vector<std::size_t> first(n);
    std::vector<std::string_view> onDisk;
    onDisk.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        onDisk.push_back(list.diskPage(i));
        first[i] = i;
    }
    // Where the file system ignores case, Lied.html and lied.html are one file.
    const bool fold = foldCase ? *foldCase : ignoresCase(folder);
    std::vector<std::string> folded;
    if (fold)
        for (const std::string_view p : onDisk)
            folded.push_back(foldedName(p));
    const std::vector<std::string_view> same(folded.begin(), folded.end());
    const std::vector<std::string_view>& compared = fold ? same : onDisk;
    const std::vector<std::size_t> order = pageOrder(compared);
    for (std::size_t k = 1; k < order.size(); ++k)
        if (compared[order[k]] == compared[order[k - 1]])
            first[order[k]] = first[order[k - 1]]; // the order is stable: the first comes first

    GenerateResult result;
    if (n == 0)
        return result;
    // Every page and folder below the output folder is reached from here, never through
    // a link.
    PageFolder pages(folder);
    std::vector<bool> leftAlone(n, false);
    std::string text, page;
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, result.written, result.current};
        text.clear();
        maker.appendItem(text, i);
        page = frame.head;
        frame.appendFilled(page, text);
        page += frame.foot;
        const PageWrite done = pages.write(onDisk[i], list.pages[i], page, touch);
        const std::size_t f = first[i];
        if (f == i) {
            leftAlone[i] = done == PageWrite::Current;
            ++(leftAlone[i] ? result.current : result.written);
        } else if (leftAlone[f] && done == PageWrite::Written) {
            // Left alone first, written now: it counts as written.
            leftAlone[f] = false;
            --result.current;
            ++result.written;
        }
    }
    return result;
}

bool pagesOutsideListedFolder(const Workspace& ws, std::string_view pageFolder) {
    if (ws.files.withSubfolders() || ws.files.empty())
        return false;
    const std::string out =
        pageFolder.empty() ? outputFolder(ws, ws.mode) : paths::withTrailingSlash(pageFolder);
    // Every name of the list lies in one folder without subfolders; the list may also be
    // a set of whole paths, whose folders are the items' own.
    const std::string read =
        paths::resolve(ws.currentDir, paths::folderPartWithSlash(ws.files.diskPath(0)));
    struct stat a {
    }, b{};
    const auto outFs = paths::native(out), readFs = paths::native(read.empty() ? "." : read);
    if (outFs && readFs && ::stat(outFs->c_str(), &a) == 0 && ::stat(readFs->c_str(), &b) == 0)
        return a.st_dev != b.st_dev || a.st_ino != b.st_ino;
    return paths::relativePath(out, paths::withTrailingSlash(read) + "x") != "x";
}

std::string outsideFolderHint(std::string_view remedy) {
    return "Hinweis: Die Ausgabe liegt nicht im eingelesenen Ordner; ihre Links nennen nur die "
           "Dateinamen und führen so ins Leere. Mit " +
           std::string(remedy) + " werden die Links relativ zur Seite geschrieben.";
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
    maker.frame.appendFilled(page, text);
    page += maker.frame.foot;
    return page;
}

} // namespace linkwerk
