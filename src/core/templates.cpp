#include "templates.h"

#include "textfile.h"

namespace linkwerk {

std::string readTemplateFile(std::string_view path, std::string_view currentDir) {
    return editorText(readAllLines(path, currentDir));
}

void writeTemplateFile(std::string_view path, std::string_view currentDir,
                       std::string_view wholeText) {
    TextWriter out(path, currentDir);
    for (const auto& line : editorLines(wholeText))
        out.writeLine(line);
    out.commit();
}

void LoadHeader(Workspace& ws, std::string_view path) {
    ws.header = readTemplateFile(path, ws.currentDir);
}

void LoadLinkTemplate(Workspace& ws, std::string_view path) {
    ws.linkTemplate = readTemplateFile(path, ws.currentDir);
}

void LoadFooter(Workspace& ws, std::string_view path) {
    ws.footer = readTemplateFile(path, ws.currentDir);
}

} // namespace linkwerk
