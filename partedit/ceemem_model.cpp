/*
 * Loads a memory-device record into a property sheet and writes the sheet back over it. Load reads
 * the record and remembers its database position. It keeps two copies: rec_, the last state saved,
 * and onDisk_, what the file is expected to hold. Save builds a new record from rec_ plus the
 * sheet's values and passes both onDisk_ and the new record to ReplaceDevice. A change made to the
 * record elsewhere in the meantime therefore makes the save fail instead of being overwritten.
 */
#include "partedit/ceemem_model.h"

#include "common/pc_chipr.h"
#include "partedit/ceedit_model.h"
#include "partedit/pc_chipr_writer.h"
#include "platform/ui.h"

namespace partedit {

namespace {
constexpr const char* kMemTitle = "Memory Device";
}

bool TMemoryEditModel::Load(const std::string& name) {
    pc_chipr::TDeviceRecord rec;
    if (!ReadRecordToEdit(name, rec, kMemTitle)) return false;
    name_ = name;
    position_ = pc_chipr::LastPosition();
    rec_ = rec;
    onDisk_ = rec;

    grid_.Clear();
    cegrid::AddGroup(grid_, "Identification");
    cegrid::AddNumber(grid_, "HW Device ID", rec.HwDeviceId(), true, 0xFFFF, 0);
    cegrid::AddNumber(grid_, "HW Mask", rec.HwMask(), true, 0xFFFF, 0);
    cegrid::EndGroup(grid_);
    AddSheetAndPackage(grid_, rec);
    // Closes the Package group that AddSheetAndPackage leaves open, so the items after it sit at
    // the top level.
    cegrid::EndGroup(grid_);
    // Memory devices count bytes here, up to 24 bits.
    cegrid::AddNumber(grid_, "Memory", rec.ProgramSize(), false, 0xFFFFFF, 0);
    cegrid::AddChoice(grid_, "Algorithm", rec.ProgrammingAlgorithm(),
                      pc_chipr::lists::kProgramming);
    cegrid::AddFlag(grid_, "Obsolete", rec.Obsolete() != 0);
    return true;
}

bool TMemoryEditModel::Save() {
    pc_chipr::TDeviceRecord out = rec_;
    out.SetHwDeviceId(uint16_t(cegrid::GetNumber(grid_, "HW Device ID")));
    out.SetHwMask(uint16_t(cegrid::GetNumber(grid_, "HW Mask")));
    StoreSheetAndPackage(grid_, out);
    out.SetProgramSize(uint32_t(cegrid::GetNumber(grid_, "Memory")));
    out.SetProgrammingAlgorithm(uint8_t(cegrid::GetChoice(grid_, "Algorithm")));
    out.SetObsolete(cegrid::GetFlag(grid_, "Obsolete") ? 1 : 0);
    try {
        // The replace starts from the place where the record was read or last saved. The new place
        // is kept for the next save.
        pc_chipr::SetLastPosition(position_);
        onDisk_ = pc_chipr::ReplaceDevice(onDisk_, out);
        position_ = pc_chipr::LastPosition();
    } catch (const std::exception& e) {
        platform::ui::Ui().MessageBox(e.what(), kMemTitle, platform::ui::TBoxKind::Error);
        return false;
    }
    // Updated only after a successful write, so a failed save leaves rec_ as the base for the next
    // try.
    rec_ = out;
    return true;
}

}  // namespace partedit
