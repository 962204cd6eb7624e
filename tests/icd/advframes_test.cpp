// The advanced window's frames and "Write One Word" offscreen, their real
// buttons pressed, against the USB driver library on the simulated ICD:
// the MCLR levels in the ICD's transcript, the device ID, Read Vdd, the
// erases, blank checks and verifies with the results window, the verify
// dialog's title, the word written in both program modes; and the
// "Configuration Fuses" window. Pictures go to screenshots/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <algorithm>

#include "icd/configfuses.h"
#include "icd/writeone.h"
#include "tests/icd/advframestest.h"
#include "tests/support/icdtest.h"
#include "tests/support/textfit.h"

namespace {

using TFrames = icdtest::TFramesOnTheSimulatedIcd;

bool Has(const std::vector<uint8_t>& codes, uint8_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

std::string Codes(const std::vector<uint8_t>& codes) {
    std::string text;
    for (uint8_t c : codes) text += std::to_string(c) + " ";
    return text;
}

// Commands of the ICD: programming voltage on and off, reset held and
// released.
constexpr uint8_t kVppOn = 0x40, kVppOff = 0x47, kHoldReset = 0x50, kReleaseReset = 0x51;

TEST_F(TFrames, TheMclrLevelsReachTheIcdAndTheDeviceIdAndVddAreRead) {
    ShowFrame("pic16frame");
    icdtest::Picture(*form_, "pic16frame");

    int mark = TranscriptSize();
    Press("vpp");
    ASSERT_EQ(Result(), "There should now be Vpp on MCLR.") << ui_.HistoryText();
    auto codes = CommandsSince(mark);
    EXPECT_TRUE(Has(codes, kVppOn)) << Codes(codes);
    EXPECT_FALSE(Has(codes, kVppOff) || Has(codes, kReleaseReset)) << Codes(codes);
    EXPECT_FALSE(icd::TargetState().Running());

    // Vdd: the voltage selected and the reset released; the part runs.
    mark = TranscriptSize();
    Press("vdd");
    ASSERT_EQ(Result(), "There should now be Vdd on MCLR.") << ui_.HistoryText();
    codes = CommandsSince(mark);
    EXPECT_TRUE(Has(codes, kVppOn)) << Codes(codes);
    EXPECT_EQ(codes.back(), kReleaseReset) << Codes(codes);
    EXPECT_TRUE(icd::TargetState().Running());

    mark = TranscriptSize();
    Press("vss");
    ASSERT_EQ(Result(), "There should now be Vss on MCLR.") << ui_.HistoryText();
    codes = CommandsSince(mark);
    EXPECT_TRUE(Has(codes, kHoldReset)) << Codes(codes);
    EXPECT_FALSE(Has(codes, kReleaseReset)) << Codes(codes);
    EXPECT_FALSE(icd::TargetState().Running());

    ui_.ClearHistory();
    Press("singleshot");
    EXPECT_EQ(ui_.HistoryText(), "ICD: Device ID: 0E23\n") << "the PIC16F877A's";
    EXPECT_EQ(Result(), "Device ID: 0E23");

    // The simulated ICD is a later revision: it reads the supply.
    ui_.ClearHistory();
    Press("readvdd");
    EXPECT_EQ(ui_.HistoryText(), "ICD: Target Vdd = 5.00\n");
    EXPECT_EQ(Result(), "Target Vdd = 5.00");

    // The PIC18 frame asks for the PIC18 ID, which a 14-bit part does not answer.
    ShowFrame("pic18frame");
    EXPECT_EQ(form_->Frame()->objectName(), "pic18");
    ui_.ClearHistory();
    Press("singleshot");
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].text.rfind("Device ID: ", 0), 0u);
    EXPECT_NE(ui_.History()[0].text, "Device ID: 0E23");
}

