/*
 * Turns the bytes exchanged with the ICD into readable text and appends it, time-stamped, to a log
 * file. DecodeTraffic looks at the first byte: the two packet start bytes go to DecodePacket,
 * which finds the code at byte 2 in the sent or received table, adds the entry's parameter lines
 * when the frame length fits, and flags a checksum mismatch; other leading bytes map to fixed
 * texts. TDebugLog writes only between Start, which truncates the file and writes a header, and
 * Finish, which writes a footer. Each entry is stamped with the time elapsed since Start. DebugLog
 * creates the one shared log on first use, and FreeDebugLog destroys it, which finishes it.
 */
#include "icddriver/link/debuglog.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/targetaccess.h"
#include "icddriver/link/zuvll.h"
#include "platform/atomicfile.h"
#include "platform/clock.h"
#include "platform/fileowner.h"
#include "platform/userdirs.h"

namespace debuglog {

using icdexceptions::Hex2;

namespace {

using TLines = std::vector<std::string>;

std::string HexList(const TBytes& bytes, size_t from, size_t to) {
    std::string s;
    // Each byte is followed by a space; the range stops early at the end of bytes, and a from at
    // or past to gives an empty string.
    for (size_t i = from; i < to && i < bytes.size(); ++i) s += Hex2(bytes[i]) + " ";
    return s;
}

std::string AllHex(const TBytes& b) { return HexList(b, 0, b.size()); }

// Frame layout: start, length, code, payload..., checksum.
uint8_t P(const TBytes& b, size_t i) { return b[3 + i]; }

// Payload bytes are low byte first and printed highest first: a payload starting 00 12 34 shows as
// address 341200.
std::string Addr3(const TBytes& b) { return Hex2(P(b, 2)) + Hex2(P(b, 1)) + Hex2(P(b, 0)); }
std::string Addr2(const TBytes& b) { return Hex2(P(b, 1)) + Hex2(P(b, 0)); }

// "\tData:" and the payload bytes from payload offset from up to the checksum.
void Data(TLines& lines, const TBytes& b, size_t from) {
    lines.push_back("\tData:");
    // b.size() - 1 is the checksum's index, so the checksum is never listed as data; from is a
    // payload offset, so 3 is added to reach the frame index.
    lines.push_back("\t" + HexList(b, 3 + from, b.size() - 1));
}

void Address3Data(TLines& l, const TBytes& b) {
    l.push_back("\tAddress: " + Addr3(b));
    // Data starts after the three address bytes here, and after two in Address2Data.
    Data(l, b, 3);
}
void Address2Data(TLines& l, const TBytes& b) {
    l.push_back("\tAddress: " + Addr2(b));
    Data(l, b, 2);
}
void Address3Count(TLines& l, const TBytes& b) {
    l.push_back("\tAddress: " + Addr3(b));
    l.push_back("\tCount: " + Hex2(P(b, 3)));
}
void Address2Count(TLines& l, const TBytes& b) {
    l.push_back("\tAddress: " + Addr2(b));
    l.push_back("\tCount: " + Hex2(P(b, 2)));
}
void Versions(TLines& l, const TBytes& b) {
    l.push_back("\tMajor version number: " + Hex2(P(b, 0)));
    l.push_back("\tMinor version number: " + Hex2(P(b, 1)));
}
void BootVersions(TLines& l, const TBytes& b) {
    l.push_back("\tMajor version: " + Hex2(P(b, 0)));
    l.push_back("\tMinor version number: " + Hex2(P(b, 1)));
    l.push_back("\tHardware revision: " + Hex2(P(b, 2)));
}

std::string AccessName(uint8_t code) {
    const char* name = targetaccess::TargetAccessName(code);
    return name != nullptr ? name : "Unknown access";
}

// One decodable code: its name text and, optionally, the frame length at which params may read the
// payload.
struct TCodeText {
    uint8_t code;
    const char* text;
    // Total frame length (start byte and checksum counted) that enables the
    // parameter lines; 0: none.
    size_t length = 0;
    // Lets a frame longer than length fit too, for codes whose data part varies; a 0x17 frame fits
    // at 5 bytes or more, while one of 4 gets only its name.
    bool orMore = false;
    // The name is a line of its own whatever the length.
    bool wholeLine = false;
    // Reads payload bytes with P, relying on the length check in DecodePacket to keep the indexes
    // inside the frame.
    std::function<void(TLines&, const TBytes&)> params = {};
};

const std::vector<TCodeText>& SentTable() {
    // Built once on the first call; DecodePacket searches it linearly by code.
    static const std::vector<TCodeText> table = {
        {0x10, "Report firmware version "},
        {0x11, "Change baud rate ", 5, false, false,
         [](TLines& l, const TBytes& b) {
             // The payload byte is a baud code that zuvll::CodeToBaud turns into a rate, printed
             // in decimal.
             l.push_back("\tBaud rate: " + std::to_string(zuvll::CodeToBaud(P(b, 0))));
         }},
        {0x12, "Test RS232 Link ", 68, false, false,
         [](TLines& l, const TBytes& b) { l.push_back(HexList(b, 3, 67)); }},
        {0x14, "Set signal states ", 10, false, false,
         [](TLines& l, const TBytes& b) {
             const char* names[] = {"\tPort A Tris: ", "\tPort B Tris: ", "\tPort C Tris: ",
                                    "\tPort A Data: ", "\tPort B Data: ", "\tPort C Data: "};
             // Lengths count whole frames: 10 is the 3 header bytes, these 6 payload bytes and the
             // checksum.
             for (size_t i = 0; i < 6; ++i) l.push_back(names[i] + Hex2(P(b, i)));
         }},
        {0x15, "Report signal states "},
        {0x16, "Test Target "},
        {0x17, "Write to the ICD data EEPROM ", 5, true, false,
         [](TLines& l, const TBytes& b) {
             l.push_back("\tAddress: " + Hex2(P(b, 0)));
             // Data from payload offset 1 covers every byte after the single address byte, up to
             // the checksum.
             Data(l, b, 1);
         }},
        {0x18, "Read from the ICD data EEPROM ", 6, false, false,
         [](TLines& l, const TBytes& b) {
             l.push_back("\tAddress: " + Hex2(P(b, 0)));
             l.push_back("\tCount: " + Hex2(P(b, 1)));
         }},
        {0x19, "gets hardware revision from bootloader"},
        {0x1A, "gets supported target family"},
        {0x1B, "gets maximum supported packet size"},
        {0x1C, "toggle clk and data pins"},
        {0x20, "Set vorka pinout and vdd ", 7, false, false,
         [](TLines& l, const TBytes& b) {
             l.push_back("\tPinout: " + Hex2(P(b, 0)));
             l.push_back("\tlsb vdd: " + Hex2(P(b, 1)));
             l.push_back("\tlsb vdd: " + Hex2(P(b, 2)));
         }},
        {0x21, "Vorka deactivate ", 5, false, false,
         [](TLines& l, const TBytes& b) { l.push_back("\tstatus: " + Hex2(P(b, 0))); }},
        {0x22, "Set vorka vpp ", 5, false, false,
         [](TLines& l, const TBytes& b) { l.push_back("\tvpp: " + Hex2(P(b, 0))); }},
        {0x23, "Vorka Set Status ", 5, false, false,
         [](TLines& l, const TBytes& b) { l.push_back("\tstatus: " + Hex2(P(b, 0))); }},
        {0x24, "Vorka read target vdd ", 5, false, false,
         [](TLines& l, const TBytes& b) { l.push_back("\tsource: " + Hex2(P(b, 0))); }},
        {0x25, "Vorka Button Control ", 5, false, false,
         [](TLines& l, const TBytes& b) {
             // Any other value adds no line.
             if (P(b, 0) == 0) l.push_back("status:disabled");
             if (P(b, 0) == 1) l.push_back("status:enabled");
         }},
        {0x26, "configure the set pinout(vp,clk,data,vdd to 5)"},
        {0x31, "Start firmware reload "},
        {0x32, "Write to ICD ROM ", 6, true, false, Address3Data},
        {0x33, "Firmware reload is finished "},
        {0x34, "Read from the ICD ROM ", 8, false, false, Address3Count},
        {0x3A, "Erase ICD ROM ", 8, false, false, Address3Count},
        {0x40, "Turn on progamming voltage ", 5, false, false,
         [](TLines& l, const TBytes& b) {
             if (P(b, 0) == 0) l.push_back("std tavi running at 5 volts");
             if (P(b, 0) == 1) l.push_back("tavi-3v running at 3 volts");
         }},
        {0x41, "Set target ROM access ", 5, false, false,
         [](TLines& l, const TBytes& b) { l.push_back(AccessName(P(b, 0))); }},
        {0x42, "Write to the target ROM ", 7, true, false, Address3Data},
        {0x43, "Erase the target ", 5, false, false,
         [](TLines& l, const TBytes& b) {
             const uint8_t k = P(b, 0);
             // The first payload byte picks the erase kind; any value above 2 is shown as unknown.
             l.push_back(k == 0   ? "Program space"
                         : k == 1 ? "EEPROM data"
                         : k == 2 ? "Bulk erase"
                                  : "Unknown erase type");
         }},
        {0x44, "Read from the target ROM ", 8, false, false, Address3Count},
        {0x45, "Write to the target data EEPROM ", 6, true, false, Address2Data},
        {0x46, "Read from the target data EEPROM ", 7, false, false, Address2Count},
        {0x47, "Turn off programming voltage "},
        {0x50, "Hold the target in reset "},
        {0x51, "Release the target from reset "},
        {0x52, "Reset the target into the debugger "},
        {0x53, "Halt the target "},
        {0x54, "Continue ", 8, false, false,
         [](TLines& l, const TBytes& b) {
             l.push_back("\tAddress: " + Addr3(b));
             // Three address bytes, then a fourth payload byte shown as the user stream value.
             l.push_back("\tUserstream: " + Hex2(P(b, 3)));
         }},
        {0x55, "Single step the target"},
        {0x56, "Check the debugger "},
        {0x60, "Debugger read RAM ", 7, false, false, Address2Count},
        {0x61, "Debugger write RAM ", 6, true, false, Address2Data},
        {0x62, "Debugger read target data EEPROM ", 7, false, false, Address2Count},
        {0x63, "Debugger write target data EEPROM ", 6, true, false, Address2Data},
        {0x64, "Debugger writes to target ROM", 7, true, false, Address3Data},
        {0x65, "Debugger reads from target ROM", 8, false, false, Address3Count},
        {0x66, "Debugger reads target speed"},
        {0x67, "Debugger reads target stack", 7, false, false,
         [](TLines& l, const TBytes& b) {
             l.push_back("\tAddress: " + Addr2(b));
             l.push_back("\tCount:" + Hex2(P(b, 2)));
         }},
        {0x68, "Debugger writes target stack", 6, true, false, Address2Data},
        {0xB0, "Start firmware"},
        {0xB2, "Set target ", 7, false, false,
         [](TLines& l, const TBytes& b) {
             const uint8_t f = P(b, 0);
             // Family byte first, then the access code named through targetaccess, then the third
             // byte in decimal.
             l.push_back(f == 0   ? "PIC16"
                         : f == 1 ? "PIC18"
                         : f == 2 ? "DSPIC"
                                  : "Unknown chip type");
             l.push_back(AccessName(P(b, 1)));
             l.push_back(std::to_string(P(b, 2)));
         }},
    };
    return table;
}

const std::vector<TCodeText>& ReceivedTable() {
    // Shared by 0x96 and 0x97, which decode alike; the two payload bytes are shown high byte
    // first.
    static const auto speed = [](TLines& l, const TBytes& b) {
        l.push_back("\tSpeed: " + Hex2(P(b, 1)) + " " + Hex2(P(b, 0)));
    };
    static const std::vector<TCodeText> table = {
        {0x38, "ICD read ICD ROM ", 7, true, false, Address3Data},
        {0x90, "Report ICD firmware version ", 7, false, false, Versions},
        {0x91, "Change baud rate ", 5, false, false,
         [](TLines& l, const TBytes& b) {
             l.push_back("\tBaud rate: " + std::to_string(zuvll::CodeToBaud(P(b, 0))));
         }},
        {0x92, "Test RS232 link ", 69, false, false,
         [](TLines& l, const TBytes& b) {
             // The first payload byte is a pass flag, where zero reads as good; HexList(b, 4, 68)
             // lists the bytes after it and stops before the checksum at index 68 of the 69-byte
             // frame.
             l.push_back(std::string(P(b, 0) == 0 ? "\tData is good" : "\tData is bad") + "\t" +
                         HexList(b, 4, 68));
         }},
        {0x95, "Signal States ", 9, false, false,
         [](TLines& l, const TBytes& b) {
             const char* names[] = {
                 "\tPort A: ", "\tPort B: ", "\tPort C: ", "\tAI   0: ", "\tAI   1: "};
             // Five payload bytes: three ports, then two analog inputs, each in hex.
             for (size_t i = 0; i < 5; ++i) l.push_back(names[i] + Hex2(P(b, i)));
         }},
        {0x96, "ICD reads target speed ", 6, false, true, speed},
        {0x97, "ICD reads target speed ", 6, false, true, speed},
        {0xA0, "VORKA button pressed ", 5, false, false,
         [](TLines& l, const TBytes& b) { l.push_back("\tstatus: " + Hex2(P(b, 0))); }},
        {0xA1, "Report VORKA firmware version ", 7, false, false, Versions},
        {0xA2, "VORKA reads target VDD ", 6, false, false,
         [](TLines& l, const TBytes& b) {
             l.push_back("\thvdd,lvdd: " + Hex2(P(b, 1)) + Hex2(P(b, 0)));
         }},
        {0xB1, "Firmware needs reloading "},
        {0xC4, "ICD read target ROM ", 7, true, false, Address3Data},
        {0xD0, "Target status ", 8, false, false,
         [](TLines& l, const TBytes& b) {
             l.push_back(P(b, 0) == 0 ? "\tTarget halted" : "\tTarget running");
             // After the run flag come three PC bytes, printed highest first.
             l.push_back("\tCurrent PC: " + Hex2(P(b, 3)) + Hex2(P(b, 2)) + Hex2(P(b, 1)));
         }},
        {0xE0, "ICD reads target RAM ", 6, true, false, Address2Data},
        {0xE1, "VORKA bootloader hardware version ", 7, false, true, BootVersions},
        {0xE2, "ICD reads target data EEPROM ", 6, true, false, Address2Data},
        {0xE3, "ICD EEPROM data ", 5, true, false,
         [](TLines& l, const TBytes& b) {
             l.push_back("\tAddress: " + Hex2(P(b, 0)));
             Data(l, b, 1);
         }},
        {0xE4, "ICD Bootloader hardware revision ", 7, false, false, BootVersions},
        {0xE5, "ICD reads supported target family", 4, true, true,
         [](TLines& l, const TBytes& b) {
             // With orMore and a length of 4, the frame may carry no payload, and b[3] would then
             // be the checksum; so the family is taken as 0 and shown as unknown.
             const uint8_t f = b.size() > 4 ? P(b, 0) : 0;
             // Only 1, 2, 3 and 7 are named; anything else falls to the unknown text.
             l.push_back(f == 1   ? "\tPIC16"
                         : f == 2 ? "\tPIC18"
                         : f == 3 ? "\tPIC16 and PIC18"
                         : f == 7 ? "\tPIC16,PIC18 and DSPIC"
                                  : "\tunknown target family");
         }},
        {0xE6, "ICD reads stack ", 6, true, false, Address2Data},
        {0xE7, "ICD reads maximum supported packet size ", 5, true, true,
         [](TLines& l, const TBytes& b) { l.push_back("\tPacket Size: " + Hex2(P(b, 0))); }},
        {0xFF, "The ICD unit is in the wrong mode "},
    };
    return table;
}

std::string Join(const TLines& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are separated, not terminated, by newlines, so the result has no trailing one.
        if (i > 0) s += "\n";
        s += lines[i];
    }
    return s;
}

std::string DecodePacket(const TBytes& b, bool sent) {
    // Below 3 bytes there is no code byte to look up.
    if (b.size() < 3) return "Packet length is too short ";
    const auto& table = sent ? SentTable() : ReceivedTable();
    std::string text;
    const TCodeText* entry = nullptr;
    for (const auto& e : table)
        if (e.code == b[2]) entry = &e;
    if (entry == nullptr) {
        // An unknown code still gets the checksum check below.
        text = "Unknown Response " + AllHex(b) + "\n";
    } else {
        text = entry->text;
        // Parameters are shown only when the entry has a decoder and a nonzero length, and the
        // frame is exactly that long, or longer where orMore allows; for example, a 0x11 frame of
        // 5 bytes prints its baud rate, while one of 6 prints only the name.
        const bool fits =
            entry->params && entry->length > 0 &&
            (b.size() == entry->length || (entry->orMore && b.size() > entry->length));
        // A wholeLine name ends its line even when no parameters follow; otherwise the newline is
        // added only before parameter lines.
        if (entry->wholeLine) text += "\n";
        if (fits) {
            TLines lines;
            entry->params(lines, b);
            if (!entry->wholeLine) text += "\n";
            text += Join(lines);
        }
    }
    text += "\t";
    uint8_t cs = 0;
    // The checksum is the XOR of every byte after the start byte up to the one before last,
    // compared with the last: for 03 01 10 11, 01 XOR 10 is 11, which matches.
    for (size_t i = 1; i + 1 < b.size(); ++i) cs ^= b[i];
    // A mismatch appends the whole frame in hex on an indented line.
    if (cs != b.back()) text += "\n*** BAD CS *** \n\n\t\t\t\t\t" + AllHex(b);
    return text;
}

// Owned here and created lazily by DebugLog; resetting it runs the destructor, which finishes an
// open log.
std::unique_ptr<TDebugLog> instance;

std::string NowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills tm without sharing the static buffer that std::localtime uses.
    localtime_r(&t, &tm);
    char buf[64];
    // %x and %X are the locale's date and time forms.
    std::strftime(buf, sizeof buf, "%x %X", &tm);
    return buf;
}

}  // namespace

