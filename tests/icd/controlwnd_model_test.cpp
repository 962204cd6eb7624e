// The main window's model: which controls each kind of ICD enables, and the
// download road of ProgramTarget, first against the scripted driver for its
// branches, then against the USB driver library with the USB-serial
// stand-in and its simulated ICD: a chip programmed from a gplink file and
// read back from the simulated ICD's state file, IDs burned into program
// memory and EEPROM, the counter, list and log moving only after a
// download that succeeded.
#include "icd/controlwnd_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>

#include "common/pc_chipr.h"
#include "icd/burncode_model.h"
#include "icd/progressview_model.h"
#include "icd/verifydisplay_model.h"
#include "platform/inifile.h"
#include "standins/simicd/simicdstate.h"
#include "tests/icd/icdprogtest.h"
#include "tests/icd/icdtest.h"

namespace fs = std::filesystem;
using platform::ui::qrNo;
using platform::ui::qrYes;

namespace {

class TPrompt final : public icd::TBurnPrompt {
 public:
    bool Prompt(const std::string& text, const std::string&, std::string& newValue, bool) override {
        asked += text + "\n";
        if (answers.empty()) return false;
        newValue = answers.front();
        answers.pop_front();
        return true;
    }
    std::deque<std::string> answers;
    std::string asked;
};

class TResults final : public icd::TVerificationView {
 public:
    bool ShowResults(const std::string& report) override {
        shown.push_back(report);
        return !report.empty();
    }
    std::vector<std::string> shown;
};

// A progress window that presses Cancel, or runs an action, at its nth call.
class TProgress final : public icd::TProgressView {
 public:
    int calls = 0;
    int actAt = 0;                 // 0: never
    std::function<void()> action;  // none: Cancel

 protected:
    void ViewChanged() override {
        if (++calls != actAt) return;
        if (action)
            action();
        else
            Cancel();
    }
};

std::string Enabled(const icd::TControlWndModel& m) {
    std::string s;
    for (int c = 0; c < icd::ctControlCount; ++c) s += m.Enabled(icd::TControl(c)) ? '1' : '0';
    return s;
}

class ControlWnd : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        model_.Connection.IcdKind = icd::ikOwn;
        model_.Connection.Port = "ZUV Umbo40";
        model_.Views = {&prompt_, &progress_, &results_};
    }
    std::string Hex(const std::string& name, const std::vector<std::string>& header) {
        // An empty notice first: the lines given are the header's later ones.
        std::string text = ";$\r\n\r\n";
        for (const auto& l : header) text += l + "\r\n";
        text += qeltest::ReadText(icdtest::Pic16Fixture("f877a.hex"));
        qeltest::WriteText(File(name), text);
        return File(name).string();
    }

    icd::TControlWndModel model_;
    TPrompt prompt_;
    TProgress progress_;
    TResults results_;
};

}  // namespace

TEST_F(ControlWnd, EachKindOfIcdEnablesItsControls) {
    struct Case {
        uint8_t kind;
        const char* processor;
        bool reloadMessage;
        // Download TestTarget Run Update TestIcd Port Comm Help Advanced Recent Picture
        const char* enabled;
        int boxes;
    } cases[] = {
        {icd::ikMicrochip, "", true, "10010101011", 0},
        {icd::ikOwn, "PIC16F877A", true, "11111111111", 0},
        {icd::ikOwn, "MCP250XX", true, "11011111111", 0},
        {icd::ikNeedsReload, "", false, "00010101001", 0},
        {icd::ikNeedsReload, "", true, "00010101001", 1},
    };
    for (const auto& c : cases) {
        ui_.ClearHistory();
        model_.Connection.IcdKind = c.kind;
        model_.Connection.Processor = c.processor;
        model_.DisableControls();
        EXPECT_TRUE(model_.Busy());
        EXPECT_FALSE(model_.ShortcutsEnabled());
        // Help and the picture are never disabled.
        EXPECT_EQ(Enabled(model_), "00000001001") << c.enabled;
        model_.EnableControls(c.reloadMessage);
        EXPECT_EQ(Enabled(model_), c.enabled) << int(c.kind) << " " << c.processor;
        EXPECT_FALSE(model_.Busy());
        EXPECT_TRUE(model_.ShortcutsEnabled());
        ASSERT_EQ(ui_.History().size(), size_t(c.boxes));
        if (c.boxes) {
            EXPECT_EQ(ui_.History()[0].text, "Current ZUV firmware needs reloading");
        }
    }
}

