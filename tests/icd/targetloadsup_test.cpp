// The download road's helpers against the scripted driver: the target
// check and the part assignment, the burn buffer and its hand-over to the
// driver, the counter moving only when the burn is completed (and an error
// when it cannot), counters and prompts refused before anything is burned,
// a field taken back when the road ends early, the download warnings and
// the erase-mode retry.
#include "icd/targetloadsup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>

#include "icd/burncode_model.h"
#include "tests/icd/icdprogtest.h"
#include "tests/support/hexrecord.h"
#include "tests/support/icdtest.h"
#include "tests/support/otheruser.h"

using platform::ui::qrNo;
using platform::ui::qrYes;

namespace {

// Formats each byte as two upper-case hex digits followed by a space, so {0x01, 0x34} becomes "01
// 34 ". The expected strings in the tables are written the same way.
std::string Bytes(const std::vector<uint8_t>& b) {
    std::string s;
    for (uint8_t v : b) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X ", v);
        s += h;
    }
    return s;
}

// Answers the burn prompt from a queue and records what it was shown.
class TPrompt final : public icd::TBurnPrompt {
 public:
    // Each call appends one line to seen: the text, the current value in brackets, and "numeric"
    // when only numbers are allowed. With no answers left it returns false, which the tests use as
    // a prompt closed without an answer.
    bool Prompt(const std::string& text, const std::string& value, std::string& newValue,
                bool numericOnly) override {
        seen += text + " [" + value + "]" + (numericOnly ? " numeric" : "") + "\n";
        if (answers.empty()) return false;
        newValue = answers.front();
        answers.pop_front();
        return true;
    }
    std::deque<std::string> answers;
    std::string seen;
};

// Adds hex files built in the test folder, and the captions of the recorded message boxes, to the
// stub base.
class TargetLoadSup : public icdtest::TStubBase {
 protected:
    // A hex file with an empty notice, then the given comment lines, in
    // front of the gputils body.
    std::string Hex(const std::string& name, const std::vector<std::string>& header) {
        // An empty notice first: the lines given are the header's later ones.
        std::string text = ";$\r\n\r\n";
        // Header lines end in CR LF, like the rest of the file.
        for (const auto& l : header) text += l + "\r\n";
        // The fixture's body follows the header, so every file built here holds the same program.
        text += qeltest::ReadText(icdtest::Pic16Fixture("f877a.hex"));
        qeltest::WriteText(File(name), text);
        return File(name).string();
    }
    // Captions are joined with a trailing "|", so one error box gives "ICD Error|" and none gives
    // an empty string.
    std::string Captions() const {
        std::string s;
        for (const auto& b : ui_.History()) s += b.caption + "|";
        return s;
    }
};

}  // namespace

// "513" is 0x0201. As two 14-bit words it gives low byte 01 then 02, each followed by 34; 12-bit
// words use 08 instead. A number fills at most four bytes, low first, and later words get 00 00.
// EEPROM and PIC18 memory take one byte per address. Text in EEPROM or PIC18 memory is
// right-aligned and padded in front with '0' (30), while text as RETLW words is padded at the end
// with 00.
TEST(BurnBuffer, NumbersAndTextsInEachKindOfMemory) {
    using icd::TBurnCore;
    struct Case {
        const char* what;
        int32_t from, to;
        bool binary, eeprom;
        TBurnCore core;
        const char* value;
        const char* bytes;
    } cases[] = {
        {"14-bit words of a number", 0x10, 0x11, true, false, TBurnCore::Core14, "513",
         "01 34 02 34 "},
        {"12-bit words of a number", 0x10, 0x11, true, false, TBurnCore::Core12, "513",
         "01 08 02 08 "},
        {"hexadecimal with 0x", 0x10, 0x11, true, false, TBurnCore::Core14, "0x10", "10 34 00 34 "},
        {"hexadecimal with $", 0x10, 0x10, true, false, TBurnCore::Core14, "$A5", "A5 34 "},
        {"at most four words, then zeros", 0x10, 0x15, true, false, TBurnCore::Core14, "0x01020304",
         "04 34 03 34 02 34 01 34 00 00 00 00 "},
        {"EEPROM bytes", 0x00, 0x02, true, true, TBurnCore::Core14, "0x123456", "56 34 12 "},
        {"EEPROM bytes of a 12-bit core's part", 0x00, 0x01, true, true, TBurnCore::Core12, "513",
         "01 02 "},
        {"PIC18 bytes, at most four", 0x00, 0x05, true, false, TBurnCore::Pic18, "1",
         "01 00 00 00 00 00 "},
        {"text right-aligned in EEPROM", 0x00, 0x03, false, true, TBurnCore::Core14, "AB",
         "30 30 41 42 "},
        {"text in PIC18 memory", 0x00, 0x02, false, false, TBurnCore::Pic18, "AB", "30 41 42 "},
        {"text as 14-bit RETLW words", 0x10, 0x12, false, false, TBurnCore::Core14, "AB",
         "41 34 42 34 00 34 "},
        {"text as 12-bit RETLW words", 0x10, 0x12, false, false, TBurnCore::Core12, "AB",
         "41 08 42 08 00 08 "},
    };
    // Each case sets only the range and the two flags; the rest of info keeps its defaults.
    for (const auto& c : cases) {
        icd::THexCommentInfo info;
        info.BurnFrom = c.from;
        info.BurnTo = c.to;
        info.BurnBinary = c.binary;
        info.BurnEeprom = c.eeprom;
        EXPECT_EQ(Bytes(icd::BurnBuffer(info, c.value, c.core)), c.bytes) << c.what;
    }
    // BurnWords pairs bytes low first into words, so 01 34 becomes 0x3401; an odd count ends in a
    // word whose high byte is FF.
    EXPECT_EQ(icd::BurnWords({0x01, 0x34, 0x02, 0x34}), (std::vector<uint16_t>{0x3401, 0x3402}));
    EXPECT_EQ(icd::BurnWords({0x41, 0x42, 0x43}), (std::vector<uint16_t>{0x4241, 0xFF43}))
        << "an odd PIC18 field ends in an erased byte";
}

