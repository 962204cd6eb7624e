// The connection dialog's model: the connect sequence from the stored
// settings against the USB driver library with the USB-serial stand-in and
// its simulated ICD (in a temporary base without the serial build), and the
// Connect button's branches and the answers the simulated ICD cannot give
// against the scripted driver.
#include "icd/cntdlg_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/fwarchive.h"
#include "common/fwfinder.h"
#include "icd/controlwnd_model.h"
#include "platform/inifile.h"
#include "standins/simicd/simicdstate.h"
#include "tests/icd/icdprogtest.h"

namespace fs = std::filesystem;

namespace {

// The dialog, where one would be shown: counts the times and lets the test
// play the user.
class TModel final : public icd::TCntdlgModel {
 public:
    int shown = 0;
    std::function<bool()> dialog;

 protected:
    bool ShowDialog() override {
        ++shown;
        return dialog ? dialog() : false;
    }
};

// Records the sections the target state's listeners are told to load.
class TLoads final : public icd::ITargetStateListener {
 public:
    void RunStateChanged(bool) override {}
    void StatusChanged(const std::string&) override {}
    void LoadSettings(platform::TIniFile&, const std::string& section) override {
        log += section + " ";
    }
    void SaveSettings(platform::TIniFile&, const std::string&) override {}
    void OptionsChanged() override {}
    void ModesChanged() override {}
    void DisplayChanged() override {}
    std::string log;
};

}  // namespace

TEST(ConnectionTexts, FirmwareTextsSayWhichIcdIsConnected) {
    struct Case {
        const char* firmware;
        bool automatic;
        uint8_t kind;  // starting from ikMicrochip
        bool programmer, newKind;
    } cases[] = {
        {"ZUV 2.10", true, icd::ikOwn, false, true},
        {"ZUV 1.10", true, icd::ikOwn, false, false},
        {"ZUV VORKA 1.02", false, icd::ikOwn, true, false},
        {"MC 1.02", true, icd::ikMicrochip, false, false},
        {"Unknown", true, icd::ikNeedsReload, false, false},
        {"Unknownnew", true, icd::ikNeedsReload, false, true},
        {"Unknownnew", false, icd::ikNeedsReload, false, false},
        {"unknown", true, icd::ikMicrochip, false, false},
        {"ZUV", true, icd::ikOwn, false, false},
        {"Z2", true, icd::ikOwn, false, false},
        {"", true, icd::ikMicrochip, false, false},
    };
    for (const auto& c : cases) {
        icd::TFirmwareClass r;
        icd::ClassifyFirmware(c.firmware, c.automatic, r);
        EXPECT_EQ(r.IcdKind, c.kind) << c.firmware;
        EXPECT_EQ(r.IsProgrammer, c.programmer) << c.firmware;
        EXPECT_EQ(r.NewFirmware, c.newKind) << c.firmware << (c.automatic ? " automatic" : "");
    }
    // A text that names no kind leaves the one before.
    icd::TFirmwareClass r{icd::ikOwn, false, false};
    icd::ClassifyFirmware("X 1.0", true, r);
    EXPECT_EQ(r.IcdKind, icd::ikOwn);
}

TEST(ConnectionTexts, OptionLinesSectionsAndPorts) {
    const std::vector<std::string> lines = {"ICD F/W;SR;;ZUV 2.05;firmware", "Processor;SR;;;part",
                                            "baud rate;IR;;250000;speed", "Baud Rate;IR;;9600;x",
                                            "Port;SR"};
    EXPECT_EQ(icd::OptionValue(lines, "ICD F/W"), "ZUV 2.05");
    EXPECT_EQ(icd::OptionValue(lines, "Baud Rate"), "250000") << "the first line, without case";
    EXPECT_EQ(icd::OptionValue(lines, "Processor"), "");
    EXPECT_EQ(icd::OptionValue(lines, "Port"), "") << "a line without a value field";
    EXPECT_EQ(icd::OptionValue(lines, "Missing"), "");
    EXPECT_EQ(icd::DriverSection("Zer izivur"), "ZER_IZIVUR");
    EXPECT_EQ(icd::DriverSection("VED-IDO"), "VED-IDO");
    EXPECT_EQ(icd::DisplaySection("com3"), "ZER-IZIVUR");
    EXPECT_EQ(icd::DisplaySection("ZUV Umbo40"), "VED-IDO");
    EXPECT_EQ(icd::DisplaySection("USB COM"), "VED-IDO") << "only a leading COM is a COM port";
}

