// The Data EE window without its controls: the target's data EEPROM as
// rows of 8 or 16 bytes, read once per session (and again on "Refresh"),
// bytes that changed with the last read marked, and one byte at a time
// written back to the target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/debugger/udbgform_model.h"

namespace platform {
class TIniFile;
}

namespace debugger {

class TDebugFormDataEEModel {
 public:
    explicit TDebugFormDataEEModel(TDbgFormModel& session) : session_(session) {}

    std::vector<uint8_t> Current;   // last read (and edited)
    std::vector<uint8_t> Previous;  // before the last read
    int Columns = 8;
    bool EeRead = false;
    bool AutoRead = true;

    // Size 0 or less: no EEPROM ("The device does not support EE data").
    void SetSize(int size);
    int Size() const { return static_cast<int>(Current.size()); }
    bool HasEeprom() const { return Size() > 0; }
    // Table rows, the heading row included.
    int RowLimit() const;

    // A session starts: the size from the device record (16 bytes a unit),
    // both images zeroed, nothing read yet.
    void Started();
    // At a halt: reads once per session with "Auto Read".
    void RefreshData();
    // Reads the whole EEPROM unless it was read this session (force: anyway);
    // false without an EEPROM or when the driver failed (reported).
    bool ReadAll(bool force);

    // Row r (from 1) and column c (from 1); past the end: 0.
    uint8_t ByteAt(int row, int column) const;
    bool ByteChanged(int row, int column) const;
    // Column 0: the row's first address, at least two hex digits.
    std::string AddressText(int row) const;
    // Only with an EEPROM and while the target is halted and ready.
    bool CanEdit() const;
    // Stores the byte and writes it to the target (a failure is reported).
    void DoneEdit(int row, int column, uint8_t value);
    // 16 columns when wider than 434 pixels, 8 when narrower than 435;
    // true when the count changed.
    bool Resize(int width);

    void LoadSettings(const platform::TIniFile& ini);
    void SaveSettings(platform::TIniFile& ini) const;

 private:
    int Index(int row, int column) const { return (row - 1) * Columns + (column - 1); }
    TDbgFormModel& session_;
};

}  // namespace debugger
