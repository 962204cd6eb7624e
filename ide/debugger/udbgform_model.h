// The debug session without a display: the controller behind the Debug
// window. It enables and disables the debugger, binds the driver and the
// watch library, brings a session up in six steps (connect, download,
// reset, symbols, windows, refresh), shows where the target stopped, reports
// every failure one way, and stops safely while driver calls may still run.
//
// It reaches the IDE around it through TDebugShell (the project, the pages,
// the main window's actions) and its own window through TDbgFormView (the
// state display, the stop timer, the Debug window's place); tests give both
// as fakes. The debug windows take part through TDebugWindow.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/devicerecord.h"
#include "ide/debugger/udebugformconfigure_model.h"

namespace platform {
class TIniFile;
}

namespace debugger {

class TDbgProxy;
class TWatchProxy;
class TDbgFormModel;
class TDebugFormRAMModel;
class TDebugFormBreaksModel;
class TDebugFormLogModel;

enum TDebugSessionState : uint8_t {
    dsOff = 0,
    dsNotReady = 1,
    dsLoading = 2,
    dsReady = 3,
    dsRunning = 4,
    dsAttaching = 5,
    dsNoCommunication = 6,
    dsUpdating = 7,
    dsReadingRam = 8,
    dsBusy = 9,
    dsNone = 255,  // before the window is made
};

// The "Debug File" choices the debugger can use.
constexpr int kDebugFormatExpandedCod = 3;
constexpr int kDebugFormatCoff = 4;

// Colours of the state pane, Windows colour values (0x00BBGGRR); the button
// face is the system colour the window's palette gives.
using TWinColour = uint32_t;
constexpr TWinColour clRed = 0x0000FF, clYellow = 0x00FFFF, clAqua = 0xFFFF00;
constexpr TWinColour clBlack = 0x000000, clWhite = 0xFFFFFF;
constexpr TWinColour clBtnFace = 0x8000000F;

// What the session enables.
struct TDebugActions {
    bool Run = false, SingleStep = false, StepOver = false, RunToCursor = false;
    bool Reset = false, Snapshot = false, Halt = false;
    // Halt and Run share one place: Halt shows only while running.
    bool HaltVisible = false;
    // The Watches and Breaks windows' controls.
    bool WindowControls = false;
};

// The three panes of the Debug window's status bar.
struct TStateDisplay {
    std::string Pc, W, Text;
    TWinColour Fill = clBtnFace, TextColour = clBlack;
};

// The IDE around the debugger, as far as the session asks it.
class TDebugShell {
 public:
    virtual ~TDebugShell() = default;
    // The project's main file without extension (folder and name).
    virtual std::string ProjectBasePath() = 0;
    // The "Debug File" choice: 3 expanded COD, 4 COFF, others unusable.
    virtual int DebugFileFormat() = 0;
    virtual std::string IniFilePath() = 0;
    // Started with "+DEBUGLOG": the driver's communication log too.
    virtual bool CommunicationLogWanted() = 0;

    // ---- pages (-1: none)
    virtual int PageCount() = 0;
    virtual int ActivePage() = 0;
    virtual std::string PageFileName(int page) = 0;
    virtual bool IsEditorPage(int page) = 0;
    virtual int PageOfFile(const std::string& file) = 0;
    // Opens (or selects) a file by its extension; its page or -1.
    virtual int OpenByExt(const std::string& file) = 0;
    virtual void SetActivePage(int page) = 0;
    // The editor's debug flag and execution line (0: none).
    virtual void SetPageDebug(int page, bool on) = 0;
    virtual void SetPageExecutionLine(int page, int line) = 0;
    virtual void ShowPageLine(int page, int line, bool focus, bool selectLine) = 0;

    // ---- the main window's actions
    virtual void SetDebuggerActions(bool enable, bool disable) = 0;
    virtual void EnableWindowActions(bool enable) = 0;
    // The run-control actions as the state display enables them, which the
    // Debug window's toolbar shows too.
    virtual void ShowDebugActions(const TDebugActions& /*actions*/) {}
    // The editor pop-up's "Add Break Point" and "Remove Break Point".
    virtual void HideBreakpointItems() = 0;
    // The "Debug" toolbar while the state display changes.
    virtual void DisableDebugToolbar(bool disable) = 0;

