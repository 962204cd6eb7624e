/*
 * Converts a device database between its records and a line-based "key = value" text, and encodes
 * the records back into the file layout. TParser reads the text line by line and builds one
 * pending record at a time from the field grids and the fixed keys below. Finish stores that
 * record when the next one opens or the text ends. TPrinter walks the same grids the other way,
 * printing each value that is set. It then parses its own output again and adds every byte that
 * differs as a "Byte" line, so the text gives back each record byte for byte. Encode lays out the
 * header blocks that hold the fuse-name table, then each record's one or two blocks.
 */
#include "data/tools/devtext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace devtext {

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using pc_chipr::TIcdRecord;
namespace lists = pc_chipr::lists;

namespace {

// ---------------------------------------------------------------- helpers

std::string Trim(std::string_view s) {
    // Only spaces, tabs and carriage returns are stripped, so text with CRLF line ends parses the
    // same as LF. A line that is all blanks gives an empty string, which Run skips.
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// Stream extraction splits on any whitespace, so runs of blanks collapse. An empty or blank string
// gives no words, and callers that check a word count reject it.
std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Upper-case hex, zero-padded to at least digits: Hex(0x1A) is "1A" and Hex(0x1A, 4) is "001A". A
// longer value is never cut, and digits 0 pads nothing.
std::string Hex(uint64_t v, int digits = 0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

// The second pass of ParseChoice, tried only after no list entry matched exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A fuse name the text can hold: one word of no lower-case letters.
bool FuseNameFits(const std::string& name) {
    // Blanks, control characters and lower-case letters are refused. A name such as "-" or "#5"
    // still fits here, and FuseNameText therefore prints such a name by its index.
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c <= ' ' || std::islower(static_cast<unsigned char>(c));
    });
}

// A place in the sources for error messages.
struct TWhere {
    std::string file;
    int line = 0;
    // The prefix every parse error carries, for example "devices.txt:12: ".
    std::string Text() const { return file + ":" + std::to_string(line) + ": "; }
};

// Every parse error goes through here. It never returns, so a caller needs no value after it.
[[noreturn]] void Fail(const TWhere& w, const std::string& msg) {
    throw EDevTextError(w.Text() + msg);
}

// Digits are added one at a time and the range is checked after each one, so v passes max by at
// most one step and cannot overflow for the maxima used here. Example: "1FF" in base 16 with max
// 511 runs 1, 31, 511 and is accepted, while "200" reaches 512 and fails. No sign is accepted, and
// only base 16 takes a 0x prefix.
uint64_t ParseNumber(const TWhere& w, const std::string& text, int base, uint64_t max) {
    std::string t = text;
    // rfind from position 0 is a prefix test. A bare "0x" leaves nothing and fails as a missing
    // number.
    if (base == 16 && (t.rfind("0x", 0) == 0 || t.rfind("0X", 0) == 0)) t = t.substr(2);
    if (t.empty()) Fail(w, "a number is missing");
    uint64_t v = 0;
    for (char c : t) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            Fail(w,
                 "'" + text + "' is not a " + (base == 16 ? "hexadecimal" : "decimal") + " number");
        v = v * base + d;
        if (v > max) Fail(w, "'" + text + "' is too large (at most " + std::to_string(max) + ")");
    }
    return v;
}

// A choice by its list text, or "#n" for an index the list has no text for.
uint8_t ParseChoice(const TWhere& w, const std::string& text,
                    const std::vector<std::string>& list) {
    // "#n" gives any index up to 255 whether or not the list has text for it. An exact match comes
    // before the case-blind pass, so an entry that differs from an earlier one only in case still
    // finds its own index.
    if (!text.empty() && text[0] == '#') return uint8_t(ParseNumber(w, text.substr(1), 10, 255));
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == text) return uint8_t(i);
    for (size_t i = 0; i < list.size(); ++i)
        if (EqualNoCase(list[i], text)) return uint8_t(i);
    std::string all;
    for (const auto& e : list) all += (all.empty() ? "" : "|") + e;
    // The message lists every accepted text, joined with '|'.
    Fail(w, "'" + text + "' is not one of " + all);
}

std::string ChoiceText(uint8_t v, const std::vector<std::string>& list) {
    // The inverse of ParseChoice: an index past the list prints as "#n", which reads back to the
    // same byte.
    return v < list.size() ? list[v] : "#" + std::to_string(v);
}

// ---------------------------------------------------------------- dates

// Dates run from 0001-01-01 to 9999-12-31 (days since 30 December 1899, the
// time of day as the fraction); a stored value outside them is damage.
constexpr int kFirstYear = 1, kLastYear = 9999;
constexpr double kFirstDate = -693593.0;  // 0001-01-01
constexpr double kDatesEnd = 2958466.0;   // 10000-01-01

// The range is half-open, and every comparison with NaN is false, so a NaN counts as damage too.
bool IsDate(double v) { return v >= kFirstDate && v < kDatesEnd; }  // false for NaN

// Seventeen significant digits are enough for strtod to give back the exact double.
std::string Number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// v is a date (IsDate).
std::string FormatDateTime(double v) {
    // floor takes the whole days, so -0.25 is day -1 at 18:00. The fraction is rounded to whole
    // seconds, so 45000.25 gives day 45000 and 21600 seconds, which is 06:00:00.
    double days = std::floor(v);
    long secs = std::lround((v - days) * 86400.0);
    long d = static_cast<long>(days);
    // A fraction that rounds to a full day rolls over, so a time just short of midnight prints as
    // 00:00:00 of the next day.
    if (secs >= 86400) {
        secs -= 86400;
        ++d;
    }
    int y;
    unsigned m, dd;
    CivilFromDays(d, y, m, dd);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02ld:%02ld:%02ld", y, m, dd, secs / 3600,
                  secs / 60 % 60, secs % 60);
    return buf;
}

// The seconds become the fraction of the day: 6 hours is 21600 / 86400 = 0.25.
double DateTimeValue(long days, long secs) { return double(days) + double(secs) / 86400.0; }

// "YYYY-MM-DD[ hh:mm[:ss]]" or a plain day number such as 45000.25.
double ParseDateTime(const TWhere& w, const std::string& text) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    char tail;
    // The count says which form matched: 3 fields for a date alone, 5 with hh:mm, and 6 with
    // seconds. A count of 4, or 7 when text follows the seconds, falls through to the number path,
    // which a dashed date cannot pass. Example: "2001-02-03 04:05" gives 5.
    int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n == 3 || n == 5 || n == 6) {
        if (y < kFirstYear || y > kLastYear || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 ||
            mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
            Fail(w, "'" + text + "' is not a date and time");
        return DateTimeValue(DaysFromCivil(y, unsigned(mo), unsigned(d)), h * 3600L + mi * 60L + s);
    }
    char* end = nullptr;
    // The plain-number form, such as "45000.25". The whole text must be used up and the value must
    // be a date, and an empty text is refused before strtod's result counts.
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !IsDate(v))
        Fail(w, "'" + text + "' is not a date and time");
    return v;
}

