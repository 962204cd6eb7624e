#include "icd/targetloadsup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/coff_dump.h"
#include "common/coff_dump_base.h"
#include "common/hexfile.h"
#include "common/icdtext.h"
#include "common/partmemory.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icd/burncode_model.h"
#include "icd/icddll.h"
#include "icd/targetstate.h"
#include "icd/xmessagebox.h"
#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"

namespace icd {

namespace {

// A folder as a message names it: whole, so that "." says where it is.
std::string ShownFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(folder, ec);
    if (ec) return folder.string();
    std::filesystem::path shown = whole.lexically_normal();
    if (!shown.has_filename() && shown != shown.root_path()) shown = shown.parent_path();
    return shown.string();
}

constexpr std::array<const char*, 14> kUndetectable = {
    "PIC16F83", "PIC16F84", "PIC10F200", "PIC10F202", "PIC10F204", "PIC10F206", "PIC16F54",
    "PIC16F57", "PIC16F59", "PIC12F508", "PIC12F509", "PIC12F510", "PIC16F505", "PIC16F506"};

// The largest fields the driver's patch calls take: a 16-bit EEPROM count,
// and the program memory of the biggest part in bytes.
constexpr int64_t kMaxEepromField = 0xFFFF;
constexpr int64_t kMaxProgramField = 0x200000;

void ShowError(const std::string& text) { IcdMessageBox(text, "ICD Error", imbOK); }

}  // namespace

bool FindPart(const std::string& name, std::string& partName) {
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(true));
    bool found = false;
    pc_chipr::EnumerateChips(
        [&](pc_chipr::TDeviceRecord& rec, void*) {
            if (!platform::SameText(rec.Name(), name)) return true;
            partName = rec.Name();
            found = true;
            return false;
        },
        0xFF, nullptr);
    return found;
}

namespace {

// The parts icd cannot detect, as a sentence names them.
std::string UndetectableParts() {
    std::vector<std::string> parts(kUndetectable.begin(), kUndetectable.end());
    std::sort(parts.begin(), parts.end());
    std::string list;
    for (size_t i = 0; i < parts.size(); ++i)
        list += (i == 0 ? "the " : i + 1 < parts.size() ? ", " : " or ") + parts[i];
    return list;
}

// Without a display (canAsk false) the road to an undetectable part is
// said too: the failure may well be a part without a device ID, which no
// firmware detects.
std::string DetectionFailure(const std::string& driverText, bool canAsk) {
    std::string m = driverText +
                    "\n\nTarget detection problems may be due to the ICD firmware "
                    "not supporting\nyour target chip's family type\n";
    uint8_t families = 0, raw = 0;
    TShortString err = {};
    if (Driver().DBG_GET_SUPPORTED_TARGETS(&families, &raw, err, 255)) {
        m += "The current ICD firmware supports the following targets:\n";
        if (families & 0x02) m += "PIC16 ";
        if (families & 0x04) m += "PIC18 ";
        m += "\n";
    }
    m += "\nTo use firmware that does support your target's device family,\n"
         "use the Update ICD Firmware button and select the appropriate firmware from\n"
         "the Latest Compatible Versions list.";
    if (!canAsk) m += "\n\n" + UndetectableAdvice();
    return m;
}

std::string Lines(std::initializer_list<std::string> lines) {
    std::string m;
    for (const auto& l : lines) m += (m.empty() ? "" : "\n") + l;
    return m;
}

bool AskWarning(const std::string& text) {
    return IcdMessageBox(text, "ICD Warning", imbYesNo) == imrYes;
}

}  // namespace

bool IsUndetectableTarget(const std::string& name) {
    // Device names compare without case: ";pic10f200" names the PIC10F200.
    std::string rest = UpperCase(name);
    for (const char* n : kUndetectable)
        if (rest == n) return true;
    const size_t pic = rest.find("PIC");
    if (pic == std::string::npos) return false;
    rest.erase(pic, 3);
    return rest.find('C') != std::string::npos;
}

std::string NameExtension(const std::string& fileName) {
    return UpperCase(pc_dirs::FileExt(fileName));
}

namespace {

// The extensions the driver's COFF loader takes.
bool IsCoffFileName(const std::string& fileName) {
    const std::string ext = NameExtension(fileName);
    return ext == "COF" || ext == "O" || ext == "OUT";
}

// Only a ".hex" file carries the ID burn line the burn road reads.
bool IsBurnHexFileName(const std::string& fileName) { return NameExtension(fileName) == "HEX"; }

}  // namespace

bool IsHexFileName(const std::string& fileName) {
    const std::string ext = NameExtension(fileName);
    return ext == "HEX" || ext == "OBJ";
}

bool CheckFileReadable(const std::string& fileName) {
    std::error_code ec;
    const auto status = std::filesystem::status(fileName, ec);
    std::string why;
    if (!std::filesystem::exists(status)) {
        why = "not found";
    } else if (struct stat st{}; ::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // Before the open: a named pipe would keep it waiting for ever.
        why = platform::NotAFileReason(st.st_mode);
    } else if (const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC); fd < 0) {
        why = errno == EACCES || errno == EPERM ? "no permission to read it"
                                                : std::string(std::strerror(errno));
    } else {
        ::close(fd);
    }
    if (why.empty()) return true;
    ShowError("Could not open file: " + ShownName(fileName) + " (" + why + ")");
    return false;
}

