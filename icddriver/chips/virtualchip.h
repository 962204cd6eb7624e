// The abstract chip: every chip the driver programs or debugs (the target and
// the ICD's own processor) is one of these. The slots are the steps the
// programming sequences call; each family fills in those it needs and the
// rest do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/hexfile.h"

namespace icdchips {

using hexfile::memdata;

// Percent 0-100, whether the host may cancel, the step's text; false cancels.
using TProgressCallback = std::function<bool(int percent, bool canCancel, const std::string& text)>;

class TVirtualChip;

// What a loader says of a file it cannot take in: the reason the HEX
// reader or the chip gave, after the head every host knows.
inline constexpr const char* kBadHexFile = "Bad file format or checksum: ";

// The blocks of an image as the chip models take them, from its records as
// the file holds them: bytes placed by address (hexfile PlaceByAddress), a
// 24-bit part's (words24) as words of three bytes (hexfile ToWords24,
// which throws for a fourth byte that is not zero).
std::vector<memdata> PlaceImage(const std::vector<memdata>& records, bool words24);

// Every data record of the open HEX file for chip, as icd reads it before
// connecting, each address adjusted by the chip when adjust is set, read
// whole and judged before any image is touched: "" with the blocks in the
// chip's own form (PlaceImage), or why the file is refused. The file's
// addresses are judged as the file holds them, before they are taken as
// 24-bit words, so a file made for another family is refused for where its
// data lie, not for the bytes of words it never held.
std::string ReadHexImage(hexfile::THEXLoader& loader, TVirtualChip& chip,
                         const std::string& fileName, bool adjust, std::vector<memdata>& records);

// A file loader: fills a chip's images from one file; the loaders and their
// registry live with the link layer. Loaders never raise: every failure is
// errorText.
class IFileLoader {
 public:
    virtual ~IFileLoader() = default;
    virtual void Load(TVirtualChip& chip, std::string& errorText) = 0;
    // Adds the extensions served, each with its dot, upper case.
    virtual void GetExtensions(std::vector<std::string>& list) const = 0;
    virtual std::shared_ptr<IFileLoader> Clone() const = 0;
    virtual void SetFileName(const std::string& fileName) = 0;
    virtual std::string GetFileName() const = 0;
};

class TVirtualChip {
 public:
    virtual ~TVirtualChip() = default;

    virtual bool DebugBitEnabled() { return false; }
    virtual void DisableDebugBit() {}
    virtual bool VerifyAfterProgram() = 0;
    virtual void BeginConfigWrite() {}
    virtual void BeginProgram() {}
    virtual void BeginWrite() {}
    virtual void EraseBeforeProgram(bool /*erase*/) {}
    virtual void AfterBeginWrite() {}
    // loader is the HEX reader that delivered the record, or null.
    virtual bool AddHexRecord(const memdata& /*record*/, hexfile::THEXLoader* /*loader*/) {
        return true;
    }
    virtual void ClearEepromImage() {}
    virtual void ClearProgramImage() {}
    virtual void ClearImage() {}
    virtual void EraseProgram(uint32_t /*address*/, bool /*erase*/) {}
    virtual void BeginRead(uint32_t /*address*/) {}
    virtual void BeforeWriteRom(uint32_t /*address*/) {}
    virtual void WriteRomBlock(const memdata& /*block*/) {}
    virtual void WriteEepromBlock(const memdata& /*block*/) {}
    virtual void ReadRomBlock(uint32_t /*address*/, uint32_t /*count*/, memdata& /*block*/) {}
    virtual void ReadEepromBlock(uint32_t /*address*/, uint32_t /*count*/, memdata& /*block*/) {}
    virtual void EndRomWrite() {}
    virtual void EndEepromWrite() {}
    virtual void EndRead() {}
    virtual void EndEepromRead() {}
    virtual void EraseEeprom(uint32_t /*address*/, bool /*erase*/) {}
    virtual void PrepareTarget(uint32_t /*address*/) {}
    virtual void WriteStackBlock(const memdata& /*block*/) {}
    virtual void ReadStackBlock(uint32_t /*address*/, uint32_t /*count*/, memdata& /*block*/) {}
    virtual void ExitProgrammingMode() {}
    virtual void CheckConfigBits() {}
    virtual void AdjustAddress(uint32_t& /*address*/) {}

    // Lets loader fill the images; errorText stays empty on success.
    void LoadFile(IFileLoader* loader, std::string& errorText);

    // Why records, as the file holds them (four bytes a word for a 24-bit
    // part), must not reach the images: one lies outside the part's
    // memories, or none holds a word for the part. Empty when they may;
    // asked before the images are touched, so that a refused file changes
    // nothing.
    virtual std::string RefuseRecords(const std::vector<memdata>& /*records*/) { return {}; }
    // The part the images are for, as the device database names it; empty
    // when the chip stands for no such part, and a file's part is then not
    // judged.
    virtual std::string ImagePartName() const { return {}; }
    // Where the part's memories begin and end, in file addresses, lowest
    // first; none when the chip stands for no part.
    virtual std::vector<uint32_t> MemoryBounds() const { return {}; }
    // ClearImage, then every record to AddHexRecord with the loader, cut
    // where it runs from one memory into the next, so that each piece is
    // filed where it lands.
    void FillImages(const std::vector<memdata>& records, hexfile::THEXLoader* loader);

    // Shown in progress texts.
    std::string FileName;
    // Three data bytes per four hex-address units (24-bit parts).
    bool DsPicAddressing = false;
};

}  // namespace icdchips
