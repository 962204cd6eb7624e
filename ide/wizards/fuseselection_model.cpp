/*
 * Turns a device record's fuse entries into the fuse frame's controls and keeps the user's choices
 * in them. BuildControls reads entries 1 to 80 and groups those that share a setting. It makes a
 * check box for a group of one, or of two where a name starts with "NO", and a drop-down list for
 * any other group; each control's keywords sit in Names from its FirstName on. SelectDefaults and
 * SelectFuse set controls by keyword, Click and Choose record user changes, and FuseList reads the
 * chosen keywords back. FuseControlChange rebuilds the configuration words from these and passes
 * them to OnConfigChange.
 */
#include "ide/wizards/fuseselection_model.h"

#include <algorithm>

#include "common/fuseinfo.h"
#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "ide/wizards/wizfiles.h"

namespace fuseselection {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

// Keywords left out of the frame unless ShowAll is set.
const char* const kSkipList =
    "WDT,NOWDT,WDT1,WDT2,WDT4,WDT8,WDT16,WDT32,WDT64,WDT128,WDT256,WDT512,WDT1024,WDT2048,WDT4096,"
    "WDT8192,WDT16384,WDT32768,WDTLD,WDT_SW,WDT_NOSL,CCPB0,CCPB2,CCPB3,CCP2B3,CCP2C1";

namespace {

// BuildControls reads entries 1 to this, and FindFuse ignores entry numbers above it.
constexpr int kFrameEntries = 80;

bool Skipped(const std::string& name) {
    // Commas round both list and name make the match whole: "WDT" finds ",WDT," but not the start
    // of ",WDT16,".
    const std::string list = std::string(",") + kSkipList + ",";
    return list.find("," + name + ",") != std::string::npos;
}

bool StartsWithNo(const std::string& name) { return name.rfind("NO", 0) == 0; }

// The frame offers the fuses of the 12-bit, 14-bit and PIC18 cores only.
bool FrameFamily(const TDeviceRecord& record) {
    const TDeviceFamily f = record.Family();
    return f == TDeviceFamily::Pic12Bit || f == TDeviceFamily::Pic14Bit ||
           f == TDeviceFamily::Pic18;
}

}  // namespace

// An item joins the first group whose first item has the same setting, else starts a new group, so
// groups keep the order of their first entries.
void TFuseGroups::Add(const std::string& name, uint16_t mask, uint16_t index, uint8_t configWord,
                      uint16_t value) {
    TFuseItem item{name, mask, value, configWord, index};
    for (auto& group : groups_) {
        if (group.front().SameSetting(item)) {
            group.push_back(item);
            return;
        }
    }
    groups_.push_back({item});
}

std::string FuseNameAt(const std::string& fuseNames, uint16_t n) {
    return pc_chipr::FuseNameIn(fuseNames, n);
}

// The trailing blank stops "WDT" matching a line of "WDT16". The first matching line gives its
// rest, trimmed; with no match the name itself is the description.
std::string FuseDescription(const std::vector<std::string>& fusesTxt, const std::string& name) {
    const std::string key = name + " ";
    for (const std::string& line : fusesTxt)
        if (line.rfind(key, 0) == 0) return icd::Trim(line.substr(key.size()));
    return name;
}

uint8_t ConfigWordCount(const TDeviceRecord& record, const std::string& fuseNames) {
    // Non-PIC18 parts count as one word. For PIC18 it is the highest word of any entry with a
    // keyword, 0 when none has one.
    if (record.Family() != TDeviceFamily::Pic18) return 1;
    uint8_t highest = 0;
    fuseinfo::WalkFuses(record, fuseNames, [&](const fuseinfo::TFuseEntry& e) {
        if (!e.keyword.empty())
            highest = std::max(highest, fuseinfo::EntryConfigWord(record, e.number));
    });
    return highest;
}

TFoundFuse FindFuse(const std::string& name, const TDeviceRecord& record,
                    const std::string& fuseNames) {
    TFoundFuse found;
    fuseinfo::WalkFuses(record, fuseNames, [&](const fuseinfo::TFuseEntry& e) {
        // The first match wins; later entries with the same keyword are passed over.
        if (found.found || e.number > kFrameEntries || e.keyword != name) return;
        found = {true, e.mask, e.value, fuseinfo::EntryConfigWord(record, e.number)};
    });
    return found;
}

uint16_t DefaultConfigWord(int n, const TDeviceRecord& record, const std::string& fuseNames) {
    const TDeviceFamily family = record.Family();
    // A 14-bit word starts with all 14 bits set, others at zero.
    uint16_t word = family == TDeviceFamily::Pic14Bit ? 0x3FFF : 0;
    std::vector<fuseinfo::TFuseEntry> reserved;
    fuseinfo::WalkFuses(record, fuseNames, [&](const fuseinfo::TFuseEntry& e) {
        if (e.keyword.empty() || fuseinfo::EntryConfigWord(record, e.number) != n) return;
        if (family == TDeviceFamily::Pic18 || family == TDeviceFamily::Pic14Bit) word |= e.mask;
        if (e.keyword == "RESERVED") reserved.push_back(e);
    });
    // After every mask, so a RESERVED entry holds wherever it stands.
    for (const auto& e : reserved) word = static_cast<uint16_t>((word & ~e.mask) | e.value);
    return word;
}

void TOtherFusesFrameModel::BuildControls(const TDeviceRecord& record,
                                          const std::string& fuseNames) {
    BuildControls(record, fuseNames, wizards::ReadCompilerFile("fuses.txt"));
}

void TOtherFusesFrameModel::BuildControls(const TDeviceRecord& record, const std::string& fuseNames,
                                          std::vector<std::string> fusesTxt) {
    fuseNames_ = fuseNames;
    Device = record;
    // The count tells the frame a rebuild happened, so it remakes its widgets rather than only
    // setting their states.
    ++builds_;
    Names.clear();
    fusesTxt_ = std::move(fusesTxt);
    controls_.clear();

    TFuseGroups groups;
    // Other families get no controls and a height of 30.
    if (FrameFamily(record)) {
        for (int i = 1; i <= kFrameEntries; ++i) {
            const auto entry = static_cast<uint8_t>(i);
            const uint16_t mask = pc_chipr::FuseMask(record, entry);
            if (mask == 0) continue;
            const std::string name = FuseNameAt(fuseNames_, pc_chipr::FuseNameIndex(record, entry));
            if (!ShowAll && Skipped(name)) continue;
            groups.Add(name, mask, static_cast<uint16_t>(i - 1),
                       fuseinfo::EntryConfigWord(record, i), pc_chipr::FuseValue(record, entry));
        }
    }

    int y = 0;
    for (int g = 0; g < groups.Count(); ++g) {
        TFuseControl control;
        // Index of this control's first keyword in Names: a check box takes two slots, a list one
        // per item.
        control.FirstName = Names.size();
        const int size = groups.GroupSize(g);
        const std::string& first = groups.Item(g, 0).Name;
        if (size == 2 && (StartsWithNo(first) || StartsWithNo(groups.Item(g, 1).Name))) {
            // The box shows the keyword that is not the "NO" one, if either.
            const std::string& second = groups.Item(g, 1).Name;
            // After the swap Names[FirstName] is the checked keyword and the next slot the
            // unchecked one.
            const bool swap = StartsWithNo(first);
            Names.push_back(swap ? second : first);
            Names.push_back(swap ? first : second);
            control.Caption = FuseDescription(Names[control.FirstName]);
        } else if (size == 1) {
            Names.push_back(first);
            // The empty unchecked keyword drops out of FuseList even with includeUnchecked, as
            // empty names are skipped there.
            Names.push_back("");
            control.Caption = FuseDescription(first);
        } else {
            control.Kind = TFuseControl::TKind::DropDown;
            control.Width = 250;
            // A list sits 22 below y and advances it 30; a check box sits 20 below and advances
            // 20.
            control.Top = y + 22;
            y += 30;
            for (int j = 0; j < size; ++j) {
                const std::string& name = groups.Item(g, j).Name;
                control.Items.push_back(FuseDescription(name));
                // The compiler takes the extended instruction set the other
                // way round from the device's bit.
                Names.push_back(name == "XINST" ? "NOXINST" : name == "NOXINST" ? "XINST" : name);
            }
            control.ItemIndex = 0;
            controls_.push_back(std::move(control));
            continue;
        }
        control.Width = 300;
        control.Top = y + 20;
        y += 20;
        controls_.push_back(std::move(control));
    }
    height_ = y + 30;
}

void TOtherFusesFrameModel::SelectDefaults(const TDeviceRecord& record,
                                           const std::string& fuseNames) {
    fuseNames_ = fuseNames;
    Device = record;
    std::string names;
    // Only a PIC18 part's words are taken one by one here; the others' are
    // all taken at once.
    const bool pic18 = record.Family() == TDeviceFamily::Pic18;
    // With a PIC18 part and no keyed entries this is 0 and nothing is selected; other parts make
    // one pass over every word.
    const uint8_t words = ConfigWordCount(record, fuseNames_);
    for (uint8_t n = 1; n <= words; ++n)
        names += fuseinfo::FuseNamesForConfigWord(record, pic18 ? n : fuseinfo::kEveryConfigWord,
                                                  0xFFFF, fuseNames_);
    size_t start = 0;
    // Splits on single blanks; doubled blanks give empty names, which are skipped, and start
    // passing the end stops the loop.
    while (start <= names.size()) {
        size_t blank = names.find(' ', start);
        if (blank == std::string::npos) blank = names.size();
        std::string name = names.substr(start, blank - start);
        // Mirrors the swap of the two keywords in BuildControls.
        if (name == "XINST") name = "NOXINST";
        if (!name.empty()) SelectFuse(name);
        start = blank + 1;
    }
}

// Stops at the first control holding name. A check box is checked by its first keyword and
// unchecked by its second; a list only moves its index and reports nothing. Neither marks the
// control Chosen.
bool TOtherFusesFrameModel::SelectFuse(const std::string& name) {
    for (auto& control : controls_) {
        const size_t at = control.FirstName;
        if (control.Kind == TFuseControl::TKind::CheckBox) {
            if (Names[at] != name && Names[at + 1] != name) continue;
            const bool checked = Names[at] == name;
            // A check box that changes state reports it, as a click does.
            const bool changed = control.Checked != checked;
            control.Checked = checked;
            if (changed) FuseControlChange();
            return true;
        }
        for (size_t k = 0; k < control.Items.size(); ++k) {
            if (Names[at + k] != name) continue;
            control.ItemIndex = static_cast<int>(k);
            return true;
        }
    }
    return false;
}

std::string TOtherFusesFrameModel::FuseList(bool includeUnchecked) const {
    std::string list;
    for (const auto& control : controls_) {
        std::string name;
        if (control.Kind == TFuseControl::TKind::CheckBox) {
            if (control.Checked)
                name = Names[control.FirstName];
            else if (includeUnchecked)
                name = Names[control.FirstName + 1];
        } else if (control.ItemIndex >= 0) {
            name = Names[control.FirstName + size_t(control.ItemIndex)];
        }
        name = icd::Trim(name);
        if (!name.empty()) list += name + ", ";
    }
    // Drops the trailing ", ".
    if (!list.empty()) list.resize(list.size() - 2);
    return list;
}

std::string TOtherFusesFrameModel::FuseDescription(const std::string& name) const {
    return fuseselection::FuseDescription(fusesTxt_, name);
}

void TOtherFusesFrameModel::Click(size_t i, bool checked) {
    controls_.at(i).Checked = checked;
    controls_.at(i).Chosen = true;
    FuseControlChange();
}

void TOtherFusesFrameModel::Choose(size_t i, int item) {
    auto& control = controls_.at(i);
    // -1 means no item; any other index out of range is ignored without a report.
    if (item < -1 || item >= static_cast<int>(control.Items.size())) return;
    control.ItemIndex = item;
    control.Chosen = true;
    FuseControlChange();
}

void TOtherFusesFrameModel::FuseControlChange() {
    // With no listener no words are worked out.
    if (!OnConfigChange) return;
    // Words past the tenth have no place among the ten kept.
    const int words = std::min<int>(ConfigWordCount(Device, fuseNames_), kConfigWords);
    for (int n = 1; n <= words; ++n)
        ConfigWords[size_t(n - 1)] = DefaultConfigWord(n, Device, fuseNames_);
    // Unchecked boxes' second keywords are included, so their bits are set too. The added comma
    // ends the last name like the rest.
    const std::string list = FuseList(true) + ",";
    size_t start = 0;
    for (size_t comma = list.find(','); comma != std::string::npos;
         start = comma + 1, comma = list.find(',', start)) {
        std::string name = list.substr(start, comma - start);
        name.erase(0, name.find_first_not_of(' '));
        if (name.empty()) continue;
        const TFoundFuse fuse = FindFuse(name, Device, fuseNames_);
        // Names not among entries 1 to 80, or whose word falls outside 1 to kConfigWords, leave
        // the words alone.
        if (!fuse.found || fuse.configWord < 1 || fuse.configWord > kConfigWords) continue;
        uint16_t& word = ConfigWords[size_t(fuse.configWord - 1)];
        // Clears the fuse's mask bits and adds the value's bits inside the mask: word 0x3FFF, mask
        // 0x0003 and value 0x0001 give 0x3FFD.
        word = static_cast<uint16_t>((word & ~fuse.mask) + (fuse.value & fuse.mask));
    }
    OnConfigChange(ConfigWords);
}

}  // namespace fuseselection
