// The advanced window's model: the per-connection options it loads (with
// the driver refusing modes) and saves, a part without ICD modes, the
// nested busy state, calibration, and reading a chip into a file for the
// command line, against the scripted driver and against the USB driver
// library on the simulated ICD.
#include "icd/advancedctrl_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "icd/controlwnd_model.h"
#include "platform/inifile.h"
#include "tests/icd/icdprogtest.h"
#include "tests/support/icdtest.h"

namespace fs = std::filesystem;

namespace {

class AdvancedModel : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        icd::TargetState().AddListener(&model_);
        ui_.ClearHistory();
    }
    platform::TIniFile Ini() { return platform::TIniFile(File("qel.ini")); }

    icd::TAdvancedCtrlModel model_;
};

}  // namespace

TEST_F(AdvancedModel, LoadSettingsTriesAdjustedModesOnceWhenTheDriverRefuses) {
    struct Case {
        const char* program;  // nullptr: not stored
        const char* erase;
        int refusals;
        const char* calls;  // erase program, per call
        uint8_t eraseMode, programMode;
        const char* box;
    } cases[] = {
        {nullptr, nullptr, 0, "0 1\n", 0, 1, ""},
        {"pmEraseProgram", "deNoErase", 1, "2 1\n0 0\n", 0, 0, ""},
        {"pmProgramOnly", "deNoErase", 1, "2 0\n0 0\n", 0, 0, ""},
        {"pmEraseProgram", "deLimitedErase", 1, "1 1\n1 0\n", 1, 0, ""},
        {"pmProgramOnly", "deAlwaysErase", 1, "0 0\n0 1\n", 0, 1, ""},
        {"PMPROGRAMONLY", "anything", 0, "2 1\n", 2, 1, ""},
        {"pmEraseProgram", "deNoErase", 2, "2 1\n0 0\n", 3, 0, "ICD Error: Not supported\n"},
    };
    for (const auto& c : cases) {
        fs::remove(File("qel.ini"));
        auto ini = Ini();
        if (c.program) ini.WriteString("ProgramSettings", "ProgramMode", c.program);
        if (c.erase) ini.WriteString("EraseSettings", "EraseMode", c.erase);
        usb_->reset();
        ui_.ClearHistory();
        // Modes no case sets, so a call that stores nothing shows.
        icd::TargetState().SetEraseMode(3);
        icd::TargetState().SetProgramMode(0);
        for (int i = 0; i < c.refusals; ++i) usb_->failOnce("DBG_SET_ERASE_MODE", "Not supported");
        if (c.refusals == 2) usb_->fail("DBG_SET_ERASE_MODE", "Not supported");
        model_.LoadSettings(ini, "VED-IDO");
        EXPECT_EQ(usb_->CallsOf("DBG_SET_ERASE_MODE"), c.calls) << c.program << " " << c.erase;
        EXPECT_EQ(icd::TargetState().EraseMode(), c.eraseMode) << c.program << " " << c.erase;
        EXPECT_EQ(icd::TargetState().ProgramMode(), c.programMode) << c.program << " " << c.erase;
        EXPECT_EQ(ui_.HistoryText(), c.box) << c.program << " " << c.erase;
        EXPECT_EQ(model_.EraseRadio(), std::min<uint8_t>(c.eraseMode, 2));
        EXPECT_EQ(model_.ProgramRadio(), c.programMode);
    }
}

TEST_F(AdvancedModel, LoadSettingsReadsTheOptionsOfTheSection) {
    auto ini = Ini();
    ini.WriteString("VED-IDO", "CPU_FUSE_WARNING", "false");
    ini.WriteString("VED-IDO", "Download Complete Message", "TRUE");
    ini.WriteString("ZER-IZIVUR", "LOW_VOLTAGE_WARNING", "False");
    ini.WriteInteger("ICD Settings", "Update Index", 2);
    model_.LoadSettings(ini, "VED-IDO");
    const auto& ts = icd::TargetState();
    EXPECT_FALSE(ts.ShowWarnings());
    EXPECT_TRUE(ts.LowVoltageWarning()) << "another section's key is not read";
    EXPECT_TRUE(ts.ShowDownloadComplete());
    EXPECT_EQ(ts.FirmwareSource(), 2);
    EXPECT_FALSE(model_.WarnCpuFusesChecked());
    EXPECT_TRUE(model_.WarnLowVoltageChecked());
    EXPECT_TRUE(model_.DownloadCompleteChecked());
    EXPECT_EQ(model_.FirmwareItemChecked(), 2);
}

