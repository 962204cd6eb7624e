// The "Erase/Verify Options" frame of the advanced window without its
// form: erase the chip or one of its memories, check that it is blank, or
// verify it against a file; mismatches open the "Verification Results"
// window.
#pragma once

#include <cstdint>

#include "icd/advancedctrl_model.h"

namespace icd {

// Regions of the blank check.
constexpr int32_t kBlankChip = 1;
constexpr int32_t kBlankProgram = 2;
constexpr int32_t kBlankDataEeprom = 3;
// Modes of the erase.
constexpr uint8_t kEraseProgram = 0;
constexpr uint8_t kEraseDataEeprom = 1;
constexpr uint8_t kEraseChip = 2;

class TDelFrameModel {
 public:
    explicit TDelFrameModel(TAdvancedCtrlModel& window) : window_(window) {}
    virtual ~TDelFrameModel() = default;
    TDelFrameModel(const TDelFrameModel&) = delete;
    TDelFrameModel& operator=(const TDelFrameModel&) = delete;

    // "Chip Erase", "Program Memory Erase", "Data EEPROM Erase".
    void EraseClick(uint8_t mode);
    // "Chip Blank", "Program Memory Blank", "Data EEPROM Blank".
    void BlankClick(int32_t region);
    // "Verify Against File": the window's open dialog first.
    void VerifyClick();

 private:
    // The verification result after a blank check or a verify whose call
    // went through.
    void ShowVerificationResult();

    TAdvancedCtrlModel& window_;
};

}  // namespace icd
