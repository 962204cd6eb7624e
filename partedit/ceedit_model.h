// The one edit model behind both device editors: the Edit Device form
// (8-bit families and every device the 24-bit form does not take) and the
// Edit 24 bit Device form. It holds the record as read and a working copy
// that the property sheet, the fuse table, the RAM map, the bank flags, the
// port fields and the check lists edit, and writes the record back where
// it is, as long as no other program has changed it since it was read.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/devicerecord.h"
#include "partedit/cegrid_model.h"

namespace partedit {

// A device, fuse or ICD name in upper case, as the database keeps it.
std::string UpperName(std::string s);

enum class TEditorKind { Device, Dsp };

// Opcode radios of the Edit Device form, in their order.
enum TOpcode {
    opNone = -1,
    op12Bit = 0,
    op14Bit = 1,
    opThird = 2,
    opPic18 = 3,
    opDsPic = 4,
    opSx = 5
};

enum class TRamCellColour { Normal, Red, Yellow };

struct TFuseRow {
    std::string name;  // as typed; stored upper-case through the fuse name table
    int cw = 0;        // configuration word number
};

class TDeviceEditModel {
 public:
    static constexpr int kPorts = 10;
    static constexpr const char* kPortLetters = "ABCDEFGHJK";
    static constexpr int kInterrupts = 63;
    static constexpr int kErrata = 32;
    static constexpr int kRamMapBytes = 512;
    static constexpr int kBanks = 16;
    static constexpr size_t kFuseNameLength = 15;

    explicit TDeviceEditModel(TEditorKind kind) : kind_(kind) {}

    // The "ICD" list: entry k names ICD style k ("none" for 0).
    void SetIcdStyleNames(std::vector<std::string> names) { icdNames_ = std::move(names); }

    // Reads the record named name. False, with a message and nothing else
    // changed, when the database has no such record.
    bool Load(const std::string& name);
    // Writes the working copy over the record read, Changed set to now when
    // any byte differs. False, with the error shown and the edits kept, when
    // the database could not be written or another program changed or
    // removed the record meanwhile; the file then stays as it was.
    bool Save(double now);

    TEditorKind Kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    const pc_chipr::TDeviceRecord& Read() const { return read_; }
    const pc_chipr::TDeviceRecord& Working() const { return work_; }
    cegrid::TInspectorGrid& Grid() { return grid_; }

    // Opcode radios (Edit Device only): the one checked and the third's caption.
    int Opcode() const { return opcode_; }
    void SetOpcode(int op) { opcode_ = op; }
    const std::string& ThirdCaption() const { return thirdCaption_; }
    // The bank flags stand where the RAM map stood while "PIC18" is checked.
    bool ShowsBanks() const { return opcode_ == opPic18; }
    bool ShowsRamMap() const { return kind_ == TEditorKind::Device; }
    std::string RamNote() const;

    // Fuse table rows 1..FuseRows().
    int FuseRows() const { return fuseRows_; }
    TFuseRow& Fuse(int entry) { return fuses_.at(size_t(entry) - 1); }
    uint16_t FuseMask(int entry) const { return work_.RawFuseMask(entry); }
    uint16_t FuseValue(int entry) const { return work_.RawFuseValue(entry); }
    void SetFuseMask(int entry, uint16_t mask);
    void SetFuseValue(int entry, uint16_t value);

    // RAM map, addresses 0..511, as shown (the complement of what is stored).
    uint8_t RamByte(int address) const { return work_.U8(size_t(address)); }
    void SetRamByte(int address, uint8_t v) { work_.SetU8(size_t(address), v); }
    TRamCellColour RamCellColour(int address) const;
    bool Bank(int bank) const { return banks_.at(size_t(bank)); }
    void SetBank(int bank, bool on) { banks_.at(size_t(bank)) = on; }

    // Port fields A..H, J, K: 8-bit masks, 16-bit in the 24-bit form.
    int PortBits() const { return kind_ == TEditorKind::Dsp ? 16 : 8; }
    uint16_t Port(int i) const { return ports_.at(size_t(i)); }
    void SetPort(int i, uint16_t mask) { ports_.at(size_t(i)) = mask; }

    bool Obsolete() const { return obsolete_; }
    void SetObsolete(bool on) { obsolete_ = on; }
    bool Erratum(int k) const { return errata_.at(size_t(k)); }
    void SetErratum(int k, bool on) { errata_.at(size_t(k)) = on; }
    const std::string& InterruptName(int k) const { return interruptNames_.at(size_t(k)); }
    bool Interrupt(int k) const { return interrupts_.at(size_t(k)); }
    void SetInterrupt(int k, bool on) { interrupts_.at(size_t(k)) = on; }

    // "dd-MMM-yy hh:mm" of the last change; the creation date is shown only
    // in the maintainers' own environment, which a user's machine is not.
    std::string ChangedText() const;
    std::string CreatedText() const { return {}; }

 private:
    void FillGrid();
    void StoreGrid();
    bool WideFuses() const;  // fuse rows 51..130 and per-entry config words

    TEditorKind kind_;
    std::vector<std::string> icdNames_{"none"};
    std::string name_;
    uint32_t position_ = 0;
    // The record as the file holds it: what a save expects to replace.
    pc_chipr::TDeviceRecord onDisk_;
    pc_chipr::TDeviceRecord read_, work_;
    pc_chipr::TDeviceFamily family_ = pc_chipr::TDeviceFamily::Pic12Bit;
    cegrid::TInspectorGrid grid_;
    int opcode_ = opNone;
    std::string thirdCaption_ = "PIC17";
    int fuseRows_ = 50;
    std::array<TFuseRow, pc_chipr::kMaxFuseEntries> fuses_;
    std::array<bool, kBanks> banks_{};
    std::array<uint16_t, kPorts> ports_{};
    bool obsolete_ = false;
    std::array<bool, kErrata> errata_{};
    std::array<std::string, kInterrupts> interruptNames_;
    std::array<bool, kInterrupts> interrupts_{};
};

// "Data Sheet PDF" (shown with ".pdf") at the top level and the group
// "Package" with "DIP Pins" and "Pinout", the group left open; and their
// values stored back ("?" for an empty pinout).
void AddSheetAndPackage(cegrid::TInspectorGrid& grid, const pc_chipr::TDeviceRecord& rec);
void StoreSheetAndPackage(const cegrid::TInspectorGrid& grid, pc_chipr::TDeviceRecord& rec);

// Reads name's record for an edit form: a database that cannot be read, a
// name it lacks or a record whose second block is missing is said in a box
// captioned title, and the result is false. pc_chipr::LastPosition() is the
// record's place after a true result.
bool ReadRecordToEdit(const std::string& name, pc_chipr::TDeviceRecord& rec, const char* title);
// What is said of a record whose second block is missing.
std::string DamagedRecordText(const std::string& name);

// Days since 30 December 1899, the fraction the time of day, as the record
// keeps dates; and its text "dd-MMM-yy hh:mm".
double NowAsDateTime();
// The same of a moment, in local time.
double DateTimeOf(std::time_t t);
std::string DateTimeText(double dateTime);

}  // namespace partedit
