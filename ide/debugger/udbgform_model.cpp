/*
 * Runs one debugging session against an in-circuit debugger or simulator. A driver proxy
 * (TDbgProxy) talks to the unit, and a watch library maps addresses to source lines and function
 * names. EnableDebugger loads both and calls StartSession, which runs Connect, Download,
 * ResetTarget, LoadSymbols, StartWindows and RefreshWindows in order; each step after Connect does
 * nothing unless the previous one left the state Ready. Run, Step, StepOver, RunToCursor and Reset
 * pass through Running and end in AfterHalt. StopDebugger polls RequestUnload on a timer until the
 * driver may be freed. TStepScope delays destroying a proxy freed while a driver call is still on
 * the stack.
 */
#include "ide/debugger/udbgform_model.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "common/coff_dump.h"
#include "common/fwarchive.h"
#include "common/fwfinder.h"
#include "common/hexcomment.h"
#include "common/hexfile.h"
#include "common/icdbuild.h"
#include "common/icdtext.h"
#include "common/icdthere.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "common/qeldbgsup_disasm.h"
#include "ide/debugger/coddump.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/udebugformbreaks_model.h"
#include "ide/debugger/udebugformlog_model.h"
#include "ide/debugger/udebugformram_model.h"
#include "ide/debugger/uwatchproxy.h"
#include "ide/debugger/warningwnd_model.h"
#include "ide/editor/editorbase.h"
#include "platform/dynamiclibrary.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace debugger {

namespace {

using platform::ui::Ui;

// Used both as the text handed to GetVerificationResults and as the message reported when that
// query fails.
constexpr const char* kVerificationErrors = "There were program verification errors";
// Returned by SessionFileName for an index outside the list; SourceLineText rejects any name
// starting with '[', so this marker never gets read as a file.
constexpr const char* kUnknownFile = "[Unknown file]";
// The PIC18 stack pointer register, read after a reset.
constexpr uint16_t kStkPtr = 0xFFC;
// Room for a source file name of the watch library.
constexpr size_t kFileNameRoom = 301;

// Local wall-clock time as HH:MM:SS, prefixed to each errorLog_ entry; the 16-byte buffer holds
// the eight characters and the terminator.
std::string TimeOfDay() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

// Joins with a newline between entries and none after the last: {"a", "", "b"} gives "a\n\nb", and
// an empty vector gives "".
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// The session that a running download reports to.
TDbgFormModel* downloading = nullptr;
// The session whose driver warns: the one that bound it last.
TDbgFormModel* warningSession = nullptr;

// Plain function handed to the driver as its warning callback. It converts the driver's short
// strings and answers 0 when no handler is installed.
uint8_t WarningCallback(const uint8_t* text, const uint8_t* caption) {
    if (!IcdWarningHandler) return 0;
    // Called from inside the driver: nothing may leave through it. What
    // went wrong stops the driver's operation.
    try {
        return IcdWarningHandler(icd::FromShortString(text), icd::FromShortString(caption));
    } catch (...) {
        return 1;
    }
}

}  // namespace

// Default handler: the dialog reads its settings from the ini file of the session that bound the
// callback last, or from the global ini path when no session is bound. It may be replaced by
// assigning another function.
std::function<uint8_t(const std::string&, const std::string&)> IcdWarningHandler =
    [](const std::string& text, const std::string& caption) -> uint8_t {
    return IcdWarningCallback(
        text, caption,
        warningSession != nullptr ? warningSession->IniFilePath() : pc_dirs::IniFilePath());
};

// Counts how deeply calls into the driver are nested on this session.
TStepScope::TStepScope(TDbgFormModel& m) : model(m) { ++model.stepDepth_; }

// Only the outermost scope's exit destroys retired proxies. A proxy that FreeDriver retired during
// a nested call therefore outlives every frame that still uses it.
TStepScope::~TStepScope() {
    if (--model.stepDepth_ == 0) model.retired_.clear();
}

namespace {

// Points the file-level `downloading` at this session for the lifetime of the object, so the
// static DownloadProgress callback knows whose display to update. Copying is deleted so the
// pointer is cleared exactly once.
struct TDownloading {
    explicit TDownloading(TDbgFormModel& m) { downloading = &m; }
    ~TDownloading() { downloading = nullptr; }
    TDownloading(const TDownloading&) = delete;
    TDownloading& operator=(const TDownloading&) = delete;
};

}  // namespace

// The watch library path defaults to the free function of the same name. The configure model gets
// its ini path and its breakpoint-option notice from this session. SetState redraws only when the
// state differs from the current one.
TDbgFormModel::TDbgFormModel(TDebugShell& shell, TDbgFormView& view)
    : WatchLibraryPath([] { return debugger::WatchLibraryPath(); }), shell_(shell), view_(view) {
    configure_.IniFilePath = [this] { return shell_.IniFilePath(); };
    configure_.OnMultipleBreakpointsChanged = [this] { MultipleBreakpointsChanged(); };
    // The window is made: the session is off.
    SetState(dsOff);
}

// A destroyed session must not stay the target of the download-progress or warning callbacks.
TDbgFormModel::~TDbgFormModel() {
    if (downloading == this) downloading = nullptr;
    if (warningSession == this) warningSession = nullptr;
}

// With no driver loaded, throws TRequestUnloadException. Callers catch it to abandon the rest of a
// sequence once the driver has been freed under them.
TDbgProxy& TDbgFormModel::Proxy() {
    if (!proxy_) throw TRequestUnloadException();
    return *proxy_;
}

// Wraps one driver call in a step scope, so a FreeDriver during it only retires the proxy;
// exceptions from the call pass to the caller.
void TDbgFormModel::WithDriver(const std::function<void(TDbgProxy&)>& call) {
    TStepScope scope(*this);
    call(Proxy());
}

// The empty extension is used by SourcePath to find the project's directory.
std::string TDbgFormModel::ProjectFile(const char* ext) const {
    // The engines may write "name.HEX" as readily as "name.hex".
    return pc_dirs::FileWithExtension(shell_.ProjectBasePath(), ext);
}

// ------------------------------------------------------------------ state

void TDbgFormModel::SetState(TDebugSessionState state) {
    // Repeating the current state redraws nothing, so toolbar and action flags are rebuilt only on
    // a change.
    if (state == state_) return;
    state_ = state;
    ShowState();
}

// Changes only the text, keeping colours and enabled actions; used for the download percentage and
// "ICD Control Running".
void TDbgFormModel::SetStateText(std::string text) {
    display_.Text = std::move(text);
    view_.StateShown();
}

// The toolbar is disabled while the actions are rebuilt and enabled again at the end. `a` starts
// with every action off, and each state turns on only its own.
void TDbgFormModel::ShowState() {
    shell_.DisableDebugToolbar(true);
    // Only Ready switches these on again.
    configure_.EnableProfileButtons(false);
    TDebugActions a;
    auto show = [this](const char* text, TWinColour fill, TWinColour colour, bool active) {
        display_.Text = text;
        display_.Fill = fill;
        display_.TextColour = colour;
        activeDisplay_ = active;
    };
    switch (state_) {
        case dsOff:
            // Off leaves the display's text and colours as they were and only disables the window
            // actions.
            shell_.EnableWindowActions(false);
            break;
        case dsNotReady:
            show("Not Ready", clRed, clWhite, false);
            a.Reset = true;
            break;
        case dsLoading:
            show("Loading", clAqua, clBlack, true);
            break;
        case dsReady: {
            char text[64];
            // A 20 MHz clock reads "Ready MCU at 20.00 MHz"; ClockMHz is the value last read by
            // ResetTarget or AfterHalt.
            std::snprintf(text, sizeof text, "Ready MCU at %.2f MHz", ClockMHz);
            show(text, clBtnFace, clBlack, true);
            a.Run = a.SingleStep = a.StepOver = a.RunToCursor = a.Reset = a.Snapshot = true;
            a.WindowControls = true;
            configure_.EnableProfileButtons(true);
            break;
        }
        case dsRunning:
            show("Running", clYellow, clBlack, true);
            a.Halt = a.HaltVisible = true;
            break;
        case dsAttaching:
            show("Attaching", clAqua, clBlack, true);
            break;
        case dsNoCommunication:
            show("No Communication", clRed, clWhite, false);
            a.Reset = true;
            break;
        case dsUpdating:
        case dsBusy:
            show("Busy", clAqua, clBlack, true);
            break;
        case dsReadingRam:
            show("Reading RAM", clYellow, clBlack, true);
            break;
        case dsNone:
            break;
    }
    // Starting or stopping a session is offered only when the target is not in the middle of an
    // operation: Not Ready, Ready or No Communication.
    configure_.EnableSessionButtons(state_ == dsNotReady || state_ == dsReady ||
                                    state_ == dsNoCommunication);
    if (state_ == dsReady || state_ == dsUpdating || state_ == dsBusy) {
        // PC and W are shown while the target is halted or being refreshed, as 4 and 2 hex digits.
        display_.Pc = "PC=" + qeldbgsup::HexDigits(static_cast<uint32_t>(PC), 4);
        display_.W = "W=" + qeldbgsup::HexDigits(W, 2);
    } else if (state_ != dsOff) {
        display_.Pc.clear();
        display_.W.clear();
    }
    // The action set is replaced as a whole, so nothing stays enabled from the previous state.
    actions_ = a;
    if (breaks_ != nullptr) breaks_->EnableButtons(a.WindowControls);
    // A running target has no current line, so every execution mark is cleared.
    if (state_ == dsRunning) ShowSourcePosition(0, 0, false, 0);
    shell_.DisableDebugToolbar(false);
    view_.StateShown();
}