bool CheckOutputFile(const std::string& fileName) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A link is written where it leads.
    const fs::path file =
        fs::exists(fileName, ec) ? fs::canonical(fileName, ec) : fs::path(fileName);
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string why;
    // A named pipe or a device is no file a hex file could replace.
    if (struct stat st{}; ::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        why = platform::NotAFileReason(st.st_mode);
    else if (!fs::is_directory(folder, ec))
        why = "its folder " + ShownFolder(folder) + " does not exist";
    // A file there that the user may write is written in place.
    else if (::access(folder.c_str(), W_OK | X_OK) != 0 &&
             !(fs::exists(file, ec) && platform::CanWriteFileAtomically(file)))
        why = "its folder " + ShownFolder(folder) + " cannot be written";
    else
        why = platform::FileWriteRefusal(file);
    if (why.empty()) return true;
    ShowError("Could not write file: " + ShownName(fileName) + " (" + why + ")");
    return false;
}

namespace {

// Every data record of a hex file as the driver reads it, to its
// end-of-file record; false when a record is damaged.
bool ReadHexRecords(const std::string& fileName, std::vector<hexfile::memdata>& records) {
    hexfile::THEXLoader loader;
    try {
        if (!loader.Open(fileName)) return false;
        records = loader.ReadDataRecords();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

constexpr const char* kLeftAsItWas = ": the chip was left as it was";

}  // namespace

namespace {

// The first record whose bytes set bits beyond the part's words, as the
// driver's load judges them; empty when none.
std::string WideWordRefusal(const pc_chipr::TDeviceRecord& record,
                            const std::vector<hexfile::memdata>& records) {
    for (const auto& r : records)
        if (std::string why = partmemory::WideWordRefusal(record, r.Address, r.Data); !why.empty())
            return why;
    return {};
}

// Why an image of records cannot be run in part; empty when it can. A part
// the database does not hold is the driver's to judge.
std::string ImageRefusal(const std::string& part, const std::vector<hexfile::memdata>& blocks) {
    std::string name;
    pc_chipr::TDeviceRecord record;
    if (part.empty() || !FindPart(part, name) || !pc_chipr::FindDevice(name, record)) return {};
    std::vector<partmemory::TRecordSpan> spans;
    for (const auto& block : blocks)
        spans.push_back({block.Address, static_cast<uint32_t>(block.Data.size())});
    if (std::string why = partmemory::JudgeImage(record, spans, true).Refusal; !why.empty())
        return why;
    return WideWordRefusal(record, blocks);
}

// A COFF file read whole by the reader the driver loads it with: one that is
// damaged, cut short, built for a processor the database does not hold,
// never linked, or without a program for its part (configuration words or
// EEPROM data alone would erase the chip) is refused with the reason.
bool CheckCoffFile(const std::string& fileName) {
    coff::TCoff file;
    std::string why;
    try {
        file.LoadFromFile(fileName);
        if (!file.DeviceFound()) {
            why = coff::UnknownProcessorText(file);
        } else if (why = coff::UnlinkedText(file); why.empty()) {
            const auto blocks = coff::CodeBlocks(file);
            if (blocks.empty())
                why = "holds no program (no code sections)";
            else
                why = ImageRefusal(file.PartName(), blocks);
            // A 24-bit part's words are put together as the driver puts them.
            if (why.empty() && file.Device().Family() == pc_chipr::TDeviceFamily::Pic24Bit)
                hexfile::ToWords24(blocks);
        }
    } catch (const std::exception& e) {
        why = std::string("is not a valid COFF file (") + e.what() + ")";
    }
    if (why.empty()) return true;
    ShowError("The file " + ShownName(fileName) + " " + why + kLeftAsItWas);
    return false;
}

}  // namespace

bool CheckProgramFile(const std::string& fileName) {
    if (!CheckFileReadable(fileName)) return false;
    if (IsCoffFileName(fileName)) return CheckCoffFile(fileName);
    if (!IsHexFileName(fileName)) {
        // The driver loads nothing else: it would refuse the file only
        // after connecting.
        ShowError("Unrecognized file format for file: " + ShownName(fileName) + kLeftAsItWas);
        return false;
    }
    try {
        platform::CheckFileSize(fileName, hexfile::kMaxFileBytes, hexfile::kFileKind);
    } catch (const platform::EFileRefused& e) {
        ShowError(std::string(e.what()) + kLeftAsItWas);
        return false;
    }
    std::vector<hexfile::memdata> records;
    if (!ReadHexRecords(fileName, records)) {
        ShowError("The file " + ShownName(fileName) +
                  " is not a valid Intel HEX file (bad format or checksum)" + kLeftAsItWas);
        return false;
    }
    if (!records.empty()) return true;
    ShowError("The file " + ShownName(fileName) + " holds no program (no Intel HEX data records)" +
              kLeftAsItWas);
    return false;
}

bool CheckFileForPart(const std::string& fileName, const std::string& part, bool sayDropped) {
    if (part.empty() || !IsHexFileName(fileName)) return true;
    std::string name;
    pc_chipr::TDeviceRecord record;
    if (!FindPart(part, name) || !pc_chipr::FindDevice(name, record)) return true;
    std::vector<hexfile::memdata> records;
    if (!ReadHexRecords(fileName, records)) return true;  // the download says why
    std::vector<partmemory::TRecordSpan> spans;
    for (const auto& r : records)
        spans.push_back({r.Address, static_cast<uint32_t>(r.Data.size())});
    const partmemory::TImageVerdict verdict = partmemory::JudgeImage(record, spans, true);
    if (const std::string why =
            verdict.Refusal.empty() ? WideWordRefusal(record, records) : verdict.Refusal;
        !why.empty()) {
        ShowError("The file " + ShownName(fileName) + " " + why + kLeftAsItWas);
        return false;
    }
    // A 24-bit part's words are put together as the driver puts them.
    if (record.Family() == pc_chipr::TDeviceFamily::Pic24Bit) {
        try {
            hexfile::ToWords24(records);
        } catch (const std::exception& e) {
            ShowError("The file " + ShownName(fileName) +
                      " is not a valid Intel HEX file for the " + name + " (" + e.what() + ")" +
                      kLeftAsItWas);
            return false;
        }
    }
    const auto& dropped = verdict.Dropped;
    if (sayDropped && !dropped.empty())
        NoticeLine("The file " + ShownName(fileName) + " holds " + std::to_string(dropped.size()) +
                   (dropped.size() == 1 ? " record" : " records") + " beyond the memories of the " +
                   name + ", the first at " + partmemory::HexAddress(dropped.front()) +
                   ": ignored");
    return true;
}

std::string CodeTarget(const std::string& fileName) {
    if (!IsHexFileName(fileName)) {
        try {
            coff::TCoffBase file;
            file.LoadFromFile(fileName);
            return file.PartName();
        } catch (const std::exception&) {
            return {};
        }
    }
    THexCommentInfo info;
    info.LoadFromFile(fileName);
    if (!info.GetNotice().empty()) {
        // The notice's lines are kept with CR alone.
        std::string notice = info.GetNotice();
        std::replace(notice.begin(), notice.end(), '\r', '\n');
        IcdMessageBox(notice, "ICD", imbOK);
    }
    return info.GetTargetName();
}

std::string UndetectableAdvice() {
    return "A part without a device ID (" + UndetectableParts() +
           ", or any part with a C after its PIC, such as the PIC16C74) cannot be detected: it is "
           "assigned in icd's window, and without a display there is none.";
}

namespace {

constexpr const char* kNotProgrammed = " was not programmed, and the chip was left as it was";

// The chip on the cable as the ICD detects it (or the part a force names):
// true and its name, which may be empty; false and the driver's text.
bool DetectChip(int32_t maxLen, std::string& found, std::string& why) {
    TShortString name = {}, err = {};
    if (!Driver().DBG_GET_TARGET_NAME(name, std::clamp(maxLen, 0, 255), 0, err, 255)) {
        found.clear();
        why = FromShortString(err);
        return false;
    }
    found = FromShortString(name);
    return true;
}

// A chip detected as another part than the code's target: a COFF file is
// refused (the driver loads it into no other part); a hex file goes on
// only when the user says so, and without one to ask it is refused.
bool ConfirmOtherPart(const std::string& fileName, const std::string& code,
                      const std::string& found, bool canAsk) {
    const std::string mismatch =
        "The detected target name: " + found + " does not match the code's target: " + code;
    if (!IsHexFileName(fileName)) {
        ShowError(mismatch + ". A COFF file is programmed only into the part it was built for: " +
                  ShownName(fileName) + kNotProgrammed);
        return false;
    }
    if (!canAsk) {
        ShowError(mismatch + ", and without a display nobody can say to continue: " +
                  ShownName(fileName) + kNotProgrammed);
        return false;
    }
    return IcdMessageBox(mismatch + ". Do you want to continue anyway?", "ICD", imbYesNo) == imrYes;
}

// Forces the part (the download's own assignment); a failure is shown and
// becomes the target state's status.
bool ForcePart(const std::string& part) {
    TShortString name = {}, err = {};
    ToShortString(part, name);
    if (Driver().DBG_FORCE_CHIP(name, err, 255)) {
        ForcedPart() = {part, false};
        return true;
    }
    ShowError(FromShortString(err));
    TargetState().SetStatus(FromShortString(err));
    return false;
}

// A code's target that cannot be detected, with no part assigned by hand:
// assigned when the user says so. With detection, the chip on the cable is
// asked first and judged as on every road: another part that detection
// finds is asked about (refused without a display) whatever the answer,
// and accepted it is the chip programmed, as the question says, whichever
// answer came first; a part not assigned goes on only on a chip detected
// as that part, or as another part the user accepts. A part the database
// does not hold cannot be assigned, and nothing is asked about it. Nothing
// assigned and nothing detected ends the road, saying why. targetName gets
// the chip found (empty: none) also when the road ends.
bool CheckUndetectableTarget(const std::string& fileName, const std::string& code, bool detect,
                             std::string& targetName, int32_t maxLen, bool canAsk) {
    std::string part;
    const bool known = FindPart(code, part);
    const bool assign = known && IcdMessageBox(
                                     "The code's target cannot be automatically detected. Would "
                                     "you like to assign the device?",
                                     "ICD", imbYesNo) == imrYes;
    if (!assign) part.clear();
    if (!detect) {
        // This kind of ICD detects nothing: the part is assigned or left.
        if (!part.empty() && ForcePart(part)) targetName = part;
        return true;
    }
    // A part an earlier download assigned would stand for the chip: the
    // chip itself is asked.
    ForgetDownloadAssignment();
    std::string found, why;
    const bool detected = DetectChip(maxLen, found, why) && !found.empty();
    targetName = found;
    if (detected && !platform::SameText(found, code)) {
        if (!canAsk && known) {
            // Without a display the answer was No, and nobody can say to
            // program another part.
            ShowError("The code's target " + code +
                      " cannot be detected automatically, so it is assigned in icd's window, and "
                      "without a display there is none; the chip attached is a " +
                      found + ", another part: " + ShownName(fileName) + kNotProgrammed);
            return false;
        }
        return ConfirmOtherPart(fileName, code, found, canAsk);
    }
    if (detected) return true;
    if (!part.empty() && ForcePart(part)) {
        targetName = part;
        return true;
    }
    // Neither assigned nor detected: the download would only fail to find
    // the chip, which sends the user to his wiring.
    const std::string driverSaid = why.empty() ? "" : " (" + why + ")";
    if (!known)
        ShowError("The code's target " + code +
                  " cannot be detected automatically, and the device database holds no such part "
                  "to assign; the ICD detected no chip" +
                  driverSaid + ": " + ShownName(fileName) + kNotProgrammed);
    else if (!canAsk)
        ShowError("The code's target " + code +
                  " cannot be detected automatically, so it is assigned in icd's window, and "
                  "without a display there is none: " +
                  ShownName(fileName) + kNotProgrammed +
                  ". Start icd with a display and answer Yes to assign the device");
    else if (!assign)
        ShowError("The code's target " + code +
                  " cannot be detected automatically, so it is assigned: answer Yes when icd asks "
                  "to assign the device. It was not assigned, and the ICD detected no chip" +
                  driverSaid + ": " + ShownName(fileName) + kNotProgrammed);
    else
        ShowError("The code's target " + code + " was not assigned, and the ICD detected no chip" +
                  driverSaid + ": " + ShownName(fileName) + kNotProgrammed);
    return false;
}

}  // namespace

void ForgetDownloadAssignment() {
    if (ForcedPart().Part.empty() || ForcedPart().ByHand) return;
    TShortString none = {}, err = {};
    Driver().DBG_FORCE_CHIP(none, err, 255);
    ForcedPart() = {};
}

bool AssignPartByHand(const std::string& part, std::string& why) {
    TShortString name = {}, err = {};
    ToShortString(part, name);
    if (!Driver().DBG_FORCE_CHIP(name, err, 255)) {
        why = FromShortString(err);
        return false;
    }
    ForcedPart() = {part, !part.empty()};
    return true;
}

bool CheckTarget(const std::string& fileName, bool detect, std::string& targetName, int32_t maxLen,
                 bool canAsk) {
    const std::string code = CodeTarget(fileName);
    // A part assigned by hand is the chip found until the user lets it go:
    // nothing is asked about assigning another.
    const bool byHand = ForcedPart().ByHand;
    if (IsUndetectableTarget(code) && !byHand)
        return CheckUndetectableTarget(fileName, code, detect, targetName, maxLen, canAsk);
    if (!detect) {
        if (byHand) targetName = ForcedPart().Part;
        return true;
    }
    // A part an earlier download assigned is not the chip on the cable now.
    ForgetDownloadAssignment();
    std::string why;
    if (!DetectChip(maxLen, targetName, why)) {
        ShowError(DetectionFailure(why, canAsk));
        return false;
    }
    // Device names compare without case: "PIC16F877a" is the PIC16F877A.
    if (code.empty() || targetName.empty() || platform::SameText(code, targetName)) return true;
    return ConfirmOtherPart(fileName, code, targetName, canAsk);
}

TBurnCore BurnCoreOf(const std::string& part) {
    std::string name;
    pc_chipr::TDeviceRecord record;
    if (FindPart(part, name) && pc_chipr::FindDevice(name, record)) {
        using pc_chipr::TDeviceFamily;
        switch (record.Family()) {
            case TDeviceFamily::Pic12Bit:
                return TBurnCore::Core12;
            case TDeviceFamily::Pic14Bit:
            case TDeviceFamily::Memory:
                return TBurnCore::Core14;
            case TDeviceFamily::Pic18:
                return TBurnCore::Pic18;
            case TDeviceFamily::Pic24Bit:
                return TBurnCore::Core24;
            default:
                break;
        }
    }
    return UpperCase(part).find("PIC18") != std::string::npos ? TBurnCore::Pic18
                                                              : TBurnCore::Core14;
}

std::vector<uint8_t> BurnBuffer(const THexCommentInfo& info, const std::string& value,
                                TBurnCore core) {
    const bool bytes = core == TBurnCore::Pic18 || info.BurnEeprom;
    // The high byte of the core's RETLW: 0x8kk on a 12-bit core, 0x34kk on
    // a 14-bit one.
    const uint8_t retlw = core == TBurnCore::Core12 ? 0x08 : 0x34;
    int64_t size = int64_t{info.BurnTo} - info.BurnFrom + 1;
    if (!bytes) size *= 2;
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max<int64_t>(size, 0)));
    const size_t n = buffer.size();
    if (info.BurnBinary) {
        int32_t number = 0;
        if (!StrToInt(value, number)) number = 0;
        const auto v = static_cast<uint32_t>(number);
        std::fill(buffer.begin(), buffer.end(), 0);
        if (bytes) {
            for (size_t i = 0; i < std::min<size_t>(n, 4); ++i)
                buffer[i] = static_cast<uint8_t>(v >> (8 * i));
        } else {
            for (size_t i = 0; i < std::min<size_t>(n / 2, 4); ++i) {
                buffer[2 * i] = static_cast<uint8_t>(v >> (8 * i));
                buffer[2 * i + 1] = retlw;
            }
        }
    } else {
        std::fill(buffer.begin(), buffer.end(), '0');
        if (bytes) {
            const size_t len = std::min(value.size(), n);
            std::copy_n(value.begin(), len, buffer.end() - static_cast<std::ptrdiff_t>(len));
        } else {
            for (size_t i = 0; i < n / 2; ++i) {
                buffer[2 * i] = i < value.size() ? static_cast<uint8_t>(value[i]) : 0;
                buffer[2 * i + 1] = retlw;
            }
        }
    }
    return buffer;
}

