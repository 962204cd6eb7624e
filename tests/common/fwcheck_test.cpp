// The revision checks: legacy file names per ICD model, Microchip's MPLAB
// firmware through the registry's Program Files folder, the supported-
// target suffix, and the verdict on a chosen firmware file.
#include "common/fwcheck.h"

#include <gtest/gtest.h>

#include "common/fwfinder.h"
#include "platform/registrystore.h"
#include "tests/support/icdtest.h"

namespace fs = std::filesystem;

namespace {

// The bare verdict; the table below expects it for several cases, while others expect the same
// sentence followed by ", use: " and a legacy file name.
const char* const kWrong = "The hex file chosen is wrong for the ICD revision.";
// The only expected message that comes with Confirm set, which marks it as a question for the user
// rather than an error.
const char* const kMplabQuestion =
    "You are about to download MPLAB firmware. This firmware is for use with MPLAB and will "
    "not work with the ZUV Debugger. *****NOTE: The MPLAB firmware can only connect at 19200 "
    "or 57600 baud rates.***** Are you sure you want to continue?";

}  // namespace

TEST(RevisionChecks, ModelsAndTheirLegacyFiles) {
    // Each pair probes adjacent revisions, 0xBF against 0xC0 and 0x1F against 0x20, so moving
    // either limit by one fails here.
    EXPECT_TRUE(icd::RevisionKnown(0xBF));
    EXPECT_FALSE(icd::RevisionKnown(0xC0));
    EXPECT_TRUE(icd::MplabCapableRevision(0x1F));
    EXPECT_FALSE(icd::MplabCapableRevision(0x20));
    // An empty file means no legacy file. 0x05 and 0x85 give the same file, so the top bit does
    // not change that answer; 0x63 has a file only when exact is false, while 0xA0 keeps its file
    // with exact set.
    const struct {
        uint8_t revision;
        bool exact;
        const char* file;
    } files[] = {
        {0x05, false, "zuvicd.hex"},
        {0x85, false, "zuvicd.hex"},
        {0x25, false, "zuvicd20.hex"},
        {0x40, true, "zuvicd20.hex"},
        {0x63, false, "zuvicd40.hex"},
        {0x63, true, ""},
        {0xA0, true, "zuvicd40.hex"},
        {0xC0, false, ""},
        {0xFF, false, ""},
    };
    // The revision is cast to int so the failure text shows a number and not a raw character.
    for (const auto& c : files)
        EXPECT_EQ(icd::LegacyFileForRevision(c.revision, c.exact), c.file)
            << int(c.revision) << " " << c.exact;

    // Names match without case and with either '/' or '\\' as separator, so "/fw/ZUVICD20.HEX" and
    // "c:\\fw\\zuvicd.hex" match, while "/fw/", with no name after its last separator, matches
    // nothing.
    const struct {
        uint8_t revision;
        const char* file;
        bool exact;
        bool matches;
    } matches[] = {
        {0x40, "/fw/ZUVICD20.HEX", false, true}, {0x80, "c:\\fw\\zuvicd.hex", false, true},
        {0x40, "/fw/zuvicd.hex", false, false},  {0xFF, "zuvicd40.hex", true, true},
        {0xFF, "mpl876.hex", true, false},       {0xC3, "/fw/", true, false},
    };
    for (const auto& c : matches)
        EXPECT_EQ(icd::LegacyFileMatches(c.revision, c.file, c.exact), c.matches) << c.file;
}

TEST(RevisionChecks, TargetsSuffixNamesTheSupportedFamilies) {
    // 0x16 sets bits 0x02, 0x04 and 0x10 and yields three family names, 0x04 alone yields PIC18,
    // and 0x01 yields nothing, so bit 0x01 names no family and an empty result carries no leading
    // " for".
    EXPECT_EQ(icd::TargetsSuffix(0x16), " for PIC16 PIC18 DSPIC");
    EXPECT_EQ(icd::TargetsSuffix(0x04), " for PIC18");
    EXPECT_EQ(icd::TargetsSuffix(0x01), "");
    EXPECT_EQ(icd::TargetsSuffix(0x00), "");
}