// The date text when it gives the stored value back exactly, else the number;
// a value that is no date makes the record malformed.
std::string DateTimeText(const pc_chipr::TRecordBytes& r, const char* key, double v) {
    // The date text is printed only when parsing it gives back the very same double. A value with
    // a fraction of a second loses it to rounding, so it prints through Number instead, and that
    // form reads back exactly.
    if (!IsDate(v))
        throw EDevTextError("record '" + r.Name() + "': the '" + key + "' value " + Number(v) +
                            " is not a date and time");
    std::string text = FormatDateTime(v);
    // The text comes from a stored value, not from a source file, so it has no place of its own
    // for a message.
    TWhere none;
    if (ParseDateTime(none, text) == v) return text;
    return Number(v);
}

// ---------------------------------------------------------------- fields

enum class TKind { Dec8, Hex8, Flag, NotFlag, Choice, Pin, Dec16, Hex16, Hex32, Char };

// One grid cell. off is the byte offset in the record. Dec16 and Hex16 use two bytes there, Hex32
// uses four, and every other kind uses one. NotFlag is stored inverted: a text 0 is the byte 1.
// list is the choice text that lists::Split breaks into entries.
struct TField {
    const char* key;
    TKind kind;
    size_t off;
    const char* list = nullptr;  // for Choice
};

// The grid of the 8-bit device editor, in its order.
const std::vector<TField>& Fields8() {
    // The printer emits keys in this order. The parser finds a key by name, so for reading the
    // order does not matter.
    static const std::vector<TField> f = {
        {"C Device ID", TKind::Dec16, 528},
        {"MPLAB ID", TKind::Hex16, 824},
        {"HW Device ID", TKind::Hex16, 549},
        {"HW Mask", TKind::Hex16, 551},
        {"DIP Pins", TKind::Dec8, 915},
        {"Pinout", TKind::Char, 916},
        {"Emulator", TKind::Choice, 936, lists::kEmulator},
        {"Needs -ICD chip", TKind::Flag, 556},
        {"ICD needs NOSTVREN", TKind::Flag, 1014},
        {"Programming", TKind::Choice, 553, lists::kProgramming},
        {"3V Programming", TKind::Flag, 596},
        {"Tested", TKind::Flag, 555},
        {"ICD can't calibrate", TKind::Flag, 587},
        {"Data EE type", TKind::Choice, 934, lists::kDataEeType},
        {"Data EE Start", TKind::Hex32, 590},
        {"Stack", TKind::Dec8, 830},
        {"Config Location", TKind::Hex16, 588},
        {"SFR in 100-1FF", TKind::Flag, 548},
        {"70-7F in all RAM banks", TKind::Flag, 937},
        {"C Scratch RAM", TKind::Hex8, 531},
        {"Last access loc", TKind::Hex8, 932},
        {"Flash access", TKind::Choice, 595, lists::kFlashAccess},
        {"Supports external mem", TKind::Flag, 939},
        {"ID Location", TKind::Hex16, 601},
        {"Timer 1", TKind::Choice, 541, lists::kTimer1},
        {"Timer 2", TKind::Flag, 935},
        {"Timer 3", TKind::Flag, 921},
        {"Timer 4", TKind::Flag, 1016},
        {"Timer 5", TKind::Flag, 947},
        {"9 Bit", TKind::Flag, 828},
        {"ESCI", TKind::Choice, 946, lists::kEsci},
        {"Xmit #1", TKind::Pin, 940},
        {"Rcv #1", TKind::Pin, 941},
        {"Xmit #2", TKind::Pin, 942},
        {"Rcv #2", TKind::Pin, 943},
        {"ADC Channels", TKind::Dec8, 594},
        {"Go/Done Bit", TKind::Choice, 950, lists::kAdcGoDone},
        {"Clock Select", TKind::Choice, 949, lists::kAdcClockSelect},
        {"Result Format", TKind::Choice, 951, lists::kAdcResultFormat},
        {"Channel LSB", TKind::Choice, 953, lists::kAdcChannelLsb},
        {"Pins Select", TKind::Choice, 952, lists::kAdcPinsSelect},
        {"ADC Regs", TKind::Choice, 955, lists::kAdcRegs},
        {"ADC Bits", TKind::Dec8, 956},
        {"Continuous Loop", TKind::Flag, 958},
        {"Has SPI", TKind::Flag, 540},
        {"Has Adv SPI", TKind::Flag, 829},
        {"I2C Slave", TKind::Flag, 545},
        {"I2C Master", TKind::Flag, 827},
        {"SSP Pins", TKind::Choice, 917, lists::kSspPins},
        {"CCP units", TKind::Dec8, 543},
        {"CCP Pins", TKind::Choice, 957, lists::kCcpPins},
        {"ECCP", TKind::Choice, 948, lists::kEccp},
        {"PWM Shutdown", TKind::Flag, 918},
        {"Power PWM", TKind::Flag, 1015},
        {"OSCCAL location", TKind::Hex8, 826},
        {"OSCCON format", TKind::Choice, 944, lists::kOscconFormat},
        {"TRIS", TKind::NotFlag, 546},
        {"Power On Reset", TKind::Flag, 538},
        {"Perif Interrupts", TKind::NotFlag, 537},
        {"WDT Control", TKind::Choice, 945, lists::kWdtControl},
        {"IOC/WPU", TKind::Choice, 938, lists::kIocWpu},
        {"Par Slave Port", TKind::Flag, 542},
        {"Direct LCD", TKind::Choice, 547, lists::kDirectLcd},
        {"Voltage Ref", TKind::Choice, 1019, lists::kVoltageRef},
        {"CAN Bus", TKind::Choice, 922, lists::kCanBus},
        {"USB Bus", TKind::Flag, 1020},
        {"RF Unit", TKind::Flag, 954},
        {"Voltage Detect", TKind::Choice, 1018, lists::kVoltageDetect},
        {"Comparator", TKind::Choice, 539, lists::kComparator},
    };
    return f;
}