uint32_t EepromBurnAddress(int32_t address, bool pic18) {
    const uint32_t base = pic18 ? 0xF00000 : 0x2100;
    const auto a = static_cast<uint32_t>(address);
    return a >= base ? a - base : a;
}

std::vector<uint16_t> BurnWords(const std::vector<uint8_t>& buffer) {
    std::vector<uint16_t> words((buffer.size() + 1) / 2);
    for (size_t i = 0; i < words.size(); ++i) {
        const uint8_t low = buffer[2 * i];
        const uint8_t high = 2 * i + 1 < buffer.size() ? buffer[2 * i + 1] : 0xFF;
        words[i] = static_cast<uint16_t>(low | high << 8);
    }
    return words;
}

namespace {

// A counter that a burn moves on must be a whole number the next chip can
// follow: a text or a negative number would move on to nonsense, and the
// largest number nowhere. found: whether the value to burn was read.
bool CounterCanAdvance(const THexCommentInfo& info, bool found, std::string& why) {
    std::string text, where;
    if (info.BurnSource == bsNext) {
        text = info.BurnSourceValue;
        where = "the NEXT counter of the line ;" + info.BurnLine;
    } else if (info.BurnSource == bsNextFile) {
        where = "the counter in " + info.BurnSourceValue;
        if (!found) {
            why = where + " cannot be read or is empty";
            return false;
        }
        text = info.SerialValue;
    } else {
        return true;
    }
    int32_t counter = 0;
    if (StrToInt(text, counter) && counter >= 0 && counter < std::numeric_limits<int32_t>::max())
        return true;
    why = where + " is \"" + text + "\", not a whole number from 0 to " +
          std::to_string(std::numeric_limits<int32_t>::max() - 1);
    return false;
}

// Where a burn field lies outside the part's memory, in the field's own
// units (program words, PIC18 bytes, EEPROM bytes from 0 or from where hex
// files place the EEPROM), and which memory; empty when it fits or the
// part is not in the database.
std::string BurnFieldOutsidePart(const THexCommentInfo& info, const std::string& part, bool pic18) {
    std::string name;
    pc_chipr::TDeviceRecord record;
    if (!FindPart(part, name) || !pc_chipr::FindDevice(name, record)) return {};
    const auto family = record.Family();
    using pc_chipr::TDeviceFamily;
    if (family != TDeviceFamily::Pic12Bit && family != TDeviceFamily::Pic14Bit &&
        family != TDeviceFamily::Memory && family != TDeviceFamily::Pic18)
        return {};
    const std::string range = partmemory::HexAddress(static_cast<uint32_t>(info.BurnFrom)) + "-" +
                              partmemory::HexAddress(static_cast<uint32_t>(info.BurnTo));
    if (info.BurnEeprom) {
        const uint32_t eeprom = record.DataEeBytes();
        const int64_t start = EepromBurnAddress(info.BurnFrom, pic18);
        const int64_t end = start + (int64_t{info.BurnTo} - info.BurnFrom + 1);
        if (end <= eeprom) return {};
        if (eeprom == 0) return range + " is in data EEPROM, and the " + name + " has none";
        return range + " lies outside the " + name + "'s data EEPROM (" +
               partmemory::HexAddress(0) + "-" + partmemory::HexAddress(eeprom - 1) + ")";
    }
    // The memories count file bytes: two a program word below the PIC18.
    const uint32_t unit = pic18 ? 1 : 2;
    const uint64_t from = uint64_t(uint32_t(info.BurnFrom)) * unit;
    const uint64_t to = (uint64_t(uint32_t(info.BurnTo)) + 1) * unit;
    std::string memories;
    for (const auto& m : partmemory::HexMemories(record)) {
        if (m.Name != "program memory" && m.Name != "ID locations") continue;
        if (from >= m.From && to <= m.To) return {};
        memories += (memories.empty() ? "" : " and ") + m.Name + " (" +
                    partmemory::HexAddress(m.From / unit) + "-" +
                    partmemory::HexAddress(m.To / unit - 1) + ")";
    }
    return range + " lies outside the " + name + "'s " + memories;
}

}  // namespace