    // ---- breakpoints and run control
    // The current page's file and caret line; false without a page.
    virtual bool CurrentFilePos(std::string& /*file*/, int& /*line*/) { return false; }
    // The editor's breakpoint marks.
    virtual void ClearLineMarks(int /*page*/) {}
    virtual void SetLineMark(int /*page*/, int /*line*/) {}
    // The main window's Copy, Cut and Paste stay usable while the target runs.
    virtual void EnableClipboardActions() {}
    // The Print File dialog for a text file, titled title; returns when the
    // dialog has closed.
    virtual void PrintFile(const std::string& /*fileName*/, const std::string& /*title*/) {}
    // The debugger's help: the help contents.
    virtual void ShowDebuggerHelp() {}
};

// The Debug window as the session drives it.
class TDbgFormView {
 public:
    virtual ~TDbgFormView() = default;
    // State, panes and actions changed.
    virtual void StateShown() = 0;
    virtual bool DebugWindowVisible() = 0;
    // Shows the Debug window through the docking library, with the debug
    // windows [DebugVisibility] marks visible.
    virtual void ShowDebugWindow() = 0;
    virtual void CloseDebugWindow() = 0;
    virtual void SaveVisibility() = 0;
    virtual void HideAllWindows() = 0;
    // The 200 ms stop timer.
    virtual void StartStopTimer() = 0;
    virtual void StopStopTimer() = 0;
    virtual bool StopTimerActive() = 0;
    virtual void SetBusyCursor(bool busy) = 0;
    // The modal "Verification Results" window.
    virtual void ShowVerificationResults(const std::string& report) = 0;
    // The ROM window takes the program image; throws when the file cannot
    // be read.
    virtual void LoadRomImage(const std::string& hexFile) = 0;
    // The snapshot dialog's counters of written Monitor and Break Log lines.
    virtual void ResetSnapshotCounters() {}
    // The snapshot dialog's "After every break" and "After each single
    // step", and the snapshot written at a halt.
    virtual bool SnapshotAfterBreak() { return false; }
    virtual bool SnapshotAfterStep() { return false; }
    virtual void WriteSnapshot() {}
};

// A debug window as the session calls it, in window order.
class TDebugWindow {
 public:
    virtual ~TDebugWindow() = default;
    virtual bool Started() = 0;
    virtual void Stopped() = 0;
    virtual bool LoadSettings(const platform::TIniFile& ini) = 0;
    virtual bool SaveSettings(platform::TIniFile& ini) = 0;
    virtual void RefreshData() = 0;
    // Can be seen: visible, and on the active page when it sits on one.
    virtual bool ShowingForRefresh() const = 0;
    // Outside the Debug window's page control (its own dock site).
    virtual bool OwnDockSite() const = 0;
    virtual void EnableWindow() = 0;
};

class TDbgFormModel {
 public:
    TDbgFormModel(TDebugShell& shell, TDbgFormView& view);
    ~TDbgFormModel();
    TDbgFormModel(const TDbgFormModel&) = delete;
    TDbgFormModel& operator=(const TDbgFormModel&) = delete;

    TDebugFormConfigureModel& Configure() { return configure_; }
    // The watch library's path; tests point it elsewhere.
    std::function<std::string()> WatchLibraryPath;
    // The debug windows in window order (Configure first); a slot of a
    // window not made is left out.
    void SetWindows(std::vector<TDebugWindow*> windows) { windows_ = std::move(windows); }
    // The RAM window: sized at connect, marked stale after every run.
    void SetRamWindow(TDebugFormRAMModel* ram) { ram_ = ram; }
    TDebugFormRAMModel* RamWindow() const { return ram_; }
    // The breakpoints run control sets again and the Break Log reads.
    void SetBreaksWindow(TDebugFormBreaksModel* breaks) { breaks_ = breaks; }
    TDebugFormBreaksModel* BreaksWindow() const { return breaks_; }
    // Asked at every break whether to log it and run on.
    void SetLogWindow(TDebugFormLogModel* log) { log_ = log; }
    TDebugFormLogModel* LogWindow() const { return log_; }

    // ---- called by the shell and the windows
    void EnableDebugger();
    void StopDebugger(bool hide, std::function<void()> continuation);
    // The stop timer's handler (also its first pass, at once).
    void StopDebuggerTimerTimer();
    void AfterCompile();
    void ReloadTarget();
    void ReportError(const std::string& message);
    // The Debug window asks to close: false while a driver is bound, and the
    // stop closes it when done.
    bool CloseQuery();
    // The Debug window was hidden.
    void DebugWindowHidden();

