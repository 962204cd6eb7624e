/*
 * Holds a part's program, data EEPROM and configuration images and carries them to and from the
 * target through per-family hooks. A loaded HEX image is cut into packets while its addresses are
 * still hex-file addresses, then converted to device addresses once; ImageInDeviceForm and
 * ConfigAddressConverted stop both steps from running twice until ClearImage. Program erases,
 * writes EEPROM before program memory and may verify. Verify reads each block back and records
 * differing bytes in the verification results. ReadTarget rebuilds the images from the part, and
 * SaveHexFile writes them out. The Flags bits mfProgram, mfEeprom and mfConfig decide which
 * memories any of these touch.
 */
#include "icddriver/chips/fpic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/fuseinfo.h"
#include "common/partmemory.h"
#include "icddriver/chips/chiptexts.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"

namespace icdchips {

using icdexceptions::EICDMemoryReadFailed;
using icdexceptions::EICDMemoryVerifyFailed;
using icdexceptions::EICDMemoryWriteFailed;
using pc_chipr::TDeviceFamily;

namespace {

// Compared with IsPart: this part skips the erase before programming, is read back from hex
// address 32 and has its configuration verified as one masked word.
constexpr const char* kMcp250xx = "MCP250XX";
// Direct reads and read-back steps take at most this many bytes a command.
constexpr uint32_t kReadPiece = 16;

// Three bytes per 24-bit word in the device, four (a zero byte added) in the
// hex file.
std::vector<uint8_t> ExpandDsPicWords(const std::vector<uint8_t>& data) {
    // Reserving a third more is exact for whole words: six bytes a b c d e f become a b c 0 d e f
    // 0. A trailing partial word gets no zero byte.
    std::vector<uint8_t> out;
    out.reserve(data.size() + data.size() / 3);
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        if (i % 3 == 2) out.push_back(0);
    }
    return out;
}

// The bytes of one read piece into the caller's buffer at offset; never past
// the piece or the buffer.
void CopyPiece(const std::vector<uint8_t>& data, size_t n, std::span<uint8_t> buffer,
               size_t offset) {
    // A read that returned fewer than n bytes copies only what it returned, and the rest of the
    // buffer keeps its old contents.
    if (offset >= buffer.size()) return;
    const size_t count = std::min({data.size(), n, buffer.size() - offset});
    std::copy_n(data.begin(), count, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

// Four bytes of the reported size are held back, and the rest is rounded down to a multiple of 6
// so a packet holds whole 24-bit and 16-bit words. For example, 64 gives 60 and 20 gives 12, and 0
// means no report and gives 64. A size below 4 makes p negative, and the floor of 6 still applies.
uint32_t PacketSizeFor(uint8_t maxPacketSize) {
    if (maxPacketSize == 0) return 64;
    const int p = maxPacketSize - 4;
    // A reported size of 4 to 9 would leave no whole words; one 24-bit word
    // and one 16-bit word still fit in a 6-byte packet at the least.
    return static_cast<uint32_t>(std::max(6, p - p % 6));
}

TFPIC::TFPIC() = default;

// Appends rather than replaces, in blocks of 16 erased bytes, so 40 EEPROM bytes give blocks of
// 16, 16 and 8. With no device record nothing is added.
void TFPIC::AddBlankEeprom() {
    const uint32_t total = DeviceLoaded ? DeviceRecord.DataEeBytes() : 0;
    for (uint32_t at = 0; at < total; at += 16) {
        StoredMem block;
        block.Address = static_cast<int32_t>(at);
        block.Data.assign(std::min<uint32_t>(16, total - at), 0xFF);
        EepromImage.push_back(std::move(block));
    }
}

void TFPIC::CompareBytes(const memdata& expected, const memdata& actual, int kind) {
    auto& results = VerificationResults();
    results.SetDeviceRecord(DeviceRecord);
    const size_t n = std::min(expected.Data.size(), actual.Data.size());
    // A 24-bit part's configuration word is three bytes at two addresses:
    // each byte is labelled with its word's address.
    const bool wide = kind == 2 && DeviceLoaded && Family() == TDeviceFamily::Pic24Bit;
    // Only the overlap of the two blocks is compared. Kind 2 (configuration) records every byte,
    // equal or not, kinds 1 and 0 record only differing bytes, and any other kind records nothing.
    for (size_t i = 0; i < n; ++i) {
        // On a 24-bit part, bytes 0 to 2 are labelled address+0 and bytes 3 to 5 address+2.
        const uint32_t at = expected.Address + static_cast<uint32_t>(wide ? i / 3 * 2 : i);
        if (kind == 2)
            results.Add(at, expected.Data[i], pkConfigByte, actual.Data[i]);
        else if ((kind == 1 || kind == 0) && expected.Data[i] != actual.Data[i])
            results.Add(at, expected.Data[i], kind == 1 ? pkProgramByte : pkEepromByte,
                        actual.Data[i]);
    }
}

// The 16-bit sum wraps. Each block adds its little-endian words, and a block's odd trailing byte
// is not counted.
uint16_t TFPIC::ImageChecksum() {
    uint16_t sum = 0;
    for (const auto& b : ProgramImage)
        sum = static_cast<uint16_t>(sum + BlockChecksum(ToMemData(b)));
    return static_cast<uint16_t>(sum + BlockChecksum(ConfigBlock));
}

// The qualified call runs this class's ClearImage; in a destructor an override from a derived
// class would not run in any case.
TFPIC::~TFPIC() { TFPIC::ClearImage(); }

// Images ---------------------------------------------------------------

void TFPIC::ClearEepromImage() { EepromImage.clear(); }

void TFPIC::ClearProgramImage() {
    ProgramImage.clear();
    PatchedProgramImage.clear();
}

// Both conversion flags are reset so the next image is cut and converted afresh. ConfigBlock and
// the patches are kept.
void TFPIC::ClearImage() {
    ClearEepromImage();
    ClearProgramImage();
    ImageInDeviceForm = false;
    ConfigAddressConverted = false;
    ConfigRecords.clear();
    ExecutiveImage.clear();
    StackImage.clear();
}

// The base class only drops the records; LoadHexFile calls this after every successful load.
void TFPIC::CheckConfigBits() { ConfigRecords.clear(); }

std::vector<uint32_t> TFPIC::MemoryBounds() const {
    return DeviceLoaded ? partmemory::Boundaries(DeviceRecord) : std::vector<uint32_t>{};
}

// An empty result means accepted. With no device record every list is accepted, and only program
// records (Kind 0) with data are judged.
std::string TFPIC::RefuseRecords(const std::vector<memdata>& records) {
    if (!DeviceLoaded) return {};
    std::vector<partmemory::TRecordSpan> spans;
    for (const auto& r : records)
        if (r.Kind == 0 && !r.Data.empty())
            spans.push_back({r.Address, static_cast<uint32_t>(r.Data.size())});
    // The exports verify an EEPROM image alone and write a configuration
    // alone for their hosts; a download to be run is its host's to judge.
    if (std::string why = partmemory::JudgeImage(DeviceRecord, spans, false).Refusal; !why.empty())
        return why;
    // The whole-image judgement runs first; after it, each program record is checked for the
    // part's wide words, and the first refusal found is returned.
    for (const auto& r : records)
        if (r.Kind == 0)
            if (std::string why = partmemory::WideWordRefusal(DeviceRecord, r.Address, r.Data);
                !why.empty())
                return why;
    return {};
}

// Kept apart from DeviceRecord; ExecutiveAddress in the debug class reads it only after this has
// set IcdRecordLoaded.
void TFPIC::ApplyIcdRecord(const pc_chipr::TDeviceRecord& record) {
    IcdRecord = pc_chipr::TIcdRecord(record);
    IcdRecordLoaded = true;
}

void TFPIC::ReadConfiguration() { ConfigBlock.Data.clear(); }

void TFPIC::EepromBlockToHex(const memdata& block, memdata& hexBlock) { hexBlock = block; }

// Fails both on different bytes and on a read that returns a different count; Verify tells the two
// apart by the size of actual.
bool TFPIC::VerifyEepromBlock(const memdata& block, memdata& actual) {
    actual = {};
    ReadEepromBlock(block.Address, static_cast<uint32_t>(block.Data.size()), actual);
    return actual.Data == block.Data;
}

bool TFPIC::VerifyRomBlock(const memdata& block, memdata& actual) {
    actual = {};
    ReadRomBlock(block.Address, static_cast<uint32_t>(block.Data.size()), actual);
    return actual.Data == block.Data;
}

// Compares only the first little-endian word under mask. For example, with mask 7, a written
// 0x00F3 and a read 0x0083 both give 3 and pass. A block of fewer than two bytes on either side
// falls back to an exact comparison.
bool TFPIC::VerifyConfigBlock(const memdata& block, memdata& actual, uint16_t mask) {
    actual = {};
    ReadRomBlock(block.Address, static_cast<uint32_t>(block.Data.size()), actual);
    if (block.Data.size() < 2 || actual.Data.size() < 2) return actual.Data == block.Data;
    const unsigned expected = block.Data[0] | block.Data[1] << 8;
    const unsigned got = actual.Data[0] | actual.Data[1] << 8;
    return (expected & mask) == (got & mask);
}

bool TFPIC::VerifyIdBlock(const memdata& block, memdata& actual) {
    return VerifyRomBlock(block, actual);
}

void TFPIC::SetDeviceRecord(const pc_chipr::TDeviceRecord& record) {
    DeviceRecord = record;
    DeviceLoaded = true;
}

std::string TFPIC::GetPartName() const { return DeviceLoaded ? DeviceRecord.Name() : ""; }

uint8_t TFPIC::MaxPacketSize() { return zuvcommands::GetMaxPacketSize(); }

memdata TFPIC::ToMemData(const StoredMem& block) {
    memdata m;
    m.Address = static_cast<uint32_t>(block.Address);
    m.Data = block.Data;
    return m;
}

uint32_t TFPIC::ImageSize(const TMemImage& image) {
    uint32_t total = 0;
    for (const auto& b : image) total += static_cast<uint32_t>(b.Data.size());
    return total;
}

// With no callback the work goes on. The percent is rounded to the nearest integer, so 49.6 shows
// as 50, and text is cut to 255 characters.
bool TFPIC::Report(const TProgressCallback& progress, double percent, bool canCancel,
                   const std::string& text) {
    if (!progress) return true;
    const int rounded = static_cast<int>(std::nearbyint(percent));
    // A refusal counts only when canCancel is set; otherwise the caller continues whatever the
    // callback returns.
    return progress(rounded, canCancel, text.substr(0, 255)) || !canCancel;
}

// Loading ----------------------------------------------------------------

void TFPIC::LoadHexFile(const std::string& fileName, std::string& comment, std::string& error) {
    // Any error leaves its text in error and returns with the images untouched; an empty error
    // means the load succeeded.
    error.clear();
    hexfile::THEXLoader loader;
    bool opened = false;
    try {
        opened = loader.Open(fileName);
    } catch (const std::exception& e) {
        error = e.what();  // far larger than a HEX file can be
        return;
    }
    if (!opened) {
        error = "Could not open file: " + fileName;
        return;
    }
    // Read and judged whole first: a damaged or refused file leaves the
    // images as they were.
    std::vector<memdata> records;
    // ReadHexImage both parses the file and judges it for the part; the images are replaced only
    // after it returns no error.
    error = ReadHexImage(loader, *this, fileName, false, records);
    if (!error.empty()) return;
    FillImages(records, &loader);
    // Only the file name, without its directory, is kept; it appears in the progress texts.
    FileName = std::filesystem::path(fileName).filename().string();
    comment = hexfile::THEXLoader::ReadTrailerComment(fileName);
    CheckConfigBits();
}

// Packets and addresses ----------------------------------------------------

void TFPIC::SplitImage(TMemImage& image, uint32_t packetSize, bool programRules) {
    // The running hex address of the next byte decides the cuts. A new block starts when a source
    // block does not continue it, when the current block is full, or when it reaches a memory
    // boundary, so adjacent source blocks merge into full packets. Program rules (PIC18 padding,
    // 24-bit addressing, boundaries) apply only to program memory.
    const bool pic18 = programRules && DeviceLoaded && Family() == TDeviceFamily::Pic18;
    const bool dsPic = programRules && DsPicAddressing;
    // A packet never runs from one memory of the part into the next (the
    // last program word and the ID locations): the ICD writes each memory
    // by its own rules and refuses a write across.
    const std::vector<uint32_t> bounds = programRules ? MemoryBounds() : std::vector<uint32_t>{};
    // std::binary_search needs the boundaries in ascending order.
    const auto atBound = [&](int64_t at) {
        return std::binary_search(bounds.begin(), bounds.end(), at,
                                  [](int64_t a, int64_t b) { return a < b; });
    };
    TMemImage out;
    // -1 matches no block address, so the first source block always opens a packet.
    int64_t running = -1;
    auto open = [&](int64_t at) {
        StoredMem b;
        b.Address = static_cast<int32_t>(at);
        // PIC18 packets begin on even addresses.
        if (pic18 && (at & 1)) {
            b.Address = static_cast<int32_t>(at - 1);
            b.Data.push_back(0xFF);
        }
        out.push_back(std::move(b));
    };
    for (const auto& src : image) {
        // The check on emptiness guards out.back() before any block exists.
        if (out.empty() || running != src.Address || out.back().Data.size() >= packetSize) {
            running = src.Address;
            open(running);
        }
        for (size_t k = 0; k < src.Data.size(); ++k) {
            // A block is split at a boundary only once it already has bytes; otherwise a packet
            // just opened at the boundary would be opened again.
            if (out.back().Data.size() >= packetSize ||
                (!out.back().Data.empty() && atBound(running)))
                open(running);
            // On a 24-bit part running advances 1, 1, then 2 for each three bytes, so 12 data
            // bytes cover 16 hex-address units.
            out.back().Data.push_back(src.Data[k]);
            // Three data bytes of a 24-bit part cover four hex-address units.
            running += (dsPic && k % 3 == 2) ? 2 : 1;
        }
    }
    image = std::move(out);
}

// Cutting uses hex-file addresses, so once the image is in device form it is not cut again. A
// packet size of 0 falls back to 64.
void TFPIC::SplitBlocks(uint32_t packetSize) {
    if (ImageInDeviceForm) return;
    if (packetSize == 0) packetSize = 64;
    SplitImage(ProgramImage, packetSize, true);
    SplitImage(EepromImage, packetSize, false);
}

// Only the program image and the configuration block are converted; EEPROM addresses are used as
// they are.
void TFPIC::ToDeviceAddresses() {
    if (ImageInDeviceForm) return;
    for (auto& b : ProgramImage)
        b.Address = static_cast<int32_t>(HexToDeviceAddress(static_cast<uint32_t>(b.Address)));
    // The configuration address has its own flag, so that address is never converted twice.
    if (!ConfigAddressConverted) ConfigBlock.Address = HexToDeviceAddress(ConfigBlock.Address);
    ImageInDeviceForm = true;
    ConfigAddressConverted = true;
}

// Programming and verifying --------------------------------------------------

void TFPIC::Program(const TProgressCallback& progress, bool canCancel, bool verifyCanCancel,
                    int writeStart, int writeEnd, int verifyStart, int verifyEnd, bool erase) {
    // The order matters: packets are cut while addresses are still hex-file addresses, converted
    // next, and only then are the patches spliced in by address.
    BeginProgram();
    if (!IsPart(kMcp250xx)) EraseBeforeProgram(erase);
    SplitBlocks(PacketSize());
    ToDeviceAddresses();
    MergeRomPatch();
    MergeEepromPatch();

    uint32_t total = 0;
    if (Flags & mfEeprom) total += EepromImageSize();
    if (Flags & mfProgram) total += ProgramImageSize();
    // Progress per byte: from 0 to 100 over 400 bytes advances 0.25 each. With nothing to write
    // the step is 0.
    const double step = total ? double(writeEnd - writeStart) / total : 0.0;
    uint32_t written = 0;
    const std::string text = "Write Data: " + FileName;
    // A cancel leaves programming mode before throwing, so the target is not left in it.
    auto report = [&] {
        if (!Report(progress, writeStart + written * step, canCancel, text)) {
            ExitProgrammingMode();
            throw EICDMemoryWriteFailed(kCanceled);
        }
    };

    // EEPROM goes first. It is erased from its first block's address, and programming mode is
    // entered, before its blocks are written.
    if ((Flags & mfEeprom) && !EepromImage.empty()) {
        EraseEeprom(static_cast<uint32_t>(EepromImage.front().Address), erase);
        EnterProgrammingMode();
        for (const auto& b : EepromImage) {
            WriteEepromBlock(ToMemData(b));
            written += static_cast<uint32_t>(b.Data.size());
            report();
        }
        EndEepromWrite();
    }
    if ((Flags & mfProgram) && !ProgramImage.empty()) {
        // Reports the progress reached after EEPROM before the program erase starts.
        report();
        EraseProgram(static_cast<uint32_t>(ProgramImage.front().Address), erase);
        for (const auto& b : ProgramImage) {
            memdata block = ToMemData(b);
            // PIC18 program memory is written in whole 16-bit words.
            if (DeviceLoaded && Family() == TDeviceFamily::Pic18 && block.Data.size() % 2)
                block.Data.push_back(0xFF);
            WriteRomBlock(block);
            // The unpadded size is counted, so progress ends at writeEnd even when PIC18 blocks
            // were padded to whole words.
            written += static_cast<uint32_t>(b.Data.size());
            report();
        }
    }
    // Uses the verify range of the progress bar. The configuration is left out and the read hooks
    // are not called.
    if (VerifyAfterProgram())
        Verify(progress, verifyCanCancel, verifyStart, verifyEnd, false, false);
}

void TFPIC::ProgramAll(const TProgressCallback& progress, bool canCancel, bool verifyCanCancel,
                       bool erase) {
    Program(progress, canCancel, verifyCanCancel, 0, 100, 0, 100, erase);
}

void TFPIC::Verify(const TProgressCallback& progress, bool canCancel, int start, int end,
                   bool verifyConfig, bool callHooks, bool ignoreDebugBit) {
    // Does nothing when Program has already converted the image, so Verify can also run alone on a
    // freshly loaded image.
    ToDeviceAddresses();
    ApplyConfigMask();
    KeepBandgapBits();
    // With hooks, reading starts at the first program block's device address.
    if (callHooks && !ProgramImage.empty())
        BeginRead(static_cast<uint32_t>(ProgramImage.front().Address));

    uint32_t total = 0;
    if (Flags & mfEeprom) total += EepromImageSize();
    if (Flags & mfProgram) total += ProgramImageSize();
    const double step = total ? double(end - start) / total : 0.0;
    uint32_t verified = 0;
    const std::string text = "Verify Data: " + FileName;
    // A refusal ends the verify quietly; what was found so far stays recorded.
    auto report = [&] { return Report(progress, start + verified * step, canCancel, text); };
    // A refusal before any read returns without touching the target.
    if (!report()) return;

    // Returns false when progress was refused, which ends the whole verify.
    auto verifyImage = [&](const TMemImage& image, bool program) {
        for (const auto& b : image) {
            const memdata block = ToMemData(b);
            memdata actual;
            const bool same =
                program ? VerifyRomBlock(block, actual) : VerifyEepromBlock(block, actual);
            // A block that reads back at its full length but differs is recorded byte by byte, and
            // the verify continues; only a short or long read throws.
            if (!same) {
                if (actual.Data.size() != block.Data.size())
                    throw EICDMemoryVerifyFailed(kWrongAmount);
                CompareBlock(block, actual, program ? 1 : 0);
            }
            verified += static_cast<uint32_t>(b.Data.size());
            if (!report()) return false;
        }
        return true;
    };
    if ((Flags & mfProgram) && !verifyImage(ProgramImage, true)) return;
    // The EEPROM hook gets the first EEPROM address, or 0 when there is no EEPROM image.
    if (callHooks)
        PrepareTarget(EepromImage.empty() ? 0 : static_cast<uint32_t>(EepromImage.front().Address));
    if ((Flags & mfEeprom) && !verifyImage(EepromImage, false)) return;
    // The configuration is checked only when the caller asks and the part has it.
    if ((Flags & mfConfig) && verifyConfig) VerifyConfiguration(ignoreDebugBit);
}

void TFPIC::VerifyAll(const TProgressCallback& progress, bool canCancel, bool verifyConfig,
                      bool callHooks, bool ignoreDebugBit) {
    Verify(progress, canCancel, 0, 100, verifyConfig, callHooks, ignoreDebugBit);
}

void TFPIC::WriteConfiguration() {
    // Writing the configuration also verifies it, so a mismatch is recorded or thrown here.
    if ((Flags & mfConfig) && !ConfigBlock.Data.empty()) {
        BeginConfigWrite();
        WriteRomBlock(ConfigBlock);
        EndConfigWrite();
        VerifyConfiguration();
    }
    // Runs whether or not a configuration was written, closing the ROM write.
    EndRomWrite();
}

void TFPIC::VerifyConfiguration(bool ignoreDebugBit) {
    // Nothing to check without the configuration flag or data.
    if (!(Flags & mfConfig) || ConfigBlock.Data.empty()) return;
    memdata actual;
    bool same;
    // The three families read their configuration back in different ways: a masked word for the
    // MCP part, the ID-block read for 24-bit parts, and a plain ROM read otherwise.
    if (IsPart(kMcp250xx))
        same = VerifyConfigBlock(ConfigBlock, actual, 7);
    else if (DeviceLoaded && Family() == TDeviceFamily::Pic24Bit)
        same = VerifyIdBlock(ConfigBlock, actual);
    else
        same = VerifyRomBlock(ConfigBlock, actual);
    if (same) return;
    // The byte loop below indexes actual by the configuration's size, and this check keeps that in
    // bounds.
    if (actual.Data.size() != ConfigBlock.Data.size()) throw EICDMemoryVerifyFailed(kWrongAmount);
    // A part reads its unimplemented configuration bits as its data sheet
    // says, whatever was written: only the bits it implements are compared,
    // and a difference is reported with the others as the part reads them.
    memdata expected = ConfigBlock;
    // The MCP part gets no table, so only the debug bits below can mask it.
    auto implemented = IsPart(kMcp250xx) ? std::vector<uint8_t>{} : ImplementedConfigBits();
    // When debug bits are ignored they are taken out of the implemented set. With no table, the
    // set starts as every bit so that only the debug bits are dropped.
    if (const auto debug = ignoreDebugBit ? DebugBitMask() : std::vector<uint8_t>{};
        !debug.empty()) {
        if (implemented.empty()) implemented.assign(debug.size(), 0xFF);
        for (size_t i = 0; i < implemented.size(); ++i)
            implemented[i] = static_cast<uint8_t>(implemented[i] & ~debug[i]);
    }
    // With implemented bits 0x3F, a written 0x3F and a read 0xFF give an expected 0x3F | (0xFF &
    // 0xC0) = 0xFF, which equals the read value and passes.
    if (!implemented.empty()) {
        for (size_t i = 0; i < expected.Data.size(); ++i)
            expected.Data[i] = static_cast<uint8_t>((expected.Data[i] & implemented[i]) |
                                                    (actual.Data[i] & ~implemented[i]));
        if (expected.Data == actual.Data) return;
    }
    // Kind 2 records every configuration byte, showing the whole word beside the one that differs.
    CompareBlock(expected, actual, 2);
}

void TFPIC::PlaceWordBits(std::vector<uint8_t>& mask, size_t wordNumber, uint16_t bits) const {
    // A 24-bit part's word is three bytes, the upper one unimplemented.
    const size_t width = DeviceLoaded && Family() == TDeviceFamily::Pic24Bit ? 3 : 2;
    // Words are numbered from 1, each two bytes wide, or three on a 24-bit part, low byte first.
    // Word 2 of a 24-bit part fills bytes 3 and 4. Bits that fall outside the mask are dropped, so
    // word 0 wraps past the end and places nothing.
    const size_t at = (wordNumber - 1) * width;
    if (at < mask.size()) mask[at] |= static_cast<uint8_t>(bits);
    if (at + 1 < mask.size()) mask[at + 1] |= static_cast<uint8_t>(bits >> 8);
}

std::vector<uint8_t> TFPIC::ImplementedConfigBits() const {
    if (!DeviceLoaded) return {};
    // Covers at least one word past the block's own size and at least every word the part's table
    // names, whichever is more.
    const size_t words = ConfigBlock.Data.size() / 2 + 1;
    std::vector<uint8_t> mask(ConfigBlock.Data.size(), 0);
    bool named = false;
    // Bits of the same word from different entries are ORed together.
    for (size_t n = 1; n <= std::max<size_t>(words, fuseinfo::ConfigWordCount(DeviceRecord)); ++n) {
        const uint16_t bits = fuseinfo::ConfigWordBits(DeviceRecord, static_cast<uint8_t>(n));
        named = named || bits != 0;
        PlaceWordBits(mask, n, bits);
    }
    // A table that names nothing tells nothing: every bit is compared.
    return named ? mask : std::vector<uint8_t>{};
}

std::vector<uint8_t> TFPIC::DebugBitMask() const {
    uint8_t word = 0;
    uint16_t bits = 0;
    // Empty when there is no device, no no-debug entry, or the entry has no bits.
    if (!DeviceLoaded || !fuseinfo::NoDebugBits(DeviceRecord, word, bits) || bits == 0) return {};
    std::vector<uint8_t> mask(ConfigBlock.Data.size(), 0);
    PlaceWordBits(mask, word, bits);
    const bool reached = std::any_of(mask.begin(), mask.end(), [](uint8_t b) { return b != 0; });
    // A word that lies outside the configuration block gives an empty mask too.
    return reached ? mask : std::vector<uint8_t>{};
}

bool TFPIC::SetNoDebugBits() {
    const auto mask = DebugBitMask();
    // The mask is sized to ConfigBlock, so the indexing stays in bounds; an empty mask changes
    // nothing and returns false.
    for (size_t i = 0; i < mask.size(); ++i) ConfigBlock.Data[i] |= mask[i];
    return !mask.empty();
}

// Returns true only when the part's debug bits are known and every one of them is clear in
// ConfigBlock; known tells an unknown part from a set bit.
bool TFPIC::DebugBitClear(bool& known) const {
    const auto mask = DebugBitMask();
    known = !mask.empty();
    for (size_t i = 0; i < mask.size(); ++i)
        if (ConfigBlock.Data[i] & mask[i]) return false;
    // Reaching here with an empty mask returns false, because known is false.
    return known;
}

// Reading back -------------------------------------------------------------

void TFPIC::ReadTarget(const TProgressCallback& progress, bool canCancel, bool withEeprom) {
    // The images are cleared first, so a failed read leaves them partly filled, not mixed with the
    // earlier ones.
    ClearImage();
    const bool mcp = IsPart(kMcp250xx);
    // The MCP part is read from hex address 32 but filed from 0, because each block's address has
    // the base taken off.
    const uint32_t hexBase = mcp ? 32 : 0;
    uint32_t h = hexBase;
    uint32_t remaining = 0;
    if (DeviceLoaded && (Flags & mfProgram)) {
        // remaining counts hex-address units; PIC18 and 24-bit program sizes are doubled into
        // them.
        remaining = DeviceToHexAddress(DeviceRecord.ProgramSize());
        if (Family() == TDeviceFamily::Pic18 || DsPicAddressing) remaining *= 2;
    }
    const bool readEeprom = withEeprom && (Flags & mfEeprom);
    const uint32_t eepromBytes = DeviceLoaded ? DeviceRecord.DataEeBytes() : 0;
    const uint32_t total = remaining + (readEeprom ? eepromBytes : 0);
    // A step of 1 with nothing to read avoids dividing by zero.
    const double step = total ? 100.0 / total : 1.0;
    uint32_t done = 0;
    const std::string text = "Read Data: " + FileName;
    auto report = [&] {
        if (!Report(progress, done * step, canCancel, text)) {
            ExitProgrammingMode();
            throw EICDMemoryReadFailed(kCanceled);
        }
    };

    // One read step: 16 hex-address units (12 data bytes on a 24-bit part,
    // whose blocks get their zero bytes back before they are filed).
    auto readStep = [&](uint32_t units) {
        // A 24-bit read of 16 units is 12 bytes, and shorter ones are whole words, so 8 units read
        // 6 bytes. Fewer than 4 units read nothing, and nothing is filed for them.
        memdata block;
        if (DsPicAddressing) {
            const uint32_t bytes = units >= 16 ? 12 : (units / 4) * 3;
            if (bytes) ReadRomBlock(HexToDeviceAddress(h), bytes, block);
            block.Data = ExpandDsPicWords(block.Data);
        } else {
            ReadRomBlock(HexToDeviceAddress(h), units, block);
        }
        // Program blocks are filed at hex-file addresses, so the image is in hex form, as if
        // loaded from a file.
        block.Address = h - hexBase;
        block.Kind = 0;
        if (!block.Data.empty()) AddHexRecord(block, nullptr);
        // h always advances by the full units, even when nothing was read.
        h += units;
    };

    if (Flags & mfProgram) {
        BeginRead(h);
        // Progress counts hex units, matching total.
        while (remaining > 0) {
            const uint32_t units = std::min(kReadPiece, remaining);
            readStep(units);
            remaining -= units;
            done += units;
            report();
        }
        if (!DsPicAddressing && !mcp && DeviceLoaded) {
            const auto family = Family();
            // On 12-bit and 14-bit parts the ID word address is doubled into the hex file's byte
            // addressing; 8 bytes are read there.
            const uint32_t idHex =
                (family == TDeviceFamily::Pic12Bit || family == TDeviceFamily::Pic14Bit)
                    ? uint32_t(DeviceRecord.IdLocation()) * 2
                    : 0x200000;
            memdata block;
            ReadRomBlock(HexToDeviceAddress(idHex), 8, block);
            block.Address = idHex;
            block.Kind = 0;
            AddHexRecord(block, nullptr);
        }
    }
    if (Flags & mfConfig) {
        // ReadConfiguration is a family hook; the base version only empties ConfigBlock.
        ReadConfiguration();
        if (DeviceLoaded && Family() == TDeviceFamily::Pic12Bit &&
            ConfigBlock.Address == DeviceRecord.ConfigLocation())
            ConfigBlock.Address = 0xFFF;
        // 24-bit configuration bytes get their zero bytes back, as in the hex-file form.
        if (DsPicAddressing) ConfigBlock.Data = ExpandDsPicWords(ConfigBlock.Data);
    }
    // Program reading is closed before the EEPROM is prepared.
    EndRead();
    // 24-bit parts are left out here; their EEPROM is read below as program space.
    if (readEeprom && !DsPicAddressing) {
        PrepareTarget(0);
        // 8-byte steps, the last one shorter. The blocks are filed at EEPROM byte addresses and
        // counted in the progress.
        for (uint32_t at = 0; at < eepromBytes; at += 8) {
            const uint32_t count = std::min<uint32_t>(8, eepromBytes - at);
            memdata block;
            ReadEepromBlock(at, count, block);
            EepromImage.push_back({static_cast<int32_t>(at), block.Data});
            done += count;
            report();
        }
        EndEepromRead();
    }
    if (DsPicAddressing && (Flags & mfProgram)) {
        // The 24-bit parts' data EEPROM, read as program space.
        h = 0x1000000;
        // These reads go through the same step as program memory but do not report progress.
        BeginRead(h);
        for (uint32_t left = 2944; left > 0;) {
            const uint32_t units = std::min(kReadPiece, left);
            readStep(units);
            left -= units;
        }
    }
    // Reached only when no read threw; a cancel exits programming mode inside report.
    ExitProgrammingMode();
}

bool TFPIC::SaveHexFile(const std::string& fileName) {
    // Unlike LoadHexFile, the name is kept as given, path included.
    FileName = fileName;
    hexfile::THEXWriter writer;
    if (Flags & mfProgram)
        for (const auto& b : ProgramImage) writer.Add(ToMemData(b));
    if (Flags & mfEeprom)
        for (const auto& b : EepromImage) {
            memdata hex;
            // Each EEPROM block goes through the per-family conversion; the base version copies it
            // unchanged.
            EepromBlockToHex(ToMemData(b), hex);
            writer.Add(hex);
        }
    if ((Flags & mfConfig) && !ConfigBlock.Data.empty()) {
        // The configuration block holds a device address, converted back for the file.
        const uint32_t at = DeviceToHexAddress(ConfigBlock.Address);
        const auto& d = ConfigBlock.Data;
        // On 24-bit parts the configuration is written in records of at most 16 file bytes; 20
        // bytes give records of 16 and 4 at at and at+16.
        if (DsPicAddressing) {
            // Records of 16 file bytes (four words), however many words.
            for (size_t from = 0; from < d.size(); from += 16) {
                const size_t n = std::min<size_t>(16, d.size() - from);
                writer.Add(
                    {at + static_cast<uint32_t>(from),
                     {d.begin() + static_cast<long>(from), d.begin() + static_cast<long>(from + n)},
                     0});
            }
        } else {
            writer.Add({at, d, 0});
        }
    }
    const std::string part = GetPartName();
    const bool leading = part.rfind("PIC18", 0) == 0 || DsPicAddressing;
    // The part name goes in a comment line; the leading flag is set for PIC18 names and 24-bit
    // parts.
    return writer.SaveToFile(fileName, ";" + part, leading);
}

// Direct access --------------------------------------------------------------

void TFPIC::ReadRomPieces(uint32_t address, uint16_t count, std::span<uint8_t> buffer) {
    // A 24-bit word is three bytes over two address units, so a piece holds
    // whole words; elsewhere the next piece starts where the bytes read so
    // far end, counted through the hex-file form, which is byte addressed
    // (on word-addressed parts 16 bytes are 8 words, not 16).
    const uint32_t piece = DsPicAddressing ? 15 : kReadPiece;
    // 24-bit reads use pieces of 15 bytes, five whole words. Reading 20 bytes at 0x100 does 15 at
    // 0x100, then 5 at 0x100 + 15/3*2 = 0x10A.
    const uint32_t hexStart = DeviceToHexAddress(address);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(piece, count - done);
        // Elsewhere each piece's device address is found through the byte-addressed hex form, so a
        // second piece starts at hexStart + 16.
        const uint32_t at =
            DsPicAddressing ? address + done / 3 * 2 : HexToDeviceAddress(hexStart + done);
        memdata block;
        ReadRomBlock(at, n, block);
        CopyPiece(block.Data, n, buffer, done);
        done += n;
    }
}

void TFPIC::ReadProgramBytes(uint32_t address, uint16_t count, std::span<uint8_t> buffer) {
    // With no bytes asked or no program memory the buffer is left as it was.
    if (count == 0 || !(Flags & mfProgram)) return;
    // Only brackets the reads; unlike the EEPROM read, programming mode is not left here.
    BeginRead(address);
    ReadRomPieces(address, count, buffer);
    EndRead();
}

void TFPIC::ReadEepromBytes(uint32_t address, uint16_t count, std::span<uint8_t> buffer) {
    if (count == 0 || !(Flags & mfEeprom)) return;
    BeginRead(address);
    // EEPROM is byte addressed, so pieces follow each other directly.
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min<uint32_t>(kReadPiece, count - done);
        memdata block;
        ReadEepromBlock(address + done, n, block);
        CopyPiece(block.Data, n, buffer, done);
        done += n;
    }
    EndRead();
    // Programming mode is left after an EEPROM read.
    ExitProgrammingMode();
}

int TFPIC::WriteBytes(const TProgressCallback& progress, const std::string& text,
                      std::span<const uint8_t> data, uint32_t address, bool program) {
    // The bytes go out as one block at the given device address, without
    // cutting or conversion.
    ImageInDeviceForm = true;
    // Without the memory's flag nothing is written, but the full size is still returned.
    const uint8_t flag = program ? mfProgram : mfEeprom;
    if (!(Flags & flag)) return static_cast<int>(data.size());
    TMemImage& image = program ? ProgramImage : EepromImage;
    // The loaded image of that memory is replaced by this one block and is lost.
    image.clear();
    image.push_back({static_cast<int32_t>(address), {data.begin(), data.end()}});
    // The write hooks run in this order before any block, and the ROM hook gets the block's
    // address.
    BeginWrite();
    AfterBeginWrite();
    if (program) BeforeWriteRom(address);
    const uint32_t total = ImageSize(image);
    uint32_t written = 0;
    for (const auto& b : image) {
        // Progress is given before each block, starting at 0, and can always cancel; a cancel
        // leaves programming mode and throws.
        if (progress) {
            const int percent = total ? static_cast<int>(written * 100 / total) : 0;
            if (!progress(percent, true, text)) {
                ExitProgrammingMode();
                throw EICDMemoryWriteFailed(kCanceled);
            }
        }
        if (program)
            WriteRomBlock(ToMemData(b));
        else
            WriteEepromBlock(ToMemData(b));
        written += static_cast<uint32_t>(b.Data.size());
    }
    // The result is the size asked for, whatever the flags allowed.
    return static_cast<int>(data.size());
}

int TFPIC::WriteProgramBytes(const TProgressCallback& progress, const std::string& text,
                             std::span<const uint8_t> data, uint32_t address) {
    return WriteBytes(progress, text, data, address, true);
}

int TFPIC::WriteEepromBytes(const TProgressCallback& progress, const std::string& text,
                            std::span<const uint8_t> data, uint32_t address) {
    return WriteBytes(progress, text, data, address, false);
}

// Patches --------------------------------------------------------------------

int TFPIC::AddRomPatch(uint32_t address, std::span<const uint8_t> data) {
    // Only one patch is kept; a new call replaces it. Without the flag the old patch stays, and
    // its size is returned.
    if (Flags & mfProgram) {
        RomPatch.Address = static_cast<int32_t>(address);
        RomPatch.Data.assign(data.begin(), data.end());
    }
    return static_cast<int>(RomPatch.Data.size());
}

int TFPIC::AddEepromPatch(uint32_t address, std::span<const uint8_t> data) {
    if (Flags & mfEeprom) {
        EepromPatch.Address = static_cast<int32_t>(address);
        EepromPatch.Data.assign(data.begin(), data.end());
    }
    return static_cast<int>(EepromPatch.Data.size());
}

void TFPIC::ClearPatches() {
    RomPatch = {};
    EepromPatch = {};
}

// Bytes map one to one onto EEPROM addresses.
void TFPIC::MergeEepromPatch() {
    if ((Flags & mfEeprom) && !EepromPatch.Data.empty()) SplicePatch(EepromImage, EepromPatch, 1);
    // Cleared even when not merged, so each patch reaches at most one Program.
    EepromPatch.Data.clear();
}

void TFPIC::SplicePatch(TMemImage& image, const StoredMem& patch, uint32_t bytesPerAddress) {
    // Each byte is looked up by its own address in the blocks as they are,
    // so the patch lands where its address says whatever size the packets
    // were cut to and wherever the image has holes.
    const size_t n = patch.Data.size();
    // placed marks the bytes that already landed in an existing block.
    std::vector<bool> placed(n, false);
    for (size_t k = 0; k < n; ++k) {
        // With two bytes per address, bytes 0 and 1 of a patch at 0x10 go to address 0x10, and
        // bytes 2 and 3 to 0x11.
        const int64_t address = int64_t(patch.Address) + int64_t(k / bytesPerAddress);
        for (auto& b : image) {
            if (address < b.Address) continue;
            // The first block in image order that holds the byte takes it.
            const uint64_t at =
                uint64_t(address - b.Address) * bytesPerAddress + k % bytesPerAddress;
            if (at < b.Data.size()) {
                b.Data[at] = patch.Data[k];
                placed[k] = true;
                break;
            }
        }
    }
    // Bytes no block holds become blocks of their own, starting on a whole
    // address unit.
    for (size_t k = 0; k < n;) {
        // A patch at 0x10 with two bytes per address and five bytes, over one 4-byte block at
        // 0x10, leaves byte 4 unplaced. It becomes a block at 0x12 holding that one byte.
        if (placed[k]) {
            ++k;
            continue;
        }
        // Rounding down to a whole address unit can copy an already placed byte of the same unit
        // into the new block again.
        size_t first = k - k % bytesPerAddress;
        size_t end = k;
        while (end < n && !placed[end]) ++end;
        StoredMem block;
        // The block address counts address units from the patch's start.
        block.Address = static_cast<int32_t>(patch.Address + int64_t(first / bytesPerAddress));
        block.Data.assign(patch.Data.begin() + static_cast<long>(first),
                          patch.Data.begin() + static_cast<long>(end));
        image.push_back(std::move(block));
        k = end;
    }
}

// Stack ----------------------------------------------------------------------

int TFPIC::WriteStack(uint32_t address, std::span<const uint8_t> data) {
    // The stack image is replaced by this one block, and its size is returned.
    StackImage.clear();
    StackImage.push_back({static_cast<int32_t>(address), {data.begin(), data.end()}});
    // Written at once through the family's stack hook.
    for (const auto& b : StackImage) WriteStackBlock(ToMemData(b));
    return static_cast<int>(data.size());
}

void TFPIC::ReadStack(uint32_t address, uint16_t count, std::span<uint8_t> buffer) {
    // A count of 0 does not read at all.
    if (count == 0) return;
    memdata block;
    ReadStackBlock(address, count, block);
    // Copies no more than was read, the buffer holds or was asked for.
    std::copy_n(block.Data.begin(), std::min({block.Data.size(), buffer.size(), size_t(count)}),
                buffer.begin());
}

// Calibration word -------------------------------------------------------------

uint16_t TFPIC::ReadWord(uint32_t address) {
    // Bytes that the read does not fill stay 0.
    uint8_t bytes[2] = {0, 0};
    BeginRead(address);
    ReadRomPieces(address, 2, bytes);
    EndRead();
    // Little-endian word.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

void TFPIC::SaveCalibrationWord() {
    // 0 means nothing saved, which also covers parts without a calibration location.
    CalibrationWord = 0;
    // Reads the last program word, at ProgramSize() - 1.
    if (DeviceLoaded && DeviceRecord.OsccalLocation() != 0 && DeviceRecord.ProgramSize() > 0)
        CalibrationWord = ReadWord(DeviceRecord.ProgramSize() - 1);
}

void TFPIC::RestoreCalibrationWord() {
    // Nothing is restored unless a nonzero word was saved and the part has a calibration location.
    if (CalibrationWord == 0 || !DeviceLoaded || DeviceRecord.OsccalLocation() == 0 ||
        DeviceRecord.ProgramSize() == 0)
        return;
    const uint8_t word[2] = {static_cast<uint8_t>(CalibrationWord),
                             static_cast<uint8_t>(CalibrationWord >> 8)};
    // The erased value is all ones in a 12-bit or a 14-bit word.
    const uint16_t erased = Family() == TDeviceFamily::Pic12Bit ? 0x0FFF : 0x3FFF;
    const uint32_t last = DeviceRecord.ProgramSize() - 1;
    // Writes back only over an erased word, so a value already in place is left alone.
    if (ReadWord(last) == erased) WriteProgramBytes(nullptr, "", word, last);

    // Parts that keep a backup copy of the value.
    struct TBackup {
        const char* part;
        uint32_t address;
    };
    // Looked up by part name.
    static constexpr TBackup kBackups[] = {
        {"PIC10F200", 0x104}, {"PIC10F204", 0x104}, {"PIC10F202", 0x204},
        {"PIC10F206", 0x204}, {"PIC12F508", 0x204}, {"PIC12F509", 0x404},
        {"PIC12F510", 0x404}, {"PIC16F505", 0x404}, {"PIC16F506", 0x404},
    };
    // The first matching part decides and ends the search; parts not listed are done after the
    // main word.
    for (const auto& b : kBackups) {
        if (!IsPart(b.part)) continue;
        // The backup copy is also written only when it reads erased.
        if (ReadWord(b.address) == 0x0FFF) WriteProgramBytes(nullptr, "", word, b.address);
        return;
    }
}

// Sums little-endian pairs, wrapping at 16 bits. For {0x01, 0x02, 0x03} the sum is 0x0201, and the
// odd last byte is not counted.
uint16_t TFPIC::BlockChecksum(const memdata& block) {
    uint16_t sum = 0;
    for (size_t i = 0; i + 1 < block.Data.size(); i += 2)
        sum = static_cast<uint16_t>(sum + (block.Data[i] | block.Data[i + 1] << 8));
    return sum;
}

}  // namespace icdchips