namespace {

// Why a file a burn writes after the chip is programmed cannot be written
// (its reason), or "" when it can: the log is appended to, the file that
// holds the counter or list is replaced beside itself. A link is judged
// where it leads, as it is written there. Judged before the chip is
// touched, so that no chip gets an ID that no file records.
std::string BurnFileRefusal(const std::string& file, bool replaced) {
    std::filesystem::path target;
    try {
        target = platform::LinkTarget(file);
    } catch (const platform::EFileWriteError& e) {
        return e.Reason();
    }
    const std::string link = target == std::filesystem::path(file)
                                 ? std::string()
                                 : "it leads to " + target.string() + ": ";
    if (std::string why = platform::FileWriteRefusal(target); !why.empty()) return link + why;
    std::error_code ec;
    if (std::filesystem::exists(target, ec)) {
        if (!replaced)
            return ::access(target.c_str(), W_OK) != 0 ? link + std::strerror(errno) : "";
        // Replaced beside itself, or in place where its folder takes no new
        // file.
        if (platform::CanWriteFileAtomically(target)) return {};
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec))
        return link + "its folder " + ShownFolder(folder) + " does not exist";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return link + "its folder " + ShownFolder(folder) +
               " cannot be written: " + std::strerror(errno);
    return {};
}

// The files a burn writes, each with the words that name it.
std::string BurnFilesRefusal(const std::string& fileName, const THexCommentInfo& info) {
    std::vector<std::pair<std::string, std::string>> files;
    if (info.BurnSource == bsNext)
        files.push_back(
            {fileName, "the file " + ShownName(fileName) + ", whose NEXT counter moves on,"});
    else if (info.BurnSource == bsNextFile)
        files.push_back({info.BurnSourceValue, "the counter " + info.BurnSourceValue});
    else if (info.BurnSource == bsListFile)
        files.push_back({info.BurnSourceValue, "the list " + info.BurnSourceValue});
    for (const auto& [file, words] : files)
        if (const std::string why = BurnFileRefusal(file, true); !why.empty())
            return words + " cannot be written (" + why + ")";
    if (!info.BurnLogFile.empty())
        if (const std::string why = BurnFileRefusal(info.BurnLogFile, false); !why.empty())
            return "the burn log " + info.BurnLogFile + " cannot be written (" + why + ")";
    return {};
}

