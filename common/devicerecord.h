// The records of the device database (devices.dat): a device record and an
// ICD style record, each 2048 bytes in memory (first block, then the second
// block or zeros). Every field is read and written at its byte offset,
// little-endian and unaligned, so a record is exactly what lies on disk.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc_chipr {

constexpr size_t kBlockSize = 1024;
constexpr size_t kRecordSize = 2048;
// Name area of a record block: a length byte and up to 15 characters.
constexpr size_t kNameOffset = 512;
constexpr size_t kMaxNameLength = 15;
// The second block's name position, always "@CONT" in memory.
constexpr size_t kContinuationOffset = 1536;
// Non-zero in a first block whose record takes two blocks.
constexpr size_t kSecondBlockOffset = 1023;
constexpr size_t kMaxFuseEntries = 130;

enum class TDeviceFamily : uint8_t {
    Pic12Bit = 0,
    Pic14Bit = 1,
    Pic17 = 2,
    Pic18 = 3,
    Sx = 4,
    Avr = 5,
    Pic24Bit = 6,
    Memory = 7,
};

// A set of families in one byte, bit n for family n.
using TDeviceFamilies = uint8_t;
constexpr TDeviceFamilies FamilyBit(TDeviceFamily f) {
    return static_cast<TDeviceFamilies>(1u << static_cast<unsigned>(f));
}

// The 2048 bytes of a record with offset access shared by both kinds.
class TRecordBytes {
 public:
    TRecordBytes() { bytes_.fill(0); }

    std::span<uint8_t, kRecordSize> Bytes() { return bytes_; }
    std::span<const uint8_t, kRecordSize> Bytes() const { return bytes_; }
    bool operator==(const TRecordBytes& other) const { return bytes_ == other.bytes_; }

    uint8_t U8(size_t off) const { return bytes_.at(off); }
    uint16_t U16(size_t off) const;
    uint32_t U32(size_t off) const;
    uint64_t U64(size_t off) const;
    double F64(size_t off) const;
    void SetU8(size_t off, uint8_t v) { bytes_.at(off) = v; }
    void SetU16(size_t off, uint16_t v);
    void SetU32(size_t off, uint32_t v);
    void SetU64(size_t off, uint64_t v);
    void SetF64(size_t off, double v);
    bool Bit(size_t off, unsigned bit) const { return (U8(off + bit / 8) >> (bit % 8)) & 1; }
    void SetBit(size_t off, unsigned bit, bool on);

    // A length-prefixed string of at most maxLen characters at off; a stored
    // length past maxLen is cut to maxLen.
    std::string ShortString(size_t off, size_t maxLen) const;
    void SetShortString(size_t off, size_t maxLen, std::string_view text);

    // Name of the record (offset 512).
    std::string Name() const { return ShortString(kNameOffset, kMaxNameLength); }
    void SetName(std::string_view name) { SetShortString(kNameOffset, kMaxNameLength, name); }
    // Non-zero: the record takes two blocks on disk.
    uint8_t SecondBlock() const { return U8(kSecondBlockOffset); }
    void SetSecondBlock(uint8_t v) { SetU8(kSecondBlockOffset, v); }
    // The name at 1536 of every record in memory.
    std::string ContinuationName() const { return ShortString(kContinuationOffset, 15); }
    void MarkContinuation() { SetShortString(kContinuationOffset, 5, "@CONT"); }

 protected:
    std::array<uint8_t, kRecordSize> bytes_;
};

// A device record. Field names follow the captions of the device editor.
class TDeviceRecord : public TRecordBytes {
 public:
#define QEL_U8(name, off)                    \
    uint8_t name() const { return U8(off); } \
    void Set##name(uint8_t v) { SetU8(off, v); }
#define QEL_U16(name, off)                     \
    uint16_t name() const { return U16(off); } \
    void Set##name(uint16_t v) { SetU16(off, v); }
#define QEL_U32(name, off)                     \
    uint32_t name() const { return U32(off); } \
    void Set##name(uint32_t v) { SetU32(off, v); }

