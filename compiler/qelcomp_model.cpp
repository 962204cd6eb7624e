#include "compiler/qelcomp_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/qelhelp.h"
#include "common/qelutils.h"
#include "compiler/buildunits.h"
#include "compiler/compileoutputs.h"
#include "compiler/compilertable.h"
#include "compiler/enginebinding.h"
#include "platform/appendfile.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/filelimit.h"
#include "platform/fileowner.h"
#include "platform/heldsignals.h"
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

// The error file a request names, without the ">>" that asks to append.
struct TErrorFileName {
    std::string path;
    bool append = false;
};

TErrorFileName ErrorFileOf(const TCompileRequest& r) {
    TErrorFileName e{r.ErrorFileName, false};
    if (e.path.rfind(">>", 0) == 0) {
        e.path.erase(0, 2);
        e.append = true;
    }
    return e;
}

// Writes text whole to path (opened with flags besides write and create);
// false when any of it did not reach the file.
bool WriteWhole(const std::string& path, int flags, const std::string& text) {
    // Rows added to an earlier compile's are there whole or not at all.
    if (flags == O_APPEND) {
        platform::TAppendFile file;
        if (!file.Open(path).empty()) return false;
        file.Write(text);
        return file.Close().empty();
    }
    struct stat before {};
    const bool made = ::lstat(path.c_str(), &before) != 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0) return false;
    if (made) platform::GiveToFolderOwner(path);
    bool ok = true;
    for (size_t at = 0; ok && at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) at += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

uint64_t FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size)
                                                                 : 0;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts text in the error file, anew or added to it. One this process may
// not write (another user's, one left read-only) in a folder it may write
// goes, and a new one takes its place: an error file tells this compile's
// result or none. A folder, a named pipe, a device or a link there is left
// alone (a link is the user's own choice of place).
// True when the text is in the file.
bool PutErrorText(const std::string& path, const std::string& text, bool append) {
    if (path.empty()) return false;
    if (platform::FileWriteRefusal(path, platform::TReadOnlyRule::Access).empty())
        return WriteWhole(path, append ? O_APPEND : O_TRUNC, text);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const std::string old = append ? ReadAll(path) : std::string();
    if (::unlink(path.c_str()) != 0) return false;
    return WriteWhole(path, O_EXCL, old + text);
}

// The driver's own rows (a compiler not installed, a refusal) go where the
// engine's would: the error file the request names, appended to in a
// build. make false: a compile's own error file only when it is there,
// which would otherwise tell an earlier result (a refused source is named
// where it was given, not with a new file beside it: "/dev/zero"); a
// build's is always made, as its earlier rows are this build's. True when
// written.
bool WriteErrorRows(const TErrorFileName& errorFile, const std::string& rows, bool make = true) {
    std::error_code ec;
    if (!make && !errorFile.append && !std::filesystem::exists(errorFile.path, ec)) return false;
    return PutErrorText(errorFile.path, rows + "\r\n", errorFile.append);
}

// The engine's summary row, "      0 Errors,  2 Warnings.", counting one
// more error; false when row is none.
bool CountOneMoreError(std::string& row) {
    const size_t at = row.find_first_not_of(' ');
    if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(row[at]))) return false;
    size_t end = at;
    while (end < row.size() && std::isdigit(static_cast<unsigned char>(row[end]))) ++end;
    if (end - at > 5 || row.compare(end, 8, " Errors,") != 0 ||
        row.find(" Warnings.", end) == std::string::npos || row.back() != '.')
        return false;
    row.replace(at, end - at, std::to_string(std::stoul(row.substr(at, end - at)) + 1));
    return true;
}