// The ID burn of a hex file judged without the chip, so that a file that
// cannot be burned goes no further: a burn line that cannot be read
// (programming without its ID would give a chip that looks right and is
// not), a counter that cannot move on, and, when nobody can answer, a
// value that needs the user. The header is loaded into info; false, and
// said, when the file is refused.
bool JudgeBurnLine(const std::string& fileName, THexCommentInfo& info, bool canPrompt) {
    if (!info.LoadFromFile(fileName) && !info.RejectedBurnLine.empty()) {
        ShowError("The ID burn line of " + ShownName(fileName) + " is not valid:\n;" +
                  info.RejectedBurnLine);
        return false;
    }
    if (!info.BurnSpecValid) return true;
    bool found = false;
    try {
        found = info.GetSerialValue();
    } catch (const platform::EFileRefused& e) {
        ShowError("The ID burn of " + ShownName(fileName) +
                  " was refused before programming: " + e.what());
        return false;
    }
    std::string why;
    if (!CounterCanAdvance(info, found, why)) {
        ShowError("The ID burn of " + ShownName(fileName) +
                  " was refused before programming: " + why);
        return false;
    }
    if (why = BurnFilesRefusal(fileName, info); !why.empty()) {
        ShowError("The ID burn of " + ShownName(fileName) +
                  " was refused before programming: " + why);
        return false;
    }
    const std::string& value = info.SerialValue;
    if (canPrompt || (info.ValueFits(value) && info.BurnPrompt.empty() && !value.empty()))
        return true;
    // Nobody can answer, and a chip without its ID must not be made.
    const int64_t width = int64_t{info.BurnTo} - info.BurnFrom + 1;
    const std::string need = !info.BurnPrompt.empty() ? "it asks \"" + info.BurnPrompt + "\""
                             : value.empty()          ? "it has no value to burn"
                                             : "its value " + value + " does not fit the " +
                                                   std::to_string(width) + "-byte field";
    ShowError("The ID burn of " + ShownName(fileName) + " needs an answer from the user (" + need +
              "), and without a display nobody can give one");
    return false;
}

