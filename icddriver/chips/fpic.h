// The programming framework of every chip model: the part's device record,
// the images to write or just read, and the family-independent sequences
// (load a HEX file, cut into packets, convert addresses, program, verify,
// read back, save, direct byte access, patches, calibration word). What
// depends on the core family is reached through the virtual slots.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/devicerecord.h"
#include "icddriver/chips/breakpoints.h"
#include "icddriver/chips/storedmem.h"
#include "icddriver/chips/virtualchip.h"

namespace icdchips {

// Memory flags: which memories the sequences touch.
enum : uint8_t {
    mfProgram = 1,
    mfEeprom = 2,
    mfConfig = 4,
    mfAll = 7,
};

// Packet size for a maximum packet size p reported by the ICD: whole 16- and
// 24-bit words, 64 when the ICD reports 0 (cut to whole words by a 24-bit
// part: PacketSize).
uint32_t PacketSizeFor(uint8_t maxPacketSize);

class TFPIC : public TVirtualChip {
 public:
    TFPIC();
    ~TFPIC() override;

    // Slots of the abstract chip that the framework fills in.
    void ClearEepromImage() override;
    void ClearProgramImage() override;
    void ClearImage() override;
    void CheckConfigBits() override;
    // A record outside the part's memories, or no word for the part.
    std::string RefuseRecords(const std::vector<memdata>& records) override;
    std::string ImagePartName() const override { return GetPartName(); }
    std::vector<uint32_t> MemoryBounds() const override;

    virtual void Program(const TProgressCallback& progress, bool canCancel, bool verifyCanCancel,
                         int writeStart, int writeEnd, int verifyStart, int verifyEnd, bool erase);
    virtual void MergeRomPatch() {}
    virtual void ApplyIcdRecord(const pc_chipr::TDeviceRecord& record);
    virtual void KeepBandgapBits() {}
    virtual void RestoreBandgapBits() {}
    virtual void ApplyConfigMask() {}
    virtual void EnterProgrammingMode() {}
    virtual uint32_t HexToDeviceAddress(uint32_t address) { return address; }
    virtual uint32_t DeviceToHexAddress(uint32_t address) { return address; }
    virtual void ReadConfiguration();
    // kind: 0 EEPROM, 1 program, 2 configuration.
    virtual void CompareBlock(const memdata& /*expected*/, const memdata& /*actual*/,
                              int /*kind*/) {}
    virtual void BlankImage() {}
    virtual void BlankProgramImage() {}
    virtual void BlankEepromImage() {}
    virtual uint16_t Checksum() { return 0; }
    virtual void EepromBlockToHex(const memdata& block, memdata& hexBlock);
    virtual bool VerifyEepromBlock(const memdata& block, memdata& actual);
    virtual bool VerifyRomBlock(const memdata& block, memdata& actual);
    virtual bool VerifyConfigBlock(const memdata& block, memdata& actual, uint16_t mask);
    virtual bool VerifyIdBlock(const memdata& block, memdata& actual);
    virtual void EndConfigWrite() {}

    void SetDeviceRecord(const pc_chipr::TDeviceRecord& record);
    void GetDeviceRecord(pc_chipr::TDeviceRecord& record) const { record = DeviceRecord; }
    std::string GetPartName() const;

    // Error "" on success; a file that cannot be opened or read is reported
    // in error, a bad configuration record raises.
    void LoadHexFile(const std::string& fileName, std::string& comment, std::string& error);
    void ProgramAll(const TProgressCallback& progress, bool canCancel, bool verifyCanCancel,
                    bool erase);
    // ignoreDebugBit: the configuration is compared without the part's debug
    // bit, which a download sets as its session needs, whatever the file says.
    void Verify(const TProgressCallback& progress, bool canCancel, int start, int end,
                bool verifyConfig, bool callHooks, bool ignoreDebugBit = false);
    void VerifyAll(const TProgressCallback& progress, bool canCancel, bool verifyConfig,
                   bool callHooks, bool ignoreDebugBit = false);
    void WriteConfiguration();
    void VerifyConfiguration(bool ignoreDebugBit = false);
    // The bits of each byte of ConfigBlock that the part implements, as its
    // fuse table names them; empty when the table names none.
    std::vector<uint8_t> ImplementedConfigBits() const;
    // The bits of each byte of ConfigBlock that are the part's debug bit, as
    // its NODEBUG fuse entry names it; empty when the table names none or
    // ConfigBlock does not reach its word.
    std::vector<uint8_t> DebugBitMask() const;
    void ReadTarget(const TProgressCallback& progress, bool canCancel, bool withEeprom);
    bool SaveHexFile(const std::string& fileName);