std::string DecodeTraffic(const TBytes& b, bool sent) {
    if (b.empty()) return {};
    // The first byte decides the kind: 0x03 and 0x04 start framed packets, while the rest are
    // single-meaning bytes or a user stream.
    switch (b[0]) {
        case 0x03:
        case 0x04:
            return DecodePacket(b, sent);
        case 0x05:
            return "Packet not accepted ";
        case 0x06:
            return "Packet accepted ";
        case 0x07:
            return sent ? "Acknowledgment " : "Acknowledgement ";
        case 0x08: {
            // A user stream needs its second byte to name its kind.
            if (b.size() < 2) return "Packet length is too short ";
            // Sent streams are only named; received ones also show their kind from byte 1 and all
            // their bytes.
            if (sent) return "User Stream ";
            const char* kind = b[1] == 1   ? "\tRequest data "
                               : b[1] == 2 ? "\tPush data "
                               : b[1] == 3 ? "\tPop data "
                                           : "\tDisplay data ";
            return std::string("User Stream \n") + kind + "\n" + AllHex(b) + "\n";
        }
        default:
            // Unrecognised leading bytes show the whole buffer; received ones put it on its own
            // line.
            return sent ? "Unknown data: " + AllHex(b) + "\n"
                        : "\tUnknown data: \n" + AllHex(b) + "\n";
    }
}

