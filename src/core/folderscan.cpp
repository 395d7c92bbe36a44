// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/folderscan.h"

#include "core/codepage.h"
#include "core/collation.h"
#include "core/ioerror.h"
#include "core/media.h"
#include "core/paths.h"
#include "core/runsort.h"
#include "core/thumbnails.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace linkwerk {

namespace {

// Case folding of ASCII once per byte value: the sort of a large folder compares names
// millions of times, and most names are ASCII.
const std::array<unsigned char, 128> asciiFold = [] {
    std::array<unsigned char, 128> t{};
    for (unsigned b = 0; b < 128; ++b)
        t[b] = static_cast<unsigned char>(codepage::foldCase(b));
    return t;
}();

// The code point at s[i] and its length; a byte that starts no valid sequence stands for
// itself (names are UTF-8, patterns typed by the user may not be).
inline std::size_t next(std::string_view s, std::size_t i, char32_t& cp) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    const std::size_t len = codepage::decodeUtf8(s, i, cp);
    if (len == 0) {
        cp = b;
        return 1;
    }
    return len;
}

// Iterative matcher with one backtrack point: linear in practice, never exponential.
// For ASCII, where every byte is a character.
template <typename Seq, typename Same> bool matchPlain(const Seq& p, const Seq& s, Same same) {
    std::size_t pi = 0, si = 0;
    std::size_t star = static_cast<std::size_t>(-1), mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && same(p[pi], s[si])))) {
            ++pi, ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != static_cast<std::size_t>(-1)) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// The matcher above, stepping through UTF-8 one code point at a time: '?' is one
