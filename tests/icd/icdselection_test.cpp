// "ICD Selection" offscreen, its real controls pressed: an ICD that cannot
// tell its revision makes the firmware update ask for the unit, Continue
// wants one, and the unit's revision picks the images offered.
#include "icd/icdselection.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>

#include "icd/controlwnd_model.h"
#include "icd/firmwareselectionwnd.h"
#include "icd/icdwindows.h"
#include "platform/inifile.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/support/icdtest.h"

namespace fs = std::filesystem;

namespace {

class IcdSelectionWindow : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        platform::TIniFile(File("zorvu/qel.ini")).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
        for (const char* types : {"0x63", "0x60"})
            icdtest::WriteFirmware(File(std::string("zorvu/umbo") + (types + 2) + ".hex"),
                                   {"FIRMWARE_MAJOR=0x02", "FIRMWARE_MINOR=0x08",
                                    std::string("FIRMWARE_TYPES=") + types, "TARGET_TYPES=1"});
        dialog_.FormCreate();
        model_.ConnectionDialog = &dialog_;
        model_.Views = windows_.Views();
        usb_->reset();
        usb_->set("revision", "0xC5");
        ui_.ClearHistory();
    }

    icdtest::TApp app_;
    icd::TIcdWindows windows_{true};
    icd::TCntdlgModel dialog_;
    icd::TControlWndModel model_;
};

}  // namespace

TEST_F(IcdSelectionWindow, AnUnknownRevisionAsksForTheUnit) {
    auto* units = dynamic_cast<icd::Ticdselection*>(model_.Views.IcdSelection);
    auto* firmware = dynamic_cast<icd::Tfirmwareselectionwnd*>(model_.Views.FirmwareSelection);
    ASSERT_NE(units, nullptr);
    ASSERT_NE(firmware, nullptr);
    bool refused = false;
    icdtest::WhenShown(
        units,
        [&] {
            icdtest::Picture(*units, "icdselection");
            auto* goOn = units->findChild<QPushButton*>("Button1");
            ASSERT_NE(goOn, nullptr);
            goOn->click();
            refused = units->isVisible();
            auto* item = units->findChild<QRadioButton*>("RadioGroup1Item7");
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(), "Umbo40 Rev 3(New 2.xx firmware)");
            item->click();
            goOn->click();
        },
        "ICD Selection");
    icdtest::Deadline(units, "ICD Selection");
    std::vector<std::string> offered;
    icdtest::WhenShown(
        firmware,
        [&] {
            offered = firmware->Files();
            firmware->reject();
        },
        "Update Firmware");
    icdtest::Deadline(firmware, "Update Firmware");

    model_.UpdateFirmwareClick();
    EXPECT_TRUE(refused) << "Continue without a unit keeps the window";
    EXPECT_EQ(ui_.HistoryText(), "ICD: Either select an ICD type or click Cancel\n");
    EXPECT_EQ(offered, std::vector<std::string>{File("zorvu/umbo63.hex").string()})
        << "the images for revision 0x63";
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), "");
    EXPECT_FALSE(model_.Busy());
    EXPECT_TRUE(model_.Enabled(icd::ctUpdateFirmware));
}
