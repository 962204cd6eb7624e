/*
 * Builds chip objects from device records through a registry of makers keyed by chip class, and
 * holds one target chip and one ICD chip. A search by device ID or by name stores the matching
 * record in found_ and maps its programming algorithm to a class. TakeFound then reuses the held
 * chip when its part name matches, or builds a new one. Each setter stores a mode for chips made
 * later and pushes it into the held target at once.
 */
#include "icddriver/chips/getpic.h"

#include <map>

#include "common/pc_chipr.h"
#include "icddriver/chips/debugcapable.h"
#include "icddriver/link/comdeviceu.h"

namespace icdchips {

namespace {

std::map<TChipClass, TChipMaker>& Makers() {
    // A function-local static is constructed on its first call, so registrations made during other
    // modules' static initialisation find the map ready.
    static std::map<TChipClass, TChipMaker> makers;
    return makers;
}

std::unique_ptr<TFPIC> Make(TChipClass chipClass) {
    auto it = Makers().find(chipClass);
    // An unregistered class or an empty maker gives null, which callers pass on as no chip.
    if (it == Makers().end() || !it->second) return nullptr;
    return it->second();
}

std::unique_ptr<TGetPic> factory;

}  // namespace

TChipClass ClassForAlgorithm(uint8_t algorithm) {
    switch (algorithm) {
        case 1:
        case 2:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 16:
        case 18:
        case 19:
        case 21:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 32:
        case 34:
        case 35:
            return TChipClass::Pic16;
        case 3:
        case 4:
        case 5:
        case 14:
        case 15:
        case 17:
        case 22:
        case 23:
        case 30:
        case 31:
        case 33:
        case 36:
            return TChipClass::Pic18;
        case 20:
            return TChipClass::DsPic;
        default:
            // Algorithm numbers not listed, 0 among them, map to None, and no chip is made for
            // them.
            return TChipClass::None;
    }
}

void RegisterChipClass(TChipClass chipClass, TChipMaker maker) {
    Makers()[chipClass] = std::move(maker);
}

void TGetPic::ApplyModes(TFPIC& chip) {
    chip.EraseMode = EraseMode;
    chip.ProgramMode = ProgramMode;
    chip.Flags = Flags;
    // The name test is case-sensitive: only a record whose name contains the upper-case text DSPIC
    // gets 24-bit addressing.
    chip.DsPicAddressing = found_.Name().find("DSPIC") != std::string::npos;
}

void TGetPic::DropTarget() {
    targetChip_.reset();
    HasTargetChip = false;
}

TFPIC* TGetPic::TakeFound(TChipClass chipClass) {
    // Reuse keeps the chip's images and breakpoints; only the modes and the break mode are
    // refreshed.
    if (HasTargetChip && targetChip_ && targetChip_->GetPartName() == found_.Name()) {
        ApplyModes(*targetChip_);
        if (auto* debug = dynamic_cast<TDebugCapable*>(targetChip_.get()))
            debug->SetBreakMode(BreakMode);
        return targetChip_.get();
    }
    auto chip = Make(chipClass);
    // The old target goes even when Make fails, so a failed switch leaves no target held.
    DropTarget();
    if (!chip) return nullptr;
    targetChip_ = std::move(chip);
    HasTargetChip = true;
    TFPIC& c = *targetChip_;
    c.SetDeviceRecord(found_);
    auto* debug = dynamic_cast<TDebugCapable*>(&c);
    if (debug) debug->SetTargetOutput(comdeviceu::TargetOutputCallback);
    pc_chipr::TDeviceRecord icdRecord;
    if (pc_chipr::FindIcdRecord(found_.IcdRecordNo(), icdRecord)) c.ApplyIcdRecord(icdRecord);
    // Modes are copied after the device and ICD records are applied, so on return the chip holds
    // the host's modes.
    ApplyModes(c);
    if (debug) debug->SetBreakMode(BreakMode);
    return &c;
}

TFPIC* TGetPic::ChipForDeviceId(uint16_t deviceId, pc_chipr::TDeviceFamilies families) {
    bool matched = false;
    pc_chipr::EnumerateChips(
        [&](pc_chipr::TDeviceRecord& rec, void*) {
            const uint16_t mask = rec.HwMask();
            const uint16_t id = rec.HwDeviceId() & mask;
            // A zero masked ID never matches, so a record with mask 0 cannot claim every part.
            // Example: mask 0xFFE0, record ID 0x0720 and read ID 0x072A both mask to 0x0720 and
            // match.
            if (id != 0 && id == (deviceId & mask)) {
                found_ = rec;
                matched = true;
                return false;
            }
            return true;
        },
        families, nullptr);
    if (!matched) return nullptr;
    const TChipClass chipClass = ClassForAlgorithm(found_.ProgrammingAlgorithm());
    if (chipClass == TChipClass::None) {
        // Unlike ChipForName, an unusable match here drops the held target, and found_ already
        // holds the new record.
        DropTarget();
        return nullptr;
    }
    return TakeFound(chipClass);
}

TFPIC* TGetPic::ChipForName(std::string_view name) {
    pc_chipr::TDeviceRecord rec;
    if (!pc_chipr::FindDevice(name, rec)) return nullptr;
    const TChipClass chipClass = ClassForAlgorithm(rec.ProgrammingAlgorithm());
    if (chipClass == TChipClass::None) return nullptr;
    found_ = rec;
    return TakeFound(chipClass);
}

TFPIC* TGetPic::IcdChip(uint8_t kind) {
    TChipClass chipClass = TChipClass::None;
    if (kind == 0)
        chipClass = TChipClass::McIcd;
    else if (kind == 1 || kind == 2 || kind == 4 || kind == 5)
        chipClass = TChipClass::ZuvIcd;
    if (chipClass == TChipClass::None) {
        icdChip_.reset();
        icdChipClass_ = TChipClass::None;
        return nullptr;
    }
    if (!icdChip_ || icdChipClass_ != chipClass) {
        icdChip_ = Make(chipClass);
        // A failed Make resets the class, so the next call tries again.
        icdChipClass_ = icdChip_ ? chipClass : TChipClass::None;
    }
    // ICD chips never use 24-bit addressing, whatever the last target was.
    if (icdChip_) icdChip_->DsPicAddressing = false;
    return icdChip_.get();
}

void TGetPic::SetEraseMode(uint8_t mode) {
    EraseMode = mode;
    if (auto* chip = TargetChip()) chip->EraseMode = mode;
}

void TGetPic::SetProgramMode(uint8_t mode) {
    ProgramMode = mode;
    if (auto* chip = TargetChip()) chip->ProgramMode = mode;
}

void TGetPic::SetFlags(uint8_t flags) {
    Flags = flags;
    if (auto* chip = TargetChip()) chip->Flags = flags;
}

void TGetPic::SetBreakMode(uint8_t mode) {
    BreakMode = mode;
    if (auto* debug = dynamic_cast<TDebugCapable*>(TargetChip())) debug->SetBreakMode(mode);
}

TGetPic& GetPic() {
    // After FreeGetPic the next call builds a fresh factory with default modes.
    if (!factory) factory = std::make_unique<TGetPic>();
    return *factory;
}

void FreeGetPic() { factory.reset(); }

}  // namespace icdchips