// ---------------------------------------------------------------------------
// The USB driver library and the simulated ICD.

namespace {

class ConnectOnTheSimulatedIcd : public icdtest::TConnectBase {
 protected:
    void SetUp() override {
        TConnectBase::SetUp();
        icd::TargetState().AddListener(&loads_);
    }
    std::string Ini(const char* section, const char* key) const {
        return platform::TIniFile(IniPath()).ReadString(section, key, "<none>");
    }

    TModel model_;
    TLoads loads_;
    icd::Tconnectioninfo info_;
};

}  // namespace

TEST_F(ConnectOnTheSimulatedIcd, StoredSettingsConnectThroughTheUsbBuildWhenTheSerialOneIsMissing) {
    // No port stored: the driver's own default, the first device listed,
    // "ZUV Umbo40"; that is what is stored after.
    model_.FormCreate();
    ASSERT_EQ(model_.Ports(), std::vector<std::string>{"ZUV Umbo40"});

    std::vector<std::string> steps;
    model_.OnProgress = [&](const std::string& step) { steps.push_back(step); };
    model_.ConnectFromSettings(true, info_);
    ASSERT_TRUE(info_.Connected) << ui_.HistoryText() << info_.LastError;
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "Opening ZUV Umbo40", "Reading the ICD's firmware and target",
                         "Reading the target families the firmware supports"}))
        << "the notice follows the steps";
    EXPECT_EQ(model_.shown, 0) << "no dialog";
    EXPECT_EQ(icd::SelectedDriver(), icd::kUsbDriver);
    EXPECT_EQ(info_.Processor, "PIC16F877A");
    EXPECT_EQ(info_.Port, "ZUV Umbo40");
    EXPECT_EQ(info_.BaudRate, 250000);
    EXPECT_EQ(info_.IcdKind, icd::ikOwn);
    EXPECT_EQ(info_.Firmware, "ZUV 2.05");
    EXPECT_TRUE(info_.NewFirmware);
    EXPECT_FALSE(info_.IsProgrammer);
    EXPECT_EQ(info_.TargetFamilies, 0x16) << "PIC16, PIC18 and dsPIC";
    EXPECT_EQ(info_.TargetFamiliesRaw, 7);
    EXPECT_EQ(model_.BaudText(), "250000");
    EXPECT_EQ(model_.BaudRates(), icd::kUsbBaudRates);
    EXPECT_EQ(model_.Message(), "");

    EXPECT_EQ(Ini("VED-IDO", "PORT"), "ZUV Umbo40");
    EXPECT_EQ(Ini("VED-IDO", "BAUD_RATE"), "250000");
    EXPECT_EQ(Ini("Tavi-DEBUGGER", "ICD-KIND"), "1");
    EXPECT_EQ(loads_.log, "VED-IDO ") << "every listener loads the USB display section";
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