TEST_F(ControlWnd, ASuccessfulDownloadNamesTheTargetAndIsRemembered) {
    icd::TargetState().SetShowDownloadComplete(true);
    icd::TargetState().SetRunning(true);
    int changes = 0;
    model_.OnChanged = [&] { ++changes; };
    const std::string hex = Hex("a.hex", {});
    EXPECT_TRUE(model_.ProgramTarget(hex)) << ui_.HistoryText();
    EXPECT_EQ(model_.Status(), "PIC16F877A");
    EXPECT_EQ(model_.Connection.Processor, "PIC16F877A");
    EXPECT_EQ(model_.RecentFiles.Items(), std::vector<std::string>{hex});
    EXPECT_FALSE(icd::TargetState().Running());
    EXPECT_FALSE(model_.Busy());
    EXPECT_GT(changes, 0);
    EXPECT_EQ(usb_->CallsOf("DBG_DOWNLOAD_TO_TARGET"), hex + " debug=0\n");
    EXPECT_EQ(usb_->CallsOf("DBG_GET_VERIFICATION_RESULTS"), "size\nbuffer 0\n");
    EXPECT_EQ(usb_->CallsOf("DBG_SET_ERASE_MODE"), "0 0\n0 0\n")
        << "the erase mode is set after the target check and again after a clean verify";
    EXPECT_EQ(results_.shown, std::vector<std::string>{""});
    EXPECT_EQ(progress_.calls, 4) << "shown at the first call, then each percent";
    EXPECT_FALSE(progress_.Shown()) << "hidden after the download";
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text, "Download completed. 100% success.");
    EXPECT_EQ(ui_.History()[0].caption, "ICD");
}

TEST_F(ControlWnd, AReportOpensTheResultsAndTheDownloadCountsAsFailed) {
    usb_->set("report", "0010\t3055\t3066\t\r\n\r\n\r\n");
    icd::TargetState().SetShowDownloadComplete(true);
    EXPECT_FALSE(model_.ProgramTarget(Hex("a.hex", {})));
    EXPECT_EQ(results_.shown, std::vector<std::string>{"0010\t3055\t3066\t\r\n\r\n\r\n"});
    EXPECT_TRUE(ui_.History().empty()) << "no success message";
    EXPECT_FALSE(model_.Busy());
}

TEST_F(ControlWnd, EveryWayOutOfTheRoadEnablesTheControlsAgain) {
    const std::string hex = Hex("a.hex", {";PIC16F877a"});
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<int> answers;
        const char* lastBox;
    } cases[] = {
        {"target declined", [] {}, {qrNo}, ""},
        {"download fails",
         [&] { usb_->fail("DBG_DOWNLOAD_TO_TARGET", "Could not write"); },
         {qrYes},
         "Could not write"},
        {"Cancel pressed", [&] { progress_.actAt = 2; }, {qrYes}, "Canceled by the user"},
        {"report size refused",
         [&] { usb_->fail("DBG_GET_VERIFICATION_RESULTS", "Unsupported ICD type"); },
         {qrYes},
         "Unsupported ICD type"},
        {"driver gone",
         [] { icd::UnloadDrivers(); },
         {},
         "Could not load function: DBG_GET_TARGET_NAME"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(icd::LoadDriverLibraries());
        ASSERT_TRUE(icd::SelectDriver(icd::kUsbDriver));
        usb_->reset();
        ui_.ClearHistory();
        progress_ = TProgress{};
        for (int a : c.answers) ui_.Answer(a);
        c.arrange();
        EXPECT_FALSE(model_.ProgramTarget(hex)) << c.what;
        EXPECT_FALSE(model_.Busy()) << c.what;
        EXPECT_TRUE(model_.Enabled(icd::ctDownload)) << c.what;
        const std::string last = ui_.History().empty() ? "" : ui_.History().back().text;
        EXPECT_EQ(last.substr(0, last.rfind('?') == std::string::npos ? last.size() : 0), c.lastBox)
            << c.what << "\n"
            << ui_.HistoryText();
        EXPECT_FALSE(progress_.Shown()) << c.what;
    }
}