// Listed names match whole, so PIC16F84 is undetectable and PIC16F84A is not. Any name with a C
// after its leading PIC is undetectable too, even "PIC16F628CPIC". "PIC" alone and the empty name
// are not, and case never matters.
TEST(UndetectableTarget, TheListAndEveryPartWithACAfterItsPic) {
    struct Case {
        const char* name;
        bool undetectable;
    } cases[] = {
        {"PIC16F84", true},
        {"PIC10F206", true},
        {"PIC16F506", true},
        {"PIC16C74", true},
        {"PIC12CE518", true},
        {"PIC16F877A", false},
        {"PIC16F84A", false},
        {"PIC", false},
        {"", false},
        {"PIC16F628CPIC", true},
        // A part's name is the same part in any case.
        {"pic10f200", true},
        {"Pic10F200", true},
        {"pic16c74", true},
        {"Pic16c74", true},
        {"pic16f877a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icd::IsUndetectableTarget(c.name), c.undetectable) << c.name;
}

// The detected name comes from the stub's "target" knob, PIC16F877A by default, and is compared
// with the part line of the hex header.
TEST_F(TargetLoadSup, DetectedAndCodeTargetsAreComparedWithoutCase) {
    const std::string upper = Hex("upper.hex", {";PIC16F877A"});
    const std::string lower = Hex("lower.hex", {";PIC16F877a"});
    const std::string other = Hex("other.hex", {";PIC16F876A"});
    std::string name;
    EXPECT_TRUE(icd::CheckTarget(upper, true, name, 255));
    EXPECT_EQ(name, "PIC16F877A");
    EXPECT_TRUE(icd::CheckTarget(lower, true, name, 255)) << "one part, spelt in two cases";
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();

    // Queued answers decide the mismatch box: No makes CheckTarget fail and Yes lets it go on.
    // Both boxes are recorded with the caption ICD.
    ui_.Answer(qrNo);
    EXPECT_FALSE(icd::CheckTarget(other, true, name, 255));
    ui_.Answer(qrYes);
    EXPECT_TRUE(icd::CheckTarget(other, true, name, 255));
    ASSERT_EQ(ui_.History().size(), 2u);
    EXPECT_EQ(ui_.History()[0].text,
              "The detected target name: PIC16F877A does not match the code's target: "
              "PIC16F876A. Do you want to continue anyway?");
    EXPECT_EQ(ui_.History()[0].caption, "ICD");

    // No detection for this kind of ICD: nothing is asked of the driver.
    const std::string before = usb_->calls();
    // With detection off, the driver's record must not grow, so it is compared with the snapshot
    // taken just before.
    EXPECT_TRUE(icd::CheckTarget(lower, false, name, 255));
    EXPECT_EQ(usb_->calls(), before);
}

TEST_F(TargetLoadSup, TheFileKindFollowsTheLowerCasedNameAndNoticesAreShown) {
    // The upper-case name still reads as a hex file. The header lines before ";$" are the notice,
    // shown without their semicolons and joined by a line break; the part line follows the blank
    // line.
    const std::string notice = File("CODE.HEX").string();
    qeltest::WriteText(notice, ";Use the\r\n;new board\r\n;$\r\n\r\n;PIC18F452\r\n" +
                                   qeltest::ReadText(icdtest::Pic16Fixture("f877a.hex")));
    usb_->set("target", "PIC18F452");
    EXPECT_EQ(icd::CodeTarget(notice), "PIC18F452");
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text, "Use the\nnew board");
    EXPECT_EQ(ui_.History()[0].caption, "ICD");
    // A COFF file names its part through its processor type.
    EXPECT_EQ(icd::CodeTarget(icdtest::Pic16Fixture("f877a.cof")), "PIC16F877A");
    // Text that is not COFF yields an empty target and no box.
    qeltest::WriteText(File("damaged.cof"), "not a COFF file");
    EXPECT_EQ(icd::CodeTarget(File("damaged.cof").string()), "");
}

// Only the extension of the last path element counts. Folder names holding .hex or .cof are
// ignored, and .obj counts as hex. A name with no dot, or with a longer extension such as .hexa,
// is not hex.
TEST(FileKind, IsTheExtensionOfTheFilesOwnName) {
    const struct {
        const char* name;
        bool hex;
    } cases[] = {
        {"/home/u/my.hexfiles/blink.cof", false},
        {"/home/u/v1.obj/blink.cof", false},
        {"/home/u/out.cof/blink.hex", true},
        {"BLINK.HEX", true},
        {"/p/blink.obj", true},
        {"/p/blink.hex.cof", false},
        {"/p/hex", false},
        {"/p/blink.hexa", false},
    };
    for (const auto& c : cases) EXPECT_EQ(icd::IsHexFileName(c.name), c.hex) << c.name;
}

// Detection fails in both calls. With the "families" knob at 4, the first box lists "PIC18 "; when
// DBG_GET_SUPPORTED_TARGETS fails as well, the list line is dropped while the head and tail stay.
TEST_F(TargetLoadSup, DetectionFailureExplainsTheFirmwareFamilies) {
    const std::string hex = Hex("a.hex", {});
    usb_->fail("DBG_GET_TARGET_NAME", "Could not detect target chip");
    usb_->set("families", "4");
    std::string name;
    EXPECT_FALSE(icd::CheckTarget(hex, true, name, 255));
    usb_->fail("DBG_GET_SUPPORTED_TARGETS", "no answer");
    EXPECT_FALSE(icd::CheckTarget(hex, true, name, 255));
    ASSERT_EQ(ui_.History().size(), 2u);
    const std::string tail =
        "\nTo use firmware that does support your target's device family,\n"
        "use the Update ICD Firmware button and select the appropriate firmware from\n"
        "the Latest Compatible Versions list.";
    const std::string head =
        "Could not detect target chip\n\nTarget detection problems may be due to the ICD "
        "firmware not supporting\nyour target chip's family type\n";
    EXPECT_EQ(ui_.History()[0].text,
              head + "The current ICD firmware supports the following targets:\nPIC18 \n" + tail);
    EXPECT_EQ(ui_.History()[1].text, head + tail);
    EXPECT_EQ(Captions(), "ICD Error|ICD Error|");
}

// Assigning a part that cannot be detected: the chip on the cable is asked
// first (a part forced before would answer for it), then the part is
// forced as the device database writes it, however the file writes it. A
// part the database does not hold is not offered (nothing is asked), and a
// force that fails assigns nothing: with no chip detected either the road
// ends, saying so.
TEST_F(TargetLoadSup, AnUndetectablePartIsAssignedOnRequest) {
    // No row detects a chip, so each road depends on assigning the part.
    usb_->fail("DBG_GET_TARGET_NAME", "Could not detect target chip");
    const std::string noProgram = " was not programmed, and the chip was left as it was";
    // forced is the record of this row's DBG_FORCE_CHIP arguments. A bare line break is a force
    // with an empty name, which lets go of the part the row before assigned.
    const struct {
        const char* line;
        const char* force;  // the force fails with this text
        bool goesOn;
        const char* name;    // the target name the road goes on with
        const char* forced;  // the forces asked for
        std::vector<std::string> said;
    } cases[] = {
        {";PIC16C74", nullptr, true, "PIC16C74", "PIC16C74\n", {}},
        // The part the row before assigned is let go first.
        {";pic16c74", nullptr, true, "PIC16C74", "\nPIC16C74\n", {}},
        {";Pic10F200", nullptr, true, "PIC10F200", "\nPIC10F200\n", {}},
        // The part the row before assigned is let go: it would answer for
        // the chip.
        {";PIC16C999",
         nullptr,
         false,
         "",
         "\n",
         {"ICD Error: The code's target PIC16C999 cannot be detected automatically, and the "
          "device database holds no such part to assign; the ICD detected no chip (Could not "
          "detect target chip): " +
          File("t.hex").string() + noProgram}},
        {";PIC16C74",
         "Device not supported",
         false,
         "",
         "PIC16C74\n",
         {"ICD Error: Device not supported",
          "ICD Error: The code's target PIC16C74 was not assigned, and the ICD detected no chip "
          "(Could not detect target chip): " +
              File("t.hex").string() + noProgram}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string hex = Hex("t.hex", {c.line});
        // A null text clears the failure, so rows without force text force successfully.
        usb_->fail("DBG_FORCE_CHIP", c.force);
        ui_.ClearHistory();
        // Only a part the database holds is offered for assigning.
        const bool offered = std::string(c.line) != ";PIC16C999";
        // PIC16C999 is the one row whose part the database lacks; no answer is queued there
        // because no box asks.
        if (offered) ui_.Answer(qrYes);
        // Status is cleared, so the check below sees only the text this row's failed force left.
        icd::TargetState().SetStatus("");
        // Only the forces added by this row are compared.
        const std::string forcedBefore = usb_->CallsOf("DBG_FORCE_CHIP");
        std::string name;
        EXPECT_EQ(icd::CheckTarget(hex, true, name, 255), c.goesOn);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(usb_->CallsOf("DBG_FORCE_CHIP").substr(forcedBefore.size()), c.forced);
        std::string said = offered ? "ICD: The code's target cannot be automatically detected. "
                                     "Would you like to assign the device?\n"
                                   : "";
        for (const std::string& s : c.said) said += s + "\n";
        EXPECT_EQ(ui_.HistoryText(), said);
        if (c.force) {
            // A failed force leaves the driver's error text as the target status.
            EXPECT_EQ(icd::TargetState().Status(), c.force);
        }
    }

    // An ICD that detects nothing: Yes forces the part, No leaves it.
    usb_->fail("DBG_FORCE_CHIP", nullptr);
    // Forces succeed again for the part used from here on.
    const std::string c74 = Hex("c74.hex", {";PIC16C74"});
    const std::string before = usb_->calls();
    std::string name;
    // No leaves the part unassigned without touching the driver. Yes issues only the force, with
    // no detection query, since detection is off.
    ui_.Answer(qrNo);
    EXPECT_TRUE(icd::CheckTarget(c74, false, name, 255));
    EXPECT_EQ(usb_->calls(), before);
    ui_.Answer(qrYes);
    EXPECT_TRUE(icd::CheckTarget(c74, false, name, 255));
    EXPECT_EQ(name, "PIC16C74");
    EXPECT_EQ(std::string(usb_->calls()).substr(before.size()), "DBG_FORCE_CHIP PIC16C74\n");
}

// NEXT "513" gives the words 0x3401 and 0x3402 at 0x100, as in the BurnBuffer table. The job stays
// pending until FinishBurn, which moves NEXT to 514 and appends a tab-separated log line; a second
// FinishBurn changes nothing.
TEST_F(TargetLoadSup, ABurnIsHandedToTheDriverAndTheCounterMovesOnlyWhenCompleted) {
    const std::string hex =
        Hex("bin.hex", {";BURNTIME 0x100,0x101 BINARY NEXT=\"513\" LOG=\"burn.log\""});
    icd::TBurnJob job;
    ASSERT_TRUE(icd::BurnSerialValue(hex, nullptr, job)) << ui_.HistoryText();
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_ROM"), "0100 2 3401 3402\n");
    EXPECT_TRUE(job.Pending);
    EXPECT_NE(qeltest::ReadText(hex).find("NEXT=\"513\""), std::string::npos)
        << "nothing moves before the chip is programmed";
    // The log is written only once the chip is done.
    EXPECT_FALSE(std::filesystem::exists(File("burn.log")));

    icd::FinishBurn(job);
    EXPECT_NE(qeltest::ReadText(hex).find("NEXT=\"514\""), std::string::npos);
    const std::string log = qeltest::ReadText(File("burn.log"));
    EXPECT_NE(log.find("\t" + hex + "\tID value: 513\n"), std::string::npos) << log;
    icd::FinishBurn(job);
    EXPECT_NE(qeltest::ReadText(hex).find("NEXT=\"514\""), std::string::npos) << "once only";
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

TEST_F(TargetLoadSup, ACounterThatCannotMoveOnAfterTheChipIsAnErrorNamingTheChip) {
    namespace fs = std::filesystem;
    // The counter's value comes from this file, so the burned ID is 7.
    qeltest::WriteText(File("counter.txt"), "7\r\n");
    const std::string hex =
        Hex("c.hex", {";BURNTIME 0x100,0x101 BINARY NEXTFILE=counter.txt LOG=burn.log"});
    icd::TBurnJob job;
    ASSERT_TRUE(icd::BurnSerialValue(hex, nullptr, job)) << ui_.HistoryText();
    // The write bits are removed only after the burn is accepted, so the early check passes and
    // FinishBurn then meets a read-only counter.
    fs::permissions(File("counter.txt"), fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(icd::FinishBurn(job));
    // The owner's write bit is given back once FinishBurn has failed.
    fs::permissions(File("counter.txt"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(ui_.HistoryText(),
              "ICD Error: The chip just programmed holds ID 7, but the counter in " +
                  File("counter.txt").string() + " could not be moved on (Unable to write to " +
                  File("counter.txt").string() +
                  ": the file is read-only): the next chip would get the same ID\n");
    // The counter file still holds 7, while the log records the chip.
    EXPECT_EQ(qeltest::ReadText(File("counter.txt")), "7\r\n");
    EXPECT_NE(qeltest::ReadText(File("burn.log")).find("ID value: 7"), std::string::npos)
        << "the chip that holds the ID is in the log";
}

// The log is the record of which chip holds which ID: a line it cannot
// take fails the burn, after the counter moved on for the next chip.
// (A log that cannot be written to begin with is refused before anything.)
TEST_F(TargetLoadSup, ALogThatCannotTakeTheLineFailsTheBurn) {
    // After BurnSerialValue has accepted the log, a folder is made at its path, so the append
    // fails. FinishBurn returns false, fills why and shows one box, yet NEXT already reads 8: the
    // counter moves before the log line is written.
    const std::string hex = Hex("c.hex", {";BURNTIME 0x100,0x101 BINARY NEXT=\"7\" LOG=burn.log"});
    icd::TBurnJob job;
    ASSERT_TRUE(icd::BurnSerialValue(hex, nullptr, job)) << ui_.HistoryText();
    // Judged writable before the chip, the log turns into a folder after.
    std::filesystem::create_directories(File("burn.log"));
    std::string why;
    EXPECT_FALSE(icd::FinishBurn(job, &why));
    EXPECT_EQ(why, "its ID record could not be written to the burn log");
    EXPECT_EQ(ui_.HistoryText(),
              "ICD Error: The chip just programmed holds ID 7, but its line in the burn log could "
              "not be written: Cannot open the burn log " +
                  File("burn.log").string() + ": Is a directory\n");
    EXPECT_NE(qeltest::ReadText(hex).find("NEXT=\"8\""), std::string::npos);
}

// DropBurn sends the same address with a count of 0 to take the field back, once per job; the
// counter in the file does not move.
TEST_F(TargetLoadSup, AFieldTheRoadDoesNotDownloadIsTakenBackFromTheDriver) {
    const std::string rom = Hex("rom.hex", {";BURNTIME 0x100,0x101 BINARY NEXT=\"513\""});
    // 0x2105 in a PIC16 file is EEPROM byte 5, recorded as "0005"; the value 9 fills two bytes as
    // 09 00.
    const std::string ee = Hex("ee.hex", {";BURNTIME 0x2105,0x2106 BINARY EEPROM NEXT=\"9\""});
    icd::TBurnJob job;
    ASSERT_TRUE(icd::BurnSerialValue(rom, nullptr, job));
    icd::DropBurn(job);
    icd::DropBurn(job);
    ASSERT_TRUE(icd::BurnSerialValue(ee, nullptr, job));
    icd::DropBurn(job);
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_ROM"), "0100 2 3401 3402\n0100 0\n") << "once";
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_EEPROM"), "0005 2 09 00\n0005 0\n");
    EXPECT_NE(qeltest::ReadText(rom).find("NEXT=\"513\""), std::string::npos);
}

TEST_F(TargetLoadSup, PicEighteenAndEepromFieldsTravelAsTheirExportsTakeThem) {
    // With a PIC18 detected, the STRING value "7" over three bytes is "007", i.e. 30 30 37, packed
    // into 0x3030 and 0xFF37.
    usb_->set("target", "PIC18F452");
    const std::string odd = Hex("odd.hex", {";BURNTIME 0x20,0x22 STRING NEXT=\"7\""});
    icd::TBurnJob job;
    ASSERT_TRUE(icd::BurnSerialValue(odd, nullptr, job));
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_ROM"), "0020 2 3030 FF37\n")
        << "three bytes in two words, the last byte erased";
    // The value "42", right-aligned over four EEPROM bytes, is "0042".
    const std::string ee = Hex("ee.hex", {";BURNTIME 0x00,0x03 STRING EEPROM NEXT=\"42\""});
    ASSERT_TRUE(icd::BurnSerialValue(ee, nullptr, job));
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_EEPROM"), "0000 4 30 30 34 32\n");

    // The EEPROM where hex files place it is the same EEPROM from 0.
    const std::string hexPlace =
        Hex("ee18.hex", {";BURNTIME 0xF00010,0xF00011 BINARY EEPROM NEXT=\"258\""});
    // 0xF00010 in a PIC18 file and 0x2110 in a PIC16 file both reach the driver as EEPROM address
    // 0x0010. 258 is 0x0102, so it is sent as 02 01.
    ASSERT_TRUE(icd::BurnSerialValue(hexPlace, nullptr, job)) << ui_.HistoryText();
    usb_->set("target", "PIC16F877A");
    const std::string pic16 = Hex("ee16.hex", {";BURNTIME 0x2110,0x2111 BINARY EEPROM NEXT=\"3\""});
    ASSERT_TRUE(icd::BurnSerialValue(pic16, nullptr, job)) << ui_.HistoryText();
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_EEPROM"),
              "0000 4 30 30 34 32\n0010 2 02 01\n0010 2 03 00\n");
    // A field that runs past the EEPROM's 64K addresses is no field.
    for (const char* range : {"0x120FF,0x12100", "0x0,0xFFFF"}) {
        ui_.ClearHistory();
        const std::string past =
            Hex("past.hex", {";BURNTIME " + std::string(range) + " BINARY EEPROM NEXT=\"3\""});
        // Both ranges are refused with the same box before any driver call, so the record of
        // EEPROM writes stays as it was.
        EXPECT_FALSE(icd::BurnSerialValue(past, nullptr, job)) << range;
        EXPECT_EQ(ui_.HistoryText(),
                  "ICD Error: The ID code location is too large for the memory\n")
            << range;
    }
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_EEPROM"),
              "0000 4 30 30 34 32\n0010 2 02 01\n0010 2 03 00\n")
        << "nothing more reached the driver";
}

// Every case must fail in BurnSerialValue before the driver is asked and before any prompt, even
// though the prompt holds an answer.
TEST_F(TargetLoadSup, ACounterThatCannotMoveOnIsRefusedBeforeAnything) {
    qeltest::WriteText(File("word.txt"), "abc\r\n");
    qeltest::WriteText(File("negative.txt"), "-5\r\n");
    qeltest::WriteText(File("empty.txt"), "");
    // Files a burn could not write after the chip: a folder, a named pipe,
    // a file its owner made read-only (kept so also from root).
    std::filesystem::create_directories(File("folder.log"));
    ASSERT_EQ(::mkfifo(File("pipe.log").c_str(), 0600), 0);
    qeltest::WriteText(File("kept.log"), "an earlier chip\r\n");
    qeltest::WriteText(File("ro.txt"), "5\r\n");
    qeltest::WriteText(File("list.txt"), "A1\r\nA2\r\n");
    // Passing only owner_read replaces the whole mode with 0400.
    for (const char* name : {"kept.log", "ro.txt", "list.txt"})
        std::filesystem::permissions(File(name), std::filesystem::perms::owner_read);
    // The counter must be a whole number from 0 to 2147483646, one below the largest int32_t. Text
    // such as "1F" or "7FFFFFFF", a negative counter and an empty counter file are all refused.
    struct Case {
        const char* burn;
        const char* why;  // after "was refused before programming: "
    } cases[] = {
        {";BURNTIME 0x10,0x13 BINARY NEXT=\"1\" LOG=folder.log",
         "the burn log @folder.log cannot be written (Is a directory)"},
        {";BURNTIME 0x10,0x13 BINARY NEXT=\"1\" LOG=pipe.log",
         "the burn log @pipe.log cannot be written (a named pipe, not a file)"},
        {";BURNTIME 0x10,0x13 BINARY NEXT=\"1\" LOG=kept.log",
         "the burn log @kept.log cannot be written (the file is read-only)"},
        {";BURNTIME 0x10,0x13 BINARY NEXT=\"1\" LOG=none/burn.log",
         "the burn log @none/burn.log cannot be written (its folder @none does not exist)"},
        {";BURNTIME 0x10,0x13 BINARY NEXTFILE=ro.txt",
         "the counter @ro.txt cannot be written (the file is read-only)"},
        {";BURNTIME 0x10,0x13 STRING LISTFILE=list.txt",
         "the list @list.txt cannot be written (the file is read-only)"},
        {";BURNTIME 0x10,0x13 BINARY NEXT=\"1F\"",
         "the NEXT counter of the line ;BURNTIME 0x10,0x13 BINARY NEXT=\"1F\" is \"1F\", not a "
         "whole number from 0 to 2147483646"},
        {";BURNTIME 0x10,0x13 BINARY NEXT=\"-x3\"",
         "the NEXT counter of the line ;BURNTIME 0x10,0x13 BINARY NEXT=\"-x3\" is \"-x3\", not a "
         "whole number from 0 to 2147483646"},
        {";BURNTIME 0x10,0x13 BINARY NEXT=\"7FFFFFFF\"",
         "the NEXT counter of the line ;BURNTIME 0x10,0x13 BINARY NEXT=\"7FFFFFFF\" is "
         "\"7FFFFFFF\", not a whole number from 0 to 2147483646"},
        {";BURNTIME 0x10,0x13 STRING NEXTFILE=word.txt",
         "the counter in word.txt is \"abc\", not a whole number from 0 to 2147483646"},
        {";BURNTIME 0x10,0x13 BINARY NEXTFILE=negative.txt PROMPT=\"Unit\"",
         "the counter in negative.txt is \"-5\", not a whole number from 0 to 2147483646"},
        {";BURNTIME 0x10,0x13 BINARY NEXTFILE=empty.txt",
         "the counter in empty.txt cannot be read or is empty"},
    };
    for (const auto& c : cases) {
        const std::string hex = Hex("c.hex", {c.burn});
        ui_.ClearHistory();
        TPrompt prompt;
        // A ready answer shows that the refusal comes before any prompt.
        prompt.answers = {"12"};
        icd::TBurnJob job;
        EXPECT_FALSE(icd::BurnSerialValue(hex, &prompt, job)) << c.burn;
        std::string why = c.why;
        // The expected texts name these files bare after a space; each is swapped for its full
        // path in the test folder.
        for (const char* name : {"word.txt", "negative.txt", "empty.txt"}) {
            const size_t at = why.find(std::string(" ") + name);
            if (at != std::string::npos)
                why.replace(at + 1, std::strlen(name), File(name).string());
        }
        // "@" is the test's folder.
        for (size_t at = why.find('@'); at != std::string::npos; at = why.find('@'))
            why.replace(at, 1, File("").string());
        // The refusal box names the hex file, then the reason from the case.
        EXPECT_EQ(ui_.HistoryText(), "ICD Error: The ID burn of " + hex +
                                         " was refused before programming: " + why + "\n");
        EXPECT_EQ(prompt.seen, "") << "nobody is asked for a value that cannot go on";
    }
    // No case reached the ROM write.
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_ROM"), "");
}

// A counter or a read-back file the user may write in a folder he may not
// (root's) is written in place, so neither is refused before the ICD is
// reached; a new read-back file there is, with the folder's reason.
TEST_F(TargetLoadSup, FilesTheUserMayWriteInAFolderHeMayNotAreNotRefused) {
    // Runs only as root, since it hands a folder to another user and checks what that user may
    // write there.
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes folders of another user";
    namespace fs = std::filesystem;
    // 0755 on the test folder lets the other user reach closed.
    fs::permissions(File(""), fs::perms(0755));
    const fs::path closed = File("closed");
    fs::create_directories(closed);
    qeltest::WriteText(closed / "count.txt", "5\r\n");
    qeltest::WriteText(closed / "read.hex", "an earlier read-back\r\n");
    // After the hand-over, chown makes the folder itself belong to root again.
    qeltest::GiveToOtherUser(closed);
    ::chown(closed.c_str(), 0, 0);
    const std::string hex =
        Hex("c.hex", {";BURNTIME 0x10,0x13 BINARY NEXTFILE=" + (closed / "count.txt").string()});
    const std::string outcome = qeltest::AsOtherUser([&]() -> std::string {
        std::string result;
        // Each check appends its result. The existing files in the folder pass and new ones are
        // refused, each refusal adding one box.
        result += icd::CheckFileBeforeConnecting(hex, false) ? "counter ok|" : "counter refused|";
        result += icd::CheckOutputFile((closed / "read.hex").string()) ? "read-back ok|"
                                                                       : "read-back refused|";
        result += icd::CheckOutputFile((closed / "new.hex").string()) ? "new ok|" : "new refused|";
        // Named from the folder it is in, the folder is named whole.
        if (::chdir(closed.c_str()) != 0) return "no chdir";
        // A relative name: the box shows "new.hex" as given, but the reason names the folder in
        // full.
        result += icd::CheckOutputFile("new.hex") ? "here ok|" : "here refused|";
        // The box texts follow the results, so the whole sequence is compared as one string.
        return result + ui_.HistoryText();
    });
    const std::string why = " (its folder " + closed.string() + " cannot be written)\n";
    EXPECT_EQ(outcome,
              "counter ok|read-back ok|new refused|here refused|ICD Error: Could not "
              "write file: " +
                  (closed / "new.hex").string() + why + "ICD Error: Could not write file: new.hex" +
                  why);
}

// With a null prompt, each burn that needs the user fails, and the box says why. The field
// 0x10-0x11 under BINARY is two bytes, so 70000 cannot fit. No ROM write happens.
TEST_F(TargetLoadSup, WithoutADisplayABurnThatNeedsTheUserSaysWhy) {
    qeltest::WriteText(File("empty.txt"), "");
    struct Case {
        const char* burn;
        const char* need;
    } cases[] = {
        {";BURNTIME 0x10,0x11 BINARY NEXT=\"1\" PROMPT=\"Unit number\"", "it asks \"Unit number\""},
        {";BURNTIME 0x10,0x11 STRING LISTFILE=empty.txt", "it has no value to burn"},
        {";BURNTIME 0x10,0x11 BINARY NEXT=\"70000\"",
         "its value 70000 does not fit the 2-byte field"},
    };
    for (const auto& c : cases) {
        const std::string hex = Hex("u.hex", {c.burn});
        ui_.ClearHistory();
        icd::TBurnJob job;
        EXPECT_FALSE(icd::BurnSerialValue(hex, nullptr, job)) << c.burn;
        EXPECT_EQ(ui_.HistoryText(), "ICD Error: The ID burn of " + hex +
                                         " needs an answer from the user (" + c.need +
                                         "), and without a display nobody can give one\n");
    }
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_ROM"), "");
}

// The field is one word holding one byte, so 256 is refused with one box and asked again. 0x21 is
// 33 and is burned as 3421, and the counter goes on from 33 to 34 rather than from NEXT's 5.
TEST_F(TargetLoadSup, ThePromptAsksUntilTheValueFitsAndItsAnswerIsBurned) {
    const std::string hex =
        Hex("prompt.hex", {";BURNTIME 0x100,0x100 BINARY NEXT=\"5\" PROMPT=\"Unit number\""});
    TPrompt prompt;
    prompt.answers = {"256", "0x21"};
    icd::TBurnJob job;
    ASSERT_TRUE(icd::BurnSerialValue(hex, &prompt, job));
    EXPECT_EQ(prompt.seen, "Unit number [5] numeric\nUnit number [5] numeric\n");
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text, "The ID code is too big for the memory location");
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_ROM"), "0100 1 3421\n");
    icd::FinishBurn(job);
    EXPECT_NE(qeltest::ReadText(hex).find("NEXT=\"34\""), std::string::npos)
        << "the counter goes on from the value burned";
}

// Without PROMPT, the text asked follows the reason: a number too big, an empty list, or a list
// value that does not fit or is not a number. With PROMPT, the given caption is asked instead.
// Only BINARY fields are marked numeric.
TEST_F(TargetLoadSup, PromptTextsFollowTheValue) {
    qeltest::WriteText(File("empty.txt"), "");
    qeltest::WriteText(File("list.txt"), "toolong\r\n");
    struct Case {
        const char* burn;
        const char* asked;
    } cases[] = {
        {";BURNTIME 0x10,0x11 BINARY NEXT=\"70000\"",
         "There is a problem with the ID please enter a new one [70000] numeric\n"},
        {";BURNTIME 0x10,0x11 STRING LISTFILE=empty.txt",
         "There is a missing or invalid ID code. Please provide one. []\n"},
        {";BURNTIME 0x10,0x11 STRING LISTFILE=list.txt PROMPT=\"Serial\"", "Serial [toolong]\n"},
        {";BURNTIME 0x10,0x11 BINARY LISTFILE=list.txt",
         "There is a problem with the ID please enter a new one [toolong] numeric\n"},
    };
    for (const auto& c : cases) {
        const std::string hex = Hex("p.hex", {c.burn});
        TPrompt prompt;  // closed without an answer
        icd::TBurnJob job;
        EXPECT_FALSE(icd::BurnSerialValue(hex, &prompt, job)) << c.burn;
        EXPECT_EQ(prompt.seen, c.asked) << c.burn;
    }
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_ROM"), "") << "an unanswered prompt burns nothing";
}

// A failed modify leaves the job not pending and shows the driver's text in an ICD Error box.
TEST_F(TargetLoadSup, ABurnThatCannotBeMadeEndsTheRoad) {
    icd::TBurnJob job;
    const std::string plain = Hex("plain.hex", {";BURNTIME 0x100,0x101 BINARY NEXT=\"1\""});
    usb_->fail("DBG_MODIFY_ROM", "Could not modify ROM: Could not detect target chip");
    EXPECT_FALSE(icd::BurnSerialValue(plain, nullptr, job));
    EXPECT_FALSE(job.Pending);
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text, "Could not modify ROM: Could not detect target chip");
    EXPECT_EQ(ui_.History()[0].caption, "ICD Error");

    ui_.ClearHistory();
    // Failed detection ends the road with one error box, and the counter in the file stays 1.
    usb_->fail("DBG_GET_TARGET_NAME", "No target");
    EXPECT_FALSE(icd::BurnSerialValue(plain, nullptr, job));
    EXPECT_EQ(Captions(), "ICD Error|");
    EXPECT_NE(qeltest::ReadText(plain).find("NEXT=\"1\""), std::string::npos);
}

TEST_F(TargetLoadSup, ARejectedBurnLineRefusesTheFileAndFilesWithoutOneBurnNothing) {
    // BURNTIME with a single address is not a valid line, so the file is refused before detection
    // or any write.
    const std::string bad = Hex("bad.hex", {";PIC16F877A", ";BURNTIME 0x2100 BINARY NEXT=\"1\""});
    icd::TBurnJob job;
    EXPECT_FALSE(icd::BurnSerialValue(bad, nullptr, job));
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].caption, "ICD Error");
    EXPECT_EQ(ui_.History()[0].text,
              "The ID burn line of " + bad + " is not valid:\n;BURNTIME 0x2100 BINARY NEXT=\"1\"");
    EXPECT_EQ(usb_->CallsOf("DBG_GET_TARGET_NAME") + usb_->CallsOf("DBG_MODIFY_ROM"), "");

    ui_.ClearHistory();
    // A file without a BURNTIME line, a COFF file and a missing file all return true, with nothing
    // pending and no box.
    EXPECT_TRUE(icd::BurnSerialValue(Hex("none.hex", {";PIC16F877A"}), nullptr, job));
    EXPECT_TRUE(icd::BurnSerialValue(icdtest::Pic16Fixture("f877a.cof"), nullptr, job));
    EXPECT_TRUE(icd::BurnSerialValue(File("missing.hex").string(), nullptr, job));
    EXPECT_FALSE(job.Pending);
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

// Bounds are inclusive. Each row puts a two-address field either at the last pair in a memory,
// which is accepted, or across its end, which is refused. The refusal quotes the range with at
// least four hex digits, so 0xFF,0x100 reads 0x00FF-0x0100, and names the memory with the part's
// limits.
TEST_F(TargetLoadSup, BurnFieldsAreTakenToTheLastByteOfEachMemoryAndNotOnePast) {
    // The field's own units: 14-bit program words, PIC18 bytes, EEPROM
    // bytes from 0 or from where hex files place the EEPROM.
    const std::string a877 = "PIC16F877A's ";
    const std::string a452 = "PIC18F452's ";
    const std::string rom877 = "program memory (0x0000-0x1FFF) and ID locations (0x2000-0x2003)";
    const std::string rom452 =
        "program memory (0x0000-0x7FFF) and ID locations (0x200000-0x200007)";
    struct Case {
        const char* part;
        const char* range;
        const char* kind;     // " EEPROM" or ""
        std::string outside;  // the refusal's middle; empty: burned
    } cases[] = {
        {"PIC16F877A", "0x0000,0x0001", "", ""},
        {"PIC16F877A", "0x1FFE,0x1FFF", "", ""},
        {"PIC16F877A", "0x1FFF,0x2000", "", "0x1FFF-0x2000 lies outside the " + a877 + rom877},
        {"PIC16F877A", "0x2000,0x2003", "", ""},
        {"PIC16F877A", "0x2003,0x2004", "", "0x2003-0x2004 lies outside the " + a877 + rom877},
        {"PIC16F877A", "0x00,0x01", " EEPROM", ""},
        {"PIC16F877A", "0xFE,0xFF", " EEPROM", ""},
        {"PIC16F877A", "0xFF,0x100", " EEPROM",
         "0x00FF-0x0100 lies outside the " + a877 + "data EEPROM (0x0000-0x00FF)"},
        {"PIC16F877A", "0x2100,0x2101", " EEPROM", ""},
        {"PIC16F877A", "0x21FE,0x21FF", " EEPROM", ""},
        {"PIC16F877A", "0x21FF,0x2200", " EEPROM",
         "0x21FF-0x2200 lies outside the " + a877 + "data EEPROM (0x0000-0x00FF)"},
        {"PIC18F452", "0x0000,0x0001", "", ""},
        {"PIC18F452", "0x7FFE,0x7FFF", "", ""},
        {"PIC18F452", "0x7FFF,0x8000", "", "0x7FFF-0x8000 lies outside the " + a452 + rom452},
        {"PIC18F452", "0x200000,0x200007", "", ""},
        {"PIC18F452", "0x200007,0x200008", "",
         "0x200007-0x200008 lies outside the " + a452 + rom452},
        {"PIC18F452", "0xF00000,0xF00001", " EEPROM", ""},
        {"PIC18F452", "0xF000FE,0xF000FF", " EEPROM", ""},
        {"PIC18F452", "0xF000FF,0xF00100", " EEPROM",
         "0xF000FF-0xF00100 lies outside the " + a452 + "data EEPROM (0x0000-0x00FF)"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.part) + " " + c.range + c.kind;
        // The "target" knob sets the part that detection reports, and so the memory limits that
        // apply.
        usb_->set("target", c.part);
        const std::string hex = Hex("field.hex", {std::string(";BURNTIME ") + c.range + " BINARY" +
                                                  c.kind + " NEXT=\"1\""});
        ui_.ClearHistory();
        icd::TBurnJob job;
        EXPECT_EQ(icd::BurnSerialValue(hex, nullptr, job), c.outside.empty()) << what;
        EXPECT_EQ(ui_.HistoryText(), c.outside.empty()
                                         ? std::string()
                                         : "ICD Error: The ID code location " + c.outside + ": " +
                                               hex + " was refused before programming\n")
            << what;
        // Each accepted field is taken back before the next row.
        icd::DropBurn(job);
    }
}

TEST_F(TargetLoadSup, WhatNeedsNoChipIsJudgedBeforeTheDriverIsAsked) {
    // The part the header names stands for the chip not yet found.
    const std::string outside =
        "The ID code location 0x21FF-0x2200 lies outside the PIC16F877A's "
        "data EEPROM (0x0000-0x00FF)";
    // A record at 0x4100 is outside a PIC16F877A and is refused whether the file ends in .hex or
    // .obj. For PIC99X1, a part the database does not know, the same record is accepted.
    struct Case {
        const char* what;
        std::vector<std::string> header;
        std::string body;
        bool canPrompt;
        std::string error;  // after the file's name; empty: accepted
        const char* name;
    } cases[] = {
        {"a whole file",
         {";PIC16F877A", ";BURNTIME 0x21FE,0x21FF BINARY EEPROM NEXT=\"1\""},
         "",
         false,
         "",
         "pre.hex"},
        {"a record outside the part it names",
         {";PIC16F877A"},
         qeltest::HexRecord(0, 0x4100, {1, 0}) + ":00000001FF\r\n",
         false,
         " holds data at 0x4100, outside the memories of the PIC16F877A",
         "pre.hex"},
        {"the same in an .obj file",
         {";PIC16F877A"},
         qeltest::HexRecord(0, 0x4100, {1, 0}) + ":00000001FF\r\n",
         false,
         " holds data at 0x4100, outside the memories of the PIC16F877A",
         "pre.obj"},
        {"a burn field outside the part it names",
         {";PIC16F877A", ";BURNTIME 0x21FF,0x2200 BINARY EEPROM NEXT=\"1\""},
         "",
         false,
         outside,
         "pre.hex"},
        {"a burn line that cannot be read",
         {";BURNTIME 0x2100 BINARY NEXT=\"1\""},
         "",
         false,
         " is not valid",
         "pre.hex"},
        {"a counter that cannot move on",
         {";BURNTIME 0x10,0x11 BINARY NEXT=\"-x3\""},
         "",
         false,
         " was refused before programming: the NEXT counter",
         "pre.hex"},
        {"a value only a user can give, and nobody there",
         {";BURNTIME 0x10,0x11 BINARY NEXT=\"1\" PROMPT=\"Serial\""},
         "",
         false,
         " needs an answer from the user",
         "pre.hex"},
        {"a value a user can give",
         {";BURNTIME 0x10,0x11 BINARY NEXT=\"1\" PROMPT=\"Serial\""},
         "",
         true,
         "",
         "pre.hex"},
        {"a part the database does not know",
         {";PIC99X1"},
         qeltest::HexRecord(0, 0x4100, {1, 0}) + ":00000001FF\r\n",
         false,
         "",
         "pre.hex"},
    };
    for (const auto& c : cases) {
        std::string hex = Hex(c.name, c.header);
        // A row with its own body rewrites the file: the empty notice and the header again, then
        // the body in place of the fixture's program.
        if (!c.body.empty()) {
            std::string text = ";$\r\n\r\n";
            for (const auto& l : c.header) text += l + "\r\n";
            qeltest::WriteText(hex, text + c.body);
        }
        // Clearing the record before each row lets the last check prove that nothing reached the
        // driver.
        usb_->reset();
        ui_.ClearHistory();
        // canPrompt decides whether a PROMPT line can be answered later, so the same line fails
        // with false and passes with true.
        EXPECT_EQ(icd::CheckFileBeforeConnecting(hex, c.canPrompt), c.error.empty()) << c.what;
        if (c.error.empty())
            EXPECT_EQ(ui_.HistoryText(), "") << c.what;
        else
            EXPECT_NE(ui_.HistoryText().find(c.error), std::string::npos)
                << c.what << ": " << ui_.HistoryText();
        EXPECT_EQ(usb_->calls(), std::string()) << c.what << ": the driver was asked";
    }
}

// Rows vary the port name, revision, program mode and supply. On an Umbo40 port, also when written
// in lower case with a suffix, revisions 0x42 and 0x02 bring the bulk-erase box, while 0x23 and
// warnings off bring none. A plain Umbo port warns only in mode 0 at 3.3 V, not at 4.0 V, and mode
// 0 adds the box that calls the mode fast. A No to any box returns false.
TEST_F(TargetLoadSup, DownloadWarningsByModeRevisionAndSupply) {
    struct Case {
        const char* what;
        bool warn;
        const char* port;
        const char* revision;
        uint8_t mode;
        const char* vdd;
        std::vector<int> answers;
        bool result;
        std::vector<std::string> first;  // the second line of each box asked
    } cases[] = {
        {"warnings off", false, "ZUV Umbo40", "0x01", 0, "3.3", {}, true, {}},
        {"new Umbo40, normal mode", true, "ZUV Umbo40", "0x23", 1, "3.3", {}, true, {}},
        {"old Umbo40, declined",
         true,
         "zuv umbo40 1",
         "0x42",
         1,
         "5",
         {qrNo},
         false,
         {"Code protect fuses can only be erased using bulk erase command."}},
        {"old Umbo40, normal mode",
         true,
         "ZUV Umbo40",
         "0x02",
         1,
         "5",
         {qrYes},
         true,
         {"Code protect fuses can only be erased using bulk erase command."}},
        {"old Umbo40, fast mode",
         true,
         "ZUV Umbo40",
         "0x02",
         0,
         "5",
         {qrYes, qrNo},
         false,
         {"Code protect fuses can only be erased using bulk erase command.",
          "The current program mode is set to fast."}},
        {"fast mode at 5 V", true, "ZUV Umbo", "0x02", 0, "4.0", {}, true, {}},
        {"fast mode at 3.3 V, declined",
         true,
         "ZUV Umbo",
         "0x02",
         0,
         "3.3",
         {qrNo},
         false,
         {"Code protect fuses can only be erased at using bulk erase command."}},
        {"fast mode at 3.3 V",
         true,
         "ZUV Umbo",
         "0x02",
         0,
         "3.3",
         {qrYes, qrYes},
         true,
         {"Code protect fuses can only be erased at using bulk erase command.",
          "The current program mode is set to fast."}},
    };
    for (const auto& c : cases) {
        ui_.ClearHistory();
        // Answers are queued in the order the boxes ask.
        for (int a : c.answers) ui_.Answer(a);
        icd::TargetState().SetLowVoltageWarning(c.warn);
        icd::TargetState().SetProgramMode(c.mode);
        usb_->set("revision", c.revision);
        usb_->set("vdd", c.vdd);
        EXPECT_EQ(icd::CheckDownloadWarnings(c.port), c.result) << c.what;
        ASSERT_EQ(ui_.History().size(), c.first.size()) << c.what << "\n" << ui_.HistoryText();
        for (size_t i = 0; i < c.first.size(); ++i) {
            const std::string& t = ui_.History()[i].text;
            // Each box opens with a **WARNING** line; only the start of its second line is
            // compared.
            EXPECT_EQ(t.substr(0, t.find('\n')), "**WARNING**") << c.what;
            EXPECT_EQ(t.substr(t.find('\n') + 1, c.first[i].size()), c.first[i]) << c.what;
            EXPECT_EQ(ui_.History()[i].caption, "ICD Warning") << c.what;
        }
    }
    // The last box says the voltage it read.
    EXPECT_NE(ui_.History().back().text.find("The current voltage level is: 3.30\n"),
              std::string::npos);

    ui_.ClearHistory();
    // A failing supply read returns false with one ICD Error box.
    usb_->fail("DBG_READ_VDD", "No target power");
    EXPECT_FALSE(icd::CheckDownloadWarnings("ZUV Umbo"));
    EXPECT_EQ(Captions(), "ICD Error|");
}

// The first DBG_SET_ERASE_MODE fails, and a second is sent with adjusted modes; each record line
// is the erase mode, then the program mode. Erase mode 2 falls back to 0 with program mode 0;
// otherwise the program mode flips between 0 and 1. The adjusted modes are kept when the retry
// succeeds; when it fails too, the modes stay as they were and one error box is shown.
TEST_F(TargetLoadSup, EraseModeIsRetriedOnceWithAdjustedModes) {
    struct Case {
        uint8_t program, erase;
        bool secondFails;
        const char* calls;
        uint8_t programAfter, eraseAfter;
    } cases[] = {
        {0, 2, false, "2 0\n0 0\n", 0, 0}, {1, 2, false, "2 1\n0 0\n", 0, 0},
        {1, 1, false, "1 1\n1 0\n", 0, 1}, {0, 0, false, "0 0\n0 1\n", 1, 0},
        {0, 1, true, "1 0\n1 1\n", 0, 1},
    };
    for (const auto& c : cases) {
        usb_->reset();
        ui_.ClearHistory();
        icd::TargetState().SetProgramMode(c.program);
        icd::TargetState().SetEraseMode(c.erase);
        // fail makes both calls fail, and failOnce only the first.
        if (c.secondFails)
            usb_->fail("DBG_SET_ERASE_MODE", "This program mode is not supported for this chip");
        else
            usb_->failOnce("DBG_SET_ERASE_MODE", "refused");
        icd::ApplyEraseMode();
        EXPECT_EQ(usb_->CallsOf("DBG_SET_ERASE_MODE"), c.calls);
        EXPECT_EQ(icd::TargetState().ProgramMode(), c.programAfter);
        EXPECT_EQ(icd::TargetState().EraseMode(), c.eraseAfter);
        EXPECT_EQ(Captions(), c.secondFails ? "ICD Error|" : "");
    }
    usb_->reset();
    icd::ApplyEraseRule("MCP250XX");
    EXPECT_EQ(usb_->CallsOf("DBG_SET_ERASE_MODE"), "") << "the rule sets the modes itself";
    EXPECT_EQ(icd::TargetState().ProgramMode(), icd::pmProgramOnly);
    EXPECT_EQ(icd::TargetState().EraseMode(), icd::deNoErase);
    // A part with no special rule reaches the driver with erase mode 2 and program mode 0.
    icd::ApplyEraseRule("PIC16F877A");
    EXPECT_EQ(usb_->CallsOf("DBG_SET_ERASE_MODE"), "2 0\n");
}
