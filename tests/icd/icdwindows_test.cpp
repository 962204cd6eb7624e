// icd's windows made for a run: none without a display (the warning stops,
// the prompt cannot be answered, the notice is not shown, the firmware
// update goes by the preference alone), and with one the download road's
// windows, a verification report opening its window.
#include "icd/icdwindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>

#include "platform/inifile.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icduitest.h"
#include "tests/support/icdtest.h"
#include "widgets/verifydisplay.h"

namespace {

class IcdWindows : public icdtest::TStubBase {
 protected:
    std::string BurnFile() {
        const auto file = File("burn.hex");
        qeltest::WriteText(file,
                           ";$\r\n\r\n;BURNTIME 0x100,0x100 BINARY NEXT=\"1\" PROMPT=\"ID\"\r\n" +
                               qeltest::ReadText(icdtest::Pic16Fixture("f877a.hex")));
        return file.string();
    }
};

}  // namespace

TEST_F(IcdWindows, WithoutADisplayNothingWaitsForAnAnswer) {
    icd::TIcdWindows windows(false);
    const icd::TProgramViews views = windows.Views();
    EXPECT_EQ(views.BurnPrompt, nullptr);
    EXPECT_EQ(views.Progress, nullptr);
    EXPECT_EQ(views.Verification, nullptr);
    EXPECT_EQ(views.FirmwareSelection, nullptr);
    EXPECT_EQ(views.IcdSelection, nullptr);
    EXPECT_FALSE(windows.ShowSplitFirmwareNotice());
    icd::TargetState().SetShowWarnings(true);
    EXPECT_TRUE(icd::ShowDriverWarning("Fuse", "ICD Warning")) << "a warning nobody sees stops";

    icd::TControlWndModel model;
    model.Connection.IcdKind = icd::ikOwn;
    model.Views = views;
    EXPECT_FALSE(model.ProgramTarget(BurnFile())) << "the ID prompt cannot be answered";
    EXPECT_EQ(usb_->CallsOf("DBG_MODIFY_ROM") + usb_->CallsOf("DBG_DOWNLOAD_TO_TARGET"), "");

    // The firmware update decides by the preference alone, or not at all.
    platform::TIniFile(File("zorvu/qel.ini")).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
    const std::string image = File("zorvu/umbo.hex").string();
    icdtest::WriteFirmware(image, {"FIRMWARE_TYPES=0x23", "TARGET_TYPES=1"});
    icd::TCntdlgModel dialog;
    dialog.FormCreate();
    model.ConnectionDialog = &dialog;
    model.UpdateFirmwareClick();
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), "") << "nobody can choose";
    icd::TargetState().SetFirmwareSource(icd::fsOwn);
    ui_.Answer(platform::ui::qrYes);  // the notice
    ui_.Answer(platform::ui::qrYes);  // the update
    model.UpdateFirmwareClick();
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), image + " present\n")
        << "the latest version by the preference" << ui_.HistoryText();
    EXPECT_FALSE(model.Busy());
}

TEST_F(IcdWindows, AVerificationReportOpensItsWindowAndTheDownloadFails) {
    icdtest::TApp app;
    icd::TIcdWindows windows(true);
    icd::TControlWndModel model;
    model.Connection.IcdKind = icd::ikOwn;
    model.Views = windows.Views();
    ASSERT_NE(model.Views.BurnPrompt, nullptr);
    ASSERT_NE(model.Views.Progress, nullptr);
    auto* results = dynamic_cast<icd::TVerificationDisplay*>(model.Views.Verification);
    ASSERT_NE(results, nullptr);

    usb_->set("report", "0010\t3055\t3066\t\r\n\r\n\r\n");
    int rows = -1;
    icdtest::WhenShown(results, [&] {
        rows = results->findChild<QTableWidget*>("proglist")->rowCount();
        results->accept();
    });
    icdtest::Deadline(results, "verification window");
    EXPECT_FALSE(model.ProgramTarget(icdtest::Pic16Fixture("f877a.hex")));
    EXPECT_EQ(rows, 1) << "the window showed the report";
    EXPECT_FALSE(model.Busy());
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}