// The stored port is the one shown, tried, named and kept, listed or not:
// the driver opens what the settings name, and the dialog puts no other
// port in its place. With "ZUV Umbo" listed first and the ICD second, the
// entry the list offers reaches the ICD, and the name it had when it was
// alone names no device.
TEST_F(ConnectOnTheSimulatedIcd, TheStoredPortIsShownTriedAndKept) {
    const struct {
        const char* stored;
        bool umboFirst;  // "ZUV Umbo" (no ICD) listed ahead of the ICD
        bool connects;
    } rows[] = {
        {"ZUV Umbo4013", false, false}, {"ZUV Umbo40x", false, false}, {"Umbo40", false, true},
        {"ZUV Umbo401", true, true},    {"ZUV Umbo40", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        ResetStandIn();
        if (row.umboFirst)
            standIn_.Function<decltype(&qel_ftd2xx_add_device_first)>(
                "qel_ftd2xx_add_device_first")(0x0403, 0xF9D0, "ZUV Umbo", "ZUV00002");
        platform::TIniFile(IniPath()).WriteString("VED-IDO", "PORT", row.stored);
        ui_.ClearHistory();
        TModel model;
        model.FormCreate();
        std::string shown, said;
        std::vector<std::string> ports;
        model.dialog = [&] {
            model.FormShow();
            shown = model.PortText();
            said = model.Message();
            ports = model.Ports();
            EXPECT_FALSE(model.Button1Click());
            return false;
        };
        icd::Tconnectioninfo info;
        model.ConnectFromSettings(true, info);
        EXPECT_EQ(info.Connected, row.connects) << ui_.HistoryText();
        EXPECT_EQ(Ini("VED-IDO", "PORT"), row.stored);
        if (row.connects) {
            EXPECT_EQ(info.Port, row.stored);
            EXPECT_EQ(info.Firmware, "ZUV 2.05");
            continue;
        }
        EXPECT_EQ(shown, row.stored) << "the port shown after the failure";
        ASSERT_FALSE(ports.empty());
        EXPECT_EQ(ports[0], row.stored);
        EXPECT_EQ(said, std::string("Could not connect to the ICD on ") + row.stored +
                            ": COMM port does not exist");
        EXPECT_EQ(ui_.HistoryText(), "Connection: Could not connect: COMM port does not exist\n");
    }
}

// The firmware archive the install base ships for the simulated ICD: its
// image suits the unit and is newer, and the update road writes it, after
// which the unit reports the new version.
TEST_F(ConnectOnTheSimulatedIcd, TheShippedFirmwareArchiveUpdatesTheSimulatedIcd) {
    fs::copy_file(QEL_SIM_FIRMWARE, dir_ / "zorvu" / "zuvsim.fw");
    const std::string archive = (dir_ / "zorvu" / "zuvsim.fw").string();
    model_.FormCreate();
    icd::TControlWndModel main;
    main.ConnectionDialog = &model_;
    ASSERT_TRUE(main.Connect(true)) << ui_.HistoryText();
    EXPECT_EQ(main.Connection.Firmware, "ZUV 2.05");
    EXPECT_TRUE(icd::FirmwareFinder().IsOlderThanNewest(0x25, 0xFFFF, " 2.05"))
        << "the start offers the update";
    EXPECT_EQ(icd::FirmwareFinder().Describe(archive + "|ZUVSIM.HEX"),
              "ZUV Tavi-20 for PIC16, PIC18, DSPIC targets v02.06");

    // The maker's firmware as the source: the newest suitable image goes
    // without the window; only the last question is asked, and the end said.
    icd::TargetState().SetFirmwareSource(icd::fsOwn);
    ui_.Answer(platform::ui::qrYes);
    main.UpdateFirmwareClick();
    ASSERT_EQ(ui_.History().size(), 2u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[1].text, "Firmware update completed. The ICD runs ZUV 2.06.");
    EXPECT_TRUE(
        platform::SameText(ui_.History()[0].text,
                           "Are you sure you want to update your firmware to: " + archive + "?"))
        << ui_.HistoryText();
    EXPECT_EQ(main.Connection.Firmware, "ZUV 2.06") << "connected again to the new firmware";
    EXPECT_FALSE(icd::FirmwareFinder().IsOlderThanNewest(0x25, 0xFFFF, " 2.06"));
    EXPECT_FALSE(main.Busy());
    icd::FWArchiveAccess().CleanUp();
}

TEST_F(ConnectOnTheSimulatedIcd, AnIcdWhoseFirmwareNeedsReloadingConnectsAt19200) {
    {
        simicd::TSimIcd icd;
        icd.SetPersonality(simicd::TPersonality::NeedsReload);
        icd.SetApplicationValid(false);
        ASSERT_TRUE(icd.AttachTarget("PIC16F877A"));
        simicd::SaveStateFile(stateFile_, icd, {"PIC16F877A"});
    }
    model_.FormCreate();
    model_.ConnectFromSettings(true, info_);
    ASSERT_TRUE(info_.Connected) << ui_.HistoryText();
    EXPECT_EQ(info_.IcdKind, icd::ikNeedsReload);
    EXPECT_EQ(info_.Firmware, "Unknown");
    EXPECT_EQ(info_.BaudRate, 19200);
    EXPECT_EQ(info_.LastError, "The ZUV firmware needs to be reloaded");
    EXPECT_EQ(Ini("VED-IDO", "BAUD_RATE"), "19200");
    EXPECT_EQ(loads_.log, "") << "no settings of the maker's ICD";
}

TEST_F(ConnectOnTheSimulatedIcd, TheProductionProgrammerIsRefusedUnlessTheDialogConnectsAnIcd) {
    // Its application announcing itself without its boot loader: the driver
    // itself will not talk to it.
    qeltest::ScopedEnv vorka("QEL_FTD2XX_DESCRIPTION", "ZUV VORKA");
    {
        simicd::TSimIcd icd;
        icd.SetPersonality(simicd::TPersonality::ProductionProgrammer);
        ASSERT_TRUE(icd.AttachTarget("PIC16F877A"));
        simicd::SaveStateFile(stateFile_, icd, {"PIC16F877A"});
    }
    model_.FormCreate();
    ASSERT_EQ(model_.Ports(), std::vector<std::string>{"ZUV VORKA"});
    model_.ConnectFromSettings(true, info_);
    EXPECT_FALSE(info_.Connected);
    EXPECT_EQ(model_.shown, 1) << "the dialog after the failed attempt";

    // As it comes up, in its boot loader: the driver connects and icd
    // refuses it. A dialog nobody answers leaves it unconnected.
    fs::remove(stateFile_);
    ResetStandIn();
    model_.ConnectFromSettings(true, info_);
    EXPECT_EQ(model_.Firmware().rfind("ZUV VORKA ", 0), 0u) << model_.Firmware();
    EXPECT_FALSE(info_.Connected) << "the refused programmer counts as not connected";
    EXPECT_EQ(model_.shown, 2);
    EXPECT_EQ(ui_.HistoryText(),
              "Connection: ICD software will not connect to Vorka unit Choose a icd unit\n");
    EXPECT_EQ(loads_.log, "");

    // Once more, and this time the user plugs an ICD in and connects it.
    ui_.ClearHistory();
    icd::Tconnectioninfo main;
    model_.MainConnection = &main;
    model_.dialog = [&] {
        model_.FormShow();
        fs::remove(stateFile_);
        ::setenv("QEL_FTD2XX_DESCRIPTION", "ZUV Umbo40", 1);
        ResetStandIn();
        model_.FormCreate();
        EXPECT_TRUE(model_.SelectPort("ZUV Umbo40"));
        return model_.Button1Click();
    };
    model_.ConnectFromSettings(true, info_);
    EXPECT_EQ(model_.shown, 3);
    ASSERT_TRUE(info_.Connected) << ui_.HistoryText();
    EXPECT_EQ(info_.Port, "ZUV Umbo40");
    EXPECT_EQ(info_.Firmware, "ZUV 2.05");
    EXPECT_FALSE(info_.IsProgrammer);
    EXPECT_TRUE(main.Connected) << "Connect filled the main window's connection";
    EXPECT_EQ(loads_.log, "VED-IDO ");
}

// A USB ICD whose line fails at its own speed: the dialog the failed
// automatic connection leaves opens saying why, and offers the lower rates;
// the one chosen is kept, and the next start connects at it by itself. A
// user's qel.ini that cannot be written changes none of that for the run:
// the rate reaches the driver through the run's copy of the settings (the
// driver reads the file it is given), that it is not remembered is said
// once, and qel.ini stays as it was.
TEST_F(ConnectOnTheSimulatedIcd, AnIcdThatFailsAt250000BaudIsToldAndConnectsAtALowerRate) {
    qeltest::ScopedEnv fault("QEL_SIMICD_BAUD_FAULT", "250000:drop");
    const std::string stored = qeltest::ReadText(IniPath());
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only settings" : "settings written");
        qeltest::WriteText(IniPath(), stored);
        if (readOnly) fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::group_read);
        ResetStandIn();
        ui_.ClearHistory();
        TModel model;
        model.FormCreate();
        icd::Tconnectioninfo main, info;
        model.MainConnection = &main;
        std::string said;
        std::vector<std::string> rates;
        model.dialog = [&] {
            model.FormShow();
            said = model.Message();
            rates = model.BaudRates();
            model.SetBaudText("115200");
            return model.Button1Click();
        };
        model.ConnectFromSettings(true, info);
        EXPECT_EQ(model.shown, 1);
        EXPECT_EQ(said.rfind("Could not connect to the ICD on ZUV Umbo40: The ICD does not "
                             "communicate at 250000 baud, choose a lower baud rate: ",
                             0),
                  0u)
            << said;
        EXPECT_EQ(rates, icd::kUsbBaudRates);
        ASSERT_TRUE(info.Connected) << ui_.HistoryText();
        EXPECT_EQ(info.BaudRate, 115200);
        EXPECT_EQ(model.Message(), "");
        EXPECT_EQ(Ini("VED-IDO", "BAUD_RATE"), readOnly ? "<none>" : "115200");
        EXPECT_EQ(ui_.HistoryText(),
                  readOnly ? "ICD Error: Could not write to the ini file. Make sure " +
                                 IniPath().string() +
                                 " is not read-only. (the file is read-only) The connection is "
                                 "used for this run, but it is not remembered.\n"
                           : "");

        ui_.ClearHistory();
        icd::Tconnectioninfo again;
        model.ConnectFromSettings(true, again);
        EXPECT_EQ(model.shown, 1) << "no dialog";
        ASSERT_TRUE(again.Connected) << ui_.HistoryText();
        EXPECT_EQ(again.BaudRate, 115200);
        EXPECT_TRUE(ui_.History().empty()) << "said once a run: " << ui_.HistoryText();
    }
    EXPECT_EQ(qeltest::ReadText(IniPath()), stored);
    const fs::path copy = icd::ConnectionSettingsPath();
    EXPECT_EQ(copy, dir_ / "state/qel/icd-connection.ini");
    icd::ResetSettingsRun();
    EXPECT_FALSE(fs::exists(copy)) << "the run's copy outlived it";
    EXPECT_EQ(icd::ConnectionSettingsPath(), IniPath().string());
}