// The grid of the 24-bit device editor.
const std::vector<TField>& Fields24() {
    // Built once by the lambda. The repeated pins are appended at consecutive offsets: IC1-IC8 at
    // 26-33, OC1-OC8 at 34-41 and INT0-INT4 at 42-46.
    static const std::vector<TField> f = [] {
        std::vector<TField> v = {
            {"C Device ID", TKind::Dec16, 528},
            {"MPLAB ID", TKind::Hex16, 824},
            {"HW Device ID", TKind::Hex16, 549},
            {"HW Mask", TKind::Hex16, 551},
            {"DIP Pins", TKind::Dec8, 915},
            {"Pinout", TKind::Char, 916},
            {"Emulator", TKind::Choice, 936, lists::kEmulator},
            {"Programming", TKind::Choice, 553, lists::kProgramming},
            {"3V Programming", TKind::Flag, 596},
            {"Tested", TKind::Flag, 555},
            {"ICD can't calibrate", TKind::Flag, 587},
            {"Data EE Start", TKind::Hex32, 590},
            {"Data RAM", TKind::Hex16, 1021},
            {"First Y location", TKind::Hex16, 1012},
            {"Flash access", TKind::Choice, 595, lists::kFlashAccess},
            {"Supports external mem", TKind::Flag, 939},
            {"DSP Unit", TKind::Flag, 1011},
            {"Timer 1", TKind::Choice, 541, lists::kTimer24},
            {"Timer 2/3", TKind::Choice, 920, lists::kTimer24},
            {"Timer 4/5", TKind::Choice, 1010, lists::kTimer24},
            {"Timer 6/7", TKind::Choice, 996, lists::kTimer24},
            {"Timer 8/9", TKind::Choice, 997, lists::kTimer24},
            {"SCI type 33", TKind::Choice, 946, lists::kFalseTrue},
            {"Xmit #1", TKind::Pin, 940},
            {"Rcv #1", TKind::Pin, 941},
            {"Xmit #2", TKind::Pin, 942},
            {"Rcv #2", TKind::Pin, 943},
            {"Alt Xmit #1", TKind::Pin, 1000},
            {"Alt Rcv #1", TKind::Pin, 999},
            {"ADC Channels", TKind::Dec8, 594},
            {"ADC Bits", TKind::Choice, 956, lists::kAdcBits24},
            {"SPI1", TKind::Choice, 1006, lists::kSpi24},
            {"SPI2", TKind::Choice, 1003, lists::kSpi24},
            {"I2C Slave", TKind::Flag, 545},
            {"I2C Master", TKind::Flag, 827},
            {"I2C Pins", TKind::Choice, 998, lists::kI2cPins24},
            {"SSP type 33", TKind::Flag, 829},
            {"PWM units", TKind::Choice, 1005, lists::kPwmUnits24},
            {"FLTA", TKind::Pin, 50},
            {"FLTB", TKind::Pin, 51},
        };
        static const char* ic[] = {"IC1", "IC2", "IC3", "IC4", "IC5", "IC6", "IC7", "IC8"};
        static const char* oc[] = {"OC1", "OC2", "OC3", "OC4", "OC5", "OC6", "OC7", "OC8"};
        static const char* in[] = {"INT0", "INT1", "INT2", "INT3", "INT4"};
        for (int i = 0; i < 8; ++i) v.push_back({ic[i], TKind::Pin, size_t(26 + i)});
        for (int i = 0; i < 8; ++i) v.push_back({oc[i], TKind::Pin, size_t(34 + i)});
        v.push_back({"OCFA", TKind::Pin, 52});
        v.push_back({"OCFB", TKind::Pin, 53});
        for (int i = 0; i < 5; ++i) v.push_back({in[i], TKind::Pin, size_t(42 + i)});
        v.push_back({"Internal OSC", TKind::Choice, 944, lists::kFalseTrue});
        v.push_back({"CAN Bus 1", TKind::Choice, 922, lists::kCanBus24});
        v.push_back({"CAN Bus 2", TKind::Choice, 1002, lists::kCanBus24});
        v.push_back({"DCI", TKind::Choice, 1007, lists::kDci24});
        v.push_back({"DCI Pins", TKind::Choice, 1001, lists::kDciPins24});
        v.push_back({"QEI", TKind::Choice, 1008, lists::kFalseTrue});
        v.push_back({"DMA", TKind::Choice, 1009, lists::kFalseTrue});
        return v;
    }();
    return f;
}

// The memory-device form.
const std::vector<TField>& FieldsMemory() {
    // Memory parts keep only these five cells. "Algorithm" names the same byte that "Programming"
    // names in the other grids.
    static const std::vector<TField> f = {
        {"HW Device ID", TKind::Hex16, 549},
        {"HW Mask", TKind::Hex16, 551},
        {"DIP Pins", TKind::Dec8, 915},
        {"Pinout", TKind::Char, 916},
        {"Algorithm", TKind::Choice, 553, lists::kProgramming},
    };
    return f;
}

// Every family other than 24-bit and memory uses the 8-bit grid, PIC18 included.
const std::vector<TField>& FieldsFor(TDeviceFamily family) {
    if (family == TDeviceFamily::Pic24Bit) return Fields24();
    if (family == TDeviceFamily::Memory) return FieldsMemory();
    return Fields8();
}

// The wide families take up to 130 fuse entries with a free config-word byte per entry, and have
// no RAM map.
bool Wide(TDeviceFamily f) { return f == TDeviceFamily::Pic18 || f == TDeviceFamily::Pic24Bit; }

// Keys not in the grids, spelled once.
constexpr const char* kDevice = "device";
// These two keys open a record. Key comparison is case-sensitive, so "Device" would be refused as
// outside a record.
constexpr const char* kIcd = "icd";
constexpr const char* kFuseNames = "Fuse Names";
constexpr const char* kFamilyKey = "Family";
constexpr const char* kDataSheet = "Data Sheet PDF";
constexpr const char* kIcdStyle = "ICD";
constexpr const char* kProgram = "Program (words)";
constexpr const char* kMemory = "Memory";
constexpr const char* kDataEe = "Data EE (bytes)";
constexpr const char* kObsolete = "Obsolete";
constexpr const char* kPorts = "Ports";
constexpr const char* kRam = "RAM";
constexpr const char* kRamBanks = "RAM Banks";
constexpr const char* kFuse = "Fuse";
constexpr const char* kErrata = "Errata";
constexpr const char* kInterrupts = "Interrupts";
constexpr const char* kChanged = "Changed";
constexpr const char* kCreated = "Created";
constexpr const char* kByte = "Byte";
// ICD style records.
constexpr const char* kStart = "Start Address";
constexpr const char* kSize = "Size";
constexpr const char* kRomStart = "ROM Start";
constexpr const char* kRomEnd = "ROM End";
constexpr const char* kW = "W";
constexpr const char* kRead = "Read";
constexpr const char* kForced = "Forced Fuses";
constexpr const char* kLastLoad = "Last Load";
constexpr const char* kBytesLoaded = "Bytes Loaded";
constexpr const char* kImage = "Image";

// The port letters that Ports accepts and the printer walks, in print order.
const char* const kPorts8 = "ABCDEFGHJK";

// ---------------------------------------------------------------- parsing

class TParser {
 public:
    // Seeding index_ from the loaded table lets "Fuse" lines name fuses that are already there.
    // Seeding names_ lets a text parsed into a loaded database still refuse a record name that the
    // database holds.
    explicit TParser(TDatabase& db) : db_(db) {
        // A name the table holds twice is found at its first place.
        for (size_t i = 0; i < db.fuseNames.size(); ++i)
            index_.emplace(db.fuseNames[i], int(i + 1));
        for (const auto& r : db.records) names_.insert(r.Name());
    }

    // Blank lines and lines starting with '#' or ';' are skipped after trimming. The key ends at
    // the first '=', so a value may itself hold '='. A record stays open until the next "device"
    // or "icd" line, and the Finish after the loop stores the last one.
    void Run(const std::string& text, const std::string& file) {
        std::istringstream in(text);
        std::string line;
        where_ = {file, 0};
        while (std::getline(in, line)) {
            // The count includes skipped lines, so messages point at the real line of the text.
            ++where_.line;
            std::string t = Trim(line);
            if (t.empty()) continue;
            if (t[0] == '#' || t[0] == ';') continue;
            size_t eq = t.find('=');
            if (eq == std::string::npos) Fail(where_, "expected 'key = value'");
            Line(Trim(std::string_view(t).substr(0, eq)), Trim(std::string_view(t).substr(eq + 1)));
        }
        Finish();
    }