TEST_F(TFrames, ErasesBlankChecksAndVerifiesOpenTheResultsOnTheTabWithRows) {
    // The chip holds the file.
    const std::string hex = icdtest::Pic16Fixture("f877a.hex");
    icdtest::AnswerFileDialog(hex);
    Child(form_.get(), "fromfile")->click();
    ASSERT_EQ(Result(), hex + " was written to the target device") << ui_.HistoryText();

    ShowFrame("eraseverifyframe");
    icdtest::Picture(*form_, "delframe");
    auto* tabs = results_->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // Each results window shown: its current tab, then closed.
    std::vector<std::string> shownTabs;
    auto expectResults = [&] {
        icdtest::WhenShown(results_.get(), [&] {
            shownTabs.push_back(tabs->currentWidget()->objectName().toStdString());
            icdtest::Picture(*results_, "verifydisplay_frames");
            results_->accept();
        });
        icdtest::Deadline(results_.get(), "verification results");
    };

    // The data EEPROM erased: the file's program still verifies, its data
    // not, so the window opens on the data tab.
    Press("dataerase");
    EXPECT_EQ(Result(), "Data EEPROM erased");
    expectResults();
    icdtest::AnswerFileDialog(hex);
    Press("verifyfile");
    EXPECT_EQ(Result(), "There were verification errors") << ui_.HistoryText();
    ASSERT_EQ(shownTabs.size(), 1u);
    EXPECT_EQ(results_->Report().ActiveSheet(), icd::vsData);
    EXPECT_TRUE(results_->Report().ProgramRows.empty());
    EXPECT_FALSE(results_->Report().DataRows.empty());

    // The program is there: its blank check opens on the program tab.
    expectResults();
    Press("progblank");
    EXPECT_EQ(Result(), "There were verification errors") << ui_.HistoryText();
    ASSERT_EQ(shownTabs.size(), 2u);
    EXPECT_EQ(results_->Report().ActiveSheet(), icd::vsProgram);
    EXPECT_NE(shownTabs[1], shownTabs[0]) << "the program tab, not the data tab";

    Press("chiperase");
    EXPECT_EQ(Result(), "Chip erase complete");
    for (const char* check : {"chipblank", "progblank", "datablank"}) {
        Press(check);
        EXPECT_EQ(Result(), "Verification 100% complete") << check;
    }
    Press("progerase");
    EXPECT_EQ(Result(), "Program Memory Erased");
    EXPECT_EQ(shownTabs.size(), 2u) << "a blank chip shows no results";
    EXPECT_FALSE(form_->Busy());
}

TEST_F(TFrames, ACancelledVerifyKeepsTheOpenDialogsTitleAndVerifiesNothing) {
    ShowFrame("eraseverifyframe");
    Press("chiperase");
    auto* dialog = form_->findChild<QFileDialog*>("OpenDialog1");
    ASSERT_NE(dialog, nullptr);
    const QString title = dialog->windowTitle();
    EXPECT_EQ(title, "Download To Target");
    QString shownTitle;
    icdtest::WhenShown(dialog, [&] {
        shownTitle = dialog->windowTitle();
        dialog->reject();
    });
    Press("verifyfile");
    EXPECT_EQ(shownTitle, "Verify Hex file");
    EXPECT_EQ(dialog->windowTitle(), title);
    EXPECT_EQ(Result(), "Chip erase complete") << "nothing was verified";
    EXPECT_FALSE(form_->Busy());
}

