// The chip model of the PIC18 core reached through the maker's ICD. Its
// parts are byte addressed, so hex-file and device addresses agree: the
// configuration bytes sit at 0x300000 and data EEPROM at 0xF00000 in the
// hex file. Program writes wait longer for their acknowledgement, the
// PIC18FXX20 parts warn about boot-block and microprocessor modes before
// they are erased, and breakpoints in break mode 1 patch whole 64-byte rows
// with a write-and-check retry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "icddriver/chips/debugcapable.h"

namespace icdchips {

// Shows a warning to the host (text, caption); raises to cancel.
using TIcdWarning = std::function<void(const std::string& text, const std::string& caption)>;

class TFPIC18 : public TDebugCapable {
 public:
    static constexpr uint32_t kConfigAddress = 0x300000;
    static constexpr uint32_t kEepromAddress = 0xF00000;
    static constexpr uint32_t kRowBytes = 64;
    static constexpr int kPatchAttempts = 10;

    bool DebugBitEnabled() override;
    void DisableDebugBit() override;
    bool VerifyAfterProgram() override { return true; }
    void BeginWrite() override { EnterProgrammingMode(); }
    void BeginRead(uint32_t /*address*/) override { EnterProgrammingMode(); }
    void PrepareTarget(uint32_t /*address*/) override { EnterProgrammingMode(); }
    void EraseBeforeProgram(bool erase) override;
    bool AddHexRecord(const memdata& record, hexfile::THEXLoader* loader) override;
    void EraseProgram(uint32_t address, bool erase) override;
    void EraseEeprom(uint32_t address, bool erase) override;
    void WriteRomBlock(const memdata& block) override;
    void WriteStackBlock(const memdata& block) override;
    void ReadStackBlock(uint32_t address, uint32_t count, memdata& block) override;
    void ExitProgrammingMode() override;
    void CheckConfigBits() override;
    void MergeRomPatch() override;
    void EnterProgrammingMode() override;
    void ReadConfiguration() override;
    void CompareBlock(const memdata& expected, const memdata& actual, int kind) override;
    void BlankImage() override;
    void BlankProgramImage() override;
    void BlankEepromImage() override;
    uint16_t Checksum() override;
    void EepromBlockToHex(const memdata& block, memdata& hexBlock) override;

    uint8_t RunUntilHalt(int32_t& pc, uint8_t wait) override { return RunLoop(pc, wait, 0xFFFFFF); }
    bool AddBreakpoint(uint32_t address) override;
    bool RemoveBreakpoint(uint32_t address) override;
    void SetBreakMode(uint8_t mode) override;

    // The access index of SetTargetRomAccess for an algorithm and program
    // mode; -1 when nothing is sent.
    static int AccessIndex(uint8_t algorithm, uint8_t programMode);

    // The host's warning; without one nothing is shown.
    TIcdWarning ShowWarning;

 private:
    uint32_t ConfigCount() const;
    int WriteTimeoutMs() const;
    void BootModeWarning();
    void AddBlankProgram();
    // Puts bytes at address's offset in its row and checks the row; the
    // attempt that held (1-based), 0 after every attempt failed.
    int PatchRow(uint32_t address, const std::vector<uint8_t>& bytes,
                 std::vector<uint8_t>* replaced);
    bool SetPatch(TBreakPoint& bp);
    bool ClearPatch(TBreakPoint& bp);
};

// Lets the chip factory make TFPIC18 for the PIC18 algorithms; warning is
// handed to every chip made.
void RegisterPic18Chip(TIcdWarning warning);

}  // namespace icdchips
