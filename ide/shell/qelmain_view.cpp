// The View menu's pages of the compiler's output files: the list file, the
// symbol map, the call tree and the statistics, each read-only; and the hex
// view of any file and the text dumps of COD and COFF debug files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/qelutils.h"
#include "ide/debugger/coddump.h"
#include "ide/shell/qelmain_model.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace shell {

namespace {

// Why the COFF dump of file cannot be made into textFile (where the dump
// goes: beside the file, else in the user's state folder), told before the
// tool runs; empty when nothing stands in the way. The tool would wait for
// ever on a named pipe. Another member's old dump is no reason: a new one
// takes its place.
std::string CoffDumpProblem(const std::string& file, const std::string& textFile) {
    try {
        platform::CheckIsFile(file);
    } catch (const platform::ENotAFile& e) {
        return e.what();
    }
    const std::string cannot = "Cannnot create the file " + textFile + ": ";
    if (struct stat st{}; ::stat(textFile.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return cannot + platform::NotAFileReason(st.st_mode);
    } else if (const std::filesystem::path folder = std::filesystem::path(textFile).parent_path();
               ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
        return cannot + std::strerror(errno);
    }
    return {};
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
    if (!projectname.empty() && platform::IsRegularFile(file))
        listview(file);
    else
        NotCompiled();
}

void TQelMainModel::Symbols1Click() {
    if (projectname.empty() || !platform::IsRegularFile(projectdir + projectname + ".sym")) {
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
    if (!projectname.empty() && platform::IsRegularFile(file))
        treeview(file);
    else
        NotCompiled();
}

void TQelMainModel::Statistics1Click() {
    const std::string file = projectdir + projectname + ".sta";
    if (!projectname.empty() && platform::IsRegularFile(file))
        statsview(file);
    else
        NotCompiled();
}

// ------------------------------------------------------------------ dumps of debug files

int TQelMainModel::ShowDump(const std::string& textFile) {
    return ShowWritten(textFile, [&] { return doopenreadonly(textFile, 'R'); });
}

int TQelMainModel::doDebugFileOpen(const std::string& codFile) {
    std::string textFile = codFile + ".txt";
    // The extension is the file name's: a "." in a folder name is no cut.
    const size_t slash = codFile.find_last_of('/');
    const size_t dot = codFile.rfind('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string listFile = (hasExt ? codFile.substr(0, dot) : codFile) + ".lst";
    try {
        textFile = coddump::DumpCodFile(codFile, textFile, listFile).string();
    } catch (const std::exception& e) {
        ErrorBox(e.what());
        return -1;
    }
    return ShowDump(textFile);
}

int TQelMainModel::doCoffDebugFileOpen(const std::string& file) {
    site_.BusyCursor(true);
    const std::string textFile = platform::ByProductPath(file + ".txt").string();
    const std::string tool = BaseDir() + "zuvcoff";
    std::string message;
    int page = -1;
    if (const std::string why = CoffDumpProblem(file, textFile); !why.empty()) {
        message = why;
    } else {
        // The tool writes into a pipe and the dump is written here, whole or
        // not at all: a full disk is told as such and leaves the last dump.
        // A tool that cannot start leaves an empty dump.
        std::string dump;
        bool ran = false;
        try {
            // The file is one argument as it stands: no quotes, no shell.
            platform::TProcess process;
            const int code = process.RunForOutput(tool, {file}, dump);
            ran = true;
            // A file it cannot read gets its reason as the dump; a tool that
            // fails with nothing to say is told here.
            if (code != 0 && dump.empty())
                message = "The coff viewer tool " + tool + " ended with exit code " +
                          std::to_string(code);
        } catch (const platform::EProcessError&) {
            message = "Cannot start the coff viewer tool: " + tool;
        }
        try {
            const std::string written = platform::WriteByProduct(textFile, dump).string();
            if (ran && message.empty()) page = ShowDump(written);
        } catch (const platform::EFileWriteError& e) {
            message += (message.empty() ? "" : "\n") + std::string(e.what());
        }
    }
    site_.BusyCursor(false);
    if (!message.empty()) platform::ui::Ui().MessageBox(message, "", platform::ui::TBoxKind::Error);
    return page;
}

void TQelMainModel::BinaryFile1Click() {
    OpenDialog.FilterIndex = 6;
    if (!platform::ui::Ui().OpenFileDialog(OpenDialog)) return;
    notebook_.SetEnabled(true);
    doopenreadonly(OpenDialog.FileName, 'H');
}

void TQelMainModel::CODDebugFile1Click() {
    ProposeOpenFile(4);
    if (!platform::ui::Ui().OpenFileDialog(OpenDialog)) return;
    notebook_.SetEnabled(true);
    doDebugFileOpen(OpenDialog.FileName);
}

void TQelMainModel::ActionViewCOFFExecute() {
    ProposeOpenFile(5);
    if (!platform::ui::Ui().OpenFileDialog(OpenDialog)) return;
    notebook_.SetEnabled(true);
    doCoffDebugFileOpen(OpenDialog.FileName);
}

}  // namespace shell
