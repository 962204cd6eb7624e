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

// A file the engine is asked to write. An engine may write no debug file
// (for a program without debug information); one that is there must be
// this compile's all the same.
struct TOutputFile {
    std::string path;
    bool optional = false;
};

// The output files a request asks the engine for: the program (or the
// object of one unit, or the link's program), its listing and symbols, the
// debug file of the chosen format, and the call tree and statistics when
// kept, for a unit too. A link writes beside the program it names.
// optionBits are the ones the engine gets.
std::vector<TOutputFile> RequestedOutputs(const TCompileRequest& r, uint16_t optionBits) {
    const std::string& mode = r.OutputMode;
    std::string base = r.BasePath;
    std::vector<TOutputFile> files;
    if (mode == "E") {
        files = {{base + ".o"}, {base + ".osym"}};
    } else {
        std::string program = base + "." + (mode.empty() ? std::string("hex") : mode);
        if (IsLinkMode(mode)) {
            // "L<program>=<unit>,<unit>..."
            program = mode.substr(1, mode.find('=') - 1);
            base = StripExtension(program);
        }
        files = {{program}, {base + ".lst"}, {base + ".sym"}};
        switch (r.DebugFormat) {
            case 1:
            case 3:
                files.push_back({base + ".cod", true});
                break;
            case 2:
                files.push_back({base + ".map", true});
                break;
            case 4:
                files.push_back({base + ".cof", true});
                break;
            default:
                break;
        }
    }
    if (optionBits & COMPILE_KEEP_TRE) files.push_back({base + ".tre"});
    if (optionBits & COMPILE_KEEP_STA) files.push_back({base + ".sta"});
    return files;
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

// A file there that cannot be written over (read-only, another user's, a
// folder, a named pipe the engine would wait on for ever) is named with the
// reason, and so is a link to a place where no file can be made; a file
// not yet there is made in its folder, which must take it.
void CheckFileWritable(const std::string& file, const char* what) {
    if (!IsLink(file)) CheckFolderWritable(file);
    const std::string why = platform::FileWriteRefusal(file, platform::TReadOnlyRule::Access);
    if (why.empty()) return;
    std::error_code ec;
    std::string named = std::filesystem::absolute(file, ec).string();
    // The place refused is the link's end: named too, its folder with it.
    if (const std::string target = LinkEnd(file); !target.empty()) named += ", a link to " + target;
    throw EInOutError(std::string("The compiler cannot write its ") + what + " " + named + ": " +
                      why);
}

// The engine writes the error file and every output beside the source
// without a word when it cannot: a compile would then report success while
// the old program stays. So the places are tried first, and the file and
// the reason are named.
void CheckWritable(const TCompileRequest& r, uint16_t optionBits) {
    const std::string errorFile = ErrorFileOf(r).path;
    CheckFolderWritable(r.BasePath);
    if (!errorFile.empty()) CheckFileWritable(errorFile, "error file");
    for (const auto& file : RequestedOutputs(r, optionBits))
        CheckFileWritable(file.path, "output file");
}

// The option word the engine gets: the statistics file is kept only with
// the IDE installed.
uint16_t EngineOptionBits(const TCompileRequest& r) {
    uint16_t optionBits = r.OptionBits;
    if (ProductTable()[kIdeRow].Status != psPresent)
        optionBits &= static_cast<uint16_t>(~COMPILE_KEEP_STA);
    return optionBits;
}

// A file as it was before the engine ran, to tell afterwards whether the
// engine wrote it. A file that is there is marked: its modification time is
// set to kUnwrittenMark, far older than any write can stamp on a file
// system of any granularity, so the mark still there afterwards says that
// the engine left the file alone (and its own time goes back). A file this
// process may write but not stamp (another user's) keeps its time and is
// judged by its change time.
struct TFileStamp {
    std::string path;
    bool there = false;
    struct stat st {};
    int64_t takenNs = 0;  // the clock when the stamp was taken
    bool marked = false;
    timespec modified{};  // a marked file's own modification time
};

constexpr timespec kUnwrittenMark{86400, 0};

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

TFileStamp StampOf(const std::string& path) {
    TFileStamp stamp;
    stamp.path = path;
    stamp.there = ::stat(path.c_str(), &stamp.st) == 0;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    stamp.takenNs = Ns(now);
    return stamp;
}

// Marks the files of stamps that are there; the first only when markFirst
// (a build's error file is judged by what was added to it). A file named
// twice is marked once.
void MarkOldFiles(std::vector<TFileStamp>& stamps, bool markFirst) {
    for (size_t i = markFirst ? 0 : 1; i < stamps.size(); ++i) {
        TFileStamp& s = stamps[i];
        if (!s.there || !S_ISREG(s.st.st_mode)) continue;
        const auto twin =
            std::find_if(stamps.begin(), stamps.begin() + static_cast<long>(i),
                         [&](const TFileStamp& o) { return o.marked && SameFile(o.st, s.st); });
        if (twin != stamps.begin() + static_cast<long>(i)) {
            s.st = twin->st;
            s.modified = twin->modified;
            s.marked = true;
            continue;
        }
        const timespec times[2] = {{0, UTIME_OMIT}, kUnwrittenMark};
        struct stat now {};
        if (::utimensat(AT_FDCWD, s.path.c_str(), times, 0) != 0 ||
            ::stat(s.path.c_str(), &now) != 0 || !SameFile(now, s.st))
            continue;
        s.modified = s.st.st_mtim;
        s.st = now;
        s.marked = true;
    }
}

// A marked file the engine left alone gets its own time back.
void UnmarkOldFiles(const std::vector<TFileStamp>& stamps) {
    for (const auto& s : stamps) {
        struct stat now {};
        if (!s.marked || ::stat(s.path.c_str(), &now) != 0 || !SameFile(now, s.st) ||
            Ns(now.st_mtim) != Ns(s.st.st_mtim))
            continue;
        const timespec times[2] = {{0, UTIME_OMIT}, s.modified};
        ::utimensat(AT_FDCWD, s.path.c_str(), times, 0);
    }
}

// Why the engine did not write the file of before whole in this compile,
// or "" when it did. grows: a build's error file, which the engine appends
// to.
std::string NotWrittenReason(const TFileStamp& before, bool grows) {
    const TFileStamp after = StampOf(before.path);
    if (!after.there) return "it is not there";
    if (!S_ISREG(after.st.st_mode)) return platform::NotAFileReason(after.st.st_mode);
    if (after.st.st_size == 0) return "it is empty";
    if (!before.there || !SameFile(before.st, after.st)) return {};
    if (grows) return after.st.st_size > before.st.st_size ? "" : "nothing was added to it";
    const char* const left = "it is as an earlier compile left it";
    if (before.marked) return Ns(after.st.st_mtim) == Ns(before.st.st_mtim) ? left : "";
    if (after.st.st_size != before.st.st_size || Ns(after.st.st_ctim) != Ns(before.st.st_ctim))
        return {};
    // A file system stamps in steps, of a second on some: only a change
    // time older than the compile by more than that tells the same file.
    constexpr int64_t kCoarsestStep = 1000000000;
    return Ns(before.st.st_ctim) + kCoarsestStep < before.takenNs ? left : "";
}

// True when a row of the error file from byte from on reports an error.
bool ErrorRowSince(const std::string& path, uint64_t from) {
    const uint64_t size = FileSize(path);
    if (from > size) from = 0;
    if (size - from > kMaxErrorFileBytes) return false;
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(from));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsErrorRow(line)) return true;
    }
    return false;
}

