/*
 * Keeps the device list's rules without a window. It reads the database into name lists for the
 * current mode, builds the table of ICD style names by style number, and carries out Edit, Delete
 * and Copy through pc_chipr calls and the TRecordEditors interface. Names are listed without their
 * leading "@", and the "@" is put back whenever an ICD style is looked up or opened. Each command
 * that can add, rename or remove a style rebuilds the name table and passes it to the editors.
 * Exceptions from the database layer are caught and shown in an error box, and the list stays as
 * it was at the point of failure.
 */
#include "partedit/cemain_model.h"

#include <algorithm>
#include <cmath>

#include "common/devicerecord.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "partedit/ceedit_model.h"
#include "partedit/pc_chipr_writer.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace partedit {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using pc_chipr::TIcdRecord;

namespace {

constexpr const char* kIcdPrefix = "@ICD";
// Record creation days are kept as days since 30 December 1899 less this.
constexpr int kCreatedBase = 30000;
// BuildIcdStyleNames indexes its table by the number StyleOfName returns, so the table has kStyles
// + 1 slots, with slot 0 for "none".
constexpr int kStyles = 52;

// For example, "@ICDA" gives "ICDA". A name without a leading "@", and the empty name, come back
// unchanged.
std::string WithoutAt(const std::string& name) {
    return !name.empty() && name[0] == '@' ? name.substr(1) : name;
}

// Whether any record of the file, whatever its kind, has the name (in any
// case).
bool NameInUse(const std::string& name) {
    bool used = false;
    pc_chipr::EnumerateRecords(
        [&](TDeviceRecord& rec, void*) {
            // SameText ignores case. The callback stops asking for more records once a match is
            // found.
            used = platform::SameText(rec.Name(), name);
            return !used;
        },
        nullptr);
    return used;
}

void ShowError(const std::exception& e) {
    platform::ui::Ui().MessageBox(e.what(), TReviewDevModel::kCaption,
                                  platform::ui::TBoxKind::Error);
}

}  // namespace

// The test for "DSP" is case-sensitive. A family of -1, which EditPart passes for a record it
// cannot find, leaves the choice to the name alone.
bool OpensDspForm(const std::string& name, int family) {
    return name.find("DSP") != std::string::npos ||
           family == static_cast<int>(TDeviceFamily::Pic24Bit);
}

TReviewDevModel::TReviewDevModel(TRecordEditors& editors, std::string firstParam)
    : editors_(editors), firstParam_(UpperName(std::move(firstParam))) {}

void TReviewDevModel::FormCreate() {
    // The database is named before any lookup, so every later call reads this file.
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    // Said once here; the lists then stay empty without more boxes.
    if (const std::string problem = pc_chipr::DeviceDbProblem(); !problem.empty())
        platform::ui::Ui().MessageBox(problem, kCaption, platform::ui::TBoxKind::Error);
    LoadIt();
    BuildIcdStyleNames();
    // On an empty list this gives -1, so nothing is selected.
    Select(0);
}

