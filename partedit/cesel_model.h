// The device selection tool's rules without a window: the filters, the walk
// over the device database that lists the devices passing them, and each
// row's texts. The form (cesel.h) shows the rows and feeds its controls in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace partedit {

// The "I/O Pins" radios, in their order.
enum TIoPins { ioAny, io1To7, io8To14, io15To23, io24To34, io35Up };

struct TSelectionFilters {
    // "Family": Brisa 12 Bit, Calvo 14 Bit, Ferix PIC18, Klym dsPIC, Nimbo.
    bool brisa = true, calvo = true, ferix = true, klym = false, nimbo = false;
    int ioPins = ioAny;
    uint32_t minRam = 0, minRom = 0;
    // "Features"
    bool uart = false, eeprom = false, adc = false, spi = false, flash = false, icdDebug = false,
         usb = false;
    bool skipRevisions = true, skipObsolete = true;
};

struct TSelectionRow {
    // Name, family, I/O pins, ROM, RAM, features, as the table shows them.
    std::array<std::string, 6> texts;
    // The record the row was made from: its name can have lost a revision
    // letter.
    std::string record;
};

class TSelectionModel {
 public:
    static constexpr int kColumns = 6;
    static const std::array<const char*, kColumns> kHeadings;
    static const std::array<int, kColumns> kWidths;

    TSelectionFilters& Filters() { return filters_; }

    // Walks the database chosen with pc_chipr::SetDeviceDb and lists every
    // device that passes the filters, in file order. A missing or damaged
    // file lists nothing.
    void Rebuild();

    int Count() const { return int(rows_.size()); }
    const std::vector<TSelectionRow>& Rows() const { return rows_; }
    // Row r (1..Count) of the table; row 0 and rows past the end show nothing.
    std::string CellText(int row, int column) const;
    // The record behind table row r; empty when there is none.
    std::string RecordOfRow(int row) const;
    // The label under the filters: "n Selected".
    std::string SelectedText() const { return std::to_string(Count()) + " Selected"; }

 private:
    bool Passes(const pc_chipr::TDeviceRecord& rec) const;

    TSelectionFilters filters_;
    std::vector<TSelectionRow> rows_;
};

// The number of pins on ports A..H, J and K.
int IoPinCount(const pc_chipr::TDeviceRecord& rec);
// RAM in bytes for the selection: PIC18 counts 256 bytes a present bank,
// the others the usable bytes of the RAM map.
uint32_t SelectionRam(const pc_chipr::TDeviceRecord& rec);
// The summary of a device's peripherals in the "Features" column.
std::string FeaturesText(const pc_chipr::TDeviceRecord& rec);

}  // namespace partedit
