/*
 * Holds the editing state of one ICD style record: Load reads it together with the chips that use
 * its style, Save writes it back in place, and the dialog edits the working copy in between. Three
 * copies are kept: onDisk_ as read from the file, read_ as last loaded or saved, whose difference
 * from work_ decides the change stamp, and work_, which every field edit changes. The read
 * algorithm is shown as rows in which an alias entry and the address entry after it share one row.
 * A HEX file can be loaded into the debugger image, writing a per-byte trace file.
 */
#include "partedit/ceicd_model.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "common/hexfile.h"
#include "common/pc_chipr.h"
#include "partedit/ceedit_model.h"
#include "partedit/pc_chipr_writer.h"
#include "platform/fileowner.h"
#include "platform/ui.h"
#include "platform/userdirs.h"

namespace partedit {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using pc_chipr::TIcdRecord;
using pc_chipr::TReadAlgorithmEntry;

namespace {

constexpr const char* kIcdTitle = "ICD Information";

// Upper-case hex padded with zeros to digits; a longer value keeps all its digits, so Hex(0x12345,
// 3) gives "12345".
std::string Hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, unsigned(v));
    return buf;
}

// The fuse name table holds names separated by NUL characters, and a name matches only a whole
// entry.
bool InFuseTable(const std::string& name) {
    const std::string& table = pc_chipr::FuseNameTable();
    size_t start = 0;
    while (start < table.size()) {
        size_t end = table.find('\0', start);
        if (end == std::string::npos) end = table.size();
        if (table.compare(start, end - start, name) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool IsFuseSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

// A trace that cannot be written is no reason to fail the load.
void WriteTrace(const std::string& text) {
    // Each load truncates the file, so it holds only the latest trace.
    try {
        std::ofstream out =
            platform::OpenOutputFile(HexTracePath(), std::ios::binary | std::ios::trunc);
        out << text;
    } catch (const std::exception&) {
    }
}

}  // namespace

std::filesystem::path HexTracePath() { return platform::UserStateDir() / "HEXDEBUG.TXT"; }

int LoadIcdImage(const std::filesystem::path& file, TIcdRecord& rec, uint32_t first,
                 uint32_t length, bool packed24, std::string& trace) {
    hexfile::THEXLoader loader;
    if (!loader.Open(file)) throw std::runtime_error("Cannot open " + file.string());
    // The whole file is read before the image is touched, so a damaged one
    // changes nothing; it ends at its end-of-file record, as for icd.
    const std::vector<hexfile::memdata> blocks = loader.ReadDataRecords();

    // Changes go to a copy; rec is replaced only after every byte is placed.
    TIcdRecord out = rec;
    // A byte that later records write again is counted once: the count is
    // of the image's bytes, not of what the file repeats.
    std::vector<bool> taken(TIcdRecord::kImageSize, false);
    int count = 0;
    for (const hexfile::memdata& b : blocks) {
        for (size_t i = 0; i < b.Data.size(); ++i) {
            const uint32_t a = b.Address + uint32_t(i);
            // Signed, so an address below first gives a negative offset instead of wrapping.
            const int64_t offset = int64_t(a) - int64_t(first);
            trace += Hex(a, 6) + ": ";
            // In 24-bit mode every fourth byte of the file, at offsets 3, 7, 11 and so on, is
            // dropped.
            if (packed24 && offset % 4 == 3) {
                trace += "removed\n";
                continue;
            }
            // Three bytes of each 24-bit word go to the image; the index
            // wraps at 16 bits.
            const auto index = uint16_t(packed24 ? offset - (offset + 1) / 4 : offset);
            // Offsets 0, 1, 2, 4, 5, 6, 8 become indexes 0 to 6, since (offset + 1) / 4 counts the
            // bytes already dropped: offset 5 gives 5 - 6 / 4 = 4. The image bound is tested
            // before the range, so a byte that fails both is traced as OUT OF SPACE.
            if (index >= TIcdRecord::kImageSize) {
                trace += "OUT OF SPACE\n";
            } else if (a < first || a - first >= length) {
                trace += "OOR\n";
            } else {
                out.SetImage(index, b.Data[i]);
                if (!taken[index]) {
                    taken[index] = true;
                    ++count;
                }
                trace += "used " + Hex(b.Data[i], 2) + "\n";
            }
        }
    }
    rec = out;
    return count;
}

// Nothing is stored until both the chip scan and the record read succeed; on failure the previous
// record stays loaded.
bool TIcdEditModel::Load(const std::string& name) {
    const int style = TIcdRecord::StyleOfName(name);
    std::vector<std::string> chips;
    TDeviceFamily family = TDeviceFamily::Pic14Bit;
    TDeviceRecord rec;
    try {
        using pc_chipr::FamilyBit;
        const pc_chipr::TDeviceFamilies families =
            FamilyBit(TDeviceFamily::Pic12Bit) | FamilyBit(TDeviceFamily::Pic14Bit) |
            FamilyBit(TDeviceFamily::Pic17) | FamilyBit(TDeviceFamily::Pic18) |
            FamilyBit(TDeviceFamily::Pic24Bit);
        // Only a style number above 0 has chips; family ends as that of the last matching chip,
        // and stays Pic14Bit when none matches.
        if (style > 0)
            pc_chipr::EnumerateChips(
                [&](TDeviceRecord& r, void*) {
                    const std::string n = r.Name();
                    if (!n.empty() && n[0] != '@' && r.IcdRecordNo() == style) {
                        chips.push_back(n);
                        family = r.Family();
                    }
                    return true;
                },
                families, nullptr);
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), kIcdTitle, platform::ui::TBoxKind::Error);
        return false;
    }
    if (!ReadRecordToEdit(name, rec, kIcdTitle)) return false;
    name_ = name;
    style_ = style;
    // The file position of the record just read; Save restores it before ReplaceDevice.
    position_ = pc_chipr::LastPosition();
    onDisk_ = rec;
    family_ = family;
    chips_ = std::move(chips);
    read_ = TIcdRecord(rec);
    work_ = read_;

    forcedFuses.clear();
    // Nonzero slots become names joined by ", " and the trailing separator is cut; empty slots are
    // left out.
    for (int k = 0; k < TIcdRecord::kForcedFuses; ++k)
        if (uint16_t index = work_.ForcedFuse(k)) forcedFuses += pc_chipr::FuseName(index) + ", ";
    if (!forcedFuses.empty()) forcedFuses.resize(forcedFuses.size() - 2);
    // The editable name drops the leading "@".
    icdName = name.substr(1);
    return true;
}

