/*
 * Decides whether a firmware HEX file suits the ICD revision the device reports. Legacy images are
 * matched by file name against the revision, and the MPLAB image is handled separately. Other
 * images must list the revision among those FirmwareFinder reads from the file. When exact is
 * false, only the revision's top three bits (AND 0xE0) count throughout.
 */
#include "common/fwcheck.h"

#include <filesystem>

#include "common/fwfinder.h"
#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "platform/registrystore.h"

namespace icd {

namespace {

// This revision value means none is known; any of the three legacy names then matches.
constexpr uint8_t kNoRevision = 255;

const char* const kWrongFile = "The hex file chosen is wrong for the ICD revision.";

}  // namespace

bool RevisionKnown(uint8_t revision) { return revision < 0xC0; }

bool MplabCapableRevision(uint8_t revision) { return revision < 0x20; }

std::string LegacyFileForRevision(uint8_t revision, bool exact) {
    if (revision == kNoRevision) return {};
    // Without exact, only the top three bits count: 0x47 becomes 0x40 and maps to zuvicd20.hex,
    // while an exact 0x47 maps to no file.
    switch (exact ? revision : revision & 0xE0) {
        case 0x00:
        case 0x80:
            return "zuvicd.hex";
        case 0x20:
        case 0x40:
            return "zuvicd20.hex";
        case 0x60:
        case 0xA0:
            return "zuvicd40.hex";
        default:
            return {};
    }
}

bool LegacyFileMatches(uint8_t revision, const std::string& file, bool exact) {
    const std::string name = UpperCase(pc_dirs::StripPath(file));
    if (revision == kNoRevision)
        return name == "ZUVICD.HEX" || name == "ZUVICD20.HEX" || name == "ZUVICD40.HEX";
    const std::string legacy = UpperCase(LegacyFileForRevision(revision, exact));
    return !legacy.empty() && name == legacy;
}

std::string MplabFirmwarePath(uint8_t revision) {
    if (!MplabCapableRevision(revision)) return {};
    // The image is looked for as MPLAB/MPL876.HEX under the Program Files folder stored in the
    // registry, and only a regular file there is returned.
    const std::string folder = platform::TRegistryStore().ReadString(
        "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", "");
    // No Program Files folder recorded: no MPLAB firmware either.
    if (folder.empty()) return {};
    const std::filesystem::path file = std::filesystem::path(folder) / "MPLAB" / "MPL876.HEX";
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) ? file.string() : std::string();
}

std::string TargetsSuffix(uint8_t families) {
    std::string text;
    if (families & 0x02) text += " PIC16";
    if (families & 0x04) text += " PIC18";
    if (families & 0x10) text += " DSPIC";
    // Bits 0x02, 0x04 and 0x10 name the families: 0x06 gives " for PIC16 PIC18", and no bit set
    // gives an empty text.
    return text.empty() ? text : " for" + text;
}

TFirmwareCheck CheckFirmwareFile(uint8_t revision, const std::string& file, bool exact,
                                 bool microchipIcd) {
    TFirmwareCheck check;
    if (!exact) revision &= 0xE0;
    const TFirmwareInfo info = FirmwareFinder().ReadFirmwareInfo(file);
    // A Microchip ICD only takes our own firmware, so the check ends here with that message before
    // the file's kind is looked at.
    if (microchipIcd && !info.IsOwn) {
        check.Message = "The connected ICD has Microchip firmware. Please update to ZUV firmware";
        return check;
    }
    if (info.LegacyImage) {
        if (!LegacyFileMatches(revision, file, exact)) {
            const std::string legacy = LegacyFileForRevision(revision, exact);
            check.Message =
                legacy.empty()
                    ? kWrongFile
                    : "The hex file chosen is wrong for the ICD revision, use: " + legacy;
        }
        // This applies only without exact. The MPLAB image replaces any name-mismatch message:
        // revision 0x00 (0x00 to 0x1F before masking) may take it after confirmation, and any
        // other revision is refused.
        if (!exact && LowerCase(pc_dirs::StripPath(file)) == "mpl876.hex") {
            if (revision == 0x00) {
                check.Message =
                    "You are about to download MPLAB firmware. This firmware is for use with "
                    "MPLAB and will not work with the ZUV Debugger. *****NOTE: The MPLAB "
                    "firmware can only connect at 19200 or 57600 baud rates.***** Are you sure "
                    "you want to continue?";
                check.Confirm = true;
            } else {
                check.Message = "MPLAB firmware is not supported on this ICD.";
                check.Confirm = false;
            }
        }
        return check;
    }
    // Newer images list their revisions, and the masked revision must be among them.
    if (!RevisionInList(info.Revisions, revision)) check.Message = kWrongFile;
    return check;
}

}  // namespace icd