    bool DriverLoaded() const { return proxy_ != nullptr; }
    // The bound driver for a call made inside a TStepScope; throws
    // TRequestUnloadException once the session has let it go.
    TDbgProxy& Proxy();
    bool IsHalted() const { return state_ == dsReady || state_ == dsUpdating; }
    TDbgProxy* DbgProxy() const { return proxy_.get(); }
    // A debug window's driver call: runs call with the bound driver, which
    // stays alive until the call has unwound even if the session is stopped
    // under it. Throws TRequestUnloadException when no driver is bound (or
    // the one bound is being unloaded).
    void WithDriver(const std::function<void(TDbgProxy&)>& call);
    TWatchProxy* WatchProxy() const { return watch_.get(); }

    TDebugSessionState State() const { return state_; }
    void SetState(TDebugSessionState state);
    void ShowState();
    const TStateDisplay& Display() const { return display_; }
    const TDebugActions& Actions() const { return actions_; }
    bool ActiveDisplay() const { return activeDisplay_; }

    const std::vector<std::string>& ErrorLog() const { return errorLog_; }
    void ClearErrorLog() { errorLog_.clear(); }
    const std::vector<std::string>& SessionFiles() const { return sessionFiles_; }
    int SessionFileCount() const { return static_cast<int>(sessionFiles_.size()); }
    // The name as the debug file gives it (without case), or the path it
    // stands for beside the project; -1 when absent.
    int SessionFileIndex(const std::string& name) const;
    // The path of a session file (names relative to the project resolved).
    std::string SourcePath(int fileNo) const;
    // The project's base path + ext (an extension in any case).
    std::string ProjectFile(const char* ext) const;
    // "[Unknown file]" outside the list.
    std::string SessionFileName(int index) const;

    void ShowExecutionLine(bool openFile);
    void ShowSourcePosition(int fileNo, int line, bool openFile, int listLine);
    void GotoSourcePosition(int fileNo, int line, int listLine);

    // ---- the session start (each step checks the state it starts in)
    void StartSession();
    void Connect(bool raise);
    void Download(bool raise);
    void ResetTarget(bool raise);
    void LoadSymbols();
    void StartWindows();
    void RefreshWindows();
    bool ReadCodeTarget();
    void ApplyEraseSettings();
    bool CheckProgramModeVdd();

    // ---- run control (the debug actions; each checks nothing of the
    // state: the actions are enabled only where they may run)
    void Run();
    // Meant for a click while Run or a run-to waits in the driver.
    void Halt();
    void Step();
    void StepOver();
    void RunToCursor();
    void Reset();
    // The common aftermath of a halt: source line, windows, clock, snapshot.
    void AfterHalt(bool takeSnapshot);
    // A temporary breakpoint at address, one run, the listed breakpoints
    // set again; false when a call failed (reported).
    bool RunToAddress(int32_t address, bool raise);
    void StepSourceLine(bool intoCalls);
    bool RunOverCall(bool atEnd, const std::string& previousName, bool onlyHelpers);
    bool AtFunctionEnd();
    // The project's .lst page is the active page: steps go by instructions.
    bool IsListPageActive();
    // The editor's breakpoint margin and a newly opened file.
    void ToggleBreakpoint(const std::string& fileName, int line);
    void RefreshBreakpointMarks();
    // The current page's session file and caret line; false outside them.
    bool EditorScope(int& fileNo, int& line);
    // Line (from 1) of session file fileNo as it is on disk, or why not.
    void SourceLineText(int fileNo, int line, std::string& text) const;
    // How the last DBG_GO1 ended: 1 at a breakpoint.
    uint8_t StopKind = 0;

    // ---- window settings in the project file
    // A project file that refuses them is told; the session goes on (or
    // stops) all the same.
    void SaveProjectWindowSettings();
    void SaveWindowSettings(const std::string& fileName);
    void LoadWindowSettings(const std::string& fileName);
    // A debug profile (*.dbg): every window's sections, then the snapshot
    // dialog's [snapshot] through the hooks.
    void LoadProfile(const std::string& fileName);
    void SaveProfile(const std::string& fileName);
    std::function<void(const std::string&)> ReadSnapshotProfile;
    std::function<void(const std::string&)> WriteSnapshotProfile;