// What the engine left, judged after the fact: "" when the compile
// succeeded or its own rows tell that it failed; else why it failed.
std::string CompileFailure(const TCompileRequest& r, uint16_t optionBits, uint16_t engineResult,
                           const std::string& engineMessage, const TErrorFileName& errorFile,
                           uint64_t errorFrom, const std::vector<TFileStamp>& stamps) {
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
    const std::string errorWhy =
        errorFile.path.empty() ? "" : NotWrittenReason(stamps[0], errorFile.append);
    if (!errorWhy.empty()) return notWritten(errorFile.path, "error file", errorWhy);
    // The engine's own rows tell an error.
    if (ErrorRowSince(errorFile.path, errorFrom)) return {};
    if (engineResult == COMPILE_RESULT_ERRORS)
        return engineMessage.empty() ? "The compiler found errors but its error file " +
                                           errorFile.path + " names none"
                                     : engineMessage;
    const auto outputs = RequestedOutputs(r, optionBits);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const TFileStamp& before = stamps[i + 1];
        if (outputs[i].optional && !StampOf(outputs[i].path).there) continue;
        const std::string why = NotWrittenReason(before, false);
        if (!why.empty()) return notWritten(outputs[i].path, "output file", why);
    }
    return {};
}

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
        throw EInOutError(e.what());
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
        if (!unit.empty()) objects.push_back(StripExtension(unit) == unit ? unit + ".o" : unit);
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

