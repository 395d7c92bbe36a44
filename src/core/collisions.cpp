// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/collisions.h"

#include "core/codepage.h"
#include "core/fields.h"
#include "core/generator.h"
#include "core/ioerror.h"
#include "core/outputtarget.h"
#include "core/paths.h"
#include "core/runsort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace linkwerk {

namespace {

std::vector<PageCollision> sortedByPage(std::vector<PageCollision> found) {
    std::stable_sort(
        found.begin(), found.end(),
        [](const PageCollision& a, const PageCollision& b) { return a.page < b.page; });
    return found;
}

// The longest file name the file system of `folder` takes: asked of the folder, or of the
// nearest folder above it that exists when the run is still to make it.
std::size_t longestName(std::string folder) {
    for (;;) {
        if (const auto fs = paths::native(folder.empty() ? "." : folder)) {
            errno = 0;
            const long max = ::pathconf(fs->c_str(), _PC_NAME_MAX);
            if (max > 0)
                return static_cast<std::size_t>(max);
            if (errno == 0)
                return static_cast<std::size_t>(-1); // no limit
        }
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        const std::string_view up = paths::folderPartWithSlash(folder);
        if (up.empty() || up.size() >= folder.size())
            return NAME_MAX;
        folder = std::string(up);
    }
}

// The folder's full path with every link resolved, ending in '/'; nothing when it does not
// exist.
std::optional<std::string> realFolder(const std::string& folder) {
    const auto fs = paths::native(folder.empty() ? "." : folder);
    if (!fs)
        return std::nullopt;
    char* real = ::realpath(fs->c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::string out = paths::withTrailingSlash(real);
    std::free(real);
    return out;
}

} // namespace

std::vector<PageCollision> findPageCollisions(const Workspace& ws) {
    return findPageCollisions(ws, ignoresCase(outputFolder(ws, Mode::PerLink)));
}

std::vector<PageCollision> findPageCollisions(const Workspace& ws, bool foldCase) {
    const std::string output = outputFolder(ws, Mode::PerLink);
    // The names as the pages hold them and the pages they get: without subfolders the
    // bare names, with subfolders the paths below the folder read, mirrored below the
    // output folder. Pages are told apart by their bytes on disk: two names that show
    // alike are two pages when the disk spells them differently, unless the output
    // folder's file system ignores case and so makes them one file.
    const bool relative = ws.files.withSubfolders();
    const PageNames style = ws.settings.pageNames;
    const std::size_t n = ws.files.size();
    const auto names = [&](std::size_t i) {
        return relative ? ws.files.name(i) : paths::fileName(ws.files.name(i));
    };
    const auto diskNames = [&](std::size_t i) {
        return relative ? ws.files.diskName(i) : paths::fileName(ws.files.diskName(i));
    };
    // A page is its stem (or whole name) and ".html", cut from the list's names as it is
    // compared: the pages of a large list cost no second copy of its names. Their bytes
    // on disk (folded where case does not count) are made only where they differ.
    std::vector<std::string> diskPages;
    for (std::size_t i = 0; i < n; ++i)
        if (diskNames(i) != names(i) || foldCase) {
            diskPages.resize(n);
            diskPages[i] = pageName(diskNames(i), style);
            if (foldCase)
                diskPages[i] = foldedName(diskPages[i]);
        }
    const auto pages = [&](std::size_t i) { return pageParts(names(i), style).joined(); };
    const auto onDisk = [&](std::size_t i) {
        return diskPages.empty() || diskPages[i].empty() ? pageParts(names(i), style)
                                                         : PageParts{diskPages[i], {}};
    };
    const PageTable table(n, onDisk);
    const auto same = [&](std::size_t i, std::size_t j) { return table.compare(i, j) == 0; };

    std::vector<PageCollision> found;
    // The pages in order: equal ones stand together, the first listed first.
    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    runSort(order, [&](std::uint32_t a, std::uint32_t b) { return table.compare(a, b) < 0; });
    for (std::size_t k = 0; k < order.size();) {
        std::size_t end = k + 1;
        while (end < order.size() && same(order[end], order[k]))
            ++end;
        if (end - k > 1) {
            PageCollision c{pages(order[k]), {}};
            for (std::size_t j = k; j < end; ++j)
                c.names.emplace_back(names(order[j]));
            found.push_back(std::move(c));
        }
        k = end;
    }

    // Page names the file system cannot hold: the last part is the only one not taken
    // from a folder that exists.
    const std::size_t nameMax = longestName(output);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const PageParts page = onDisk(order[k]);
        // The last part of head and tail: the tail is ".html" or empty, no '/' in it.
        const std::size_t length = paths::fileName(page.head).size() + page.rest().size();
        if ((k == 0 || !same(order[k], order[k - 1])) && length > nameMax)
            found.push_back({pages(order[k]),
                             {std::string(names(order[k]))},
                             {},
                             PageCollision::TooLong,
                             length,
                             nameMax});
    }