 private:
    // The record under construction. The counters place the repeatable lines: each Fuse, Read, RAM
    // row, forced fuse or image byte takes the next slot. seen holds the keys that may appear only
    // once.
    struct TPending {
        TDeviceRecord rec;
        bool icd = false;
        // The bytes are written in Finish, so a Byte line overrides whatever any other line set at
        // that offset, wherever it stands in the record.
        std::vector<std::pair<int, uint8_t>> bytes;  // "Byte" lines, applied last
        int fuses = 0;
        int reads = 0;
        int ramRows = 0;
        int forced = 0;
        size_t image = 0;
        bool hasRam = false;
        std::set<std::string> seen;
        TWhere where;
    };

    // A fuse named in a record: "-" is none, "#n" the n-th of the table, a
    // name its first place in the table, appended when it has none.
    int NameIndex(const std::string& name) {
        if (name == "-") return 0;
        // "#n" is taken up to 511 even when the table is shorter. Index 0 means no fuse name.
        if (name[0] == '#') return int(ParseNumber(where_, name.substr(1), 10, 511));
        auto it = index_.find(name);
        if (it != index_.end()) return it->second;
        // An unknown name is appended, so a record's lines may bring in names that no "Fuse Names"
        // line listed.
        return AppendName(name);
    }

    // The next place of the table, taken literally: a name listed twice
    // keeps both places, so the indexes after it stay as they were.
    int AppendName(const std::string& name) {
        if (!FuseNameFits(name))
            Fail(where_, "fuse name '" + name + "' must be upper case without blanks");
        db_.fuseNames.push_back(name);
        int n = int(db_.fuseNames.size());
        // The check comes after the append, so the 512th name throws and ends the parse.
        if (n > 511) Fail(where_, "more than 511 fuse names");
        // emplace leaves an existing entry alone, so a name listed twice still resolves to its
        // first place while the table grows by one. With the table A B A, "A" means 1, and the
        // third slot is reached only as "#3".
        index_.emplace(name, n);
        return n;
    }

    void Line(const std::string& key, const std::string& value) {
        // These lines may repeat and each appends in order. They must come before the first
        // record, because records refer to places in the table.
        if (key == kFuseNames) {
            if (cur_) Fail(where_, "'Fuse Names' belongs before the first record");
            for (const auto& n : Words(value)) AppendName(n);
            return;
        }
        if (key == kDevice || key == kIcd) {
            // The previous record is stored before the new one begins.
            Finish();
            cur_ = std::make_unique<TPending>();
            cur_->where = where_;
            cur_->icd = key == kIcd;
            if (value.size() > pc_chipr::kMaxNameLength)
                Fail(where_, "a record name has at most 15 characters");
            // Being an ICD style record goes by the name. The printer picks the icd or device form
            // by StyleOfName too, so a record keeps its kind when the text is read back.
            if (cur_->icd && TIcdRecord::StyleOfName(value) == 0)
                Fail(where_, "an ICD style name is '@ICD' and a letter");
            if (!cur_->icd && TIcdRecord::StyleOfName(value) != 0)
                Fail(where_, "'" + value + "' is an ICD style name; use 'icd ='");
            // Free slots and left-over continuation blocks may repeat.
            bool reserved = value.empty() || value[0] == '@';
            if (!reserved && !names_.insert(value).second)
                Fail(where_, "'" + value + "' is described twice");
            cur_->rec.SetName(value);
            if (cur_->icd) {
                // An ICD style record always uses the second block.
                cur_->rec.SetSecondBlock(1);
            } else {
                // No RAM until a "RAM" line marks some usable.
                for (size_t a = 0; a < 512; ++a) cur_->rec.SetRamMap(a, 0xFF);
            }
            return;
        }
        if (!cur_) Fail(where_, "'" + key + "' outside a record");
        // Repeatable keys.
        static const std::set<std::string> repeatable = {kFuse, kByte, kRead, kImage, kRam};
        if (!repeatable.count(key) && !cur_->seen.insert(key).second)
            Fail(where_, "'" + key + "' given twice");
        if (cur_->icd)
            IcdLine(key, value);
        else
            DeviceLine(key, value);
    }

    void DeviceLine(const std::string& key, const std::string& value) {
        TDeviceRecord& r = cur_->rec;
        if (key == kFamilyKey) {
            // seen already holds "Family" itself, so a size of 1 means no key came before it.
            // Family resets the RAM area and chooses the grid, the port width and the fuse limits,
            // so it must come first.
            if (cur_->seen.size() != 1) Fail(where_, "'Family' comes first in a device");
            r.SetFamily(TDeviceFamily(ParseChoice(where_, value, lists::Split(lists::kFamily))));
            // Families 3 and 6 keep other things in the RAM-map area.
            if (Wide(r.Family()))
                for (size_t a = 0; a < 512; ++a) r.SetRamMap(a, 0);
            if (r.Family() == TDeviceFamily::Pic18)
                for (size_t b = 0; b < 16; ++b) r.SetRamBanks(b, 0xFF);
            return;
        }
        if (key == kByte) return RawByte(value);
        if (key == kDataSheet) {
            if (value.size() > 32) Fail(where_, "a data sheet name has at most 32 characters");
            return r.SetDataSheet(value);
        }
        if (key == kObsolete) return r.SetObsolete(uint8_t(ParseNumber(where_, value, 10, 255)));
        if (key == kIcdStyle) {
            // value must be a single character whose "@ICD" name is a style name. The style number
            // is what the record stores.
            int style = TIcdRecord::StyleOfName("@ICD" + value);
            if (value.size() != 1 || style == 0) Fail(where_, "ICD is a style letter A-Z or a-z");
            return r.SetIcdRecordNo(uint8_t(style));
        }
        if (key == kProgram || key == kMemory) {
            // A 24-bit part's text shows twice the stored count, so it may be twice as large.
            // Example: "Program (words) = 8192" is stored as 4096 and printed again as 8192. An
            // odd count would not survive this and is refused.
            uint64_t max = r.Family() == TDeviceFamily::Pic24Bit ? 0x1FFFFFF : 0xFFFFFF;
            uint64_t words = ParseNumber(where_, value, 10, max);
            // The 24-bit editor shows two address units per program word.
            if (r.Family() == TDeviceFamily::Pic24Bit) {
                if (words % 2) Fail(where_, "a 24-bit part's program size is even");
                words /= 2;
            }
            return r.SetProgramSize(uint32_t(words));
        }
        if (key == kDataEe) {
            uint64_t bytes = ParseNumber(where_, value, 10, 65535);
            // The largest accepted size is 65520 bytes, the greatest multiple of 16 under the
            // limit.
            if (bytes % 16) Fail(where_, "the data EEPROM size is a multiple of 16 bytes");
            return r.SetDataEeBytes(uint32_t(bytes));
        }
        if (key == kPorts) return Ports(value);
        if (key == kRam) return Ram(value);
        if (key == kRamBanks) return RamBanks(value);
        if (key == kFuse) return Fuse(value);
        if (key == kErrata) {
            auto names = lists::Split(lists::kErrata);
            uint32_t bits = 0;
            std::string_view rest(value);
            for (;;) {
                size_t bar = rest.find('|');
                // Each name between bars sets the bit of its list index, with blanks around the
                // bars trimmed: names at indexes 0 and 2 give the value 5.
                bits |= 1u << ParseChoice(where_, Trim(rest.substr(0, bar)), names);
                if (bar == std::string_view::npos) break;
                rest.remove_prefix(bar + 1);
            }
            return r.SetErrata(bits);
        }
        if (key == kInterrupts) {
            uint64_t bits = 0;
            // Decimal bit numbers from 0 to 63: "0 3" gives 0x9.
            for (const auto& w : Words(value)) bits |= 1ull << ParseNumber(where_, w, 10, 63);
            return r.SetInterrupts(bits);
        }
        if (key == kChanged) return r.SetChanged(ParseDateTime(where_, value));
        if (key == kCreated) {
            double v = ParseDateTime(where_, value);
            // The day must be whole and within 30000 + 0..65535, because it is stored as the
            // offset from 30000 in 16 bits. Day 30001 is stored as 1, and the printer adds 30000
            // back. A value with a time of day fails.
            if (v != std::floor(v) || v < 30000 || v > 30000 + 65535)
                Fail(where_, "'" + value + "' is no creation day");
            return r.SetCreated(uint16_t(v - 30000));
        }
        // The grid is searched last, so a fixed key always wins. A grid key that belongs only to
        // another family's grid fails here.
        for (const auto& f : FieldsFor(r.Family()))
            if (key == f.key) return Field(f, value);
        Fail(where_, "unknown key '" + key + "' for this family");
    }