    // RAM map (families other than 3 and 6): one byte per RAM address 0-511,
    // 0 where the C compiler may use the address (the editors show the
    // complement, so there a set byte marks usable RAM).
    uint8_t RamMap(size_t address) const { return U8(address); }
    void SetRamMap(size_t address, uint8_t v) { SetU8(address, v); }
    // 16-bit pointers are offered when RAM map byte 288 is zero.
    bool SixteenBitPointers() const { return U8(288) == 0; }
    // Family 3: bank n (0-15) exists when its byte is 0 (255 = absent).
    uint8_t RamBanks(size_t bank) const { return U8(bank); }
    void SetRamBanks(size_t bank, uint8_t v) { SetU8(bank, v); }
    // Family 6: high bytes of the 16-bit pin masks, index 0-10 for the port
    // letters A..K (index 8, port I, is never used).
    uint8_t PortHigh(size_t index) const { return U8(index); }
    void SetPortHigh(size_t index, uint8_t v) { SetU8(index, v); }
    // Family 6 pin-list choices: IC1..IC8, OC1..OC8, INT0..INT4.
    uint8_t IcPin(int n) const { return U8(25 + n); }
    void SetIcPin(int n, uint8_t v) { SetU8(25 + n, v); }
    uint8_t OcPin(int n) const { return U8(33 + n); }
    void SetOcPin(int n, uint8_t v) { SetU8(33 + n, v); }
    uint8_t IntPin(int n) const { return U8(42 + n); }
    void SetIntPin(int n, uint8_t v) { SetU8(42 + n, v); }
    QEL_U8(FltaPin, 50)
    QEL_U8(FltbPin, 51)
    QEL_U8(OcfaPin, 52)
    QEL_U8(OcfbPin, 53)
    // Families 3 and 6: configuration word number ("CW") of fuse entry 1..80.
    uint8_t FuseConfigWord(int entry) const { return U8(255 + entry); }
    void SetFuseConfigWord(int entry, uint8_t v) { SetU8(255 + entry, v); }

    QEL_U16(CDeviceId, 528)
    TDeviceFamily Family() const { return static_cast<TDeviceFamily>(U8(530)); }
    void SetFamily(TDeviceFamily f) { SetU8(530, static_cast<uint8_t>(f)); }
    QEL_U8(CScratchRam, 531)
    QEL_U16(ProgramWords, 532)
    QEL_U8(ProgramWordsHigh, 931)
    // Program memory size in words, bits 0-23.
    uint32_t ProgramSize() const { return ProgramWords() + 65536u * ProgramWordsHigh(); }
    void SetProgramSize(uint32_t words);
    QEL_U8(Uart1, 534)
    QEL_U8(DataEe, 536)
    QEL_U8(DataEeHigh, 586)
    // Data EEPROM size in bytes (kept in units of 16 bytes).
    uint32_t DataEeBytes() const { return 16u * (DataEe() + 256u * DataEeHigh()); }
    void SetDataEeBytes(uint32_t bytes);
    QEL_U8(NoPerifInterrupts, 537)
    QEL_U8(PowerOnReset, 538)
    QEL_U8(Comparator, 539)
    QEL_U8(HasSpi, 540)
    QEL_U8(Timer1, 541)
    QEL_U8(ParSlavePort, 542)
    QEL_U8(CcpUnits, 543)
    QEL_U8(I2cSlave, 545)
    QEL_U8(NoTris, 546)
    QEL_U8(DirectLcd, 547)
    QEL_U8(SfrIn100, 548)
    QEL_U16(HwDeviceId, 549)
    QEL_U16(HwMask, 551)
    QEL_U8(ProgrammingAlgorithm, 553)
    QEL_U8(IcdRecordNo, 554)
    QEL_U8(Tested, 555)
    QEL_U8(NeedsIcdChip, 556)
    QEL_U8(IcdCantCalibrate, 587)
    QEL_U16(ConfigLocation, 588)
    QEL_U32(DataEeStart, 590)
    QEL_U8(AdcChannels, 594)
    QEL_U8(FlashAccess, 595)
    QEL_U8(ThreeVoltProgramming, 596)
    QEL_U16(IdLocation, 601)
    // Pin mask of a port by letter 'A'..'K' (no 'I'); bit n = pin n exists.
    uint8_t PortMask(char port) const;
    void SetPortMask(char port, uint8_t v);
    QEL_U32(Errata, 610)
    QEL_U16(MplabId, 824)
    QEL_U8(OsccalLocation, 826)
    QEL_U8(I2cMaster, 827)
    QEL_U8(Uart9Bit, 828)
    QEL_U8(AdvSpi, 829)
    QEL_U8(Stack, 830)
    std::string DataSheet() const { return ShortString(831, 32); }
    void SetDataSheet(std::string_view v) { SetShortString(831, 32, v); }
    QEL_U8(Obsolete, 864)
    QEL_U8(DipPins, 915)
    QEL_U8(Pinout, 916)
    QEL_U8(SspPins, 917)
    QEL_U8(PwmShutdown, 918)
    QEL_U8(Timer23, 920)
    QEL_U8(Timer3, 921)
    QEL_U8(CanBus, 922)
    QEL_U8(LastAccessLoc, 932)
    QEL_U8(DataEeType, 934)
    QEL_U8(Timer2, 935)
    QEL_U8(Emulator, 936)
    QEL_U8(Shared70To7F, 937)
    QEL_U8(IocWpu, 938)
    QEL_U8(ExternalMemory, 939)
    QEL_U8(Xmit1, 940)
    QEL_U8(Rcv1, 941)
    QEL_U8(Xmit2, 942)
    QEL_U8(Rcv2, 943)
    QEL_U8(OscconFormat, 944)
    QEL_U8(WdtControl, 945)
    QEL_U8(Esci, 946)
    QEL_U8(Timer5, 947)
    QEL_U8(Eccp, 948)
    QEL_U8(AdcClockSelect, 949)
    QEL_U8(AdcGoDone, 950)
    QEL_U8(AdcResultFormat, 951)
    QEL_U8(AdcPinsSelect, 952)
    QEL_U8(AdcChannelLsb, 953)
    QEL_U8(RfUnit, 954)
    QEL_U8(AdcRegs, 955)
    QEL_U8(AdcBits, 956)
    QEL_U8(CcpPins, 957)
    QEL_U8(AdcContinuousLoop, 958)
    // Bit n set: the device has interrupt n (1..63) of its family's table.
    uint64_t Interrupts() const { return U64(959); }
    void SetInterrupts(uint64_t v) { SetU64(959, v); }
    // Date and time of the last change: days since 30 December 1899, the
    // fraction the time of day.
    double Changed() const { return F64(967); }
    void SetChanged(double v) { SetF64(967, v); }
    // Creation day: days since 30 December 1899 minus 30000.
    QEL_U16(Created, 975)
    QEL_U8(Timer67, 996)
    QEL_U8(Timer89, 997)
    QEL_U8(I2cPins, 998)
    QEL_U8(AltRcv1, 999)
    QEL_U8(AltXmit1, 1000)
    QEL_U8(DciPins, 1001)
    QEL_U8(CanBus2, 1002)
    QEL_U8(Spi2, 1003)
    QEL_U8(PwmUnits, 1005)
    QEL_U8(Spi1, 1006)
    QEL_U8(Dci, 1007)
    QEL_U8(Qei, 1008)
    QEL_U8(Dma, 1009)
    QEL_U8(Timer45, 1010)
    QEL_U8(DspUnit, 1011)
    QEL_U16(FirstYLocation, 1012)
    QEL_U8(IcdNeedsNostvren, 1014)
    QEL_U8(PowerPwm, 1015)
    QEL_U8(Timer4, 1016)
    QEL_U8(Uart2, 1017)
    QEL_U8(VoltageDetect, 1018)
    QEL_U8(VoltageRef, 1019)
    QEL_U8(UsbBus, 1020)
    QEL_U16(DataRam, 1021)

#undef QEL_U8
#undef QEL_U16
#undef QEL_U32

