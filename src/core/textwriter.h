// SPDX-License-Identifier: GPL-3.0-or-later
// Text files as Linkwerk writes them: lines end in CR LF; the bytes are written as they
// are given, never converted. Every step is checked and throws IoError.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace linkwerk {

struct WriteOptions {
    // False for per-link pages, whose names come from file names other people chose: a
    // symbolic link at the name is not followed, and that page is refused ("Dateizugriff
    // verweigert"). The one output file the user chose may be a link; the file it points
    // to is written.
    bool followLink = true;
    // Template and project files (the user's own work): the new bytes reach the disk
    // before they replace the old file.
    bool sync = false;
};

// What a file newly created in a folder gets without being asked for it, found out once
// for the folder so that each replacement written there need not look at its new file.
struct NewFileDefaults {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t umask = 0;
};

// The owner, group and mode mask a file created in the open folder `dir` gets. False when
// that cannot be told for sure: a folder with extended attributes (a default ACL, a
// security label) may give its new files attributes and modes of their own.
bool newFileDefaults(int dir, NewFileDefaults& defaults);

// Writes a file the way careful editors do:
// - A new file is written under a temporary name beside it and appears under its name
//   only on commit(), complete. It never replaces a file that appeared meanwhile.
// - An existing regular file is replaced only if the user may write it (as the shell's
//   `>` checks); owner, group, mode, ACLs and extended attributes are carried over to
//   the new file. Where they cannot be (another owner, an attribute that cannot be set),
//   for a hard-linked file, a file in a folder the user may not write and a bind-mounted
//   file, the file is written in place: the new bytes are collected elsewhere first, the
//   old ones kept in a copy until the new ones are complete, and put back if writing
//   fails. Nothing of this happens before commit().
// - Devices, pipes, terminals and the program's own streams (/dev/stdout, /dev/fd/N)
//   are written as streams: never truncated or replaced, so `>>` keeps its lines.
// A writer destroyed without commit() removes its temporary file and leaves the target
// as it was.
class TextWriter {
public:
    TextWriter(std::string_view path, std::string_view currentDir = {},
               const WriteOptions& options = {});
    // A stream on a copy of an open descriptor (the standard output), written in place;
    // `name` stands for the path in messages. The descriptor itself stays open.
    static TextWriter toDescriptor(int fd, std::string name);
    // The file `name` (file-system bytes, one component) in the open folder `dir`, which
    // stays open while the writer lives. Links are never followed: one at `name` is
    // refused. `shown` stands for the path in messages. `seen`: what the caller has just
    // found at the name (lstat), so that it is not looked up again.
    // `defaults`: newFileDefaults() of `dir`, if known.
    TextWriter(int dir, std::string_view name, std::string shown, const WriteOptions& options,
               const struct stat* seen = nullptr, const NewFileDefaults* defaults = nullptr);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // The bytes, then CR LF.
    void writeLine(std::string_view line);
    // The bytes as they are.
    void write(std::string_view bytes);
    // Puts the written bytes in place. Throws IoError.
    void commit();

    const std::string& path() const noexcept { return path_; }

private:
    enum class Kind { NewFile, Replace, InPlace, Stream };
    TextWriter(int fd, std::string name);
    Kind chooseStrategy(const struct stat* seen = nullptr);
    void openStream(int flags);
    int openTemporary(mode_t mode);
    bool prepareReplacement(const struct stat& old);
    void openTargetInPlace();
    void prepareInPlace();
    void overwriteTarget(int source);
    void publishNewFile();
    void dropTemporary() noexcept;
    void flush();
    [[noreturn]] void fail(int errorNumber);
    std::string attributePath() const;

    std::string path_;   // taken against the current folder (for messages)
    int dir_;            // the folder target_ and temp_ are taken against (or AT_FDCWD)
    std::string target_; // file-system path of the file written, relative to dir_
    std::string temp_;   // file-system path of this writer's temporary file, if any
    WriteOptions options_;
    const NewFileDefaults* defaults_ = nullptr;
    Kind kind_ = Kind::NewFile;
    int fd_ = -1;       // where the bytes go
    int targetFd_ = -1; // in place: the target, opened before anything is written
    std::string buffer_;
};

// write() until every byte is written (a signal between two writes does not stop it);
// returns 0 or the errno of the failure.
int writeAll(int fd, const char* data, std::size_t size);

} // namespace linkwerk
