// The compile driver and the state of the compile status window: RunCompiler
// hands one compile to the engine of the chosen compiler and feeds the window
// from the engine's status callback. The Qt form (qelcomp.h) paints the state
// and forwards its events here; tests drive it without a display.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "abi/engine.h"
#include "compiler/buildunits.h"

namespace shell {

enum class TModalResult { None, OK, Cancel };

// CompileWindowFlags: what the window does after a compile.
constexpr uint16_t cwHoldClean = 0x80;
constexpr uint16_t cwHoldError = 0x40;
constexpr uint16_t cwTimer = 0x20;  // the high byte holds the seconds

// Tops of the window's controls; 344 or more lies outside the window.
constexpr int kTopLine7 = 144, kTopLine7Hidden = 544;
constexpr int kTopRom = 176, kTopRomHidden = 344, kTopRomAway = 576;
constexpr int kTopRam = 216, kTopRamHidden = 384, kTopRamAway = 616;
constexpr int kTopError = 176, kTopErrorHidden = 344;
constexpr int kTopAviRunning = 160, kTopAviDone = 360;
constexpr int kMinWidth = 435, kMaxWidth = 1024, kFormHeight = 300;

// What the status window shows.
struct TCompileStatusState {
    std::string caption = "C Compiler";
    std::string line1, line2, line3, line7;
    std::string error1, error2;
    int line7Top = kTopLine7Hidden;
    int romTop = kTopRomHidden, ramTop = kTopRamHidden, errorTop = kTopErrorHidden;
    int aviTop = kTopAviRunning;
    int romPercent = 0, ramPercent = 0;
    bool animating = false;
    bool visible = false;
    int width = kMinWidth;
    int top = 0, left = 0;
    // Widths the resize handler derives from the window's width.
    int lineWidth = kMinWidth - 26, barWidth = kMinWidth - 82, buttonLeft = kMinWidth - 43;
};

// The window that shows the state (the Qt form, or a test's stand-in).
class TCompileStatusView {
 public:
    virtual ~TCompileStatusView() = default;
    // The state changed; onlyLine2 when only the line count moved.
    virtual void StateChanged(bool onlyLine2) = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    // Shows the window modally until EndModal or a close; returns the result.
    virtual TModalResult ShowModal() = 0;
    virtual void EndModal(TModalResult result) = 0;
    virtual void ProcessMessages() = 0;
};

// The status window's model: its state, its handlers and the two flags the
// driver keeps (modal show, position to save).
class TCompileStatusModel {
 public:
    TCompileStatusState& State() { return state_; }
    const TCompileStatusState& State() const { return state_; }
    void SetView(TCompileStatusView* view) { view_ = view; }
    TCompileStatusView* View() const { return view_; }

    // The settings file that keeps [compilestatus]: a fixed one, or the one
    // its host has in force when the window reads or saves its place.
    void SetSettingsFile(std::filesystem::path path) {
        settingsFile_ = [path = std::move(path)] { return path; };
    }
    void SetSettingsFile(std::function<std::filesystem::path()> file) {
        settingsFile_ = std::move(file);
    }
    bool HasSettingsFile() const { return static_cast<bool>(settingsFile_); }
    std::filesystem::path SettingsFile() const {
        return settingsFile_ ? settingsFile_() : std::filesystem::path();
    }

    void FormCreate();
    void FormResize(int width);
    // Clamps a width the user drags to.
    static int FormConstrainedResize(int width);
    void FormKeyPress();
    // Timer1: armed by the driver, polled by the form against the process clock.
    void StartTimer(int64_t intervalMs);
    void StopTimer() { timerDue_ = -1; }
    bool TimerActive() const { return timerDue_ >= 0; }
    // Fires Timer1Timer when the armed interval has passed.
    void PollTimer();
    void Timer1Timer();
    void TackinClick();
    void SpeedButton1Click();
    void SaveCompileWindowPos();

    bool Modal() const { return modal_; }
    bool PositionSave() const { return positionSave_; }
    void SetPositionSave(bool on) { positionSave_ = on; }

    // Forwarders to the view; without a view the window is only state.
    void Changed(bool onlyLine2 = false);
    void Show();
    void Hide();
    TModalResult ShowModalOnce();
    void ProcessMessages();