// The main window's model with its connection dialog over the scripted
// driver, its window hooks recorded.
namespace {

class TWindowModel final : public icd::TControlWndModel {
 public:
    int closed = 0;
    int advanced = 0;

 protected:
    void CloseWindow() override { ++closed; }
    void ShowAdvanced() override { ++advanced; }
};

class MainWindowModel : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        // The whole stub is the USB build, which the stored settings select.
        platform::TIniFile(IniPath()).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
        dialog_.FormCreate();
        model_.ConnectionDialog = &dialog_;
        icd::TargetState().AddListener(&model_);
        usb_->reset();
        ui_.ClearHistory();
    }
    std::filesystem::path IniPath() const { return File("zorvu/qel.ini"); }

    icd::TCntdlgModel dialog_;
    TWindowModel model_;
};

}  // namespace

TEST_F(MainWindowModel, ConnectShowsTheIcdItsTargetsAndThePort) {
    struct Case {
        const char* firmware;
        const char* families;
        bool revision;
        const char* status;
        const char* icdType;
        const char* targets;
        const char* port;
    } cases[] = {
        {"ZUV 2.05", "6", true, "PIC16F877A", "ZUV 2.05 Rev #35 for PIC16 PIC18", "PIC16 and PIC18",
         "USB - 250000"},
        {"ZUV 2.05", "2", false, "PIC16F877A", "ZUV 2.05 for PIC16", "PIC16", "USB - 250000"},
        {"ZUV 2.05", "0x14", true, "PIC16F877A", "ZUV 2.05 Rev #35 for PIC18 DSPIC", "PIC18",
         "USB - 250000"},
        {"MC 1.02", "6", true, "", "MC 1.02", "PIC18", "USB - 250000"},
        {"Unknown", "6", true, "Reload firmware", "ZUV", "PIC18", "USB - 19200"},
    };
    // The maker's ICD loads its display settings as it connects.
    platform::TIniFile(IniPath()).WriteString("VED-IDO", "Target Message Text", "Targets: %T, %t");
    for (const auto& c : cases) {
        usb_->reset();
        ui_.ClearHistory();
        usb_->set("firmware", c.firmware);
        usb_->set("families", c.families);
        if (!c.revision) usb_->fail("DBG_READ_REVISION", "No answer");
        EXPECT_TRUE(model_.Connect(true)) << c.firmware << ui_.HistoryText();
        EXPECT_EQ(model_.Status(), c.status) << c.firmware;
        EXPECT_EQ(model_.Panel(icd::spIcdType), c.icdType) << c.firmware;
        EXPECT_EQ(model_.TargetsSupported(), c.targets) << c.firmware << ": kept from before";
        EXPECT_EQ(model_.Panel(icd::spPort), c.port) << c.firmware;
    }
    EXPECT_EQ(model_.MessageLabel(), "") << "firmware to reload empties the message";
    model_.SetTargetsSupported("PIC16");
    EXPECT_EQ(model_.MessageLabel(), "Targets: PIC16, PIC16");

    // The maker's ICD not connected: nothing more is shown.
    model_.Connection.IcdKind = icd::ikOwn;
    usb_->reset();
    usb_->fail("DBG_ESTABLISH_COMMUNICATION", "No response from icd");
    model_.SetPanel(icd::spPort, "before");
    EXPECT_FALSE(model_.Connect(true));
    EXPECT_EQ(model_.Panel(icd::spPort), "before");
}

