// SPDX-License-Identifier: GPL-3.0-or-later
// Project files: seven lines (source folder, output target, header, link template and
// footer file, home address, mode "1" or "2"), then "Name=Wert" lines for the settings
// that differ from the start state.
#pragma once

#include "core/state.h"

#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// A setting stored as a "Name=Wert" line after line 7. `value` gives the workspace's
// value as the line spells it; `apply` takes a value read from a project and returns
// false (changing nothing) for one it does not know.
struct ProjectSetting {
    std::string_view name;
    std::string (*value)(const Workspace& ws);
    bool (*apply)(Workspace& ws, std::string_view value);
};

// Every setting a project stores, in the order they are written.
const std::vector<ProjectSetting>& projectSettings();

// The seven lines of the workspace's project and a line for each setting that differs
// from the start state, CR LF after each.
std::string projectText(const Workspace& ws);

// The list of recent projects ("Datei > Zuletzt geöffnet") after `opened` was loaded or
// saved: it comes first, once, and at most `most` are kept.
std::vector<std::string> recentProjectsAfter(std::vector<std::string> recent,
                                             const std::string& opened, std::size_t most = 8);

// What of a project the window asks about before it is dropped: its output target, home
// address and mode (lines 2, 6 and 7) as they would be saved now. Equal marks: nothing of
// these changed since the project was loaded or saved.
std::string projectMark(const Workspace& ws);

// Refuses (IoError naming `path`) a project whose values could not be read back as
// they are: any value, settings included, holding CR, LF or Ctrl-Z.
void checkProjectValues(const Workspace& ws, const std::string& path);

// The bytes SaveProject writes: as the project was read when its text is unchanged since,
// else in the encoding the charset setting gives. Does not check the values.
std::string projectFileBytes(const Workspace& ws);

// Writes the project file (projectFileBytes) after checkProjectValues. Throws IoError.
void SaveProject(const Workspace& ws, std::string_view path);

// Where loading a project finds the folder of line 1 and the template files: the file
// system, unless a test or fuzz target hands in files held in memory.
class ProjectSources {
public:
    virtual ~ProjectSources() = default;
    // 0 when the folder (a resolved path) can be entered, else the errno.
    virtual int enterFolder(const std::string& folder) const;
    // The bytes of a file (a resolved path). Throws IoError.
    virtual std::string readFile(const std::string& file) const;
};

// Reads a project and applies it line by line. Throws IoError; what was applied before
// the failure stays applied. An empty template line means "no file": that editor keeps
// its text. Moving the tree to line 1's folder sets treeFolder, currentDir and SourceDir.
// When the project holds a setting's line, the settings it has no line for take their
// start values; a project without any (the seven lines alone) leaves every setting, the
// pattern and the switches as they are. The project's output target (line 2) is where
// the next pages go, per link too, until the tree moves or AusgabeDatei chooses again.
// Unknown names and lines
// without '=' are passed over. A known name with a value it does not know keeps the start
// value: one German warning per such line is returned (UTF-8), naming line and value.
std::vector<std::string> LoadProject(Workspace& ws, std::string_view path);

// LoadProject on a project's bytes, already read, with its folder and files from `from`.
std::vector<std::string> loadProjectBytes(Workspace& ws, std::string bytes,
                                          const ProjectSources& from);

} // namespace linkwerk