// The burn field against the driver's patch calls and the part's memory
// (of core: a PIC18's fields are bytes); false, and said, when it does not
// fit. Found before anything is erased: the chip would be programmed and
// the field's write then fail.
bool JudgeBurnField(const std::string& fileName, const THexCommentInfo& info,
                    const std::string& part, TBurnCore core) {
    if (core == TBurnCore::Core24 && !info.BurnEeprom) {
        ShowError("The ID burn of " + ShownName(fileName) +
                  " was refused before programming: the " + part +
                  "'s program memory holds 24-bit instruction words, in which the ID burn "
                  "writes no ID; its data EEPROM takes one (EEPROM in the burn line)");
        return false;
    }
    const bool pic18 = core == TBurnCore::Pic18;
    const int64_t width = int64_t{info.BurnTo} - info.BurnFrom + 1;
    const int64_t size = info.BurnEeprom || pic18 ? width : width * 2;
    const int64_t start = info.BurnEeprom ? EepromBurnAddress(info.BurnFrom, pic18) : 0;
    const bool fits = info.BurnEeprom
                          ? size <= kMaxEepromField && start + size <= kMaxEepromField + 1
                          : size <= kMaxProgramField;
    if (!fits) {
        ShowError("The ID code location is too large for the memory");
        return false;
    }
    if (const std::string outside = BurnFieldOutsidePart(info, part, pic18); !outside.empty()) {
        ShowError("The ID code location " + outside + ": " + ShownName(fileName) +
                  " was refused before programming");
        return false;
    }
    return true;
}

}  // namespace

