/*
 * Tests the fuse frame model against the two fixture devices. BuildControls turns a device
 * record's fuse entries, captioned from the fixture's fuses.txt, into check boxes and drop-down
 * lists. SelectDefaults, SelectFuse, Click and Choose set the choices, and FuseList and
 * ConfigWords read them back, while OnConfigChange hears each change. Each test builds the frame
 * before it selects anything. The free functions DefaultConfigWord, ConfigWordCount and FindFuse
 * are checked on the same records.
 */
#include "ide/wizards/fuseselection_model.h"

#include <gtest/gtest.h>

#include "ide/wizards/wizfiles.h"
#include "tests/ide/wizards/fusefixture.h"

using fuseselection::TFuseControl;
using fuseselection::TOtherFusesFrameModel;
using TKind = TFuseControl::TKind;
using Strings = std::vector<std::string>;

namespace {

// Every test gets a new fixture, with a database and fuses.txt in a folder of its own, and an
// empty frame.
class FuseFrame : public ::testing::Test {
 protected:
    // This is declared before frame, so the device database is set up before the frame exists and
    // is reset only after the frame is gone.
    wizardtest::TFuseFixture fx;
    TOtherFusesFrameModel frame;
};

// One control cut down to the three things the tests compare.
struct TShown {
    TKind kind;
    int top;
    std::string caption;  // check box, or the items joined by "|"
};

// A drop-down's items are joined into its caption, so one string compare checks the whole list;
// the items Low power and Crystal give "Low power|Crystal".
std::vector<TShown> Shown(const TOtherFusesFrameModel& frame) {
    std::vector<TShown> shown;
    for (const auto& c : frame.Controls()) {
        std::string caption = c.Caption;
        if (c.Kind == TKind::DropDown) {
            caption.clear();
            for (const auto& item : c.Items) caption += (caption.empty() ? "" : "|") + item;
        }
        shown.push_back({c.Kind, c.Top, caption});
    }
    return shown;
}

// The size assert stops the test before any index past the end, and each failure names its
// control.
void ExpectShown(const TOtherFusesFrameModel& frame, const std::vector<TShown>& want) {
    const auto shown = Shown(frame);
    ASSERT_EQ(shown.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(shown[i].kind, want[i].kind) << "control " << i;
        EXPECT_EQ(shown[i].top, want[i].top) << "control " << i;
        EXPECT_EQ(shown[i].caption, want[i].caption) << "control " << i;
    }
}

}  // namespace

TEST_F(FuseFrame, SettingsBecomeCheckBoxesAndListsCaptionedFromFusesTxt) {
    frame.BuildControls(fx.pic16Record, fx.names);
    // No WDT/NOWDT: the wizard sets them on another page. RESERVED has no
    // fuses.txt line and shows its name.
    ExpectShown(frame, {{TKind::DropDown, 22, "Low power|Crystal|High speed|Resistor"},
                        {TKind::CheckBox, 50, "Power up timer"},
                        {TKind::CheckBox, 70, "RESERVED"},
                        {TKind::CheckBox, 90, "Debug mode"},
                        {TKind::CheckBox, 110, "Data protected"},
                        {TKind::CheckBox, 130, "Brown out reset"},
                        {TKind::CheckBox, 150, "Code protected"},
                        {TKind::DropDown, 172, "Reset at 4.0 V|Reset at 2.1 V"}});
    // A list takes one slot per item. A box takes two, its keyword and then the NO keyword, or ""
    // for a lone keyword such as RESERVED or BROWNOUT. Here that comes to 4 plus 7 times 2, which
    // is 18.
    EXPECT_EQ(frame.Names, (Strings{"LP", "XT", "HS", "RC", "PUT", "NOPUT", "RESERVED", "", "DEBUG",
                                    "NODEBUG", "CPD", "NOCPD", "BROWNOUT", "", "PROTECT",
                                    "NOPROTECT", "BORV40", "BORV21"}));
    EXPECT_EQ(frame.Controls()[0].ItemIndex, 0);
    EXPECT_EQ(frame.Controls()[0].Width, 250);
    EXPECT_EQ(frame.Controls()[1].Width, 300);
    EXPECT_EQ(frame.Controls()[1].Left, 10);

    // With ShowAll, WDT/NOWDT adds a box at index 1. That makes nine controls and shifts PUT to
    // slots 6 and 7 of Names.
    frame.ShowAll = true;
    frame.BuildControls(fx.pic16Record, fx.names);
    ASSERT_EQ(frame.Controls().size(), 9u);
    EXPECT_EQ(frame.Controls()[1].Caption, "Watch dog") << "the box shows the keyword without NO";
    EXPECT_EQ(frame.Names[4], "WDT");
    EXPECT_EQ(frame.Names[5], "NOWDT");
}