TEST_F(MainWindowModel, TheOperationButtonsReportThroughTheirBoxesAndPanels) {
    struct Case {
        const char* what;
        std::function<void()> press;
        const char* failing;  // the export made to fail, or none
        const char* boxes;
        const char* status;
    } cases[] = {
        {"Test Target", [&] { model_.TestTargetClick(); }, nullptr, "ICD: Target test passed\n",
         "PIC18F452"},
        {"Test Target fails", [&] { model_.TestTargetClick(); }, "DBG_TEST_TARGET",
         "ICD Error: It broke\n", "Not Detected"},
        {"Test ICD", [&] { model_.TestIcdClick(); }, nullptr, "ICD: ICD test passed\n", "before"},
        {"Test ICD fails", [&] { model_.TestIcdClick(); }, "DBG_TEST_ICD", "ICD Error: It broke\n",
         "before"},
        {"Run", [&] { model_.RunProgramClick(); }, "DBG_RUN", "ICD Error: It broke\n", "before"},
        {"the driver gone",
         [&] {
             icd::UnloadDrivers();
             model_.TestIcdClick();
         },
         nullptr, "ICD Error: Could not load function: DBG_TEST_ICD\n", "before"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(icd::LoadDriverLibraries());
        ASSERT_TRUE(icd::SelectDriver(icd::kUsbDriver));
        usb_->reset();
        ui_.ClearHistory();
        usb_->set("target", "PIC18F452");
        if (c.failing) usb_->fail(c.failing, "It broke");
        model_.SetStatus("before");
        model_.Connection.IcdKind = icd::ikOwn;
        c.press();
        EXPECT_EQ(ui_.HistoryText(), c.boxes) << c.what;
        EXPECT_EQ(model_.Status(), c.status) << c.what;
        EXPECT_FALSE(model_.Busy()) << c.what;
        EXPECT_TRUE(model_.Enabled(icd::ctTestIcd)) << c.what;
    }
    EXPECT_EQ(model_.Connection.Processor, "PIC18F452");
}

TEST_F(MainWindowModel, RunLetsTheTargetGoAndHaltsItAgain) {
    EXPECT_EQ(model_.RunCaption(), "Run Program");
    model_.RunProgramClick();
    EXPECT_TRUE(icd::TargetState().Running());
    EXPECT_EQ(model_.RunCaption(), "Stop Program");
    model_.RunProgramClick();
    EXPECT_FALSE(icd::TargetState().Running());
    EXPECT_EQ(model_.RunCaption(), "Run Program");
    EXPECT_EQ(usb_->CallsOf("DBG_RUN") + usb_->CallsOf("DBG_HALT"), "\n\n");
    usb_->fail("DBG_HALT", "Target does not stop");
    icd::TargetState().SetRunning(true);
    model_.RunProgramClick();
    EXPECT_TRUE(icd::TargetState().Running()) << "a halt that failed leaves it running";
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Target does not stop\n");
}

TEST_F(MainWindowModel, CheckCommTestsTheDriversPortOrTheDeviceNumber) {
    struct Case {
        const char* port;
        const char* tested;
    } cases[] = {
        {"COM3", "-1"}, {"ZUV Umbo40", "0"}, {"ZUV Umbo40 2", "2"}, {"com1", "1"}, {"", "0"},
    };
    for (const auto& c : cases) {
        usb_->reset();
        dialog_.SetPortText(c.port);
        model_.CheckCommClick();
        EXPECT_EQ(usb_->CallsOf("DBG_TEST_COMM"), std::string(c.tested) + "\n") << c.port;
    }
    ui_.ClearHistory();
    usb_->fail("DBG_TEST_COMM", "Port 2 does not answer");
    model_.CheckCommClick();
    usb_->fail("DBG_TEST_COMM", nullptr);
    model_.CheckCommClick();
    ASSERT_EQ(ui_.History().size(), 2u);
    EXPECT_EQ(ui_.History()[0].caption, "ICD");
    EXPECT_EQ(ui_.History()[0].text, "Port 2 does not answer");
    EXPECT_EQ(ui_.History()[1].caption, "ICD Interface Program") << "the report in a plain box";
}

TEST_F(MainWindowModel, DisplaySettingsLoadWithTheirDefaultsAndSaveBack) {
    qeltest::WriteText(File("icd/spbu.bmp"), "BM");
    qeltest::WriteText(File("mine.bmp"), "BM");
    platform::TIniFile ini(IniPath());
    model_.LoadSettings(ini, "VED-IDO");
    auto& ts = icd::TargetState();
    EXPECT_EQ(ts.ImageFile(), File("icd/spbu.bmp").string());
    EXPECT_EQ(ts.MessageX(), 208);
    EXPECT_EQ(ts.MessageY(), 114);
    EXPECT_TRUE(ts.MessageVisible());
    EXPECT_EQ(ts.MessageText(), "Targets Supported: %t");
    EXPECT_EQ(model_.Left(), 208);
    EXPECT_EQ(model_.Top(), 114);

    ini.WriteString("VED-IDO", "BMP", File("gone.bmp").string());
    model_.LoadSettings(ini, "VED-IDO");
    EXPECT_EQ(ts.ImageFile(), File("icd/spbu.bmp").string()) << "a missing picture falls back";

    for (const auto& [key, value] :
         std::vector<std::pair<const char*, std::string>>{{"BMP", File("mine.bmp").string()},
                                                          {"Target Message X", "10"},
                                                          {"Target Message Y", "-3"},
                                                          {"Target Message Visible", "0"},
                                                          {"Target Message Text", "Only %T"},
                                                          {"Left", "50"},
                                                          {"Top", "60"}})
        ini.WriteString("ZER-IZIVUR", key, value);
    model_.LoadSettings(ini, "ZER-IZIVUR");
    model_.SetTargetsSupported("PIC18");
    EXPECT_EQ(model_.MessageLabel(), "Only PIC18");
    EXPECT_FALSE(ts.MessageVisible());
    model_.SaveSettings(ini, "copy");
    EXPECT_EQ(ini.ReadSectionValues("copy"), ini.ReadSectionValues("ZER-IZIVUR"));
}

TEST_F(MainWindowModel, ModesShowInTheirPanels) {
    struct Case {
        uint8_t erase, program;
        const char* erasePanel;
        const char* programPanel;
    } cases[] = {
        {icd::deAlwaysErase, 1, "Bulk", "Normal (5V or 3V)"},
        {icd::deLimitedErase, 0, "When needed", "Fast (5V only)"},
        {icd::deNoErase, 2, "No Erase", "Normal (5V or 3V)"},
    };
    for (const auto& c : cases) {
        icd::TargetState().SetEraseMode(c.erase);
        icd::TargetState().SetProgramMode(c.program);
        EXPECT_EQ(model_.Panel(icd::spEraseMode), c.erasePanel);
        EXPECT_EQ(model_.Panel(icd::spProgramMode), c.programPanel);
    }
}

TEST_F(MainWindowModel, ClosingWritesTheSettingsThatTheNextStartReads) {
    model_.FormCreate();
    EXPECT_EQ(model_.Caption(), "ICD Control Program   V???") << "no version manifest here";
    ASSERT_TRUE(model_.Connect(true)) << ui_.HistoryText();
    model_.RecentFiles.Add(File("one.hex").string());
    model_.RecentFiles.Add(File("dir/two.hex").string());
    icd::TargetState().SetMessageText("Saved %t");
    usb_->reset();
    model_.FormClose();
    EXPECT_EQ(usb_->CallsOf("DBG_DISCONNECT"), "\n");

    const platform::TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString("ICDMRU", "Item0", ""), File("dir/two.hex").string());
    EXPECT_EQ(ini.ReadString("VED-IDO", "Target Message Text", ""), "Saved %t")
        << "the maker's ICD on a USB port keeps its display in VED-IDO";

    TWindowModel next;
    next.FormCreate();
    EXPECT_EQ(next.RecentFiles.Items(), model_.RecentFiles.Items());
    EXPECT_EQ(next.OpenDir(), model_.OpenDir()) << "no file chosen: the folder stays";
}