    void ReadProgramBytes(uint32_t address, uint16_t count, std::span<uint8_t> buffer);
    void ReadEepromBytes(uint32_t address, uint16_t count, std::span<uint8_t> buffer);
    int WriteProgramBytes(const TProgressCallback& progress, const std::string& text,
                          std::span<const uint8_t> data, uint32_t address);
    int WriteEepromBytes(const TProgressCallback& progress, const std::string& text,
                         std::span<const uint8_t> data, uint32_t address);

    // A patch is for the next download only: a new one replaces the last
    // (an ID burned twice must not grow past its field), and every download
    // drops what it did not merge.
    int AddRomPatch(uint32_t address, std::span<const uint8_t> data);
    int AddEepromPatch(uint32_t address, std::span<const uint8_t> data);
    void MergeEepromPatch();
    void ClearPatches();

    int WriteStack(uint32_t address, std::span<const uint8_t> data);
    void ReadStack(uint32_t address, uint16_t count, std::span<uint8_t> buffer);

    void SaveCalibrationWord();
    void RestoreCalibrationWord();

    void GetConfigBlock(memdata& block) const { block = ConfigBlock; }
    uint32_t ProgramImageSize() const { return ImageSize(ProgramImage); }
    uint32_t EepromImageSize() const { return ImageSize(EepromImage); }
    uint32_t StackImageSize() const { return ImageSize(StackImage); }

    void SplitBlocks(uint32_t packetSize);
    void ToDeviceAddresses();
    static uint16_t BlockChecksum(const memdata& block);

    TBreakPointList Breakpoints;
    pc_chipr::TDeviceRecord DeviceRecord;
    bool DeviceLoaded = false;
    pc_chipr::TIcdRecord IcdRecord;
    bool IcdRecordLoaded = false;
    uint8_t EraseMode = 0;
    uint8_t ProgramMode = 0;
    uint8_t Flags = mfAll;
    uint16_t CalibrationWord = 0;
    TMemImage EepromImage;
    TMemImage ProgramImage;
    TMemImage PatchedProgramImage;
    TMemImage ExecutiveImage;
    TMemImage StackImage;
    memdata ConfigBlock;
    TMemImage ConfigRecords;
    bool ImageInDeviceForm = false;
    bool ConfigAddressConverted = false;
    StoredMem RomPatch;
    StoredMem EepromPatch;

 protected:
    // The ICD's maximum packet size (0 when it does not say), asked of the
    // ICD each time the images are cut.
    virtual uint8_t MaxPacketSize();
    // The packet size of the sequences for the ICD in use, in whole words
    // of the part: where the ICD reports no size, 64 bytes would end in the
    // middle of a 24-bit word, which the ICD cannot write.
    uint32_t PacketSize() {
        const uint32_t n = PacketSizeFor(MaxPacketSize());
        return DsPicAddressing ? n - n % 3 : n;
    }

    // Puts patch's bytes into image at the patch address: bytes that a block
    // holds are replaced in place, the others become blocks of their own at
    // the end. bytesPerAddress is 2 where an address is a 16-bit word.
    static void SplicePatch(TMemImage& image, const StoredMem& patch, uint32_t bytesPerAddress);

    static memdata ToMemData(const StoredMem& block);
    static uint32_t ImageSize(const TMemImage& image);

    // What the families share: an erased EEPROM image in 16-byte blocks, the
    // byte-by-byte comparison of the byte-addressed families, and the checksum
    // over the program image and the configuration.
    void AddBlankEeprom();
    // Sets the debug bit of ConfigBlock (the debugger off); false when the
    // part's table names none.
    bool SetNoDebugBits();
    // Whether ConfigBlock leaves the debug bit clear (the debugger on);
    // false, with known cleared, when the part's table names none.
    bool DebugBitClear(bool& known) const;
    void CompareBytes(const memdata& expected, const memdata& actual, int kind);
    uint16_t ImageChecksum();
    bool IsPart(const char* name) const { return GetPartName() == name; }
    // One progress call at percent rounded to the nearest (halves to even),
    // the text cut to 255; false only when the host refused and may cancel.
    static bool Report(const TProgressCallback& progress, double percent, bool canCancel,
                       const std::string& text);
    pc_chipr::TDeviceFamily Family() const { return DeviceRecord.Family(); }

 private:
    void SplitImage(TMemImage& image, uint32_t packetSize, bool programRules);
    // A ConfigBlock-sized mask with bits in configuration word wordNumber
    // (from 1): two bytes a word, three on a 24-bit part.
    void PlaceWordBits(std::vector<uint8_t>& mask, size_t wordNumber, uint16_t bits) const;
    int WriteBytes(const TProgressCallback& progress, const std::string& text,
                   std::span<const uint8_t> data, uint32_t address, bool program);
    void ReadRomPieces(uint32_t address, uint16_t count, std::span<uint8_t> buffer);
    uint16_t ReadWord(uint32_t address);
    void ReadHexStep(uint32_t hexAddress, uint32_t hexUnits, uint32_t& h);
};

}  // namespace icdchips
