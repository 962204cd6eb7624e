// The processors of the ICDs themselves, and a target reached through
// Microchip's ICD. None of them is debugged: they reuse the framework's
// images, file loading, packet cutting and address conversion, and write
// through the reload commands of the ICD they sit in.
//
//   TFZUVICD    the maker's ICD (or production programmer) when its firmware
//               is replaced: through its bootloader or its own reload mode.
//   TFMCICD     the processor of Microchip's ICD when the maker's firmware
//               goes onto it; the switch code is written last.
//   TFMCTARGET  a target chip programmed through Microchip's ICD.
#pragma once

#include <cstdint>

#include "icddriver/chips/fpic.h"

namespace icdchips {

class TFZUVICD : public TFPIC {
 public:
    static constexpr uint32_t kBlockBytes = 64;
    // Blocks one erase command takes (its count is one byte).
    static constexpr uint32_t kMaxEraseBlocks = 255;

    bool VerifyAfterProgram() override { return false; }
    bool AddHexRecord(const memdata& record, hexfile::THEXLoader* loader) override;
    // Firmware images follow the ICD's own filing rules, not a target's.
    std::string RefuseRecords(const std::vector<memdata>&) override { return {}; }
    void ReadRomBlock(uint32_t address, uint32_t count, memdata& block) override;
    void Program(const TProgressCallback& progress, bool canCancel, bool verifyCanCancel,
                 int writeStart, int writeEnd, int verifyStart, int verifyEnd, bool erase) override;
    uint32_t HexToDeviceAddress(uint32_t address) override {
        return Pic18Firmware ? address : address / 2;
    }

    void SetPic18Firmware(bool value) { Pic18Firmware = value; }
    // The kind of ICD being updated (the export layer's ICD type).
    void SetIcdType(uint8_t type) { IcdType = type; }
    void ClearImage() override;

    bool Pic18Firmware = false;
    uint8_t IcdType = 1;
    // A file taken as PIC16 firmware held records that only a PIC18
    // processor has (extended addresses); they were not filed.
    bool HeldPic18Records = false;
};

class TFMCICD : public TFPIC {
 public:
    bool VerifyAfterProgram() override { return false; }
    bool AddHexRecord(const memdata& record, hexfile::THEXLoader* loader) override;
    // Firmware images follow the ICD's own filing rules, not a target's.
    std::string RefuseRecords(const std::vector<memdata>&) override { return {}; }
    void Program(const TProgressCallback& progress, bool canCancel, bool verifyCanCancel,
                 int writeStart, int writeEnd, int verifyStart, int verifyEnd, bool erase) override;
    uint32_t HexToDeviceAddress(uint32_t address) override { return address; }

    uint32_t SwitchCodeStart = 0;
    uint32_t SwitchCodeLength = 0;

 protected:
    // Microchip's ICD has no packet-size command.
    uint8_t MaxPacketSize() override { return 0; }
};

class TFMCTARGET : public TFPIC {
 public:
    bool VerifyAfterProgram() override { return false; }
    bool AddHexRecord(const memdata& record, hexfile::THEXLoader* loader) override;
    // Microchip's ICD files a target image by its own rules.
    std::string RefuseRecords(const std::vector<memdata>&) override { return {}; }
    void EraseProgram(uint32_t address, bool erase) override;
    void WriteRomBlock(const memdata& block) override;
    void WriteEepromBlock(const memdata& block) override;
    void EndRomWrite() override;
    void EndEepromWrite() override;
    void EraseEeprom(uint32_t address, bool erase) override;

 protected:
    uint8_t MaxPacketSize() override { return 0; }
};

// Registers the two ICD processors with the chip factory (library load).
void RegisterIcdChips();

}  // namespace icdchips