// The defaults follow the erased word, where every bit is 1: RC (value 3 in mask 3), NOPUT (bit 3
// set) and BORV21 (bit 10 set). WDT has no control unless ShowAll is set, so SelectFuse gives
// false for it.
TEST_F(FuseFrame, DefaultsAreTheErasedStateAndTheListGivesTheChosenKeywords) {
    frame.BuildControls(fx.pic16Record, fx.names);
    frame.SelectDefaults(fx.pic16Record, fx.names);
    EXPECT_EQ(frame.FuseList(true), "RC, NOPUT, NODEBUG, NOCPD, BROWNOUT, NOPROTECT, BORV21");
    EXPECT_EQ(frame.FuseList(false), "RC, BROWNOUT, BORV21")
        << "unchecked boxes give nothing, a lone keyword's box never";
    EXPECT_TRUE(frame.SelectFuse("PUT"));
    EXPECT_TRUE(frame.SelectFuse("BORV40"));
    EXPECT_FALSE(frame.SelectFuse("WDT"));
    EXPECT_EQ(frame.FuseList(false), "RC, PUT, BROWNOUT, BORV40");

    // PIC18: the words are the configuration bytes; XINST stays off.
    frame.BuildControls(fx.pic18Record, fx.names);
    frame.SelectDefaults(fx.pic18Record, fx.names);
    EXPECT_EQ(frame.FuseList(true), "XT, NOPUT, NOXINST, NODEBUG, NOPROTECT");
    EXPECT_EQ(frame.Controls()[2].Caption, "Extended instructions");
}

// The worked value starts from 0x3FFF. Clearing RESERVED's mask 0x1800 gives 0x27FF, and OR-ing in
// its value 0x1000 gives 0x37FF, even though DEBUG's entry after it also covers bit 11.
TEST_F(FuseFrame, ReservedBitsHoldInTheDefaultWordWhereverTheEntryStands) {
    // The RESERVED entry comes before DEBUG, whose mask covers one of its
    // bits; the word still has the reserved value there.
    EXPECT_EQ(fuseselection::DefaultConfigWord(1, fx.pic16Record, fx.names), 0x37FF);
    EXPECT_EQ(fuseselection::DefaultConfigWord(2, fx.pic16Record, fx.names), 0x3FFF);
    EXPECT_EQ(fuseselection::ConfigWordCount(fx.pic16Record, fx.names), 1);
    EXPECT_EQ(fuseselection::ConfigWordCount(fx.pic18Record, fx.names), 5);
    const uint16_t bytes18[] = {0x0F00, 0x0101, 0x0000, 0x00C0, 0x000F};
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(fuseselection::DefaultConfigWord(n, fx.pic18Record, fx.names), bytes18[n - 1])
            << "PIC18 byte " << n;
    const auto found = fuseselection::FindFuse("BORV21", fx.pic16Record, fx.names);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.mask, 0x0400);
    EXPECT_EQ(found.value, 0x0400);
    EXPECT_EQ(found.configWord, 2);
    EXPECT_FALSE(fuseselection::FindFuse("NONE", fx.pic16Record, fx.names).found);
}

