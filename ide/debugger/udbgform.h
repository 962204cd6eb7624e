// The Debug window: the debugger's own dockable window, made by the main
// window's creation handler and docked through its docking library. Windows
// dropped on it go to its page control. Until debug sessions are built it
// binds no driver: it answers as a debugger that is not enabled, and a stop
// request has nothing to wait for.
#pragma once

#include <functional>
#include <string>

#include "ide/debugger/udebugbase.h"
#include "ide/shell/dockform.h"

class QTabWidget;

namespace platform {
class TIniFile;
}

namespace debugger {

class TDbgForm final : public shell::TDockForm, public IDebugSession {
 public:
    TDbgForm(QWidget* owner, shell::TDockingLib& docking);

    QTabWidget* PageControl() const { return pages_; }

    // True while a debugger library is bound.
    bool DriverLoaded() const override { return false; }
    bool IsHalted() const override { return false; }
    void EnableDebugger() {}
    // Ends a session and then runs continuation (when given).
    void StopDebugger(bool hide, const std::function<void()>& continuation);
    void AfterCompile() {}
    void ShowExecutionLine(bool /*openFile*/) {}
    void RefreshBreakpointMarks() {}
    void RestoreWindowLayout(const platform::TIniFile& /*ini*/) {}
    void SaveWindowLayout(platform::TIniFile& /*ini*/) {}
    void EditorMouseMove(const std::string& /*fileName*/, int /*line*/, int /*col*/) {}

    void Reset() {}
    void Run() {}
    void Halt() {}
    void Step() {}
    void StepOver() {}
    void RunToCursor() {}
    void Snapshot() {}
    void HideAllWindows() {}
    void ResetWindows() {}

 private:
    QTabWidget* pages_;
};

}  // namespace debugger