// character, letters compare case-folded, and no name is copied.
bool matchUtf8(std::string_view p, std::string_view s) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t pi = 0, si = 0, star = none, mark = 0;
    char32_t pc = 0, sc = 0;
    while (si < s.size()) {
        const std::size_t sl = next(s, si, sc);
        std::size_t pl = 0;
        if (pi < p.size())
            pl = next(p, pi, pc);
        if (pl != 0 && (pc == '?' || (pc != '*' && (pc == sc || codepage::foldCase(pc) ==
                                                                    codepage::foldCase(sc))))) {
            pi += pl;
            si += sl;
        } else if (pl != 0 && pc == '*') {
            star = pi++;
            mark = si;
        } else if (star != none) {
            pi = star + 1;
            mark += next(s, mark, sc);
            si = mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

bool matchText(std::string_view p, std::string_view s) {
    // A star and then plain ASCII ("*.mp3"), as most filters are: the name's last bytes
    // decide when they are ASCII, since each is then one character.
    if (p.size() > 1 && p[0] == '*') {
        const std::string_view tail = p.substr(1);
        if (tail.find_first_of("*?") == std::string_view::npos && codepage::isAscii(tail)) {
            if (s.size() < tail.size())
                return false; // fewer bytes than characters wanted
            const std::string_view end = s.substr(s.size() - tail.size());
            unsigned high = 0;
            bool same = true;
            for (std::size_t k = 0; k < tail.size(); ++k) {
                const auto b = static_cast<unsigned char>(end[k]);
                high |= b;
                same &= asciiFold[b & 0x7F] == asciiFold[static_cast<unsigned char>(tail[k])];
            }
            if (high < 0x80)
                return same;
        }
    }
    if (codepage::isAscii(p) && codepage::isAscii(s))
        return matchPlain(p, s, [](char a, char b) {
            return asciiFold[static_cast<unsigned char>(a)] ==
                   asciiFold[static_cast<unsigned char>(b)];
        });
    return matchUtf8(p, s);
}

// listOrderLess's weights of ASCII: the folded byte, with '/' below everything else.
const std::array<unsigned char, 128> asciiOrder = [] {
    std::array<unsigned char, 128> t = asciiFold;
    t[static_cast<unsigned char>('/')] = 0;
    return t;
}();

// codepage::foldCase of every code point that UTF-8 spells in two bytes, made once.
const std::array<char32_t, 0x800> twoByteFold = [] {
    std::array<char32_t, 0x800> t{};
    for (char32_t cp = 0; cp < 0x800; ++cp)
        t[cp] = codepage::foldCase(cp);
    return t;
}();

// The weight of a byte of a sort key: ASCII folded, with '/' below everything else; a
// byte of a longer UTF-8 sequence as it is, above every ASCII weight.
const std::array<unsigned char, 256> keyWeight = [] {
    std::array<unsigned char, 256> t{};
    for (unsigned b = 0; b < 256; ++b)
        t[b] = static_cast<unsigned char>(b < 0x80 ? asciiOrder[b] : b);
    return t;
}();

// A folded character of a sort key, as UTF-8.
char* putKeyChar(char* out, char32_t f) {
    if (f < 0x80) {
        *out++ = static_cast<char>(f);
    } else if (f < 0x800) {
        *out++ = static_cast<char>(0xC0 | (f >> 6));
        *out++ = static_cast<char>(0x80 | (f & 0x3F));
    } else if (f < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (f >> 12));
        *out++ = static_cast<char>(0x80 | ((f >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (f & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (f >> 18));
        *out++ = static_cast<char>(0x80 | ((f >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((f >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (f & 0x3F));
    }
    return out;
}

bool isDotOrDotDot(const char* n) {
    return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

bool matchesAny(const std::vector<std::string>& patterns, std::string_view path,
                std::string_view name) {
    for (const auto& p : patterns)
        if (wildcardMatch(p, p.find('/') == std::string::npos ? name : path))
            return true;
    return false;
}

// PatternList::matches with each pattern looked at once, not once per name. A star and
// then plain ASCII ("*.mp3"), as most filters are, compares the name's last bytes with
// the folded tail right away.
class Matcher {
public:
    explicit Matcher(const PatternList& patterns) {
        for (const auto* list : {&patterns.include, &patterns.exclude})
            for (const std::string& p : *list) {
                One one{p, p.find('/') != std::string::npos, {}};
                const std::string_view tail =
                    std::string_view(p).substr(std::min<std::size_t>(1, p.size()));
                if (p.size() > 1 && p[0] == '*' &&
                    tail.find_first_of("*?") == std::string_view::npos && codepage::isAscii(tail))
                    for (const char c : tail)
                        one.tail += static_cast<char>(asciiFold[static_cast<unsigned char>(c)]);
                (list == &patterns.include ? include_ : exclude_).push_back(std::move(one));
            }
    }

    bool matches(std::string_view path, std::string_view name) const {
        return any(include_, path, name) && !any(exclude_, path, name);
    }

private:
    struct One {
        std::string_view pattern;
        bool onPath;      // the pattern holds a '/': matched against the path
        std::string tail; // the folded tail of "*" and ASCII, else empty
    };
    static bool any(const std::vector<One>& patterns, std::string_view path,
                    std::string_view name) {
        for (const One& p : patterns) {
            const std::string_view s = p.onPath ? path : name;
            if (!p.tail.empty() && s.size() >= p.tail.size()) {
                // The name's last bytes decide when they are ASCII: each is a character.
                const char* end = s.data() + s.size() - p.tail.size();
                unsigned high = 0;
                bool same = true;
                for (std::size_t k = 0; k < p.tail.size(); ++k) {
                    const auto b = static_cast<unsigned char>(end[k]);
                    high |= b;
                    same &= asciiFold[b & 0x7F] == static_cast<unsigned char>(p.tail[k]);
                }
                if (high < 0x80) {
                    if (same)
                        return true;
                    continue;
                }
            } else if (!p.tail.empty()) {
                continue; // fewer bytes than characters wanted
            }
            if (wildcardMatch(p.pattern, s))
                return true;
        }
        return false;
    }
    std::vector<One> include_, exclude_;
};

// One search: the folders below `root` (if wanted), the matching files appended to the
// list as paths relative to root, and for the orders "Datum" and "Größe" one key per file.
class Search {
public:
    Search(const PatternList& patterns, const ListOptions& options, FileList& list,
           std::vector<std::int64_t>& keys, const Progress& progress)
        : matcher_(patterns), options_(options), list_(list), keys_(keys), progress_(progress),
          wantsKey_(options.sort == SortOrder::Date || options.sort == SortOrder::Size ||
                    options.sort == SortOrder::Taken),
          wantsPath_(patterns.wantsPath() || options.subfolders) {}

    // The errno of a folder read that could not be searched, or cut short, at the top.
    int rootError() const { return rootError_; }
    // Subfolders that could not be searched (unreadable, or too deep to be named).
    std::vector<SkippedFolder> takeSkipped() { return std::move(skipped_); }

    // Returns false if the progress callback stopped the search.
    bool run(const std::string& rootFs) {
        // (file-system path, program path), both relative to root and ending in '/'
        std::vector<std::pair<std::string, std::string>> pending{{{}, {}}};
        while (!pending.empty()) {
            auto [fsRel, rel] = std::move(pending.back());
            pending.pop_back();
            if (!folder(rootFs + fsRel, fsRel, rel, pending))
                return false;
        }
        return true;
    }

private:
    bool folder(const std::string& fs, const std::string& fsRel, const std::string& rel,
                std::vector<std::pair<std::string, std::string>>& pending) {
        const bool root = fsRel.empty();
        DIR* dir = ::opendir(fs.c_str());
        if (!dir) {
            if (root)
                rootError_ = errno;
            else // its files are missing from the list: the user is told which folder
                skipped_.push_back({rel, errno});
            return true; // a folder that cannot be searched yields nothing
        }
        const int fd = ::dirfd(dir);
        const bool sameBytes = fsRel == rel;
        // What this folder adds, taken back if it turns out to be a thumbnail folder.
        const std::size_t listed = list_.size(), keyed = keys_.size(), queued = pending.size();
        bool thumbFolder = false;
        for (;;) {
            errno = 0;
            const dirent* e = ::readdir(dir);
            if (!e) {
                if (root && errno != 0)
                    rootError_ = errno;
                else if (errno != 0)
                    skipped_.push_back({rel, errno});
                break;
            }
            if ((++seen_ & 1023) == 0 && progress_ && !progress_(list_.size(), 0)) {
                ::closedir(dir);
                return false;
            }
            if (isDotOrDotDot(e->d_name))
                continue;
            unsigned char type = e->d_type;
            struct stat st {};
            // Where the file system gives no type, one lstat tells it; for a regular file
            // it also gives the date and size.
            bool statted = false;
            if (type == DT_UNKNOWN && ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                type = IFTODT(st.st_mode);
                statted = type == DT_REG;
            }
            // A folder below that holds the list of thumbnails the program made is its
            // own thumbnail folder, not the user's files: a gallery read with its
            // subfolders would show each photo twice, its thumbnail as a photo of its own.
            if (!root && type == DT_REG && e->d_name[0] == '.' && e->d_name == thumbs::kListName) {
                thumbFolder = true;
                break;
            }
            if (type == DT_DIR) {
                // Hidden folders are skipped; links to folders never get here, so a
                // loop of links cannot make the search endless.
                if (options_.subfolders && e->d_name[0] != '.') {
                    const std::string name(programName(e->d_name));
                    pending.emplace_back(fsRel + e->d_name + '/', rel + name + '/');
                }
                continue;
            }
            if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
                continue;

            const std::string_view name = programName(e->d_name);
            std::string_view path = name;
            if (wantsPath_) {
                path_.assign(rel);
                path_.append(name);
                path = path_;
            }
            if (!matcher_.matches(path, name))
                continue;
            // Regular files and links to them count; FIFOs, sockets and devices are
            // this platform's system entries.
            const bool needStat = !statted && (type != DT_REG || wantsKey_);
            if (needStat && (::fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)))
                continue;
            // A name (or a folder above it) that is not UTF-8 is shown otherwise than
            // the disk spells it: the entry keeps its bytes on disk too.
            if (sameBytes && name.data() == e->d_name) {
                list_.add(path);
            } else {
                disk_.assign(fsRel);
                disk_.append(e->d_name);
                list_.add(path, disk_);
            }
            if (wantsKey_)
                keys_.push_back(options_.sort == SortOrder::Size
                                    ? static_cast<std::int64_t>(st.st_size)
                                    : static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 +
                                          st.st_mtim.tv_nsec);
        }
        ::closedir(dir);
        if (thumbFolder) {
            std::vector<std::size_t> rows(list_.size() - listed);
            for (std::size_t k = 0; k < rows.size(); ++k)
                rows[k] = listed + k;
            if (!rows.empty())
                list_.remove(rows);
            keys_.resize(keyed);
            pending.resize(queued);
        }
        return true;
    }

    // A name as the program holds it. A name in UTF-8 (ASCII above all) is taken as the
    // file system hands it out, without building a string for each; only one that is not
    // gets its bytes read as Windows-1252.
    std::string_view programName(const char* fsName) {
        const char* p = fsName;
        while (*p && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        if (*p == '\0')
            return {fsName, static_cast<std::size_t>(p - fsName)};
        const std::string_view bytes(fsName, static_cast<std::size_t>(p - fsName) + std::strlen(p));
        if (codepage::isValidUtf8(bytes))
            return bytes;
        name_ = codepage::fromWindows1252(bytes);
        return name_;
    }

    const Matcher matcher_;
    const ListOptions& options_;
    FileList& list_;
    std::vector<std::int64_t>& keys_;
    const Progress& progress_;
    const bool wantsKey_;
    const bool wantsPath_;
    int rootError_ = 0;
    std::vector<SkippedFolder> skipped_;
    std::size_t seen_ = 0;
    std::string name_, path_, disk_;
};

// Every name's sort key, made once: its characters folded as listOrderLess folds them,
// each ASCII byte read through its weight (asciiOrder) and every other character as the
// UTF-8 of its folded code point. UTF-8 keeps the order of code points, so comparing two
// keys byte by byte gives listOrderLess's order without decoding or folding anything
// again. Most names are their own key: ASCII names, and names whose other characters
// fold to themselves (lower-case umlauts, say); only the others get a key written into
// one shared buffer, so a list of such names holds no second copy of them. Each entry
// also carries its key's first eight weights, which settle most comparisons at once.
class NameKeys {
public:
    static constexpr std::uint32_t kOwnKey = UINT32_MAX; // the name is its key
    struct Slot {
        std::uint64_t head; // the key's first weights, big-endian
        std::uint32_t index;
        std::uint32_t key; // the key's number in the buffer, or kOwnKey
    };

    // False if the progress callback stopped it.
    bool build(const FileList& list, const Progress& progress) {
        list_ = &list;
        const std::size_t n = list.size();
        slots_.resize(n);
        chars_.clear();
        starts_.assign(1, 0);
        for (std::size_t i = 0; i < n; ++i) {
            if ((i & 4095) == 4095 && progress && !progress(i, n))
                return false;
            const std::string_view name = list.name(i);
            std::uint32_t key = kOwnKey;
            if (!isOwnKey(name)) {
                key = static_cast<std::uint32_t>(starts_.size() - 1);
                appendKey(name);
                starts_.push_back(chars_.size());
            }
            const std::string_view k = key == kOwnKey ? name : stored(key);
            std::uint64_t head = 0;
            for (std::size_t j = 0; j < 8; ++j)
                head =
                    (head << 8) | (j < k.size() ? keyWeight[static_cast<unsigned char>(k[j])] : 0u);
            slots_[i] = {head, static_cast<std::uint32_t>(i), key};
        }
        return true;
    }

    // listOrderLess, then for names that show alike their bytes on disk, so that every
    // run lists them the same way.
    bool less(const Slot& a, const Slot& b) const {
        if (a.head != b.head)
            return a.head < b.head;
        // Equal heads: the keys weigh alike up to the eighth byte or the end of the shorter.
        if (const int c = compareKeys(key(a), key(b), 8); c != 0)
            return c < 0;
        if (const int c = list_->name(a.index).compare(list_->name(b.index)); c != 0)
            return c < 0;
        return list_->diskName(a.index) < list_->diskName(b.index);
    }
    std::vector<Slot>& slots() { return slots_; }
    // Gives back the keys once sorted, keeping the slots.
    void dropKeys() {
        std::string().swap(chars_);
        std::vector<std::size_t>().swap(starts_);
    }

private:
    // Whether the name, read through the weights, is its own key: valid UTF-8 whose
    // characters beyond ASCII all fold to themselves.
    static bool isOwnKey(std::string_view name) {
        const auto* s = reinterpret_cast<const unsigned char*>(name.data());
        const std::size_t size = name.size();
        for (std::size_t k = 0; k < size;) {
            if (std::uint64_t word; k + 8 <= size) {
                std::memcpy(&word, s + k, 8);
                if ((word & 0x8080808080808080u) == 0) {
                    k += 8;
                    continue;
                }
            }
            const unsigned b = s[k];
            if (b < 0x80) {
                ++k;
                continue;
            }
            if (b >= 0xC2 && b <= 0xDF && k + 1 < size && (s[k + 1] & 0xC0) == 0x80) {
                const char32_t cp = ((b & 0x1Fu) << 6) | (s[k + 1] & 0x3Fu);
                if (twoByteFold[cp] != cp)
                    return false;
                k += 2;
                continue;
            }
            char32_t cp;
            const std::size_t len = codepage::decodeUtf8(name, k, cp);
            if (len == 0 || codepage::foldCase(cp) != cp)
                return false;
            k += len;
        }
        return true;
    }

    // The key of a name that is not its own, appended to the buffer: ASCII as it is (its
    // weight is taken when compared), any other character folded, as UTF-8. A byte that
    // starts no valid sequence stands for the character of its value.
    void appendKey(std::string_view name) {
        // A folded character takes at most twice the bytes it had (a byte that starts no
        // sequence stands for a character below U+0100), so the key is written into room
        // made for that and cut to its length.
        const std::size_t at = chars_.size();
        chars_.resize(at + 2 * name.size());
        char* out = chars_.data() + at;
        char32_t cp;
        for (std::size_t k = 0; k < name.size();) {
            const auto b = static_cast<unsigned char>(name[k]);
            char32_t f;
            if (b < 0x80) {
                *out++ = static_cast<char>(b);
                ++k;
                continue;
            }
            // Two bytes (Latin, Greek, Cyrillic: umlauts) fold through a table.
            if (b >= 0xC2 && b <= 0xDF && k + 1 < name.size() &&
                (static_cast<unsigned char>(name[k + 1]) & 0xC0) == 0x80) {
                f = twoByteFold[((b & 0x1Fu) << 6) |
                                (static_cast<unsigned char>(name[k + 1]) & 0x3Fu)];
                k += 2;
            } else {
                k += next(name, k, cp);
                f = codepage::foldCase(cp);
            }
            out = putKeyChar(out, f);
        }
        chars_.resize(static_cast<std::size_t>(out - chars_.data()));
    }

    std::string_view stored(std::uint32_t key) const {
        return std::string_view(chars_).substr(starts_[key], starts_[key + 1] - starts_[key]);
    }
    std::string_view key(const Slot& s) const {
        return s.key == kOwnKey ? list_->name(s.index) : stored(s.key);
    }
    // The keys compared by their weights, the first `same` of them known to be equal
    // where both keys have them. Equal bytes weigh alike, so a shared start (the folders
    // of paths into subfolders) is passed eight bytes at a time.
    static int compareKeys(std::string_view ka, std::string_view kb, std::size_t same) {
        const std::size_t m = std::min(ka.size(), kb.size());
        std::size_t k = std::min(same, m);
        for (std::uint64_t x, y; k + 8 <= m; k += 8) {
            std::memcpy(&x, ka.data() + k, 8);
            std::memcpy(&y, kb.data() + k, 8);
            if (x != y)
                break;
        }
        for (; k < m; ++k) {
            const unsigned wx = keyWeight[static_cast<unsigned char>(ka[k])];
            const unsigned wy = keyWeight[static_cast<unsigned char>(kb[k])];
            if (wx != wy)
                return wx < wy ? -1 : 1;
        }
        return ka.size() < kb.size() ? -1 : ka.size() > kb.size() ? 1 : 0;
    }

    const FileList* list_ = nullptr;
    std::string chars_;               // the keys of names that are not their own
    std::vector<std::size_t> starts_; // where each of them starts, and where the last ends
    std::vector<Slot> slots_;
};

// The progress callback as the sort asks it: no callback never stops it.
auto going(const Progress& progress) {
    return [&progress](std::size_t done, std::size_t total) {
        return !progress || progress(done, total);
    };
}

// The order the sorted slots stand in: k-th, the index of the entry that becomes k.
std::vector<std::size_t> orderOf(const std::vector<NameKeys::Slot>& slots) {
    std::vector<std::size_t> order(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i)
        order[i] = slots[i].index;
    return order;
}

// "Titelnummer": album, disc and track as the tags say, then the name. Files without an
// album come first, as loose pieces before the albums; within an album a piece without
// a number follows the numbered ones.
bool sortByTrack(FileList& list, std::string_view currentDir, const Progress& progress) {
    media::Table tags;
    if (!media::readAll(list, currentDir,
                        fields::bit(fields::Word::Album) | fields::bit(fields::Word::Track), tags,
                        progress))
        return false;
    progress.enter(Phase::Files); // back to the list: the names are sorted
    NameKeys names;
    if (!names.build(list, progress))
        return false;
    auto& slots = names.slots();
    const auto number = [](std::uint32_t k) { return k == 0 ? UINT32_MAX : k; };
    if (!runSort(
            slots,
            [&](const NameKeys::Slot& a, const NameKeys::Slot& b) {
                static const media::Facts untagged;
                const media::Facts* fa = tags.of(a.index);
                const media::Facts* fb = tags.of(b.index);
                const media::Facts &x = fa ? *fa : untagged, &y = fb ? *fb : untagged;
                if (x.album != y.album)
                    return listOrderLess(x.album, y.album);
                if (x.disc != y.disc)
                    return number(x.disc) < number(y.disc);
                if (x.track != y.track)
                    return number(x.track) < number(y.track);
                return names.less(a, b);
            },
            going(progress)))
        return false;
    names.dropKeys();
    list.reorder(orderOf(slots));
    return true;
}

// "Aufnahmedatum": when a photo was taken or a video made, as they say; the others (and
// those that do not say) by their date, among them. Ties by name.
bool sortByTaken(FileList& list, std::string_view currentDir, const std::vector<std::int64_t>& keys,
                 const Progress& progress) {
    media::Table facts;
    if (!media::readAll(list, currentDir, fields::bit(fields::Word::Taken), facts, progress))
        return false;
    progress.enter(Phase::Files); // back to the list: the names are sorted
    std::vector<std::int64_t> when(list.size());
    for (std::size_t i = 0; i < when.size(); ++i) {
        const media::Facts* f = facts.of(i);
        when[i] = f != nullptr && f->takenAt != media::Facts::noTime
                      ? f->takenAt * 1000000000
                      : (i < keys.size() ? keys[i] : 0);
    }
    facts = media::Table{};
    NameKeys names;
    if (!names.build(list, progress))
        return false;
    auto& slots = names.slots();
    if (!runSort(
            slots,
            [&](const NameKeys::Slot& a, const NameKeys::Slot& b) {
                return when[a.index] != when[b.index] ? when[a.index] < when[b.index]
                                                      : names.less(a, b);
            },
            going(progress)))
        return false;
    names.dropKeys();
    list.reorder(orderOf(slots));
    return true;
}

// The list in the chosen order. keys: one per entry for "Datum", "Größe" and
// "Aufnahmedatum" (the file's date).
bool sortList(FileList& list, const ListOptions& options, const std::vector<std::int64_t>& keys,
              std::string_view currentDir, const Progress& progress) {
    const std::size_t n = list.size();
    switch (options.sort) {
    case SortOrder::Track:
        if (!sortByTrack(list, currentDir, progress))
            return false;
        break;
    case SortOrder::Taken:
        if (!sortByTaken(list, currentDir, keys, progress))
            return false;
        break;
    case SortOrder::Name:
    case SortOrder::Date:
    case SortOrder::Size: {
        // A stable merge sort: folders list names in ordered runs, which it takes as they
        // come.
        std::vector<std::size_t> order;
        {
            // The keys are given back before the order is taken out and the list
            // reordered: a list of a million names then never holds all of them at once.
            NameKeys names;
            if (!names.build(list, progress))
                return false;
            auto& slots = names.slots();
            bool done;
            if (options.sort == SortOrder::Name)
                done = runSort(
                    slots, [&](const auto& a, const auto& b) { return names.less(a, b); },
                    going(progress));
            else
                done = runSort(
                    slots,
                    [&](const auto& a, const auto& b) {
                        return keys[a.index] != keys[b.index] ? keys[a.index] < keys[b.index]
                                                              : names.less(a, b);
                    },
                    going(progress));
            if (!done)
                return false;
            names.dropKeys();
            order = orderOf(slots);
        }
        list.reorder(std::move(order));
        break;
    }
    case SortOrder::Natural: {
        // One key per entry, made once: comparing keys is a plain memcmp. A path gets
        // one key per folder, so that it sorts folder by folder.
        NaturalCollator collator;
        std::string chars;
        std::vector<std::size_t> start(n + 1);
        for (std::size_t i = 0; i < n; ++i) {
            if ((i & 4095) == 4095 && progress && !progress(i, n))
                return false;
            start[i] = chars.size();
            std::string_view rest = list.name(i);
            for (;;) {
                const std::size_t slash = rest.find('/');
                collator.appendKey(rest.substr(0, slash), chars);
                if (slash == std::string_view::npos)
                    break;
                rest.remove_prefix(slash + 1);
            }
        }
        start[n] = chars.size();
        const auto key = [&](std::size_t i) {
            return std::string_view(chars).substr(start[i], start[i + 1] - start[i]);
        };
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i)
            order[i] = i;
        if (!runSort(
                order,
                [&](std::size_t a, std::size_t b) {
                    const int c = key(a).compare(key(b));
                    return c != 0 ? c < 0 : listOrderLess(list.name(a), list.name(b));
                },
                going(progress)))
            return false;
        list.reorder(std::move(order));
        break;
    }
    }
    if (options.descending)
        list.reverse();
    return true;
}

// Lists the folder of `prefix` (taken against currentDir) into `list`, with every name
// relative to it, in the chosen order. False if the progress callback stopped it.
bool listFiles(const std::string& prefix, const PatternList& patterns, const ListOptions& options,
               std::string_view currentDir, FileList& list, const Progress& progress,
               int* folderError = nullptr, std::vector<SkippedFolder>* skipped = nullptr) {
    list.reset(prefix, options.subfolders);
    if (folderError)
        *folderError = 0;
    if (!patterns.any())
        return true; // the pattern names the folder itself: no file matches
    const std::string folder =
        prefix.empty() ? std::string(currentDir) : paths::resolve(currentDir, prefix);
    const auto rootFs = paths::native(paths::withTrailingSlash(folder.empty() ? "." : folder));
    if (!rootFs) {
        if (folderError)
            *folderError = EINVAL;
        return true;
    }
    std::vector<std::int64_t> keys;
    Search search(patterns, options, list, keys, progress);
    const auto discard = [&] { list.reset(prefix, options.subfolders); };
    if (!search.run(*rootFs) || !sortList(list, options, keys, currentDir, progress)) {
        discard();
        return false;
    }
    if (search.rootError() != 0) {
        discard(); // a listing cut short is not shown
        if (folderError)
            *folderError = search.rootError();
    } else if (skipped) {
        *skipped = search.takeSkipped();
        std::sort(skipped->begin(), skipped->end(),
                  [](const SkippedFolder& a, const SkippedFolder& b) {
                      return listOrderLess(a.folder, b.folder);
                  });
    }
    return true;
}

} // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (matchText(pattern, name))
        return true;
    // "x.*" also takes names without any extension, as the original platform's search did.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return matchText(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

bool listOrderLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ba = static_cast<unsigned char>(a[i]);
        const auto bb = static_cast<unsigned char>(b[j]);
        if ((ba | bb) < 0x80) {
            const auto fa = asciiOrder[ba], fb = asciiOrder[bb];
            if (fa != fb)
                return fa < fb;
            ++i, ++j;
            continue;
        }
        char32_t ca, cb;
        i += next(a, i, ca);
        j += next(b, j, cb);
        ca = codepage::foldCase(ca);
        cb = codepage::foldCase(cb);
        if (ca != cb)
            return ca < cb;
    }
    if (i < a.size() || j < b.size())
        return i == a.size();
    // Equal but for case: the code points decide, which for UTF-8 is the order of bytes.
    return a < b;
}

bool PatternList::wantsPath() const {
    const auto hasSlash = [](const std::string& p) { return p.find('/') != std::string::npos; };
    return std::any_of(include.begin(), include.end(), hasSlash) ||
           std::any_of(exclude.begin(), exclude.end(), hasSlash);
}

bool PatternList::matches(std::string_view path, std::string_view name) const {
    return matchesAny(include, path, name) && !matchesAny(exclude, path, name);
}

std::vector<FilterPiece> filterPieces(std::string_view filter) {
    std::vector<FilterPiece> out;
    const bool several = filter.find(';') != std::string_view::npos;
    std::string_view folder;
    while (true) {
        const std::size_t semicolon = filter.find(';');
        const std::string_view piece = filter.substr(0, semicolon);
        std::size_t at = 0;
        while (several && at < piece.size() && piece[at] == ' ')
            ++at;
        FilterPiece taken;
        taken.excluding = at < piece.size() && piece[at] == '!';
        if (taken.excluding)
            ++at;
        taken.lead = piece.substr(0, at);
        std::string_view rest = piece.substr(at);
        // The folder part of the first piece names the folder searched.
        if (out.empty())
            folder = paths::folderPartWithSlash(rest);
        if (!folder.empty() && rest.substr(0, folder.size()) == folder) {
            taken.folder = rest.substr(0, folder.size());
            rest.remove_prefix(folder.size());
        }
        taken.pattern = rest;
        out.push_back(taken);
        if (semicolon == std::string_view::npos)
            return out;
        filter.remove_prefix(semicolon + 1);
    }
}

PatternList parsePatterns(std::string_view filter) {
    PatternList out;
    const bool several = filter.find(';') != std::string_view::npos;
    const std::vector<FilterPiece> pieces = filterPieces(filter);
    out.folder = pieces.front().folder;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The blanks before a piece are its lead; those after it are dropped too.
        std::string_view piece = pieces[i].pattern;
        while (several && !piece.empty() && piece.back() == ' ')
            piece.remove_suffix(1);
        // As a single pattern always did: a pattern naming only a folder matches nothing.
        // A later piece that names only the folder adds no pattern, as an empty one does
        // not.
        if (!piece.empty() || (i == 0 && !several))
            (pieces[i].excluding ? out.exclude : out.include).emplace_back(piece);
    }
    if (out.include.empty() && !out.exclude.empty())
        out.include.emplace_back("*");
    // An empty pattern matches no name.
    std::erase_if(out.include, [](const std::string& p) { return p.empty(); });
    return out;
}

bool FindFilesToList(std::string_view pattern, std::vector<std::string>& list,
                     std::int32_t& foundCount, std::string_view currentDir,
                     const Progress& progress, paths::RawNames* rawNamesOut, int* folderError) {
    // The folder part already ends in '/'; a pattern without one lists relative names.
    FileList found;
    const PatternList patterns = parsePatterns(pattern);
    if (!listFiles(patterns.folder, patterns, {}, currentDir, found, progress, folderError))
        return false;
    list.reserve(list.size() + found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        list.push_back(found.path(i));
        ++foundCount;
        if (rawNamesOut && found.diskName(i) != found.name(i))
            rawNamesOut->insert_or_assign(list.back(), std::string(found.diskName(i)));
    }
    return true;
}

std::string foundText(std::int32_t count) {
    return std::to_string(count) + " Datei(en) gefunden!";
}

std::string listCountText(std::size_t count) {
    return std::to_string(count) + " Datei(en) in der Liste";
}

std::string ReadFileList(Workspace& ws, const Progress& progress) {
    return readFileListChecked(ws, progress).status;
}

FileListRead readFileListChecked(Workspace& ws, const Progress& progress,
                                 const std::vector<FileIdentity>& alsoWritten) {
    ws.state.FoundCount = 0;
    FileListRead result;
    const PatternList patterns = parsePatterns(ws.filter);
    const std::string prefix = paths::withTrailingSlash(ws.treeFolder) + patterns.folder;
    result.folder = paths::resolve(ws.currentDir, prefix);
    ws.skippedFolders.clear();
    if (listFiles(prefix, patterns, ws.listing, ws.currentDir, ws.files, progress,
                  &result.folderError, &ws.skippedFolders)) {
        leaveOutOwnOutput(ws, alsoWritten); // a page never lists itself
        ws.state.FoundCount = static_cast<std::int32_t>(
            std::min<std::size_t>(ws.files.size(), std::numeric_limits<std::int32_t>::max()));
    }
    ws.state.FilesRead = true;
    result.status = foundText(ws.state.FoundCount);
    if (!ws.skippedFolders.empty())
        result.status += " " + skippedFoldersText(ws.skippedFolders, 3);
    // A folder that is gone shows as an empty one, as it always did; one that is there
    // but cannot be read says so.
    if (result.folderError != 0 && result.folderError != ENOENT && result.folderError != ENOTDIR)
        result.status = "Der Ordner konnte nicht gelesen werden (" +
                        errorMessage(result.folderError, true) + ").";
    return result;
}

std::string skippedFolderLines(const std::vector<SkippedFolder>& skipped, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < skipped.size() && i < limit; ++i)
        text += shownText(skipped[i].folder) + " (" + errorMessage(skipped[i].errorNumber, true) +
                ")\n";
    if (skipped.size() > limit)
        text += "… und " + std::to_string(skipped.size() - limit) + " weitere\n";
    return text;
}

std::string skippedFoldersText(const std::vector<SkippedFolder>& skipped, std::size_t limit) {
    std::string text = std::to_string(skipped.size()) + " Unterordner nicht gelesen, ihre Dateien "
                                                        "fehlen: ";
    for (std::size_t i = 0; i < skipped.size() && i < limit; ++i)
        text += (i == 0 ? "" : ", ") + shownText(skipped[i].folder) + " (" +
                errorMessage(skipped[i].errorNumber, true) + ")";
    if (skipped.size() > limit)
        text += " …";
    return text + ".";
}

} // namespace linkwerk