// No ICD on USB, no serial port: the dialog says so, with nothing to connect.
TEST_F(ConnectOnTheSimulatedIcd, WithoutAnyIcdTheDialogSaysWhatToCheck) {
    standIn_.Function<decltype(&qel_ftd2xx_plug)>("qel_ftd2xx_plug")(0);
    model_.FormCreate();
    ASSERT_TRUE(model_.Ports().empty());
    std::string said;
    bool connectable = true;
    model_.dialog = [&] {
        model_.FormShow();
        said = model_.Message();
        connectable = model_.ConnectEnabled();
        return false;
    };
    model_.ConnectFromSettings(true, info_);
    EXPECT_FALSE(info_.Connected);
    EXPECT_EQ(model_.shown, 1);
    EXPECT_EQ(said, icd::kNoIcdFound);
    EXPECT_FALSE(connectable);
}

// ---------------------------------------------------------------------------
// The scripted driver.

namespace {

class ConnectWithTheScriptedDriver : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        // The whole stub is the USB build; the serial one finds COM3.
        platform::TIniFile(IniPath()).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
        model_.MainConnection = &main_;
        model_.LoadMainWindowSettings = [this](platform::TIniFile&, const std::string& section) {
            mainLoads_ += section + " ";
        };
        model_.FormCreate();
        ui_.ClearHistory();
    }
    std::filesystem::path IniPath() const { return File("zorvu/qel.ini"); }

    TModel model_;
    icd::Tconnectioninfo info_, main_;
    std::string mainLoads_;
};

}  // namespace

