// The chip model of the 12- and 14-bit cores and of the memory devices
// reached through the maker's ICD: program words at twice their address in
// the hex file, the configuration word at 0x2007 (12-bit: the record's
// configuration location), data EEPROM at 0x2100, erase by code protection
// and erase mode, the target access code of each programming algorithm, the
// debug and bandgap bits of particular parts, blank images, the comparison
// rules of the verification results, breakpoint patches and the OSCCAL
// search.
#pragma once

#include <cstdint>

#include "icddriver/chips/debugcapable.h"

namespace icdchips {

// The word address of a 14-bit part's configuration word.
inline constexpr uint32_t kPic16ConfigWord = 0x2007;

class TFPIC16 : public TDebugCapable {
 public:
    bool DebugBitEnabled() override;
    void DisableDebugBit() override;
    bool VerifyAfterProgram() override { return true; }
    void BeginConfigWrite() override;
    void BeginProgram() override { EnterProgrammingMode(); }
    void BeginWrite() override { EnterProgrammingMode(); }
    void BeginRead(uint32_t /*address*/) override { EnterProgrammingMode(); }
    void PrepareTarget(uint32_t /*address*/) override { EnterProgrammingMode(); }
    void EraseBeforeProgram(bool erase) override;
    bool AddHexRecord(const memdata& record, hexfile::THEXLoader* loader) override;
    void EraseProgram(uint32_t address, bool erase) override;
    void EraseEeprom(uint32_t address, bool erase) override;
    void WriteRomBlock(const memdata& block) override;
    void ExitProgrammingMode() override;
    void CheckConfigBits() override;
    void AdjustAddress(uint32_t& address) override;
    void MergeRomPatch() override;
    void KeepBandgapBits() override;
    void RestoreBandgapBits() override;
    void ApplyConfigMask() override;
    void EnterProgrammingMode() override;
    uint32_t HexToDeviceAddress(uint32_t address) override { return address >> 1; }
    uint32_t DeviceToHexAddress(uint32_t address) override {
        return address < 0x4200 ? address * 2 : address;
    }
    void ReadConfiguration() override;
    void CompareBlock(const memdata& expected, const memdata& actual, int kind) override;
    void BlankImage() override;
    void BlankProgramImage() override;
    void BlankEepromImage() override;
    uint16_t Checksum() override;
    void EepromBlockToHex(const memdata& block, memdata& hexBlock) override;

    uint8_t RunUntilHalt(int32_t& pc, uint8_t wait) override {
        return RunLoop(pc, wait, 0xFFFFFFFF);
    }
    void Calibrate(uint16_t& value, double& frequency) override;
    bool AddBreakpoint(uint32_t address) override;
    bool RemoveBreakpoint(uint32_t address) override;
    void SetBreakMode(uint8_t mode) override;

    // The access index of SetTargetRomAccess for an algorithm and program
    // mode; -1 when the algorithm sends none.
    static int AccessIndex(uint8_t algorithm, uint8_t programMode);

 private:
    bool IsBandgapPart() const;
    bool WordFamily() const;  // families 1 and 7
    uint32_t ConfigAddress() const;
    uint16_t ErasedWord() const;
    uint32_t PatchGroupWords() const;
    void AddBlankProgram();
    void WriteBreakWord(uint32_t address, const std::vector<uint8_t>& bytes);
};

// Lets the chip factory make TFPIC16 for the PIC12/16 algorithms.
void RegisterPic16Chip();

}  // namespace icdchips
