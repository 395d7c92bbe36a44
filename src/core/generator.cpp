#include "generator.h"

#include "paths.h"
#include "textfile.h"

#include <algorithm>
#include <vector>

namespace linkwerk {

namespace {

constexpr std::size_t kProgressEvery = 256;

bool keepGoing(const Progress& progress, std::size_t done, std::size_t total) {
    return !progress || done % kProgressEvery != 0 || progress(done, total);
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

    LinkValues valuesFor(std::size_t i, std::string_view home) const {
        const std::size_t n = names.size();
        const bool first = i == 0, last = i + 1 == n;
        LinkValues v;
        v.name = names[i];
        v.prevName = first ? home : names[i - 1];
        v.nextName = last ? home : names[i + 1];
        if (!pages.empty()) {
            v.prevPage = first ? home : std::string_view(pages[i - 1]);
            v.nextPage = last ? home : std::string_view(pages[i + 1]);
        }
        return v;
    }
};

} // namespace

std::string pageName(std::string_view name) {
    if (name.size() >= 4)
        name.remove_suffix(4);
    std::string page(name);
    page += ".html";
    return page;
}

std::string applyPass(std::string_view line, char c, bool on, std::string_view r) {
    if (!on || line.find(c) == std::string_view::npos)
        return std::string(line);
    std::string out;
    out.reserve(line.size() + r.size() * 2);
    std::size_t pos = 0;
    for (auto hit = line.find(c); hit != std::string_view::npos; hit = line.find(c, pos)) {
        out.append(line, pos, hit - pos);
        out.append(r);
        pos = hit + 1;
    }
    out.append(line, pos);
    return out;
}

std::string fillLine(std::string_view line, const LinkValues& v, const Switches& sw, Mode mode) {
    std::string out(line);
    // Most passes find nothing to replace: skip them without building a copy.
    const auto pass = [&out](char c, bool on, std::string_view r) {
        if (on && out.find(c) != std::string::npos)
            out = applyPass(out, c, true, r);
    };
    if (mode == Mode::PerLink) {
        pass(PrevPageChar, sw.datVor, v.prevPage);
        pass(NextPageChar, sw.datNach, v.nextPage);
    }
    pass(PrevNameChar, sw.vor, v.prevName);
    pass(CurrentNameChar, sw.akt, v.name);
    pass(NextNameChar, sw.nach, v.nextName);
    return out;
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
    const std::vector<std::string> lines = editorLines(ws.linkTemplate);
    const ListNames list(ws.files, false);
    const std::size_t n = ws.files.size();

    out.writeLine(ws.header);
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, 0}; // the writer drops its temporary file
        const LinkValues v = list.valuesFor(i, ws.homeUrl);
        for (const auto& line : lines)
            out.writeLine(fillLine(line, v, ws.switches, Mode::OneFile));
    }
    out.writeLine(ws.footer);
    out.commit();
    return {GenerateOutcome::Done, 1};
}

GenerateResult GeneratePerLink(const Workspace& ws, const Progress& progress) {
    const std::vector<std::string> lines = editorLines(ws.linkTemplate);
    const ListNames list(ws.files, true);
    const std::size_t n = ws.files.size();
    const std::string folder = paths::withTrailingSlash(perLinkFolder(ws));

    GenerateResult result;
    std::string page;
    for (std::size_t i = 0; i < n; ++i) {
        if (!keepGoing(progress, i, n))
            return {GenerateOutcome::Cancelled, result.written};
        const LinkValues v = list.valuesFor(i, ws.homeUrl);
        page.clear();
        page += ws.header;
        page += "\r\n";
        for (const auto& line : lines) {
            page += fillLine(line, v, ws.switches, Mode::PerLink);
            page += "\r\n";
        }
        page += ws.footer;
        page += "\r\n";
        // Page names come from file names others may have chosen: a link planted at one
        // is not followed out of the folder.
        TextWriter out(folder + list.pages[i], {}, WriteOptions{.followLink = false});
        out.write(page);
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
    const std::vector<std::string> lines = editorLines(ws.linkTemplate);
    const ListNames list(ws.files, ws.mode == Mode::PerLink);
    const std::size_t n = ws.files.size();
    std::string page = ws.header + "\r\n";
    const auto append = [&](std::size_t i) {
        const LinkValues v = list.valuesFor(i, ws.homeUrl);
        for (const auto& line : lines) {
            page += fillLine(line, v, ws.switches, ws.mode);
            page += "\r\n";
        }
    };
    if (ws.mode == Mode::OneFile)
        for (std::size_t i = 0; i < std::min(count, n); ++i)
            append(i);
    else if (item < n)
        append(item);
    page += ws.footer;
    page += "\r\n";
    return page;
}

} // namespace linkwerk