    void Field(const TField& f, const std::string& value) {
        TDeviceRecord& r = cur_->rec;
        switch (f.kind) {
            case TKind::Dec8:
            case TKind::Flag:
                // A flag accepts any byte from 0 to 255, not just 0 and 1, so whatever the record
                // holds prints and reads back unchanged.
                return r.SetU8(f.off, uint8_t(ParseNumber(where_, value, 10, 255)));
            case TKind::NotFlag: {
                uint64_t v = ParseNumber(where_, value, 10, 1);
                // Inverted storage: text 1 gives byte 0 and text 0 gives byte 1.
                return r.SetU8(f.off, v ? 0 : 1);
            }
            case TKind::Hex8:
                return r.SetU8(f.off, uint8_t(ParseNumber(where_, value, 16, 0xFF)));
            case TKind::Choice:
                return r.SetU8(f.off, ParseChoice(where_, value, lists::Split(f.list)));
            case TKind::Pin: {
                // The pin list depends on the family's pins per port, 16 for 24-bit parts and 8
                // otherwise, so the same text means different indexes in different families.
                int per = r.Family() == TDeviceFamily::Pic24Bit ? 16 : 8;
                r.SetU8(f.off, ParseChoice(where_, value, lists::PinList(per)));
                // A UART exists when its receive pin is chosen.
                if (f.off == 941) r.SetUart1(r.Rcv1() > 0);
                if (f.off == 943) r.SetUart2(r.Rcv2() > 0);
                return;
            }
            case TKind::Dec16:
                return r.SetU16(f.off, uint16_t(ParseNumber(where_, value, 10, 0xFFFF)));
            case TKind::Hex16:
                return r.SetU16(f.off, uint16_t(ParseNumber(where_, value, 16, 0xFFFF)));
            case TKind::Hex32:
                return r.SetU32(f.off, uint32_t(ParseNumber(where_, value, 16, 0xFFFFFFFF)));
            case TKind::Char:
                // The printer writes this key only for printable non-blank bytes. Any other byte
                // comes back through a Byte line.
                if (value.size() != 1) Fail(where_, "Pinout is one character");
                return r.SetU8(f.off, uint8_t(value[0]));
        }
    }

    void RawByte(const std::string& value) {
        auto w = Words(value);
        if (w.size() != 2) Fail(where_, "Byte = offset value");
        // The offset is decimal up to 2047, so it reaches into a second block. The value is hex,
        // as in "Byte = 600 3F".
        cur_->bytes.emplace_back(int(ParseNumber(where_, w[0], 10, 2047)),
                                 uint8_t(ParseNumber(where_, w[1], 16, 0xFF)));
    }

    void Ports(const std::string& value) {
        TDeviceRecord& r = cur_->rec;
        bool wide = r.Family() == TDeviceFamily::Pic24Bit;
        for (const auto& w : Words(value)) {
            // A word is a letter from kPorts8, ':' and at least one hex digit.
            if (w.size() < 3 || w[1] != ':' ||
                std::string_view(kPorts8).find(w[0]) == std::string::npos)
                Fail(where_, "a port is a letter, ':' and its pin mask in hex, as in C:FF");
            uint64_t mask = ParseNumber(where_, w.substr(2), 16, wide ? 0xFFFF : 0xFF);
            r.SetPortMask(w[0], uint8_t(mask));
            // A 24-bit part's mask may use 16 bits, split into the low byte and a high byte
            // indexed by letter - 'A'. "B:1234" stores 0x34 as B's mask and 0x12 at index 1.
            if (wide) r.SetPortHigh(size_t(w[0] - 'A'), uint8_t(mask >> 8));
        }
    }

    void Ram(const std::string& value) {
        TDeviceRecord& r = cur_->rec;
        if (Wide(r.Family())) Fail(where_, "PIC18 and 24-bit parts have no RAM map");
        for (const auto& w : Words(value)) {
            size_t dash = w.find('-');
            // Hex addresses from 0 to 1FF, alone or as lo-hi. Each address is marked usable by
            // writing 0: "20-7F" marks 96 bytes.
            uint64_t lo = ParseNumber(where_, w.substr(0, dash), 16, 511);
            uint64_t hi =
                dash == std::string::npos ? lo : ParseNumber(where_, w.substr(dash + 1), 16, 511);
            if (hi < lo) Fail(where_, "a RAM range runs upwards");
            for (uint64_t a = lo; a <= hi; ++a) r.SetRamMap(a, 0);
        }
    }

    void RamBanks(const std::string& value) {
        TDeviceRecord& r = cur_->rec;
        if (r.Family() != TDeviceFamily::Pic18) Fail(where_, "only PIC18 parts list RAM banks");
        for (const auto& w : Words(value)) {
            size_t dash = w.find('-');
            // Decimal banks from 0 to 15, alone or as a range. A range written downwards marks
            // nothing, because the loop never runs.
            uint64_t lo = ParseNumber(where_, w.substr(0, dash), 10, 15);
            uint64_t hi =
                dash == std::string::npos ? lo : ParseNumber(where_, w.substr(dash + 1), 10, 15);
            for (uint64_t b = lo; b <= hi; ++b) r.SetRamBanks(b, 0);
        }
    }