TEST_F(MainWindowModel, AFailedReconnectionClosesTheWindowAndAdvancedDetectsAgain) {
    model_.Connection.IcdKind = icd::ikOwn;
    model_.ConfigurePortClick();
    EXPECT_EQ(model_.closed, 1) << "the dialog is not answered here: no connection";
    EXPECT_FALSE(model_.Busy());

    usb_->reset();
    usb_->set("target", "PIC18F452");
    model_.AdvancedClick();
    EXPECT_EQ(model_.advanced, 1);
    EXPECT_EQ(model_.Status(), "PIC18F452");
    usb_->fail("DBG_TEST_TARGET", "Nothing there");
    ui_.ClearHistory();
    model_.AdvancedClick();
    EXPECT_EQ(ui_.HistoryText(), "") << "the detection after the window is silent";
    EXPECT_FALSE(model_.Busy());
    EXPECT_TRUE(model_.Enabled(icd::ctAdvanced));
}

// ---------------------------------------------------------------------------
// The USB driver library and the simulated ICD.

namespace {

// Program words and EEPROM bytes of an Intel HEX file for a 14-bit part, by
// device address (a reader of the test's own).
struct TImage {
    std::map<uint32_t, uint16_t> words;
    std::map<uint32_t, uint8_t> eeprom;
};

TImage ReadImage(const std::string& file) {
    TImage image;
    const std::string text = qeltest::ReadText(file);
    size_t pos = 0;
    uint32_t upper = 0;
    auto byte = [&](size_t at) {
        return static_cast<uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16));
    };
    while ((pos = text.find(':', pos)) != std::string::npos) {
        const uint8_t count = byte(pos + 1);
        const uint32_t address = upper | (uint32_t(byte(pos + 3)) << 8 | byte(pos + 5));
        const uint8_t type = byte(pos + 7);
        if (type == 4) upper = uint32_t(byte(pos + 9) << 8 | byte(pos + 11)) << 16;
        if (type == 0)
            for (uint8_t i = 0; i + 1 < count; i += 2) {
                const uint32_t at = address + i;
                const uint16_t w = uint16_t(byte(pos + 9 + 2 * i) | byte(pos + 11 + 2 * i) << 8);
                if (at >= 0x4200)
                    image.eeprom[(at - 0x4200) / 2] = uint8_t(w);
                else
                    image.words[at / 2] = w;
            }
        pos += 11 + 2 * count;
    }
    return image;
}