TEST_F(AdvancedModel, AnUpdateIndexOffTheFirmwareMenuReadsAsUserSelectsAndIsSavedSo) {
    // The menu's four items; 259 once wrapped to 3 (other firmware).
    struct Case {
        const char* stored;
        int source;
    } cases[] = {{"3", 3}, {"0", 0}, {"4", 0}, {"-1", 0}, {"259", 0}, {"$102", 0}, {"two", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        fs::remove(File("qel.ini"));
        auto ini = Ini();
        ini.WriteString("ICD Settings", "Update Index", c.stored);
        icd::TargetState().SetFirmwareSource(2);
        model_.LoadSettings(ini, "VED-IDO");
        EXPECT_EQ(icd::TargetState().FirmwareSource(), c.source);
        EXPECT_EQ(model_.FirmwareItemChecked(), c.source);
        model_.SaveSettings(ini, "VED-IDO");
        EXPECT_EQ(ini.ReadString("ICD Settings", "Update Index", ""), std::to_string(c.source));
    }
}

TEST_F(AdvancedModel, SaveSettingsWritesTheModesAndOptions) {
    auto& ts = icd::TargetState();
    ts.SetEraseMode(icd::deLimitedErase);
    ts.SetProgramMode(icd::pmProgramOnly);
    ts.SetShowWarnings(true);
    ts.SetLowVoltageWarning(false);
    ts.SetShowDownloadComplete(true);
    ts.SetFirmwareSource(icd::fsOther);
    auto ini = Ini();
    model_.SaveSettings(ini, "ZER-IZIVUR");
    EXPECT_EQ(qeltest::ReadText(File("qel.ini")),
              "[EraseSettings]\r\nEraseMode=deLimitedErase\r\n"
              "[ProgramSettings]\r\nProgramMode=pmProgramOnly\r\n"
              "[ZER-IZIVUR]\r\nCPU_FUSE_WARNING=True\r\nLOW_VOLTAGE_WARNING=False\r\n"
              "Download Complete Message=True\r\n"
              "[ICD Settings]\r\nUpdate Index=3\r\n");
    // Saved and loaded again, the modes come back.
    ts.SetEraseMode(icd::deNoErase);
    ts.SetProgramMode(icd::pmEraseProgram);
    model_.LoadSettings(ini, "ZER-IZIVUR");
    EXPECT_EQ(ts.EraseMode(), icd::deLimitedErase);
    EXPECT_EQ(ts.ProgramMode(), icd::pmProgramOnly);
}

TEST_F(AdvancedModel, APartWithoutIcdModesDisablesTheirGroupsAndSavesNoModes) {
    // Calibration waits for the first operation; four buttons never work.
    EXPECT_FALSE(model_.Enabled(icd::acCalibrateIcd));
    EXPECT_TRUE(model_.Enabled(icd::acChecksum));
    usb_->set("target", "MCP250XX");
    icd::TargetState().SetEraseMode(icd::deAlwaysErase);
    icd::TargetState().SetProgramMode(icd::pmEraseProgram);
    model_.RedetectClick();
    EXPECT_EQ(model_.ResultText(), "MCP250XX detected.");
    EXPECT_EQ(model_.CurrentDevice(), "MCP250XX");
    EXPECT_EQ(icd::TargetState().ProgramMode(), icd::pmProgramOnly);
    EXPECT_EQ(icd::TargetState().EraseMode(), icd::deNoErase);
    EXPECT_EQ(usb_->CallsOf("DBG_SET_ERASE_MODE"), "") << "the driver is not asked";
    for (auto g : {icd::agEraseModes, icd::agOtherOptions, icd::agProgramModes, icd::agTargetState})
        EXPECT_FALSE(model_.GroupEnabled(g)) << int(g);
    EXPECT_FALSE(model_.Usable(icd::acNoErase));
    EXPECT_TRUE(model_.Usable(icd::acCalibrateIcd)) << "enabled by the first BusyOff";
    for (auto c : {icd::acDspicFrame, icd::acPic16Osc, icd::acPic18Osc, icd::acDspicOsc})
        EXPECT_FALSE(model_.Enabled(c)) << int(c);
    auto ini = Ini();
    model_.SaveSettings(ini, "VED-IDO");
    EXPECT_FALSE(ini.SectionExists("EraseSettings"));
    EXPECT_FALSE(ini.SectionExists("ProgramSettings"));
    EXPECT_TRUE(ini.ValueExists("VED-IDO", "CPU_FUSE_WARNING"));

    // Another part brings the groups back.
    usb_->set("target", "PIC16F877A");
    model_.RedetectClick();
    EXPECT_TRUE(model_.GroupEnabled(icd::agEraseModes));
    EXPECT_EQ(usb_->CallsOf("DBG_SET_ERASE_MODE"), "2 0\n") << "the erase-mode rule";
}

TEST_F(AdvancedModel, AnOperationInsideAnotherLeavesTheWindowBusyUntilTheOuterEnds) {
    model_.BusyOn();
    EXPECT_TRUE(model_.Busy());
    EXPECT_FALSE(model_.CanClose());
    // A mode change announced while a download runs.
    icd::TargetState().SetEraseMode(icd::deNoErase);
    EXPECT_TRUE(model_.Busy());
    EXPECT_FALSE(model_.Enabled(icd::acOk));
    EXPECT_EQ(model_.EraseRadio(), icd::deNoErase);
    model_.BusyOff();
    EXPECT_FALSE(model_.Busy());
    EXPECT_TRUE(model_.Enabled(icd::acOk));
}

TEST_F(AdvancedModel, CalibrationShowsTheOpcodeAndTheMeasuredSpeed) {
    usb_->set("opcode", "0x3428");
    usb_->set("speed", "3998.4567");
    model_.CalibrateClick(true);
    EXPECT_EQ(model_.ResultText(), "Calibration value found:final clock:3998.457 opcode3428");
    EXPECT_EQ(ui_.HistoryText(), "ICD: Opcode: 3428\n\rFinal Speed: 3998.457\n");
    model_.CalibrateClick(false);
    EXPECT_EQ(usb_->CallsOf("DBG_CALIBRATE_TARGET"), "1\n0\n") << "the ICD's chip, then another";

    ui_.ClearHistory();
    usb_->fail("DBG_GET_TARGET_NAME", "Could not detect target chip");
    model_.CalibrateClick(true);
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Could not detect target chip\n");
    EXPECT_EQ(model_.ResultText(), "Could not detect target chip");
    EXPECT_EQ(usb_->CallsOf("DBG_CALIBRATE_TARGET"), "1\n0\n") << "not calibrated";
    EXPECT_FALSE(model_.Busy());
}

TEST_F(AdvancedModel, ReadingTheDataEepromLeavesEveryMemoryCoveredOnEveryWayOut) {
    struct Case {
        const char* what;
        const char* failing;
        bool result;
        const char* uploads;
    } cases[] = {
        {"read", nullptr, true, "\n"},
        {"burn mode refused", "DBG_SET_BURN_MODE", false, ""},
        {"upload fails", "DBG_UPLOAD_FROM_TARGET", false, "\n"},
    };
    for (const auto& c : cases) {
        usb_->reset();
        ui_.ClearHistory();
        const fs::path file = File(std::string(c.what) + ".hex");
        if (c.failing) usb_->failOnce(c.failing, "No response from icd");
        EXPECT_EQ(model_.ReadDataToFile(file.string()), c.result) << c.what;
        EXPECT_EQ(usb_->CallsOf("DBG_SET_BURN_MODE"), "2\n7\n") << c.what;
        EXPECT_EQ(usb_->CallsOf("DBG_UPLOAD_FROM_TARGET"), c.uploads) << c.what;
        EXPECT_EQ(ui_.HistoryText(), c.failing ? "ICD Error: No response from icd\n" : "")
            << c.what;
        // Made for the upload, and gone again when the upload failed.
        EXPECT_EQ(fs::exists(file), c.result) << c.what;
    }
    usb_->reset();
    usb_->fail("DBG_SET_BURN_MODE", "No response from icd");
    EXPECT_FALSE(model_.ReadDataToFile(File("x.hex").string()));
    EXPECT_EQ(usb_->CallsOf("DBG_SET_BURN_MODE"), "2\n7\n");
}

// ---------------------------------------------------------------------------
// The USB driver library and the simulated ICD.

namespace {

class AdvancedOnTheSimulatedIcd : public icdtest::TSimulatedIcd {
 protected:
    void SetUp() override {
        TSimulatedIcd::SetUp();
        main_.Connection.IcdKind = icd::ikOwn;
        main_.Connection.Port = "ZUV Umbo40";
    }

    icd::TControlWndModel main_;
};

}  // namespace

TEST_F(AdvancedOnTheSimulatedIcd, TheCommandLineReadsTheDataEepromAndThenTheWholeChip) {
    ASSERT_TRUE(main_.ProgramTarget(icdtest::Pic16Fixture("f877a.hex"))) << ui_.HistoryText();
    icd::TAdvancedCtrlModel model(&main_);
    const fs::path data = dir_ / "data.hex", program = dir_ / "program.hex";
    ASSERT_TRUE(model.ReadDataToFile(data.string())) << ui_.HistoryText();
    ASSERT_TRUE(model.ReadProgramToFile(program.string())) << ui_.HistoryText();
    const std::string dataText = qeltest::ReadText(data), programText = qeltest::ReadText(program);
    // The EEPROM's "EEPROM" at 0x4200, the program's first words at 0.
    const std::string eeprom = ":1042000045004500500052004F004D00";
    const std::string reset = ":100000001028";
    EXPECT_NE(dataText.find(eeprom), std::string::npos) << dataText;
    EXPECT_EQ(dataText.find(reset), std::string::npos) << "the data EEPROM alone:\n" << dataText;
    EXPECT_NE(programText.find(eeprom), std::string::npos) << programText;
    EXPECT_NE(programText.find(reset), std::string::npos) << "every memory again";
}

// A 12-bit part has no device ID: a file that names it is programmed once
// the part is assigned, and reading the chip gives back its words where
// they were, its IDs and its configuration word at 0xFFF.
TEST_F(AdvancedOnTheSimulatedIcd, ATwelveBitPartIsAssignedProgrammedAndReadBackWordForWord) {
    qeltest::ScopedEnv part("QEL_SIMICD_TARGET", "PIC10F200");
    qeltest::ScopedEnv state("QEL_SIMICD_STATE", (dir_ / "pic10f200.state").string());
    standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
    Reconnect();
    const fs::path hex = dir_ / "f10f200.hex", program = dir_ / "program.hex";
    qeltest::WriteText(hex,
                       qeltest::ReadText(icdtest::Pic16Fixture("f10f200.hex")) + ";PIC10F200\r\n");
    ui_.Answer(platform::ui::qrYes);  // assign the device
    ASSERT_TRUE(main_.ProgramTarget(hex.string())) << ui_.HistoryText();
    icd::TAdvancedCtrlModel model(&main_);
    ASSERT_TRUE(model.ReadProgramToFile(program.string())) << ui_.HistoryText();
    const std::string text = qeltest::ReadText(program);
    for (const char* record : {
             ":10000000810AFF0FFF0FFF0F",                  // GOTO 0x81 at the reset vector
             ":10010000FF0F550C3000AA0C3100B002F1000400",  // from 0x81, across the pieces
             ":100110000000810AFF0F",                      // on to the GOTO at 0x89
             ":08020000010002000300040",                   // the IDs
             ":021FFE00FB0F",                              // the configuration word
         })
        EXPECT_NE(text.find(record), std::string::npos) << record << "\n" << text;
}