    // Fuse = NAME MASK VALUE [CW]
    void Fuse(const std::string& value) {
        TDeviceRecord& r = cur_->rec;
        auto w = Words(value);
        if (w.size() < 3 || w.size() > 4) Fail(where_, "Fuse = NAME MASK VALUE [CW]");
        // Entries are numbered from 1 in line order, so the n-th Fuse line of a record fills entry
        // n.
        int entry = ++cur_->fuses;
        int limit = Wide(r.Family()) ? 130 : 50;
        if (entry > limit) Fail(where_, "more than " + std::to_string(limit) + " fuse entries");
        r.SetFuse(entry, uint16_t(ParseNumber(where_, w[1], 16, 0xFFFF)),
                  uint16_t(ParseNumber(where_, w[2], 16, 0xFFFF)), uint16_t(NameIndex(w[0])));
        uint64_t cw =
            w.size() == 4 ? ParseNumber(where_, w[3], 10, 255) : (Wide(r.Family()) ? 0 : 1);
        if (Wide(r.Family())) {
            r.SetRawFuseConfigWord(entry, uint8_t(cw));
        } else {
            if (cw != 1 && cw != 2) Fail(where_, "configuration word 1 or 2");
            r.SetFuseConfigWord2(entry, cw == 2);
        }
        // Entries past 80 lie beyond the first block, so the record takes the second block.
        if (entry > 80) r.SetSecondBlock(1);
    }

    void IcdLine(const std::string& key, const std::string& value) {
        // A view over the pending record. Every branch except Byte falls through to the write-back
        // at the end, which replaces cur_->rec.
        TIcdRecord icd(cur_->rec);
        if (key == kByte) return RawByte(value);
        if (key == kStart) {
            icd.SetDebugStart(uint32_t(ParseNumber(where_, value, 16, 0xFFFFFFFF)));
        } else if (key == kSize) {
            icd.SetDebugSize(uint16_t(ParseNumber(where_, value, 16, 0xFFFF)));
        } else if (key == kRam) {
            for (const auto& w : Words(value)) {
                // The rows fill the slots in order across all RAM lines. The printer writes 13
                // rows a line.
                if (cur_->ramRows >= TIcdRecord::kReservedRamRows)
                    Fail(where_, "more than 52 RAM rows");
                icd.SetReservedRam(cur_->ramRows++, uint16_t(ParseNumber(where_, w, 16, 0xFFFF)));
            }
        } else if (key == kRomStart) {
            icd.SetRomStart(uint32_t(ParseNumber(where_, value, 16, 0xFFFFFFFF)));
        } else if (key == kRomEnd) {
            icd.SetRomEnd(uint32_t(ParseNumber(where_, value, 16, 0xFFFFFFFF)));
        } else if (key == kW) {
            icd.SetWAddress(uint16_t(ParseNumber(where_, value, 16, 0xFFFF)));
        } else if (key == kRead) {
            // Read = START LEN HOW-TEXT
            auto w = Words(value);
            if (w.size() < 3) Fail(where_, "Read = START LEN HOW");
            // HOW is everything after the second word, so it may hold blanks. It is found by
            // searching for the second word after the length of the first, which starts at 0
            // because the value is trimmed.
            std::string how = Trim(value.substr(value.find(w[1], w[0].size()) + w[1].size()));
            if (cur_->reads >= TIcdRecord::kReadAlgorithmSlots)
                Fail(where_, "more than 48 Read entries");
            icd.SetReadAlgorithm(cur_->reads++,
                                 {uint16_t(ParseNumber(where_, w[0], 16, 0xFFFF)),
                                  uint8_t(ParseNumber(where_, w[1], 16, 0xFF)),
                                  ParseChoice(where_, how, lists::Split(lists::kReadHow))});
        } else if (key == kForced) {
            std::string_view rest(value);
            for (;;) {
                size_t comma = rest.find(',');
                // Items are separated by commas and empty items are skipped, so "A, , B" fills two
                // slots.
                std::string name = Trim(rest.substr(0, comma));
                if (!name.empty()) {
                    if (cur_->forced >= TIcdRecord::kForcedFuses)
                        Fail(where_, "more than 20 forced fuses");
                    icd.SetForcedFuse(cur_->forced++, uint16_t(NameIndex(name)));
                }
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        } else if (key == kChanged) {
            icd.SetChanged(ParseDateTime(where_, value));
        } else if (key == kLastLoad) {
            icd.SetLastLoad(ParseDateTime(where_, value));
        } else if (key == kBytesLoaded) {
            icd.SetBytesLoaded(uint16_t(ParseNumber(where_, value, 10, 0xFFFF)));
        } else if (key == kImage) {
            for (const auto& w : Words(value)) {
                if (cur_->image >= TIcdRecord::kImageSize)
                    Fail(where_, "the image holds 1600 bytes");
                icd.SetImage(cur_->image++, uint8_t(ParseNumber(where_, w, 16, 0xFF)));
            }
        } else {
            Fail(where_, "unknown key '" + key + "' for an ICD style");
        }
        cur_->rec = icd.ToDeviceRecord();
    }

    void Finish() {
        if (!cur_) return;
        TDeviceRecord& r = cur_->rec;
        // The deferred Byte lines are written first. MarkContinuation then runs on the finished
        // bytes before the record is copied into the database.
        for (auto [off, v] : cur_->bytes) r.SetU8(size_t(off), v);
        r.MarkContinuation();
        db_.records.push_back(r);
        // With no pending record, a later key fails as outside a record.
        cur_.reset();
    }

    TDatabase& db_;
    std::map<std::string, int> index_;
    std::set<std::string> names_;
    std::unique_ptr<TPending> cur_;
    TWhere where_;
};

// ---------------------------------------------------------------- printing

class TPrinter {
 public:
    explicit TPrinter(const TDatabase& db) : db_(db) {
        // Empty names at the end are the table's end as read, written back
        // by the end of the names before them; one before a name is not.
        while (tableSize_ > 0 && db_.fuseNames[tableSize_ - 1].empty()) --tableSize_;
        for (size_t i = 0; i < tableSize_; ++i) {
            const std::string& name = db_.fuseNames[i];
            if (!FuseNameFits(name))
                throw EDevTextError("fuse name " + std::to_string(i + 1) + " '" + name +
                                    "' is not one upper-case word; the text cannot hold it");
            // emplace keeps the first place of a name listed twice, matching the index the parser
            // builds.
            first_.emplace(name, i + 1);
        }
    }

    std::string Run() {
        out_ << "# devices.dat as text; mkdevdb turns it back into the same file.\n";
        // Ten names a line. The parser appends across lines in order, so every place keeps its
        // index.
        for (size_t i = 0; i < tableSize_; i += 10) {
            out_ << kFuseNames << " =";
            for (size_t j = i; j < std::min(i + 10, tableSize_); ++j)
                out_ << ' ' << db_.fuseNames[j];
            out_ << '\n';
        }
        for (const auto& rec : db_.records) {
            out_ << '\n';
            // The name decides between the icd and device forms, exactly as "device" and "icd"
            // lines are checked when read.
            std::string text = TIcdRecord::StyleOfName(rec.Name()) ? Icd(rec) : Device(rec);
            out_ << text;
        }
        return out_.str();
    }