// ------------------------------------------------------------------ errors

void TDbgFormModel::ReportError(const std::string& message) {
    // Each error is shown, logged with its time, and the debug windows that own a dock site are
    // enabled again.
    Ui().MessageBox(message, "Error", platform::ui::TBoxKind::Error);
    errorLog_.push_back(TimeOfDay() + "  " + message);
    for (TDebugWindow* w : windows_)
        if (w->OwnDockSite()) w->EnableWindow();
}

// ------------------------------------------------------------------ enabling

bool TDbgFormModel::LoadWatchLibrary() {
    // The debugger list is filled only once the watch library has loaded.
    if (!debugger::LoadWatchLibrary(watch_, WatchLibraryPath())) return false;
    configure_.ListDebuggers();
    return true;
}

// Does nothing when a driver is already loaded or the watch library fails to load. Otherwise it
// shows Not Ready and the debug window before LoadDriver starts the session.
void TDbgFormModel::EnableDebugger() {
    if (proxy_) return;
    if (!LoadWatchLibrary()) return;
    SetState(dsNotReady);
    if (!view_.DebugWindowVisible()) view_.ShowDebugWindow();
    shell_.EnableWindowActions(true);
    shell_.SetDebuggerActions(false, true);
    LoadDriver();
    view_.SetBusyCursor(false);
}

// A driver that fails to construct leaves the session Off with its message shown. After that come
// the warning callback, the optional communication log, the device database directory and the
// session start. An unload exception here needs no handling, because the step that met it has
// already set the state.
void TDbgFormModel::LoadDriver() {
    if (proxy_) return;
    try {
        proxy_ = std::make_unique<TDbgProxy>(configure_.DriverPath());
    } catch (const std::exception& e) {
        SetState(dsOff);
        Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        return;
    }
    TStepScope scope(*this);
    try {
        TShortString err = {};
        // Bound before the call so that warnings raised while binding already reach this session's
        // ini file.
        warningSession = this;
        proxy_->DBG_SET_WARNING_CALLBACK(&WarningCallback, err, kMaxLen);
        if (shell_.CommunicationLogWanted()) {
            // The buffer is cleared before reuse so that text left from the callback binding is
            // not reported as a log error.
            err[0] = 0;
            if (!Proxy().StartLog(err, kMaxLen)) ReportError(icd::FromShortString(err));
        }
        Proxy().SetDirectory(pc_dirs::DeviceDbPath(true));
        StartSession();
    } catch (const TRequestUnloadException&) {
    }
}

// ------------------------------------------------------------------ stopping

void TDbgFormModel::StopDebugger(bool hide, std::function<void()> continuation) {
    // While the stop timer runs, a further call is ignored, including its continuation and hide
    // flag. The continuation runs after the driver is freed: AfterCompile and ChooseDebugger pass
    // EnableDebugger so the session restarts.
    if (proxy_) {
        if (!view_.StopTimerActive()) {
            continuation_ = std::move(continuation);
            keepWindows_ = !hide;
            StopStarted = false;
            // Only a plain stop switches the programmer off; a stop that continues into a restart
            // leaves it as Connect will set it again.
            if (!continuation_ && configure_.IsUsbBuild() && configure_.ProgrammerAttached()) {
                // The programmer's socket goes off with the session. Should
                // it refuse, the user still gets the stop asked for.
                TStepScope scope(*this);
                TShortString err = {};
                bool ok = true;
                try {
                    ok = Proxy().VorkaDeactivate(2, err, kMaxLen);
                } catch (const TRequestUnloadException&) {
                }
                if (!ok) ReportError(icd::FromShortString(err));
            }
            // The first pass runs at once; the timer repeats it only while the driver refuses to
            // unload.
            StopDebuggerTimerTimer();
        }
    } else {
        // Without a driver there is nothing to wait for, so hiding, clearing marks and the
        // continuation all happen at once.
        if (hide) DisableDebugger();
        if (activeDisplay_) ShowSourcePosition(0, 0, false, 0);
        if (continuation) continuation();
    }
    // Runs on every call, whether or not a stop was started.
    shell_.HideBreakpointItems();
}

// The first pass (StopStarted false) saves the project's window settings, if they were loaded, and
// stops the windows, so later timer ticks do not repeat this. The driver is freed only when
// RequestUnload allows it, then the window is closed if hiding.
void TDbgFormModel::StopDebuggerTimerTimer() {
    if (!proxy_) {
        view_.StopStopTimer();
        return;
    }
    if (!StopStarted) {
        StopStarted = true;
        if (SettingsLoaded) SaveProjectWindowSettings();
        StopWindows();
    }
    if (!proxy_->RequestUnload()) {
        // A call is still inside the library: look again in 200 ms.
        view_.SetBusyCursor(true);
        if (!view_.StopTimerActive()) view_.StartStopTimer();
        return;
    }
    view_.StopStopTimer();
    const bool hide = !keepWindows_;
    if (hide) DisableDebugger();
    FreeDriver();
    if (hide) view_.CloseDebugWindow();
    // Moved out and cleared before the call: the continuation may be EnableDebugger, which can
    // lead to another stop that stores a new continuation.
    std::function<void()> continuation = std::move(continuation_);
    continuation_ = nullptr;
    if (continuation) continuation();
    view_.SetBusyCursor(false);
}

// Clears SettingsLoaded so a later stop does not save the windows' emptied state over the project
// file, and resets both breakpoint-mode flags.
void TDbgFormModel::FreeDriver() {
    SettingsLoaded = false;
    // The next library starts with one hardware breakpoint.
    multipleAsked_ = multipleInForce_ = false;
    SetState(dsOff);
    // Inside a step scope a caller still holds the proxy; it is retired rather than destroyed, and
    // proxy_ becomes null at once so any further Proxy() call throws and unwinds that caller.
    if (stepDepth_ > 0)
        retired_.push_back(std::move(proxy_));
    else
        proxy_.reset();
}