TEST(RevisionChecks, MplabFirmwareLiesInTheRegisteredProgramFilesFolder) {
    qeltest::TempDir dir;
    // XDG_CONFIG_HOME points into the temporary folder while the test runs, so the first
    // expectation starts with no ProgramFilesDir value registered.
    qeltest::ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const auto firmware = dir / "Program Files" / "MPLAB" / "MPL876.HEX";
    const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

    EXPECT_EQ(icd::MplabFirmwarePath(0x05), "") << "no Program Files folder registered";
    platform::TRegistryStore().WriteString(key, "ProgramFilesDir",
                                           (dir / "Program Files").string());
    EXPECT_EQ(icd::MplabFirmwarePath(0x05), "") << "no file there";
    EXPECT_FALSE(icd::FirmwareFinder().MplabFirmwarePresent());
    // A one-record HEX file is enough for both the path lookup and the finder's presence check to
    // succeed.
    qeltest::WriteText(firmware, ":00000001FF\n");
    EXPECT_EQ(icd::MplabFirmwarePath(0x05), firmware.string());
    // The same file gives no path for 0x20, the first revision that MplabCapableRevision rejects
    // above.
    EXPECT_EQ(icd::MplabFirmwarePath(0x20), "") << "only the first model runs it";
    EXPECT_TRUE(icd::FirmwareFinder().MplabFirmwarePresent());
}

TEST(RevisionChecks, CheckFirmwareFileAnswersWithAnErrorOrAQuestion) {
    icdtest::TInstallBase base;
    const auto file = [&](const std::string& name) { return base.Compiler(name); };
    // The two images differ only in FIRMWARE_TYPES, so revision 0x63 with exact set accepts
    // umbo40b.hex but rejects umbo40.hex, which lists 0x60 and passes for 0x63 only without exact.
    icdtest::WriteFirmware(file("umbo40.hex"), {"FIRMWARE_TYPES=0x60", "TARGET_TYPES=1"});
    icdtest::WriteFirmware(file("umbo40b.hex"), {"FIRMWARE_TYPES=0x63", "TARGET_TYPES=1"});
    for (const char* legacy : {"zuvicd.hex", "zuvicd20.hex", "mpl876.hex"})
        icdtest::WriteFirmware(file(legacy), {});
    // other.hex is a copy of fw.hex, which has no header keys and no legacy name.
    fs::copy_file(icdtest::Fixture("fw.hex"), file("other.hex"));

    // An empty message means the file is accepted. With the microchip flag set, other.hex and
    // mpl876.hex both draw the request to update, while umbo40.hex, which lists 0x60, is still
    // accepted for 0x60.
    const struct {
        uint8_t revision;
        const char* name;
        bool exact, microchip;
        std::string message;
        bool confirm;
    } cases[] = {
        {0x63, "umbo40.hex", false, false, "", false},
        {0x63, "umbo40.hex", true, false, kWrong, false},
        {0x63, "umbo40b.hex", true, false, "", false},
        {0x40, "zuvicd20.hex", false, false, "", false},
        {0x40, "zuvicd.hex", false, false,
         "The hex file chosen is wrong for the ICD revision, use: zuvicd20.hex", false},
        {0xC3, "zuvicd.hex", true, false, kWrong, false},
        {0x05, "mpl876.hex", false, false, kMplabQuestion, true},
        {0x25, "mpl876.hex", false, false, "MPLAB firmware is not supported on this ICD.", false},
        {0x00, "mpl876.hex", true, false,
         "The hex file chosen is wrong for the ICD revision, use: zuvicd.hex", false},
        {0x05, "mpl876.hex", true, false, kWrong, false},
        {0x60, "other.hex", false, false, kWrong, false},
        {0x60, "other.hex", false, true,
         "The connected ICD has Microchip firmware. Please update to ZUV firmware", false},
        {0x05, "mpl876.hex", false, true,
         "The connected ICD has Microchip firmware. Please update to ZUV firmware", false},
        {0x60, "umbo40.hex", false, true, "", false},
    };
    for (const auto& c : cases) {
        const icd::TFirmwareCheck check =
            icd::CheckFirmwareFile(c.revision, file(c.name), c.exact, c.microchip);
        EXPECT_EQ(check.Message, c.message) << c.name << " for " << int(c.revision);
        EXPECT_EQ(check.Confirm, c.confirm) << c.name << " for " << int(c.revision);
    }
}