 private:
    TCompileStatusState state_;
    TCompileStatusView* view_ = nullptr;
    std::function<std::filesystem::path()> settingsFile_;
    bool modal_ = false;
    bool positionSave_ = false;
    int64_t timerDue_ = -1;
    int64_t timerInterval_ = 0;
};

// The one status window model of the program, which the driver feeds.
TCompileStatusModel& CompileStatusWindow();

struct TCompileRequest {
    std::string Compiler;  // short name of the compiler
    std::string BasePath;  // the source without its extension
    std::string SourceExt;
    std::string IncludeDirs;
    std::string BaseDir;
    std::string OutputMode;
    std::string ErrorFileName;
    std::string GlobalDefines;
    uint16_t DebugFormat = 0, ObjectFormat = 0, ListFormat = 0, ErrorFormat = 0;
    uint16_t YLevel = 9;
    uint16_t OptionBits = 0;
    uint16_t WindowFlags = 0;
    // A unit or the link of a build: the files the whole build reads
    // (every unit's source, the project or build list), each with what it
    // is ("the source file of a unit of the build"). No output of this
    // compile may be one of them.
    std::vector<std::pair<std::string, std::string>> BuildInputs;
};

struct TCompileResult {
    std::string ErrorMessage;
    std::string ErrorFile;
    uint16_t ErrorLine = 0, ErrorColumn = 0, ErrorEndColumn = 0;
    // Why a compile the engine ran failed where no error row of its own
    // says so, naming the file and the reason: the engine reported a
    // failure (a write of its own that failed), or a file it was asked for
    // was not written whole by this compile. Empty otherwise.
    std::string Failure;
    // A signal came while the compile ran: every file is as it was, and
    // the program ends by it unless the compile is part of a build, which
    // then compiles nothing more (TBuildRun).
    bool Interrupted = false;
};

// A row of an error file that reports an error: it starts with "*" or with
// "Error".
bool IsErrorRow(const std::string& row);

// An output mode of a link ("L" and the link list): the engine reads the
// units' objects, no source.
bool IsLinkMode(const std::string& outputMode);

// The object files a link's output mode ("L<program>=<unit>,<unit>...")
// reads: each unit as named, or with ".o" when it names no extension.
std::vector<std::string> LinkObjectFiles(const std::string& outputMode);

// Why path cannot be read as what ("the source file"), or "" when it is a
// file this process may read: "Cannot read <what> <path>: <reason>", and
// "<path> is a named pipe, not a file" and the like for what is no file
// and no folder (a read there could wait for ever).
std::string ReadRefusal(const std::string& path, const std::string& what);

// An engine's error file holds a line a message. One far larger than any
// compile's messages is refused before it is read.
constexpr uint64_t kMaxErrorFileBytes = 16u << 20;
constexpr const char* kErrorFileKind = "a compiler error file";

// A build that found every output newer than its sources compiled
// nothing, and succeeded: its error file tells this run so, ending in the
// summary row a clean compile leaves, for whoever reads the file (a make
// file, the hand-over). Throws EInOutError naming the file and the reason.
std::vector<std::string> UpToDateRows();
void WriteUpToDateErrorFile(const std::string& path);

// What a request asks of the engine, as its build record keeps it and a
// build compares it (TCompileSettings): the option bits as the engine gets
// them (EngineOptionBits), the compiler's name in small letters.
TCompileSettings SettingsOf(const TCompileRequest& request);

// The source a request compiles: its base path and extension.
std::string SourceFileName(const TCompileRequest& request);

// Throws EInOutError (buildunits.h) naming the folder and the reason when
// file's folder may not be written: a compile writes its outputs there.
void CheckFolderWritable(const std::string& file);

// Why a build may not write its error file: it is one of the files the
// build reads (inputs, each with what it is: "the project file"), through
// a link too. "The compiler cannot write its error file <path>: it is
// <what>", or "" when it is none of them. A build asks before it begins
// its error file anew, so that nothing is written in an input.
std::string BuildErrorFileRefusal(const std::string& errorFile,
                                  const std::vector<std::pair<std::string, std::string>>& inputs);

// One compile; returns the processor of the compiled program, 0 when the
// compiler is not installed or the compile could not be started. lastMessage
// is the caller's word that the engine leaves its last message number in.
// Throws EInOutError (buildunits.h), naming the file or folder and the
// reason, before the engine runs: when the source, or for a link each
// object it reads, is not a file this process may read; when a link names
// no program or no object; when an output (the error file too) is a file
// the compile reads (the source, an object of the link, its unit's source
// or symbol file, the project <BasePath>.pjt, and for a compile of a build
// every file of BuildInputs) or another of its outputs; and when
// the source's folder, the error file or an output file the request asks
// for (program, object, listing, symbols, debug file, call tree,
// statistics), or the folder it would be made in (through a link, the
// folder the link leads to), cannot be written: the engine would leave it
// as it was without a word. The error file then says so in a row "Error: "
// and the text (unless it is an input): a build's always, a compile's when
// there is one (none is made beside a source that cannot be read).
// After the engine, the compile succeeded only when the engine said so and
// the error file and every output asked for were written whole by it (an
// engine may write no debug file, but one that was there must be this
// compile's), and the driver has then written the compile's build record
// (TBuildRecord: the request's settings and the outputs written) beside its
// symbol file; otherwise result.Failure says why, and the error file says
// so too in a row "Error: " and the reason, before the engine's summary,
// which then counts it (an error file that cannot take that is written
// anew with the row alone, or, when even that fails, removed, so that it
// never tells an earlier success).
// A compile that failed (also by the engine's own error rows) leaves every
// output as it was, content and time, and removes those it made
// (compileoutputs.h); one that succeeded keeps the owners of the files its
// outputs replace. SIGINT, SIGTERM, SIGHUP or SIGQUIT while the engine runs
// is held until the engine returns; every file, the error file too, is
// then put back as it was and the signal delivered (the program ends as it
// would have; a second signal, a second or more later, does that at once,
// and the new files a run as root made in the user's folders are his all
// the same). Within a build (TBuildRun) the build delivers it, once its
// own error file is back. The status window says "Compilation failed."
// in place of "Compilation complete." for a compile that failed, by the
// engine's errors as well as the driver's findings.
// An error file this process may not write, in a folder it may, is
// replaced by one that says this compile's result.
// With COMPILE_ERRORS_TO_STDERR in the option bits the rows this compile
// added to the error file go to standard error.
uint16_t RunCompiler(const TCompileRequest& request, TCompileResult& result, uint16_t& lastMessage);

// True while an engine's COMPILE runs. The engine processes window messages
// meanwhile, so the main window refuses to close and nothing starts another
// compile until it returns.
bool CompileRunning();

// The status callback handed to the engines.
extern "C" void CompileStatus(uint8_t value, const char* text, int32_t code);

// The output-file summary and the line counter of the running compile.
const std::string& OutputSummary();
int LineCounter();

}  // namespace shell
