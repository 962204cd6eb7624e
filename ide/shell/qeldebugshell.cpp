#include "ide/shell/qeldebugshell.h"

#include <QAction>
#include <utility>

#include "common/qelhelp.h"
#include "ide/debugger/udbgform.h"
#include "ide/editor/qelnotebook.h"
#include "ide/editor/qeltools.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/shell/prefer_model.h"
#include "ide/shell/printfile.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"

namespace shell {

std::string TQelDebugShell::ProjectBasePath() {
    return main_.Model().projectdir + main_.Model().projectname;
}

int TQelDebugShell::DebugFileFormat() {
    // Without the File Formats window: a fresh qel.ini's choice, COFF.
    const TPreferencesModel* options = main_.Preferences();
    return options != nullptr ? options->get_debug_format() : debugger::kDebugFormatCoff;
}

std::string TQelDebugShell::IniFilePath() { return main_.Model().IniFilePath(); }

bool TQelDebugShell::CommunicationLogWanted() { return DebugLogLevelIs(kTraceCommLog); }

int TQelDebugShell::PageCount() { return main_.Pages().PageCount(); }

int TQelDebugShell::ActivePage() { return main_.Pages().ActivePage(); }

std::string TQelDebugShell::PageFileName(int page) { return main_.Pages().PageFileName(page); }

bool TQelDebugShell::IsEditorPage(int page) { return main_.Pages().IsEditor(page); }

int TQelDebugShell::PageOfFile(const std::string& file) { return main_.Model().PageOfFile(file); }

int TQelDebugShell::OpenByExt(const std::string& file) {
    return main_.Model().doopenbyext(file, false);
}

void TQelDebugShell::SetActivePage(int page) { main_.Pages().SetActivePage(page); }

void TQelDebugShell::SetPageDebug(int page, bool on) {
    if (main_.Pages().IsEditor(page)) main_.Pages().Editor(page).SetDebug(on);
}

void TQelDebugShell::SetPageExecutionLine(int page, int line) {
    if (editor::TSourceEditorView* view = main_.Notebook().EditorWindow(page))
        view->SetExecutionLine(line);
}

void TQelDebugShell::ShowPageLine(int page, int line, bool focus, bool selectLine) {
    if (main_.Pages().IsEditor(page)) main_.Pages().Editor(page).ShowLine(line, focus, selectLine);
}

void TQelDebugShell::SetDebuggerActions(bool enable, bool disable) {
    main_.Model().Action("ActionDbgEnable").enabled = enable;
    main_.Model().Action("ActionDbgDisable").enabled = disable;
    if (QAction* a = main_.ActionNamed("ActionDbgEnable")) a->setEnabled(enable);
    if (QAction* a = main_.ActionNamed("ActionDbgDisable")) a->setEnabled(disable);
}

void TQelDebugShell::EnableWindowActions(bool enable) {
    for (const char* name : kDebugWindowActions)
        if (QAction* a = main_.ActionNamed(name)) a->setEnabled(enable);
    // The session shows its first state before the Debug window is made;
    // the main window switches them off once it is.
    if (main_.dbg_) main_.dbg_->EnableWindowActions(enable);
}

void TQelDebugShell::ShowDebugActions(const debugger::TDebugActions& actions) {
    const std::pair<const char*, bool> states[] = {
        {"ActionDbgReset", actions.Reset},       {"ActionDbgRun", actions.Run},
        {"ActionDbgHalt", actions.Halt},         {"ActionDbgStep", actions.SingleStep},
        {"ActionDbgStepOver", actions.StepOver}, {"ActionDbgRunTo", actions.RunToCursor},
        {"ActionDbgSnapshot", actions.Snapshot},
    };
    for (const auto& [name, enabled] : states)
        if (QAction* a = main_.ActionNamed(name)) a->setEnabled(enabled);
    // Halt and Run share one place: Halt shows only while the target runs.
    if (QAction* a = main_.ActionNamed("ActionDbgHalt")) a->setVisible(actions.HaltVisible);
    if (QAction* a = main_.ActionNamed("ActionDbgRun")) a->setVisible(!actions.HaltVisible);
}

void TQelDebugShell::HideBreakpointItems() { main_.ShowBreakpointItems(false); }

void TQelDebugShell::DisableDebugToolbar(bool disable) {
    if (main_.tools_ != nullptr) main_.tools_->DisableToolbar("Debug", disable);
}

bool TQelDebugShell::CurrentFilePos(std::string& file, int& line) {
    return main_.Model().CurrentFilePos(file, line);
}

void TQelDebugShell::ClearLineMarks(int page) {
    if (editor::TSourceEditorView* view = main_.Notebook().EditorWindow(page))
        view->ClearLineMarks();
}

void TQelDebugShell::SetLineMark(int page, int line) {
    if (editor::TSourceEditorView* view = main_.Notebook().EditorWindow(page))
        view->SetLineMark(line, true);
}

void TQelDebugShell::EnableClipboardActions() {
    for (const char* name : {"ActionEditCopy", "ActionEditCut", "ActionEditPaste"}) {
        main_.Model().Action(name).enabled = true;
        if (QAction* a = main_.ActionNamed(name)) a->setEnabled(true);
    }
}

void TQelDebugShell::PrintFile(const std::string& fileName, const std::string& title) {
    PrintSourceFile(fileName, title, main_.EditorOptions().TabSize, nullptr);
}

void TQelDebugShell::ShowDebuggerHelp() { qelhelp::ShowHelpContents(); }

}  // namespace shell