std::string FormatElapsed(int64_t ms) {
    // A negative span is clamped to zero.
    if (ms < 0) ms = 0;
    char buf[32];
    // Minutes wrap at 60 and hours are dropped: 61234 ms gives 01:01:234, and 3661000 ms gives
    // 01:01:000.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%03d", static_cast<int>((ms / 60000) % 60),
                  static_cast<int>((ms / 1000) % 60), static_cast<int>(ms % 1000));
    return buf;
}

TDebugLog::TDebugLog(std::string fileName) : fileName_(std::move(fileName)) {}

TDebugLog::~TDebugLog() { Finish(); }

std::filesystem::path TDebugLog::LogFilePath() const {
    // The folder is the one holding the running executable.
    const auto folder = applicationinfo::ApplicationInfo().ExeName().parent_path();
    std::error_code ec;
    // A log there that this user may not write (another user's, left in a
    // host folder they share) sends his to his own folder.
    const auto beside = folder / fileName_;
    // Every check must pass to log beside the executable: a non-empty folder path that is a
    // directory, write access to it for this process, and no refusal from FileWriteRefusal for the
    // file; otherwise the log goes to the user state folder.
    if (!folder.empty() && std::filesystem::is_directory(folder, ec) &&
        ::access(folder.c_str(), W_OK) == 0 &&
        platform::FileWriteRefusal(beside, platform::TReadOnlyRule::Access).empty())
        return beside;
    return platform::UserStateDir() / fileName_;
}

