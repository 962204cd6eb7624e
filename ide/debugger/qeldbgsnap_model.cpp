#include "ide/debugger/qeldbgsnap_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/pc_dirs.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/fileowner.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace debugger {

namespace {

constexpr const char* kSection = "snapshot";

// The Boolean keys in the order they are written, with their choices.
struct TBoolKey {
    const char* key;
    bool TSnapshotChoices::*field;
};
constexpr TBoolKey kBoolKeys[] = {
    {"status", &TSnapshotChoices::Status},
    {"watches", &TSnapshotChoices::Watches},
    {"breaks", &TSnapshotChoices::Breaks},
    {"ram", &TSnapshotChoices::Ram},
    {"eeprom", &TSnapshotChoices::Eeprom},
    {"rompc", &TSnapshotChoices::RomPc},
    {"rompcpm6", &TSnapshotChoices::RomPcPm6},
    {"romrange", &TSnapshotChoices::RomRange},
    {"perifs", &TSnapshotChoices::Perifs},
    {"stack", &TSnapshotChoices::Stack},
    {"eval", &TSnapshotChoices::Eval},
    {"monitorall", &TSnapshotChoices::MonitorAll},
    {"monitornew", &TSnapshotChoices::MonitorNew},
    {"logall", &TSnapshotChoices::LogAll},
    {"lognew", &TSnapshotChoices::LogNew},
    {"errors", &TSnapshotChoices::Errors},
    {"config", &TSnapshotChoices::Config},
    {"whenbreak", &TSnapshotChoices::WhenBreak},
    {"whenstep", &TSnapshotChoices::WhenStep},
    {"lastc", &TSnapshotChoices::LastC},
    {"nextc", &TSnapshotChoices::NextC},
};

struct TRangeKey {
    const char* key;
    uint16_t TSnapshotChoices::*field;
    long def;
};
constexpr TRangeKey kRangeKeys[] = {
    {"romstart", &TSnapshotChoices::RomStart, 0},
    {"romend", &TSnapshotChoices::RomEnd, 8191},
    {"ramstart", &TSnapshotChoices::RamStart, 0},
    {"ramend", &TSnapshotChoices::RamEnd, 255},
};

// A snapshot line is far shorter; a file with no line break is not read
// beyond this.
constexpr size_t kFirstLineBytes = 64u << 10;

// The line end of a text file's first line: CR LF or LF (also for a file
// without one).
std::string FirstLineEnd(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    std::string head(kFirstLineBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    const size_t lf = head.find('\n');
    if (lf != std::string::npos && lf > 0 && head[lf - 1] == '\r') return "\r\n";
    return "\n";
}

// Text queued for the snapshot file is written in pieces of this size.
constexpr size_t kWriteChunk = 64u << 10;

}  // namespace

// A file made anew that was never closed is not written: it would be cut
// short where the old one stood.
TSnapshotFileWriter::~TSnapshotFileWriter() {
    if (appending_) Close();
}

std::string TSnapshotFileWriter::Open(bool append) {
    platform::CheckIsFile(file_);
    if (!append) {
        // Made anew through a temporary file when it closes, so a write that
        // fails (a full disk) leaves the old snapshot whole.
        if (std::string why = platform::FileWriteRefusal(file_); !why.empty()) return why;
        replace_ = true;
        return {};
    }
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
        return "the file is read-only";
    if (std::string why = append_.Open(file_); !why.empty()) return why;
    appending_ = true;
    return {};
}

void TSnapshotFileWriter::Write(std::string_view text) {
    pending_ += text;
    if (!replace_ && pending_.size() >= kWriteChunk) Flush();
}

void TSnapshotFileWriter::Flush() {
    append_.Write(pending_);
    pending_.clear();
}

std::string TSnapshotFileWriter::Close() {
    if (replace_) {
        replace_ = false;
        try {
            platform::WriteFileAtomically(file_, pending_);
        } catch (const platform::EFileWriteError& e) {
            pending_.clear();
            return e.Reason();
        }
        pending_.clear();
        return {};
    }
    if (!appending_) return {};
    Flush();
    appending_ = false;
    return append_.Close();
}

TfqeldbgsnapModel::TfqeldbgsnapModel()
    : ProfilesDir([] { return pc_dirs::DebuggerProfilesDir(); }) {}

void TfqeldbgsnapModel::ResetCounters() {
    // The Monitor is cleared at every start, so its first line is yet to
    // be written.
    MonitorLinesWritten = 0;
    LogLinesWritten = -1;
}

void TfqeldbgsnapModel::ReadProfile(const std::string& fileName) {
    const platform::TIniFile ini(fileName);
    for (const auto& k : kBoolKeys) Choices.*k.field = ini.ReadBool(kSection, k.key, false);
    // The fields hold four hexadecimal digits: a larger number is no address
    // of theirs.
    for (const auto& k : kRangeKeys)
        Choices.*k.field =
            static_cast<uint16_t>(ini.ReadInteger(kSection, k.key, k.def, 0, 0xFFFF));
    const long where = ini.ReadInteger(kSection, "where", 0);
    Choices.Where = where >= swPrinter && where <= swOverwrite ? static_cast<int>(where) : 0;
    Choices.FileName = ini.ReadString(kSection, "filename", "debuglog.txt");
}

void TfqeldbgsnapModel::WriteProfile(const std::string& fileName) const {
    platform::TIniFile ini(fileName);
    ini.BeginUpdate();
    for (const auto& k : kBoolKeys) ini.WriteBool(kSection, k.key, Choices.*k.field);
    for (const auto& k : kRangeKeys) ini.WriteInteger(kSection, k.key, Choices.*k.field);
    ini.WriteInteger(kSection, "where", Choices.Where);
    ini.WriteString(kSection, "filename", Choices.FileName);
    ini.EndUpdate();
}

std::string TfqeldbgsnapModel::FilePath() const {
    const std::filesystem::path name(Choices.FileName);
    if (name.is_absolute()) return Choices.FileName;
    const std::string folder = Folder ? Folder() : std::string();
    return ((folder.empty() ? platform::UserStateDir() : std::filesystem::path(folder)) / name)
        .string();
}

std::vector<std::string> TfqeldbgsnapModel::ListProfiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(ProfilesDir(), ec)) {
        const auto& path = entry.path();
        if (entry.is_regular_file(ec) && platform::SameText(path.extension().string(), ".sna"))
            names.push_back(path.filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

void TfqeldbgsnapModel::AppendComment(const std::vector<std::string>& lines) const {
    const std::string file = FilePath();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        // A folder or a named pipe is there, but no file to append to.
        platform::CheckIsFile(file);
        throw std::runtime_error("File not found: " + file);
    }
    // The comment ends its lines as the file does (the snapshots are
    // written with LF), so one file holds one kind of line end.
    const std::string eol = FirstLineEnd(file);
    std::string text = eol + "Comments:" + eol;
    for (const auto& line : lines) text += "     " + line + eol;
    TSnapshotFileWriter out(file);
    std::string why = out.Open(true);
    if (why.empty()) {
        out.Write(text);
        why = out.Close();
    }
    if (!why.empty()) throw std::runtime_error("I/O error writing " + file + ": " + why);
}

}  // namespace debugger
