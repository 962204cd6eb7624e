// The RAM window without a display: the target's data memory as the window
// shows it (the values of the last read, the values before it, which
// addresses the part implements) and the byte cache through which every
// watch evaluation of the IDE reads target memory.
//
// The other debug windows read memory only through ReadMemory, handed to the
// watch library as its TWatchReadMemory callback with this object as the
// context: WatchReadMemory and the RAM window's model are the pair to pass
// to ZUVWATCH_EVALUATE2 and ZUVWATCH_INTERPRET_STACK2. After an evaluation
// they call MergeWatchReads so the table shows what the evaluation fetched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "abi/zuvwatch.h"

namespace platform {
class TIniFile;
}

namespace debugger {

class TDbgFormModel;

class TDebugFormRAMModel {
 public:
    explicit TDebugFormRAMModel(TDbgFormModel& session);

    // ---- the arrays, by address
    enum TByteKind { bkCurrent = 0, bkPrevious = 1, bkValid = 2, bkAccessCount = 3, bkCache = 4 };
    // LastAddress + 1 entries of every array (LastAddress -1: none).
    void SetRamSize(int32_t lastAddress);
    int32_t LastAddress() const { return lastAddress_; }
    // The byte of one array; an address without storage gives one shared
    // zero byte.
    uint8_t* ByteAt(int32_t address, int kind);
    bool RamRead() const { return ramRead_; }

    // ---- the session's calls
    // The implemented addresses from the driver; false (reported) stops the
    // session's start.
    bool Started();
    void Stopped();
    // A halt: reads the whole memory when "Auto Read" is on.
    void RefreshData();
    void LoadSettings(const platform::TIniFile& ini);
    void SaveSettings(platform::TIniFile& ini) const;
    bool AutoRead = true;

    // Reads the whole memory unless it was read since the last run (Force
    // reads anyway). Failures are reported; false then.
    bool ReadAll(bool force);
    // The target ran: the next refresh or evaluation reads fresh values.
    void MarkStale();

    // The watch library's memory reader: Count bytes from Address, served
    // from the cache and fetched in small chunks when not yet read since the
    // last run. False for a range that leaves the memory.
    bool ReadMemory(uint32_t address, uint16_t count, uint8_t** data);
    // The TWatchReadMemory to hand to the watch library, Context = this.
    static bool WatchReadMemory(void* context, uint32_t address, uint16_t count, uint8_t** data);
    static constexpr TWatchReadMemory Reader = &WatchReadMemory;
    // Shows what evaluations read (or wrote) in the cache; true when a cell
    // changed.
    bool MergeWatchReads();

    // ---- the table: row 0 is the heading, column 0 the row address
    int Columns() const { return columns_; }
    // The window's new width: 16 columns above 434 pixels, 8 below 435.
    // True when the column count changed.
    bool Resize(int widthPixels);
    // Rows including the heading.
    int RowCount() const;
    std::string HeadingText(int column) const;
    // The address of a data cell; -1 for the heading row and address column.
    int32_t CellAddress(int row, int column) const;
    // "" for a hidden cell (unimplemented, or past LastAddress).
    std::string CellText(int row, int column) const;
    bool CellVisible(int row, int column) const;
    // Shown red: the last read changed it (or the user did).
    bool CellChanged(int row, int column) const;
    // Only a halted, ready target takes edits.
    bool CanEdit() const;
    // Stores and writes one byte; false when refused or the write failed.
    bool EditCell(int row, int column, uint8_t value);

    // Repaint requests to the window (after reads, merges, edits, resizes).
    std::function<void()> Changed;
    std::function<void(bool busy)> BusyCursor;

 private:
    void Notify() const;
    bool Has(int64_t address) const {
        return address >= 0 && address <= static_cast<int64_t>(lastAddress_);
    }
    std::string DriverText() const;

    TDbgFormModel& session_;
    int32_t lastAddress_ = -1;
    std::vector<uint8_t> current_, previous_, valid_;
    bool ramRead_ = false;
    int columns_ = 8;
    std::vector<uint8_t> cache_, accessCount_;
    uint8_t zero_ = 0;
};

}  // namespace debugger