void TDebugLog::Start() {
    // Finishing first closes a log already running, footer included, before the file is truncated.
    Finish();
    const auto path = LogFilePath();
    const std::filesystem::path made = platform::FileToMake(path);
    file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file_.is_open()) {
        // errno is captured at once, before clear or the string building below can change it.
        const int err = errno;
        // Clearing the stream's fail bits lets a later Start open the same stream again.
        file_.clear();
        throw icdexceptions::EICDException("Cannot create file \"" + path.string() + "\". " +
                                           std::strerror(err));
    }
    // A log made in the user's state folder is his, whoever runs the driver.
    if (!made.empty()) platform::GiveToFolderOwner(made);
    // The start time is taken after the file opens, so stamps count from the header.
    startMs_ = platform::Clock().NowMs();
    file_ << "******ZUVICD.DLL communication log file******\n"
          << "Log created: " << NowText() << "\n\n\n";
    // Flushed so the header is in the file even if nothing else is ever written.
    file_.flush();
    // Only now do the write calls take effect; a throw above leaves logging off.
    logging_ = true;
}

void TDebugLog::Finish() {
    // Does nothing when no log is open, so the destructor and Start can call it unconditionally.
    if (!logging_) return;
    file_ << "\n\nLog finished: " << NowText() << "\n"
          << "***************End of log********************\n";
    file_.close();
    // Resets the stream state for the next Start.
    file_.clear();
    logging_ = false;
}