 private:
    // By name only where the name reads back as this index: its first
    // place in the table, and no "-" or "#n" of its own.
    std::string FuseNameText(uint16_t index) const {
        // A name is printed only when it reads back as this index. With the table A B A, index 1
        // prints "A" and index 3 prints "#3". A name of "-" and any index past the table also
        // print as "#n".
        if (index == 0) return "-";
        if (index <= tableSize_) {
            const std::string& name = db_.fuseNames[index - 1];
            if (name != "-" && name[0] != '#' && first_.at(name) == index) return name;
        }
        return "#" + std::to_string(index);
    }

    static void Put(std::string& s, const std::string& key, const std::string& value) {
        s += key + " = " + value + "\n";
    }

    // The bytes that the printed lines do not give back, as "Byte" lines.
    std::string Residue(const TDeviceRecord& rec, const std::string& text) const {
        // The printed lines are parsed with a copy of the fuse-name table, so names that this
        // parse appends never reach db_, and with no records, so names_ refuses no record name.
        // Every byte of the record's one or two blocks is compared. A difference becomes a Byte
        // line, which the parser applies last, so the record comes back whole.
        TDatabase names;
        names.fuseNames = db_.fuseNames;
        TParser(names).Run(text, "(dump)");
        const TDeviceRecord& again = names.records.back();
        std::string extra;
        size_t end = rec.SecondBlock() ? pc_chipr::kRecordSize : pc_chipr::kBlockSize;
        for (size_t off = 0; off < end; ++off)
            if (rec.U8(off) != again.U8(off))
                Put(extra, kByte, std::to_string(off) + " " + Hex(rec.U8(off), 2));
        return extra;
    }

    std::string Device(const TDeviceRecord& r) const {
        std::string s;
        Put(s, kDevice, r.Name());
        auto family = static_cast<uint8_t>(r.Family());
        // Family is printed first because the parser requires it before every other key of a
        // device.
        Put(s, kFamilyKey, ChoiceText(family, lists::Split(lists::kFamily)));
        if (!r.DataSheet().empty()) Put(s, kDataSheet, r.DataSheet());
        if (r.IcdRecordNo() != 0) {
            std::string key = TIcdRecord::StyleKey(r.IcdRecordNo());
            // key.substr(4) drops the "@ICD" prefix. A style number above 52 gets no ICD line, and
            // its byte comes back through Residue.
            if (r.IcdRecordNo() <= 52) Put(s, kIcdStyle, key.substr(4));
        }
        if (r.ProgramSize() != 0) {
            uint64_t shown = r.ProgramSize();
            // Doubled to match the halving that the parser does for 24-bit parts.
            if (r.Family() == TDeviceFamily::Pic24Bit) shown *= 2;
            Put(s, r.Family() == TDeviceFamily::Memory ? kMemory : kProgram, std::to_string(shown));
        }
        if (r.DataEeBytes() != 0) Put(s, kDataEe, std::to_string(r.DataEeBytes()));
        int pinsPerPort = r.Family() == TDeviceFamily::Pic24Bit ? 16 : 8;
        auto pins = lists::PinList(pinsPerPort);
        for (const auto& f : FieldsFor(r.Family())) {
            uint8_t b = r.U8(f.off);
            switch (f.kind) {
                case TKind::Dec8:
                case TKind::Flag:
                    if (b) Put(s, f.key, std::to_string(b));
                    break;
                case TKind::NotFlag:
                    // Only the byte 1 prints, as "0". The byte 0 is left out, and any other byte
                    // is left to Residue.
                    if (b == 1) Put(s, f.key, "0");
                    break;
                case TKind::Hex8:
                    if (b) Put(s, f.key, Hex(b, 2));
                    break;
                case TKind::Choice:
                    if (b) Put(s, f.key, ChoiceText(b, lists::Split(f.list)));
                    break;
                case TKind::Pin:
                    if (b) Put(s, f.key, ChoiceText(b, pins));
                    break;
                case TKind::Dec16:
                    if (r.U16(f.off)) Put(s, f.key, std::to_string(r.U16(f.off)));
                    break;
                case TKind::Hex16:
                    if (r.U16(f.off)) Put(s, f.key, Hex(r.U16(f.off), 4));
                    break;
                case TKind::Hex32:
                    // Padded to at least four digits, and longer values print in full.
                    if (r.U32(f.off)) Put(s, f.key, Hex(r.U32(f.off), 4));
                    break;
                case TKind::Char:
                    // Only printable non-blank bytes print, matching the one-character rule of the
                    // parser.
                    if (b > ' ' && b < 127) Put(s, f.key, std::string(1, char(b)));
                    break;
            }
        }
        if (r.Obsolete()) Put(s, kObsolete, std::to_string(r.Obsolete()));
        // Ports.
        std::string ports;
        for (const char* p = kPorts8; *p; ++p) {
            unsigned mask = r.PortMask(*p);
            if (r.Family() == TDeviceFamily::Pic24Bit)
                mask |= unsigned(r.PortHigh(size_t(*p - 'A'))) << 8;
            if (mask)
                ports += std::string(ports.empty() ? "" : " ") + *p + ":" +
                         Hex(mask, r.Family() == TDeviceFamily::Pic24Bit ? 4 : 2);
        }
        if (!ports.empty()) Put(s, kPorts, ports);
        // RAM map or banks.
        if (!Wide(r.Family())) {
            std::string ranges;
            // Runs of usable bytes, those holding 0, are joined into ranges. Bytes 0x20 to 0x7F
            // print as "20-7F", and a single byte prints alone, such as "A0".
            for (size_t a = 0; a < 512;) {
                if (r.RamMap(a) != 0) {
                    ++a;
                    continue;
                }
                size_t b = a;
                while (b + 1 < 512 && r.RamMap(b + 1) == 0) ++b;
                ranges += (ranges.empty() ? "" : " ") + Hex(a) + (b > a ? "-" + Hex(b) : "");
                a = b + 1;
            }
            if (!ranges.empty()) Put(s, kRam, ranges);
        } else if (r.Family() == TDeviceFamily::Pic18) {
            std::string banks;
            for (size_t b = 0; b < 16; ++b)
                if (r.RamBanks(b) == 0) banks += (banks.empty() ? "" : " ") + std::to_string(b);
            if (!banks.empty()) Put(s, kRamBanks, banks);
        }
        // Fuse entries up to the last one that holds anything.
        int limit = Wide(r.Family()) ? (r.SecondBlock() ? 130 : 80) : 50;
        int last = 0;
        for (int e = 1; e <= limit; ++e)
            if (r.RawFuseMask(e) || r.RawFuseValue(e) || r.RawFuseNameIndex(e) ||
                (Wide(r.Family()) ? r.RawFuseConfigWord(e) != 0 : r.FuseConfigWord2(e)))
                last = e;
        for (int e = 1; e <= last; ++e) {
            std::string v = FuseNameText(r.RawFuseNameIndex(e)) + " " + Hex(r.RawFuseMask(e), 4) +
                            " " + Hex(r.RawFuseValue(e), 4);
            if (Wide(r.Family()))
                v += " " + std::to_string(r.RawFuseConfigWord(e));
            else if (r.FuseConfigWord2(e))
                v += " 2";
            Put(s, kFuse, v);
        }
        if (r.Errata()) {
            auto names = lists::Split(lists::kErrata);
            std::string e;
            for (unsigned bit = 0; bit < 32; ++bit)
                if (r.Errata() >> bit & 1) e += (e.empty() ? "" : " | ") + names[bit];
            Put(s, kErrata, e);
        }
        if (r.Interrupts()) {
            std::string e;
            for (unsigned bit = 0; bit < 64; ++bit)
                if (r.Interrupts() >> bit & 1) e += (e.empty() ? "" : " ") + std::to_string(bit);
            Put(s, kInterrupts, e);
        }
        // The test looks at the raw eight bytes, not the double, so any stored bit pattern other
        // than all zeros is printed or refused as damage.
        if (r.U64(967) != 0) Put(s, kChanged, DateTimeText(r, kChanged, r.Changed()));
        if (r.Created() != 0) {
            int y;
            unsigned m, d;
            // The offset is turned back into a day, which the parser's range check accepts again.
            CivilFromDays(long(r.Created()) + 30000, y, m, d);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
            Put(s, kCreated, buf);
        }
        // The Byte lines come after all other lines. Since they are applied last, their place in
        // the text does not matter.
        return s + Residue(r, s);
    }