    // Fuse entries as stored, whatever the family: 1-50 in the first block,
    // 51-80 in the RAM-map area (families 3 and 6), 81-130 in the second
    // block. The reader's FuseMask/FuseValue/FuseNameIndex apply the family
    // rules on top. Entries outside 1-130 read as 0 and are not written.
    uint16_t RawFuseMask(int entry) const;
    uint16_t RawFuseValue(int entry) const;
    uint16_t RawFuseNameIndex(int entry) const;
    // Entries 81-130 carry their configuration word number in the entry.
    uint8_t RawFuseConfigWord(int entry) const;
    void SetFuse(int entry, uint16_t mask, uint16_t value, uint16_t nameIndex);
    void SetRawFuseConfigWord(int entry, uint8_t cw);
    // Two-word 14-bit parts: fuse entry 1..55 belongs to configuration word 2.
    bool FuseConfigWord2(int entry) const;
    void SetFuseConfigWord2(int entry, bool second);
};

// Read-algorithm kinds of an ICD style record, by the editor's names.
enum TReadHow : uint8_t {
    rhNone = 0,
    rhReadIcd = 1,
    rhUseAdrMinus80 = 2,
    rhUseAdrMinus100 = 3,
    rhBlackout = 4,
    rhUsePcl = 5,
    rhUseAlias = 6,
};

struct TReadAlgorithmEntry {
    uint16_t start = 0xFFFF;  // RAM address; 0xFFFF = entry not used
    uint8_t len = 0;
    uint8_t how = rhNone;
    bool operator==(const TReadAlgorithmEntry&) const = default;
};

// An ICD style record ("@ICD" + style letter): how the debugger works with a
// family of chips. Made from, and turned back into, the device record that
// the reader returns.
class TIcdRecord : public TRecordBytes {
 public:
    static constexpr size_t kImageSize = 1600;
    // Entries the chip models walk; the editor also keeps a 48th, which
    // fills the table up to the forced fuses.
    static constexpr int kReadAlgorithmEntries = 47;
    static constexpr int kReadAlgorithmSlots = 48;
    static constexpr int kReservedRamRows = 52;
    static constexpr int kForcedFuses = 20;

