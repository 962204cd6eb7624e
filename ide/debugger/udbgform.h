// The Debug window: the debugger's own dockable window, made by the main
// window's creation handler and docked through its docking library. It shows
// the debug session (udbgform_model.h): a toolbar of the run-control
// actions, the page control where the debug windows dock, and a status bar
// of three panes (PC, W and the session state on its colour). Windows
// dropped on it go to its page control.
#pragma once

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udebugbase.h"
#include "ide/debugger/udebugwindowlinks.h"
#include "ide/debugger/uformedithint_model.h"
#include "ide/shell/dockform.h"

class QAction;
class QMenu;
class QLabel;
class QTabWidget;
class QToolBar;

namespace platform {
class TIniFile;
}

namespace debugger {

class TDebugFormBreaks;
class TDebugFormConfigure;
class TDebugFormDataEE;
class TDebugFormLog;
class TDebugFormPeripherals;
class TDebugFormRAM;
class TDebugFormROM;
class TDebugFormStack;
class TDebugFormEval;
class TDebugFormMonitor;
class TDebugFormTasks;
class TDebugFormWatches;
class TRamWindowMemory;
class Tfqeldbgsnap;
class TDbgSnapshotSource;

class TDbgForm final : public shell::TDockForm,
                       public IDebugSession,
                       private TDbgFormView,
                       private THintView {
    friend class TDbgSnapshotSource;

 public:
    TDbgForm(QWidget* owner, shell::TDockingLib& docking, TDebugShell& shell);
    ~TDbgForm() override;

    TDbgFormModel& Model() { return *model_; }
    QTabWidget* PageControl() const { return pages_; }
    // Panes 0 (PC), 1 (W) and 2 (the state).
    QLabel* Pane(int index) const;
    QToolBar* ToolBar() const { return toolbar_; }
    // A toolbar action by its caption ("Run", "Halt Program" ...).
    QAction* ToolAction(const QString& caption) const;
    const QTimer& StopDebuggerTimer() const { return stopTimer_; }

    // The snapshot dialog (made at start-up beside the main window): its
    // choices and counters, and its section of the debug profiles.
    void SetSnapshotDialog(Tfqeldbgsnap* dialog);
    Tfqeldbgsnap* SnapshotDialog() const;

    // The debug windows (made with the Debug window, docked in its pages).
    TDebugFormConfigure& ConfigureWindow() const { return *configure_; }
    TDebugFormRAM& RamWindow() const { return *ram_; }
    TDebugFormBreaks& BreaksWindow() const { return *breaks_; }
    TDebugFormLog& LogWindow() const { return *log_; }
    TDebugFormROM& RomWindow() const { return *rom_; }
    TDebugFormDataEE& DataEeWindow() const { return *dataEe_; }
    TDebugFormStack& StackWindow() const { return *stack_; }
    TDebugFormPeripherals& PeripheralsWindow() const { return *peripherals_; }
    TDebugFormWatches& WatchesWindow() const { return *watches_; }
    TDebugFormEval& EvalWindow() const { return *eval_; }
    TDebugFormMonitor& MonitorWindow() const { return *monitor_; }
    TDebugFormTasks& TasksWindow() const { return *tasks_; }

    // True while a debugger library is bound.
    bool DriverLoaded() const override { return model_->DriverLoaded(); }
    bool IsHalted() const override { return model_->IsHalted(); }
    void EnableDebugger() { model_->EnableDebugger(); }
    // Ends a session and then runs continuation (when given).
    void StopDebugger(bool hide, const std::function<void()>& continuation) {
        model_->StopDebugger(hide, continuation);
    }
    void AfterCompile() { model_->AfterCompile(); }
    void ShowExecutionLine(bool openFile) { model_->ShowExecutionLine(openFile); }
    void RefreshBreakpointMarks() { model_->RefreshBreakpointMarks(); }
    // The editor's breakpoint margin, while a driver is bound.
    void ToggleBreakpoint(const std::string& fileName, int line) {
        model_->ToggleBreakpoint(fileName, line);
    }
    // The debug windows' dock places with the main window's layout, one
    // section per window named by its class; a window without its section
    // goes into the page control. All are hidden after a restore.
    void RestoreWindowLayout(const platform::TIniFile& ini);
    void SaveWindowLayout(platform::TIniFile& ini);
    // qel.ini [DebugVisibility], one key per window by its class name;
    // without the section every window shows.
    void RestoreVisibility();
    // The debug windows in window order with their class names.
    struct THosted {
        const char* className;
        TDebugDockForm* window;
    };
    const std::vector<THosted>& Hosted() const { return hosted_; }
    // A window counts as shown: on its page (whether or not the Debug
    // window shows), or elsewhere as the docking library sees it.
    bool WindowVisible(TDebugDockForm& window) const;
    // The mouse moved over an editor page: its file, the line and column
    // under the mouse with that line's text, the mouse on the screen.
    void EditorMouseMove(const std::string& fileName, int line, int col,
                         const std::string& lineText, const QPoint& globalPos);
    // The 300 ms wait after the mouse came to rest.
    QTimer& TimerHintStarting() { return timerHintStarting_; }
    TMouseOverModel& MouseOver() { return *mouseOver_; }

    void Reset() { model_->Reset(); }
    void Run() { model_->Run(); }
    void Halt() { model_->Halt(); }
    void Step() { model_->Step(); }
    void StepOver() { model_->StepOver(); }
    void RunToCursor() { model_->RunToCursor(); }
    void Help() { shell_.ShowDebuggerHelp(); }
    // "Snapshot": the snapshot dialog, modal; "Now" writes a snapshot, and
    // one that fails leaves the dialog open.
    void Snapshot();
    // The snapshot the dialog's choices ask for (after a halt or "Now").
    void WriteSnapshot() override;
    // "&Hide All": every debug window closed.
    void HideAllWindows() override;
    // "R&eset Debug Windows": hidden pages shown again in their order, every
    // window elsewhere that hosts windows docked back into the page control.
    void ResetWindows();
    // "Show &All": every debug window shown where it is docked.
    void ShowAllWindows();
    // The pop-up of the status bar, the page control and the toolbar.
    QMenu* PopupMenu() const { return popup_; }
    // The debug-window actions of the pop-up: Show All, Hide All, Reset
    // Debug Windows and one per window; off while no session runs.
    void EnableWindowActions(bool enable);

    // Only debug windows dock here, and always into the page control: the
    // outline over the window is the page control's area.
    bool AcceptsDockClient(const shell::TDockClientModel& client) const override;
    std::optional<shell::TDockRect> OfferedDockRect() const override;

 protected:
    // Closing is refused while a driver is bound: the stop closes the window
    // once the library is free. Hiding ends the session.
    void DockFormClose(shell::TCloseAction& action) override;
    // The page control's tab bar: see PageControlWindowProc.
    bool eventFilter(QObject* watched, QEvent* event) override;

 private:
    // WriteSnapshot; false when the snapshot was not made (and was told).
    bool MakeSnapshot();
    // TDbgFormView
    void StateShown() override;
    bool DebugWindowVisible() override;
    void ShowDebugWindow() override;
    // The first page in front, and the panel wide enough for the tabs.
    void OpenOnFirstPage();
    void CloseDebugWindow() override;
    void SaveVisibility() override;
    void StartStopTimer() override { stopTimer_.start(); }
    void StopStopTimer() override { stopTimer_.stop(); }
    bool StopTimerActive() override { return stopTimer_.isActive(); }
    void SetBusyCursor(bool busy) override;
    void ShowVerificationResults(const std::string& report) override;
    void LoadRomImage(const std::string& hexFile) override;
    void ResetSnapshotCounters() override;
    bool SnapshotAfterBreak() override;
    bool SnapshotAfterStep() override;
    // A left press on the tabs is the tab bar's own (it picks the page) with
    // the page control taking no drops meanwhile; past the drag distance the
    // active page's window is dragged by the docking library. True when the
    // event is used up.
    bool PageControlWindowProc(QEvent& event);
    // Makes the debug windows and hands them to the session in window order.
    void MakeWindows(QWidget* owner, shell::TDockingLib& docking, TDebugShell& shell);
    // What the watch-evaluating windows read memory through: the RAM window.
    IWatchMemory* WatchMemory() const;
    // THintView: the hint window made at start-up.
    void CloseHint() override;
    void RestartStartingTimer() override { timerHintStarting_.start(); }
    void StopStartingTimer() override { timerHintStarting_.stop(); }
    void ShowHint(const std::string& text, int x, int y, bool timeout) override;

    QToolBar* toolbar_;
    QTabWidget* pages_;
    QLabel* panes_[3];
    QTimer stopTimer_;
    QTimer timerHintStarting_;
    bool busyCursor_ = false;
    bool hiding_ = false;
    bool writingSnapshot_ = false;
    QPointer<Tfqeldbgsnap> snapshot_;
    TDebugShell& shell_;
    std::vector<THosted> hosted_;
    QMenu* popup_ = nullptr;
    // A page pressed on its tab, where, and whether its drag has begun.
    shell::TDockClientModel* pagePressed_ = nullptr;
    QPoint pagePressAt_;
    bool pageDragging_ = false;
    std::unique_ptr<TDbgFormModel> model_;
    std::unique_ptr<TMouseOverModel> mouseOver_;
    // Declared after the session: they go before it.
    std::unique_ptr<TDebugFormConfigure> configure_;
    std::unique_ptr<TDebugFormRAM> ram_;
    std::unique_ptr<TRamWindowMemory> ramMemory_;
    std::unique_ptr<TDebugFormBreaks> breaks_;
    std::unique_ptr<TDebugFormLog> log_;
    // The RAM and Breaks windows as the Stack, Peripherals and ROM windows
    // ask them; they go after those windows.
    std::unique_ptr<IRamWindow> ramLink_;
    std::unique_ptr<IBreakpointList> breaksLink_;
    std::unique_ptr<TDebugFormStack> stack_;
    std::unique_ptr<TDebugFormPeripherals> peripherals_;
    std::unique_ptr<TDebugFormROM> rom_;
    std::unique_ptr<TDebugFormDataEE> dataEe_;
    std::unique_ptr<TDebugFormWatches> watches_;
    std::unique_ptr<TDebugFormEval> eval_;
    std::unique_ptr<TDebugFormMonitor> monitor_;
    std::unique_ptr<TDebugFormTasks> tasks_;
};

}  // namespace debugger