    std::string Icd(const TDeviceRecord& rec) const {
        TIcdRecord r(rec);
        std::string s;
        Put(s, kIcd, r.Name());
        if (r.DebugStart()) Put(s, kStart, Hex(r.DebugStart(), 4));
        if (r.DebugSize()) Put(s, kSize, Hex(r.DebugSize(), 4));
        int lastRow = -1;
        // RAM rows print up to the last non-zero one. The zero rows before it are printed too, so
        // each row keeps its slot.
        for (int i = 0; i < TIcdRecord::kReservedRamRows; ++i)
            if (r.ReservedRam(i)) lastRow = i;
        for (int i = 0; i <= lastRow; i += 13) {
            std::string v;
            for (int j = i; j <= std::min(lastRow, i + 12); ++j)
                v += (v.empty() ? "" : " ") + Hex(r.ReservedRam(j), 4);
            Put(s, kRam, v);
        }
        if (r.RomStart()) Put(s, kRomStart, Hex(r.RomStart(), 4));
        if (r.RomEnd()) Put(s, kRomEnd, Hex(r.RomEnd(), 4));
        if (r.WAddress()) Put(s, kW, Hex(r.WAddress(), 4));
        int lastRead = -1;
        for (int k = 0; k < TIcdRecord::kReadAlgorithmSlots; ++k)
            if (!(r.ReadAlgorithm(k) == pc_chipr::TReadAlgorithmEntry{0, 0, 0})) lastRead = k;
        auto how = lists::Split(lists::kReadHow);
        for (int k = 0; k <= lastRead; ++k) {
            auto e = r.ReadAlgorithm(k);
            Put(s, kRead, Hex(e.start, 4) + " " + Hex(e.len, 2) + " " + ChoiceText(e.how, how));
        }
        int lastForced = -1;
        for (int k = 0; k < TIcdRecord::kForcedFuses; ++k)
            if (r.ForcedFuse(k)) lastForced = k;
        if (lastForced >= 0) {
            std::string v;
            for (int k = 0; k <= lastForced; ++k)
                v += (k ? ", " : "") + FuseNameText(r.ForcedFuse(k));
            Put(s, kForced, v);
        }
        if (r.U64(878)) Put(s, kChanged, DateTimeText(r, kChanged, r.Changed()));
        if (r.U64(886)) Put(s, kLastLoad, DateTimeText(r, kLastLoad, r.LastLoad()));
        if (r.BytesLoaded()) Put(s, kBytesLoaded, std::to_string(r.BytesLoaded()));
        auto image = r.ImageBytes();
        size_t end = image.size();
        while (end > 0 && image[end - 1] == 0) --end;
        for (size_t i = 0; i < end; i += 16) {
            std::string v;
            for (size_t j = i; j < std::min(end, i + 16); ++j)
                v += (j > i ? " " : "") + Hex(image[j], 2);
            Put(s, kImage, v);
        }
        // The Residue check covers the whole record, so anything the lines above miss returns as
        // Byte lines.
        return s + Residue(rec, s);
    }

    const TDatabase& db_;
    size_t tableSize_ = db_.fuseNames.size();
    std::map<std::string, size_t> first_;  // each name's first place in the table
    std::ostringstream out_;
};

}  // namespace

// The year starts in March, so a leap day is the last day of its year. Trace for 1970-01-01: y
// becomes 1969, era 4, yoe 369, doy 306 and doe 135080. 4 × 146097 + 135080 - 719468 = 0, and
// adding 25569 gives 25569. The day 1899-12-30 gives 0.
long DaysFromCivil(int y, unsigned m, unsigned d) {
    // Days since 1970-01-01 (the usual civil-calendar algorithm), then moved
    // to the 1899-12-30 epoch of the stored dates.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468 + 25569;
}

// The inverse of DaysFromCivil on the same epoch: day 0 is 1899-12-30 and day 25569 is 1970-01-01.
// Negative days are handled through the floor division of the era.
void CivilFromDays(long days, int& y, unsigned& m, unsigned& d) {
    long z = days - 25569 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<long>(yoe) + era * 400 + (m <= 2));
}

// Records and names are appended to db. Records already in db stay, and their names may not be
// described again.
void Parse(const std::string& text, const std::string& where, TDatabase& db) {
    TParser(db).Run(text, where);
}

// Builds the whole text in one pass. It throws EDevTextError when a fuse name or a stored date
// cannot be written as text.
std::string Print(const TDatabase& db) { return TPrinter(db).Run(); }

std::vector<uint8_t> Encode(const TDatabase& db) {
    std::string table;
    // Each name ends with a zero byte. One more zero must still fit after the table, which the +1
    // below accounts for.
    for (const auto& n : db.fuseNames) table += n + '\0';
    // The table ends with two zero bytes inside the header blocks, so one
    // byte of the room stays free.
    const size_t room = 1022;
    // Each header is laid out on a 1024-byte stride whose first two bytes hold its tag, which
    // leaves 1022 bytes of table room per header.
    if (table.size() + 1 > 3 * room)
        throw EDevTextError("the fuse names take more room than three header blocks hold");
    // There are always at least two headers. A table of 2100 bytes needs 2101 bytes with the final
    // zero, which is more than 2044, so it gets three.
    size_t headers = table.size() + 1 > 2 * room ? 3 : 2;
    std::vector<uint8_t> file(headers * pc_chipr::kBlockSize, 0);
    const char* tags[] = {"@3", "@A", "@B"};
    for (size_t h = 0; h < headers; ++h) {
        file[h * 1024] = uint8_t(tags[h][0]);
        file[h * 1024 + 1] = uint8_t(tags[h][1]);
    }
    for (size_t i = 0; i < table.size(); ++i)
        file[(i / room) * 1024 + 2 + i % room] = uint8_t(table[i]);
    for (const auto& rec : db.records) {
        auto b = rec.Bytes();
        // A record contributes one block, or two when it uses its second block, the same extent
        // that Residue compares.
        size_t n = rec.SecondBlock() ? pc_chipr::kRecordSize : pc_chipr::kBlockSize;
        file.insert(file.end(), b.begin(), b.begin() + n);
    }
    return file;
}

}  // namespace devtext
