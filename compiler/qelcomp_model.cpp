#include "compiler/qelcomp_model.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/qelhelp.h"
#include "common/qelutils.h"
#include "compiler/buildunits.h"
#include "compiler/compilertable.h"
#include "compiler/enginebinding.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/filelimit.h"
#include "platform/fileowner.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"

namespace shell {

// ---- the status window's model -------------------------------------------

void TCompileStatusModel::FormCreate() {
    state_.romTop = kTopRomHidden;
    state_.ramTop = kTopRamHidden;
    state_.errorTop = kTopErrorHidden;
    state_.aviTop = kTopAviRunning;
    if (const auto file = SettingsFile(); !file.empty()) {
        platform::TIniFile ini(file);
        state_.width = FormConstrainedResize(
            static_cast<int>(ini.ReadInteger("compilestatus", "width", state_.width)));
        // Within the window system's 16-bit coordinates; the window brings
        // the place onto a screen.
        constexpr long kMaxCoordinate = 32767;
        const auto coordinate = [&](const char* key, int def) {
            return static_cast<int>(
                ini.ReadInteger("compilestatus", key, def, -kMaxCoordinate - 1, kMaxCoordinate));
        };
        state_.top = coordinate("top", state_.top);
        state_.left = coordinate("left", state_.left);
    }
    // Sizing the window from the settings runs the resize handler, which
    // arms the position save as any resize does.
    FormResize(state_.width);
}

void TCompileStatusModel::FormResize(int width) {
    state_.width = width;
    state_.lineWidth = width - 26;
    state_.barWidth = width - 82;
    state_.buttonLeft = width - 43;
    positionSave_ = true;
    Changed();
}

int TCompileStatusModel::FormConstrainedResize(int width) {
    return std::clamp(width, kMinWidth, kMaxWidth);
}

void TCompileStatusModel::FormKeyPress() {
    if (state_.visible && modal_ && view_ != nullptr) view_->EndModal(TModalResult::OK);
}

void TCompileStatusModel::StartTimer(int64_t intervalMs) {
    timerInterval_ = intervalMs;
    timerDue_ = platform::Clock().NowMs() + intervalMs;
}

void TCompileStatusModel::PollTimer() {
    if (timerDue_ >= 0 && platform::Clock().NowMs() >= timerDue_) Timer1Timer();
}

void TCompileStatusModel::Timer1Timer() {
    StopTimer();
    if (state_.visible) {
        SaveCompileWindowPos();
        if (modal_ && view_ != nullptr) view_->EndModal(TModalResult::OK);
    }
}

void TCompileStatusModel::TackinClick() {
    if (modal_ && view_ != nullptr) view_->EndModal(TModalResult::Cancel);
}

void TCompileStatusModel::SpeedButton1Click() {
    qelhelp::SetHelpFile("zuvc");
    qelhelp::ShowHelpTopic("Invoking_the_Command_Line_Compiler");
}

void TCompileStatusModel::SaveCompileWindowPos() {
    if (!positionSave_ || !settingsFile_) return;
    try {
        const auto file = settingsFile_();
        if (file.empty()) return;
        platform::TIniFile ini(file);
        ini.BeginUpdate();
        ini.WriteInteger("compilestatus", "width", state_.width);
        ini.WriteInteger("compilestatus", "top", state_.top);
        ini.WriteInteger("compilestatus", "left", state_.left);
        ini.EndUpdate();
    } catch (const std::exception&) {
        // A window place that cannot be kept is no reason to fail a compile.
    }
}

void TCompileStatusModel::Changed(bool onlyLine2) {
    if (view_ != nullptr) view_->StateChanged(onlyLine2);
}

void TCompileStatusModel::Show() {
    state_.visible = true;
    if (view_ != nullptr) {
        view_->StateChanged(false);
        view_->ShowWindow();
    }
}

void TCompileStatusModel::Hide() {
    state_.visible = false;
    if (view_ != nullptr) view_->HideWindow();
}

TModalResult TCompileStatusModel::ShowModalOnce() {
    if (view_ == nullptr) return TModalResult::Cancel;
    modal_ = true;
    state_.visible = true;
    view_->StateChanged(false);
    TModalResult result = view_->ShowModal();
    modal_ = false;
    state_.visible = false;
    return result;
}

void TCompileStatusModel::ProcessMessages() {
    if (view_ != nullptr)
        view_->ProcessMessages();
    else
        qel_pump_run();
}

TCompileStatusModel& CompileStatusWindow() {
    static TCompileStatusModel model;
    return model;
}

// ---- the driver -----------------------------------------------------------

namespace {

// The argument buffers of COMPILE, one set for the program.
struct TCompileArguments {
    char sourcePath[ENGINE_TEXT_SIZE];
    char baseDir[ENGINE_TEXT_SIZE];
    char includeDirs[ENGINE_TEXT_SIZE];
    char reserved[ENGINE_TEXT_SIZE];
    char globalDefines[ENGINE_DEFINES_SIZE];
    char outputMode[ENGINE_TEXT_SIZE];
    char errorFileName[ENGINE_TEXT_SIZE];
    char errorMessage[ENGINE_TEXT_SIZE];
    char errorFile[ENGINE_TEXT_SIZE];
    uint16_t errorLine, errorColumn, errorEndColumn, processor;
};

struct TDriver {
    TCompileArguments args{};
    std::string summary;
    int lineCounter = 0;
    bool running = false;
};

TDriver& Driver() {
    static TDriver driver;
    return driver;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A text of at most size - 1 characters, zero-filled to the end.
bool CopyArgument(char* buffer, size_t size, const std::string& text) {
    std::memset(buffer, 0, size);
    if (text.size() >= size) return false;
    std::memcpy(buffer, text.data(), text.size());
    return true;
}

std::string BufferText(const char* buffer, size_t size) {
    return std::string(buffer, ::strnlen(buffer, size - 1));
}

void WriteErrorFile(const std::string& basePath, const std::string& line) {
    std::ofstream out =
        platform::OpenOutputFile(basePath + ".err", std::ios::binary | std::ios::trunc);
    out << line << "\r\n";
}

void EchoErrorFile(const std::string& basePath) {
    try {
        platform::CheckFileSize(basePath + ".err", kMaxErrorFileBytes, kErrorFileKind);
    } catch (const platform::EFileRefused& e) {
        WriteStdErrLine(e.what());
        return;
    }
    std::ifstream in(basePath + ".err", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        WriteStdErrLine(line);
    }
}

// Shown modally until the user dismisses it with the hide button or the
// close box; a key press only shows it again.
void HoldLoop(TCompileStatusModel& window) {
    while (window.ShowModalOnce() == TModalResult::OK) {
    }
}

// The window after a compile that did not reach the engine.
void FinishWithoutEngine(TCompileStatusModel& window, uint16_t flags) {
    auto& s = window.State();
    s.animating = false;
    if (flags & cwTimer) WaitSeconds(flags >> 8);
    window.Hide();
    if (flags & cwHoldError) window.ShowModalOnce();
    window.SaveCompileWindowPos();
}

// The output files a request asks the engine for: the program (or the
// object of one unit, or the link's program), its listing and symbols, the
// debug file of the chosen format, and the call tree and statistics when
// kept. A link writes beside the program it names. optionBits are the
// ones the engine gets.
std::vector<std::string> RequestedOutputs(const TCompileRequest& r, uint16_t optionBits) {
    const std::string& mode = r.OutputMode;
    if (mode == "E") return {r.BasePath + ".o", r.BasePath + ".osym"};
    std::string program = r.BasePath + "." + (mode.empty() ? std::string("hex") : mode);
    std::string base = r.BasePath;
    if (!mode.empty() && mode[0] == 'L') {
        // "L<program>=<unit>,<unit>..."
        program = mode.substr(1, mode.find('=') - 1);
        base = StripExtension(program);
    }
    std::vector<std::string> files{program, base + ".lst", base + ".sym"};
    switch (r.DebugFormat) {
        case 1:
        case 3:
            files.push_back(base + ".cod");
            break;
        case 2:
            files.push_back(base + ".map");
            break;
        case 4:
            files.push_back(base + ".cof");
            break;
        default:
            break;
    }
    if (optionBits & COMPILE_KEEP_TRE) files.push_back(base + ".tre");
    if (optionBits & COMPILE_KEEP_STA) files.push_back(base + ".sta");
    return files;
}

// A file there that cannot be written over (read-only, another user's, a
// folder, a named pipe the engine would wait on for ever) is named with the
// reason; a file not yet there is made in a folder that was checked.
void CheckFileWritable(const std::string& file, const char* what) {
    const std::string why = platform::FileWriteRefusal(file, platform::TReadOnlyRule::Access);
    if (why.empty()) return;
    std::error_code ec;
    throw EInOutError(std::string("The compiler cannot write its ") + what + " " +
                      std::filesystem::absolute(file, ec).string() + ": " + why);
}

// The engine writes the error file and every output beside the source
// without a word when it cannot: a compile would then report success while
// the old program stays. So the places are tried first, and the file and
// the reason are named.
void CheckWritable(const TCompileRequest& r, uint16_t optionBits) {
    std::string errorFile = r.ErrorFileName;
    if (errorFile.rfind(">>", 0) == 0) errorFile.erase(0, 2);
    CheckFolderWritable(r.BasePath);
    if (!errorFile.empty()) {
        CheckFolderWritable(errorFile);
        // An error file that is there but may not be written is left as it was.
        CheckFileWritable(errorFile, "error file");
    }
    for (const auto& file : RequestedOutputs(r, optionBits)) {
        CheckFolderWritable(file);
        CheckFileWritable(file, "output file");
    }
}

// The option word the engine gets: the statistics file is kept only with
// the IDE installed.
uint16_t EngineOptionBits(const TCompileRequest& r) {
    uint16_t optionBits = r.OptionBits;
    if (ProductTable()[kIdeRow].Status != psPresent)
        optionBits &= static_cast<uint16_t>(~COMPILE_KEEP_STA);
    return optionBits;
}

struct TRunningGuard {
    bool& flag;
    explicit TRunningGuard(bool& f) : flag(f) { flag = true; }
    ~TRunningGuard() { flag = false; }
};

}  // namespace

bool CompileRunning() { return Driver().running; }
const std::string& OutputSummary() { return Driver().summary; }
int LineCounter() { return Driver().lineCounter; }

extern "C" void CompileStatus(uint8_t value, const char* text, int32_t code) {
    static const char* const kFiles[10] = {"  SYM", "  TRE", "  STA", "  LST", "  O",
                                           "  $$$", "  PJT", "  MAP", "  COD", "  COF"};
    try {
        auto& d = Driver();
        auto& window = CompileStatusWindow();
        auto& s = window.State();
        const std::string t = text != nullptr ? text : "";
        const int c = code & 0xFF;
        auto progress = [&] {
            s.line3 = t.substr(std::min(t.size(), t.find_first_not_of(' ')));
            window.Changed();
            window.ProcessMessages();
        };
        if (c == 20) {
            s.line2 = t;
            window.Changed();
        } else if (c == 21) {
            s.line7 = t;
            window.Changed();
        } else if (c == 80) {
            d.summary += "  " + Upper(BufferText(d.args.outputMode, ENGINE_TEXT_SIZE));
            progress();
        } else if ((c >= 70 && c <= 79) || (c >= 81 && c <= 89)) {
            progress();
        } else if (c >= 90 && c <= 99) {
            d.summary += kFiles[c - 90];
            progress();
        } else if (c == 101) {
            s.romPercent = value;
            window.Changed();
        } else if (c == 102) {
            s.ramPercent = value;
            s.romTop = kTopRom;
            s.ramTop = kTopRam;
            s.line7Top = kTopLine7;
            window.Changed();
        } else if (c >= 151) {
            d.lineCounter += c - 150;
            s.line2 = "Lines: " + std::to_string(d.lineCounter);
            window.Changed(true);
            window.ProcessMessages();
        }
        if (value != 0) {
            s.line3 = t;
            window.Changed();
        }
    } catch (...) {
        // Nothing may unwind into the engine.
    }
}

void CheckFolderWritable(const std::string& file) {
    if (file.empty()) return;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(file, ec).parent_path();
    if (ec || folder.empty()) return;
    // Through "." a folder that is a file says so.
    if (::access((folder / ".").c_str(), W_OK | X_OK) != 0)
        throw EInOutError("The compiler cannot write its files in the folder " + folder.string() +
                          ": " + std::strerror(errno));
}

std::string SourceFileName(const TCompileRequest& r) {
    if (!r.SourceExt.empty() && r.SourceExt[0] == '.') return r.BasePath + r.SourceExt;
    return r.BasePath + "." + r.SourceExt;
}

uint16_t RunCompiler(const TCompileRequest& r, TCompileResult& result, uint16_t& lastMessage) {
    auto& d = Driver();
    // The engine processes messages while it runs; a second compile must
    // not start on top of it.
    if (d.running) return 0;
    // The engine would wait for ever on a named pipe given as the source; a
    // folder it reports as a source it cannot read.
    if (struct stat st{};
        ::stat(SourceFileName(r).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        throw EInOutError(platform::NotAFileText(SourceFileName(r), st.st_mode));
    CheckWritable(r, EngineOptionBits(r));
    auto& window = CompileStatusWindow();
    auto& s = window.State();
    uint16_t flags = r.WindowFlags;

    const int row = ProductIndex(r.Compiler);
    d.lineCounter = 0;
    d.summary = "Output files: ERR";

    s.line1 = "Project:  " + SourceFileName(r);
    s.line7.clear();
    s.line7Top = kTopLine7Hidden;
    s.romTop = kTopRomAway;
    s.ramTop = kTopRamAway;
    s.errorTop = kTopErrorHidden;
    s.aviTop = kTopAviRunning;
    window.Changed();

    if (row < 0 || ProductTable()[row].Status == psNotFound) {
        window.SetPositionSave(false);
        window.Show();
        WriteErrorFile(r.BasePath, "Error: The selected compiler: \"" + r.Compiler +
                                       "\" is not installed on this PC");
        FinishWithoutEngine(window, flags);
        return 0;
    }

    SelectCompiler(row);
    auto& entry = ProductTable()[row];
    s.caption = "ZUV " + r.Compiler + " C Compiler, Version " + entry.VersionText;
    window.Show();
    s.animating = true;
    window.Changed();

    auto& a = d.args;
    struct TText {
        char* buffer;
        size_t size;
        const std::string* text;
        const char* name;
    };
    const std::string empty;
    const std::string source = SourceFileName(r);
    const TText texts[] = {
        {a.baseDir, sizeof a.baseDir, &r.BaseDir, "Install folder"},
        {a.includeDirs, sizeof a.includeDirs, &r.IncludeDirs, "Include folders"},
        {a.reserved, sizeof a.reserved, &empty, "Reserved"},
        {a.outputMode, sizeof a.outputMode, &r.OutputMode, "Output mode"},
        {a.errorFileName, sizeof a.errorFileName, &r.ErrorFileName, "Error file name"},
        {a.globalDefines, sizeof a.globalDefines, &r.GlobalDefines, "Global defines"},
        {a.sourcePath, sizeof a.sourcePath, &source, "Source file"},
    };
    std::string tooLong;
    for (const auto& t : texts) {
        if (!CopyArgument(t.buffer, t.size, *t.text)) {
            if (!tooLong.empty()) tooLong += "\r\n";
            tooLong += "Error: " + std::string(t.name) +
                       " too long for the compiler: " + std::to_string(t.text->size()) +
                       " characters, at most " + std::to_string(t.size - 1);
        }
    }

    if (entry.Status == psError) {
        // The failed load is reported like any compile error; the program
        // goes on, so the user can choose another compiler.
        ErrorBox(entry.ErrorText);
        WriteErrorFile(r.BasePath, "Error: " + entry.ErrorText);
        FinishWithoutEngine(window, flags);
        return 0;
    }
    if (!tooLong.empty()) {
        WriteErrorFile(r.BasePath, tooLong);
        FinishWithoutEngine(window, flags);
        return 0;
    }
    window.ProcessMessages();

    const uint16_t optionBits = EngineOptionBits(r);
    const bool idePresent = ProductTable()[kIdeRow].Status == psPresent;
    a.errorLine = 0;
    a.errorColumn = 0;
    a.errorEndColumn = idePresent ? COMPILE_IDE_PRESENT : COMPILE_IDE_ABSENT;
    a.processor = 0;
    std::memset(a.errorMessage, 0, sizeof a.errorMessage);
    std::memset(a.errorFile, 0, sizeof a.errorFile);

    {
        TRunningGuard guard(d.running);
        CompileEntry()(a.sourcePath, a.baseDir, a.includeDirs, a.reserved, a.globalDefines,
                       r.DebugFormat, r.ObjectFormat, r.ListFormat, r.ErrorFormat, r.YLevel,
                       optionBits, a.outputMode, a.errorFileName, a.errorMessage, a.errorFile,
                       &a.errorLine, &a.errorColumn, &a.errorEndColumn, &a.processor,
                       &CompileStatus, &lastMessage);
    }

    if (s.line2.empty()) s.line2 = "Compilation complete.";
    s.animating = false;
    s.line3 = d.summary;
    result.ErrorFile = BufferText(a.errorFile, sizeof a.errorFile);
    window.Hide();
    window.SaveCompileWindowPos();

    if (!result.ErrorFile.empty()) {
        s.romTop = kTopRomHidden;
        s.ramTop = kTopRamHidden;
        s.errorTop = kTopError;
        s.line7Top = kTopLine7;
        s.aviTop = kTopAviDone;
        s.error1 = result.ErrorFile + ",  Line " + std::to_string(a.errorLine);
        s.error2 = BufferText(a.errorMessage, sizeof a.errorMessage);
        window.Changed();
        if (flags & cwHoldError) {
            HoldLoop(window);
            flags &= static_cast<uint16_t>(~cwTimer);
        }
    } else {
        s.errorTop = kTopErrorHidden;
        s.aviTop = kTopAviDone;
        window.Changed();
        window.ProcessMessages();
        if ((flags & cwHoldClean) && !(flags & cwTimer)) {
            HoldLoop(window);
            flags &= static_cast<uint16_t>(~cwTimer);
        }
    }

    result.ErrorMessage = BufferText(a.errorMessage, sizeof a.errorMessage);
    result.ErrorLine = a.errorLine;
    result.ErrorColumn = a.errorColumn;
    result.ErrorEndColumn = a.errorEndColumn;
    const uint16_t processor = a.processor;

    if (r.OptionBits & COMPILE_ERRORS_TO_STDERR) EchoErrorFile(r.BasePath);

    if ((flags & cwTimer) && !((flags & 0xFF) == 0xA0 && !result.ErrorFile.empty())) {
        window.StartTimer(static_cast<int64_t>(flags >> 8) * 1000);
        window.ShowModalOnce();
        window.StopTimer();
    }
    return processor;
}

}  // namespace shell