std::string SourceFileName(const TCompileRequest& r) {
    // A name given without an extension is that file: no dot is added
    // (the engines' home system took "name." for "name").
    if (r.SourceExt.empty() || r.SourceExt[0] == '.') return r.BasePath + r.SourceExt;
    return r.BasePath + "." + r.SourceExt;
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
    if (tooLong.empty()) {
        try {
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
            CheckWritable(r, optionBits);
        } catch (const EInOutError& e) {
            // An error file there tells this compile's result, not an
            // earlier one's.
            WriteErrorRows(errorFile, std::string("Error: ") + e.what(), false);
            throw;
        }
    }
    auto& window = CompileStatusWindow();
    auto& s = window.State();
    uint16_t flags = r.WindowFlags;
    const auto echo = [&] {
        if (r.OptionBits & COMPILE_ERRORS_TO_STDERR) EchoErrorFile(errorFile.path, errorFrom);
    };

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
        WriteErrorRows(errorFile, "Error: The selected compiler: \"" + r.Compiler +
                                      "\" is not installed on this PC");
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

    // The error file and the outputs as they are, to tell afterwards what
    // the engine wrote.
    std::vector<TFileStamp> stamps{StampOf(errorFile.path)};
    for (const auto& file : RequestedOutputs(r, optionBits)) stamps.push_back(StampOf(file.path));
    MarkOldFiles(stamps, !errorFile.append);

    uint16_t engineResult = 0;
    {
        TRunningGuard guard(d.running);
        engineResult = CompileEntry()(
            a.sourcePath, a.baseDir, a.includeDirs, a.reserved, a.globalDefines, r.DebugFormat,
            r.ObjectFormat, r.ListFormat, r.ErrorFormat, r.YLevel, optionBits, a.outputMode,
            a.errorFileName, a.errorMessage, a.errorFile, &a.errorLine, &a.errorColumn,
            &a.errorEndColumn, &a.processor, &CompileStatus, &lastMessage);
    }
    result.ErrorFile = BufferText(a.errorFile, sizeof a.errorFile);
    result.ErrorMessage = BufferText(a.errorMessage, sizeof a.errorMessage);
    result.Failure = CompileFailure(r, optionBits, engineResult, result.ErrorMessage, errorFile,
                                    errorFrom, stamps);
    // The engine's rows are this compile's when it wrote the file.
    const bool kept = errorFile.append || NotWrittenReason(stamps[0], false).empty();
    UnmarkOldFiles(stamps);
    bool failureRecorded = false;
    if (!result.Failure.empty())
        failureRecorded = RecordFailure(errorFile, kept, errorFrom, "Error: " + result.Failure);

    if (s.line2.empty()) s.line2 = "Compilation complete.";
    s.animating = false;
    s.line3 = d.summary;
    window.Hide();
    window.SaveCompileWindowPos();

    if (!result.ErrorFile.empty() || !result.Failure.empty()) {
        s.romTop = kTopRomHidden;
        s.ramTop = kTopRamHidden;
        s.errorTop = kTopError;
        s.line7Top = kTopLine7;
        s.aviTop = kTopAviDone;
        if (result.ErrorFile.empty()) {
            s.error1.clear();
            s.error2 = result.Failure;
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

    const bool failed = !result.ErrorFile.empty() || !result.Failure.empty();
    if ((flags & cwTimer) && !((flags & 0xFF) == 0xA0 && failed)) {
        window.StartTimer(static_cast<int64_t>(flags >> 8) * 1000);
        window.ShowModalOnce();
        window.StopTimer();
    }
    return processor;
}

}  // namespace shell