TEST_F(ConnectWithTheScriptedDriver, FamiliesAreAssumedWhenTheIcdCannotTellThemTwice) {
    ASSERT_EQ(model_.Ports(), (std::vector<std::string>{"ZUV Umbo40", "COM3"}));
    usb_->fail("DBG_GET_SUPPORTED_TARGETS", "No response from icd");
    model_.ConnectFromSettings(true, info_);
    ASSERT_TRUE(info_.Connected) << ui_.HistoryText();
    EXPECT_EQ(info_.TargetFamilies, 0x06) << "PIC16 and PIC18";
    EXPECT_EQ(info_.TargetFamiliesRaw, 3);
    EXPECT_EQ(usb_->CallsOf("DBG_GET_SUPPORTED_TARGETS"), "\n\n");

    usb_->reset();
    usb_->fail("DBG_GET_SUPPORTED_TARGETS", "No response from icd");
    EXPECT_TRUE(model_.Button1Click()) << ui_.HistoryText();
    EXPECT_TRUE(main_.Connected);
    EXPECT_EQ(main_.TargetFamilies, 0x16) << "PIC16, PIC18 and dsPIC";
    EXPECT_EQ(main_.TargetFamiliesRaw, 3);
    EXPECT_EQ(usb_->CallsOf("DBG_GET_SUPPORTED_TARGETS"), "\n\n");
    EXPECT_EQ(mainLoads_, "VED-IDO ");
}