std::string TDebugLog::Stamp() const {
    // For example, 2.5 seconds after Start the stamp is "00:02:500:" followed by a tab.
    return FormatElapsed(platform::Clock().NowMs() - startMs_) + ":\t";
}

void TDebugLog::WriteEntry(const std::string& body) {
    // Flushed after each entry, so the file holds every entry written so far.
    file_ << Stamp() << body << "\n";
    file_.flush();
}

void TDebugLog::WriteLine(const std::string& text) {
    // Empty text writes nothing, not even a stamp.
    if (logging_ && !text.empty()) WriteEntry(text);
}

void TDebugLog::LogSent(const TBytes& bytes) {
    // Sent bytes are labelled as from the PC and decoded with the sent table; received ones below
    // are labelled as from the ICD and decoded with the received table.
    if (logging_ && !bytes.empty()) WriteEntry("Device: PC\t" + DecodeTraffic(bytes, true));
}

void TDebugLog::LogReceived(const TBytes& bytes) {
    if (logging_ && !bytes.empty()) WriteEntry("Device: ICD\t" + DecodeTraffic(bytes, false));
}

TDebugLog& DebugLog() {
    // Built with no arguments on first use; after FreeDebugLog, the next call builds a new log
    // that has not been started.
    if (!instance) instance = std::make_unique<TDebugLog>();
    return *instance;
}

// Destroying the log runs Finish, so an open log gets its footer.
void FreeDebugLog() { instance.reset(); }

}  // namespace debuglog