void TIcdEditModel::StoreForcedFuses() {
    // All slots are cleared first, so names removed from the text are removed from the record.
    for (int k = 0; k < TIcdRecord::kForcedFuses; ++k) work_.SetForcedFuse(k, 0);
    const std::string text = UpperName(forcedFuses);
    size_t pos = 0;
    auto skip = [&] {
        while (pos < text.size() && IsFuseSeparator(text[pos])) ++pos;
    };
    skip();
    for (int k = 0; k < TIcdRecord::kForcedFuses && pos < text.size(); ++k) {
        // A token ends at the next comma or, when no comma follows, at the next blank: "A, B"
        // gives A, then B.
        size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.find_first_of(" \t", pos);
        if (end == std::string::npos) end = text.size();
        std::string token = text.substr(pos, end - pos);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) token.pop_back();
        pos = end < text.size() ? end + 1 : end;
        skip();
        // An unknown name gives a warning and leaves its slot at 0, still using up that slot;
        // names past kForcedFuses are dropped.
        if (InFuseTable(token))
            work_.SetForcedFuse(k, static_cast<uint16_t>(pc_chipr::AddFuseName(token)));
        else
            platform::ui::Ui().MessageBox(token + " is not a valid fuse", kIcdTitle,
                                          platform::ui::TBoxKind::Warning);
    }
}

bool TIcdEditModel::Save(double now) {
    // Kept so that an exception rolls work_ back, since the forced fuses and the name are stored
    // into it before the write.
    const TIcdRecord saved = work_;
    try {
        StoreForcedFuses();
        std::string n = icdName;
        // Devices find their style by "@ICD" and its letter.
        const std::string prefix = name_.substr(1, 4);
        // With the prefix "ICDA" and the name "my pod", n becomes "ICDA my pod"; a name of only
        // blanks becomes just the prefix.
        if (style_ > 0 && n.compare(0, prefix.size(), prefix) != 0) {
            size_t lead = n.find_first_not_of(" \t");
            n = prefix + (lead == std::string::npos ? "" : " " + n.substr(lead));
        }
        work_.SetName(("@" + n).substr(0, pc_chipr::kMaxNameLength));
        TIcdRecord out = work_;
        // The change stamp is set only when the edits differ from the record as loaded or last
        // saved; the compare comes before the fixed fields below are set.
        if (!(out == read_)) out.SetChanged(now);
        out.SetSecondBlock(1);
        out.MarkContinuation();
        out.SetU8(pc_chipr::kRecordSize - 1, 0);
        // The position kept from Load is restored before ReplaceDevice, and the new one is taken
        // after it.
        pc_chipr::SetLastPosition(position_);
        onDisk_ = pc_chipr::ReplaceDevice(onDisk_, out.ToDeviceRecord());
        position_ = pc_chipr::LastPosition();
        // The saved record becomes the new baseline, so ChangedText and the next compare use it.
        read_ = out;
        work_ = out;
        name_ = out.Name();
        icdName = name_.substr(1);
        return true;
    } catch (const std::exception& e) {
        work_ = saved;
        platform::ui::Ui().MessageBox(e.what(), kIcdTitle, platform::ui::TBoxKind::Error);
        return false;
    }
}

bool TIcdEditModel::Wide() const {
    // Names containing 30F, 33F or 24F, in any case, count as wide.
    const std::string n = UpperName(name_);
    return n.find("30F") != std::string::npos || n.find("33F") != std::string::npos ||
           n.find("24F") != std::string::npos;
}

