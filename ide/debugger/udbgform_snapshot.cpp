#include "ide/debugger/udbgform_snapshot.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "common/qeldbgsup_disasm.h"
#include "platform/ui.h"

namespace debugger {

namespace {

using qeldbgsup::HexDigits;

std::string Hex(int64_t value, int digits) {
    return HexDigits(static_cast<uint32_t>(value), digits);
}

// The snapshot file: what goes wrong on the way is kept and told, after
// the file's name, once the file is closed.
class TSnapshotFile {
 public:
    TSnapshotFile(const std::string& name, bool append) : name_(name), file_(name) {
        if (const std::string why = file_.Open(append); !why.empty())
            throw std::runtime_error(name + ": " + why);
    }

    void Text(const std::string& text) { file_.Write(text); }
    void Line(const std::string& text = {}) {
        Text(text);
        Text("\n");
    }
    // Empty when everything reached the disk, else why not.
    std::string Close() {
        const std::string why = file_.Close();
        return why.empty() ? why : name_ + ": " + why;
    }

 private:
    std::string name_;
    TSnapshotFileWriter file_;
};

void Heading(TSnapshotFile& out, const char* title) {
    out.Line();
    out.Line(std::string("   ") + title);
}

// 16 bytes a line, each line led by its label and address; one more line
// end after the last byte.
void ByteLines(TSnapshotFile& out, const std::vector<uint8_t>& bytes, int32_t start, int32_t end,
               const std::string& label, int addressDigits) {
    for (int32_t a = start; a <= end; ++a) {
        if ((a - start) % 16 == 0) out.Text(label + Hex(a, addressDigits) + ": ");
        out.Text(Hex(bytes[static_cast<size_t>(a)], 2) + " ");
        if ((a - start) % 16 == 15) out.Line();
    }
    out.Line();
}

// Program words from first to last (cut to the ROM window's words), the
// program counter's word marked.
void RomLines(TSnapshotFile& out, TSnapshotSource& source, int32_t first, int32_t last,
              bool pic18) {
    const int32_t divisor = pic18 ? 2 : 1;
    const int32_t pcWord = source.Pc() / divisor;
    first = std::max(first / divisor, 0);
    last = std::min(last / divisor, source.RomWords() - 1);
    for (int32_t word = first; word <= last; ++word)
        out.Line("   " + source.RomText(word) + (word == pcWord ? "    <<<<<<" : ""));
}

void SourceLine(TSnapshotFile& out, TSnapshotSource& source, int32_t address, const char* label) {
    int fileNo = 0, line = 0;
    const std::string text =
        source.FindLine(static_cast<uint32_t>(address), fileNo, line)
            ? source.SourceLineText(fileNo, line)
            : "Error getting the source line. Cannot resolve the address at: " +
                  std::to_string(address);
    out.Line(std::string("   ") + label + "  (" + std::to_string(fileNo) + "," +
             std::to_string(line) + ")  " + text);
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

void WriteSections(TSnapshotFile& out, TfqeldbgsnapModel& dialog, TSnapshotSource& source) {
    const TSnapshotChoices& c = dialog.Choices;
    out.Line();
    if (c.Status) {
        out.Line(source.TimeOfDay() + "  " + source.ProjectBasePath() + "   " +
                 source.StatusText());
        out.Line("   PC=" + Hex(source.Pc(), 4) + ",  W=" + Hex(source.W(), 2));
    }
    if (c.Watches) {
        Heading(out, "Watches:");
        for (const auto& [expression, value] : source.Watches())
            out.Line("      " + expression + "  =>  " + value);
        out.Line();
    }
    if (c.Breaks) {
        Heading(out, "Breaks:");
        for (const std::string& entry : source.Breaks()) out.Line("   Break set at " + entry);
        out.Line();
    }
    if (c.Ram) {
        Heading(out, "Ram Data:");
        const std::vector<uint8_t> ram = source.Ram();
        const int32_t end = std::min<int32_t>(c.RamEnd, static_cast<int32_t>(ram.size()) - 1);
        ByteLines(out, ram, c.RamStart, end, "   RAM  ", 3);
        out.Line();
    }
    if (c.Eeprom) {
        Heading(out, "Eeprom Data:");
        const std::vector<uint8_t> eeprom = source.Eeprom();
        if (!eeprom.empty()) {
            ByteLines(out, eeprom, 0, static_cast<int32_t>(eeprom.size()) - 1, "   Data EEPROM  ",
                      2);
            out.Line();
        }
    }
    const bool pic18 = (c.RomPc || c.RomPcPm6 || c.RomRange) && source.Pic18();
    if (c.RomPc) {
        Heading(out, "Rom Data:");
        RomLines(out, source, source.Pc(), source.Pc(), pic18);
        out.Line();
    }
    if (c.RomPcPm6) {
        Heading(out, "Rom Data:");
        RomLines(out, source, source.Pc() - 6, source.Pc() + 6, pic18);
        out.Line();
    }
    if (c.RomRange) {
        Heading(out, "Rom Data:");
        RomLines(out, source, c.RomStart, c.RomEnd, pic18);
        out.Line();
    }
    if (c.LastC) {
        Heading(out, "Next C line:");
        SourceLine(out, source, source.LastPc(), "Last => ");
        out.Line();
    }
    if (c.NextC) {
        Heading(out, "Next C line:");
        SourceLine(out, source, source.Pc(), "Next => ");
        out.Line();
    }
    if (c.Perifs) {
        Heading(out, "Peripherals:");
        for (const std::string& line : source.PeripheralLines()) out.Line("   " + line);
        out.Line();
    }
    if (c.Stack) {
        Heading(out, "Stack:");
        for (const std::string& line : source.StackLines()) out.Line("   " + line);
        out.Line();
    }
    if (c.Eval) {
        Heading(out, "Evaluate Expressions:");
        std::string expression, value;
        source.Evaluate(expression, value);
        if (Trimmed(expression).empty())
            out.Line("   Expression field is empty.");
        else
            out.Line("   " + expression + "  =>  " + value);
        out.Line();
    }
    const auto monitor = [&](bool all) {
        Heading(out, "Monitor Data:");
        const std::vector<std::string> lines = source.MonitorLines();
        // Lines count from 1; the counter holds the last one written.
        const size_t from = all ? 0 : dialog.MonitorLinesWritten;
        for (size_t i = from; i < lines.size(); ++i) out.Line("   Monitor:  " + lines[i]);
        dialog.MonitorLinesWritten = static_cast<uint16_t>(lines.size());
        out.Line();
    };
    if (c.MonitorAll) monitor(true);
    if (c.MonitorNew) monitor(false);
    const auto log = [&](bool all) {
        Heading(out, "Log Data:");
        const std::vector<std::string> lines = source.LogLines();
        const size_t from =
            all || dialog.LogLinesWritten < 0 ? 0 : static_cast<size_t>(dialog.LogLinesWritten) + 1;
        for (size_t i = from; i < lines.size(); ++i) out.Line("   Log:  " + lines[i]);
        dialog.LogLinesWritten = static_cast<int16_t>(static_cast<int>(lines.size()) - 1);
        out.Line();
    };
    if (c.LogAll) log(true);
    if (c.LogNew) log(false);
    if (c.Errors) {
        Heading(out, "Errors:");
        for (const std::string& line : source.ErrorLog()) out.Line("   Error log: " + line);
        source.ClearErrorLog();
        out.Line();
    }
    if (c.Config) {
        Heading(out, "Configuration:");
        out.Line("   Debugger: " + source.DebuggerName() + "    " + source.Processor());
        out.Line();
    }
}

// False, for the caller: the snapshot was not made.
bool ShowFailure(const std::string& message) {
    platform::ui::Ui().MessageBox("Error while doing the snapshot. " + message, "",
                                  platform::ui::TBoxKind::Error);
    return false;
}

// Turns the action on again however the writing ends.
struct TActionOff {
    explicit TActionOff(TSnapshotSource& s) : source(s) { source.EnableSnapshotAction(false); }
    ~TActionOff() { source.EnableSnapshotAction(true); }
    TActionOff(const TActionOff&) = delete;
    TActionOff& operator=(const TActionOff&) = delete;
    TSnapshotSource& source;
};

}  // namespace

std::string NextSnapshotName(const std::string& fileName) {
    std::string name = fileName, ext;
    if (name.size() >= 4 && name[name.size() - 4] == '.') {
        ext = name.substr(name.size() - 4);
        name.resize(name.size() - 4);
    }
    // From the end: a 9 stays and the digit before it is looked at; the
    // first digit below 9 goes up by one, and the first non-digit (or the
    // start of the name) gets a "1" after it.
    size_t changed = name.size();
    while (true) {
        if (changed == 0) {
            name.insert(0, "1");
            break;
        }
        const char ch = name[changed - 1];
        if (ch >= '0' && ch <= '8') {
            name[changed - 1] = static_cast<char>(ch + 1);
            --changed;
            break;
        }
        if (ch != '9') {
            name.insert(changed, "1");
            break;
        }
        --changed;
    }
    name += ext;
    constexpr size_t kKeptAfterChange = 99;
    if (name.size() > changed + 1 + kKeptAfterChange) name.resize(changed + 1 + kKeptAfterChange);
    return name;
}

bool WriteSnapshot(TfqeldbgsnapModel& dialog, TSnapshotSource& source) {
    TActionOff off(source);
    TSnapshotChoices& c = dialog.Choices;
    std::string target;
    try {
        switch (c.Where) {
            case swPrinter:
                c.FileName = kPrinterSnapshotName;
                // The printer's copy is a file of our own, gone after printing.
                target = source.MakePrintFile();
                break;
            case swUnique: {
                std::error_code ec;
                while (std::filesystem::exists(dialog.FilePath(), ec))
                    c.FileName = NextSnapshotName(c.FileName);
                target = dialog.FilePath();
                break;
            }
            default:
                target = dialog.FilePath();
                break;
        }
    } catch (const std::exception& e) {
        return ShowFailure(e.what());
    }
    const bool append = c.Where == swAppend;
    std::string closeError;
    try {
        TSnapshotFile out(target, append);
        try {
            WriteSections(out, dialog, source);
        } catch (const std::exception& e) {
            out.Line(std::string("**** ERROR while doing the snapshot: ") + e.what());
        } catch (...) {
            out.Line("**** ERROR while doing the snapshot: unknown error");
        }
        closeError = out.Close();
    } catch (const std::exception& e) {
        closeError = e.what();
    }
    bool made = closeError.empty() || ShowFailure(closeError);
    if (made && c.Where == swPrinter) {
        try {
            source.PrintFile(target);
        } catch (const std::exception& e) {
            made = ShowFailure(e.what());
        }
    }
    if (c.Where == swPrinter) {
        std::error_code ec;
        std::filesystem::remove(target, ec);
    }
    return made;
}

}  // namespace debugger
