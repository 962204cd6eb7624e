// The snapshot writer without a display: a plain-text record of the
// debugger's state (status, watches, breakpoints, memory, source lines,
// Eval, Monitor, Break Log, errors, configuration) written from the
// snapshot dialog's choices to a file, or to a temporary file the printer
// takes. The Debug window answers what the text needs through
// TSnapshotSource; tests give their own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ide/debugger/qeldbgsnap_model.h"

namespace debugger {

// Where the record goes when it is printed: the name the dialog's file
// field shows.
inline constexpr const char* kPrinterSnapshotName = "qel-debug-snapshot.txt";

class TSnapshotSource {
 public:
    virtual ~TSnapshotSource() = default;
    // "hh:mm:ss", the time of day.
    virtual std::string TimeOfDay() = 0;
    virtual std::string ProjectBasePath() = 0;
    // The Debug window's state text.
    virtual std::string StatusText() = 0;
    virtual int32_t Pc() = 0;
    virtual int32_t LastPc() = 0;
    virtual uint8_t W() = 0;
    // A PIC18 part: ROM ranges are byte addresses.
    virtual bool Pic18() = 0;
    // The Watches window's watches, evaluated again: expression and value.
    virtual std::vector<std::pair<std::string, std::string>> Watches() = 0;
    // The Breaks window's entries as its list shows them.
    virtual std::vector<std::string> Breaks() = 0;
    // The RAM window's image from address 0 to its last address, read
    // unless it was since the last halt.
    virtual std::vector<uint8_t> Ram() = 0;
    // The Data EE window's bytes (none: no EEPROM).
    virtual std::vector<uint8_t> Eeprom() = 0;
    // Program words the ROM window holds, and its text of one of them.
    virtual int32_t RomWords() = 0;
    virtual std::string RomText(int32_t word) = 0;
    // The source position of a program address; false when the debug
    // file does not resolve it (fileNo and line as the library left them).
    virtual bool FindLine(uint32_t address, int& fileNo, int& line) = 0;
    virtual std::string SourceLineText(int fileNo, int line) = 0;
    // The Peripherals window's chosen group and its lines, and the Stack
    // window's call chain, both brought up to date first.
    virtual std::vector<std::string> PeripheralLines() = 0;
    virtual std::vector<std::string> StackLines() = 0;
    // The Eval window evaluates its expression again: the expression field
    // and the value field.
    virtual void Evaluate(std::string& expression, std::string& value) = 0;
    virtual std::vector<std::string> MonitorLines() = 0;
    virtual std::vector<std::string> LogLines() = 0;
    // The Debug window's error log; emptied after it was written.
    virtual std::vector<std::string> ErrorLog() = 0;
    virtual void ClearErrorLog() = 0;
    virtual std::string DebuggerName() = 0;
    // The Debug Configure option "Processor".
    virtual std::string Processor() = 0;
    // The "Snapshot" action, off while a snapshot is written.
    virtual void EnableSnapshotAction(bool enable) = 0;
    // A new, empty file of our own for the printer's copy; throws when it
    // cannot be made.
    virtual std::string MakePrintFile() = 0;
    // The Print File dialog for the written record.
    virtual void PrintFile(const std::string& fileName) = 0;
};

// "Unique file": the next name after fileName ("log" -> "log1", "log1" ->
// "log2", "log9" -> "log19"), a three-letter extension kept.
std::string NextSnapshotName(const std::string& fileName);

// Writes a snapshot as dialog's choices ask, updating its counters and its
// file name field. Failures while the file is open end the record with an
// error line; others come up in an error box, and the result is false.
bool WriteSnapshot(TfqeldbgsnapModel& dialog, TSnapshotSource& source);

}  // namespace debugger
