#include "common/devicerecord.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "common/byteorder.h"

namespace pc_chipr {

uint16_t TRecordBytes::U16(size_t off) const {
    byteorder::CheckRange(kRecordSize, off, 2, "device record");
    return byteorder::GetU16(bytes_, off);
}
uint32_t TRecordBytes::U32(size_t off) const {
    byteorder::CheckRange(kRecordSize, off, 4, "device record");
    return byteorder::GetU32(bytes_, off);
}
uint64_t TRecordBytes::U64(size_t off) const { return U32(off) | (uint64_t(U32(off + 4)) << 32); }
double TRecordBytes::F64(size_t off) const { return std::bit_cast<double>(U64(off)); }

void TRecordBytes::SetU16(size_t off, uint16_t v) {
    byteorder::CheckRange(kRecordSize, off, 2, "device record");
    byteorder::PutU16(bytes_, off, v);
}
void TRecordBytes::SetU32(size_t off, uint32_t v) {
    byteorder::CheckRange(kRecordSize, off, 4, "device record");
    byteorder::PutU32(bytes_, off, v);
}
void TRecordBytes::SetU64(size_t off, uint64_t v) {
    SetU32(off, static_cast<uint32_t>(v));
    SetU32(off + 4, static_cast<uint32_t>(v >> 32));
}
void TRecordBytes::SetF64(size_t off, double v) { SetU64(off, std::bit_cast<uint64_t>(v)); }

void TRecordBytes::SetBit(size_t off, unsigned bit, bool on) {
    uint8_t b = U8(off + bit / 8);
    uint8_t m = static_cast<uint8_t>(1u << (bit % 8));
    SetU8(off + bit / 8, on ? (b | m) : (b & ~m));
}

std::string TRecordBytes::ShortString(size_t off, size_t maxLen) const {
    size_t len = std::min<size_t>(U8(off), maxLen);
    byteorder::CheckRange(kRecordSize, off + 1, len, "device record");
    return std::string(reinterpret_cast<const char*>(bytes_.data() + off + 1), len);
}

void TRecordBytes::SetShortString(size_t off, size_t maxLen, std::string_view text) {
    text = text.substr(0, maxLen);
    byteorder::CheckRange(kRecordSize, off, maxLen + 1, "device record");
    std::memset(bytes_.data() + off, 0, maxLen + 1);
    bytes_[off] = static_cast<uint8_t>(text.size());
    std::memcpy(bytes_.data() + off + 1, text.data(), text.size());
}

void TDeviceRecord::SetProgramSize(uint32_t words) {
    SetProgramWords(static_cast<uint16_t>(words));
    SetProgramWordsHigh(static_cast<uint8_t>(words >> 16));
}

void TDeviceRecord::SetDataEeBytes(uint32_t bytes) {
    SetDataEe(static_cast<uint8_t>(bytes / 16));
    SetDataEeHigh(static_cast<uint8_t>(bytes / 4096));
}

namespace {

// Offset of a port's mask byte: A..G at 603.., H and J at 923/924, K at 933.
size_t PortOffset(char port) {
    if (port >= 'A' && port <= 'G') return 603 + (port - 'A');
    if (port == 'H') return 923;
    if (port == 'J') return 924;
    if (port == 'K') return 933;
    throw std::invalid_argument(std::string("no I/O port ") + port);
}

// Bit 8 of every entry's name index lives in one 136-bit set at 557.
constexpr size_t kNameHighSet = 557;

bool InRange(int entry) { return entry >= 1 && entry <= static_cast<int>(kMaxFuseEntries); }

// Where an entry's mask lies and where its name index low byte lies.
struct TFuseSlot {
    size_t maskOff, nameOff;
};
TFuseSlot FuseSlot(int entry) {
    if (entry <= 50) return {size_t(611 + 4 * entry), size_t(864 + entry)};
    if (entry <= 80) return {size_t(366 + 4 * (entry - 51)), size_t(336 + (entry - 51))};
    size_t base = 1024 + 6 * size_t(entry - 81);
    return {base, base + 4};
}

}  // namespace

uint8_t TDeviceRecord::PortMask(char port) const { return U8(PortOffset(port)); }
void TDeviceRecord::SetPortMask(char port, uint8_t v) { SetU8(PortOffset(port), v); }

uint16_t TDeviceRecord::RawFuseMask(int entry) const {
    return InRange(entry) ? U16(FuseSlot(entry).maskOff) : 0;
}
uint16_t TDeviceRecord::RawFuseValue(int entry) const {
    return InRange(entry) ? U16(FuseSlot(entry).maskOff + 2) : 0;
}
uint16_t TDeviceRecord::RawFuseNameIndex(int entry) const {
    if (!InRange(entry)) return 0;
    return static_cast<uint16_t>(U8(FuseSlot(entry).nameOff) +
                                 (Bit(kNameHighSet, entry) ? 256 : 0));
}
uint8_t TDeviceRecord::RawFuseConfigWord(int entry) const {
    if (entry >= 1 && entry <= 80) return FuseConfigWord(entry);
    if (entry > 80 && InRange(entry)) return U8(1024 + 6 * size_t(entry - 81) + 5);
    return 0;
}

void TDeviceRecord::SetFuse(int entry, uint16_t mask, uint16_t value, uint16_t nameIndex) {
    if (!InRange(entry)) throw std::out_of_range("fuse entry out of range");
    if (nameIndex > 511) throw std::out_of_range("fuse name index out of range");
    TFuseSlot s = FuseSlot(entry);
    SetU16(s.maskOff, mask);
    SetU16(s.maskOff + 2, value);
    SetU8(s.nameOff, static_cast<uint8_t>(nameIndex));
    SetBit(kNameHighSet, entry, nameIndex > 255);
}

void TDeviceRecord::SetRawFuseConfigWord(int entry, uint8_t cw) {
    if (entry >= 1 && entry <= 80)
        SetFuseConfigWord(entry, cw);
    else if (entry > 80 && InRange(entry))
        SetU8(1024 + 6 * size_t(entry - 81) + 5, cw);
    else
        throw std::out_of_range("fuse entry out of range");
}

bool TDeviceRecord::FuseConfigWord2(int entry) const {
    return entry >= 1 && entry <= 55 && Bit(815, entry);
}
void TDeviceRecord::SetFuseConfigWord2(int entry, bool second) {
    if (entry < 1 || entry > 55) throw std::out_of_range("fuse entry out of range");
    SetBit(815, entry, second);
}

TIcdRecord::TIcdRecord(const TDeviceRecord& rec) {
    auto src = rec.Bytes();
    std::copy(src.begin(), src.end(), bytes_.begin());
}

TDeviceRecord TIcdRecord::ToDeviceRecord() const {
    TDeviceRecord rec;
    std::copy(bytes_.begin(), bytes_.end(), rec.Bytes().begin());
    return rec;
}

size_t TIcdRecord::ImageOffset(size_t index) {
    if (index >= kImageSize) throw std::out_of_range("debug image index out of range");
    if (index < 512) return index;
    if (index == 639) return 1984;
    if (index >= 1152 && index <= 1157) return 1985 + (index - 1152);
    return index + 384;
}

std::vector<uint8_t> TIcdRecord::ImageBytes() const {
    std::vector<uint8_t> image(kImageSize);
    for (size_t i = 0; i < kImageSize; ++i) image[i] = Image(i);
    return image;
}

size_t TIcdRecord::ReservedRamOffset(int row) {
    if (row < 0 || row >= kReservedRamRows) throw std::out_of_range("RAM row out of range");
    return row < 32 ? 534 + 2 * size_t(row) : 1937 + 2 * size_t(row);
}

TReadAlgorithmEntry TIcdRecord::ReadAlgorithm(int k) const {
    if (k < 0 || k >= kReadAlgorithmSlots) throw std::out_of_range("read entry out of range");
    size_t off = 608 + 4 * size_t(k);
    return {U16(off), U8(off + 2), U8(off + 3)};
}

void TIcdRecord::SetReadAlgorithm(int k, const TReadAlgorithmEntry& e) {
    if (k < 0 || k >= kReadAlgorithmSlots) throw std::out_of_range("read entry out of range");
    size_t off = 608 + 4 * size_t(k);
    SetU16(off, e.start);
    SetU8(off + 2, e.len);
    SetU8(off + 3, e.how);
}

int TIcdRecord::CheckForced(int k) {
    if (k < 0 || k >= kForcedFuses) throw std::out_of_range("forced fuse out of range");
    return k;
}

int TIcdRecord::StyleOfName(std::string_view name) {
    if (name.size() < 5 || name.substr(0, 4) != "@ICD") return 0;
    char c = name[4];
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c >= 'a' && c <= 'z') return c - 'a' + 27;
    return 0;
}