bool CheckFileBeforeConnecting(const std::string& fileName, bool canPrompt) {
    if (!CheckProgramFile(fileName)) return false;
    if (!IsHexFileName(fileName)) return true;
    // The burn road reads the header of a ".hex" file alone.
    const bool burns = IsBurnHexFileName(fileName);
    THexCommentInfo info;
    if (burns) {
        if (!JudgeBurnLine(fileName, info, canPrompt)) return false;
    } else {
        info.LoadFromFile(fileName);
    }
    // The part the file names is the one it is judged against before the
    // chip is found; the chip found is judged again after connecting.
    std::string part;
    if (info.GetTargetName().empty() || !FindPart(info.GetTargetName(), part)) return true;
    if (!CheckFileForPart(fileName, part, false)) return false;
    return !burns || !info.BurnSpecValid || JudgeBurnField(fileName, info, part, BurnCoreOf(part));
}

bool BurnSerialValue(const std::string& fileName, TBurnPrompt* prompt, TBurnJob& job) {
    job = TBurnJob{};
    if (!IsBurnHexFileName(fileName)) return true;
    THexCommentInfo& info = job.Info;
    if (!JudgeBurnLine(fileName, info, prompt != nullptr)) return false;
    if (!info.BurnSpecValid) return true;

    TShortString name = {}, err = {};
    if (!Driver().DBG_GET_TARGET_NAME(name, 255, 0, err, 255)) {
        ShowError(FromShortString(err));
        return false;
    }
    const TBurnCore core = BurnCoreOf(FromShortString(name));
    const bool pic18 = core == TBurnCore::Pic18;
    // The field is judged before anybody is asked for its value.
    if (!JudgeBurnField(fileName, info, FromShortString(name), core)) return false;

    std::string value = info.SerialValue;
    std::string advanceWith;
    if (!(info.ValueFits(value) && info.BurnPrompt.empty() && !value.empty())) {
        std::string text = info.BurnPrompt;
        if (value.empty()) text = "There is a missing or invalid ID code. Please provide one.";
        if (!info.ValueFits(value) && text.empty())
            text = "There is a problem with the ID please enter a new one";
        const bool numericOnly = !(info.BurnSource == bsListFile && !info.BurnBinary);
        std::string newValue;
        for (;;) {
            if (!prompt->Prompt(text, value, newValue, numericOnly)) return false;
            if (info.ValueFits(newValue)) break;
            ShowError("The ID code is too big for the memory location");
        }
        advanceWith = newValue;
        value = newValue;
    }

    const int64_t start = info.BurnEeprom ? EepromBurnAddress(info.BurnFrom, pic18) : 0;
    const auto buffer = BurnBuffer(info, value, core);
    bool ok = false;
    if (info.BurnEeprom) {
        ok = Driver().DBG_MODIFY_EEPROM(static_cast<uint16_t>(start),
                                        static_cast<uint16_t>(buffer.size()), buffer.data(), err,
                                        255) != 0;
    } else {
        // The export takes program words, low byte first.
        const auto words = BurnWords(buffer);
        ok = Driver().DBG_MODIFY_ROM(info.BurnFrom, static_cast<int32_t>(words.size()),
                                     words.data(), err, 255) != 0;
    }
    if (!ok) {
        // Without its ID the chip must not be programmed.
        ShowError(FromShortString(err));
        return false;
    }
    job.Pending = true;
    job.FileName = fileName;
    job.Value = value;
    job.AdvanceWith = advanceWith;
    job.Address = info.BurnEeprom ? static_cast<int32_t>(start) : info.BurnFrom;
    return true;
}