TEST_F(TFrames, WriteOneWordWritesAndReadsBackInBothModes) {
    auto* write = dynamic_cast<icd::TWriteOne*>(form_->findChild<QDialog*>("WriteOne"));
    ASSERT_NE(write, nullptr);
    // It is never narrower than its title, the program's name after it.
    EXPECT_GE(write->minimumSizeHint().width(),
              qeltest::TitleRoom(QString("Write One Word \u2014 ") + icdtest::TApp::kDisplayName));
    auto* address = Child<QLineEdit>(write, "addressbox");
    auto* value = Child<QLineEdit>(write, "valuebox");
    auto writeWord = [&](const char* a, const char* v) {
        address->setText(a);
        value->setText(v);
        ui_.ClearHistory();
        Child(write, "Button1")->click();
        EXPECT_TRUE(Child(write, "Button1")->isEnabled());
        EXPECT_FALSE(form_->Busy());
    };

    // "One Word" shows the window modally.
    icdtest::WhenShown(write, [&] {
        EXPECT_EQ(write->focusWidget(), address);
        icdtest::Picture(*write, "writeone");
        write->reject();
    });
    icdtest::Deadline(write, "Write One Word");
    Child(form_.get(), "oneword")->click();

    // Normal mode writes without reading first (the driver of a PIC16F877A
    // refuses the mode itself, so it is set here alone): a programmed
    // location is not questioned.
    icd::TargetState().SetProgramMode(icd::pmEraseProgram);
    writeWord("0100", "1234");
    EXPECT_EQ(ui_.HistoryText(), "");
    EXPECT_EQ(Result(), "1234 was written to address 0100");
    writeWord("100", "1230");
    EXPECT_EQ(ui_.HistoryText(), "");
    EXPECT_EQ(Result(), "1230 was written to address 0100");

    icd::TargetState().SetProgramMode(icd::pmProgramOnly);
    writeWord("0101", "2222");
    EXPECT_EQ(ui_.HistoryText(), "") << "a blank location is not questioned";
    EXPECT_EQ(Result(), "2222 was written to address 0101");

    // Programmed already: asked first; No writes nothing.
    ui_.Answer(platform::ui::qrNo);
    writeWord("0101", "3333");
    EXPECT_EQ(ui_.HistoryText(), std::string("ICD Warning: ") + icd::kNotBlankQuestion + "\n");
    EXPECT_EQ(Result(), "2222 was written to address 0101") << "nothing changed";

    // Yes writes over it: without an erase the word read back differs.
    ui_.Answer(platform::ui::qrYes);
    writeWord("0101", "3333");
    ASSERT_EQ(ui_.History().size(), 2u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[1].caption, "ICD Error");
    EXPECT_NE(Result(), "3333 was written to address 0101");
    EXPECT_EQ(Result().substr(4), " was written to address 0101") << Result();
    EXPECT_EQ(ui_.History()[1].text, Result());

    // A text that is no hex number of up to 6 digits writes nothing.
    for (const char* bad : {"1234567", "12G4"}) {
        writeWord(bad, "0000");
        ASSERT_EQ(ui_.History().size(), 1u) << bad;
        EXPECT_EQ(ui_.History()[0].text.rfind("Invalid hex conversion", 0), 0u) << bad;
        EXPECT_EQ(ui_.History()[0].kind, platform::ui::TBoxKind::Error);
        EXPECT_NE(Result().find("0101"), std::string::npos) << "the status stays";
    }
}

class Pic18WriteOne : public TFrames {
    qeltest::ScopedEnv pic18_{"QEL_SIMICD_TARGET", "PIC18F452"};
};

TEST_F(Pic18WriteOne, ABlankPic18WordIsNotQuestionedInFastMode) {
    auto* write = dynamic_cast<icd::TWriteOne*>(form_->findChild<QDialog*>("WriteOne"));
    ASSERT_NE(write, nullptr);
    ASSERT_EQ(form_->CurrentDevice(), "PIC18F452") << ui_.HistoryText();
    icd::TargetState().SetProgramMode(icd::pmProgramOnly);
    Child<QLineEdit>(write, "addressbox")->setText("0100");
    Child<QLineEdit>(write, "valuebox")->setText("1234");
    Child(write, "Button1")->click();
    EXPECT_EQ(ui_.HistoryText(), "") << "0xFFFF is blank on a PIC18";
    EXPECT_EQ(Result(), "1234 was written to address 0100");
}

TEST(ConfigurationFuses, EachWordHighByteFirstAndOneLineAName) {
    icdtest::TApp app;
    icd::Tconfigfuses fuses;
    std::string raw, names;
    icdtest::WhenShown(&fuses, [&] {
        raw = fuses.findChild<QPlainTextEdit*>("Memo1")->toPlainText().toStdString();
        names = fuses.findChild<QPlainTextEdit*>("Memo2")->toPlainText().toStdString();
        icdtest::Picture(fuses, "configfuses");
        fuses.accept();
    });
    icdtest::Deadline(&fuses, "configuration fuses");
    fuses.ShowFuses("0F\t22", "XT\tNOWDT");
    EXPECT_EQ(raw, "220F ");
    EXPECT_EQ(names, "XT\nNOWDT");

    fuses.Fill("0F\t22\t3F\t00", "HS\tNOWDT\tPUT\tNOLVP");
    EXPECT_EQ(fuses.findChild<QPlainTextEdit*>("Memo1")->toPlainText(), "220F \n003F ");
    EXPECT_EQ(fuses.findChild<QPlainTextEdit*>("Memo2")->toPlainText(), "HS\nNOWDT\nPUT\nNOLVP");
}

}  // namespace