    // Pages that are listed files: the output folder may be the folder read, a folder
    // inside it or above it. Both sides are compared as the full paths their folders
    // really have (links resolved), so a page anywhere in the tree meets the file it
    // would replace.
    const auto outReal = realFolder(output);
    if (!outReal)
        return sortedByPage(std::move(found)); // the folder is made by the run
    std::unordered_map<std::string, std::optional<std::string>> realOf; // listed folder
    const auto listedFolder = [&](const std::string& folder) -> const std::optional<std::string>& {
        auto [it, fresh] = realOf.try_emplace(folder);
        if (fresh)
            it->second = realFolder(paths::resolve(ws.currentDir, folder.empty() ? "." : folder));
        return it->second;
    };
    const auto key = [&](std::string path) { return foldCase ? foldedName(path) : path; };
    // Only listed files below the output folder can be met by a page: a large list read
    // elsewhere costs no table.
    const std::string below = key(*outReal);
    std::unordered_map<std::string, std::size_t> listedAt; // full path on disk -> item
    for (std::size_t i = 0; i < n; ++i) {
        const std::string folder(relative ? ws.files.folder()
                                          : paths::folderPartWithSlash(ws.files.diskPath(i)));
        const auto& real = listedFolder(folder);
        if (!real)
            continue;
        std::string full = key(*real + std::string(diskNames(i)));
        if (full.starts_with(below))
            listedAt.try_emplace(std::move(full), i);
    }
    if (listedAt.empty())
        return sortedByPage(std::move(found));
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        if (k != 0 && same(i, order[k - 1]))
            continue;
        const std::string page = *outReal + pageName(diskNames(i), style);
        const auto it = listedAt.find(key(page));
        if (it == listedAt.end())
            continue;
        PageCollision c{pages(i), {}, {}, PageCollision::ReplacesListedFile};
        if (names(it->second) != c.page)
            c.listed = std::string(names(it->second));
        found.push_back(std::move(c));
    }
    return sortedByPage(std::move(found));
}

std::string foldedName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        const std::size_t n = codepage::decodeUtf8(name, i, cp);
        if (n == 0) { // a byte that is not UTF-8 stays as it is
            out += name[i++];
            continue;
        }
        codepage::appendUtf8(out, codepage::foldCaseFully(cp));
        i += n;
    }
    return out;
}

bool ignoresCase(const std::string& folder) {
    // Asked of the nearest folder that exists: a folder the run still has to make lies
    // on that folder's file system.
    std::string probeIn = folder;
    for (;;) {
        if (paths::isDirectory(probeIn.empty() ? "." : probeIn))
            break;
        while (probeIn.size() > 1 && probeIn.back() == '/')
            probeIn.pop_back();
        const std::string_view up = paths::folderPartWithSlash(probeIn);
        if (up.empty() || up.size() >= probeIn.size())
            return false;
        probeIn = std::string(up);
    }
    const auto fs = paths::native(probeIn.empty() ? "." : probeIn);
    const int dir = ::open(fs->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    // A name of its own for each probe, in lower case; looked up in upper case.
    static std::atomic<unsigned> counter{0};
    const std::string lower =
        ".lwprobe-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-case";
    std::string upper = lower;
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The upper-case name is new before the probe is made; should it be there after, it
    // is the probe. (Inode numbers cannot tell: FUSE file systems may hand out a new one
    // for each name looked up.)
    bool folds = false;
    struct stat found {};
    if (::fstatat(dir, upper.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
        const int fd = ::openat(dir, lower.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            folds = ::fstatat(dir, upper.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
            ::close(fd);
            // A FUSE file system (a USB stick through fusefat) may still be releasing the
            // file when close() returns and refuse to remove it for a moment: the probe
            // must not stay behind.
            for (int tries = 0;
                 ::unlinkat(dir, lower.c_str(), 0) != 0 && errno != ENOENT && tries < 50; ++tries)
                ::usleep(2000);
        }
    }
    ::close(dir);
    return folds;
}

std::vector<PageCollision> findOutputCollisions(const Workspace& ws) {
    std::vector<PageCollision> found;
    if (!ws.settings.fields)
        return found;
    const fields::WordSet used =
        fields::wordsIn(ws.header) | fields::wordsIn(ws.linkTemplate) | fields::wordsIn(ws.footer);
    if ((used & fields::bit(fields::Word::Page)) == 0)
        return found;
    // The pages of a per-link run lie below the one file's folder, as the names lie below
    // the folder read; only those of the folder itself can be the file.
    const std::string_view output = paths::fileName(ws.state.OutputPath);
    for (std::size_t i = 0; i < ws.files.size(); ++i) {
        const std::string_view name = ws.files.diskName(i);
        const std::string_view own = ws.files.withSubfolders() ? name : paths::fileName(name);
        if (own.find('/') != std::string_view::npos)
            continue;
        if (std::string page = pageName(own, ws.settings.pageNames); page == output) {
            PageCollision c;
            c.kind = PageCollision::IsTheOutput;
            c.page = std::move(page);
            c.names.emplace_back(paths::fileName(ws.files.name(i)));
            found.push_back(std::move(c));
        }
    }
    return found;
}

std::string collisionLines(const std::vector<PageCollision>& collisions, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < collisions.size() && i < limit; ++i) {
        const PageCollision& c = collisions[i];
        const std::string page = shownText(c.page);
        text += page;
        if (c.kind == PageCollision::ReplacesListedFile) {
            text += " ersetzt die Datei " + shownText(c.listed.empty() ? c.page : c.listed) +
                    " der Liste";
        } else if (c.kind == PageCollision::IsTheOutput) {
            text += " für " + shownText(c.names.front()) + " ist die Ausgabedatei selbst";
        } else if (c.kind == PageCollision::TooLong) {
            text += " ist zu lang für das Dateisystem (" + std::to_string(c.length) +
                    " Bytes, höchstens " + std::to_string(c.limit) + ")";
        } else {
            text += " für ";
            for (std::size_t j = 0; j < c.names.size(); ++j)
                text += (j == 0                    ? ""
                         : j + 1 == c.names.size() ? " und "
                                                   : ", ") +
                        shownText(c.names[j]);
        }
        text += '\n';
    }
    if (collisions.size() > limit)
        text += "… und " + std::to_string(collisions.size() - limit) + " weitere\n";
    return text;
}

} // namespace linkwerk