// The chip of the simulated ICD as its state file keeps it.
struct TChip {
    std::vector<uint16_t> program, config;
    std::vector<uint8_t> eeprom;
};

TChip ReadChip(const fs::path& stateFile) {
    simicd::TSimIcd icd;
    EXPECT_TRUE(icd.AttachTarget("PIC16F877A"));
    simicd::TSimStateInfo info;
    EXPECT_TRUE(simicd::LoadStateFile(stateFile, icd, info)) << stateFile;
    const auto& s = icd.Target()->State();
    return {s.program, s.config, s.eeprom};
}

// The configuration bits the part's fuses define.
uint16_t FuseMask() {
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    pc_chipr::TDeviceRecord rec;
    EXPECT_TRUE(pc_chipr::FindDevice("PIC16F877A", rec));
    uint16_t mask = 0;
    for (uint8_t e = 1; e <= 50; ++e) mask |= pc_chipr::FuseMask(rec, e);
    return mask;
}

class ProgramOnTheSimulatedIcd : public icdtest::TSimulatedIcd {
 protected:
    void SetUp() override {
        TSimulatedIcd::SetUp();
        model_.Connection.IcdKind = icd::ikOwn;
        model_.Connection.Port = "ZUV Umbo40";
        model_.Views = {&prompt_, &progress_, &results_};
        icd::TargetState().SetShowDownloadComplete(true);
    }
    // Disconnects, so the stand-in writes its state file, and reads the chip.
    TChip Chip() {
        icd::UnloadDrivers();
        return ReadChip(stateFile_);
    }

    icd::TControlWndModel model_;
    TPrompt prompt_;
    TProgress progress_;
    TResults results_;
};

}  // namespace

TEST_F(ProgramOnTheSimulatedIcd, TheGplinkFileIsOnTheChipAfterwards) {
    const std::string file = icdtest::Pic16Fixture("f877a.hex");
    ASSERT_TRUE(model_.ProgramTarget(file)) << ui_.HistoryText();
    EXPECT_EQ(ui_.HistoryText(), "ICD: Download completed. 100% success.\n");
    EXPECT_EQ(model_.Status(), "PIC16F877A");
    EXPECT_GT(progress_.calls, 2);

    const TImage image = ReadImage(file);
    const TChip chip = Chip();
    ASSERT_FALSE(image.words.empty());
    const uint16_t mask = FuseMask();
    ASSERT_NE(mask, 0);
    for (const auto& [address, word] : image.words) {
        if (address == 0x2007) {
            EXPECT_EQ(chip.config.at(7) & mask, word & mask) << "configuration under the fuse mask";
        } else {
            ASSERT_LT(address, chip.program.size());
            EXPECT_EQ(chip.program[address], word) << std::hex << address;
        }
    }
    for (const auto& [address, byte] : image.eeprom) EXPECT_EQ(chip.eeprom.at(address), byte);
}

