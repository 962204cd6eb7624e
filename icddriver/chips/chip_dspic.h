// The chip model of the 24-bit dsPIC cores reached through the maker's ICD.
// A program word is 24 bits over two device address units; the hex file
// gives it four bytes (three data bytes and a zero) at twice the device
// address, and the images hold the three data bytes. Configuration words
// sit at 0xF80000 (hex 0x1F00000), three bytes each; the part is erased in
// bulk only; breakpoints in break mode 1 rewrite whole program blocks,
// whose patched copies are kept beside the program image.
#pragma once

#include <cstdint>

#include "icddriver/chips/debugcapable.h"

namespace icdchips {

class Tfdspic : public TDebugCapable {
 public:
    static constexpr uint32_t kConfigAddress = 0xF80000;
    static constexpr uint32_t kConfigHex = 0x1F00000;
    static constexpr uint32_t kEepromHex = 0xF00000;
    // The data EEPROM ends here in device addresses, read as program space.
    static constexpr uint32_t kEepromEnd = 0x800000;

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
    uint32_t HexToDeviceAddress(uint32_t address) override { return address / 2; }
    uint32_t DeviceToHexAddress(uint32_t address) override {
        return address < 0x18000 || address > 0xF7FFFF ? address * 2 : address;
    }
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

 private:
    uint32_t ConfigCount() const;
    // A device address in the part's data EEPROM.
    bool InDataEeprom(uint32_t address) const;
    bool SkipErase() const;
    void AddBlankProgram();
    // The program image block that holds the device address (-1: none), the
    // byte offset of its word and the block's device address.
    int FindBlock(uint32_t address, size_t& offset, uint32_t& start) const;
    // The block as program memory holds it now: its patched copy when there
    // is one.
    StoredMem CurrentBlock(int index);
    bool Patch(TBreakPoint& bp);
    void Unpatch(TBreakPoint& bp);
};

// Lets the chip factory make Tfdspic for the dsPIC algorithm.
void RegisterDsPicChip();

}  // namespace icdchips
