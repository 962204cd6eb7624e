/*
 * Holds the data EEPROM as two byte images of equal length: the latest read and the one before it.
 * They are sized at session start from the device record and filled by ReadAll through the
 * session's driver. The table asks for bytes by row and column counted from 1, which Index maps to
 * (row-1)*Columns + column-1. Resize switches between 8 and 16 columns.
 */
#include "ide/debugger/udebugformdataee_model.h"

#include <algorithm>
#include <cstdio>

#include "common/icdtext.h"
#include "ide/debugger/udbgproxy.h"
#include "platform/inifile.h"

namespace debugger {

namespace {

constexpr size_t kDataEeUnits = 536;  // record byte: the EEPROM in 16-byte units
constexpr int kDataEeWideAbove = 434;

}  // namespace

void TDebugFormDataEEModel::SetSize(int size) {
    // A negative size counts as none. Both images keep the same length because ByteChanged indexes
    // both.
    const auto n = static_cast<size_t>(std::max(size, 0));
    Current.resize(n);
    Previous.resize(n);
}

// Rounded up for a partial last row, plus the heading row: 20 bytes in 8 columns give (20+7)/8 + 1
// = 4.
int TDebugFormDataEEModel::RowLimit() const { return (Size() + Columns - 1) / Columns + 1; }

void TDebugFormDataEEModel::Started() {
    // 16 bytes per unit: a record byte of 16 gives 256 bytes, and 0 gives no EEPROM.
    SetSize(16 * session_.Device.U8(kDataEeUnits));
    std::fill(Current.begin(), Current.end(), 0);
    std::fill(Previous.begin(), Previous.end(), 0);
    EeRead = false;
}

void TDebugFormDataEEModel::RefreshData() {
    if (AutoRead) ReadAll(false);
}

bool TDebugFormDataEEModel::ReadAll(bool force) {
    if (!HasEeprom()) return false;
    // Nothing clears EeRead after a run: the EEPROM is read at the first
    // halt of a session and afterwards only when asked.
    if (!force && EeRead) return true;
    // Read aside: a failed read leaves what the window shows.
    std::vector<uint8_t> read(Current.size());
    TShortString err = {};
    bool ok = false;
    try {
        session_.WithDriver([&](TDbgProxy& p) {
            ok = p.ReadEeprom(1, 0, static_cast<uint16_t>(Size()), read.data(), err, kMaxLen);
        });
    } catch (const TRequestUnloadException&) {
        // A driver unload abandons the read without a report and leaves both images as they were.
        return false;
    }
    if (!ok) {
        session_.ReportError(icd::FromShortString(err));
        return false;
    }
    // Only a successful read shifts the images, so ByteChanged compares each byte with the read
    // before.
    Previous = std::move(Current);
    Current = std::move(read);
    EeRead = true;
    return true;
}

uint8_t TDebugFormDataEEModel::ByteAt(int row, int column) const {
    const int i = Index(row, column);
    // Covers a partial last row: with 20 bytes and 8 columns, row 3 column 5 is index 20 and shows
    // 0.
    return i >= 0 && i < Size() ? Current[static_cast<size_t>(i)] : 0;
}

bool TDebugFormDataEEModel::ByteChanged(int row, int column) const {
    const int i = Index(row, column);
    return i >= 0 && i < Size() &&
           Current[static_cast<size_t>(i)] != Previous[static_cast<size_t>(i)];
}

std::string TDebugFormDataEEModel::AddressText(int row) const {
    char buf[16];
    // The row's first address in hex: row 3 with 16 columns gives 0x20, shown as "20"; from 256 on
    // it has three digits.
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>((row - 1) * Columns));
    return buf;
}

bool TDebugFormDataEEModel::CanEdit() const { return HasEeprom() && session_.State() == dsReady; }

void TDebugFormDataEEModel::DoneEdit(int row, int column, uint8_t value) {
    const int i = Index(row, column);
    if (!CanEdit() || i < 0 || i >= Size()) return;
    // Stored before the write so the table shows the new byte. Previous is untouched, so the byte
    // turns red when it differs from the read before.
    Current[static_cast<size_t>(i)] = value;
    TShortString err = {};
    bool ok = false;
    try {
        session_.WithDriver([&](TDbgProxy& p) {
            ok = p.WriteEeprom(1, static_cast<uint16_t>(i), 1, &Current[static_cast<size_t>(i)],
                               err, kMaxLen);
        });
    } catch (const TRequestUnloadException&) {
        return;
    }
    if (!ok) session_.ReportError(icd::FromShortString(err));
}

bool TDebugFormDataEEModel::Resize(int width) {
    // 434 pixels is the turning point: at 435 and wider there are 16 columns, at 434 and narrower
    // 8.
    if (Columns == 8 && width > kDataEeWideAbove) {
        Columns = 16;
        return true;
    }
    if (Columns == 16 && width <= kDataEeWideAbove) {
        Columns = 8;
        return true;
    }
    return false;
}

void TDebugFormDataEEModel::LoadSettings(const platform::TIniFile& ini) {
    AutoRead = ini.ReadBool("debugeedata", "autoread", true);
}

void TDebugFormDataEEModel::SaveSettings(platform::TIniFile& ini) const {
    ini.WriteBool("debugeedata", "autoread", AutoRead);
}

}  // namespace debugger