TEST_F(FuseFrame, ConfigWordsFollowEachChange) {
    std::vector<TOtherFusesFrameModel::TConfigWords> reported;
    frame.BuildControls(fx.pic16Record, fx.names);
    frame.SelectDefaults(fx.pic16Record, fx.names);
    frame.OnConfigChange = [&](const auto& words) { reported.push_back(words); };
    frame.Click(1, true);  // PUT
    ASSERT_EQ(reported.size(), 1u);
    // 0x37FF with NODEBUG's bit 11 set is 0x3FFF. Clearing PUT's bit 3 then gives 0x3FF7.
    EXPECT_EQ(reported[0][0], 0x3FF7) << "RESERVED's bit 11 comes back with NODEBUG";
    EXPECT_EQ(reported[0][1], 0x0400) << "word 2 only takes the chosen fuse's bits";
    frame.SelectFuse("DEBUG");
    ASSERT_EQ(reported.size(), 2u) << "a check box that changes reports as a click does";
    // DEBUG clears bit 11 again: 0x3FF7 becomes 0x37F7.
    EXPECT_EQ(reported[1][0], 0x37F7);
    frame.Choose(0, 1);  // XT
    // XT puts value 1 into the oscillator mask 0x0003, so 0x37F4 becomes 0x37F5.
    EXPECT_EQ(frame.ConfigWords[0], 0x37F5);

    reported.clear();
    frame.BuildControls(fx.pic18Record, fx.names);
    frame.SelectDefaults(fx.pic18Record, fx.names);
    frame.Click(1, true);  // PUT
    ASSERT_FALSE(reported.empty());
    // Byte 2's default of 0x0101 loses PUT's bit 0 and becomes 0x0100. Byte 4's default of 0x00C0
    // drops XINST's bit 0x40 because NOXINST is selected.
    const TOtherFusesFrameModel::TConfigWords want = {0x0000, 0x0100, 0x0000, 0x0080, 0x000F};
    EXPECT_EQ(reported.back(), want);
}

TEST_F(FuseFrame, AListItemXinstGivesNoxinstAndOtherFamiliesOfferNothing) {
    pc_chipr::TDeviceRecord rec;
    rec.SetFamily(pc_chipr::TDeviceFamily::Pic18);
    // The length is given so the embedded NULs stay in the string. The names are NUL-separated and
    // numbered from 1, and fuse i has value (i-1)*0x40.
    const std::string names("XINST\0NOXINST\0XINSTX\0", 21);
    for (int i = 1; i <= 3; ++i) {
        rec.SetFuse(i, 0x00C0, static_cast<uint16_t>(i * 0x40 - 0x40), static_cast<uint16_t>(i));
        rec.SetFuseConfigWord(i, 4);
    }
    frame.BuildControls(rec, names, {"XINST Extended", "NOXINST Legacy"});
    ASSERT_EQ(frame.Controls().size(), 1u);
    EXPECT_EQ(frame.Controls()[0].Items, (Strings{"Extended", "Legacy", "XINSTX"}));
    // NOXINST moves ahead of XINST, and its caption moves with it. XINSTX has no caption line, so
    // it shows its name.
    EXPECT_EQ(frame.Names, (Strings{"NOXINST", "XINST", "XINSTX"}));
    EXPECT_EQ(frame.FuseList(true), "NOXINST");

    rec.SetFamily(pc_chipr::TDeviceFamily::Pic24Bit);
    frame.BuildControls(rec, names, {});
    EXPECT_TRUE(frame.Controls().empty());
    EXPECT_TRUE(frame.Names.empty());
    EXPECT_EQ(frame.FuseList(true), "");
}

TEST_F(FuseFrame, AMissingFusesTxtFailsTheBuildAndLeavesTheFrame) {
    frame.BuildControls(fx.pic16Record, fx.names);
    std::filesystem::remove(fx.folder.Path() / "fuses.txt");
    // The missing file makes the build throw, and the frame keeps its eight PIC16 controls and its
    // device.
    EXPECT_THROW(frame.BuildControls(fx.pic18Record, fx.names), wizards::EWizardFileError);
    EXPECT_EQ(frame.Controls().size(), 8u);
    EXPECT_EQ(frame.Device.Name(), "PIC16TEST");
}
