#include "ide/debugger/udebugformram_model.h"

#include <algorithm>
#include <cstdio>

#include "common/icdtext.h"
#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udbgproxy.h"
#include "platform/inifile.h"

namespace debugger {

namespace {

// An evaluation fetches at most this many bytes past the one it asks for.
constexpr int64_t kChunkExtra = 16;
constexpr int kWideColumns = 16, kNarrowColumns = 8;
// 16 columns only when the window is wider than this; 8 again below it + 1.
constexpr int kWideAbove = 434, kNarrowBelow = 435;

}  // namespace

TDebugFormRAMModel::TDebugFormRAMModel(TDbgFormModel& session) : session_(session) {}

void TDebugFormRAMModel::Notify() const {
    if (Changed) Changed();
}

void TDebugFormRAMModel::SetRamSize(int32_t lastAddress) {
    lastAddress_ = std::max<int32_t>(lastAddress, -1);
    const auto size = static_cast<size_t>(lastAddress_ + 1);
    for (auto* a : {&current_, &previous_, &valid_, &cache_, &accessCount_}) a->assign(size, 0);
    ramRead_ = false;
    Notify();
}

uint8_t* TDebugFormRAMModel::ByteAt(int32_t address, int kind) {
    zero_ = 0;
    if (!Has(address)) return &zero_;
    const auto a = static_cast<size_t>(address);
    switch (kind) {
        case bkCurrent:
            return &current_[a];
        case bkPrevious:
            return &previous_[a];
        case bkValid:
            return &valid_[a];
        case bkAccessCount:
            return &accessCount_[a];
        case bkCache:
            return &cache_[a];
        default:
            return &zero_;
    }
}

// ------------------------------------------------------------------ the session

bool TDebugFormRAMModel::Started() {
    TStepScope scope(session_);
    try {
        TShortString err = {};
        const auto count = static_cast<uint16_t>(lastAddress_ + 1);
        if (!session_.Proxy().ValidRam(0, count, valid_.empty() ? nullptr : valid_.data(), err,
                                       kMaxLen)) {
            session_.ReportError(icd::FromShortString(err));
            return false;
        }
    } catch (const TRequestUnloadException&) {
        return false;
    }
    std::fill(current_.begin(), current_.end(), 0);
    std::fill(previous_.begin(), previous_.end(), 0);
    std::fill(accessCount_.begin(), accessCount_.end(), 0);
    ramRead_ = false;
    Notify();
    return true;
}

void TDebugFormRAMModel::Stopped() { ramRead_ = false; }

void TDebugFormRAMModel::RefreshData() {
    if (AutoRead)
        ReadAll(false);
    else
        Notify();
}

void TDebugFormRAMModel::LoadSettings(const platform::TIniFile& ini) {
    AutoRead = ini.ReadBool("debugram", "autoread", true);
    Notify();
}

void TDebugFormRAMModel::SaveSettings(platform::TIniFile& ini) const {
    ini.WriteBool("debugram", "autoread", AutoRead);
}

bool TDebugFormRAMModel::ReadAll(bool force) {
    const TDebugSessionState before = session_.State();
    session_.SetState(dsReadingRam);
    struct TRestore {
        TDbgFormModel& s;
        TDebugSessionState state;
        ~TRestore() {
            // The session may have ended under the read.
            if (s.DriverLoaded()) s.SetState(state);
        }
    } restore{session_, before};
    if (!force && ramRead_) return true;
    if (BusyCursor) BusyCursor(true);
    previous_ = current_;
    bool ok = false;
    TShortString err = {};
    {
        TStepScope scope(session_);
        try {
            ok = session_.Proxy().ReadRam(0, static_cast<uint16_t>(lastAddress_ + 1),
                                          current_.empty() ? nullptr : current_.data(), err,
                                          kMaxLen);
        } catch (const TRequestUnloadException&) {
            if (BusyCursor) BusyCursor(false);
            return false;
        }
    }
    if (ok) {
        ramRead_ = true;
        std::fill(accessCount_.begin(), accessCount_.end(), 1);
        cache_ = current_;
        Notify();
    }
    if (BusyCursor) BusyCursor(false);
    if (!ok) session_.ReportError(icd::FromShortString(err));
    return ok;
}

void TDebugFormRAMModel::MarkStale() {
    ramRead_ = false;
    std::fill(accessCount_.begin(), accessCount_.end(), 0);
}

// ------------------------------------------------------------------ the watch library's reads

bool TDebugFormRAMModel::ReadMemory(uint32_t address, uint16_t count, uint8_t** data) {
    // Bounded in 64 bits: an address near the top must not wrap into range.
    const int64_t first = address;
    const int64_t end = first + count;  // one past the last byte asked for
    if (count == 0 || end > static_cast<int64_t>(cache_.size())) return false;
    const auto untouched = [this](int64_t from, int64_t to) {
        return std::any_of(accessCount_.begin() + from, accessCount_.begin() + to,
                           [](uint8_t n) { return n == 0; });
    };
    // Chunks from the first address on, until every byte asked for has been
    // read since the last run.
    for (int64_t start = first; start < end && untouched(start, end);) {
        const int64_t last = std::min<int64_t>(start + kChunkExtra, lastAddress_);
        const auto n = static_cast<uint16_t>(last - start + 1);
        bool ok = false;
        TShortString err = {};
        {
            TStepScope scope(session_);
            try {
                ok = session_.Proxy().ReadRam(static_cast<uint16_t>(start), n, &cache_[start], err,
                                              kMaxLen);
            } catch (const TRequestUnloadException&) {
                ok = false;
            }
        }
        // A failed read serves what the table shows, without a word.
        if (!ok)
            std::copy(current_.begin() + start, current_.begin() + last + 1,
                      cache_.begin() + start);
        for (int64_t a = start; a <= last; ++a)
            if (accessCount_[a] == 0) accessCount_[a] = 1;
        start = last + 1;
    }
    for (int64_t a = first; a < end; ++a)
        // Saturates: wrapping to 0 would fetch the byte again over what an
        // evaluation wrote into the cache.
        if (accessCount_[a] < UINT8_MAX) ++accessCount_[a];
    *data = &cache_[first];
    return true;
}

bool TDebugFormRAMModel::WatchReadMemory(void* context, uint32_t address, uint16_t count,
                                         uint8_t** data) {
    if (context == nullptr || data == nullptr) return false;
    try {
        return static_cast<TDebugFormRAMModel*>(context)->ReadMemory(address, count, data);
    } catch (...) {
        // Nothing may unwind through the watch library.
        return false;
    }
}

bool TDebugFormRAMModel::MergeWatchReads() {
    bool changed = false;
    for (size_t a = 0; a < accessCount_.size(); ++a) {
        if (accessCount_[a] <= 1) continue;
        if (current_[a] != cache_[a]) changed = true;
        previous_[a] = current_[a];
        current_[a] = cache_[a];
    }
    if (changed) Notify();
    return changed;
}

// ------------------------------------------------------------------ the table

bool TDebugFormRAMModel::Resize(int widthPixels) {
    if (columns_ == kNarrowColumns && widthPixels > kWideAbove)
        columns_ = kWideColumns;
    else if (columns_ == kWideColumns && widthPixels < kNarrowBelow)
        columns_ = kNarrowColumns;
    else
        return false;
    Notify();
    return true;
}

int TDebugFormRAMModel::RowCount() const {
    return static_cast<int>((static_cast<int64_t>(lastAddress_) + 1 + columns_ - 1) / columns_) + 1;
}

std::string TDebugFormRAMModel::HeadingText(int column) const {
    if (column < 1 || column > columns_) return "";
    char buf[32];
    if (columns_ == kWideColumns)
        std::snprintf(buf, sizeof buf, "%X", column - 1);
    else
        std::snprintf(buf, sizeof buf, "%X/%X", column - 1, column + 7);
    return buf;
}

int32_t TDebugFormRAMModel::CellAddress(int row, int column) const {
    if (row < 1 || column < 1 || column > columns_) return -1;
    return (row - 1) * columns_ + (column - 1);
}

std::string TDebugFormRAMModel::CellText(int row, int column) const {
    if (row < 1) return HeadingText(column);
    if (column == 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%03X", static_cast<unsigned>((row - 1) * columns_));
        return buf;
    }
    if (!CellVisible(row, column)) return "";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", current_[static_cast<size_t>(CellAddress(row, column))]);
    return buf;
}

bool TDebugFormRAMModel::CellVisible(int row, int column) const {
    if (row < 1 || column < 1) return true;
    const int32_t a = CellAddress(row, column);
    return Has(a) && valid_[static_cast<size_t>(a)] != 0;
}

bool TDebugFormRAMModel::CellChanged(int row, int column) const {
    const int32_t a = CellAddress(row, column);
    if (!Has(a)) return false;
    return current_[static_cast<size_t>(a)] != previous_[static_cast<size_t>(a)];
}

bool TDebugFormRAMModel::CanEdit() const { return session_.State() == dsReady; }

bool TDebugFormRAMModel::EditCell(int row, int column, uint8_t value) {
    if (!CanEdit() || !CellVisible(row, column) || CellAddress(row, column) < 0) return false;
    const auto a = static_cast<size_t>(CellAddress(row, column));
    current_[a] = value;
    cache_[a] = value;
    bool ok = false;
    TShortString err = {};
    {
        TStepScope scope(session_);
        try {
            ok = session_.Proxy().WriteRam(static_cast<uint16_t>(a), 1, &current_[a], err, kMaxLen);
        } catch (const TRequestUnloadException&) {
            return false;
        }
    }
    Notify();
    if (!ok) session_.ReportError(icd::FromShortString(err));
    return ok;
}

}  // namespace debugger