void TReviewDevModel::LoadIt() {
    // Only the start's list follows the command line; later the radios do.
    if (!icdParamApplied_) {
        // The flag is set on the first load, so a later SetMode(lmParts) is not overridden by the
        // parameter.
        icdParamApplied_ = true;
        if (firstParam_ == "+ICD") mode_ = lmIcdStyles;
    }
    // The list is cleared before the database check, so an unusable database leaves it empty and
    // unselected.
    entries_.clear();
    selected_ = -1;
    if (!pc_chipr::DeviceDbProblem().empty()) return;
    // Each record is added without its "@", and returning true asks for the next record.
    auto add = [this](TDeviceRecord& rec, void*) {
        entries_.push_back(WithoutAt(rec.Name()));
        return true;
    };
    try {
        switch (mode_) {
            case lmParts:
                pc_chipr::EnumerateChips(add, 0x7F, nullptr);
                break;
            case lmIcdStyles:
                pc_chipr::EnumerateIcdRecords(add, nullptr);
                break;
            case lmMemory:
                // The memory list takes only chips of the Memory family bit.
                pc_chipr::EnumerateChips(add, pc_chipr::FamilyBit(TDeviceFamily::Memory), nullptr);
                break;
        }
        // A file cut short lists its last record from half its bytes.
        const auto cut = pc_chipr::RecordCutShort();
        // The warning appears only when the damaged record is one of the listed entries, compared
        // without the "@".
        if (cut &&
            std::find(entries_.begin(), entries_.end(), WithoutAt(cut->name)) != entries_.end())
            platform::ui::Ui().MessageBox(DamagedRecordText(cut->name), kCaption,
                                          platform::ui::TBoxKind::Warning);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TReviewDevModel::SetMode(TListMode mode) {
    mode_ = mode;
    LoadIt();
}

void TReviewDevModel::Select(int index) {
    // For example, with 3 entries, 2 is kept, while 3 or -2 gives -1.
    selected_ = index >= 0 && index < int(entries_.size()) ? index : -1;
}

void TReviewDevModel::BuildIcdStyleNames() {
    std::vector<std::string> names(kStyles + 1);
    names[0] = "none";
    // When the database has a problem, the editors are offered only "none".
    if (!pc_chipr::DeviceDbProblem().empty()) {
        icdNames_ = {"none"};
        return;
    }
    try {
        pc_chipr::EnumerateIcdRecords(
            [&](TDeviceRecord& rec, void*) {
                const std::string name = rec.Name();
                // A style number of 0 means the name is not a style name, and the record is
                // skipped.
                const int style = TIcdRecord::StyleOfName(name);
                // The first record of a letter names it, as lookups find that one.
                if (style > 0 && names[size_t(style)].empty())
                    names[size_t(style)] = name.size() > 6 ? name.substr(6) : std::string();
                return true;
            },
            nullptr);
    } catch (const std::exception& e) {
        ShowError(e);
    }
    while (names.size() > 1 && names.back().empty()) names.pop_back();
    icdNames_ = std::move(names);
}

std::string TReviewDevModel::IcdStyleNamesText() const {
    std::string text;
    // For example, {"none","x","","y"} gives "none|x||y".
    for (size_t k = 0; k < icdNames_.size(); ++k) text += (k ? "|" : "") + icdNames_[k];
    return text;
}

void TReviewDevModel::OpenDevice(const std::string& name, std::string& resultName) {
    // In memory mode every entry opens the memory editor; all other modes go through the family
    // test in EditPart.
    if (mode_ == lmMemory) {
        editors_.EditMemoryDevice(name, resultName);
        return;
    }
    EditPart(name, resultName);
}

void TReviewDevModel::EditPart(const std::string& name, std::string& resultName) {
    TDeviceRecord rec;
    int family = -1;
    if (pc_chipr::FindDevice(name, rec)) family = static_cast<int>(rec.Family());
    if (OpensDspForm(name, family))
        editors_.EditDspDevice(name, resultName);
    else
        editors_.EditDevice(name, resultName);
}

void TReviewDevModel::Edit() {
    if (selected_ < 0) return;
    // The entry is held by reference and receives the editor's result name afterwards. That name
    // starts as the entry itself, so an editor that leaves it alone keeps the name.
    std::string& entry = entries_[size_t(selected_)];
    std::string result = entry;
    try {
        if (mode_ == lmIcdStyles) {
            // The editor receives the style name with "@" put back.
            editors_.EditIcdRecord("@" + entry, result);
            // An edit can rename a style, so the table is rebuilt and passed on before the list is
            // redrawn.
            BuildIcdStyleNames();
            editors_.IcdStyleNamesChanged(icdNames_);
        } else {
            OpenDevice(entry, result);
        }
    } catch (const std::exception& e) {
        ShowError(e);
    }
    // This also runs after an exception, keeping whatever name the editor had left in result.
    entry = WithoutAt(result);
}

void TReviewDevModel::Delete() {
    if (selected_ < 0) return;
    const std::string entry = entries_[size_t(selected_)];
    if (platform::ui::Ui().QueryBox("Delete " + entry + "?", "Confirm",
                                    platform::ui::mbYes | platform::ui::mbNo) !=
        platform::ui::qrYes)
        return;
    try {
        TDeviceRecord rec;
        // ICD entries are looked up with their "@" put back. If the record is not found, nothing
        // happens.
        if (!pc_chipr::FindDevice(mode_ == lmIcdStyles ? "@" + entry : entry, rec)) return;
        // The record is not erased. It is replaced by a copy of itself renamed "@UNUSED".
        TDeviceRecord unused = rec;
        unused.SetName("@UNUSED");
        pc_chipr::ReplaceDevice(rec, unused);
    } catch (const std::exception& e) {
        ShowError(e);
        // When the write fails, the entry stays in the list and stays selected.
        return;
    }
    // The list entry is removed only after the write succeeds, and nothing is left selected.
    entries_.erase(entries_.begin() + selected_);
    selected_ = -1;
    if (mode_ == lmIcdStyles) {
        BuildIcdStyleNames();
        editors_.IcdStyleNamesChanged(icdNames_);
    }
}

void TReviewDevModel::Copy() {
    if (selected_ < 0) return;
    // The name is copied, because the list changes when the new entry is added.
    const std::string source = entries_[size_t(selected_)];
    try {
        // A copy of half a record would be stored as a whole one.
        if (const auto cut = pc_chipr::RecordCutShort(); cut && WithoutAt(cut->name) == source) {
            platform::ui::Ui().MessageBox(DamagedRecordText(cut->name), kCaption,
                                          platform::ui::TBoxKind::Error);
            return;
        }
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    std::string name;
    // Cancelling the name prompt ends the copy with nothing written.
    if (!platform::ui::Ui().InputQuery("Make New Device", "New Device Name:", name)) return;
    try {
        // Style names keep the case they were typed in, while device names are upper-cased.
        if (mode_ == lmIcdStyles)
            CopyIcdStyle(source, std::move(name));
        else
            CopyDevice(source, UpperName(std::move(name)));
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TReviewDevModel::CopyDevice(const std::string& source, std::string newName) {
    // The name is checked as it will be stored, against every record.
    if (newName.size() > pc_chipr::kMaxNameLength) newName.resize(pc_chipr::kMaxNameLength);
    // An empty name, or a missing source below, ends the copy without a message.
    if (newName.empty()) return;
    if (NameInUse(newName)) {
        platform::ui::Ui().MessageBox(kAlreadyDefined, kCaption);
        return;
    }
    TDeviceRecord rec;
    if (!pc_chipr::FindDevice(source, rec)) return;
    rec.SetName(newName);
    // Only parts get today's day count. For example, a floor of 45000 stores 15000 in 16 bits.
    if (mode_ == lmParts) rec.SetCreated(uint16_t(int(std::floor(NowAsDateTime())) - kCreatedBase));
    pc_chipr::AppendDevice(rec);
    // The new record is opened right away, and the list gets the name it has after editing.
    std::string result = newName;
    OpenDevice(newName, result);
    AddEntry(result);
}

void TReviewDevModel::CopyIcdStyle(const std::string& source, std::string newName) {
    // A leading "ICD" in any case is removed before "@ICD" is put in front. For example, "icdBfoo"
    // gives "@ICDBfoo", while "@ICDX" is kept as it is.
    if (platform::SameText(newName.substr(0, 3), "ICD")) newName.erase(0, 3);
    if (newName.substr(0, 4) != kIcdPrefix) newName = kIcdPrefix + newName;
    if (newName.size() > pc_chipr::kMaxNameLength) newName.resize(pc_chipr::kMaxNameLength);
    // A name of 4 characters or fewer is only "@ICD", with no letter after it.
    if (newName.size() <= 4) return;
    const int style = TIcdRecord::StyleOfName(newName);
    if (style == 0) {
        platform::ui::Ui().MessageBox("An ICD style name begins with its letter, A to Z or a to z.",
                                      kCaption);
        return;
    }
    // Devices refer to a style by its letter alone, so a letter names one style.
    TDeviceRecord existing;
    // Both the letter and the full name must be free.
    if (pc_chipr::FindIcdRecord(uint8_t(style), existing) || NameInUse(newName)) {
        platform::ui::Ui().MessageBox(kAlreadyDefined, kCaption);
        return;
    }
    TDeviceRecord rec;
    if (source.size() < 4) return;
    // The source is found by its letter, and the message names the record actually found.
    const int sourceStyle = TIcdRecord::StyleOfName("@" + source);
    if (sourceStyle == 0 || !pc_chipr::FindIcdRecord(uint8_t(sourceStyle), rec)) return;
    platform::ui::Ui().MessageBox("Copy from: " + rec.Name(), kCaption);
    rec.SetName(newName);
    rec.SetSecondBlock(1);
    pc_chipr::AppendDevice(rec);
    // The table is rebuilt before the editor opens, so the new letter is already among the names
    // passed to the editors.
    BuildIcdStyleNames();
    editors_.IcdStyleNamesChanged(icdNames_);
    std::string result = WithoutAt(newName);
    editors_.EditIcdRecord(newName, result);
    AddEntry(WithoutAt(result));
}

// The name is appended at the end of the list, and the selection does not change.
void TReviewDevModel::AddEntry(std::string name) { entries_.push_back(std::move(name)); }

}  // namespace partedit