bool FinishBurn(TBurnJob& job, std::string* why) {
    if (!job.Pending) return true;
    job.Pending = false;
    const THexCommentInfo& info = job.Info;
    const std::string chip = "The chip just programmed holds ID " + job.Value + ", but ";
    bool ok = true;
    if (!job.Info.AdvanceSerial(job.AdvanceWith)) {
        const std::string source = info.BurnSource == bsNext ? "the NEXT counter in " + job.FileName
                                   : info.BurnSource == bsNextFile
                                       ? "the counter in " + info.BurnSourceValue
                                       : "the list " + info.BurnSourceValue;
        ShowError(chip + source + " could not be moved on (" + info.AdvanceFailure +
                  "): the next chip would get the same ID");
        if (why) *why = "its ID counter could not move on";
        ok = false;
    }
    // The log is the record of which chip got which ID: a chip without its
    // line is a burn that failed.
    if (!info.BurnLogFile.empty()) {
        try {
            BurnLog().SetFileName(info.BurnLogFile);
            BurnLog().Append(job.Value, job.FileName);
        } catch (const std::exception& e) {
            ShowError(chip + "its line in the burn log could not be written: " + e.what());
            if (why && ok) *why = "its ID record could not be written to the burn log";
            ok = false;
        }
    }
    return ok;
}

void DropBurn(TBurnJob& job) {
    if (!job.Pending) return;
    job.Pending = false;
    // The driver keeps one field a download; an empty one replaces it.
    TShortString err = {};
    try {
        if (job.Info.BurnEeprom)
            Driver().DBG_MODIFY_EEPROM(static_cast<uint16_t>(job.Address), 0, nullptr, err, 255);
        else
            Driver().DBG_MODIFY_ROM(job.Address, 0, nullptr, err, 255);
    } catch (const EICDDLLError&) {
        // No driver bound: nothing holds the field.
    }
}

bool IsUmbo40(const std::string& unit) {
    return UpperCase(unit).find("ZUV UMBO40") != std::string::npos;
}

bool CheckDownloadWarnings(const std::string& unit) {
    const bool isZ40 = IsUmbo40(unit);
    uint8_t revision = 0;
    TShortString err = {};
    if (Driver().DBG_READ_REVISION(&revision, err, 255))
        revision &= 0x1F;
    else
        revision = 0;
    auto& ts = TargetState();
    if (!ts.LowVoltageWarning()) return true;
    const bool oldZ40 = isZ40 && revision < 3;
    if (oldZ40 && !AskWarning(Lines({"**WARNING**",
                                     "Code protect fuses can only be erased using bulk erase "
                                     "command.",
                                     "Bulk erase command can only operate on targets with 5v VDD  ",
                                     "There may be problems erasing fuses if target VDD is less "
                                     "than 4.5V",
                                     "", "Do you want to continue anyway?"})))
        return false;
    if (ts.ProgramMode() != pmProgramOnly) return true;
    if (oldZ40)
        return AskWarning(Lines(
            {"**WARNING**", "The current program mode is set to fast.",
             "Fast mode only works with 5V devices. ",
             "There may be problems programming target devices if target VDD is less than 4.5V",
             "Use the program modes option from the Advanced screen to change the mode to normal",
             "", "Do you want to continue anyway?"}));
    double vdd = 0;
    if (!Driver().DBG_READ_VDD(0, &vdd, err, 255)) {
        ShowError(FromShortString(err));
        return false;
    }
    if (vdd >= 4.0) return true;
    if (!AskWarning(Lines({"**WARNING**",
                           "Code protect fuses can only be erased at using bulk erase command.",
                           "Bulk erase command can only operate on targets with 5v VDD  ",
                           "There may be problems erasing fuses if target VDD is less than 4.5V",
                           "", "Do you want to continue anyway?"})))
        return false;
    char volts[32];
    std::snprintf(volts, sizeof volts, "%.2f", vdd);
    return AskWarning(Lines(
        {"**WARNING**", "The current program mode is set to fast.",
         std::string("Fast mode only works with 5V devices. The current voltage level is: ") +
             volts,
         "There may be problems programming target devices if you don't change it to normal mode.",
         "Use the program modes option from the Advanced screen to change the mode to normal", "",
         "Do you want to continue anyway?"}));
}

void ApplyEraseMode() {
    auto& ts = TargetState();
    TShortString err = {};
    if (Driver().DBG_SET_ERASE_MODE(ts.EraseMode(), ts.ProgramMode(), err, 255)) return;
    uint8_t program = ts.ProgramMode();
    uint8_t erase = ts.EraseMode();
    if (program == 0 && erase == 2) {
        erase = 0;
    } else if (program == 1 && erase == 2) {
        program = 0;
        erase = 0;
    } else if (program == 1) {
        program = 0;
    } else if (program == 0) {
        program = 1;
    }
    if (Driver().DBG_SET_ERASE_MODE(erase, program, err, 255)) {
        ts.SetProgramMode(program);
        ts.SetEraseMode(erase);
    } else {
        ShowError(FromShortString(err));
    }
}

void ApplyEraseRule(const std::string& processor) {
    if (processor == "MCP250XX") {
        TargetState().SetProgramMode(pmProgramOnly);
        TargetState().SetEraseMode(deNoErase);
    } else {
        ApplyEraseMode();
    }
}

void ShowDownloadComplete() {
    if (TargetState().ShowDownloadComplete())
        IcdMessageBox("Download completed. 100% success.", "ICD", imbOK);
}

}  // namespace icd