std::string TIcdEditModel::Unit() const { return family_ == TDeviceFamily::Pic18 ? "B" : "W"; }

int TIcdEditModel::EntryOfRow(int row) const {
    if (row < 1 || row > kRows) return 0;
    // Row 1 is entry 1, and each row steps one entry, or two past an alias: with an alias in entry
    // 1, row 2 shows entry 3. Returns 0 past kRows or once the entries run out.
    int entry = 1;
    for (int r = 1; r < row && entry <= kEntries; ++r)
        entry += Entry(entry).how == pc_chipr::rhUseAlias ? 2 : 1;
    return entry <= kEntries ? entry : 0;
}

bool TIcdEditModel::AliasRow(int row) const {
    const int entry = EntryOfRow(row);
    return entry > 0 && Entry(entry).how == pc_chipr::rhUseAlias;
}

void TIcdEditModel::Insert(int row) {
    const int k = EntryOfRow(row);
    if (k == 0) return;
    // Entries from k move up one and the last entry is lost; the new entry copies the previous
    // one's start and len with no how, or is all zero at the top.
    for (int j = kEntries; j > k; --j) SetEntry(j, Entry(j - 1));
    TReadAlgorithmEntry e = k == 1 ? TReadAlgorithmEntry{0, 0, 0} : Entry(k - 1);
    e.how = pc_chipr::rhNone;
    SetEntry(k, e);
}

void TIcdEditModel::Remove(int row) {
    const int k = EntryOfRow(row);
    // The last two entries cannot be removed; removing an alias row also removes its address
    // entry.
    if (k == 0 || k > kEntries - 2) return;
    const int step = Entry(k).how == pc_chipr::rhUseAlias ? 2 : 1;
    for (int j = k; j <= kEntries - 2; ++j) SetEntry(j, Entry(j + step));
}

void TIcdEditModel::SizeToBlockEnd() {
    const uint32_t start = work_.DebugStart() & 0xFFFFFF;
    // Start 0x1F00 gives 0x2000 - 0x1F00 = 0x100; a start on a block boundary gets a whole 0x400.
    work_.SetDebugSize(uint16_t((start / 1024 + 1) * 1024 - start));
}

uint32_t TIcdEditModel::FirstHexAddress() const {
    const uint32_t start = work_.DebugStart() & 0xFFFFFF;
    // HEX files address bytes: PIC18 starts are already bytes, others are words and are doubled,
    // so 0x1F00 becomes 0x3E00.
    return family_ == TDeviceFamily::Pic18 ? start : start * 2;
}

uint32_t TIcdEditModel::LastHexAddress() const {
    const uint32_t size = work_.DebugSize();
    // With that start and a size of 0x100 words, the last address is 0x3E00 + 0x200 - 1 = 0x3FFF.
    return FirstHexAddress() + (family_ == TDeviceFamily::Pic18 ? size : size * 2) - 1;
}

bool TIcdEditModel::LoadFromHexFile() {
    platform::ui::TFileDialog dialog;
    dialog.Filter = "HEX files|*.hex";
    // A cancelled file dialog returns false with nothing changed.
    if (!platform::ui::Ui().OpenFileDialog(dialog)) return false;
    const uint32_t first = FirstHexAddress();
    const uint32_t last = LastHexAddress();
    std::string trace = "Hexfile Range Requested: " + Hex(first, 6) + " to " + Hex(last, 6) + "\n";
    int count = 0;
    double loaded = 0;
    TIcdRecord image = work_;
    // On any exception the trace is written with the error and work_ stays as it was.
    try {
        count = LoadIcdImage(dialog.FileName, image, first, last - first + 1,
                             family_ == TDeviceFamily::Pic24Bit, trace);
        const auto stamp = std::filesystem::last_write_time(dialog.FileName);
        loaded = DateTimeOf(
            std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(stamp)));
    } catch (const std::exception& e) {
        WriteTrace(trace + e.what() + "\n");
        platform::ui::Ui().MessageBox(dialog.FileName + ": " + e.what(), kIcdTitle,
                                      platform::ui::TBoxKind::Error);
        return false;
    }
    WriteTrace(trace);
    work_ = image;
    work_.SetLastLoad(loaded);
    // The count is of distinct image bytes, stored in 16 bits.
    work_.SetBytesLoaded(uint16_t(count));
    platform::ui::Ui().MessageBox(std::to_string(count) + " bytes loaded.", kIcdTitle);
    return true;
}

std::string TIcdEditModel::LastLoadText() const {
    // Two blanks between date and time on this label.
    std::string text = DateTimeText(work_.LastLoad());
    // Adds a second blank at the first blank of the text.
    return text.insert(text.find(' '), " ");
}

std::string TIcdEditModel::BytesLoadedText() const {
    // Three hex digits, so 0x100 gives "100h bytes".
    return Hex(work_.BytesLoaded(), 3) + "h bytes";
}

// Uses read_, so the date changes only when a save stamps it.
std::string TIcdEditModel::ChangedText() const { return DateTimeText(read_.Changed()); }

}  // namespace partedit