std::string TIcdRecord::StyleKey(uint8_t style) {
    // Style 0 gives "@ICD@", which no record has.
    char c = style <= 26 ? static_cast<char>('A' + style - 1) : static_cast<char>('a' + style - 27);
    return std::string("@ICD") + c;
}

namespace lists {

const char* const kFamily = "12 Bit|14 Bit|PIC17|PIC18|SX|AVR|dsPIC|Memory";
const char* const kProgramming =
    "UNKNOWN|PIC16F|PIC16FA|PIC18FXXX2/8|PIC18FXX20|PIC18F0XX|PIC16F7X|PIC12F|PIC16F62X|"
    "PIC16F81X|PIC16F8X|PIC16F8XA|PIC16F62XA|MCP250XX|PIC18FX585|PIC18FX680|PIC1216FXXX|"
    "PIC18F2_44_5x0|PIC1216CXXX|PIC16C50X|dsPIC30Fxxxx|PIC16C66x|PIC18CXX2XX8|PIC18CX01|"
    "PIC10F200_4|PIC10F202_6|PIC16F54|PIC16F57_9|PIC16F913_4|PIC16F916_7|PIC18F2_44_5x0_5|"
    "PIC18F2_45_6x0_5|PIC16F716|PIC18FX4X0|PIC12F508|PIC12F509|PIC18FXXJXX";
const char* const kComparator =
    "None|Normal|630/676|627/628|16F/18F|781/782|One Unit|Port D|Port F|F87/F88|PIC10|635|"
    "636/639|91x|68x/690|506/510|1x30";
const char* const kTimer1 = "False|True|True/Gate";
const char* const kDirectLcd = "None|31 Seg|24 Seg|48 Seg|42 Seg";
const char* const kFlashAccess =
    "none|PIC16|PIC16A|F87/F88|PIC18 8/64|PIC18 Read Only|PIC18 64/64|PIC18 8/32|PIC18 32/64|"
    "PIC16 Read Only|PIC18 64/1024";
const char* const kSspPins =
    "None|C3,C4,C5,A5|B4,B1,B2,B5|B2,B4,B5,B1|C6,C7,C4,A5|C6/D0,C7/D1|C3,C4,C5,F7|B1,B0,C7,A5|"
    "C5/D3,C4/D2,C7/D1,C6,SSP_RC/SSP_RD|C3/D6,C4/D5,C5/D4,F7/D7|B6,B4,C7,C6";
const char* const kCanBus = "None|Normal|Extended";
const char* const kDataEeType = "None|84 Sytle|Normal|62x Style|4 word|Reversed";
const char* const kIocWpu = "None|All|4-7";
const char* const kOscconFormat =
    "none|SCS|IRCF|SCS/PLL|SCS/IRCF/T1|SCS/IDLEN/IRCF|Just TUNE|SCS/IRCF/INTSRC|SCS/IRCF|"
    "SCS/IDLEN|OSCF";
const char* const kWdtControl = "None|Normal|At 0x105|At 0x97";
const char* const kEsci =
    "Standard|BAUDCON|BAUDCTL|BAUDCON1|BAUDCON2|BAUDCTL=FAA|BAUDCON=F7E|1EUART/1AUART|BAUDCTL=9B";
const char* const kEccp = "None|PIC18-1|PIC18-2|PIC18-3|16,17|18,19|1C,1D|97";
const char* const kAdcGoDone = "14000|ADCON0:1|ADCON0:2";
const char* const kAdcClockSelect =
    "n/a|C0:6-7|C1:6,C0:6-7|C1:4-6,C0:6-7|C2:0-2|C1:4-6|S:4-6|C1:4-7|C2:0-5|C1:6,C0:6-7,C2:3-5|"
    "C0:2-5,C2:0-6,C3:0-7|C0:4-5";
const char* const kAdcResultFormat = "n/a|C2:7|C1:7|C0:7";
const char* const kAdcChannelLsb = "Bit 0|Bit 1|Bit 2|Bit 3|Bit 4|ADCHS";
const char* const kAdcPinsSelect =
    "n/a|C1:0-6|C0:6-7,~C1:0-6|C1:0-5_AFH|C1:0-5_ABE|S:0-7,C0:6|C1:0-2_GP|C1:0-2_AE|C1:0-1|"
    "S:0-6,C1:4-5|C1:0-3_AE|S:0-7,C1:4-5|S:0-5,C1:4-6|C0:6,S:0-3|C1:0-3_AD|S0:0-7,S1:0,C1:6-7|"
    "S:0-7,C0:5-6|S:0-7,S1:0-3,C0:6|C0:6-7|C0:6-71|C1:0-4";
const char* const kAdcRegs =
    "n/a|1F,9F,9D,9E,1E|FC2,FC1,FC0,FC3,FC4,FB9|8,88,0,9,89|1F,9F,91,9E,1E,93|1F,9F,9B,9E,1E|"
    "1F,0,9F,9E,1E|1F,9F,11E,9E,1E,11F|7,0,0,8,8|8,0,0,9,9|9,0,0,A,A";
const char* const kCcpPins =
    "None|C2,C1/B3,B5|C2,C1/E7,G0,G3,G4|C2,D4|C2,B3|A2|B3/B0/B2|C2,C1/B3,G0,G3,G4|C5,D2|C2,E7";
const char* const kVoltageDetect =
    "None|1.9-4.5|1.9-4.5 High/Low|2.1-4.5|2.1-4.6|2.1-4.2|6xx Style|9xx Style";
const char* const kVoltageRef =
    "None|99 Basic|9D w/OE,A2|9F w/OE,A2|9B two_levels,A2,A3|FB5 w/OE,A2|FB5 w/OE RSS,F5|"
    "9B w/OE,B0|99 785";
const char* const kEmulator =
    "Unknown|12XA0|14XA0|16XA0|16XB1|16XC0|16XD0|16XE1|16XF0|16XG0|16XH1|16XJ0|16XK0|16XL0|"
    "16XN0|16XN1|16XP0|16XQ0|16XR0|16XR1|16XS0|16XS1|16XS2|16XT0|16XV0|16XW0|16YB0|16YC0|"
    "18XA0|18XB0|18XC0|18XC1|18XD0|18XD1|18XE0|18XE1|16XK1|18XG0|12XB0";
const char* const kErrata =
    "BRGH can not be 1|Don't RMW on TRISC|Don't use I2C|Set CKP when disable SSP|IBF error|"
    "Don't use RETURN|Ext T1 set TRISC0|Skip 800-807|Don't use LFSR|Don't do BSR 15|"
    "NOP after GIE=0|FFFF after TBLRD|FFFF after transfer|Don't use RETFIE 1|e14|e15|e16|e17|"
    "e18|e19|e20|e21|e22|e23|e24|e25|e26|e27|e28|e29|e30|e31";
const char* const kReadHow =
    "None|Read ICD|Use adr-80h|Use adr-100h|Blackout|Use PCL|Use Alias ==>";
const char* const kTimer24 = "None|Yes|C14|C1,none|C3,C4|C1,C2|C3,none|C13,none";
const char* const kFalseTrue = "False|True";
const char* const kAdcBits24 = "none|10|12";
const char* const kSpi24 = "None|B6,B5,B4,B2|G6,G7,G8,G9|E8,F2,F3,B2|F6,F7,F8,B2|F6,F2,F3,B2";
const char* const kI2cPins24 = "None|B4,B5|F3,F2|G2,G3";
const char* const kPwmUnits24 = "None|6|8";
const char* const kCanBus24 = "None|F2,F3|G0,G1|F0,F1";
const char* const kDci24 = "None|Normal|Type 33";
const char* const kDciPins24 = "None|B12,B9,B10,B11|G15,G14,G12,G13";

std::vector<std::string> Split(const char* list) {
    std::vector<std::string> out;
    std::string_view s(list);
    for (;;) {
        size_t bar = s.find('|');
        out.emplace_back(s.substr(0, bar));
        if (bar == std::string_view::npos) break;
        s.remove_prefix(bar + 1);
    }
    return out;
}

std::vector<std::string> PinList(int pinsPerPort) {
    std::vector<std::string> out{"na"};
    for (char port : std::string_view("ABCDEFGHJ"))
        for (int pin = 0; pin < pinsPerPort; ++pin) out.push_back(port + std::to_string(pin));
    return out;
}

}  // namespace lists

}  // namespace pc_chipr
