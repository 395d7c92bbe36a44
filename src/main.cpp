// SPDX-License-Identifier: GPL-3.0-or-later
// The program `linkwerk`. Batch mode, --help and --version run here and load no window
// library; the window is a program of its own, which takes this one's place when the
// arguments ask for it.
#include "cli/cli.h"
#include "cli/textout.h"

#ifdef LINKWERK_WINDOW_PROGRAM
#include "core/codepage.h"
#include "core/ioerror.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#endif

namespace {

#ifdef LINKWERK_WINDOW_PROGRAM

// The window program, always by an absolute path: beside this one in the build tree, else
// where the install puts it (LINKWERK_WINDOW_PROGRAM, relative to the folder of the
// installed `linkwerk`). Without /proc this program's folder is unknown: the configured
// install location, or nothing.
std::string windowProgram() {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= self.size() || self[0] != '/') {
        const std::string installed = LINKWERK_WINDOW_PROGRAM_INSTALLED;
        return ::access(installed.c_str(), X_OK) == 0 ? installed : std::string();
    }
    self.resize(static_cast<std::size_t>(n));
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    const std::string beside = folder + "linkwerk-window";
    if (::access(beside.c_str(), X_OK) == 0)
        return beside;
    return folder + LINKWERK_WINDOW_PROGRAM;
}

bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

int startWindow(char** argv) {
    if (!haveDisplay()) {
        linkwerk::cli::textErr()
            << "linkwerk: kein Bildschirm für das Fenster (DISPLAY und WAYLAND_DISPLAY "
               "sind nicht gesetzt)\n"
            << "Ohne Fenster: linkwerk generate [OPTION]...\n"
            << "Mehr dazu: linkwerk --help\n";
        return 1;
    }
    const std::string program = windowProgram();
    if (program.empty()) {
        linkwerk::cli::textErr()
            << "linkwerk: das Fenster lässt sich nicht starten: der Ordner dieses Programms "
               "ist unbekannt (/proc ist nicht eingehängt), und "
            << LINKWERK_WINDOW_PROGRAM_INSTALLED << " fehlt\n";
        return 1;
    }
    ::execv(program.c_str(), argv); // the arguments pass on as they are, argv[0] too
    const int e = errno;
    linkwerk::cli::textErr()
        << "linkwerk: das Fenster lässt sich nicht starten: "
        << linkwerk::IoError(e, linkwerk::codepage::fromFileSystem(program)).boxText() << '\n';
    return 1;
}

#else

int startWindow(char**) {
    linkwerk::cli::textErr() << "linkwerk: dieses Programm hat kein Fenster\n"
                             << "Aufruf: linkwerk generate [OPTION]...\n"
                             << "Mehr dazu: linkwerk --help\n";
    return 2;
}

#endif

} // namespace

int main(int argc, char** argv) {
    if (linkwerk::cli::wantsWindow(argc, argv))
        return startWindow(argv);
    return linkwerk::cli::run(argc, argv);
}
