// SPDX-License-Identifier: GPL-3.0-or-later
// Projects from elsewhere. A project names the file a run writes and the template files
// whose text goes into the page; one that came with a download could name ~/.bashrc as
// its output or a private key as its header. Such paths, outside the project file's
// folder once links and ".." are followed, are used only with the user's consent. The
// consent is remembered for that project file while its bytes stay the same, in one list
// the window and batch mode share; a project the user saved joins it.
#pragma once

#include "core/ioerror.h"
#include "core/state.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkwerk {

// A path a project names outside its own folder.
struct ForeignPath {
    int line = 0;     // 2 (output target), 3, 4 or 5 (header, link template, footer file)
    std::string path; // where it leads, links followed (UTF-8 program path)
};

// "Zeile 2 (Ausgabeziel)" and so on (UTF-8).
std::string foreignLineName(int line);

// One line per path: "  Zeile 3 (Datei des HTML-Kopfs): /home/u/.ssh/id_rsa\n" (UTF-8,
// control characters shown escaped).
std::string foreignPathLines(const std::vector<ForeignPath>& paths);

// The user's answer to a project's foreign paths.
enum class Consent {
    No,     // not loaded: nothing changes
    Once,   // used this time
    Always, // used, and remembered while the project file keeps its bytes
};
using ConsentQuestion = std::function<Consent(const std::vector<ForeignPath>&)>;

// A project refused because the user did not consent to its foreign paths; the message
// names them.
class ProjectDeclined : public IoError {
public:
    ProjectDeclined(std::string projectFile, std::vector<ForeignPath> paths);
    const std::vector<ForeignPath>& paths() const noexcept { return paths_; }

private:
    std::vector<ForeignPath> paths_;
};

// LoadProject (core/project.h), confined: when the project names paths outside its
// folder and the consent list does not hold it with these bytes, `ask` decides first;
// `Consent::No` throws ProjectDeclined before anything is applied.
std::vector<std::string> LoadProject(Workspace& ws, std::string_view path,
                                     const ConsentQuestion& ask);

// The paths outside the project file's folder (an absolute path) that loading its bytes
// into `ws` would use; `ws` is not changed.
std::vector<ForeignPath> foreignPaths(const Workspace& ws, const std::string& projectFile,
                                      const std::string& bytes);

// The path as the system reaches it: absolute, links followed, "." and ".." taken as the
// kernel takes them; parts that do not exist yet are appended as written. Nothing when a
// link in it leads nowhere (a write there would create the link's target).
std::optional<std::string> reachedPath(const std::string& absolute);

// Whether `path` (as reachedPath gives it) is `folder` or lies below it.
bool liesWithin(std::string_view folder, std::string_view path);

// SaveProject (core/project.h), and the file joins the consent list: a project the user
// saved never asks. A list that cannot be written is passed over (it would only ask).
void SaveOwnProject(const Workspace& ws, std::string_view path);

// The consent list: $XDG_CONFIG_HOME/linkwerk/vertraute-projekte (else ~/.config/...);
// empty when there is no home. One line per project: the SHA-256 of its bytes in hex, a
// tab, the project file's absolute path with links followed.
std::string consentListPath();
bool isTrusted(const std::string& projectFile, std::string_view bytes);
// Adds the project with these bytes (an older entry for the file goes). Throws IoError.
void trustProject(const std::string& projectFile, std::string_view bytes);

// SHA-256 of `bytes`, 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

} // namespace linkwerk
