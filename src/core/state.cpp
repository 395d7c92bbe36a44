// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/state.h"

namespace linkwerk {

std::string defaultHeaderText() {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"
           "<html>\r\n"
           "<head>\r\n"
           "\t<title>Bild</title>\r\n"
           "</head>\r\n"
           "<body>\r\n";
}

std::string defaultLinkTemplateText() {
    // The link closes with "</a>": pages made from the default template are valid HTML.
    return "<a href=\"\u00A7\">\u00A7</a>\r\n";
}

std::string defaultFooterText() {
    return "</body>\r\n</html>\r\n\r\n";
}

std::string defaultHomeUrl() {
    // Where the one-file page usually lives: the chain of pages leads back to it.
    return "index.html";
}

const std::vector<std::string>& defaultFilters() {
    static const std::vector<std::string> filters = {
        "*.mp3", "*.jpg", "*.mpg", "*.avi", "*.gif", "*.bmp", "*.txt", "*.pdf", "*.doc", "*.html",
    };
    return filters;
}

Workspace Workspace::startState(const std::string& folder) {
    Workspace ws;
    ws.state.SourceDir = folder;
    ws.state.OutputPath = folder;
    ws.currentDir = folder;
    ws.treeFolder = folder;
    ws.filter = defaultFilters().front();
    ws.header = defaultHeaderText();
    ws.linkTemplate = defaultLinkTemplateText();
    ws.footer = defaultFooterText();
    ws.homeUrl = defaultHomeUrl();
    return ws;
}

} // namespace linkwerk
