// What the debug session asks of the IDE around it, answered by the main
// window: the project, the "Debug File" choice, the pages with their debug
// marks, and the debugger's actions.
#pragma once

#include <string>

#include "ide/debugger/udbgform_model.h"

namespace shell {

class Tfqelmain;

class TQelDebugShell final : public debugger::TDebugShell {
 public:
    explicit TQelDebugShell(Tfqelmain& main) : main_(main) {}

    std::string ProjectBasePath() override;
    int DebugFileFormat() override;
    std::string IniFilePath() override;
    bool CommunicationLogWanted() override;

    int PageCount() override;
    int ActivePage() override;
    std::string PageFileName(int page) override;
    bool IsEditorPage(int page) override;
    int PageOfFile(const std::string& file) override;
    int OpenByExt(const std::string& file) override;
    void SetActivePage(int page) override;
    void SetPageDebug(int page, bool on) override;
    void SetPageExecutionLine(int page, int line) override;
    void ShowPageLine(int page, int line, bool focus, bool selectLine) override;

    void SetDebuggerActions(bool enable, bool disable) override;
    // The debug-window actions of the Debug menu and of the Debug window's
    // pop-up.
    void EnableWindowActions(bool enable) override;
    // The Debug menu's run control follows the Debug window's toolbar.
    void ShowDebugActions(const debugger::TDebugActions& actions) override;
    void HideBreakpointItems() override;
    void DisableDebugToolbar(bool disable) override;
    bool CurrentFilePos(std::string& file, int& line) override;
    void ClearLineMarks(int page) override;
    void SetLineMark(int page, int line) override;
    void EnableClipboardActions() override;
    void PrintFile(const std::string& fileName, const std::string& title) override;
    void ShowDebuggerHelp() override;

 private:
    Tfqelmain& main_;
};

}  // namespace shell
