// The View menu's pages of the compiler's output files: the list file, the
// symbol map, the call tree and the statistics, each read-only.
#include <filesystem>

#include "ide/shell/qelmain_model.h"
#include "platform/ui.h"

namespace shell {

namespace {

bool Exists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

void NotCompiled() {
    platform::ui::Ui().MessageBox("Project must be compiled", "Warning",
                                  platform::ui::TBoxKind::Warning);
}

}  // namespace

int TQelMainModel::listview(const std::string& file) {
    const int page = doopenreadonly(file, 'R');
    // The debugger's marks come back on the list file's page.
    if (site_.DriverLoaded()) {
        site_.ShowExecutionLine(false);
        site_.RefreshBreakpointMarks();
    }
    return page;
}

int TQelMainModel::treeview(const std::string& file) {
    const int page = doopenreadonly(file, 'R');
    if (notebook_.IsEditor(page)) {
        // The tree's line-drawing characters need the terminal font.
        editor::TEditorFont font = notebook_.Editor(page).Font();
        font.Name = "Terminal";
        font.Italic = font.Bold = font.Underline = false;
        notebook_.Editor(page).SetFont(font);
    }
    return page;
}

int TQelMainModel::statsview(const std::string& file) { return doopenreadonly(file, 'R'); }

void TQelMainModel::CASMList1Click() {
    const std::string file = projectdir + projectname + ".lst";
    if (!projectname.empty() && Exists(file))
        listview(file);
    else
        NotCompiled();
}

void TQelMainModel::Symbols1Click() {
    if (projectname.empty() || !Exists(projectdir + projectname + ".sym")) {
        NotCompiled();
        return;
    }
    // A separately linked project's unit has its own map; a missing one
    // opens nothing.
    if (unitname != projectname)
        doopenreadonly(projectdir + unitname + ".osym", 'R');
    else
        doopenreadonly(projectdir + unitname + ".sym", 'R');
}

void TQelMainModel::CallTree1Click() {
    const std::string file = projectdir + projectname + ".tre";
    if (!projectname.empty() && Exists(file))
        treeview(file);
    else
        NotCompiled();
}

void TQelMainModel::Statistics1Click() {
    const std::string file = projectdir + projectname + ".sta";
    if (!projectname.empty() && Exists(file))
        statsview(file);
    else
        NotCompiled();
}

}  // namespace shell