// Only a visible debug window is taken down: its windows' visibility is saved, window actions are
// disabled and every window hides.
void TDbgFormModel::DisableDebugger() {
    if (!view_.DebugWindowVisible()) return;
    // A settings file that refuses the windows' visibility is told; they
    // hide all the same.
    try {
        view_.SaveVisibility();
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
    shell_.EnableWindowActions(false);
    view_.HideAllWindows();
}

// Every editor page loses its debug mode, and then each debug window is told the session stopped.
void TDbgFormModel::StopWindows() {
    for (int page = 0; page < shell_.PageCount(); ++page)
        if (shell_.IsEditorPage(page)) shell_.SetPageDebug(page, false);
    for (TDebugWindow* w : windows_) w->Stopped();
}

// While a driver is loaded the close is refused and a hiding stop begins; the window must be asked
// to close again once the stop has finished.
bool TDbgFormModel::CloseQuery() {
    if (!proxy_) return true;
    StopDebugger(true, nullptr);
    return false;
}

// The Start action becomes available again and the session is stopped with hiding.
void TDbgFormModel::DebugWindowHidden() {
    shell_.SetDebuggerActions(true, false);
    StopDebugger(true, nullptr);
    SetState(dsOff);
}

// With "reload after compile" on, the session stops with its windows kept and then starts again on
// the new build.
void TDbgFormModel::AfterCompile() {
    if (proxy_ && configure_.CompileReload) StopDebugger(false, [this] { EnableDebugger(); });
}

// Restarts the whole session sequence on the loaded driver, saving window settings first when they
// are loaded.
void TDbgFormModel::ReloadTarget() {
    if (!proxy_) return;
    if (SettingsLoaded) {
        SaveProjectWindowSettings();
        // Saved now; should the restart fail before the windows load the
        // project again, the next stop must not write their emptied state
        // over it.
        SettingsLoaded = false;
    }
    StartSession();
}

// ------------------------------------------------------------------ window settings

void TDbgFormModel::SaveWindowSettings(const std::string& fileName) {
    // Writes are grouped between BeginUpdate and EndUpdate; each window writes its own section.
    platform::TIniFile ini(fileName);
    ini.BeginUpdate();
    for (TDebugWindow* w : windows_) w->SaveSettings(ini);
    ini.EndUpdate();
}

// Each registered window reads its own settings from the same file.
void TDbgFormModel::LoadWindowSettings(const std::string& fileName) {
    const platform::TIniFile ini(fileName);
    for (TDebugWindow* w : windows_) w->LoadSettings(ini);
}

// A project file that cannot be written is reported rather than thrown, so a stop or restart
// continues.
void TDbgFormModel::SaveProjectWindowSettings() {
    try {
        SaveWindowSettings(ProjectFile(".pjt"));
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

// Window settings and, when the hook is set, the snapshot settings share one profile file;
// SaveProfile mirrors this.
void TDbgFormModel::LoadProfile(const std::string& fileName) {
    LoadWindowSettings(fileName);
    if (ReadSnapshotProfile) ReadSnapshotProfile(fileName);
}

void TDbgFormModel::SaveProfile(const std::string& fileName) {
    SaveWindowSettings(fileName);
    if (WriteSnapshotProfile) WriteSnapshotProfile(fileName);
}

// ------------------------------------------------------------------ Debug Configure

void TDbgFormModel::ChooseDebugger(int index) {
    // The session starts with the choice the settings file holds: one it
    // refuses is told, and the debugger stays the one in use.
    const int before = configure_.ItemIndex();
    // Index is set first because StoreDebuggerChoice writes the current selection; on failure the
    // previous index is restored.
    configure_.SetItemIndex(index);
    try {
        configure_.StoreDebuggerChoice();
    } catch (const std::exception& e) {
        configure_.SetItemIndex(before);
        ReportError(e.what());
        return;
    }
    // Restarts on the new debugger with the windows kept.
    StopDebugger(false, [this] { EnableDebugger(); });
}

// holdBreakMode_ stops MultipleBreakpointsChanged from acting on the intermediate values that
// AbortEdits and the grid rebuild produce. A single notice follows at the end, which applies a
// mode only if the target is Ready.
void TDbgFormModel::AbortConfigure() {
    TStepScope scope(*this);
    // The rows are read anew, "Multiple Breakpoints Enabled" in its
    // read-only form among them; a session whose part offers it gets it back
    // before the session hears of a change, so throwing edits away does not
    // switch its breakpoints.
    holdBreakMode_ = true;
    try {
        configure_.AbortEdits(proxy_ ? &Proxy() : nullptr);
        if (proxy_ && !Device.Name().empty()) {
            OfferMultipleBreakpoints();
            configure_.RebuildGrid();
        }
    } catch (const TRequestUnloadException&) {
    }
    holdBreakMode_ = false;
    MultipleBreakpointsChanged();
}

// Shows Busy with "ICD Control Running" while the configuration program runs.
void TDbgFormModel::IcdProgram() {
    if (!proxy_) return;
    TStepScope scope(*this);
    try {
        const TDebugSessionState before = state_;
        SetState(dsBusy);
        SetStateText("ICD Control Running");
        TConnectionSettings settings = {};
        TShortString err = {};
        // What icd changed reaches the driver through qel.ini; the settings
        // returned tell the session nothing. A launch that failed is told,
        // and the session is taken up again all the same: the driver let go
        // of its port for icd.
        if (!Proxy().LaunchConfiguration(pc_dirs::IcdDir(), settings, err, kMaxLen))
            ReportError(icd::FromShortString(err));
        // A session that was Ready is fully restarted, since the driver let go of its port; any
        // other state is simply put back.
        if (before == dsReady)
            ReloadTarget();
        else
            SetState(before);
    } catch (const TRequestUnloadException&) {
    }
}

// ------------------------------------------------------------------ session files

int TDbgFormModel::SessionFileIndex(const std::string& name) const {
    // Names are compared first as the watch library gave them, ignoring case, then as the full
    // paths SourcePath builds. Returns -1 when neither matches.
    for (size_t i = 0; i < sessionFiles_.size(); ++i)
        if (platform::SameText(sessionFiles_[i], name)) return static_cast<int>(i);
    // The pages name files by their paths.
    for (int i = 0; i < SessionFileCount(); ++i)
        if (SourcePath(i) == name) return i;
    return -1;
}

// Out-of-range indexes, negative ones included, give the unknown-file marker instead of throwing.
std::string TDbgFormModel::SessionFileName(int index) const {
    if (index < 0 || index >= SessionFileCount()) return kUnknownFile;
    return sessionFiles_[static_cast<size_t>(index)];
}

// A relative name is resolved against the project's directory and normalised. With the project in
// /work/proj, "../lib/b.c" becomes "/work/lib/b.c". Absolute names and the unknown marker are
// returned unchanged.
std::string TDbgFormModel::SourcePath(int fileNo) const {
    const std::string name = SessionFileName(fileNo);
    if (fileNo < 0 || fileNo >= SessionFileCount()) return name;
    // A debug file may name its sources relative to the project.
    const std::filesystem::path path(name);
    if (path.is_absolute()) return name;
    return (std::filesystem::path(ProjectFile("")).parent_path() / path)
        .lexically_normal()
        .string();
}

// ------------------------------------------------------------------ source positions

void TDbgFormModel::ShowExecutionLine(bool openFile) {
    // Mode 3 looks the line up from the address in `address`, here the PC. Only a result of 1
    // updates CurrentFile and CurrentLine, which StepSourceLine uses as its starting line.
    if (!watch_) return;
    uint16_t fileNo = 0, line = 0, listLine = 0;
    uint32_t address = static_cast<uint32_t>(PC);
    uint8_t exact = 0;
    uint16_t result = 0;
    try {
        result = watch_->ZUVWATCH_FIND_LINE(3, &fileNo, &line, &listLine, &address, &exact);
    } catch (...) {
        ReportError("ZUVWATCH_FIND_LINE Internal Error");
        return;
    }
    if (result == 1) {
        CurrentFile = fileNo;
        CurrentLine = line;
        ShowSourcePosition(fileNo, line, openFile, listLine);
    } else {
        ShowSourcePosition(0, 0, false, 0);
    }
}

void TDbgFormModel::ShowSourcePosition(int fileNo, int line, bool openFile, int listLine) {
    const int lstPage = shell_.PageOfFile(ProjectFile(".lst"));
    if (lstPage >= 0) {
        shell_.SetPageDebug(lstPage, true);
        shell_.SetPageExecutionLine(lstPage, listLine);
    }
    const bool lstActive = lstPage >= 0 && lstPage == shell_.ActivePage();
    const std::string source = SourcePath(fileNo);
    int page = -1;
    // A file is opened only when asked and the list page is not the active one. An invalid file
    // number, or a file that will not open, ends the method before the other pages are cleared.
    if (openFile && !lstActive) {
        if (fileNo < 0 || fileNo >= SessionFileCount()) return;
        page = shell_.OpenByExt(source);
        if (page < 0) return;
    } else {
        page = shell_.PageOfFile(source);
    }
    if (page >= 0) {
        shell_.SetPageDebug(page, true);
        shell_.SetPageExecutionLine(page, line);
    }
    // Every other page of the session's files loses its mark.
    for (int i = 0; i < SessionFileCount(); ++i) {
        const int other = shell_.PageOfFile(SourcePath(i));
        if (other < 0 || other == page || other == lstPage) continue;
        shell_.SetPageDebug(other, true);
        shell_.SetPageExecutionLine(other, 0);
    }
    // When the list page is active, it scrolls to the list line and the source page is not
    // activated.
    if (lstActive) {
        shell_.ShowPageLine(lstPage, listLine, false, false);
    } else if (openFile && page >= 0) {
        shell_.SetActivePage(page);
        shell_.ShowPageLine(page, line, false, false);
    }
}

// Jumps rather than marks: the list page, when active, shows the list line; otherwise the source
// file is opened and shown at `line`. Nothing happens for an invalid file number.
void TDbgFormModel::GotoSourcePosition(int fileNo, int line, int listLine) {
    const int active = shell_.ActivePage();
    if (active >= 0 && active == shell_.PageOfFile(ProjectFile(".lst"))) {
        shell_.ShowPageLine(active, listLine, true, true);
        return;
    }
    if (fileNo < 0 || fileNo >= SessionFileCount()) return;
    const int page = shell_.OpenByExt(SourcePath(fileNo));
    if (page >= 0) shell_.ShowPageLine(page, line, true, true);
}

// ------------------------------------------------------------------ the session start

void TDbgFormModel::StartSession() {
    // Steps run with raise set, so an unload exception ends the whole sequence here. Each later
    // step checks for Ready itself, so a step that fails and leaves Not Ready makes the rest
    // return without acting.
    if (!proxy_) return;
    TStepScope scope(*this);
    try {
        Connect(true);
        Download(true);
        ResetTarget(true);
        LoadSymbols();
        StartWindows();
        RefreshWindows();
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
    } catch (const std::exception& e) {
        // Nothing of the kind is expected from the steps (a damaged device
        // database, a firmware archive that cannot be read); it must not
        // leave the session half started without a word.
        ReportError(e.what());
        if (proxy_) SetState(dsNotReady);
    }
}

// Sets CodeTarget, the part the built code was made for, cut to kMaxLen: a COFF build reads it
// from the COFF headers, and other builds from the HEX file's comment. A file that is refused or
// unreadable is reported and gives false.
bool TDbgFormModel::ReadCodeTarget() {
    if (shell_.DebugFileFormat() == kDebugFormatCoff) {
        const std::string file = ProjectFile(".cof");
        try {
            // The headers tell the target; the watch library reads the whole
            // file after the download, and says only that it could not.
            platform::CheckFileSize(file, coff::kMaxFileBytes, coff::kFileKind);
            coff::TCoffBase coffFile;
            coffFile.LoadFromFile(file);
            CodeTarget = coffFile.PartName().substr(0, kMaxLen);
        } catch (const std::exception& e) {
            ReportError("Error loading the COF file: \"" + file + "\" (" + e.what() + ")");
            return false;
        }
        return true;
    }
    const std::string file = ProjectFile(".hex");
    try {
        // The expanded COD file is size-checked here as well, since LoadSymbols will read it after
        // the download.
        if (shell_.DebugFileFormat() == kDebugFormatExpandedCod)
            platform::CheckFileSize(ProjectFile(".cod"), coddump::kMaxCodFileBytes,
                                    coddump::kCodFileKind);
        platform::CheckFileSize(file, hexfile::kMaxFileBytes, hexfile::kFileKind);
    } catch (const platform::EFileRefused& e) {
        ReportError(e.what());
        return false;
    }
    icd::THexCommentInfo info;
    if (!info.LoadFromFile(file)) {
        ReportError("Error loading the HEX file: \"" + file + "\"");
        return false;
    }
    CodeTarget = info.GetTargetName().substr(0, kMaxLen);
    return true;
}

// Builds one message from the driver's text, a note on firmware families and the steps to update.
void TDbgFormModel::ReportTargetNameFailure(const std::string& driverText) {
    std::vector<std::string> lines = {
        driverText,
        "",
        "",
        "Target detection problems may be due to the ICD firmware not supporting",
        "your target chip's family type",
    };
    uint8_t families = 0, raw = 0;
    TShortString err = {};
    // Bit 2 of `families` adds "PIC16 " and bit 4 adds "PIC18 ": 6 gives "PIC16 PIC18 ". When the
    // query fails, the supported-targets lines are left out.
    if (Proxy().DBG_GET_SUPPORTED_TARGETS(&families, &raw, err, kMaxLen)) {
        lines.emplace_back("The current ICD firmware supports the following targets:");
        lines.push_back(std::string((families & 2) ? "PIC16 " : "") +
                        ((families & 4) ? "PIC18 " : ""));
    }
    lines.emplace_back("");
    lines.emplace_back("To use firmware that does support your target's device family,");
    lines.emplace_back(
        "use the ICD Program to update the firmware. The ICD Program can be launched from");
    lines.emplace_back("\"ICD Program\" toolbar button in the \"Debug Configure\" window.");
    ReportError(Join(lines));
}

// Returns an extra hint about an ICD found by another driver build, or an empty string when the
// chosen debugger names no build or any step throws.
std::string TDbgFormModel::IcdThere() const {
    const auto build = icdbuild::BuildOfName(configure_.DebuggerName());
    if (!build) return {};
    // The build's library as the list found it; a build not listed lists
    // nothing.
    const auto load = [this](platform::TDynamicLibrary& lib, const char* name) {
        const std::string path = configure_.DriverPathOf(name);
        return !path.empty() && lib.TryLoad(path);
    };
    // Naming it is a help beside the failure, which is said whatever
    // happens here.
    try {
        platform::TDynamicLibrary usbBuild, serialBuild;
        std::vector<portname::TListedDevice> devices;
        if (load(usbBuild, icdbuild::kUsbName))
            devices = icdthere::ListUsbDevices(
                usbBuild.FindFunction<decltype(&::DBG_Get_Device_info)>("DBG_Get_Device_info"));
        // The serial ports are named only where the USB build lists none.
        std::vector<std::string> ports;
        // The serial ports are listed only when the chosen build is kUsb, the USB library listed
        // no device and the serial build's library loads.
        if (*build == icdbuild::kUsb && devices.empty() && load(serialBuild, icdbuild::kSerialName))
            ports =
                icdthere::ListComPorts(serialBuild.FindFunction<decltype(&::DBG_IS_PORT_AVALIBLE)>(
                    "DBG_IS_PORT_AVALIBLE"));
        return icdthere::OtherBuildsIcd(*build, devices, ports, icdthere::TAsker::Debugger);
    } catch (const std::exception&) {
        return {};
    }
}

// Strips the "ZUV VORKA " prefix when a programmer is attached, otherwise "ZUV ": "ZUV 2.1" gives
// "2.1". That version and the revision read from the unit decide whether the newer-firmware notice
// appears. The archive is cleaned up whether or not the revision was read.
void TDbgFormModel::CheckFirmware() {
    const std::string firmware = configure_.GetOption("ICD F/W");
    const bool programmer = configure_.ProgrammerAttached();
    const std::string prefix = programmer ? "ZUV VORKA " : "ZUV ";
    const std::string version =
        firmware.rfind(prefix, 0) == 0 ? firmware.substr(prefix.size()) : firmware;
    uint8_t revision = 0;
    TShortString err = {};
    if (Proxy().ReadRevision(revision, err, kMaxLen)) {
        // `rfind(x, 0) == 0` is a starts-with test on the version text.
        if (version.rfind('2', 0) != 0 && !programmer) revision &= 0xE0;
        if (icd::FirmwareFinder().IsOlderThanNewest(revision, 0xFFFF, version))
            Ui().MessageBox(
                "The ICD unit has an old version of the firmware. Use \"Update ICD Firmware\" in "
                "the ICD Program, which the \"ICD Program\" button of the \"Debug Configure\" "
                "window starts, to update.",
                "", platform::ui::TBoxKind::Information);
    }
    icd::FWArchiveAccess().CleanUp();
}

// An empty Processor option takes the detected target. An unknown part leaves an empty device
// record. On a 14-bit part the RAM window size is the highest index from 511 down with a non-zero
// map entry: if only entries up to 0x7F are set, it is 127, and with none it is 0. Other families
// keep the previous size and the RAM window is not told.
void TDbgFormModel::ReadDevice() {
    if (configure_.GetOption("Processor").empty())
        configure_.ResetOption("Processor", DetectedTarget);
    Device = pc_chipr::TDeviceRecord();
    if (!pc_chipr::FindDevice(configure_.GetOption("Processor"), Device))
        Device = pc_chipr::TDeviceRecord();
    OfferMultipleBreakpoints();
    configure_.RebuildGrid();
    if (Device.Family() == pc_chipr::TDeviceFamily::Pic14Bit) {
        RamWindowSize = 0;
        for (int a = 511; a >= 0; --a) {
            if (Device.RamMap(static_cast<size_t>(a)) != 0) {
                RamWindowSize = a;
                break;
            }
        }
    } else if (Device.Family() == pc_chipr::TDeviceFamily::Pic18) {
        RamWindowSize = 4095;
    }
    if (ram_ != nullptr && (Device.Family() == pc_chipr::TDeviceFamily::Pic14Bit ||
                            Device.Family() == pc_chipr::TDeviceFamily::Pic18))
        ram_->SetRamSize(RamWindowSize);
}

// Each failure reports, sets Not Ready or No Communication and returns, so a later step that
// requires Ready does nothing. `raise` decides whether an unload exception goes on to
// StartSession.
void TDbgFormModel::Connect(bool raise) {
    if (!proxy_) return;
    TStepScope scope(*this);
    try {
        SetState(dsAttaching);
        TShortString err = {};
        if (!Proxy().EstablishCommunication(shell_.IniFilePath(), err, kMaxLen)) {
            ReportError(icdthere::WithIcdThere(icd::FromShortString(err), IcdThere()));
            SetState(dsNoCommunication);
            return;
        }
        // In Attaching nothing is enabled: a failure here must not leave the
        // user there.
        if (!ReadCodeTarget()) {
            SetState(dsNotReady);
            return;
        }
        // The rows describe the connected unit; the simulator's too, so
        // that its Processor starts empty and takes the code's part.
        configure_.LoadOptions(&Proxy());
        if (!configure_.IsSimulator()) {
            // The programmer is switched off and set up again with the Vdd choice from the
            // options; a failure of either call is reported.
            if (configure_.IsUsbBuild() && configure_.ProgrammerAttached()) {
                err[0] = 0;
                bool ok = Proxy().VorkaDeactivate(2, err, kMaxLen);
                if (ok) {
                    const bool supplies = configure_.GetOption("Vorka Supplies Vdd") == "True";
                    ok = Proxy().VorkaSetTarget(supplies ? 'H' : 'I', 500, err, kMaxLen);
                }
                if (!ok) {
                    ReportError(icd::FromShortString(err));
                    SetState(dsNotReady);
                    return;
                }
            }
            TShortString name = {};
            err[0] = 0;
            if (!Proxy().GetTargetName(name, kMaxLen, 1, err, kMaxLen)) {
                ReportTargetNameFailure(icd::FromShortString(err));
                SetState(dsNoCommunication);
                return;
            }
            DetectedTarget = icd::FromShortString(name);
            // The firmware option must start with 'Z'; only then is its version compared with the
            // newest.
            if (configure_.GetOption("ICD F/W").rfind('Z', 0) != 0) {
                ReportError("ICD unit does not have ZUV firmware loaded.");
                SetState(dsNotReady);
                return;
            }
            CheckFirmware();
        } else {
            // The simulator is told the code's part, which then also counts as detected, so
            // Download finds no mismatch.
            if (!Proxy().ForceChip(CodeTarget, err, kMaxLen)) {
                ReportError(icd::FromShortString(err));
                SetState(dsNoCommunication);
                return;
            }
            DetectedTarget = CodeTarget;
        }
        // Device record, snapshot counters and erase settings follow the connection before the
        // session becomes Ready.
        ReadDevice();
        view_.ResetSnapshotCounters();
        ApplyEraseSettings();
        SetState(dsReady);
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
        if (raise) throw;
    }
}

// Reads the modes from the ini file, matching case-insensitively: "deLimitedErase" gives 1,
// "deNoErase" gives 2, anything else 0; "pmProgramOnly" gives 0, anything else 1.
void TDbgFormModel::ApplyEraseSettings() {
    const platform::TIniFile ini(shell_.IniFilePath());
    const std::string erase = ini.ReadString("EraseSettings", "EraseMode", "deAlwaysErase");
    const std::string program = ini.ReadString("ProgramSettings", "ProgramMode", "pmEraseProgram");
    EraseMode = platform::SameText(erase, "deLimitedErase") ? 1
                : platform::SameText(erase, "deNoErase")    ? 2
                                                            : 0;
    ProgramMode = platform::SameText(program, "pmProgramOnly") ? 0 : 1;
    TShortString err = {};
    if (Proxy().DBG_SET_ERASE_MODE(EraseMode, ProgramMode, err, kMaxLen)) return;
    // Refused: one adjusted pair, whatever its answer.
    if (EraseMode == 2) {
        EraseMode = 0;
        ProgramMode = 0;
    } else {
        ProgramMode = ProgramMode == 0 ? 1 : 0;
    }
    err[0] = 0;
    Proxy().DBG_SET_ERASE_MODE(EraseMode, ProgramMode, err, kMaxLen);
}

// Program mode 1 needs no voltage check. In the other mode, a Vdd read failure is reported and
// refuses the download. At 4.0 V or more the download goes ahead, and below that the user is
// asked: a 3.3 V target shows "3.30".
bool TDbgFormModel::CheckProgramModeVdd() {
    if (ProgramMode == 1) return true;
    double vdd = 0;
    TShortString err = {};
    if (!Proxy().DBG_READ_VDD(0, &vdd, err, kMaxLen)) {
        ReportError(icd::FromShortString(err));
        return false;
    }
    if (vdd >= 4.0) return true;
    char volts[32];
    std::snprintf(volts, sizeof volts, "%.2f", vdd);
    const std::string text = Join({
        "**WARNING**",
        "The current program mode is set to fast.",
        std::string("Fast mode only works with 5V devices. The current voltage level is: ") + volts,
        "There may be problems programming target devices if you don't change it to normal mode.",
        "Use the program modes option from the Advanced screen in the ICD Program to change the "
        "mode to normal.",
        "The ICD Program can be launched from \"ICD Program\" toolbar button in the \"Debug "
        "Configure\" window.",
        "",
        "Do you want to continue anyway?",
    });
    return Ui().QueryBox(text, "ICD Warning", platform::ui::mbYes | platform::ui::mbNo,
                         platform::ui::TBoxKind::Warning) == platform::ui::qrYes;
}

// Static because the driver takes a plain function pointer; the session comes from `downloading`.
// It always returns 1 and shows nothing when no download is registered.
uint8_t TDbgFormModel::DownloadProgress(int32_t percent, uint8_t, const uint8_t*) {
    if (downloading != nullptr) {
        downloading->activeDisplay_ = true;
        downloading->SetStateText("Loading " + std::to_string(percent) + "%");
    }
    return 1;
}

// Runs only on a Ready session. It can end Not Ready because of a target mismatch the user
// declines, a voltage refusal, a failed download or verification errors.
void TDbgFormModel::Download(bool raise) {
    if (!proxy_ || state_ != dsReady) return;
    TStepScope scope(*this);
    try {
        SetState(dsLoading);
        // An empty detected target, such as after a connect that never read one, skips the
        // comparison.
        if (!DetectedTarget.empty() && DetectedTarget != CodeTarget) {
            const std::string text = "The detected target name: " + DetectedTarget +
                                     " does not match the code's target: " + CodeTarget +
                                     ". Do you want to continue anyway?";
            if (Ui().QueryBox(text, "ICD", platform::ui::mbYes | platform::ui::mbNo) !=
                platform::ui::qrYes) {
                SetState(dsNotReady);
                return;
            }
        }
        if (!CheckProgramModeVdd()) {
            SetState(dsNotReady);
            return;
        }
        const std::string file =
            ProjectFile(shell_.DebugFileFormat() == kDebugFormatCoff ? ".cof" : ".hex");
        uint8_t debug = 1;
        TShortString err = {};
        bool ok = false;
        {
            // The block limits the registration to the download call itself.
            TDownloading reporting(*this);
            ok = Proxy().Download(file, debug, &DownloadProgress, err, kMaxLen);
        }
        if (!ok) {
            ReportError(icd::FromShortString(err));
            SetState(dsNotReady);
            return;
        }
        uint32_t size = 0;
        // With no buffer and length 0, the call only returns the size of the verification report
        // in `size`.
        if (!Proxy().GetVerificationResults(nullptr, 0, size, kVerificationErrors)) {
            // The driver hands no text back for this one.
            SetState(dsNotReady);
            ReportError(kVerificationErrors);
            return;
        }
        // An empty report means the program verified, and the session goes back to Ready.
        if (size == 0) {
            SetState(dsReady);
            return;
        }
        // One spare byte is allocated and forced to zero after the read, so the text is terminated
        // even if the driver fills the whole buffer. After a report is shown the session stays Not
        // Ready.
        std::vector<char> report(static_cast<size_t>(size) + 1, '\0');
        uint32_t again = 0;
        if (Proxy().GetVerificationResults(report.data(), static_cast<int32_t>(report.size()),
                                           again, kVerificationErrors)) {
            report.back() = '\0';
            view_.ShowVerificationResults(report.data());
        }
        SetState(dsNotReady);
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
        if (raise) throw;
    }
}

// On Ready only. It resets the unit, sets the family's starting PC and W, reads the clock and
// brings the breakpoint mode in line with the option; a failed reset or read reports and leaves
// Not Ready.
void TDbgFormModel::ResetTarget(bool raise) {
    if (!proxy_ || state_ != dsReady) return;
    TStepScope scope(*this);
    try {
        SetState(dsBusy);
        TShortString err = {};
        auto fail = [&] {
            ReportError(icd::FromShortString(err));
            SetState(dsNotReady);
        };
        if (!Proxy().Reset(err, kMaxLen)) return fail();
        const auto family = Device.Family();
        if (family == pc_chipr::TDeviceFamily::Pic14Bit) {
            PC = 1;
            W = 0;
        } else if (family == pc_chipr::TDeviceFamily::Pic18) {
            uint8_t stackPointer = 0;
            if (!Proxy().ReadRam(kStkPtr, 1, &stackPointer, err, kMaxLen)) return fail();
            // On a PIC18, one instruction is stepped when the low five bits of the stack pointer
            // read zero; PC and W are then set to 0 either way.
            if ((stackPointer & 0x1F) == 0) {
                int32_t pc = 0;
                uint8_t w = 0;
                if (!Proxy().Step(pc, w, 0, err, kMaxLen)) return fail();
            }
            PC = 0;
            W = 0;
        }
        // LastPC marks where the next run or step starts.
        LastPC = PC;
        double mhz = 0;
        err[0] = 0;
        // A clock that cannot be read is reported, but the reset still completes with the previous
        // ClockMHz.
        if (Proxy().GetClockSpeed(0, mhz, err, kMaxLen))
            ClockMHz = mhz;
        else
            ReportError(icd::FromShortString(err));
        // The mode is sent when software breakpoints are wanted or still in force. For example,
        // with the option off and the mode in force, mode 0 is sent and multipleInForce_ becomes
        // false on success. On refusal the flag is unchanged and the error is shown without being
        // logged.
        const bool multiple =
            family == pc_chipr::TDeviceFamily::Pic18 && configure_.MultipleBreakpoints;
        // A library that keeps its mode from an earlier session of the same
        // run is told when the software breakpoints are off now.
        if (multiple || multipleInForce_) {
            err[0] = 0;
            if (Proxy().DBG_SET_BREAK_MODE(multiple ? 1 : 0, err, kMaxLen))
                multipleInForce_ = multiple;
            else
                Ui().MessageBox(icd::FromShortString(err), "", platform::ui::TBoxKind::Error);
        }
        // The option is recorded as handled even when the driver refused, so ApplyBreakMode does
        // nothing until the option changes again.
        multipleAsked_ = configure_.MultipleBreakpoints;
        SetState(dsReady);
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
        if (raise) throw;
    }
}

// Loads symbols in Updating. Expanded COD and COFF are read by the watch library, and any other
// format is refused. Then the HEX image goes to the ROM window and the session's file list is
// rebuilt.
void TDbgFormModel::LoadSymbols() {
    if (!proxy_ || !watch_ || state_ != dsReady) return;
    SetState(dsUpdating);
    const int format = shell_.DebugFileFormat();
    if (format == kDebugFormatExpandedCod) {
        const std::string cod = ProjectFile(".cod");
        if (watch_->ZUVWATCH_LOAD_COD(2, cod.c_str()) != 1) {
            ReportError("Can not read .COD file " + cod);
            SetState(dsNotReady);
            return;
        }
    } else if (format == kDebugFormatCoff) {
        const std::string cof = ProjectFile(".cof");
        const uint16_t result = watch_->ZUVWATCH_LOAD_COFF(cof.c_str());
        if (result != 1) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08x", static_cast<unsigned>(result));
            std::string text =
                std::string("Error loading the COF file (Watch Error #") + code + ") " + cof;
            // A file that could not be read carries its I/O error there.
            const int error = result >> 8;
            if (error >= 1 && error <= 127) {
                const std::string system = std::system_category().message(error);
                if (!system.starts_with("Unknown error")) text += ": " + system;
            }
            ReportError(text);
            SetState(dsNotReady);
            return;
        }
    } else {
        ReportError("Only Expanded COD or COFF formats are supported by the debugger.");
        SetState(dsNotReady);
        return;
    }
    const std::string hex = ProjectFile(".hex");
    try {
        view_.LoadRomImage(hex);
    } catch (const std::exception& e) {
        // Without the image the session has nothing to show in the ROM
        // window; it must not stay Busy.
        ReportError("Error loading the HEX file: \"" + hex + "\" (" + e.what() + ")");
        SetState(dsNotReady);
        return;
    }
    // File numbers run from 0 until the library answers other than 1, so the list index equals the
    // watch library's file number; at most 65536 names are read.
    sessionFiles_.clear();
    for (uint32_t i = 0; i <= UINT16_MAX; ++i) {
        char name[kFileNameRoom] = {};
        if (watch_->ZUVWATCH_GET_FILENAME(static_cast<uint16_t>(i), name) != 1) break;
        sessionFiles_.emplace_back(name);
    }
    SetState(dsReady);
}

// Any window that fails to start leaves the session Not Ready before settings load. Otherwise
// every window reads the project file and the execution line is shown with its file opened.
void TDbgFormModel::StartWindows() {
    if (!proxy_ || state_ != dsReady) return;
    SetState(dsBusy);
    for (TDebugWindow* w : windows_) {
        if (!w->Started()) {
            SetState(dsNotReady);
            return;
        }
    }
    const platform::TIniFile project(ProjectFile(".pjt"));
    for (TDebugWindow* w : windows_) w->LoadSettings(project);
    // Set only now, so stops and reloads write settings back only after the windows have loaded
    // them.
    SettingsLoaded = true;
    SetState(dsReady);
    ShowExecutionLine(true);
}

// Only windows that report they are showing fetch data, and only while halted or updating.
void TDbgFormModel::RefreshWindows() {
    if (!proxy_ || (state_ != dsReady && state_ != dsUpdating)) return;
    for (TDebugWindow* w : windows_)
        if (w->ShowingForRefresh()) w->RefreshData();
}

// ------------------------------------------------------------------ run control

void TDbgFormModel::MarkRamStale() {
    if (ram_ != nullptr) ram_->MarkStale();
}

// Reports the mode the driver is in, not the option, which may have changed since.
bool TDbgFormModel::SoftwareBreakpoints() const { return multipleInForce_; }

// A part whose name starts with "PIC18" and whose FlashAccess is not 5 has its "Multiple
// Breakpoints Enabled" option reset to "False".
void TDbgFormModel::OfferMultipleBreakpoints() {
    // Several software breakpoints can be offered on a PIC18 unless its
    // record keeps them away.
    if (Device.Name().rfind("PIC18", 0) == 0 && Device.FlashAccess() != 5)
        configure_.ResetOption("Multiple Breakpoints Enabled", "False");
}

// Called by the configure model on an option change.
void TDbgFormModel::MultipleBreakpointsChanged() {
    // Only a halted target takes another mode; a run keeps the one it
    // started with, and its halt brings the change.
    if (proxy_ && state_ == dsReady && !holdBreakMode_) ApplyBreakMode();
}

// Acts only when the option differs from what the last reset recorded. The session is reset into
// the new mode and the breakpoint list is set again.
void TDbgFormModel::ApplyBreakMode() {
    if (!proxy_ || multipleAsked_ == configure_.MultipleBreakpoints) return;
    TStepScope scope(*this);
    try {
        // Every breakpoint leaves the target, and with them the software
        // mode. The ICD takes a new mode only by restarting the target in
        // the debugger, so the session goes where a reset takes it, the
        // reset gives the mode asked for, and the list is set again in it:
        // a breakpoint the mode cannot take leaves the list.
        TShortString err = {};
        Proxy().ClearBreak(-1, err, kMaxLen);
        // The clear leaves the driver's own choice alone, which the reset's
        // detection of the part would bring back.
        if (multipleInForce_) {
            err[0] = 0;
            if (!Proxy().DBG_SET_BREAK_MODE(0, err, kMaxLen))
                ReportError(icd::FromShortString(err));
        }
        multipleInForce_ = false;
        ShowSourcePosition(0, 0, false, 0);
        ResetTarget(false);
        // A failed reset has reported and left Not Ready; the list is not set again then.
        if (state_ != dsReady) return;
        if (breaks_ != nullptr) breaks_->SetAllInTarget(true);
        SetState(dsUpdating);
        ShowExecutionLine(true);
        RefreshWindows();
        // The refresh may have freed the driver, and then no state is set.
        if (proxy_) SetState(dsReady);
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
    }
}

// Returns the end address of the function containing `address` and puts its name in `name`.
// Without a library or a match it returns 0 with the name empty.
uint32_t TDbgFormModel::FindFunction(uint32_t address, std::string& name) const {
    name.clear();
    if (!watch_) return 0;
    uint32_t end = 0;
    char found[ZUVWATCH_NAME_SIZE] = {};
    char text[ZUVWATCH_TEXT_SIZE] = {};
    if (watch_->ZUVWATCH_FIND_FUNCTION(address, &end, found, text) != 1) return 0;
    name = found;
    return end;
}

// True when the project's list file is the page in front, which makes stepping and run-to-cursor
// work by instruction and list line.
bool TDbgFormModel::IsListPageActive() {
    const int active = shell_.ActivePage();
    return active >= 0 && active == shell_.PageOfFile(ProjectFile(".lst"));
}

// After every halt: the execution line and windows are refreshed in Updating, the clock is read,
// an optional snapshot is written, and the state goes back to Ready. A break mode changed during
// the run is applied last, and the method returns early if the driver is gone.
void TDbgFormModel::AfterHalt(bool takeSnapshot) {
    SetState(dsUpdating);
    ShowExecutionLine(true);
    RefreshWindows();
    if (!proxy_) return;
    TStepScope scope(*this);
    try {
        TShortString err = {};
        double mhz = 0;
        if (Proxy().GetClockSpeed(0, mhz, err, kMaxLen))
            ClockMHz = mhz;
        else
            ReportError(icd::FromShortString(err));
    } catch (const TRequestUnloadException&) {
        return;
    }
    if (takeSnapshot) view_.WriteSnapshot();
    if (!proxy_) return;
    SetState(dsReady);
    // The option changed while the target ran.
    ApplyBreakMode();
}

void TDbgFormModel::Run() {
    HaltRequested = false;
    SetState(dsRunning);
    LastPC = PC;
    shell_.EnableClipboardActions();
    TStepScope scope(*this);
    try {
        TShortString err = {};
        const uint8_t userStream = configure_.UserstreamEnabled ? 1 : 0;
        // The mode the run starts in, whatever the options say by its halt.
        const bool software = SoftwareBreakpoints();
        if (!Proxy().Go(PC, W, StopKind, err, kMaxLen, userStream)) {
            ReportError(icd::FromShortString(err));
            SetState(dsNotReady);
            return;
        }
        MarkRamStale();
        // PC - 2 is taken as the breakpoint's address: PC 0x0102 gives 0x0100, and bytes {0x00,
        // 0x01, 0x00} are written just above the stack pointer. Errors in this sequence are
        // ignored.
        if (!HaltRequested && software) {
            // Off the software breakpoint the target stopped on: cleared,
            // the return address pushed as the executive expects, one step,
            // and the same breakpoint set again (wherever the step went).
            const int32_t at = PC - 2;
            TShortString ignored = {};
            Proxy().ClearBreak(at, ignored, kMaxLen);
            uint8_t stackPointer = 0;
            Proxy().ReadRam(kStkPtr, 1, &stackPointer, ignored, kMaxLen);
            const uint8_t tos[3] = {static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8),
                                    static_cast<uint8_t>(at >> 16)};
            Proxy().WriteRam(kStkPtr + 1, 3, tos, ignored, kMaxLen);
            Proxy().Step(PC, W, 0, ignored, kMaxLen);
            Proxy().SetBreak(at, ignored, kMaxLen);
        }
        // A stop of kind 1 at a PC the log window wants is logged and the run resumes, until some
        // other stop or a halt request.
        while (!HaltRequested && StopKind == 1 && log_ != nullptr && log_->WantsBreak(PC)) {
            log_->LogBreak();
            err[0] = 0;
            if (!Proxy().Go(PC, W, StopKind, err, kMaxLen, userStream)) {
                ReportError(icd::FromShortString(err));
                SetState(dsNotReady);
                return;
            }
            MarkRamStale();
        }
        AfterHalt(view_.SnapshotAfterBreak());
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
    }
}

// The flag is set even without a driver, since the run and step loops read it to end early.
void TDbgFormModel::Halt() {
    HaltRequested = true;
    if (!proxy_) return;
    TStepScope scope(*this);
    try {
        TShortString err = {};
        if (!Proxy().Stop(err, kMaxLen)) ReportError(icd::FromShortString(err));
    } catch (const TRequestUnloadException&) {
    }
}

// With the list page in front, one instruction is stepped; otherwise a whole source line, entering
// calls.
void TDbgFormModel::Step() {
    HaltRequested = false;
    SetState(dsRunning);
    LastPC = PC;
    TStepScope scope(*this);
    try {
        if (IsListPageActive()) {
            TShortString err = {};
            if (!Proxy().Step(PC, W, 0, err, kMaxLen)) ReportError(icd::FromShortString(err));
        } else {
            StepSourceLine(true);
        }
        MarkRamStale();
        AfterHalt(view_.SnapshotAfterStep());
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
    }
}

// With the list page in front, one instruction is stepped. If it entered another function,
// RunOverCall runs to that function's end; a step from a function's end is never run over.
void TDbgFormModel::StepOver() {
    HaltRequested = false;
    SetState(dsRunning);
    LastPC = PC;
    TStepScope scope(*this);
    try {
        if (IsListPageActive()) {
            std::string name;
            FindFunction(static_cast<uint32_t>(PC), name);
            const bool atEnd = AtFunctionEnd();
            TShortString err = {};
            if (Proxy().Step(PC, W, 0, err, kMaxLen))
                RunOverCall(atEnd, name, false);
            else
                ReportError(icd::FromShortString(err));
        } else {
            StepSourceLine(false);
        }
        MarkRamStale();
        AfterHalt(view_.SnapshotAfterStep());
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
    }
}

// True when PC sits on the last address of its function; with no function found the end is 0, so
// this holds only at PC 0.
bool TDbgFormModel::AtFunctionEnd() {
    std::string name;
    return FindFunction(static_cast<uint32_t>(PC), name) == static_cast<uint32_t>(PC);
}

// Returns false without running when the step started at a function end, PC is in no function, the
// function is still `previousName`, or `onlyHelpers` is set and the name does not start with '@'.
// Otherwise it runs to the function's end address.
bool TDbgFormModel::RunOverCall(bool atEnd, const std::string& previousName, bool onlyHelpers) {
    if (atEnd) return false;
    std::string name;
    const uint32_t end = FindFunction(static_cast<uint32_t>(PC), name);
    if (end == 0) return false;
    if (onlyHelpers && name.rfind('@', 0) != 0) return false;
    if (name == previousName) return false;
    // The step entered another function: run to its last instruction,
    // which the target executes (a return) before it halts.
    return RunToAddress(static_cast<int32_t>(end), true);
}

// Steps instructions until the mapped source line changes. It stops when the file is the same and
// the line differs, when the file differs and either stepping into calls or leaving a function
// end, on a failed lookup or on a halt request. The starting function's end is read once; atEnd is
// judged afresh before each step.
void TDbgFormModel::StepSourceLine(bool intoCalls) {
    const int originFile = CurrentFile, originLine = CurrentLine;
    std::string functionName;
    const uint32_t functionEnd = FindFunction(static_cast<uint32_t>(PC), functionName);
    if (functionEnd != 0 && functionName.rfind('@', 0) == 0 &&
        static_cast<uint32_t>(PC) != functionEnd) {
        // Stopped inside a compiler function: out of it at once.
        RunToAddress(static_cast<int32_t>(functionEnd), true);
        return;
    }
    for (;;) {
        const bool atEnd = static_cast<uint32_t>(PC) == functionEnd || functionEnd == 0;
        TShortString err = {};
        if (!Proxy().Step(PC, W, 0, err, kMaxLen)) {
            ReportError(icd::FromShortString(err));
            return;
        }
        RunOverCall(atEnd, functionName, intoCalls);
        uint16_t fileNo = 0, line = 0, listLine = 0;
        uint32_t address = static_cast<uint32_t>(PC);
        uint8_t exact = 0;
        const uint16_t result =
            watch_ ? watch_->ZUVWATCH_FIND_LINE(3, &fileNo, &line, &listLine, &address, &exact) : 0;
        if (result != 1 || HaltRequested) return;
        // With intoCalls false, a step into another file mid-function continues, relying on
        // RunOverCall having run through the called function.
        if (fileNo != originFile && (atEnd || intoCalls)) return;
        if (fileNo == originFile && line != originLine) return;
    }
}

// Mode 2 resolves a list line to an address, mode 1 a session file and source line. An unknown
// file or an unresolved line is reported before the target is touched.
void TDbgFormModel::RunToCursor() {
    std::string file;
    int line = 0;
    if (!shell_.CurrentFilePos(file, line)) return;
    uint16_t fileNo = 0, srcLine = 0, listLine = 0;
    uint32_t address = 0;
    uint8_t exact = 0;
    uint16_t result = 0;
    if (IsListPageActive()) {
        listLine = static_cast<uint16_t>(line);
        if (watch_)
            result = watch_->ZUVWATCH_FIND_LINE(2, &fileNo, &srcLine, &listLine, &address, &exact);
    } else {
        const int index = SessionFileIndex(file);
        if (index < 0) {
            Ui().MessageBox(
                "Error: The file " + file + " does not belong to the debugging session.", "",
                platform::ui::TBoxKind::Error);
            return;
        }
        fileNo = static_cast<uint16_t>(index);
        srcLine = static_cast<uint16_t>(line);
        if (watch_)
            result = watch_->ZUVWATCH_FIND_LINE(1, &fileNo, &srcLine, &listLine, &address, &exact);
    }
    if (result != 1) {
        char text[64];
        std::snprintf(text, sizeof text, "Cannot resolve the address at line %d", line);
        ReportError(text);
        return;
    }
    HaltRequested = false;
    SetState(dsRunning);
    LastPC = PC;
    TStepScope scope(*this);
    try {
        RunToAddress(static_cast<int32_t>(address), true);
        MarkRamStale();
        AfterHalt(view_.SnapshotAfterBreak());
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
    }
}

// Breaks at one address: every breakpoint is cleared, a single one is set, the target runs and
// that one is cleared. The software mode and the breakpoint list are then put back. A failure
// makes the result false but the remaining restoring steps still run.
bool TDbgFormModel::RunToAddress(int32_t address, bool raise) {
    bool ok = true;
    TStepScope scope(*this);
    try {
        TShortString err = {};
        // Clears every breakpoint and sets the hardware mode.
        const bool software = SoftwareBreakpoints();
        Proxy().ClearBreak(-1, err, kMaxLen);
        multipleInForce_ = false;
        err[0] = 0;
        if (!Proxy().SetBreak(address, err, kMaxLen)) {
            ReportError(icd::FromShortString(err));
            ok = false;
        } else {
            err[0] = 0;
            if (!Proxy().Go(PC, W, StopKind, err, kMaxLen, configure_.UserstreamEnabled ? 1 : 0)) {
                ReportError(icd::FromShortString(err));
                ok = false;
            }
            err[0] = 0;
            if (!Proxy().ClearBreak(address, err, kMaxLen)) {
                ReportError(icd::FromShortString(err));
                ok = false;
            }
        }
        // The clear took the software mode and every breakpoint: both back.
        if (software) {
            err[0] = 0;
            if (Proxy().DBG_SET_BREAK_MODE(1, err, kMaxLen)) {
                multipleInForce_ = true;
            } else {
                ReportError(icd::FromShortString(err));
                ok = false;
            }
        }
        // An empty list is not set again; a list that fails to set makes the result false.
        if (breaks_ != nullptr && breaks_->Count() > 0 && !breaks_->SetAllInTarget()) ok = false;
    } catch (const TRequestUnloadException&) {
        if (proxy_) SetState(dsNotReady);
        if (raise) throw;
        return false;
    }
    return ok;
}

// A Ready session resets in place and refreshes like a halt. In any other state the whole session
// restarts, saving window settings first so the restart reloads them.
void TDbgFormModel::Reset() {
    if (state_ == dsReady) {
        ShowSourcePosition(0, 0, false, 0);
        ResetTarget(false);
        // A failed reset has said so and left the session Not Ready.
        if (state_ != dsReady) return;
        AfterHalt(false);
        return;
    }
    if (SettingsLoaded) {
        SaveProjectWindowSettings();
        SettingsLoaded = false;
    }
    StartSession();
}

// Does nothing until a breakpoint window is registered.
void TDbgFormModel::ToggleBreakpoint(const std::string& fileName, int line) {
    if (breaks_ != nullptr) breaks_->ToggleBreakpoint(fileName, line);
}

// The breakpoint marks are redrawn only while a driver is loaded.
void TDbgFormModel::RefreshBreakpointMarks() {
    if (breaks_ != nullptr && proxy_) breaks_->RefreshMarks();
}

// Gives the cursor's session file number and line; false when no cursor position is known or the
// file is not in the session.
bool TDbgFormModel::EditorScope(int& fileNo, int& line) {
    std::string file;
    if (!shell_.CurrentFilePos(file, line)) return false;
    fileNo = SessionFileIndex(file);
    return fileNo >= 0;
}

void TDbgFormModel::SourceLineText(int fileNo, int line, std::string& text) const {
    const std::string name = fileNo >= 0 && fileNo < SessionFileCount()
                                 ? sessionFiles_[static_cast<size_t>(fileNo)]
                                 : "";
    if (name.empty() || name[0] == '[') {
        text = "File number is invalid.";
        return;
    }
    // Read line by line to the one asked for: a file far larger than a
    // source the editor opens is not read at all.
    try {
        editor::CheckEditorFileSize(SourcePath(fileNo));
    } catch (const editor::EEditorError& e) {
        text = e.what();
        return;
    }
    std::ifstream in(SourcePath(fileNo), std::ios::binary);
    if (!in) {
        text = "Error loading the source file " + name;
        return;
    }
    std::string l;
    for (int n = 1; std::getline(in, l); ++n) {
        if (n == line) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            text = l;
            return;
        }
    }
    text = "Line number is invalid; probably the source file has changed.";
}

}  // namespace debugger