    TIcdRecord() = default;
    explicit TIcdRecord(const TDeviceRecord& rec);
    TDeviceRecord ToDeviceRecord() const;

    // Debug executive image, 1600 bytes. Bytes 0-511 lie at 0-511 and the
    // rest from 896 on, except the seven bytes whose place would be the
    // second-block flag (image byte 639) or the "@CONT" name at 1536-1541
    // (image bytes 1152-1157): those live at 1984-1990, so the flag and the
    // name never corrupt an executive.
    static size_t ImageOffset(size_t index);
    uint8_t Image(size_t index) const { return U8(ImageOffset(index)); }
    void SetImage(size_t index, uint8_t v) { SetU8(ImageOffset(index), v); }
    std::vector<uint8_t> ImageBytes() const;

    // Start address: words, bytes for PIC18 styles (low 24 bits used).
    uint32_t DebugStart() const { return U32(528); }
    void SetDebugStart(uint32_t v) { SetU32(528, v); }
    uint16_t DebugSize() const { return U16(532); }
    void SetDebugSize(uint16_t v) { SetU16(532, v); }
    // The "RAM:" table; for 24-bit styles rows 0 and 1 are RAM start and end.
    static size_t ReservedRamOffset(int row);
    uint16_t ReservedRam(int row) const { return U16(ReservedRamOffset(row)); }
    void SetReservedRam(int row, uint16_t v) { SetU16(ReservedRamOffset(row), v); }
    uint16_t RamStart() const { return ReservedRam(0); }
    uint16_t RamEnd() const { return ReservedRam(1); }
    uint32_t RomStart() const { return U32(598); }
    void SetRomStart(uint32_t v) { SetU32(598, v); }
    uint32_t RomEnd() const { return U32(602); }
    void SetRomEnd(uint32_t v) { SetU32(602, v); }
    // RAM address of the byte the debugger reports with every halt ("W").
    uint16_t WAddress() const { return U16(606); }
    void SetWAddress(uint16_t v) { SetU16(606, v); }
    // Entry k from 0 (0..47).
    TReadAlgorithmEntry ReadAlgorithm(int k) const;
    void SetReadAlgorithm(int k, const TReadAlgorithmEntry& e);
    // Fuse-name indexes the debugger forces, k 0..19; 0 = none.
    uint16_t ForcedFuse(int k) const { return U16(800 + 2 * CheckForced(k)); }
    void SetForcedFuse(int k, uint16_t v) { SetU16(800 + 2 * CheckForced(k), v); }
    double Changed() const { return F64(878); }
    void SetChanged(double v) { SetF64(878, v); }
    double LastLoad() const { return F64(886); }
    void SetLastLoad(double v) { SetF64(886, v); }
    uint16_t BytesLoaded() const { return U16(894); }
    void SetBytesLoaded(uint16_t v) { SetU16(894, v); }

    // The style number of a record name ("@ICDA" 1 .. "@ICDZ" 26, "@ICDa" 27
    // ..), 0 when the name is no ICD style name; and the key of a style.
    static int StyleOfName(std::string_view name);
    static std::string StyleKey(uint8_t style);

 private:
    static int CheckForced(int k);
};

// The choice lists of the device editors, "|"-joined, in stored-index order.
namespace lists {
extern const char* const kFamily;
extern const char* const kProgramming;
extern const char* const kComparator;
extern const char* const kTimer1;
extern const char* const kDirectLcd;
extern const char* const kFlashAccess;
extern const char* const kSspPins;
extern const char* const kCanBus;
extern const char* const kDataEeType;
extern const char* const kIocWpu;
extern const char* const kOscconFormat;
extern const char* const kWdtControl;
extern const char* const kEsci;
extern const char* const kEccp;
extern const char* const kAdcGoDone;
extern const char* const kAdcClockSelect;
extern const char* const kAdcResultFormat;
extern const char* const kAdcChannelLsb;
extern const char* const kAdcPinsSelect;
extern const char* const kAdcRegs;
extern const char* const kCcpPins;
extern const char* const kVoltageDetect;
extern const char* const kVoltageRef;
extern const char* const kEmulator;
extern const char* const kErrata;
extern const char* const kReadHow;
// 24-bit device editor.
extern const char* const kTimer24;
extern const char* const kFalseTrue;
extern const char* const kAdcBits24;
extern const char* const kSpi24;
extern const char* const kI2cPins24;
extern const char* const kPwmUnits24;
extern const char* const kCanBus24;
extern const char* const kDci24;
extern const char* const kDciPins24;

// Splits a "|"-joined list into its entries.
std::vector<std::string> Split(const char* list);
// Pin lists: "na", then A0..A7, B0..B7, ... (no port I); 16 pins a port for
// the 24-bit editor.
std::vector<std::string> PinList(int pinsPerPort);
}  // namespace lists

}  // namespace pc_chipr
