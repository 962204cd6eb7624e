// Profile (ini) files with the rules the settings files were always written
// under: sections and keys compare without case, the file keeps its order and
// comments, values are taken as they stand (no escaping), a missing file or
// key reads as the default, and a write creates file, section and key.
//
// The file is read once and kept in memory; every read first looks at the
// file's size and times (and its identity, as a write through a temporary
// file makes a new one) and reads it again when they changed, so another
// program's change is seen. A file changed within the grain of the file
// system's clock is compared by content until its time lies safely behind.
// A file larger than kMaxFileBytes, or a path that is no regular file (a
// folder, a named pipe, a device), is refused before it is read: every read
// and write then throws EFileTooLarge or ENotAFile and the file stays as it
// is. A write never makes the file larger than kMaxFileBytes: it throws
// EIniFileError naming the size and the limit and leaves the file whole.
// An instance serves one thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/atomicfile.h"

namespace platform {

// A write of the file that failed: the text names the file, Reason() says
// why ("Permission denied", "the file is read-only").
class EIniFileError : public EFileWriteError {
 public:
    using EFileWriteError::EFileWriteError;
    explicit EIniFileError(const EFileWriteError& e) : EFileWriteError(e) {}
};

class TIniFile {
 public:
    // No settings or project file the system writes comes near 1 MiB; four
    // leave a hand-edited one room.
    static constexpr uint64_t kMaxFileBytes = 4u << 20;
    static constexpr const char* kFileKind = "a settings or project file";

    explicit TIniFile(std::filesystem::path path);

    const std::filesystem::path& FileName() const { return path_; }
    // How often the file's content was taken into memory.
    int Reads() const { return reads_; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    long ReadInteger(std::string_view section, std::string_view key, long def) const;
    // A number as the control that sets it offers it: one outside
    // [min, max], like one that is missing or no number, reads as def. A
    // hand-edited file may hold any number; clamping one far out to the
    // nearest end would only make another wrong setting of it.
    long ReadInteger(std::string_view section, std::string_view key, long def, long min,
                     long max) const;
    double ReadFloat(std::string_view section, std::string_view key, double def, double min,
                     double max) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Each write goes to disk at once, unless an update is open; the file is
    // replaced through a temporary file, so a failed write leaves the old
    // file whole.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, long value);
    // The shortest text that reads back as value, with a point whatever the
    // locale.
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    // Keys of a section in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // "key=value" pairs of a section in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(
        std::string_view section) const;

    void DeleteKey(std::string_view section, std::string_view key);
    void EraseSection(std::string_view section);

    // The numbers of a list kept as keys "<prefix><n>", n from first on, that
    // the file says is count entries long. Each entry takes a line of the
    // section, so a count beyond its keys is damage: then only the numbers
    // whose keys are there come, in order, and no count costs more than the
    // section's size. A count within bounds gives every number, as the lists
    // were always read.
    std::vector<long> ListNumbers(std::string_view section, long count,
                                  std::string_view prefix = "", long first = 1) const;

    // A burst of writes (a window layout, a project, a profile) goes to disk
    // once: from BeginUpdate the writes change only the memory, and the
    // EndUpdate that closes the outermost BeginUpdate writes the file in one
    // step, throwing EIniFileError when it cannot. Should another program
    // have changed the file meanwhile, its change is kept and the gathered
    // writes are made over it. Writes still open when the instance goes are
    // dropped: a save cut short by an error leaves the file as it was.
    void BeginUpdate();
    void EndUpdate();
    // The text the file holds with the writes made so far, as a write would
    // put it on disk: the open update's too, for a caller that writes it
    // together with other files.
    std::string PendingText() const;

 private:
    struct Line {
        std::string text;     // the line as stored, without its line end
        std::string section;  // for a section header: its name
        std::string key;      // for a key line: its key (trimmed)
        std::string value;    // for a key line: its value (trimmed)
        enum Kind { kOther, kSection, kKey } kind = kOther;
    };
    // A section header and the lines up to the next; the first holds the
    // lines ahead of every header and has no header line.
    struct Section {
        Line header;
        std::vector<Line> lines;
        std::unordered_map<std::string, size_t> keys;  // folded key -> its first line
        size_t end = 0;  // after the last key line: where a new key goes
    };
    struct Edit {
        enum Kind { kWrite, kDeleteKey, kEraseSection } kind;
        std::string section, key, value;
    };
    // What tells a changed file from the one in memory.
    struct Stamp {
        bool exists = false;
        mode_t mode = 0;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modified = 0, changed = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };

    static Line Parse(const std::string& text);
    static Stamp StampOf(const std::filesystem::path& path);
    // Brings the memory up to the file on disk.
    void Fresh() const;
    bool DiskDiffers(Stamp& now) const;
    void Build(std::string_view text) const;
    void IndexSections() const;
    static void IndexKeys(Section& section);
    std::string Text() const;
    const Section* Find(std::string_view section) const;
    // Changes the memory; false when nothing changed and nothing needs saving.
    bool Apply(const Edit& edit);
    void ApplyToText(const Edit& edit);
    void Make(Edit edit);
    void Save();

    std::filesystem::path path_;
    mutable std::vector<Section> sections_;
    mutable std::unordered_map<std::string, size_t> index_;  // folded name -> first section
    mutable std::string text_;                               // the file as last read or written
    mutable Stamp stamp_;
    mutable int64_t verifiedAt_ = 0;  // when memory and disk were last seen alike
    mutable bool loaded_ = false;
    mutable int reads_ = 0;
    int updates_ = 0;
    std::vector<Edit> pending_;  // the writes of the open update, in order
    bool dirty_ = false;         // one of them changed the memory
};

// Parses an integer the way the settings code always has: optional sign,
// decimal, "$" or "0x" hexadecimal. Returns false when the text is no number.
bool ParseInteger(std::string_view text, long& value);

// Parses a decimal number with an optional sign, fraction and exponent, with
// a point whatever the locale. Returns false for any other text, "nan" and
// "inf" among them, and for a number beyond a double's range.
bool ParseFloat(std::string_view text, double& value);

// Case-insensitive comparison for names that are not paths.
bool SameText(std::string_view a, std::string_view b);

}  // namespace platform