TEST_F(ConnectWithTheScriptedDriver, TheConnectButtonsWaysOut) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        bool closes;
        const char* box;
    } cases[] = {
        {"baud rate not a number", [&] { model_.SetBaudText("fast"); }, false,
         "Connection: Invalid Baud Rate\n"},
        {"the ICD does not answer",
         [&] { usb_->fail("DBG_ESTABLISH_COMMUNICATION", "No response from icd"); }, false,
         "Connection: Could not connect: No response from icd\n"},
        {"a production programmer", [&] { usb_->set("firmware", "ZUV VORKA 1.02"); }, false,
         "Connection: ICD software will not connect to Vorka unit Choose a icd unit\n"},
        {"a Microchip ICD", [&] { usb_->set("firmware", "MC 1.02"); }, true, ""},
    };
    for (const auto& c : cases) {
        usb_->reset();
        ui_.ClearHistory();
        main_ = {};
        mainLoads_.clear();
        model_.SetPortText("ZUV Umbo40");
        model_.ComportChange();
        c.arrange();
        EXPECT_EQ(model_.Button1Click(), c.closes) << c.what;
        EXPECT_EQ(ui_.HistoryText(), c.box) << c.what;
        EXPECT_TRUE(model_.ControlsEnabled()) << c.what;
        EXPECT_EQ(main_.Connected, c.closes) << c.what;
        EXPECT_EQ(mainLoads_, "") << c.what << ": only the maker's ICD has display settings";
    }
    // What Connect stored before it connected, for the driver to read.
    const platform::TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("STUB", "PORT", ""), "ZUV Umbo40");
    EXPECT_EQ(ini.ReadString("STUB", "BAUD_RATE", ""), "250000");
    EXPECT_EQ(main_.IcdKind, icd::ikMicrochip);
    EXPECT_EQ(usb_->CallsOf("DBG_ESTABLISH_COMMUNICATION"), IniPath().string() + "\n");

    // The driver takes the port from the file it is given: when qel.ini
    // cannot keep the one chosen, a copy that holds it, and every Connect
    // connects. Only the first says so.
    usb_->reset();
    ui_.ClearHistory();
    fs::permissions(IniPath(), fs::perms::owner_read);
    model_.SetBaudText("115200");
    EXPECT_TRUE(model_.Button1Click()) << ui_.HistoryText();
    EXPECT_TRUE(model_.Button1Click()) << ui_.HistoryText();
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Could not write to the ini file. Make sure " +
                                     IniPath().string() +
                                     " is not read-only. (the file is read-only) The connection "
                                     "is used for this run, but it is not remembered.\n");
    const std::string copy = icd::ConnectionSettingsPath();
    EXPECT_EQ(usb_->CallsOf("DBG_ESTABLISH_COMMUNICATION"), copy + "\n" + copy + "\n");
    const platform::TIniFile held(copy);
    EXPECT_EQ(held.ReadString("STUB", "PORT", ""), "ZUV Umbo40");
    EXPECT_EQ(held.ReadString("STUB", "BAUD_RATE", ""), "115200");
    EXPECT_EQ(ini.ReadString("STUB", "BAUD_RATE", ""), "250000") << "qel.ini as it was";
    EXPECT_TRUE(model_.ControlsEnabled());
}

TEST_F(ConnectWithTheScriptedDriver, TheDialogIsShownWhenTheAutomaticAttemptFailsOrNoneIsWanted) {
    usb_->fail("DBG_ESTABLISH_COMMUNICATION", "No response from icd");
    model_.ConnectFromSettings(true, info_);
    EXPECT_FALSE(info_.Connected);
    EXPECT_EQ(model_.shown, 1);
    EXPECT_EQ(info_.Port, "") << "the result untouched";

    usb_->reset();
    model_.ConnectFromSettings(false, info_);
    EXPECT_EQ(model_.shown, 2);
    EXPECT_EQ(usb_->CallsOf("DBG_ESTABLISH_COMMUNICATION"), "") << "no automatic attempt";

    // "+U" with no USB build to bind: nothing is tried, no dialog either.
    icd::UnloadDrivers();
    model_.ForceUsb = true;
    model_.ConnectFromSettings(true, info_);
    EXPECT_FALSE(info_.Connected);
    EXPECT_EQ(model_.shown, 2);
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Cannot find debuggers\n");
}
