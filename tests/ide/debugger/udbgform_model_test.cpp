// The debug session against the real USB driver with the USB-serial
// stand-in and its simulated ICD on the far end, and the real watch
// library: a gplink project brought up to Ready and stopped again from any
// state, the questions and reports of the start, and a test library that
// names itself "Simulator".
#include "ide/debugger/udbgform_model.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udbgproxy.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "standins/serial/seriallines_control.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/ide/debugger/simicd.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

using namespace debugger;
using namespace sessiontest;
namespace ui = platform::ui;

namespace {

std::string UsbDriver() { return std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so"; }
std::string SessionSerialDriver() {
    return std::string(QEL_TEST_BASE) + "/debuggers/ZUVICD/zuvicd.so";
}

// "Ready MCU at " with the clock in two decimals and " MHz".
bool ReadyText(const std::string& text) {
    double mhz = 0;
    char unit[8] = {};
    int used = 0;
    return std::sscanf(text.c_str(), "Ready MCU at %lf %4s%n", &mhz, unit, &used) == 2 &&
           used == static_cast<int>(text.size()) && std::string(unit) == "MHz" &&
           text.find('.') == text.size() - 7;
}

bool IsLoaded(const std::string& file) {
    void* h = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) ::dlclose(h);
    return h != nullptr;
}

// What the host does from its message loop while a driver call waits.
std::function<void()> onMessages;
void Pump() {
    if (onMessages) onMessages();
}

class DebugSession : public ::testing::Test {
 protected:
    void SetUp() override {
        onMessages = nullptr;
        qel_pump_register(Pump);
        pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
        ASSERT_TRUE(standIn_.TryLoad(std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"));
        Replug();
        MakeProject(dir_ / "work");
        shell_.base = (dir_ / "work" / "proj").string();
        shell_.ini = (dir_ / "qel.ini").string();
        Ini().WriteString("qeldebug", "Debugger-type", "VED-IDO");
        Ini().WriteString("VED-IDO", "PORT", "Umbo40");
        Ini().WriteString("VED-IDO", "BAUD_RATE", "250000");
        model_ = std::make_unique<TDbgFormModel>(shell_, view_);
        view_.model = model_.get();
        model_->Configure().CandidateDlls = [] {
            return std::vector<std::string>{UsbDriver(), QEL_FAKE_SIMULATOR};
        };
    }
    void TearDown() override {
        // Whatever a test left running is stopped, within a few ticks.
        if (model_ && model_->DriverLoaded()) {
            model_->StopDebugger(true, nullptr);
            for (int i = 0; i < 50 && view_.timer; ++i) view_.Tick();
        }
        model_.reset();
        onMessages = nullptr;
        qel_pump_register(nullptr);
    }
    platform::TIniFile Ini() { return platform::TIniFile(shell_.ini); }
    std::string Project(const char* ext) const { return shell_.base + ext; }
    // A new process of the stand-in: the environment read again, the chip
    // erased.
    void Replug() { standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")(); }
    // The texts of the error boxes shown, one per line.
    std::string Errors() const {
        std::string out;
        for (const auto& s : ui_.History())
            if (s.kind == ui::TBoxKind::Error) out += s.text + "\n";
        return out;
    }
    size_t Count(const std::string& text) const {
        return static_cast<size_t>(std::count(view_.texts.begin(), view_.texts.end(), text));
    }

    qeltest::TempDir dir_;
    TSimulatedIcd simIcd_;
    platform::TDynamicLibrary standIn_;
    ui::TScriptedUi ui_;
    TFakeShell shell_;
    TFakeView view_;
    std::unique_ptr<TDbgFormModel> model_;
};

TEST_F(DebugSession, AGplinkCoffProjectComesUpReadyAndDisableFreesTheLibrary) {
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
    EXPECT_TRUE(ReadyText(model_->Display().Text)) << model_->Display().Text;
    EXPECT_EQ(model_->Display().Pc, "PC=0001");
    EXPECT_EQ(model_->Display().W, "W=00");
    EXPECT_EQ(model_->CodeTarget, "PIC16F877A") << "read from the .cof";
    EXPECT_EQ(model_->DetectedTarget, "PIC16F877A");
    EXPECT_EQ(model_->Device.Name(), "PIC16F877A");
    EXPECT_EQ(model_->Configure().GetOption("ICD F/W").rfind("ZUV ", 0), 0u);
    // The 16F877A takes no erase-and-program pass: the driver refuses the
    // pair, the session takes the fast mode, reads 5 V and asks nothing.
    EXPECT_EQ(model_->ProgramMode, 0);
    EXPECT_EQ(view_.romImages, std::vector<std::string>{Project(".hex")});

    // The debug file's sources; the first, relative to the project, opened
    // at the line of the program counter (address 1 belongs to the GOTO at
    // line 9 of the assembly).
    ASSERT_EQ(model_->SessionFileCount(), 2) << "the program and the processor's include file";
    EXPECT_EQ(model_->SessionFileName(0), "f877a_dbg.asm");
    EXPECT_EQ(model_->SessionFileIndex("F877A_DBG.ASM"), 0);
    EXPECT_EQ(model_->SessionFileName(2), "[Unknown file]");
    ASSERT_EQ(shell_.pages.size(), 1u);
    EXPECT_EQ(shell_.pages[0].file, (dir_ / "work" / "f877a_dbg.asm").string());
    EXPECT_TRUE(shell_.pages[0].debug);
    EXPECT_EQ(shell_.pages[0].line, 9);
    EXPECT_EQ(shell_.active, 0);
    EXPECT_EQ(shell_.shownLines, std::vector<std::string>{"0:9"});

    const TDebugActions& a = model_->Actions();
    EXPECT_TRUE(a.Run && a.SingleStep && a.StepOver && a.RunToCursor && a.Reset && a.Snapshot);
    EXPECT_FALSE(a.Halt || a.HaltVisible);
    EXPECT_TRUE(model_->Configure().ProfileButtonsEnabled());
    EXPECT_FALSE(shell_.enableAction);
    EXPECT_TRUE(shell_.disableAction);
    EXPECT_TRUE(shell_.windowActions);
    EXPECT_EQ(view_.shows, 1) << "the hidden Debug window is shown";
    EXPECT_EQ(shell_.toolbarDisabled, 0) << "the Debug toolbar is enabled again after each state";
    EXPECT_TRUE(IsLoaded(UsbDriver()));

    model_->StopDebugger(true, nullptr);
    EXPECT_EQ(model_->State(), dsOff);
    EXPECT_FALSE(model_->DriverLoaded());
    EXPECT_FALSE(IsLoaded(UsbDriver())) << "the driver library stays loaded";
    EXPECT_FALSE(view_.timer);
    EXPECT_EQ(view_.visibilitySaves, 1);
    EXPECT_EQ(view_.hideAlls, 1);
    EXPECT_EQ(view_.closes, 1);
    EXPECT_EQ(shell_.pages[0].line, 0) << "the execution mark stays";
    EXPECT_TRUE(shell_.enableAction);
    EXPECT_FALSE(shell_.disableAction);
    EXPECT_FALSE(shell_.windowActions);
    EXPECT_GE(shell_.hiddenItems, 1);
    EXPECT_TRUE(model_->ErrorLog().empty());
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

TEST_F(DebugSession, DisableDuringTheDownloadCancelsItAndFreesTheLibraryOnlyAfterTheCall) {
    bool stopped = false, timerInCall = false;
    onMessages = [&] {
        // The user's click, while the download waits inside the library.
        if (stopped || model_->State() != dsLoading || model_->DbgProxy() == nullptr ||
            model_->DbgProxy()->BusyCount() == 0)
            return;
        stopped = true;
        model_->StopDebugger(true, nullptr);
        timerInCall = view_.timer;
    };
    model_->EnableDebugger();
    onMessages = nullptr;
    ASSERT_TRUE(stopped) << "the download never waited";
    EXPECT_TRUE(timerInCall) << "the stop waits for the call in the library";
    EXPECT_TRUE(model_->DriverLoaded());
    EXPECT_TRUE(IsLoaded(UsbDriver())) << "freed before the stop timer's next look";
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_EQ(Count("Loading 100%"), 0u) << "the download went on to its end";
    EXPECT_EQ(Errors(), "") << "a cancelled download is no error";

    // A second Disable while the stop waits does nothing.
    model_->StopDebugger(true, nullptr);
    EXPECT_EQ(view_.timerStarts, 1);
    EXPECT_TRUE(model_->DriverLoaded());

    view_.Tick();
    EXPECT_FALSE(view_.timer);
    EXPECT_FALSE(model_->DriverLoaded());
    EXPECT_FALSE(IsLoaded(UsbDriver()));
    EXPECT_EQ(model_->State(), dsOff);
    EXPECT_EQ(view_.closes, 1);
    EXPECT_FALSE(view_.busy);
}

TEST_F(DebugSession, CompileReloadStartsAFreshSessionWithoutHidingTheWindows) {
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    ASSERT_EQ(Count("Attaching"), 1u);

    model_->AfterCompile();
    EXPECT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(Count("Attaching"), 2u) << "no new session";
    EXPECT_EQ(view_.closes + view_.hideAlls + view_.visibilitySaves, 0)
        << "the windows stay as they are";
    EXPECT_EQ(view_.shows, 1);
    EXPECT_TRUE(shell_.disableAction);

    // Switched off, a compile leaves the session alone.
    Ini().WriteString("VED-IDO", "COMPILE_RELOAD", "False");
    model_->Configure().RebuildGrid();
    model_->AfterCompile();
    EXPECT_EQ(model_->State(), dsReady);
    EXPECT_EQ(Count("Attaching"), 2u);
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

TEST_F(DebugSession, ANoEraseDownloadOverOtherCodeEndsWithTheVerificationResultsAlone) {
    // The 16F84A can be written without an erase. Other code goes in first
    // (that part cannot be debugged: its reset is refused afterwards).
    qeltest::ScopedEnv target("QEL_SIMICD_TARGET", "PIC16F84A");
    Replug();
    MakeProject(dir_ / "work", "f84a_other");
    model_->EnableDebugger();
    ASSERT_EQ(view_.romImages.size(), 0u);
    ASSERT_GE(Count("Loading 100%"), 1u) << ui_.HistoryText();
    model_->StopDebugger(true, nullptr);
    ASSERT_FALSE(model_->DriverLoaded());
    ui_.ClearHistory();
    model_->ClearErrorLog();

    MakeProject(dir_ / "work", "f84a");
    Ini().WriteString("EraseSettings", "EraseMode", "deNoErase");
    model_->EnableDebugger();
    EXPECT_EQ(model_->EraseMode, 2);
    EXPECT_EQ(model_->ProgramMode, 1);
    ASSERT_EQ(view_.reports.size(), 1u) << ui_.HistoryText();
    // Where the two programs differ the flash kept the bits of both.
    EXPECT_NE(view_.reports[0].find("0012\t"), std::string::npos) << view_.reports[0];
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_TRUE(model_->Actions().Reset);
    EXPECT_TRUE(ui_.History().empty()) << "no report beside the results: " << ui_.HistoryText();
    EXPECT_TRUE(model_->ErrorLog().empty());
}

TEST_F(DebugSession, AnotherDetectedPartAsksBeforeTheDownloadAndNoStopsThere) {
    qeltest::ScopedEnv target("QEL_SIMICD_TARGET", "PIC16F887");
    Replug();
    ui_.Answer(ui::qrNo);
    model_->EnableDebugger();
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    const auto& asked = ui_.History()[0];
    EXPECT_EQ(asked.text,
              "The detected target name: PIC16F887 does not match the code's target: PIC16F877A. "
              "Do you want to continue anyway?");
    EXPECT_EQ(asked.caption, "ICD");
    EXPECT_EQ(asked.buttons, ui::mbYes | ui::mbNo);
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_EQ(Count("Loading 100%"), 0u) << "downloaded all the same";
}

TEST_F(DebugSession, FastModeOnALowSupplyAsksFirst) {
    qeltest::ScopedEnv vdd("QEL_SIMICD_VDD", "3.3");
    Replug();
    ui_.Answer(ui::qrNo);
    model_->EnableDebugger();
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    const auto& asked = ui_.History()[0];
    EXPECT_EQ(asked.text,
              "**WARNING**\n"
              "The current program mode is set to fast.\n"
              "Fast mode only works with 5V devices. The current voltage level is: 3.30\n"
              "There may be problems programming target devices if you don't change it to normal "
              "mode.\n"
              "Use the program modes option from the Advanced screen in the ICD Program to change "
              "the mode to normal.\n"
              "The ICD Program can be launched from \"ICD Program\" toolbar button in the \"Debug "
              "Configure\" window.\n"
              "\n"
              "Do you want to continue anyway?");
    EXPECT_EQ(asked.caption, "ICD Warning");
    EXPECT_EQ(asked.buttons, ui::mbYes | ui::mbNo);
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_EQ(Count("Loading 100%"), 0u);
}

TEST_F(DebugSession, StartFailuresAreReportedInTheirWordsAndLeaveAWayOut) {
    const std::string cof = Project(".cof"), hex = Project(".hex"), cod = Project(".cod");
    const std::string huge = std::to_string(qeltest::kHugeFileBytes);
    // A hex file with the part line our compilers write, and gpasm's COD.
    auto codProject = [&] {
        std::ofstream(hex, std::ios::app) << ";PIC16F877A\r\n";
        fs::copy_file(fs::path(QEL_TEST_FIXTURES) / "watch" / "p14.cod", cod,
                      fs::copy_options::overwrite_existing);
    };
    auto standIn = [&](const char* knob, int value) {
        standIn_.Function<void (*)(int)>(knob)(value);
    };
    struct Case {
        const char* what;
        int format;
        std::function<void()> prepare;
        std::string message;  // the whole report, or its start before "..."
        TDebugSessionState state;
    } cases[] = {
        {"no ICD on the cable", kDebugFormatCoff, [&] { standIn("qel_ftd2xx_plug", 0); },
         "COMM port does not exist", dsNoCommunication},
        {"no .cof", kDebugFormatCoff, [&] { fs::remove(cof); },
         "Error loading the COF file: \"" + cof + "\" (...", dsNotReady},
        {"no .hex with the COD format", kDebugFormatExpandedCod, [&] { fs::remove(hex); },
         "Error loading the HEX file: \"" + hex + "\"", dsNotReady},
        {"no .hex beside the .cof", kDebugFormatCoff, [&] { fs::remove(hex); },
         "Error loading the HEX file: \"" + hex + "\" (Cannot open " + hex + ")", dsNotReady},
        // A word with bits beyond the part's 14, which icd refuses to
        // program: the ROM window shows it no way, and says why.
        {"a .hex word wider than the part's", kDebugFormatCoff,
         [&] { std::ofstream(hex, std::ios::trunc) << ":0200000005FFFA\r\n:00000001FF\r\n"; },
         "Error loading the HEX file: \"" + hex + "\" (" + hex +
             " holds 0xFF at 0x0001, the upper byte of the program memory word 0x0000: bits "
             "beyond the 14 of the PIC16F877A's words)",
         dsNotReady},
        {"gpasm's .cod", kDebugFormatExpandedCod, codProject, "Can not read .COD file " + cod,
         dsNotReady},
        {"standard COD", 1, codProject,
         "Only Expanded COD or COFF formats are supported by the debugger.", dsNotReady},
        // Files far larger than their kind, refused unread before anything
        // is programmed.
        {"a huge .cof", kDebugFormatCoff, [&] { fs::resize_file(cof, qeltest::kHugeFileBytes); },
         "Error loading the COF file: \"" + cof + "\" (" + cof + " is " + huge +
             " bytes; a COFF file holds at most 67108864 bytes)",
         dsNotReady},
        {"a huge .cod", kDebugFormatExpandedCod,
         [&] {
             codProject();
             fs::resize_file(cod, qeltest::kHugeFileBytes);
         },
         cod + " is " + huge + " bytes; a COD file holds at most 33554432 bytes", dsNotReady},
        {"a huge .hex", kDebugFormatExpandedCod, [&] { qeltest::MakeSparseFile(hex); },
         hex + " is " + huge + " bytes; an Intel HEX file holds at most 16777216 bytes",
         dsNotReady},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeProject(dir_ / "work");
        fs::remove(cod);
        shell_.format = c.format;
        c.prepare();
        ui_.ClearHistory();
        model_->ClearErrorLog();
        model_->EnableDebugger();
        EXPECT_EQ(model_->State(), c.state);
        EXPECT_TRUE(model_->Actions().Reset) << "nothing to leave the state by";
        const std::string errors = Errors();
        const auto dots = c.message.find("...");
        if (dots == std::string::npos)
            EXPECT_EQ(errors, c.message + "\n");
        else
            EXPECT_EQ(errors.rfind(c.message.substr(0, dots), 0), 0u) << errors;
        // Logged with the time of day.
        ASSERT_EQ(model_->ErrorLog().size(), 1u);
        const std::string& logged = model_->ErrorLog()[0];
        EXPECT_EQ(logged.substr(2, 1) + logged.substr(5, 1) + logged.substr(8, 2), "::  ");
        EXPECT_EQ(logged.substr(10) + "\n", errors);

        model_->StopDebugger(true, nullptr);
        EXPECT_FALSE(model_->DriverLoaded());
        EXPECT_EQ(model_->State(), dsOff);
        standIn("qel_ftd2xx_plug", 1);
    }
}

// A first connection through one ICD build that fails says the driver's
// words and then names the ICD there through the other build, in icd's
// words with this window's way to it; that way reaches Ready. With nothing
// there, or on the build that works, nothing more is said.
TEST_F(DebugSession, AFailedConnectionNamesTheIcdThereThroughTheOtherBuild) {
    platform::TDynamicLibrary lines;
    ASSERT_TRUE(lines.TryLoad(std::string(QEL_TEST_BASE) + "/standins/seriallines.so"));
    const auto resetLines = lines.Function<decltype(&qel_serial_reset)>("qel_serial_reset");
    model_->Configure().CandidateDlls = [] {
        return std::vector<std::string>{UsbDriver(), SessionSerialDriver()};
    };
    const std::string onCom =
        "The ports listed are serial ports of this computer (COM1): for an ICD on one of them, "
        "choose ZER-Izivur in the \"Debug Configure\" window, and its port in the ICD Program.";
    const std::string onUsb =
        "A USB ICD is listed (ZUV Umbo40): choose VED-IDO in the \"Debug Configure\" window.";
    const struct {
        const char* chosen;
        bool usbLibrary;    // the D2XX library loads, else none does
        bool usbIcd;        // the simulated ICD on the USB cable
        const char* ports;  // the serial-lines stand-in's
        std::string said;   // the report; empty: Ready
        const char* way;    // the entry named, which reaches Ready
        const char* usbPort = "Umbo40";
    } rows[] = {
        {"VED-IDO", false, false, "1=icd", "Unable to load FT2dxx Drivers. " + onCom, "ZER-Izivur"},
        {"VED-IDO", true, false, "1=icd", "COMM port does not exist. " + onCom, "ZER-Izivur"},
        {"VED-IDO", false, false, "", "Unable to load FT2dxx Drivers", nullptr},
        {"VED-IDO", true, true, "1=icd", "", nullptr},
        // The USB ICD is there, on a port the settings do not name.
        {"VED-IDO", true, true, "1=icd", "COMM port does not exist", nullptr, "Umbo4013"},
        {"ZER-Izivur", true, true, "", "COMM port does not exist. " + onUsb, "VED-IDO"},
        {"ZER-Izivur", false, false, "", "COMM port does not exist", nullptr},
        {"ZER-Izivur", true, true, "1=icd", "", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.chosen) + (row.usbLibrary ? " library" : "") +
                     (row.usbIcd ? " usb " : " ") + row.ports);
        qeltest::ScopedEnv library(
            "QEL_FTD2XX", row.usbLibrary ? std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"
                                         : (dir_ / "none.so").string());
        qeltest::ScopedEnv ports("QEL_SERIAL_PORTS", row.ports);
        Replug();
        standIn_.Function<void (*)(int)>("qel_ftd2xx_plug")(row.usbIcd ? 1 : 0);
        resetLines();
        Ini().WriteString("qeldebug", "Debugger-type", row.chosen);
        Ini().WriteString("VED-IDO", "PORT", row.usbPort);
        // The build the last row's choice stored for icd too.
        Ini().DeleteKey("Tavi-DEBUGGER", "ICD-KIND");
        ui_.ClearHistory();
        model_->EnableDebugger();
        EXPECT_EQ(model_->Configure().DebuggerName(), row.chosen);
        EXPECT_EQ(Errors(), row.said.empty() ? "" : row.said + "\n");
        EXPECT_EQ(model_->State(), row.said.empty() ? dsReady : dsNoCommunication);
        if (row.way != nullptr) {
            const auto& names = model_->Configure().DebuggerNames();
            const auto way = std::find(names.begin(), names.end(), row.way);
            ASSERT_NE(way, names.end());
            ui_.ClearHistory();
            model_->ChooseDebugger(static_cast<int>(way - names.begin()));
            for (int i = 0; i < 50 && view_.timer; ++i) view_.Tick();
            EXPECT_EQ(model_->State(), dsReady) << "through " << row.way << ": " << Errors();
        }
        model_->StopDebugger(true, nullptr);
        for (int i = 0; i < 50 && view_.timer; ++i) view_.Tick();
        ASSERT_FALSE(model_->DriverLoaded());
    }
    resetLines();
}

// The debugger libraries of the tests, with their record of calls.
class FakeSession : public DebugSession {
 protected:
    void UseLibrary(const char* file, const char* name) {
        ASSERT_TRUE(fake_.TryLoad(file));
        Ini().WriteString("qeldebug", "Debugger-type", name);
        model_->Configure().CandidateDlls = [file] { return std::vector<std::string>{file}; };
    }
    std::string Calls() {
        char buffer[8192] = {};
        fake_.Function<int (*)(char*, int)>("fake_driver_calls")(buffer, sizeof buffer);
        return buffer;
    }
    platform::TDynamicLibrary fake_;
};

TEST_F(FakeSession, AProductionProgrammerThatRefusesItsSocketIsReportedAndStillStops) {
    UseLibrary(QEL_FAKE_PROGRAMMER, "VED-IDO");
    model_->EnableDebugger();
    const std::string refused =
        "The production programmer's operations is not available in this build";
    EXPECT_EQ(model_->Configure().GetOption("Vorka Supplies Vdd"), "False")
        << "the programmer's own row";
    EXPECT_EQ(Errors(), refused + "\n");
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_NE(Calls().find("DBG_VORKA_DEACTIVATE 2 255"), std::string::npos);

    // A restart after a compile leaves the socket alone.
    model_->AfterCompile();
    EXPECT_EQ(Calls().find("DBG_VORKA_DEACTIVATE 2 255\nDBG_ESTABLISH"), std::string::npos);

    // Disabling deactivates the socket first; refused, the stop goes on.
    ui_.ClearHistory();
    model_->StopDebugger(true, nullptr);
    EXPECT_EQ(Errors(), refused + "\n");
    EXPECT_EQ(Calls(), "DBG_VORKA_DEACTIVATE 2 255");
    EXPECT_FALSE(model_->DriverLoaded());
    EXPECT_EQ(model_->State(), dsOff);
}

TEST_F(FakeSession, TheSimulatorForcesTheCodesPartAndSkipsTheIcdsChecks) {
    UseLibrary(QEL_FAKE_SIMULATOR, "Simulator");
    struct Case {
        const char* programMode;
        int answer;  // to the low supply question; -1 none asked
        TDebugSessionState state;
    } cases[] = {
        {"pmEraseProgram", -1, dsReady},
        {"pmProgramOnly", ui::qrNo, dsNotReady},
        {"pmProgramOnly", ui::qrYes, dsReady},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programMode);
        Ini().WriteString("ProgramSettings", "ProgramMode", c.programMode);
        ui_.ClearHistory();
        if (c.answer >= 0) ui_.Answer(c.answer);
        // Started with "+DEBUGLOG" the driver logs its traffic too.
        shell_.commLog = c.answer < 0;
        model_->EnableDebugger();
        EXPECT_EQ(model_->State(), c.state) << ui_.HistoryText();
        const std::string calls = Calls();
        EXPECT_EQ(calls.rfind("DBG_SET_WARNING_CALLBACK callback\n", 0), 0u) << calls;
        EXPECT_EQ(calls.find("DBG_STARTLOG 255") != std::string::npos, shell_.commLog) << calls;
        EXPECT_NE(calls.find("DBG_FORCE_CHIP PIC16F877A 255"), std::string::npos) << calls;
        for (const char* icdOnly : {"DBG_GET_TARGET_NAME", "DBG_READ_REVISION"})
            EXPECT_EQ(calls.find(icdOnly), std::string::npos) << icdOnly << " in " << calls;
        // Its options are read at the first session too: its empty
        // "Processor" takes the code's part.
        EXPECT_NE(calls.find("DBG_GET_OPTIONS"), std::string::npos) << calls;
        EXPECT_EQ(model_->Configure().GetOption("Processor"), "PIC16F877A");
        EXPECT_EQ(model_->Device.Name(), "PIC16F877A");
        EXPECT_EQ(model_->Configure().MonitorFontSize, 9);
        EXPECT_EQ(model_->DetectedTarget, "PIC16F877A");
        // The supply is read in the fast mode only.
        EXPECT_EQ(calls.find("DBG_READ_VDD") != std::string::npos, c.answer >= 0) << calls;
        ASSERT_EQ(ui_.History().size(), c.answer >= 0 ? 1u : 0u) << ui_.HistoryText();
        if (c.answer >= 0) {
            EXPECT_EQ(ui_.History()[0].caption, "ICD Warning");
            EXPECT_NE(ui_.History()[0].text.find("The current voltage level is: 3.00\n"),
                      std::string::npos);
        }
        if (c.state == dsReady) {
            EXPECT_EQ(model_->Display().Text, "Ready MCU at 19.66 MHz");
            EXPECT_NE(calls.find("DBG_DOWNLOAD_TO_TARGET " + Project(".cof") + " 1 255"),
                      std::string::npos)
                << calls;
        }
        model_->StopDebugger(true, nullptr);
        ASSERT_FALSE(model_->DriverLoaded());
    }
}

TEST_F(FakeSession, EachStepsFailureIsReportedOnceAndEndsTheStartInItsState) {
    UseLibrary(QEL_FAKE_ICD, "TestIcd");
    const auto fail = fake_.Function<void (*)(const char*)>("fake_driver_fail");
    const auto firmware = fake_.Function<void (*)(const char*)>("fake_driver_firmware");
    struct Case {
        const char* failing;
        const char* firmware;
        std::string report;
        TDebugSessionState state;
    } cases[] = {
        {"DBG_ESTABLISH_COMMUNICATION", "ZUV 2.01", "DBG_ESTABLISH_COMMUNICATION failed",
         dsNoCommunication},
        {"DBG_GET_TARGET_NAME", "ZUV 2.01",
         "DBG_GET_TARGET_NAME failed\n"
         "\n"
         "\n"
         "Target detection problems may be due to the ICD firmware not supporting\n"
         "your target chip's family type\n"
         "The current ICD firmware supports the following targets:\n"
         "PIC16 PIC18 \n"
         "\n"
         "To use firmware that does support your target's device family,\n"
         "use the ICD Program to update the firmware. The ICD Program can be launched from\n"
         "\"ICD Program\" toolbar button in the \"Debug Configure\" window.",
         dsNoCommunication},
        // Not the maker's firmware: nothing would be enabled in Attaching.
        {"", "MC 1.00", "ICD unit does not have ZUV firmware loaded.", dsNotReady},
        {"DBG_DOWNLOAD_TO_TARGET", "ZUV 2.01", "DBG_DOWNLOAD_TO_TARGET failed", dsNotReady},
        {"DBG_GET_VERIFICATION_RESULTS", "ZUV 2.01", "There were program verification errors",
         dsNotReady},
        {"DBG_RESET", "ZUV 2.01", "DBG_RESET failed", dsNotReady},
        // Without the clock the session still comes up.
        {"DBG_GET_CLOCK_SPEED", "ZUV 2.01", "DBG_GET_CLOCK_SPEED failed", dsReady},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        ui_.ClearHistory();
        fail(c.failing);
        firmware(c.firmware);
        model_->EnableDebugger();
        EXPECT_EQ(model_->State(), c.state);
        EXPECT_EQ(Errors(), c.report + "\n");
        EXPECT_EQ(model_->Actions().Reset, true);
        EXPECT_TRUE(model_->Configure().SessionButtonsEnabled())
            << "Reload and ICD Program lead out of the state";
        model_->StopDebugger(true, nullptr);
        ASSERT_FALSE(model_->DriverLoaded());
    }
}

TEST_F(FakeSession, APic18IsSteppedOnceWhenItsStackPointerReadsZeroAfterTheReset) {
    UseLibrary(QEL_FAKE_SIMULATOR, "Simulator");
    // gplink's PIC18F452 program.
    fs::copy_file(fs::path(QEL_TEST_FIXTURES) / "coff" / "p18.cof", Project(".cof"),
                  fs::copy_options::overwrite_existing);
    const auto ramByte = fake_.Function<void (*)(int)>("fake_driver_ram_byte");
    struct Case {
        int stackPointer;
        const char* multiple;
        const char* calls;  // from the reset to the clock
    } cases[] = {
        {0x00, "False", "DBG_RESET 255\nDBG_READ_RAM 4092 1 255\nDBG_STEP 0 0 255"},
        {0x20, "False", "DBG_RESET 255\nDBG_READ_RAM 4092 1 255\nDBG_STEP 0 0 255"},
        {0x01, "False", "DBG_RESET 255\nDBG_READ_RAM 4092 1 255"},
        // Several breakpoints, when asked for, once the clock is known.
        {0x01, "True", "DBG_RESET 255\nDBG_READ_RAM 4092 1 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stackPointer) + " " + c.multiple);
        ramByte(c.stackPointer);
        Ini().WriteString("SIMULATOR", "MULTIPLE_BREAKPOINTS_ENABLED", c.multiple);
        model_->EnableDebugger();
        ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
        EXPECT_EQ(model_->CodeTarget, "PIC18F452");
        EXPECT_EQ(model_->PC, 0);
        EXPECT_EQ(model_->RamWindowSize, 4095);
        // The 18F452's record lets its breakpoint option be edited.
        EXPECT_EQ(model_->Configure().OptionRows()[6].rfind("Multiple Breakpoints Enabled;B;", 0),
                  0u);
        const std::string calls = Calls();
        const auto reset = calls.find("DBG_RESET");
        const auto clock = calls.find("\nDBG_GET_CLOCK_SPEED");
        ASSERT_NE(clock, std::string::npos) << calls;
        EXPECT_EQ(calls.substr(reset, clock - reset), c.calls);
        const bool breakMode = calls.find("DBG_SET_BREAK_MODE 1 255") != std::string::npos;
        EXPECT_EQ(breakMode, std::string(c.multiple) == "True") << calls;
        model_->StopDebugger(true, nullptr);
    }
    ramByte(-1);
}

// Run steps off the software breakpoint it stopped at through the target's
// return address: all three bytes of it, low first, for a breakpoint above
// 64 KB whose bytes all differ.
TEST_F(FakeSession, ARunStepsOffASoftwareBreakpointThroughItsWholeReturnAddress) {
    UseLibrary(QEL_FAKE_SIMULATOR, "Simulator");
    fs::copy_file(fs::path(QEL_TEST_FIXTURES) / "coff" / "p18.cof", Project(".cof"),
                  fs::copy_options::overwrite_existing);
    Ini().WriteString("SIMULATOR", "MULTIPLE_BREAKPOINTS_ENABLED", "True");
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    const auto haltPc = fake_.Function<void (*)(int32_t)>("fake_driver_halt_pc");
    haltPc(0x1234C);  // one instruction past the breakpoint word at 0x1234A
    Calls();
    model_->Run();
    haltPc(0x123);
    const std::string calls = Calls();
    EXPECT_NE(calls.find("DBG_GO1 255 1\n"
                         "DBG_CLEAR_BREAK 74570 255\n"
                         "DBG_READ_RAM 4092 1 255\n"
                         "DBG_WRITE_RAM 4093 3 74 35 1 255\n"
                         "DBG_STEP 74572 0 255\n"
                         "DBG_SET_BREAK 74570 255\n"),
              std::string::npos)
        << calls;
}

TEST_F(FakeSession, ARefusedEraseModePairGetsOneAdjustedPairAndNoMessage) {
    UseLibrary(QEL_FAKE_SIMULATOR, "Simulator");
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    const auto refuse = fake_.Function<void (*)(int)>("fake_driver_refuse_erase");
    struct Case {
        const char* erase;
        const char* program;
        int refusals;
        const char* calls;
        uint8_t eraseMode, programMode;
    } cases[] = {
        {"deNoErase", "pmProgramOnly", 1, "DBG_SET_ERASE_MODE 2 0\nDBG_SET_ERASE_MODE 0 0", 0, 0},
        {"deNoErase", "pmEraseProgram", 1, "DBG_SET_ERASE_MODE 2 1\nDBG_SET_ERASE_MODE 0 0", 0, 0},
        {"deLimitedErase", "pmEraseProgram", 1, "DBG_SET_ERASE_MODE 1 1\nDBG_SET_ERASE_MODE 1 0", 1,
         0},
        {"deAlwaysErase", "pmProgramOnly", 1, "DBG_SET_ERASE_MODE 0 0\nDBG_SET_ERASE_MODE 0 1", 0,
         1},
        // The adjusted pair is sent once, whatever the answer.
        {"DENOERASE", "PMPROGRAMONLY", 2, "DBG_SET_ERASE_MODE 2 0\nDBG_SET_ERASE_MODE 0 0", 0, 0},
        {"something", "else", 0, "DBG_SET_ERASE_MODE 0 1", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.erase) + " " + c.program);
        Ini().WriteString("EraseSettings", "EraseMode", c.erase);
        Ini().WriteString("ProgramSettings", "ProgramMode", c.program);
        Calls();
        refuse(c.refusals);
        model_->ApplyEraseSettings();
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(model_->EraseMode, c.eraseMode);
        EXPECT_EQ(model_->ProgramMode, c.programMode);
        refuse(0);
    }
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

TEST_F(FakeSession, AReloadThatFailsBeforeTheWindowsStartLeavesTheProjectAsItSavedIt) {
    UseLibrary(QEL_FAKE_SIMULATOR, "Simulator");
    const std::string pjt = Project(".pjt");
    platform::TIniFile(pjt).WriteString("debugbreak", "list", "0x10,0x20");
    TFakeWindow window;
    model_->SetWindows({&window});
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    ASSERT_EQ(window.breaks, "0x10,0x20");
    ASSERT_TRUE(model_->SettingsLoaded);

    // The restart fails at its first step; the reload saved the windows.
    fs::remove(Project(".cof"));
    model_->ReloadTarget();
    EXPECT_EQ(window.saved, 1);
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_FALSE(model_->SettingsLoaded);
    // What the window holds now is not the project's any more.
    window.breaks.clear();
    model_->StopDebugger(true, nullptr);
    EXPECT_EQ(window.saved, 1) << "the stop saved the window again";
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("debugbreak", "list", ""), "0x10,0x20");
    EXPECT_FALSE(model_->DriverLoaded());
}

TEST_F(FakeSession, TheWindowsStartInTheirOrderAndTheShowingOnesRefresh) {
    UseLibrary(QEL_FAKE_SIMULATOR, "Simulator");
    TFakeWindow shown, hidden, floating;
    hidden.showing = false;
    floating.ownSite = true;
    model_->SetWindows({&shown, &hidden, &floating});
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    for (const TFakeWindow* w : {&shown, &hidden, &floating}) EXPECT_EQ(w->started, 1);
    EXPECT_EQ(shown.refreshed, 1);
    EXPECT_EQ(hidden.refreshed, 0) << "a window that cannot be seen read the target";
    EXPECT_EQ(floating.refreshed, 1);

    // An error report enables the windows outside the Debug window.
    shown.enabled = floating.enabled = false;
    model_->ReportError("The target is gone");
    EXPECT_TRUE(floating.enabled);
    EXPECT_FALSE(shown.enabled);
    ASSERT_EQ(model_->ErrorLog().size(), 1u);
    EXPECT_EQ(model_->ErrorLog()[0].substr(8), "  The target is gone");

    // A window that refuses to start ends the start there.
    hidden.startResult = false;
    model_->ReloadTarget();
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_EQ(shown.started, 2);
    EXPECT_EQ(hidden.started, 2);
    EXPECT_EQ(floating.started, 1);
    EXPECT_FALSE(model_->SettingsLoaded);

    model_->StopDebugger(true, nullptr);
    for (const TFakeWindow* w : {&shown, &hidden, &floating}) EXPECT_EQ(w->stopped, 1);
}

TEST_F(FakeSession, BindingFailuresAreShownInABoxAndLeaveNoDriver) {
    struct Case {
        const char* what;
        std::vector<std::string> libraries;
        std::string watch;
        std::string message;
    } cases[] = {
        // The watch library is bound once per run: its failure comes first.
        {"watch library without an entry",
         {QEL_FAKE_SIMULATOR},
         QEL_FAKE_WATCH_NOIO,
         std::string("The file \"") + QEL_FAKE_WATCH_NOIO +
             "\" doesn't seem to be a valid watch library."},
        {"no debugger installed", {}, "", "List index out of bounds (-1)"},
        {"a library without an entry",
         {QEL_FAKE_NOVORKA_NAMED},
         "",
         std::string("The file \"") + QEL_FAKE_NOVORKA_NAMED +
             "\" doesn't seem to be a valid ZUV debugging library. The function "
             "DBG_VORKA_DEACTIVATE coudln't be found"},
    };
    const auto watchLibrary = model_->WatchLibraryPath;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ini().WriteString("qeldebug", "Debugger-type", "");
        model_->Configure().CandidateDlls = [&] { return c.libraries; };
        model_->WatchLibraryPath = c.watch.empty() ? watchLibrary : [&] { return c.watch; };
        ui_.ClearHistory();
        model_->EnableDebugger();
        EXPECT_FALSE(model_->DriverLoaded());
        EXPECT_EQ(model_->State(), dsOff);
        ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
        EXPECT_EQ(ui_.History()[0].text, c.message);
        EXPECT_EQ(ui_.History()[0].caption, "Error");
        EXPECT_TRUE(model_->ErrorLog().empty()) << "a binding failure is not logged";
    }
}

TEST_F(FakeSession, TheExecutionLineFollowsTheListingWhenItIsTheActivePage) {
    UseLibrary(QEL_FAKE_SIMULATOR, "Simulator");
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    const std::string source = (dir_ / "work" / "f877a_dbg.asm").string();
    ASSERT_EQ(shell_.PageOfFile(source), 0);
    // The listing on the active page: it scrolls, the source is not opened.
    shell_.pages.push_back({Project(".lst")});
    shell_.active = 1;
    shell_.shownLines.clear();
    model_->ShowSourcePosition(0, 12, true, 40);
    EXPECT_EQ(shell_.pages[1].line, 40);
    EXPECT_TRUE(shell_.pages[1].debug);
    EXPECT_EQ(shell_.pages[0].line, 12);
    EXPECT_EQ(shell_.active, 1);
    EXPECT_EQ(shell_.shownLines, std::vector<std::string>{"1:40"});

    // The ROM and Stack windows' jumps: the listing line while the listing
    // is active, else the source line, with focus and the line selected.
    shell_.shownLines.clear();
    model_->GotoSourcePosition(0, 12, 40);
    shell_.active = 0;
    model_->GotoSourcePosition(0, 14, 44);
    model_->GotoSourcePosition(7, 1, 1);
    EXPECT_EQ(shell_.shownLines,
              (std::vector<std::string>{"1:40 focus select", "0:14 focus select"}));
}

}  // namespace

namespace {

TEST_F(FakeSession, IcdProgramRunsIcdThroughTheDriverAndReloadsOnlyFromReady) {
    UseLibrary(QEL_FAKE_SIMULATOR, "Simulator");
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    Calls();
    view_.texts.clear();
    model_->IcdProgram();
    EXPECT_EQ(model_->State(), dsReady);
    ASSERT_FALSE(view_.texts.empty());
    EXPECT_EQ(view_.texts[0], "Busy");
    EXPECT_EQ(view_.texts[1], "ICD Control Running") << "in place of Busy while icd runs";
    const std::string calls = Calls();
    EXPECT_EQ(calls.rfind("DBG_LAUNCH_CONFIGURATION " + pc_dirs::IcdDir() + " 255\n", 0), 0u)
        << calls;
    EXPECT_NE(calls.find("DBG_ESTABLISH_COMMUNICATION"), std::string::npos)
        << "a whole new session start: " << calls;
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();

    // A launch that fails (icd missing) is told with the driver's text, as
    // an error; the session is taken up again all the same.
    fake_.Function<void (*)(const char*)>("fake_driver_fail")("DBG_LAUNCH_CONFIGURATION");
    model_->IcdProgram();
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].text, "DBG_LAUNCH_CONFIGURATION failed");
    EXPECT_EQ(ui_.History()[0].kind, platform::ui::TBoxKind::Error);
    EXPECT_EQ(model_->State(), dsReady);
    model_->StopDebugger(true, nullptr);

    // From Not Ready the state comes back and nothing restarts.
    UseLibrary(QEL_FAKE_PROGRAMMER, "VED-IDO");
    model_->EnableDebugger();
    ASSERT_EQ(model_->State(), dsNotReady);
    Calls();
    model_->IcdProgram();
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_EQ(Calls(), "DBG_LAUNCH_CONFIGURATION " + pc_dirs::IcdDir() + " 255");
}

}  // namespace
