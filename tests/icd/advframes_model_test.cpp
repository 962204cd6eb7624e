// The advanced window's frames and "Write One Word" without their forms,
// against the scripted driver: the family buttons, Read Vdd by port text
// and revision, the erases and blank checks with their results, a thread
// started and stopped, and the hex texts and erased words of the write.
#include <gtest/gtest.h>

#include "common/pc_chipr.h"
#include "common/verifydisplay_model.h"
#include "icd/controlwnd_model.h"
#include "icd/delframe_model.h"
#include "icd/picframe_model.h"
#include "icd/writeone_model.h"
#include "tests/icd/icdprogtest.h"

namespace {

// Records every report the model hands to the verification view and answers true, so a test can
// check whether a blank check would have opened the results window and with which text.
class TRecordedResults final : public icd::TVerificationView {
 public:
    bool ShowResults(const std::string& report) override {
        reports.push_back(report);
        return true;
    }
    std::vector<std::string> reports;
};

class FrameModels : public icdtest::TStubBase {
 protected:
    // The order matters: the base setup runs first, then the window joins the shared target state
    // so it sees running-flag changes, and only then are the driver's log and the UI history
    // cleared, so each test counts only its own calls and boxes.
    void SetUp() override {
        TStubBase::SetUp();
        main_.Views.Verification = &results_;
        icd::TargetState().AddListener(&window_);
        usb_->reset();
        ui_.ClearHistory();
    }
    TRecordedResults results_;
    icd::TControlWndModel main_;
    // main_ is declared before window_, so it is already constructed when its address is passed
    // here.
    icd::TAdvancedCtrlModel window_{&main_};
};

// The cases run in order, so each click starts from the state the previous one left, such as Vdd
// again after Vpp.
TEST_F(FrameModels, TheMclrButtonsSetTheVoltageAndTheRunningFlag) {
    icd::TPicInterfaceModel frame(window_, icd::kPic16Row);
    struct Case {
        void (icd::TPicInterfaceModel::*click)();
        const char* call;
        const char* status;
        bool running;
    } cases[] = {
        {&icd::TPicInterfaceModel::VddClick, "DBG_MCLR_VDD", "There should now be Vdd on MCLR.",
         true},
        {&icd::TPicInterfaceModel::VppClick, "DBG_SET_PROGRAMMING_VOLTAGE",
         "There should now be Vpp on MCLR.", false},
        {&icd::TPicInterfaceModel::VddClick, "DBG_MCLR_VDD", "There should now be Vdd on MCLR.",
         true},
        {&icd::TPicInterfaceModel::VssClick, "DBG_HALT", "There should now be Vss on MCLR.", false},
    };
    for (const auto& c : cases) {
        usb_->reset();
        (frame.*c.click)();
        // CallsOf gives one line per call with that call's arguments. The Vpp call carries "1", so
        // "1\n" has length 2. The others carry no argument, so "\n" has length 1.
        EXPECT_EQ(usb_->CallsOf(c.call).size(),
                  c.call == std::string("DBG_SET_PROGRAMMING_VOLTAGE") ? 2u : 1u)
            << c.call;
        EXPECT_EQ(window_.ResultText(), c.status);
        EXPECT_EQ(icd::TargetState().Running(), c.running) << c.status;
        EXPECT_FALSE(window_.Busy());
    }
    // Only the Vss click has run since the last reset, so this shows that Vss never touches the
    // programming voltage.
    EXPECT_EQ(usb_->CallsOf("DBG_SET_PROGRAMMING_VOLTAGE"), "");
    usb_->reset();
    frame.VppClick();
    EXPECT_EQ(usb_->CallsOf("DBG_SET_PROGRAMMING_VOLTAGE"), "1\n");

    // A refusal: the error box and status, the running flag as it was.
    icd::TargetState().SetRunning(true);
    // The running flag is set true first, so the test can tell that a failed halt leaves it as it
    // was instead of clearing it.
    usb_->fail("DBG_HALT", "Could not hold reset");
    frame.VssClick();
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Could not hold reset\n");
    EXPECT_EQ(window_.ResultText(), "Could not hold reset");
    EXPECT_TRUE(icd::TargetState().Running());
}

// The port text is matched without regard to case ("zuv umbo40 #2"). Revisions 2, 0x22 and 0 are
// refused, while 3, 0x43, an unreadable revision, and ports that are not Umbo40 all read.
TEST_F(FrameModels, ReadVddAsksTheDriverUnlessAnEarlyUmbo40CannotRead) {
    struct Case {
        const char* port;
        const char* revision;  // nullptr: the revision cannot be read
        bool reads;
    } cases[] = {
        {"ZUV Umbo40", "2", false}, {"zuv umbo40 #2", "0x22", false}, {"ZUV Umbo40", "0", false},
        {"ZUV Umbo40", "3", true},  {"ZUV Umbo40", "0x43", true},     {"ZUV Umbo40", nullptr, true},
        {"COM1", "1", true},        {"ZUV Umbo", "1", true},
    };
    icd::TPicInterfaceModel frame(window_, icd::kPic18Row);
    for (const auto& c : cases) {
        usb_->reset();
        ui_.ClearHistory();
        main_.Connection.Port = c.port;
        // The driver's "4.756" appears as 4.76, rounded to two decimals in both the history and
        // the status.
        usb_->set("vdd", "4.756");
        if (c.revision)
            usb_->set("revision", c.revision);
        else
            usb_->fail("DBG_READ_REVISION", "No answer");
        frame.ReadVddClick();
        // Labels each failing case with its port and revision, using "-" when the revision read
        // fails.
        const std::string what = std::string(c.port) + " " + (c.revision ? c.revision : "-");
        if (c.reads) {
            EXPECT_EQ(usb_->CallsOf("DBG_READ_VDD"), "\n") << what;
            EXPECT_EQ(ui_.HistoryText(), "ICD: Target Vdd = 4.76\n") << what;
            EXPECT_EQ(window_.ResultText(), "Target Vdd = 4.76") << what;
        } else {
            EXPECT_EQ(usb_->CallsOf("DBG_READ_VDD"), "") << what;
            EXPECT_EQ(ui_.HistoryText(), "ICD: This revision of Umbo40 cannot read target vdd\n")
                << what;
            EXPECT_EQ(window_.ResultText(), "Umbo40 cannot read target Vdd") << what;
        }
    }
    // When the driver itself fails the read, its message goes to an error box and to the status.
    usb_->reset();
    ui_.ClearHistory();
    usb_->fail("DBG_READ_VDD", "No target");
    main_.Connection.Port = "COM1";
    frame.ReadVddClick();
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: No target\n");
    EXPECT_EQ(window_.ResultText(), "No target");
}

TEST_F(FrameModels, ErasesAndBlankChecksReportTheirResults) {
    icd::TDelFrameModel frame(window_);
    struct Erase {
        uint8_t mode;
        const char* status;
    } erases[] = {{icd::kEraseChip, "Chip erase complete"},
                  {icd::kEraseProgram, "Program Memory Erased"},
                  {icd::kEraseDataEeprom, "Data EEPROM erased"}};
    // Each erase mode goes to DBG_ERASE_CHIP as its only argument, and each mode has its own
    // status text.
    for (const auto& e : erases) {
        usb_->reset();
        frame.EraseClick(e.mode);
        EXPECT_EQ(usb_->CallsOf("DBG_ERASE_CHIP"), std::to_string(e.mode) + "\n");
        EXPECT_EQ(window_.ResultText(), e.status);
    }

    // A blank check sends the region and 1, then asks for the results with "size". With no report
    // scripted, it shows 100% and opens no window.
    for (int32_t region : {icd::kBlankChip, icd::kBlankProgram, icd::kBlankDataEeprom}) {
        usb_->reset();
        frame.BlankClick(region);
        EXPECT_EQ(usb_->CallsOf("DBG_VERIFY_BLANK"), std::to_string(region) + " 1\n");
        EXPECT_EQ(usb_->CallsOf("DBG_GET_VERIFICATION_RESULTS"), "size\n");
        EXPECT_EQ(window_.ResultText(), "Verification 100% complete");
    }
    EXPECT_TRUE(results_.reports.empty());

    // A report with one tab-separated row makes the check fail, and the view receives the report
    // text unchanged.
    const std::string report = "0000\t3FFF\t2810\t\r\n\r\n\r\n";
    usb_->set("report", report.c_str());
    frame.BlankClick(icd::kBlankProgram);
    EXPECT_EQ(window_.ResultText(), "There were verification errors");
    EXPECT_EQ(results_.reports, std::vector<std::string>{report});
    EXPECT_FALSE(window_.Busy());

    // Failures: of the check itself, and of either results call.
    struct Failure {
        const char* call;
        int times;
    } failures[] = {{"DBG_VERIFY_BLANK", 1}, {"DBG_GET_VERIFICATION_RESULTS", 1}};
    for (const auto& f : failures) {
        usb_->reset();
        usb_->set("report", report.c_str());
        // failOnce makes only the first such call fail, so each case breaks just one step of the
        // check, and no report may reach the view.
        usb_->failOnce(f.call, "Lost the ICD");
        ui_.ClearHistory();
        results_.reports.clear();
        frame.BlankClick(icd::kBlankChip);
        EXPECT_EQ(ui_.HistoryText(), "ICD Error: Lost the ICD\n") << f.call;
        EXPECT_EQ(window_.ResultText(), "Lost the ICD") << f.call;
        EXPECT_TRUE(results_.reports.empty()) << f.call;
        EXPECT_FALSE(window_.Busy());
    }

    // Without a form no file is chosen: nothing is verified.
    usb_->reset();
    // No form means no file dialog answers, so VerifyClick sends no verify call.
    frame.VerifyClick();
    EXPECT_EQ(usb_->CallsOf("DBG_VERIFY_HEX_FILE"), "");
}

// The first square-wave click starts a thread that holds the window busy and blocks closing. A
// continuous click meanwhile does not take over the stop button. A second square-wave click stops
// the thread and frees the window.
TEST_F(FrameModels, AThreadKeepsTheWindowBusyWithItsButtonAloneUntilStopped) {
    icd::TPicInterfaceModel frame(window_, icd::kPic16Row);
    frame.SquareWaveClick();
    EXPECT_TRUE(window_.Busy());
    EXPECT_FALSE(window_.CanClose());
    EXPECT_EQ(frame.StopButton(), icd::pbSquareWave);
    frame.ContinuousClick();
    EXPECT_EQ(frame.StopButton(), icd::pbSquareWave) << "the other thread waits";
    frame.SquareWaveClick();
    EXPECT_FALSE(window_.Busy());
    EXPECT_EQ(frame.StopButton(), icd::pbNone);
    EXPECT_EQ(window_.ResultText(), "Operation complete");
}

// Surrounding blanks are trimmed. Seven digits, an empty text and a blank text fail with the bare
// message. A bad digit or a "0x" prefix fails with the text upper-cased after the message.
TEST(WriteOneWord, HexTextTakesUpToSixHexDigits) {
    struct Case {
        const char* text;
        uint32_t value;
        const char* error;  // nullptr: no error
    } cases[] = {
        {"2100", 0x2100, nullptr},
        {" 3fff\t", 0x3FFF, nullptr},
        {"FFFFFF", 0xFFFFFF, nullptr},
        {"0", 0, nullptr},
        {"1234567", 0, "Invalid hex conversion"},
        {"", 0, "Invalid hex conversion"},
        {"   ", 0, "Invalid hex conversion"},
        {"12g4", 0, "Invalid hex conversion 12G4"},
        {"0x10", 0, "Invalid hex conversion 0X10"},
    };
    for (const auto& c : cases) {
        if (c.error == nullptr) {
            EXPECT_EQ(icd::HexText(c.text), c.value) << c.text;
            continue;
        }
        try {
            icd::HexText(c.text);
            ADD_FAILURE() << c.text << " was taken";
        } catch (const icd::EHexConversion& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        }
    }
}

TEST(WriteOneWord, TheErasedWordFollowsThePartsFamily) {
    // The erased word is looked up through the device database, so the test points it at the copy
    // under the test tree.
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    struct Case {
        const char* part;
        uint16_t word;
    } cases[] = {{"PIC10F200", 0x0FFF},
                 {"PIC16F877A", 0x3FFF},
                 {"PIC18F452", 0xFFFF},
                 {"PIC99X1", 0x3FFF},
                 {"", 0x3FFF}};
    // A 12-bit part gives 0x0FFF, a 14-bit part 0x3FFF and a PIC18 0xFFFF. An unknown part and an
    // empty name both fall back to 0x3FFF.
    for (const auto& c : cases) EXPECT_EQ(icd::ErasedWord(c.part), c.word) << c.part;
}

}  // namespace