TEST_F(ProgramOnTheSimulatedIcd, IdsAreBurnedAndTheCounterListAndLogMoveAfterwards) {
    qeltest::WriteText(dir_ / "list.txt", "AB\r\nCD\r\n");
    const std::string rom =
        Hex("rom.hex", {";BURNTIME 0x100,0x101 BINARY NEXT=\"513\" LOG=\"burn.log\""});
    const std::string ee =
        Hex("ee.hex", {";BURNTIME 0x10,0x13 STRING EEPROM LISTFILE=list.txt LOG=burn.log"});
    ASSERT_TRUE(model_.ProgramTarget(rom)) << ui_.HistoryText();
    EXPECT_NE(qeltest::ReadText(rom).find("NEXT=\"514\""), std::string::npos);
    TChip chip = Chip();
    EXPECT_EQ(chip.program.at(0x100), 0x3401);
    EXPECT_EQ(chip.program.at(0x101), 0x3402);
    EXPECT_EQ(chip.program.at(0x0010), 0x3055) << "the rest of the file is there too";

    // Each download writes the whole chip again: the EEPROM burn alone now.
    Reconnect();
    ASSERT_TRUE(model_.ProgramTarget(ee)) << ui_.HistoryText();
    EXPECT_EQ(qeltest::ReadText(dir_ / "list.txt"), "CD\r\n");
    const std::string log = qeltest::ReadText(dir_ / "burn.log");
    EXPECT_NE(log.find("\t" + rom + "\tID value: 513\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\t" + ee + "\tID value: AB\n"), std::string::npos) << log;
    chip = Chip();
    EXPECT_EQ(std::string(chip.eeprom.begin() + 0x10, chip.eeprom.begin() + 0x14), "00AB");
    EXPECT_EQ(std::string(chip.eeprom.begin(), chip.eeprom.begin() + 6), "EEPROM");
}

TEST_F(ProgramOnTheSimulatedIcd, ADownloadThatFailsMovesNothing) {
    qeltest::WriteText(dir_ / "list.txt", "AB\r\n");
    const std::string rom =
        Hex("rom.hex", {";BURNTIME 0x100,0x101 BINARY NEXT=\"513\" LOG=\"burn.log\""});
    const std::string ee = Hex("ee.hex", {";BURNTIME 0x0,0x3 STRING EEPROM LISTFILE=list.txt"});
    const std::string romBefore = qeltest::ReadText(rom);
    // The cable is pulled while the chip is written.
    progress_.actAt = 3;
    progress_.action = [this] { plug_(0); };
    EXPECT_FALSE(model_.ProgramTarget(rom));
    ASSERT_FALSE(ui_.History().empty());
    EXPECT_EQ(ui_.History().back().caption, "ICD Error") << ui_.HistoryText();
    plug_(1);
    ASSERT_TRUE(Connect()) << "the ICD is back";
    progress_ = TProgress{};
    progress_.actAt = 3;
    ui_.ClearHistory();
    EXPECT_FALSE(model_.ProgramTarget(ee));
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Canceled by the user\n");

    EXPECT_EQ(qeltest::ReadText(rom), romBefore);
    EXPECT_EQ(qeltest::ReadText(dir_ / "list.txt"), "AB\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "burn.log"));
}

TEST_F(ProgramOnTheSimulatedIcd, TargetQuestionsOfTheRealDetection) {
    const std::string lower = Hex("lower.hex", {";PIC16F877a"});
    ui_.Answer(qrNo);
    EXPECT_FALSE(model_.ProgramTarget(lower));
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text,
              "The detected target name: PIC16F877A does not match the code's target: "
              "PIC16F877a. Do you want to continue anyway?");

    // A "C" part cannot be detected; declining to assign it still downloads.
    ui_.ClearHistory();
    ui_.Answer(qrNo);
    EXPECT_TRUE(model_.ProgramTarget(Hex("c74.hex", {";PIC16C74"}))) << ui_.HistoryText();
    ASSERT_EQ(ui_.History().size(), 2u);
    EXPECT_EQ(ui_.History()[0].text,
              "The code's target cannot be automatically detected. Would you like to assign the "
              "device?");
    EXPECT_EQ(ui_.History()[1].text, "Download completed. 100% success.");
}