// This compile's rows (from byte from on) with the driver's error row
// before the engine's summary, which then counts it: a reader that takes
// the summary (a tool that runs the compiler and reads its file) sees the
// failure, not "0 Errors".
std::string WithErrorRow(const std::string& text, size_t from, const std::string& row) {
    std::vector<std::string> rows;
    for (size_t at = std::min(from, text.size()); at < text.size();) {
        const size_t end = text.find('\n', at);
        rows.push_back(text.substr(at, end == std::string::npos ? end : end + 1 - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    if (!rows.empty() && rows.back().back() != '\n') rows.back() += "\r\n";
    size_t summary = rows.size();
    for (size_t i = rows.size(); i-- > 0;) {
        std::string body = rows[i];
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
        if (body.find_first_not_of(" \t") == std::string::npos) continue;
        if (CountOneMoreError(body)) {
            rows[i] = body + "\r\n";
            summary = i;
        }
        break;
    }
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(summary), row + "\r\n");
    std::string out = text.substr(0, std::min(from, text.size()));
    for (const auto& r : rows) out += r;
    return out;
}

// The row of a compile that failed outside the engine's own rows. kept: the
// rows there are this compile's (or the build's) and stay, the row before
// their summary. A full disk may not take them all: the file is then
// written with the row alone, which the room of the old rows holds, and
// when even that fails it goes, so that nothing reads an earlier "0
// Errors" as this compile's result. True when the row is in the file.
bool RecordFailure(const TErrorFileName& errorFile, bool kept, uint64_t errorFrom,
                   const std::string& row) {
    if (errorFile.path.empty()) return false;
    struct stat st {};
    // A folder or a named pipe there is none of ours.
    if (::stat(errorFile.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    if (kept && FileSize(errorFile.path) <= kMaxErrorFileBytes &&
        PutErrorText(errorFile.path,
                     WithErrorRow(ReadAll(errorFile.path), static_cast<size_t>(errorFrom), row),
                     false))
        return true;
    if (PutErrorText(errorFile.path, row + "\r\n", false)) return true;
    ::unlink(errorFile.path.c_str());
    return false;
}

// The rows of the error file from byte from on (what this compile added to
// a build's error file), on standard error.
void EchoErrorFile(const std::string& path, uint64_t from) {
    try {
        platform::CheckFileSize(path, kMaxErrorFileBytes, kErrorFileKind);
    } catch (const platform::EFileRefused& e) {
        WriteStdErrLine(e.what());
        return;
    }
    std::ifstream in(path, std::ios::binary);
    // A file written anew since is echoed whole.
    if (from <= FileSize(path)) in.seekg(static_cast<std::streamoff>(from));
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

std::vector<TOutputFile> RequestedOutputs(const TCompileRequest& r, uint16_t optionBits) {
    TCompileSettings settings = SettingsOf(r);
    settings.optionBits = optionBits;
    return CompileOutputFiles(r.BasePath, settings);
}

// The build record of a compile the engine has finished without an error:
// its settings and the outputs it wrote (outputs and written, as
// TCompileOutputs holds them). "" when it is written whole, else why not.
std::string WriteBuildRecord(const TCompileRequest& r, const std::vector<TOutputFile>& outputs,
                             const TCompileOutputs& written) {
    TBuildRecord record;
    record.settings = SettingsOf(r);
    const TOutputFile* recordFile = nullptr;
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].record)
            recordFile = &outputs[i];
        else if (written.IsThere(i))
            record.written.push_back(std::filesystem::path(outputs[i].path).filename().string());
    }
    if (recordFile == nullptr) return {};
    // Made in place, as the engine makes its outputs: the old one is set
    // aside (or held, and given back) with theirs.
    errno = 0;
    if (WriteWhole(recordFile->path, O_TRUNC, BuildRecordText(record))) return {};
    std::error_code ec;
    return "Unable to write the build record " +
           std::filesystem::absolute(recordFile->path, ec).string() + ": " +
           std::strerror(errno != 0 ? errno : EIO);
}

bool IsLink(const std::string& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Where a link leads, through links to links, as an absolute path; "" for
// no link or one that cannot be followed.
std::string LinkEnd(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path at = fs::absolute(file, ec);
    for (int hops = 0; hops < 40 && !ec; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return hops > 0 ? at.string() : "";
        const fs::path next = fs::read_symlink(at, ec);
        at = (at.parent_path() / next).lexically_normal();
    }
    return {};
}

// A file there that cannot be written over (read-only, another user's that
// may not be replaced, a folder, a named pipe the engine would wait on for
// ever) is named with the reason, and so is a link to a place where no file can be made; a file
// not yet there is made in its folder, which must take it.
void CheckFileWritable(const std::string& file, const char* what) {
    if (!IsLink(file)) CheckFolderWritable(file);
    const std::string why = platform::FileWriteRefusal(file, platform::TReadOnlyRule::Access);
    if (why.empty() || ReplaceableOutput(file)) return;
    std::error_code ec;
    std::string named = std::filesystem::absolute(file, ec).string();
    // The place refused is the link's end: named too, its folder with it.
    if (const std::string target = LinkEnd(file); !target.empty()) named += ", a link to " + target;
    throw EInOutError(std::string("The compiler cannot write its ") + what + " " + named + ": " +
                      why);
}

// Other members' files that the folder keeps from this user
// (platform::StuckFiles) are named together, once, with whose they are and
// how to get on: an earlier compile of theirs, with a mask that kept the
// group from writing, left them. "" when none is kept from him.
std::string StuckFilesText(const std::vector<std::string>& files) {
    const platform::TStuckFiles stuck = platform::StuckFiles({files.begin(), files.end()});
    return stuck.named.empty() ? "" : "The compiler cannot write " + stuck.named + ": " + stuck.why;
}

// The engine writes the error file and every output beside the source
// without a word when it cannot: a compile would then report success while
// the old program stays. So the places are tried first, and the file and
// the reason are named.
void CheckWritable(const TCompileRequest& r, uint16_t optionBits) {
    const std::string errorFile = ErrorFileOf(r).path;
    CheckFolderWritable(r.BasePath);
    std::vector<std::string> files;
    if (!errorFile.empty()) files.push_back(errorFile);
    for (const auto& file : RequestedOutputs(r, optionBits)) files.push_back(file.path);
    for (size_t i = 0; i < files.size(); ++i)
        if (platform::StuckOwner(files[i]).empty())
            CheckFileWritable(files[i],
                              i == 0 && !errorFile.empty() ? "error file" : "output file");
    if (const std::string why = StuckFilesText(files); !why.empty()) throw EInOutError(why);
}

// A link must name its objects: one of none would write an empty program.
void CheckLinkObjects(const TCompileRequest& r) {
    if (!IsLinkMode(r.OutputMode)) return;
    const std::string program = r.OutputMode.substr(1, r.OutputMode.find('=') - 1);
    if (program.empty()) throw EInOutError("Nothing to link: the link names no program file");
    if (LinkObjectFiles(r.OutputMode).empty())
        throw EInOutError("Nothing to link: the link of " + program + " names no object file");
}

// No output may be a file the compile reads (the source, an object of the
// link or its unit's source, the project), nor another of its outputs:
// the engine would write one over the other, a user's source gone without
// a word. Throws EInOutError naming the output and what it is; true in
// inputError when the error file is an input, which then takes no row.
void CheckOutputsApart(const TCompileRequest& r, uint16_t optionBits, bool& inputError) {
    inputError = false;
    struct TNamed {
        std::string path;
        std::string what;
        TFileIdentity id;
    };
    std::vector<TNamed> inputs;
    const auto input = [&](const std::string& path, const std::string& what) {
        inputs.push_back({path, what, IdentityOf(path)});
    };
    if (IsLinkMode(r.OutputMode)) {
        for (const auto& object : LinkObjectFiles(r.OutputMode)) {
            input(object, "an object file of the link");
            input(StripExtension(object) + ".c", "the source file of a unit of the link");
            // The next build reads it to judge the unit current.
            input(StripExtension(object) + ".osym", "the symbol file of a unit of the link");
        }
    } else {
        input(SourceFileName(r), "the source file");
    }
    input(r.BasePath + ".pjt", "the project file");
    for (const auto& [path, what] : r.BuildInputs) input(path, what);

    std::vector<TNamed> outputs;
    const std::string errorFile = ErrorFileOf(r).path;
    if (!errorFile.empty()) outputs.push_back({errorFile, "error file", IdentityOf(errorFile)});
    for (const auto& file : RequestedOutputs(r, optionBits))
        outputs.push_back({file.path, file.what, IdentityOf(file.path)});
    for (size_t i = 0; i < outputs.size(); ++i) {
        const TNamed& out = outputs[i];
        const auto refuse = [&](const std::string& why) {
            std::error_code ec;
            const std::string kind = i == 0 && !errorFile.empty() ? "error file" : "output file";
            throw EInOutError("The compiler cannot write its " + kind + " " +
                              std::filesystem::absolute(out.path, ec).string() + ": " + why);
        };
        // One not there yet is refused by its name (a unit's symbol file
        // the next build would read).
        for (const auto& in : inputs) {
            if (!SameIdentity(out.id, in.id)) continue;
            inputError = i == 0 && !errorFile.empty();
            refuse("it is " + in.what);
        }
        for (size_t j = 0; j < i; ++j)
            if (SameIdentity(out.id, outputs[j].id))
                refuse("it is its " + outputs[j].what + " too");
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

// The first row of the error file from byte from on that reports an error,
// "" when none does.
std::string FirstErrorRowSince(const std::string& path, uint64_t from) {
    const uint64_t size = FileSize(path);
    if (from > size) from = 0;
    if (size - from > kMaxErrorFileBytes) return {};
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsErrorRow(line)) return line;
    }
    return {};
}

// True when a row of the error file from byte from on reports an error.
bool ErrorRowSince(const std::string& path, uint64_t from) {
    return !FirstErrorRowSince(path, from).empty();
}

// What the engine left, judged after the fact: "" when the compile
// succeeded or its own rows tell that it failed; else why it failed.
std::string CompileFailure(const TCompileRequest& r, uint16_t optionBits, uint16_t engineResult,
                           const std::string& engineMessage, const TErrorFileName& errorFile,
                           uint64_t errorFrom, const TCompileOutputs& written) {
    const auto notWritten = [](const std::string& file, const char* what, const std::string& why) {
        std::error_code ec;
        return std::string("The compiler did not write its ") + what + " " +
               std::filesystem::absolute(file, ec).string() + ": " + why;
    };
    if (engineResult != COMPILE_RESULT_OK && engineResult != COMPILE_RESULT_ERRORS) {
        // Its message names what went wrong (a file it could not write).
        if (!engineMessage.empty()) return engineMessage;
        return "The compiler failed (result " + std::to_string(engineResult) + ")";
    }
    if (const std::string why = written.ErrorFileNotWritten(); !why.empty())
        return notWritten(errorFile.path, "error file", why);
    // The engine's own rows tell an error.
    if (ErrorRowSince(errorFile.path, errorFrom)) return {};
    if (engineResult == COMPILE_RESULT_ERRORS)
        return engineMessage.empty() ? "The compiler found errors but its error file " +
                                           errorFile.path + " names none"
                                     : engineMessage;
    const auto outputs = RequestedOutputs(r, optionBits);
    for (size_t i = 0; i < outputs.size(); ++i) {
        // The build record is the host's, written after this judgement.
        if (outputs[i].record) continue;
        // A debug file the engine did not make is none, unless an earlier
        // compile's stood there.
        if (outputs[i].optional && !written.WasThere(i) && !written.IsThere(i)) continue;
        if (const std::string why = written.NotWritten(i); !why.empty())
            return notWritten(outputs[i].path, "output file", why);
    }
    return {};
}

// What a second signal does at once while the engine runs: every file
// back as it was, and what root made meanwhile in the user's folders his.
struct TUrgentWork {
    TCompileOutputs* outputs;
    const TNewFilesOwner* newFiles;
    static void Run(void* work) {
        const auto* w = static_cast<const TUrgentWork*>(work);
        w->outputs->GiveBackAll();
        w->newFiles->GiveNewFiles();
    }
};

struct TRunningGuard {
    bool& flag;
    explicit TRunningGuard(bool& f) : flag(f) { flag = true; }
    ~TRunningGuard() { flag = false; }
};

}  // namespace

std::vector<std::string> UpToDateRows() {
    return {"All files are up to date: nothing needed compiling.", "      0 Errors,  0 Warnings."};
}

void WriteUpToDateErrorFile(const std::string& path) {
    std::string text;
    for (const auto& row : UpToDateRows()) text += row + "\r\n";
    try {
        platform::WriteFileAtomically(path, text);
    } catch (const std::exception& e) {
        // Another member's that the folder keeps his is said as a compile
        // says it.
        const std::string why = StuckFilesText({path});
        throw EInOutError(why.empty() ? e.what() : why);
    }
}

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

bool IsErrorRow(const std::string& row) {
    return !row.empty() && (row[0] == '*' || row.rfind("Error", 0) == 0);
}

bool IsLinkMode(const std::string& outputMode) { return outputMode.rfind('L', 0) == 0; }

std::vector<std::string> LinkObjectFiles(const std::string& outputMode) {
    std::vector<std::string> objects;
    const size_t eq = outputMode.find('=');
    if (!IsLinkMode(outputMode) || eq == std::string::npos) return objects;
    for (size_t at = eq + 1; at <= outputMode.size();) {
        size_t end = outputMode.find(',', at);
        if (end == std::string::npos) end = outputMode.size();
        const std::string unit = outputMode.substr(at, end - at);
        // A name of blanks names no object.
        if (unit.find_first_not_of(" \t") != std::string::npos)
            objects.push_back(StripExtension(unit) == unit ? unit + ".o" : unit);
        at = end + 1;
    }
    return objects;
}

std::string ReadRefusal(const std::string& path, const std::string& what) {
    const std::string cannot = "Cannot read " + what + " " + path + ": ";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return cannot + std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return cannot + std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return platform::NotAFileText(path, st.st_mode);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return cannot + std::strerror(errno);
    ::close(fd);
    return {};
}

TCompileSettings SettingsOf(const TCompileRequest& r) {
    TCompileSettings s;
    // The engine is chosen by its name in any letter case.
    for (const char c : r.Compiler)
        s.compiler += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    s.baseDir = r.BaseDir;
    s.includeDirs = r.IncludeDirs;
    s.globalDefines = r.GlobalDefines;
    s.sourceExt = r.SourceExt.starts_with('.') ? r.SourceExt.substr(1) : r.SourceExt;
    s.outputMode = r.OutputMode;
    s.debugFormat = r.DebugFormat;
    s.objectFormat = r.ObjectFormat;
    s.listFormat = r.ListFormat;
    s.yLevel = r.YLevel;
    s.optionBits = static_cast<uint16_t>(EngineOptionBits(r) & ~COMPILE_ERRORS_TO_STDERR);
    return s;
}

std::string SourceFileName(const TCompileRequest& r) {
    // A name given without an extension is that file: no dot is added
    // (the engines' home system took "name." for "name").
    if (r.SourceExt.empty() || r.SourceExt[0] == '.') return r.BasePath + r.SourceExt;
    return r.BasePath + "." + r.SourceExt;
}

std::string BuildErrorFileRefusal(const std::string& errorFile,
                                  const std::vector<std::pair<std::string, std::string>>& inputs) {
    const TFileIdentity id = IdentityOf(errorFile);
    for (const auto& [path, what] : inputs) {
        if (!SameIdentity(id, IdentityOf(path))) continue;
        std::error_code ec;
        return "The compiler cannot write its error file " +
               std::filesystem::absolute(errorFile, ec).string() + ": it is " + what;
    }
    return {};
}

uint16_t RunCompiler(const TCompileRequest& r, TCompileResult& result, uint16_t& lastMessage) {
    auto& d = Driver();
    // The engine processes messages while it runs; a second compile must
    // not start on top of it.
    if (d.running) return 0;
    const TErrorFileName errorFile = ErrorFileOf(r);
    // What this compile adds to a build's error file starts here.
    const uint64_t errorFrom = errorFile.append ? FileSize(errorFile.path) : 0;
    const uint16_t optionBits = EngineOptionBits(r);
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

    // A text the engine cannot take whole is reported, and no engine runs.
    bool errorFileIsInput = false;
    try {
        if (tooLong.empty()) {
            CheckLinkObjects(r);
            // Nothing but a source, or a link's objects, that can be read
            // reaches the engine (a named pipe would hold it for ever).
            if (IsLinkMode(r.OutputMode)) {
                for (const auto& object : LinkObjectFiles(r.OutputMode))
                    if (const std::string why = ReadRefusal(object, "the object file");
                        !why.empty())
                        throw EInOutError(why);
            } else if (const std::string why = ReadRefusal(source, "the source file");
                       !why.empty()) {
                throw EInOutError(why);
            }
        }
        CheckOutputsApart(r, optionBits, errorFileIsInput);
        if (tooLong.empty()) CheckWritable(r, optionBits);
    } catch (const EInOutError& e) {
        // An error file there tells this compile's result, not an earlier
        // one's; one that is an input of the compile is left alone.
        if (!errorFileIsInput) WriteErrorRows(errorFile, std::string("Error: ") + e.what(), false);
        throw;
    }
    auto& window = CompileStatusWindow();
    auto& s = window.State();
    uint16_t flags = r.WindowFlags;
    bool echoRows = (r.OptionBits & COMPILE_ERRORS_TO_STDERR) != 0;
    const auto echo = [&] {
        if (echoRows) EchoErrorFile(errorFile.path, errorFrom);
    };

    const int row = ProductIndex(r.Compiler);
    d.lineCounter = 0;
    d.summary = "Output files: ERR";

    s.line1 = "Project:  " + SourceFileName(r);
    // The window stays for the next compile (qel's): an earlier compile's
    // line is no word on this one.
    s.line2.clear();
    s.line7.clear();
    s.line7Top = kTopLine7Hidden;
    s.romTop = kTopRomAway;
    s.ramTop = kTopRamAway;
    s.errorTop = kTopErrorHidden;
    s.aviTop = kTopAviRunning;
    window.Changed();

    if (!CompilerInstalled(r.Compiler)) {
        window.SetPositionSave(false);
        window.Show();
        WriteErrorRows(errorFile, "Error: " + NotInstalledText(r.Compiler));
        FinishWithoutEngine(window, flags);
        echo();
        return 0;
    }

    SelectCompiler(row);
    auto& entry = ProductTable()[row];
    s.caption = "ZUV " + r.Compiler + " C Compiler, Version " + entry.VersionText;
    window.Show();
    s.animating = true;
    window.Changed();

    if (entry.Status == psError) {
        // The failed load is reported like any compile error; the program
        // goes on, so the user can choose another compiler.
        ErrorBox(entry.ErrorText);
        WriteErrorRows(errorFile, "Error: " + entry.ErrorText);
        FinishWithoutEngine(window, flags);
        echo();
        return 0;
    }
    if (!tooLong.empty()) {
        WriteErrorRows(errorFile, tooLong);
        FinishWithoutEngine(window, flags);
        echo();
        return 0;
    }
    window.ProcessMessages();

    const bool idePresent = ProductTable()[kIdeRow].Status == psPresent;
    a.errorLine = 0;
    a.errorColumn = 0;
    a.errorEndColumn = idePresent ? COMPILE_IDE_PRESENT : COMPILE_IDE_ABSENT;
    a.processor = 0;
    std::memset(a.errorMessage, 0, sizeof a.errorMessage);
    std::memset(a.errorFile, 0, sizeof a.errorFile);

    // Ctrl+C or a kill while the engine runs waits for it to return, so
    // that every file is first put back as it was; a second one puts them
    // back at once and ends the program.
    platform::THeldSignals held;
    const std::vector<TOutputFile> outputs = RequestedOutputs(r, optionBits);
    std::vector<std::string> places{source, errorFile.path};
    for (const auto& file : outputs) places.push_back(file.path);
    const TNewFilesOwner newFiles(places);
    // The outputs there are set aside: whatever is there afterwards is
    // this compile's.
    TCompileOutputs written(errorFile.path, errorFile.append, outputs);
    // A link's outputs go by the project where no main source stands.
    written.GroupLike(IsLinkMode(r.OutputMode) && !platform::IsRegularFile(source)
                          ? r.BasePath + ".pjt"
                          : source);
    TUrgentWork urgent{&written, &newFiles};
    held.SetUrgent(&TUrgentWork::Run, &urgent);

    uint16_t engineResult = 0;
    // A build already cut short runs no engine.
    if (held.Held() == 0) {
        TRunningGuard guard(d.running);
        engineResult = CompileEntry()(
            a.sourcePath, a.baseDir, a.includeDirs, a.reserved, a.globalDefines, r.DebugFormat,
            r.ObjectFormat, r.ListFormat, r.ErrorFormat, r.YLevel, optionBits, a.outputMode,
            a.errorFileName, a.errorMessage, a.errorFile, &a.errorLine, &a.errorColumn,
            &a.errorEndColumn, &a.processor, &CompileStatus, &lastMessage);
    }
    held.SetUrgent(nullptr, nullptr);
    result.ErrorFile = BufferText(a.errorFile, sizeof a.errorFile);
    result.ErrorMessage = BufferText(a.errorMessage, sizeof a.errorMessage);
    bool failureRecorded = false;
    // The engine's own rows that report an error, the first one.
    std::string errorRow;
    result.Interrupted = false;
    if (held.Held() != 0) {
        // Cut short: nothing of this compile stays, and its error file
        // holds an earlier compile's rows again.
        written.GiveBackAll();
        echoRows = false;
        result.Interrupted = true;
        result.Failure = "The compile was interrupted";
        // Said at once: the signal may end the program before the caller
        // says anything.
        if (const std::string newTimes = written.NewTimes(); !newTimes.empty())
            WriteStdErrLine("Error: " + newTimes);
    } else {
        result.Failure = CompileFailure(r, optionBits, engineResult, result.ErrorMessage, errorFile,
                                        errorFrom, written);
        // The engine's rows are this compile's when it wrote the file.
        const bool kept = errorFile.append || written.ErrorFileNotWritten().empty();
        if (result.Failure.empty() && kept)
            errorRow = FirstErrorRowSince(errorFile.path, errorFrom);
        // A compile that succeeded records what it was asked, for the next
        // build to judge its outputs by; one that failed leaves the record
        // there before with the outputs it gives back.
        if (result.Failure.empty() && engineResult == COMPILE_RESULT_OK && errorRow.empty())
            result.Failure = WriteBuildRecord(r, outputs, written);
        // A compile that failed leaves no output that looks current: what
        // it wrote goes, and the old files come back with their times; one
        // that only its owner could date back is named in the failure.
        const bool giveBack =
            !result.Failure.empty() || engineResult != COMPILE_RESULT_OK || !errorRow.empty();
        if (giveBack) {
            written.GiveBackOutputs();
            if (const std::string newTimes = written.NewTimes(); !newTimes.empty())
                result.Failure += (result.Failure.empty() ? "" : "; ") + newTimes;
        }
        if (!result.Failure.empty())
            failureRecorded = RecordFailure(errorFile, kept, errorFrom, "Error: " + result.Failure);
        if (giveBack)
            written.KeepErrorFile();
        else
            written.Keep();
    }
    newFiles.GiveNewFiles();
    // The files are settled: a signal now ends the program as it would have.
    held.Deliver();
    if (result.Interrupted) {
        // A build that ends at once: nothing waits for the user.
        s.animating = false;
        window.Hide();
        return 0;
    }

    // Whatever told it (the engine's result or rows, the driver's finding),
    // the window never calls a failed compile complete.
    const bool failed = !result.Failure.empty() || !result.ErrorFile.empty() ||
                        engineResult != COMPILE_RESULT_OK || !errorRow.empty();
    // The line count stays beside a compile that succeeded; a failure says
    // so in its place.
    if (failed)
        s.line2 = "Compilation failed.";
    else if (s.line2.empty())
        s.line2 = "Compilation complete.";
    s.animating = false;
    s.line3 = d.summary;
    window.Hide();
    window.SaveCompileWindowPos();

    if (failed) {
        s.romTop = kTopRomHidden;
        s.ramTop = kTopRamHidden;
        s.errorTop = kTopError;
        s.line7Top = kTopLine7;
        s.aviTop = kTopAviDone;
        if (result.ErrorFile.empty()) {
            // An engine that named no file for its error: its message, or
            // its row.
            s.error1.clear();
            s.error2 = !result.Failure.empty()        ? result.Failure
                       : !result.ErrorMessage.empty() ? result.ErrorMessage
                                                      : errorRow;
        } else {
            s.error1 = result.ErrorFile + ",  Line " + std::to_string(a.errorLine);
            s.error2 = result.ErrorMessage;
        }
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

    result.ErrorLine = a.errorLine;
    result.ErrorColumn = a.errorColumn;
    result.ErrorEndColumn = a.errorEndColumn;
    const uint16_t processor = a.processor;

    echo();
    // Where the error file could not take the reason, it is said all the same.
    if ((r.OptionBits & COMPILE_ERRORS_TO_STDERR) && !result.Failure.empty() && !failureRecorded)
        WriteStdErrLine("Error: " + result.Failure);

    if ((flags & cwTimer) && !((flags & 0xFF) == 0xA0 && failed)) {
        window.StartTimer(static_cast<int64_t>(flags >> 8) * 1000);
        window.ShowModalOnce();
        window.StopTimer();
    }
    return processor;
}

}  // namespace shell