    // ---- the Debug Configure window's commands
    // Another debugger chosen: stored, and the session restarted with it.
    void ChooseDebugger(int index);
    // The abort button: the stored values again, the driver's rows asked anew.
    void AbortConfigure();
    // "ICD Program": the driver runs icd and waits for it; from Ready the
    // target is reloaded afterwards, otherwise the state is put back.
    void IcdProgram();

    // ---- the session's fields
    pc_chipr::TDeviceRecord Device;
    std::string CodeTarget;
    std::string DetectedTarget;
    int32_t PC = 0;
    int32_t LastPC = 0;
    uint8_t W = 0;
    double ClockMHz = 0;
    int CurrentFile = 0, CurrentLine = 0;
    bool HaltRequested = false;
    bool SettingsLoaded = false;
    bool StopStarted = false;
    uint8_t EraseMode = 0;    // 0 always, 1 limited, 2 no erase
    uint8_t ProgramMode = 1;  // 1 erase and program, 0 program only ("fast")
    // The RAM window's highest address.
    int RamWindowSize = 0;

    std::string IniFilePath() const { return shell_.IniFilePath(); }

 private:
    friend struct TStepScope;
    void LoadDriver();
    bool LoadWatchLibrary();
    void FreeDriver();
    void DisableDebugger();
    void StopWindows();
    void SetStateText(std::string text);
    void ReportTargetNameFailure(const std::string& driverText);
    // What a failed connection through one of the ICD builds adds: the ICD
    // that is there through the other build (icdthere), read through the
    // listed libraries; empty for another debugger, or none there.
    std::string IcdThere() const;
    void CheckFirmware();
    void ReadDevice();
    void MarkRamStale();
    // The target is in the mode of several software breakpoints.
    bool SoftwareBreakpoints() const;
    // "Multiple Breakpoints Enabled" editable where the session's part
    // allows several breakpoints.
    void OfferMultipleBreakpoints();
    // "Multiple Breakpoints Enabled" changed in Debug Configure.
    void MultipleBreakpointsChanged();
    // A halted target takes the mode the option asks for when the option
    // changed since the target last heard of it; its breakpoints are set
    // again in that mode.
    void ApplyBreakMode();
    // ZUVWATCH_FIND_FUNCTION: the end address (0 outside all functions).
    uint32_t FindFunction(uint32_t address, std::string& name) const;
    static uint8_t DownloadProgress(int32_t percent, uint8_t canCancel, const uint8_t* text);

    TDebugShell& shell_;
    TDbgFormView& view_;
    TDebugFormConfigureModel configure_;
    std::unique_ptr<TDbgProxy> proxy_;
    // A proxy freed while a session step still runs above it waits here
    // until the step has unwound.
    std::vector<std::unique_ptr<TDbgProxy>> retired_;
    int stepDepth_ = 0;
    std::unique_ptr<TWatchProxy> watch_;
    std::vector<TDebugWindow*> windows_;
    TDebugFormRAMModel* ram_ = nullptr;
    TDebugFormBreaksModel* breaks_ = nullptr;
    TDebugFormLogModel* log_ = nullptr;
    TDebugSessionState state_ = dsNone;
    TStateDisplay display_;
    TDebugActions actions_;
    bool activeDisplay_ = false;
    std::vector<std::string> errorLog_;
    std::vector<std::string> sessionFiles_;
    std::function<void()> continuation_;
    bool keepWindows_ = false;
    // The option "Multiple Breakpoints Enabled" as the target last heard of
    // it, and whether the driver took the software mode then.
    bool multipleAsked_ = false;
    bool multipleInForce_ = false;
    // The option rows are being rebuilt: a change waits until they stand.
    bool holdBreakMode_ = false;
};

// Open around every operation that calls the driver (the session's steps,
// run control, the debug windows' reads and writes): a driver freed under
// it (a Disable clicked while the call waited) lives on, refusing every
// call, until the outermost scope has unwound.
struct TStepScope {
    explicit TStepScope(TDbgFormModel& m);
    ~TStepScope();
    TStepScope(const TStepScope&) = delete;
    TStepScope& operator=(const TStepScope&) = delete;
    TDbgFormModel& model;
};

// The driver's warnings while a driver is bound; the answer 1 stops the
// driver's operation.
extern std::function<uint8_t(const std::string& text, const std::string& caption)>
    IcdWarningHandler;

}  // namespace debugger
