// The chip factory: chooses a target's chip class from the programming
// algorithm of its device record, keeps the target chip while the part stays
// the same (so images, breakpoints and the break mode survive repeated
// downloads), hands the host's erase, program, flag and break modes to every
// chip it gives out, and makes the ICD's own chip for the kind of ICD found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "common/devicerecord.h"
#include "icddriver/chips/fpic.h"

namespace icdchips {

// The chip classes the factory can make. Each family module registers its
// maker; a class without one cannot be served.
enum class TChipClass : uint8_t {
    None,
    Pic16,   // TFPIC16
    Pic18,   // TFPIC18
    DsPic,   // Tfdspic
    ZuvIcd,  // TFZUVICD, the maker's ICD
    McIcd,   // TFMCICD, Microchip's ICD
};

using TChipMaker = std::function<std::unique_ptr<TFPIC>()>;

TChipClass ClassForAlgorithm(uint8_t algorithm);
void RegisterChipClass(TChipClass chipClass, TChipMaker maker);

class TGetPic {
 public:
    TGetPic() = default;
    TGetPic(const TGetPic&) = delete;
    TGetPic& operator=(const TGetPic&) = delete;

    // A target chip for a device ID read from the part, or null.
    TFPIC* ChipForDeviceId(uint16_t deviceId, pc_chipr::TDeviceFamilies families);
    // A target chip for a part name (or "@#" block key), or null.
    TFPIC* ChipForName(std::string_view name);
    // The ICD's own chip for the kind of ICD, or null.
    TFPIC* IcdChip(uint8_t kind);
    TFPIC* TargetChip() const { return HasTargetChip ? targetChip_.get() : nullptr; }

    // Lets the held target chip go with its images, breakpoints and run
    // state; the modes stay, for the chips given out later.
    void DropTarget();

    void SetEraseMode(uint8_t mode);
    void SetProgramMode(uint8_t mode);
    void SetFlags(uint8_t flags);
    void SetBreakMode(uint8_t mode);

    uint8_t ProgramMode = 1;
    bool HasTargetChip = false;
    uint8_t EraseMode = 0;
    uint8_t BreakMode = 0;
    uint8_t Flags = mfAll;
    // The record the last search found.
    const pc_chipr::TDeviceRecord& FoundRecord() const { return found_; }

 private:
    TFPIC* TakeFound(TChipClass chipClass);
    void ApplyModes(TFPIC& chip);

    std::unique_ptr<TFPIC> icdChip_;
    TChipClass icdChipClass_ = TChipClass::None;
    std::unique_ptr<TFPIC> targetChip_;
    pc_chipr::TDeviceRecord found_;
};

// The library's factory, created on first use.
TGetPic& GetPic();
// Library unload: the factory frees its chips.
void FreeGetPic();

}  // namespace icdchips
