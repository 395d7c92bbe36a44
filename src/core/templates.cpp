#include "templates.h"

#include "textfile.h"

namespace linkwerk {

std::string readTemplateFile(std::string_view path, std::string_view currentDir) {
    return editorText(readAllLines(path, currentDir));
}

void writeTemplateFile(std::string_view path, std::string_view currentDir,
                       std::string_view wholeText) {
    TextWriter out(path, currentDir, WriteOptions{.sync = true});
    for (const auto& line : editorLines(wholeText))
        out.writeLine(line);
    out.commit();
}

namespace {

struct EditorSlot {
    std::string Workspace::*text;
    std::string ProgramState::*file;
};

const EditorSlot& slotOf(TemplateEditor which) {
    static constexpr EditorSlot slots[] = {
        {&Workspace::header, &ProgramState::HeaderFile},
        {&Workspace::linkTemplate, &ProgramState::LinkFile},
        {&Workspace::footer, &ProgramState::FooterFile},
    };
    return slots[static_cast<int>(which)];
}

} // namespace

std::string& editorTextOf(Workspace& ws, TemplateEditor which) {
    return ws.*slotOf(which).text;
}

std::string& rememberedFileOf(Workspace& ws, TemplateEditor which) {
    return ws.state.*slotOf(which).file;
}

void loadTemplate(Workspace& ws, TemplateEditor which, std::string_view path) {
    editorTextOf(ws, which) = readTemplateFile(path, ws.currentDir);
}

void openTemplate(Workspace& ws, TemplateEditor which, std::string_view path) {
    std::string file(path); // path may point into the workspace
    loadTemplate(ws, which, file);
    rememberedFileOf(ws, which) = std::move(file);
}

void LoadHeader(Workspace& ws, std::string_view path) {
    loadTemplate(ws, TemplateEditor::Header, path);
}

void LoadLinkTemplate(Workspace& ws, std::string_view path) {
    loadTemplate(ws, TemplateEditor::LinkTemplate, path);
}

void LoadFooter(Workspace& ws, std::string_view path) {
    loadTemplate(ws, TemplateEditor::Footer, path);
}

} // namespace linkwerk
