/*
 * Builds the text of both reviews from the device database and the compiler folder's data files.
 * Open reads the project's processor id, sets devices.dat as the database, lists the devices with
 * that processor selected, then calls targetChange. targetChange corrects the selection, clears
 * memo and, when the device is found, passes its record to the subclass's Fill. Each Fill reads
 * its description file again on every device change. It appends one tab-aligned line per keyword,
 * with the description taken from ReviewDescription.
 */
#include "ide/editor/qelfuse_model.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "common/pc_int.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"

namespace editor {

namespace {

bool HasI(const std::string& name) { return name.find('I') != std::string::npos; }

// Removes at most one NUL at the end, so the name can match the key text of the data file's lines.
void DropTrailingZero(std::string& name) {
    if (!name.empty() && name.back() == '\0') name.pop_back();
}

}  // namespace

uint16_t ReviewProcessorId(const std::string& projectFile) {
    std::error_code ec;
    // The error_code form does not throw; a path that cannot be checked counts as missing and
    // gives kNoProjectProcessor.
    if (!std::filesystem::exists(projectFile, ec)) return kNoProjectProcessor;
    // A 16-bit device ID; a larger number names no device.
    return static_cast<uint16_t>(
        platform::TIniFile(projectFile).ReadInteger("PROJECT", "Processor", 0, 0, 0xFFFF));
}

std::vector<std::string> ReadReviewFile(const std::string& name) {
    const std::string path = pc_dirs::CompilerDir() + name;
    try {
        // The size is checked before the file is opened, so an oversized file is never read into
        // memory. The refusal is rethrown as EReviewFileError so that callers catch one type.
        platform::CheckFileSize(path, kMaxReviewFileBytes, kReviewFileKind);
    } catch (const platform::EFileRefused& e) {
        throw EReviewFileError(e.what());
    }
    // Cleared so a stale errno from an earlier call is not reported; when opening fails without
    // setting it, the message says "cannot open the file".
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        throw EReviewFileError("Cannot read " + path + ": " +
                               (error != 0 ? std::strerror(error) : "cannot open the file"));
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return icd::SplitLines(text);
}

std::string ReviewDescription(const std::vector<std::string>& lines, const std::string& key) {
    std::string description;
    for (const std::string& line : lines) {
        // Example: the line "NOWDT No watchdog" with key "NOWDT" has its blank at 5, which equals
        // the key's size, and gives "No watchdog". Key "NOW" is skipped there because 5 != 3.
        // Lines without a blank are skipped. A later match overwrites an earlier one.
        const size_t blank = line.find(' ');
        if (blank == std::string::npos || line.compare(0, blank, key) != 0 || blank != key.size())
            continue;
        description = line.substr(blank + 1, 100);
    }
    // An empty or all-blank description makes find_first_not_of return npos, and erase(0, npos)
    // leaves it empty.
    description.erase(0, description.find_first_not_of(' '));
    return description;
}

void TReviewModel::Open(const std::string& projectFile) {
    const uint16_t id = ReviewProcessorId(projectFile);
    // The database is set before ListDevices and FindDevice read it.
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    itemIndex = pc_chipr::ListDevices(devices, kReviewFamilies, id);
    targetChange();
}

void TReviewModel::targetChange() {
    const int count = static_cast<int>(devices.size());
    // Examples: 5 devices and index 7 gives 1, 1 device gives 0, and no devices gives -1, which
    // returns below with the memo empty.
    if (itemIndex < 0 || itemIndex >= count) itemIndex = count >= 2 ? 1 : count - 1;
    memo.clear();
    if (itemIndex < 0) return;
    pc_chipr::TDeviceRecord record;
    // A device name the database does not find leaves the memo empty, with no error.
    if (!pc_chipr::FindDevice(devices[size_t(itemIndex)], record)) return;
    Fill(record);
}

void TFuseReviewModel::AddFuseLine(std::string name, const std::vector<std::string>& fuses) {
    // Compared in upper case, so "Reserved" is skipped too, before any lookup.
    if (icd::UpperCase(name) == "RESERVED") return;
    DropTrailingZero(name);
    const std::string description = ReviewDescription(fuses, name);
    // Short names get a second Tab, so that descriptions line up.
    if (name.size() <= 6 || (name.size() <= 8 && HasI(name))) name += '\t';
    memo.push_back(name + '\t' + description);
}

void TFuseReviewModel::Fill(const pc_chipr::TDeviceRecord& record) {
    const std::vector<std::string> fuses = ReadReviewFile("fuses.txt");
    // Entries 1 to 130 fit in uint8_t. Only entries whose mask is nonzero are listed, in entry
    // order.
    for (int entry = 1; entry <= 130; ++entry) {
        const auto i = static_cast<uint8_t>(entry);
        if (pc_chipr::FuseMask(record, i) != 0)
            AddFuseLine(pc_chipr::FuseName(pc_chipr::FuseNameIndex(record, i)), fuses);
    }
}

void TInterruptReviewModel::AddInterruptLine(const std::string& text,
                                             const std::vector<std::string>& ints) {
    // The name is the text before the first blank, or the whole text when there is none. An empty
    // text becomes "?".
    std::string name = text.empty() ? "?" : text.substr(0, text.find(' '));
    DropTrailingZero(name);
    const std::string description = ReviewDescription(ints, name);
    if (name.size() > 6 && name.find('W') == std::string::npos) name += '\t';
    if (name.size() <= 6 || (name.size() <= 8 && HasI(name))) name += '\t';
    memo.push_back(name + '\t' + description);
}

void TInterruptReviewModel::Fill(const pc_chipr::TDeviceRecord& record) {
    char family = 0;
    // Families without a letter return before ints.txt is read, so they show an empty memo and
    // never raise a file error.
    switch (record.Family()) {
        case pc_chipr::TDeviceFamily::Pic14Bit:
            family = 'M';
            break;
        case pc_chipr::TDeviceFamily::Pic18:
            family = 'H';
            break;
        case pc_chipr::TDeviceFamily::Sx:
            family = 'S';
            break;
        case pc_chipr::TDeviceFamily::Pic24Bit:
            family = 'D';
            break;
        default:
            return;  // no list: nothing to show
    }
    const std::vector<std::string> ints = ReadReviewFile("ints.txt");
    // The family's table is selected before InterruptName reads from it.
    pc_int::SelectInterruptFamily(family);
    const uint64_t set = record.Interrupts();
    // Only bits 1 to 52 of the 64-bit set are looked at; bit 0 and the bits above 52 are ignored.
    for (int n = 1; n <= 52; ++n)
        if ((set >> n) & 1) AddInterruptLine(pc_int::InterruptName(n), ints);
}

}  // namespace editor
