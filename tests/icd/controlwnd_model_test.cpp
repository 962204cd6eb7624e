// The main window's model: which controls each kind of ICD enables, and the
// download road of ProgramTarget, first against the scripted driver for its
// branches, then against the USB driver library with the USB-serial
// stand-in and its simulated ICD: a chip programmed from a gplink file and
// read back from the simulated ICD's state file, IDs burned into program
// memory and EEPROM in each core's own words, the counter, list and log
// moving only after a download that verified, a file for a part that
// cannot be detected on every road, answer and chip, and an assignment
// that stands for no later board. Then Connect's status bar and the firmware
// update road: its branches and every way out against the scripted driver,
// and the ICD's firmware replaced (or left alone on every refusal) on the
// simulated ICD.
#include "icd/controlwnd_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "common/fwarchive.h"
#include "common/hexfile.h"
#include "common/pc_chipr.h"
#include "common/verifydisplay_model.h"
#include "icd/burncode_model.h"
#include "icd/firmwareselectionwnd_model.h"
#include "icd/icdselection_model.h"
#include "icd/progressview_model.h"
#include "platform/inifile.h"
#include "platform/registrystore.h"
#include "standins/simicd/simicdstate.h"
#include "tests/icd/icdprogtest.h"
#include "tests/support/hexrecord.h"
#include "tests/support/icdtest.h"

namespace fs = std::filesystem;
using platform::ui::qrNo;
using platform::ui::qrYes;

namespace {

// Records each prompt text and answers from a queue of prepared values, so a test can script the
// burn prompt and later check everything it was asked.
class TControlPrompt final : public icd::TBurnPrompt {
 public:
    // The text is appended to asked before the queue is checked, so asked also lists prompts that
    // found no answer left.
    bool Prompt(const std::string& text, const std::string&, std::string& newValue, bool) override {
        asked += text + "\n";
        // With the queue empty the prompt answers false and leaves newValue as the caller passed
        // it.
        if (answers.empty()) return false;
        newValue = answers.front();
        answers.pop_front();
        return true;
    }
    // Consumed from the front, one entry per prompt, so the order of push_back calls is the order
    // of answers.
    std::deque<std::string> answers;
    std::string asked;
};

// Keeps every verification report handed to it; the download tests compare shown against the
// report the driver gave, or against a single empty string after a clean verify.
class TResults final : public icd::TVerificationView {
 public:
    // An empty report returns false and any other text returns true, so the test at 342 sees
    // exactly one empty report after a download that verified.
    bool ShowResults(const std::string& report) override {
        shown.push_back(report);
        return !report.empty();
    }
    std::vector<std::string> shown;
};

// A progress window that presses Cancel, or runs an action, at its nth call.
class TProgress final : public icd::TProgressView {
 public:
    // Counts every ViewChanged, including ones where cancelOn has already cancelled; the download
    // test expects 4 after a clean run.
    int calls = 0;
    // Compared after the count has gone up, so actAt = 1 acts on the very first change and 0 never
    // matches.
    int actAt = 0;                 // 0: never
    std::function<void()> action;  // none: Cancel
    // Checked on every change before counting, so a caption starting "Verify Data" cancels each
    // time it shows, whatever actAt says.
    std::string cancelOn;          // Cancel when the caption begins so ("": never)

 protected:
    // Runs the caption check first and the counted action second; a test that sets both can
    // therefore cancel and still run its action on the same call.
    void ViewChanged() override {
        if (!cancelOn.empty() && Caption().starts_with(cancelOn)) Cancel();
        if (++calls != actAt) return;
        if (action)
            action();
        else
            Cancel();
    }
};

// Builds one character per control, '1' when enabled, in TControl order from 0 to ctControlCount -
// 1. For example "00000001001" has only index 7 (Help) and index 10 (Picture) on, which matches
// the column order listed at 313.
std::string Enabled(const icd::TControlWndModel& m) {
    std::string s;
    for (int c = 0; c < icd::ctControlCount; ++c) s += m.Enabled(icd::TControl(c)) ? '1' : '0';
    return s;
}

// Runs on the scripted driver with a connection already marked as this program's own ICD on a USB
// port name, and the three recording views put into the model.
class ControlWnd : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        model_.Connection.IcdKind = icd::ikOwn;
        model_.Connection.Port = "ZUV Umbo40";
        model_.Views = {&prompt_, &progress_, &results_};
    }
    // Writes a hex file into the test folder and returns its path. For header {";PIC16F876A"} the
    // text is ";$", a blank line, ";PIC16F876A", then the f877a fixture, each line ending in CRLF.
    std::string Hex(const std::string& name, const std::vector<std::string>& header) {
        // An empty notice first: the lines given are the header's later ones.
        std::string text = ";$\r\n\r\n";
        for (const auto& l : header) text += l + "\r\n";
        text += qeltest::ReadText(icdtest::Pic16Fixture("f877a.hex"));
        qeltest::WriteText(File(name), text);
        return File(name).string();
    }

    icd::TControlWndModel model_;
    TControlPrompt prompt_;
    TProgress progress_;
    TResults results_;
};

}  // namespace

TEST_F(ControlWnd, EachKindOfIcdEnablesItsControls) {
    // One row per ICD kind and processor; enabled is a string in the same form as Enabled()
    // builds, and boxes is how many message boxes EnableControls shows.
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
    // History is cleared at the start of each row so that boxes counts only what this row's
    // EnableControls showed.
    for (const auto& c : cases) {
        ui_.ClearHistory();
        model_.Connection.IcdKind = c.kind;
        model_.Connection.Processor = c.processor;
        // DisableControls is checked first so every row also proves the busy state: Busy true,
        // shortcuts off and only Help and the picture left on.
        model_.DisableControls();
        EXPECT_TRUE(model_.Busy());
        EXPECT_FALSE(model_.ShortcutsEnabled());
        // Help and the picture are never disabled.
        EXPECT_EQ(Enabled(model_), "00000001001") << c.enabled;
        // reloadMessage matters only for ikNeedsReload: the row with true shows one box about
        // reloading firmware, the row with false shows none, and the other kinds show none even
        // with true.
        model_.EnableControls(c.reloadMessage);
        EXPECT_EQ(Enabled(model_), c.enabled) << int(c.kind) << " " << c.processor;
        EXPECT_FALSE(model_.Busy());
        EXPECT_TRUE(model_.ShortcutsEnabled());
        // The size is asserted before History()[0] is read, so a row with no box never indexes an
        // empty history.
        ASSERT_EQ(ui_.History().size(), size_t(c.boxes));
        if (c.boxes) {
            EXPECT_EQ(ui_.History()[0].text, "Current ZUV firmware needs reloading");
        }
    }
}

TEST_F(ControlWnd, ASuccessfulDownloadNamesTheTargetAndIsRemembered) {
    // With download-complete shown and the target marked running, the test can check both the
    // success box and that programming leaves the target stopped.
    icd::TargetState().SetShowDownloadComplete(true);
    icd::TargetState().SetRunning(true);
    int changes = 0;
    // Counts change notifications; the test only needs at least one, since the exact number
    // depends on each progress step.
    model_.OnChanged = [&] { ++changes; };
    const std::string hex = Hex("a.hex", {});
    EXPECT_TRUE(model_.ProgramTarget(hex)) << ui_.HistoryText();
    EXPECT_EQ(model_.Status(), "PIC16F877A");
    EXPECT_EQ(model_.Connection.Processor, "PIC16F877A");
    EXPECT_EQ(model_.RecentFiles.Items(), std::vector<std::string>{hex});
    EXPECT_FALSE(icd::TargetState().Running());
    EXPECT_FALSE(model_.Busy());
    EXPECT_GT(changes, 0);
    // The driver receives the file path unchanged and a debug value of 0, once for the whole
    // download.
    EXPECT_EQ(usb_->CallsOf("DBG_DOWNLOAD_TO_TARGET"), hex + " debug=0\n");
    // The results are read in two calls, first the size and then the buffer at offset 0.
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

// The scripted driver returns a non-empty report; it reaches the results view unchanged,
// ProgramTarget returns false and no success box is shown, even with download-complete on.
TEST_F(ControlWnd, AReportOpensTheResultsAndTheDownloadCountsAsFailed) {
    usb_->set("report", "0010\t3055\t3066\t\r\n\r\n\r\n");
    icd::TargetState().SetShowDownloadComplete(true);
    EXPECT_FALSE(model_.ProgramTarget(Hex("a.hex", {})));
    EXPECT_EQ(results_.shown, std::vector<std::string>{"0010\t3055\t3066\t\r\n\r\n\r\n"});
    EXPECT_TRUE(ui_.History().empty()) << "no success message";
    EXPECT_FALSE(model_.Busy());
}

TEST_F(ControlWnd, EveryWayOutOfTheRoadEnablesTheControlsAgain) {
    // Built for another part: the detection asks whether to go on.
    const std::string hex = Hex("a.hex", {";PIC16F876A"});
    // answers is queued before arrange runs; lastBox is the text expected in the last box, or ""
    // when the last box is the target question itself.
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
    // The libraries are loaded and the USB driver selected again for every case because the
    // "driver gone" case unloads them; without this the later cases would fail at loading instead
    // of at their own step.
    for (const auto& c : cases) {
        ASSERT_TRUE(icd::LoadDriverLibraries());
        ASSERT_TRUE(icd::SelectDriver(icd::kUsbDriver));
        usb_->reset();
        ui_.ClearHistory();
        // A fresh TProgress clears calls, actAt, action and cancelOn, so the Cancel set up for one
        // case cannot fire in the next.
        progress_ = TProgress{};
        for (int a : c.answers) ui_.Answer(a);
        c.arrange();
        // Every case must end false, not Busy, with Download enabled and the progress window
        // hidden, whichever step the road stopped at.
        EXPECT_FALSE(model_.ProgramTarget(hex)) << c.what;
        EXPECT_FALSE(model_.Busy()) << c.what;
        EXPECT_TRUE(model_.Enabled(icd::ctDownload)) << c.what;
        const std::string last = ui_.History().empty() ? "" : ui_.History().back().text;
        // When the last box contains a '?' anywhere, substr(0, 0) turns it into "", which matches
        // the declined case; otherwise the whole text is compared, e.g. "Could not write".
        EXPECT_EQ(last.substr(0, last.rfind('?') == std::string::npos ? last.size() : 0), c.lastBox)
            << c.what << "\n"
            << ui_.HistoryText();
        EXPECT_FALSE(progress_.Shown()) << c.what;
    }
}

// The main window's model with its connection dialog over the scripted
// driver, its window hooks recorded.
namespace {

// Replaces the window hooks with counters, so tests can see that closing or the advanced window
// was asked for without any real window.
class TWindowModel final : public icd::TControlWndModel {
 public:
    int closed = 0;
    int advanced = 0;

 protected:
    void CloseWindow() override { ++closed; }
    void ShowAdvanced() override { ++advanced; }
};

// Uses the scripted driver with a real connection dialog attached to the model, and the model
// listening to the shared target state.
class MainWindowModel : public icdtest::TStubBase {
 protected:
    void SetUp() override {
        TStubBase::SetUp();
        // The whole stub is the USB build, which the stored settings select.
        platform::TIniFile(IniPath()).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
        dialog_.FormCreate();
        model_.ConnectionDialog = &dialog_;
        // As a listener the model sees changes made through TargetState, which the run and mode
        // tests rely on when they check captions and panels after calling TargetState setters.
        icd::TargetState().AddListener(&model_);
        // Reset after the dialog and model are set up, so calls and boxes from that setup do not
        // count in the tests.
        usb_->reset();
        ui_.ClearHistory();
    }
    // The settings file the dialog and model read and write, inside the test's own folder.
    std::filesystem::path IniPath() const { return File("zorvu/qel.ini"); }

    icd::TCntdlgModel dialog_;
    TWindowModel model_;
};

}  // namespace

TEST_F(MainWindowModel, ConnectShowsTheIcdItsTargetsAndThePort) {
    // Each row gives the firmware text and families value the driver reports, whether the revision
    // can be read, and the status, ICD-type panel, supported targets and port panel expected after
    // Connect.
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
    // Rows run in order on the same model: the MC and Unknown rows expect "PIC18", which is the
    // value the 0x14 row left behind.
    for (const auto& c : cases) {
        usb_->reset();
        ui_.ClearHistory();
        usb_->set("firmware", c.firmware);
        usb_->set("families", c.families);
        // With the revision read failing the ICD-type panel has no "Rev #" part, as the second row
        // shows.
        if (!c.revision) usb_->fail("DBG_READ_REVISION", "No answer");
        EXPECT_TRUE(model_.Connect(true)) << c.firmware << ui_.HistoryText();
        EXPECT_EQ(model_.Status(), c.status) << c.firmware;
        EXPECT_EQ(model_.Panel(icd::spIcdType), c.icdType) << c.firmware;
        EXPECT_EQ(model_.TargetsSupported(), c.targets) << c.firmware << ": kept from before";
        EXPECT_EQ(model_.Panel(icd::spPort), c.port) << c.firmware;
    }
    EXPECT_EQ(model_.MessageLabel(), "") << "firmware to reload empties the message";
    // Both %T and %t in the stored text are replaced by the supported targets, so "Targets: %T,
    // %t" becomes "Targets: PIC16, PIC16".
    model_.SetTargetsSupported("PIC16");
    EXPECT_EQ(model_.MessageLabel(), "Targets: PIC16, PIC16");

    // The maker's ICD not connected: nothing more is shown.
    model_.Connection.IcdKind = icd::ikOwn;
    usb_->reset();
    usb_->fail("DBG_ESTABLISH_COMMUNICATION", "No response from icd");
    model_.SetPanel(icd::spPort, "before");
    // A failed connection returns false and leaves the port panel at the value set just before it.
    EXPECT_FALSE(model_.Connect(true));
    EXPECT_EQ(model_.Panel(icd::spPort), "before");
}

TEST_F(MainWindowModel, TheOperationButtonsReportThroughTheirBoxesAndPanels) {
    // failing is the driver export made to fail with "It broke"; boxes is every box shown, each as
    // caption and text on its own line; status is the status panel afterwards, which starts each
    // case as "before".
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
    // Drivers are loaded again for each case because the last case unloads them inside its own
    // press.
    for (const auto& c : cases) {
        ASSERT_TRUE(icd::LoadDriverLibraries());
        ASSERT_TRUE(icd::SelectDriver(icd::kUsbDriver));
        usb_->reset();
        ui_.ClearHistory();
        usb_->set("target", "PIC18F452");
        if (c.failing) usb_->fail(c.failing, "It broke");
        // Setting the status to "before" shows which buttons change it: only Test Target writes
        // the chip name on success or "Not Detected" on failure.
        model_.SetStatus("before");
        // Each button is pressed as this program's own ICD, whatever an earlier case left in the
        // connection.
        model_.Connection.IcdKind = icd::ikOwn;
        c.press();
        EXPECT_EQ(ui_.HistoryText(), c.boxes) << c.what;
        EXPECT_EQ(model_.Status(), c.status) << c.what;
        EXPECT_FALSE(model_.Busy()) << c.what;
        EXPECT_TRUE(model_.Enabled(icd::ctTestIcd)) << c.what;
    }
    // After every case the processor found by the passing Test Target is still recorded; the later
    // failing Test Target changed the status panel but not this value.
    EXPECT_EQ(model_.Connection.Processor, "PIC18F452");
}

TEST_F(MainWindowModel, RunLetsTheTargetGoAndHaltsItAgain) {
    // The caption follows the shared running flag, so RunProgramClick alternates between DBG_RUN
    // and DBG_HALT.
    EXPECT_EQ(model_.RunCaption(), "Run Program");
    model_.RunProgramClick();
    EXPECT_TRUE(icd::TargetState().Running());
    EXPECT_EQ(model_.RunCaption(), "Stop Program");
    model_.RunProgramClick();
    EXPECT_FALSE(icd::TargetState().Running());
    EXPECT_EQ(model_.RunCaption(), "Run Program");
    // Each export was called exactly once with no arguments, giving one empty line per call.
    EXPECT_EQ(usb_->CallsOf("DBG_RUN") + usb_->CallsOf("DBG_HALT"), "\n\n");
    usb_->fail("DBG_HALT", "Target does not stop");
    // The flag is set directly so the next click takes the halt branch.
    icd::TargetState().SetRunning(true);
    model_.RunProgramClick();
    EXPECT_TRUE(icd::TargetState().Running()) << "a halt that failed leaves it running";
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Target does not stop\n");
}

// The port connected is the driver's own (-1), whichever kind it is.
TEST_F(MainWindowModel, CheckCommTestsTheDriversPort) {
    // Every port text, including an empty one and a USB name, leads to the same driver call with
    // port -1.
    for (const char* port : {"COM3", "ZUV Umbo40", "ZUV Umbo402", "com1", ""}) {
        usb_->reset();
        dialog_.SetPortText(port);
        model_.CheckCommClick();
        EXPECT_EQ(usb_->CallsOf("DBG_TEST_COMM"), "-1\n") << port;
    }
    // The message pane says what runs while every button is off, then how
    // it ended.
    std::vector<std::string> shown;
    // Records the result text only while the Check COMM control is off, that is while the check
    // runs.
    model_.OnChanged = [&] {
        if (!model_.Enabled(icd::ctCheckComm)) shown.push_back(model_.ResultText());
    };
    ui_.ClearHistory();
    dialog_.SetPortText("COM2");
    // The failure text holds a carriage return: the result text keeps only what comes before it,
    // while the error box shows the whole text.
    usb_->fail("DBG_TEST_COMM", "Port 2 does not answer\rCheck the cable");
    model_.CheckCommClick();
    EXPECT_EQ(model_.ResultText(), "Check COMM on COM2 failed: Port 2 does not answer");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Check COMM on COM2 running ..."), shown.end());
    // Passing nullptr removes the failure set just before, so the second check succeeds.
    usb_->fail("DBG_TEST_COMM", nullptr);
    model_.CheckCommClick();
    EXPECT_EQ(model_.ResultText(), "Check COMM on COM2 done");
    model_.OnChanged = nullptr;
    // Two boxes in all, one per click: the error box from the failing check and a plain box from
    // the one that passed.
    ASSERT_EQ(ui_.History().size(), 2u);
    EXPECT_EQ(ui_.History()[0].caption, "ICD");
    EXPECT_EQ(ui_.History()[0].text, "Port 2 does not answer\rCheck the cable");
    EXPECT_EQ(ui_.History()[1].caption, "ICD Interface Program") << "the report in a plain box";
}

TEST_F(MainWindowModel, DisplaySettingsLoadWithTheirDefaultsAndSaveBack) {
    // Both pictures are written as files, since the loader uses a picture only when its file
    // exists, as the check at 601 shows.
    qeltest::WriteText(File("icd/spbu.bmp"), "BM");
    qeltest::WriteText(File("mine.bmp"), "BM");
    platform::TIniFile ini(IniPath());
    model_.LoadSettings(ini, "VED-IDO");
    // A reference to the shared target state, which LoadSettings fills from the ini section.
    auto& ts = icd::TargetState();
    EXPECT_EQ(ts.ImageFile(), File("icd/spbu.bmp").string());
    EXPECT_EQ(ts.MessageX(), 208);
    EXPECT_EQ(ts.MessageY(), 114);
    EXPECT_TRUE(ts.MessageVisible());
    EXPECT_EQ(ts.MessageText(), "Targets Supported: %t");
    EXPECT_EQ(model_.Left(), 208);
    EXPECT_EQ(model_.Top(), 114);

    // A picture path that does not exist is ignored and the default picture stays.
    ini.WriteString("VED-IDO", "BMP", File("gone.bmp").string());
    model_.LoadSettings(ini, "VED-IDO");
    EXPECT_EQ(ts.ImageFile(), File("icd/spbu.bmp").string()) << "a missing picture falls back";

    // Every key is written to a second section, so loading it shows each default replaced by the
    // stored value.
    for (const auto& [key, value] :
         std::vector<std::pair<const char*, std::string>>{{"BMP", File("mine.bmp").string()},
                                                          {"Target Message X", "10"},
                                                          {"Target Message Y", "3"},
                                                          {"Target Message Visible", "0"},
                                                          {"Target Message Text", "Only %T"},
                                                          {"Left", "50"},
                                                          {"Top", "60"}})
        ini.WriteString("ZER-IZIVUR", key, value);
    // The loaded message text "Only %T" then shows the targets set next, giving "Only PIC18".
    model_.LoadSettings(ini, "ZER-IZIVUR");
    model_.SetTargetsSupported("PIC18");
    EXPECT_EQ(model_.MessageLabel(), "Only PIC18");
    EXPECT_FALSE(ts.MessageVisible());
    // Saving to "copy" and comparing both sections shows that every loaded key, including Left and
    // Top, is written back with the value it was read as.
    model_.SaveSettings(ini, "copy");
    EXPECT_EQ(ini.ReadSectionValues("copy"), ini.ReadSectionValues("ZER-IZIVUR"));
}

TEST_F(MainWindowModel, AMessageOrWindowPlaceOutOfRangeReadsAsTheDefaultAndIsSavedSo) {
    // The picture is 440 x 300; a place off it showed no message, and was
    // written back as it was read. The window's Left and Top take the same
    // numbers, within the window system's 16-bit coordinates.
    struct Case {
        // x and y are written both as the message place and as the window's Left and Top; the
        // other four fields are the values expected after reading and saving back.
        const char* x;
        const char* y;
        int32_t messageX, messageY, left, top;
    } cases[] = {
        {"0", "0", 0, 0, 0, 0},
        {"439", "299", 439, 299, 439, 299},
        {"440", "300", 208, 114, 440, 300},
        {"1000000000", "-1", 208, 114, 208, -1},
        {"-32768", "32767", 208, 114, -32768, 32767},
        {"-2147483648", "2147483647", 208, 114, 208, 114},
        // A hexadecimal text is a 32-bit pattern: "$FFFFFFFF" is -1, a place
        // the window may have, though no place of the message.
        {"$FFFFFFFF", "1e3", 208, 114, -1, 114},
    };
    // Each row starts from a fresh ini file, so no key from an earlier row can stand in for a
    // default.
    for (const auto& c : cases) {
        // Rows read so: "440","300" is off the 440 x 300 picture and the message falls back to
        // 208, 114 while Left and Top keep 440, 300; "1000000000" is beyond 16 bits and Left reads
        // 208, while "-1" stays -1 for Top.
        SCOPED_TRACE(std::string(c.x) + ", " + c.y);
        fs::remove(IniPath());
        platform::TIniFile ini(IniPath());
        ini.WriteString("VED-IDO", "Target Message X", c.x);
        ini.WriteString("VED-IDO", "Target Message Y", c.y);
        ini.WriteString("VED-IDO", "Left", c.x);
        ini.WriteString("VED-IDO", "Top", c.y);
        model_.LoadSettings(ini, "VED-IDO");
        EXPECT_EQ(icd::TargetState().MessageX(), c.messageX);
        EXPECT_EQ(icd::TargetState().MessageY(), c.messageY);
        // Saved back at once and read as text, so the expected number must be exactly what
        // LoadSettings kept, including each default.
        model_.SaveSettings(ini, "VED-IDO");
        for (const auto& [key, value] :
             std::vector<std::pair<const char*, int32_t>>{{"Target Message X", c.messageX},
                                                          {"Target Message Y", c.messageY},
                                                          {"Left", c.left},
                                                          {"Top", c.top}})
            EXPECT_EQ(ini.ReadString("VED-IDO", key, ""), std::to_string(value)) << key;
    }
}

TEST_F(MainWindowModel, ModesShowInTheirPanels) {
    // Erase mode and program mode are set directly on the shared target state; the model, as a
    // listener, is expected to name each in its panel.
    struct Case {
        uint8_t erase, program;
        const char* erasePanel;
        const char* programPanel;
    } cases[] = {
        {icd::deAlwaysErase, 1, "Bulk", "Normal (5V or 3V)"},
        {icd::deLimitedErase, 0, "When needed", "Fast (5V only)"},
        {icd::deNoErase, 2, "No Erase", "Normal (5V or 3V)"},
    };
    // Program modes 1 and 2 both read "Normal (5V or 3V)", while 0 reads "Fast (5V only)".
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
    // Connecting first means FormClose has a connection to end, which the single DBG_DISCONNECT
    // call at 687 shows.
    ASSERT_TRUE(model_.Connect(true)) << ui_.HistoryText();
    model_.RecentFiles.Add(File("one.hex").string());
    model_.RecentFiles.Add(File("dir/two.hex").string());
    icd::TargetState().SetMessageText("Saved %t");
    // Reset after the connection so only the calls made while closing are counted.
    usb_->reset();
    model_.FormClose();
    EXPECT_EQ(usb_->CallsOf("DBG_DISCONNECT"), "\n");

    const platform::TIniFile ini(IniPath());
    // Item0 holds the file added last, so the recent list is saved newest first.
    EXPECT_EQ(ini.ReadString("ICDMRU", "Item0", ""), File("dir/two.hex").string());
    EXPECT_EQ(ini.ReadString("VED-IDO", "Target Message Text", ""), "Saved %t")
        << "the maker's ICD on a USB port keeps its display in VED-IDO";

    // A second model created after closing reads the same ini and must arrive at the same recent
    // files and open folder.
    TWindowModel next;
    next.FormCreate();
    EXPECT_EQ(next.RecentFiles.Items(), model_.RecentFiles.Items());
    EXPECT_EQ(next.OpenDir(), model_.OpenDir()) << "no file chosen: the folder stays";
}

TEST_F(MainWindowModel, AFailedReconnectionClosesTheWindowAndAdvancedDetectsAgain) {
    model_.Connection.IcdKind = icd::ikOwn;
    // The connection dialog is not answered in this test, so reconnecting fails and the window is
    // asked to close once.
    model_.ConfigurePortClick();
    EXPECT_EQ(model_.closed, 1) << "the dialog is not answered here: no connection";
    EXPECT_FALSE(model_.Busy());

    usb_->reset();
    usb_->set("target", "PIC18F452");
    // The advanced window is shown, and the target detection that follows names the chip set in
    // the driver.
    model_.AdvancedClick();
    EXPECT_EQ(model_.advanced, 1);
    EXPECT_EQ(model_.Status(), "PIC18F452");
    usb_->fail("DBG_TEST_TARGET", "Nothing there");
    ui_.ClearHistory();
    // A second Advanced with a failing target test shows no box, but the status no longer names
    // the earlier chip.
    model_.AdvancedClick();
    EXPECT_EQ(ui_.HistoryText(), "") << "the detection after the window is silent";
    EXPECT_EQ(model_.Status(), "Not Detected") << "the chip before is named no more";
    EXPECT_FALSE(model_.Busy());
    EXPECT_TRUE(model_.Enabled(icd::ctAdvanced));
}

// ---------------------------------------------------------------------------
// The USB driver library and the simulated ICD.

namespace {

// Program words and EEPROM bytes of an Intel HEX file for a 14-bit part, by
// device address (a reader of the test's own).
struct TImage {
    // words is keyed by word address (byte address / 2); eeprom by byte index from the start of
    // the data EEPROM.
    std::map<uint32_t, uint16_t> words;
    std::map<uint32_t, uint8_t> eeprom;
};

// Parses records by position: colon, count, 16-bit address, type, data and a checksum that is not
// checked. A type 4 record sets the upper 16 address bits for later records; type 0 data is read
// as little-endian 16-bit pairs, and other types are skipped.
TImage ReadImage(const std::string& file) {
    TImage image;
    const std::string text = qeltest::ReadText(file);
    size_t pos = 0;
    uint32_t upper = 0;
    auto byte = [&](size_t at) {
        return static_cast<uint8_t>(std::stoul(text.substr(at, 2), nullptr, 16));
    };
    // Each record is found by its colon, so CR/LF and comment lines between records are passed
    // over.
    while ((pos = text.find(':', pos)) != std::string::npos) {
        const uint8_t count = byte(pos + 1);
        const uint32_t address = upper | (uint32_t(byte(pos + 3)) << 8 | byte(pos + 5));
        const uint8_t type = byte(pos + 7);
        // The two data bytes form the upper address: data 00 01 gives upper = 0x10000.
        if (type == 4) upper = uint32_t(byte(pos + 9) << 8 | byte(pos + 11)) << 16;
        if (type == 0)
            for (uint8_t i = 0; i + 1 < count; i += 2) {
                const uint32_t at = address + i;
                const uint16_t w = uint16_t(byte(pos + 9 + 2 * i) | byte(pos + 11 + 2 * i) << 8);
                // A byte address of 0x4200 or above is taken as EEPROM, keeping the low byte of
                // the pair: byte address 0x4204 lands in eeprom[2].
                if (at >= 0x4200)
                    image.eeprom[(at - 0x4200) / 2] = uint8_t(w);
                else
                    image.words[at / 2] = w;
            }
        // A record is 11 fixed characters (colon, 4 count/address hex digits... plus type and
        // checksum) and two per data byte: a 16-byte record is 43 characters long.
        pos += 11 + 2 * count;
    }
    return image;
}

// The chip of the simulated ICD as its state file keeps it.
struct TChip {
    std::vector<uint16_t> program, config;
    std::vector<uint8_t> eeprom;
};

// Builds a fresh simulated ICD with part attached and loads the state file into it; a failed load
// is only an EXPECT, so the caller still gets a result to compare.
TChip ReadChip(const fs::path& stateFile, const std::string& part = "PIC16F877A") {
    simicd::TSimIcd icd;
    EXPECT_TRUE(icd.AttachTarget(part));
    simicd::TSimStateInfo info;
    EXPECT_TRUE(simicd::LoadStateFile(stateFile, icd, info)) << stateFile;
    const auto& s = icd.Target()->State();
    return {s.program, s.config, s.eeprom};
}

// The configuration bits the part's fuses define.
uint16_t FuseMask() {
    // Points the device database at the copy in the test tree before FindDevice is called.
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    pc_chipr::TDeviceRecord rec;
    EXPECT_TRUE(pc_chipr::FindDevice("PIC16F877A", rec));
    uint16_t mask = 0;
    // The mask is the OR of FuseMask for entry numbers 1 through 50 of the record; the test
    // asserts it is not zero before using it.
    for (uint8_t e = 1; e <= 50; ++e) mask |= pc_chipr::FuseMask(rec, e);
    return mask;
}

// Programs through the USB driver library with a simulated ICD behind it, so each download really
// writes the state the test reads back with Chip().
class ProgramOnTheSimulatedIcd : public icdtest::TSimulatedIcd {
 protected:
    void SetUp() override {
        TSimulatedIcd::SetUp();
        model_.Connection.IcdKind = icd::ikOwn;
        model_.Connection.Port = "ZUV Umbo40";
        model_.Views = {&prompt_, &progress_, &results_};
        // Turned on so that a clean download ends in the "Download completed" box the tests
        // compare.
        icd::TargetState().SetShowDownloadComplete(true);
    }
    // Disconnects, so the stand-in writes its state file, and reads the chip.
    TChip Chip(const std::string& part = "PIC16F877A") {
        // After Chip() the drivers are unloaded, so a test that downloads again must call
        // Reconnect first, as the ID burn test does.
        icd::UnloadDrivers();
        return ReadChip(stateFile_, part);
    }
    // Another board on the cable: the simulated ICD starts afresh with part
    // on it, and the driver, loaded all along, connects again.
    void SwapBoard(const std::string& part) {
        // Disconnecting through the loaded driver leaves the library loaded, unlike Attach, which
        // unloads it.
        TShortString err = {};
        icd::Driver().DBG_DISCONNECT(err, 255);
        // The old ScopedEnv is destroyed before the new one is built; assigning a new one directly
        // would build it first and then let the old one restore its earlier value over the new
        // part.
        target_.reset();
        target_ = std::make_unique<qeltest::ScopedEnv>("QEL_SIMICD_TARGET", part);
        // Removing the state file makes the new board start empty instead of loading what the
        // previous board held.
        fs::remove(stateFile_);
        // Resets the USB serial layer in standIn_, so the following Connect talks to a simulated
        // ICD started afresh.
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        ASSERT_TRUE(Connect());
    }
    // A fresh simulated ICD with part on its cable (one it does not model
    // leaves the socket empty), connected.
    void Attach(const std::string& part) {
        // Unloading first makes the current simulated ICD write its state before the environment
        // and state file are replaced.
        icd::UnloadDrivers();
        target_.reset();  // the one before puts its value back as it goes
        target_ = std::make_unique<qeltest::ScopedEnv>("QEL_SIMICD_TARGET", part);
        fs::remove(stateFile_);
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        Reconnect();
    }

    icd::TControlWndModel model_;
    TControlPrompt prompt_;
    TProgress progress_;
    TResults results_;
    std::unique_ptr<qeltest::ScopedEnv> target_;
};

}  // namespace

TEST_F(ProgramOnTheSimulatedIcd, TheGplinkFileIsOnTheChipAfterwards) {
    const std::string file = icdtest::Pic16Fixture("f877a.hex");
    // The file is the gplink output itself, with no header written by the test.
    ASSERT_TRUE(model_.ProgramTarget(file)) << ui_.HistoryText();
    EXPECT_EQ(ui_.HistoryText(), "ICD: Download completed. 100% success.\n");
    EXPECT_EQ(model_.Status(), "PIC16F877A");
    EXPECT_GT(progress_.calls, 2);

    // Reads the file with the test's own parser and the chip from the state file, so the
    // comparison does not depend on the program's hex reader.
    const TImage image = ReadImage(file);
    const TChip chip = Chip();
    ASSERT_FALSE(image.words.empty());
    const uint16_t mask = FuseMask();
    ASSERT_NE(mask, 0);
    for (const auto& [address, word] : image.words) {
        // Word address 0x2007 is compared with config[7], and only under the fuse mask, since
        // other configuration bits need not hold what the file has.
        if (address == 0x2007) {
            EXPECT_EQ(chip.config.at(7) & mask, word & mask) << "configuration under the fuse mask";
        } else {
            // Asserted so an address past the chip's program memory stops the test instead of
            // reading out of range.
            ASSERT_LT(address, chip.program.size());
            EXPECT_EQ(chip.program[address], word) << std::hex << address;
        }
    }
    for (const auto& [address, byte] : image.eeprom) EXPECT_EQ(chip.eeprom.at(address), byte);
}

TEST_F(ProgramOnTheSimulatedIcd, IdsAreBurnedAndTheCounterListAndLogMoveAfterwards) {
    // Two IDs in the list file; a burn that counts should remove only the first line.
    qeltest::WriteText(dir_ / "list.txt", "AB\r\nCD\r\n");
    const std::string rom =
        Hex("rom.hex", {";BURNTIME 0x100,0x101 BINARY NEXT=\"513\" LOG=\"burn.log\""});
    const std::string ee =
        Hex("ee.hex", {";BURNTIME 0x10,0x13 STRING EEPROM LISTFILE=list.txt LOG=burn.log"});
    ASSERT_TRUE(model_.ProgramTarget(rom)) << ui_.HistoryText();
    // NEXT counts up by one after the burn, from 513 to 514 in the file itself.
    EXPECT_NE(qeltest::ReadText(rom).find("NEXT=\"514\""), std::string::npos);
    TChip chip = Chip();
    // 513 is 0x0201: its low byte 0x01 goes into the first word and its high byte 0x02 into the
    // next, each as a 0x34kk word.
    EXPECT_EQ(chip.program.at(0x100), 0x3401);
    EXPECT_EQ(chip.program.at(0x101), 0x3402);
    EXPECT_EQ(chip.program.at(0x0010), 0x3055) << "the rest of the file is there too";

    // Each download writes the whole chip again: the EEPROM burn alone now.
    Reconnect();
    ASSERT_TRUE(model_.ProgramTarget(ee)) << ui_.HistoryText();
    // The first list entry "AB" was used and removed, leaving "CD".
    EXPECT_EQ(qeltest::ReadText(dir_ / "list.txt"), "CD\r\n");
    const std::string log = qeltest::ReadText(dir_ / "burn.log");
    EXPECT_NE(log.find("\t" + rom + "\tID value: 513\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\t" + ee + "\tID value: AB\n"), std::string::npos) << log;
    chip = Chip();
    // The STRING burn fills 0x10 to 0x13, four bytes, with "AB" padded on the left with '0' to
    // "00AB".
    EXPECT_EQ(std::string(chip.eeprom.begin() + 0x10, chip.eeprom.begin() + 0x14), "00AB");
    EXPECT_EQ(std::string(chip.eeprom.begin(), chip.eeprom.begin() + 6), "EEPROM");
}

TEST_F(ProgramOnTheSimulatedIcd, ADownloadThatFailsMovesNothing) {
    // The list and counter must stay as written if no download finishes.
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
    // Plugged back in and reconnected so the second download can reach the ICD.
    plug_(1);
    ASSERT_TRUE(Connect()) << "the ICD is back";
    progress_ = TProgress{};
    // actAt with no action cancels at the third progress change instead.
    progress_.actAt = 3;
    ui_.ClearHistory();
    EXPECT_FALSE(model_.ProgramTarget(ee));
    EXPECT_EQ(ui_.HistoryText(), "ICD Error: Canceled by the user\n");

    // The rom file keeps NEXT="513", the list keeps "AB" and no log exists, for both the pulled
    // cable and the cancel.
    EXPECT_EQ(qeltest::ReadText(rom), romBefore);
    EXPECT_EQ(qeltest::ReadText(dir_ / "list.txt"), "AB\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "burn.log"));
}

// The ID burn on every family, the window's road: each core's own ID words
// (a 12-bit core's RETLW 0x8kk, a 14-bit core's 0x34kk, a PIC18's bytes,
// EEPROM bytes) read back through the driver, the NEXT counter and the
// log; a 24-bit core's program memory, in whose words no ID is burned,
// refused before anything is written; and a chip that fails its verify (a
// faulty one, an empty socket answered Yes, a verify the user cancelled)
// neither logged nor counted.
TEST_F(ProgramOnTheSimulatedIcd, EachCoreTakesTheIdInItsOwnWordsAndOnlyAChipThatVerifiesCounts) {
    // The three fixtures are read once and reused as the body of the burn file of each row.
    const std::string fixtures = QEL_TEST_FIXTURES;
    const std::string p10 = qeltest::ReadText(fixtures + "/pic16/f10f200.hex");
    const std::string p877 = qeltest::ReadText(fixtures + "/pic16/f877a.hex");
    const std::string p452 = qeltest::ReadText(fixtures + "/pic18/f452.hex");
    // Two 24-bit words from address 0.
    const std::string p2010 =
        qeltest::HexRecord(0, 0, {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0}) + ":00000001FF\r\n";
    const std::string refused =
        "ICD Error: The ID burn of @ was refused before programming: the DSPIC30F2010's program "
        "memory holds 24-bit instruction words, in which the ID burn writes no ID; its data "
        "EEPROM takes one (EEPROM in the burn line)\n";
    // How each row must end: counted, written but not verified, refused before writing, or verify
    // cancelled.
    enum TEnd { kCounted, kNotVerified, kRefused, kVerifyCancelled };
    // Rows read so: the 12-bit STRING row burns ID 100 as the characters '1','0','0', that is
    // 0x31, 0x30, 0x30, each in a 0x08kk word, giving {0x0831, 0x0830, 0x0830}; the BINARY rows
    // burn 100 = 0x64 low byte first.
    const struct {
        const char* what;
        const char* chip;
        const char* worn;  // a program word the chip does not take; "" none
        const char* part;  // the file's target line
        const std::string* body;
        const char* field;         // the burn line's range and kind
        bool assign;               // Yes to assigning the part
        bool eeprom;               // the ID is read back from the data EEPROM
        int32_t at;                // where (ROM: the driver's address; EEPROM: the byte)
        std::vector<uint16_t> id;  // words (EEPROM: bytes) read back there
        TEnd end;
        std::string said;  // an error said, when the road ends so
    } rows[] = {
        // clang-format off
        {"a 12-bit core's RETLW words", "PIC10F200", "", "PIC10F200", &p10, "0x40,0x41 BINARY",
         true, false, 0x40, {0x0864, 0x0800}, kCounted, ""},
        {"a 12-bit core's text", "PIC10F200", "", "PIC10F200", &p10, "0x40,0x42 STRING",
         true, false, 0x40, {0x0831, 0x0830, 0x0830}, kCounted, ""},
        {"a 14-bit core's RETLW words", "PIC16F877A", "", "PIC16F877A", &p877, "0x100,0x101 BINARY",
         false, false, 0x100, {0x3464, 0x3400}, kCounted, ""},
        {"a 14-bit core's EEPROM bytes", "PIC16F877A", "", "PIC16F877A", &p877,
         "0x2110,0x2111 BINARY EEPROM", false, true, 0x10, {0x64, 0x00}, kCounted, ""},
        {"a PIC18's bytes", "PIC18F452", "", "PIC18F452", &p452, "0x100,0x103 BINARY",
         false, false, 0x100, {0x0064, 0x0000}, kCounted, ""},
        {"a PIC18's EEPROM bytes", "PIC18F452", "", "PIC18F452", &p452,
         "0xF00010,0xF00013 STRING EEPROM", false, true, 0x10, {'0', '1', '0', '0'}, kCounted, ""},
        {"a 24-bit core's program memory", "DSPIC30F2010", "", "DSPIC30F2010", &p2010,
         "0x100,0x101 BINARY", false, false, 0, {}, kRefused, refused},
        {"a 24-bit core's EEPROM bytes", "DSPIC30F2010", "", "DSPIC30F2010", &p2010,
         "0x10,0x11 BINARY EEPROM", false, true, 0x10, {0x64, 0x00}, kCounted, ""},
        {"a faulty chip", "PIC16F877A", "0x100", "PIC16F877A", &p877, "0x100,0x101 BINARY",
         false, false, 0x100, {0x3FFF, 0x3400}, kNotVerified, ""},
        {"an empty socket answered Yes", "PIC16C74", "", "PIC10F200", &p10, "0x40,0x41 BINARY",
         true, false, 0, {}, kNotVerified, ""},
        {"a verify the user cancelled", "PIC16F877A", "0x100", "PIC16F877A", &p877,
         "0x100,0x101 BINARY", false, false, 0x100, {0x3FFF, 0x3400}, kVerifyCancelled,
         "ICD Error: The verify of @ was cancelled: the chip is programmed but not verified, "
         "and its ID 100 was neither logged nor counted\n"},
        {"a 12-bit core's verify the user cancelled", "PIC10F200", "", "PIC10F200", &p10,
         "0x40,0x41 BINARY", true, false, 0x40, {0x0864, 0x0800}, kVerifyCancelled, ""},
        // clang-format on
    };
    // Numbers the rows so each gets its own burnN.hex and burnN.log, and no row can find another
    // row's log.
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string name = "burn" + std::to_string(++n);
        const fs::path log = dir_ / (name + ".log");
        std::optional<qeltest::ScopedEnv> worn;
        // Held in the optional for this row only, and set before Attach starts the fresh ICD.
        if (*r.worn) worn.emplace("QEL_SIMICD_WORN_WORD", r.worn);
        Attach(r.chip);
        const std::string file = (dir_ / (name + ".hex")).string();
        // The file is a ";$" line, a blank line, the part line, the BURNTIME line with NEXT="100"
        // and the row's log, then the body.
        qeltest::WriteText(file, ";$\r\n\r\n;" + std::string(r.part) + "\r\n;BURNTIME " + r.field +
                                     " NEXT=\"100\" LOG=\"" + log.string() + "\"\r\n" + *r.body);
        ui_.ClearHistory();
        // Only rows whose part must be assigned get a Yes queued; the others queue no answer.
        if (r.assign) ui_.Answer(qrYes);
        progress_ = TProgress{};
        // Cancel is pressed when the progress caption begins "Verify Data", so the chip is written
        // before the cancel.
        if (r.end == kVerifyCancelled) progress_.cancelOn = "Verify Data";
        // Only a counted row may return true; not verified, refused and cancelled all return
        // false.
        EXPECT_EQ(model_.ProgramTarget(file), r.end == kCounted) << ui_.HistoryText();
        const std::string uncounted = ", so its ID 100 was neither logged nor counted";
        // The expected result text for each end, with the uncounted sentence added when the chip
        // was written but the ID not counted.
        const std::string result =
            r.end == kCounted   ? name + ".hex programmed and verified"
            : r.end == kRefused ? name + ".hex not programmed: no ID to burn"
            : r.end == kVerifyCancelled
                ? name + ".hex programmed, but its verify was cancelled" + uncounted
                : name + ".hex programmed, but its verification found differences" + uncounted;
        EXPECT_EQ(model_.ResultText(), result);
        if (!r.said.empty()) {
            std::string said = r.said;
            // '@' is replaced by the full path for a refusal and by the file name for a cancelled
            // verify.
            said.replace(said.find('@'), 1, r.end == kRefused ? file : name + ".hex");
            EXPECT_NE(ui_.HistoryText().find(said), std::string::npos) << ui_.HistoryText();
        }
        // Any end other than counted must show no success box.
        if (r.end != kCounted) {
            EXPECT_EQ(ui_.HistoryText().find("100% success"), std::string::npos)
                << ui_.HistoryText();
        }
        // The ID as the chip holds it, through the driver.
        if (!r.id.empty()) {
            std::vector<uint16_t> id(r.id.size());
            TShortString err = {};
            // EEPROM bytes are read into a byte buffer and widened into the word vector so both
            // kinds compare the same way.
            if (r.eeprom) {
                std::vector<uint8_t> bytes(r.id.size());
                ASSERT_TRUE(icd::Driver().DBG_READ_EEPROM(0, static_cast<uint16_t>(r.at),
                                                          static_cast<uint16_t>(bytes.size()),
                                                          bytes.data(), err, 255))
                    << err + 1;
                std::copy(bytes.begin(), bytes.end(), id.begin());
            } else {
                ASSERT_TRUE(icd::Driver().DBG_READ_ROM(0, r.at, static_cast<int32_t>(id.size()),
                                                       id.data(), err, 255))
                    << err + 1;
            }
            EXPECT_EQ(id, r.id);
        }
        // Counted: the counter moved on and the log names the chip's ID.
        const bool counted = r.end == kCounted;
        // The counter in the file moves from 100 to 101 only when the row counted.
        EXPECT_NE(qeltest::ReadText(file).find(counted ? "NEXT=\"101\"" : "NEXT=\"100\""),
                  std::string::npos);
        // The log exists only for a counted row, and then names the file and ID 100.
        EXPECT_EQ(fs::exists(log), counted);
        if (counted) {
            EXPECT_NE(qeltest::ReadText(log).find("\t" + file + "\tID value: 100\n"),
                      std::string::npos);
        }
    }
}

namespace {

// The target runs at 3.3 V: fast mode asks before each download.
class ProgramOnALowSupply : public ProgramOnTheSimulatedIcd {
 protected:
    // A member, so the supply voltage is set when the fixture is built, before SetUp runs.
    qeltest::ScopedEnv vdd_{"QEL_SIMICD_VDD", "3.3"};
};

}  // namespace

TEST_F(ProgramOnALowSupply, AnIdForADownloadThatWasRefusedReachesNoLaterChip) {
    auto& ts = icd::TargetState();
    // Warning on and program mode 0, "Fast (5V only)" in the mode panel, so the download asks
    // first.
    ts.SetLowVoltageWarning(true);
    ts.SetProgramMode(0);
    const std::string burn = Hex("burn.hex", {";BURNTIME 0x100,0x101 BINARY NEXT=\"513\""});
    // No to the warning refuses the download before anything is written.
    ui_.Answer(qrNo);
    EXPECT_FALSE(model_.ProgramTarget(burn));
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].caption, "ICD Warning");
    // The refused download leaves the counter in the file at 513.
    EXPECT_NE(qeltest::ReadText(burn).find("NEXT=\"513\""), std::string::npos);

    // The next chip takes a file without an ID: it gets none.
    ui_.ClearHistory();
    // Two Yes answers are queued for the questions this download asks.
    ui_.Answer(qrYes);
    ui_.Answer(qrYes);
    ASSERT_TRUE(model_.ProgramTarget(icdtest::Pic16Fixture("f877a.hex"))) << ui_.HistoryText();
    const TChip chip = Chip();
    // 0x3FFF at 0x100 and 0x101 shows no ID from the refused burn file reached this chip.
    EXPECT_EQ(chip.program.at(0x100), 0x3FFF) << "the refused chip's ID";
    EXPECT_EQ(chip.program.at(0x101), 0x3FFF);
    EXPECT_EQ(chip.program.at(0x0010), 0x3055) << "the file itself is there";
}

TEST_F(ProgramOnTheSimulatedIcd, TargetQuestionsOfTheRealDetection) {
    // The file names PIC16F876A while the simulated ICD holds a PIC16F877A, so detection asks
    // before going on.
    const std::string other = Hex("other.hex", {";PIC16F876A"});
    // No ends the download, and the question is the only box.
    ui_.Answer(qrNo);
    EXPECT_FALSE(model_.ProgramTarget(other));
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text,
              "The detected target name: PIC16F877A does not match the code's target: "
              "PIC16F876A. Do you want to continue anyway?");
}

// A file for a part that cannot be detected (the PIC10F200, however its
// line writes it) in icd's window (a user answers) and without a display,
// on that part, on another part (a PIC16F877A that holds a program of its
// own) and on an empty socket: each answer to assigning the part and to the
// question about another part, what is said, how the road ends and what
// the chip holds afterwards. No answer gives the program to another part
// unasked, and every refusal says why.
TEST_F(ProgramOnTheSimulatedIcd, AnUndetectablePartOnEveryRoadAndEveryChip) {
    const std::string body = qeltest::ReadText(icdtest::Pic16Fixture("f10f200.hex"));
    const std::string file = (dir_ / "p10.hex").string();
    // The COFF file for the PIC10F200, used by the row whose line is empty.
    const std::string coff = icdtest::Pic16Fixture("f10f200.cof");
    const std::string assign =
        "ICD: The code's target cannot be automatically detected. Would you like to assign the "
        "device?\n";
    // Builds the question about another part with the code's target as the file wrote it, lower or
    // mixed case included.
    auto other = [](const std::string& code) {
        return "ICD: The detected target name: PIC16F877A does not match the code's target: " +
               code + ". Do you want to continue anyway?\n";
    };
    const std::string done = "ICD: Download completed. 100% success.\n";
    // The ending shared by every refusal that leaves the chip unchanged.
    const std::string left = " was not programmed, and the chip was left as it was";
    // The error for a No to assigning when no chip can be detected, naming the code's target as
    // written and the file's path.
    auto answerYes = [&](const std::string& code) {
        return "ICD Error: The code's target " + code +
               " cannot be detected automatically, so it is assigned: answer Yes when icd asks "
               "to assign the device. It was not assigned, and the ICD detected no chip (Could "
               "not detect target chip): " +
               file + left + "\n";
    };
    const std::string noDisplay =
        "ICD Error: The code's target PIC10F200 cannot be detected automatically, so it is "
        "assigned in icd's window, and without a display there is none: " +
        file + left + ". Start icd with a display and answer Yes to assign the device\n";
    const std::string programmed = "p10.hex programmed and verified";
    const std::string unconfirmed = "p10.hex not programmed: the target was not confirmed";
    // Attach with this part leaves the simulated ICD's socket empty.
    const char* empty = "PIC16C74";  // held by the database, not by the simulated ICD
    // What the chip holds afterwards: what it held, or the file's program.
    enum TAfter { kLeft, kFile };
    // Each row gives whether the burn prompt window exists, the chip attached, the file's target
    // line, the answers queued, every box said, the result text and whether the chip ends holding
    // the file.
    const struct {
        const char* what;
        bool window;
        const char* chip;
        std::string line;  // empty: the PIC10F200's COFF file
        std::vector<int> answers;
        std::string said;
        std::string result;
        TAfter after;
    } rows[] = {
        {"window, Yes, the part",
         true,
         "PIC10F200",
         ";PIC10F200",
         {qrYes},
         assign + done,
         programmed,
         kFile},
        {"window, Yes, another part, declined",
         true,
         "PIC16F877A",
         ";PIC10F200",
         {qrYes, qrNo},
         assign + other("PIC10F200"),
         unconfirmed,
         kLeft},
        // Accepted, the chip detected is programmed, as after a No: one
        // answer to the question, one outcome.
        {"window, Yes, another part, accepted",
         true,
         "PIC16F877A",
         ";PIC10F200",
         {qrYes, qrYes},
         assign + other("PIC10F200") + done,
         programmed,
         kFile},
        {"window, Yes, an empty socket",
         true,
         empty,
         ";PIC10F200",
         {qrYes},
         assign,
         "p10.hex programmed, but its verification found differences",
         kLeft},
        {"window, No, the part",
         true,
         "PIC10F200",
         ";PIC10F200",
         {qrNo},
         assign + answerYes("PIC10F200"),
         unconfirmed,
         kLeft},
        {"window, No, another part, declined",
         true,
         "PIC16F877A",
         ";PIC10F200",
         {qrNo, qrNo},
         assign + other("PIC10F200"),
         unconfirmed,
         kLeft},
        {"window, No, another part, accepted",
         true,
         "PIC16F877A",
         ";PIC10F200",
         {qrNo, qrYes},
         assign + other("PIC10F200") + done,
         programmed,
         kFile},
        {"window, No, an empty socket",
         true,
         empty,
         ";PIC10F200",
         {qrNo},
         assign + answerYes("PIC10F200"),
         unconfirmed,
         kLeft},
        {"window, No, lower case, another part",
         true,
         "PIC16F877A",
         ";pic10f200",
         {qrNo, qrNo},
         assign + other("pic10f200"),
         unconfirmed,
         kLeft},
        {"window, No, mixed case, the part",
         true,
         "PIC10F200",
         ";Pic10F200",
         {qrNo},
         assign + answerYes("Pic10F200"),
         unconfirmed,
         kLeft},
        // A part the device database does not hold cannot be assigned:
        // the one question is the chip's.
        {"window, a part the database lacks, another part, accepted",
         true,
         "PIC16F877A",
         ";PIC16F84",
         {qrYes},
         other("PIC16F84") + done,
         programmed,
         kFile},
        {"window, a part the database lacks, an empty socket",
         true,
         empty,
         ";PIC16F84",
         {},
         "ICD Error: The code's target PIC16F84 cannot be detected automatically, and the device "
         "database holds no such part to assign; the ICD detected no chip (Could not detect "
         "target chip): " +
             file + left + "\n",
         unconfirmed,
         kLeft},
        {"window, No, a COFF file, another part",
         true,
         "PIC16F877A",
         "",
         {qrNo},
         assign +
             "ICD Error: The detected target name: PIC16F877A does not match the code's target: "
             "PIC10F200. A COFF file is programmed only into the part it was built for: " +
             coff + left + "\n",
         "f10f200.cof not programmed: the target was not confirmed",
         kLeft},
        {"no display, the part",
         false,
         "PIC10F200",
         ";PIC10F200",
         {},
         assign + noDisplay,
         unconfirmed,
         kLeft},
        {"no display, another part",
         false,
         "PIC16F877A",
         ";pic10f200",
         {},
         assign +
             "ICD Error: The code's target pic10f200 cannot be detected automatically, so it is "
             "assigned in icd's window, and without a display there is none; the chip attached "
             "is a PIC16F877A, another part: " +
             file + left + "\n",
         unconfirmed,
         kLeft},
        {"no display, an empty socket",
         false,
         empty,
         ";PIC10F200",
         {},
         assign + noDisplay,
         unconfirmed,
         kLeft},
    };
    // The f10f200 image is parsed once, for the rows that end with the file on the chip.
    const TImage image = ReadImage(icdtest::Pic16Fixture("f10f200.hex"));
    ASSERT_FALSE(image.words.empty());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Attach(r.chip);
        // The empty socket has no chip whose state can be read, so the before and after checks are
        // skipped for it.
        const bool modelled = std::string(r.chip) != empty;
        // The other part holds a program of its own.
        if (std::string(r.chip) == "PIC16F877A") {
            ASSERT_TRUE(model_.ProgramTarget(icdtest::Pic16Fixture("f877a.hex")));
        }
        // Chip() unloads the drivers, so Reconnect follows before the download under test.
        const TChip before = modelled ? Chip(r.chip) : TChip{};
        Reconnect();
        ui_.ClearHistory();
        for (const int a : r.answers) ui_.Answer(a);
        // A null BurnPrompt is how the no-display rows run; the window rows use the recording
        // prompt.
        model_.Views.BurnPrompt = r.window ? &prompt_ : nullptr;
        // Starts from the COFF file, and switches to the written hex file when the row has a
        // target line.
        std::string program = coff;
        if (!r.line.empty()) {
            qeltest::WriteText(file, ";$\r\n\r\n" + r.line + "\r\n" + body);
            program = file;
        }
        // Only rows ending with the file on the chip return true.
        EXPECT_EQ(model_.ProgramTarget(program), r.after == kFile);
        EXPECT_EQ(ui_.HistoryText(), r.said);
        EXPECT_EQ(model_.ResultText(), r.result);
        if (!modelled) continue;
        const TChip after = Chip(r.chip);
        if (r.after == kLeft) {
            EXPECT_EQ(after.program, before.program) << "the chip was written";
        } else {
            // The file's program words (the last word is the chip's own
            // calibration value).
            for (const auto& [address, word] : image.words) {
                // Only words below 0xFF are compared.
                if (address < 0xFF) {
                    EXPECT_EQ(after.program.at(address), word) << address;
                }
            }
        }
    }
    // Put back so later tests in this fixture get the prompt window again.
    model_.Views.BurnPrompt = &prompt_;
}

// In one session of the window a part a download assigned stands for no
// later chip, and each answer to the question about another part has one
// outcome, whatever was answered before it: the roads in turn, the board
// on the cable swapped while the driver stays loaded, what each asks, how
// it ends, what the chip holds and what the status panel says afterwards.
TEST_F(ProgramOnTheSimulatedIcd, AnAssignmentStandsForNoLaterChip) {
    const std::string body = qeltest::ReadText(icdtest::Pic16Fixture("f10f200.hex"));
    const std::string p10 = (dir_ / "p10.hex").string();
    // One file for the PIC10F200, written once and used by every road that downloads it.
    qeltest::WriteText(p10, ";$\r\n\r\n;PIC10F200\r\n" + body);
    const std::string own = icdtest::Pic16Fixture("f877a.hex");
    const std::string assign =
        "ICD: The code's target cannot be automatically detected. Would you like to assign the "
        "device?\n";
    const std::string other =
        "ICD: The detected target name: PIC16F877A does not match the code's target: PIC10F200. "
        "Do you want to continue anyway?\n";
    const std::string done = "ICD: Download completed. 100% success.\n";
    // The first word of each program (the PIC10F200's GOTO 0x81, the
    // 877A's own) and of a fresh board.
    constexpr uint16_t kP10 = 0x0A81, kOwn = 0x2810, kBlank = 0x3FFF;
    const struct {
        const char* what;
        const char* board;
        std::string file;
        std::vector<int> answers;
        std::string said;
        uint16_t first;  // the chip's first word afterwards
        const char* status;
    } roads[] = {
        {"a PIC10F200 assigned", "PIC10F200", p10, {qrYes}, assign + done, kP10, "PIC10F200"},
        {"the next board's own file", "PIC16F877A", own, {}, done, kOwn, "PIC16F877A"},
        {"Yes, then the 877A accepted",
         "PIC16F877A",
         p10,
         {qrYes, qrYes},
         assign + other + done,
         kP10,
         "PIC16F877A"},
        {"its own file after that", "PIC16F877A", own, {}, done, kOwn, "PIC16F877A"},
        {"the PIC10F200 assigned again",
         "PIC10F200",
         p10,
         {qrYes},
         assign + done,
         kP10,
         "PIC10F200"},
        {"No, then the 877A declined",
         "PIC16F877A",
         p10,
         {qrNo, qrNo},
         assign + other,
         kBlank,
         "PIC16F877A"},
        {"No, then the 877A accepted",
         "PIC16F877A",
         p10,
         {qrNo, qrYes},
         assign + other + done,
         kP10,
         "PIC16F877A"},
    };
    // Tracks the board on the cable so SwapBoard runs only when a road names another board,
    // keeping the driver loaded and the chip's content between roads on the same board.
    std::string board;
    for (const auto& r : roads) {
        SCOPED_TRACE(r.what);
        // Roads 2 to 4 share one PIC16F877A; road 6 gets a fresh one, which is why its declined
        // download leaves kBlank, and road 7 programs that same board.
        if (board != r.board) {
            board = r.board;
            SwapBoard(board);
        }
        ui_.ClearHistory();
        for (const int a : r.answers) ui_.Answer(a);
        // A road returns true exactly when its boxes end with the success box.
        EXPECT_EQ(model_.ProgramTarget(r.file), r.said.ends_with(done));
        EXPECT_EQ(ui_.HistoryText(), r.said);
        EXPECT_EQ(model_.Status(), r.status);
        uint16_t first = 0;
        TShortString err = {};
        // The first program word is read straight through the still loaded driver, without
        // unloading as Chip() does.
        ASSERT_TRUE(icd::Driver().DBG_READ_ROM(0, 0, 1, &first, err, 255)) << err + 1;
        EXPECT_EQ(first, r.first);
    }
    // Test Target asks the chip on the cable too, not the part assigned.
    SwapBoard("PIC10F200");
    ui_.Answer(qrYes);
    ASSERT_TRUE(model_.ProgramTarget(p10));
    ui_.ClearHistory();
    model_.TestTargetClick();
    EXPECT_EQ(ui_.HistoryText().rfind("ICD Error: Could not detect target chip", 0), 0u)
        << ui_.HistoryText();
    EXPECT_EQ(model_.Status(), "Not Detected");
}

// ---------------------------------------------------------------------------
// Connect and the firmware update road.

namespace {

// "Update Firmware", where it would be shown: the user's part (none: Ok
// on what the window offers), and what it offered.
class TChooser final : public icd::TFirmwareSelectionModel {
 public:
    int shown = 0;
    bool mplabEnabled = false;
    std::vector<std::string> listed;
    std::string skipped;
    std::function<bool(TChooser&)> user;

 protected:
    // Records what the window offers at the moment it is shown, then lets user decide; with no
    // user the window is accepted.
    bool ShowModal() override {
        ++shown;
        mplabEnabled = ButtonEnabled(icd::fbMplab);
        listed = Files();
        skipped = SkippedText();
        return user ? user(*this) : true;
    }
};

// "ICD Selection": picks the unit given (-1: Cancel).
class TUnits final : public icd::TIcdSelectionModel {
 public:
    // -1 cancels; any other value is the list index picked before Button1Click.
    int pick = -1;
    int shown = 0;

 protected:
    bool ShowModal() override {
        ++shown;
        if (pick < 0) return false;
        SetItemIndex(pick);
        // The result of Button1Click is what ShowModal returns.
        return Button1Click();
    }
};

// The user of "Update Firmware" chooses the other file.
std::function<bool(TChooser&)> OtherFile(const std::string& file) {
    // Chooses the "other" button, types the file path and returns what OkClick gives.
    return [file](TChooser& w) {
        w.ButtonClick(icd::fbOther);
        w.FirmwareEditChange(file);
        return w.OkClick();
    };
}

size_t FilesIn(const fs::path& dir) {
    // Counts the entries directly in dir, not in its subfolders.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// The box that ends an update that worked, with the firmware the stub
// announces.
const std::string kCompleted = "ICD: Firmware update completed. The ICD runs ZUV 2.05.\n";

class FirmwareRoad : public icdtest::TStubBase {
 protected:
    // Sets a tmp folder for copies, the USB build in the ini, the connection dialog and the three
    // views, and two loose images whose firmware types are 0x63 and 0x00.
    void SetUp() override {
        TStubBase::SetUp();
        fs::create_directories(File("tmp"));
        // The whole stub is the USB build.
        platform::TIniFile(File("zorvu/qel.ini")).WriteInteger("Tavi-DEBUGGER", "ICD-KIND", 1);
        dialog_.FormCreate();
        model_.ConnectionDialog = &dialog_;
        model_.Views.Progress = &progress_;
        model_.Views.FirmwareSelection = &chooser_;
        model_.Views.IcdSelection = &units_;
        model_.OnClose = [this] { ++closed_; };
        Image("zorvu/umbo63.hex", "0x63");
        Image("zorvu/tavi.hex", "0x00");
        usb_->reset();
        // 0xC5 is reported by default as the revision, one that neither image lists; it reads as
        // "Rev #197" in the ICD-type panel.
        usb_->set("revision", "0xC5");
        ui_.ClearHistory();
    }
    void TearDown() override {
        // Empties the archive cache after each test so no member copy or cache entry reaches the
        // next one.
        icd::FWArchiveAccess().CleanUp();
        TStubBase::TearDown();
    }
    // A firmware image without a notice (a notice would be asked about).
    void WriteImage(const fs::path& file, const std::vector<std::string>& keys) {
        // The ";$" line comes first, then one line per key, then a blank line and the fw.hex body.
        std::string text = ";$\r\n";
        for (const auto& k : keys) text += ";" + k + "\r\n";
        qeltest::WriteText(file, text + "\r\n" + qeltest::ReadText(icdtest::Fixture("fw.hex")));
    }
    void Image(const std::string& name, const std::string& types) {
        // Every image is firmware 2.08 for target types 1; only the firmware types differ.
        WriteImage(File(name), {"FIRMWARE_MAJOR=0x02", "FIRMWARE_MINOR=0x08",
                                "FIRMWARE_TYPES=" + types, "TARGET_TYPES=1"});
    }
    // An archive in the compiler folder of the stage's files.
    std::string Archive(const std::string& name, const std::vector<std::string>& members) {
        // Runs tar from the stage folder, so member names are stored without folders; the archive
        // goes to zorvu.
        std::vector<std::string> args = {"--format=ustar", "-cf", File("zorvu/" + name).string()};
        args.insert(args.end(), members.begin(), members.end());
        icdtest::RunTool("tar", args, File("stage"));
        return File("zorvu/" + name).string();
    }
    // Microchip's MPLAB firmware where the registry says programs are.
    std::string InstallMplab() {
        // The file goes under programs/MPLAB and the registry store records programs as
        // ProgramFilesDir, so the model can find it there.
        const fs::path file = File("programs/MPLAB/MPL876.HEX");
        WriteImage(file, {});
        platform::TRegistryStore().WriteString("SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                               "ProgramFilesDir", File("programs").string());
        return file.string();
    }
    // Checks the state every way out of the update must leave: not busy, the update control on, no
    // cached archive and no copy left in tmp.
    void ExpectUsable(const char* what) {
        EXPECT_FALSE(model_.Busy()) << what;
        EXPECT_TRUE(model_.Enabled(icd::ctUpdateFirmware)) << what;
        EXPECT_EQ(icd::FWArchiveAccess().CacheSize(), 0u) << what;
        EXPECT_EQ(FilesIn(File("tmp")), 0u) << what << ": no copy of a member is left";
    }

    // Declared before the models, so TMPDIR points at the test's tmp folder from the fixture's
    // construction on.
    qeltest::ScopedEnv tmp_{"TMPDIR", File("tmp").string()};
    icd::TCntdlgModel dialog_;
    icd::TControlWndModel model_;
    TProgress progress_;
    TChooser chooser_;
    TUnits units_;
    int closed_ = 0;
};

}  // namespace

TEST_F(FirmwareRoad, ConnectShowsTheConnectionInTheStatusBar) {
    icd::TargetState().SetMessageText("Targets: %T, again %t");
    // The message text holds %T and %t, and each row expects both replaced by the supported
    // targets.
    struct Case {
        const char* firmware;
        const char* families;
        const char* status;
        const char* icdType;
        const char* message;
    } cases[] = {
        {"ZUV 2.05", "0x16", "PIC16F877A", "ZUV 2.05 Rev #197 for PIC16 PIC18 DSPIC",
         "Targets: PIC16 and PIC18, again PIC16 and PIC18"},
        {"ZUV 2.05", "0x04", "PIC16F877A", "ZUV 2.05 Rev #197 for PIC18",
         "Targets: PIC18, again PIC18"},
        {"MC 1.02", "0x16", "", "MC 1.02", "Targets: PIC18, again PIC18"},
        {"Unknown", "0x16", "Reload firmware", "ZUV", ""},
    };
    // The MC row keeps the message the row before set, and the Unknown row empties it.
    for (const auto& c : cases) {
        usb_->set("firmware", c.firmware);
        usb_->set("families", c.families);
        EXPECT_TRUE(model_.Connect(true)) << c.firmware << ui_.HistoryText();
        EXPECT_EQ(model_.Status(), c.status) << c.firmware;
        EXPECT_EQ(model_.Panel(icd::spIcdType), c.icdType) << c.firmware;
        EXPECT_EQ(model_.MessageLabel(), c.message) << c.firmware;
        // Only "Unknown" firmware, the one starting with 'U', reads "USB - 19200"; the others read
        // "USB - 250000".
        EXPECT_EQ(model_.Panel(icd::spPort), c.firmware[0] == 'U' ? "USB - 19200" : "USB - 250000")
            << c.firmware;
    }
    // Without the revision the firmware text alone.
    usb_->set("firmware", "ZUV 2.05");
    usb_->fail("DBG_READ_REVISION", "No response from icd");
    // A recent file added before Connect must be found in the ini right after it.
    model_.RecentFiles.Add("/x/a.hex");
    EXPECT_TRUE(model_.Connect(true));
    EXPECT_EQ(model_.Panel(icd::spIcdType), "ZUV 2.05 for PIC16 PIC18 DSPIC");
    EXPECT_EQ(platform::TIniFile(File("zorvu/qel.ini")).ReadString("ICDMRU", "Item0", ""),
              "/x/a.hex")
        << "the recent files are saved";
    // A failed connection returns false and leaves the status panel as the last Connect set it.
    usb_->fail("DBG_ESTABLISH_COMMUNICATION", "No response from icd");
    EXPECT_FALSE(model_.Connect(true));
    EXPECT_EQ(model_.Status(), "PIC16F877A");
}

TEST_F(FirmwareRoad, AnUnknownRevisionIsAskedForAndTheUnitsRevisionUsed) {
    // MPLAB firmware is installed first, so its button can be offered where the unit picked allows
    // it.
    InstallMplab();
    // unit is the index picked in ICD Selection; listed is the only image expected in Update
    // Firmware, and mplabOffered whether its button was enabled.
    struct Case {
        const char* what;
        int unit;
        std::vector<std::string> listed;
        bool mplabOffered;
    } cases[] = {
        {"Umbo40 Rev 3(New 2.xx firmware)", 7, {File("zorvu/umbo63.hex").string()}, false},
        {"Tavi", 1, {File("zorvu/tavi.hex").string()}, true},
        {"Microchip MPLAB ICD1", 0, {File("zorvu/tavi.hex").string()}, true},
    };
    for (const auto& c : cases) {
        usb_->reset();
        usb_->set("revision", "0xC5");
        ui_.ClearHistory();
        units_.pick = c.unit;
        chooser_.listed.clear();
        // Yes is queued for the confirmation, so each pick goes through to the update call.
        ui_.Answer(qrYes);
        model_.UpdateFirmwareClick();
        EXPECT_EQ(units_.shown, 1) << c.what;
        units_.shown = 0;
        EXPECT_EQ(chooser_.listed, c.listed) << c.what;
        EXPECT_EQ(chooser_.mplabEnabled, c.mplabOffered) << c.what;
        EXPECT_EQ(ui_.HistoryText(), "ICD: Are you sure you want to update your firmware to: " +
                                         c.listed[0] + "?\n" + kCompleted)
            << c.what << ": the unit's revision, not the ICD's, is checked";
        // The update is called with the listed file followed by " present".
        EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), c.listed[0] + " present\n") << c.what;
        ExpectUsable(c.what);
    }

    // Cancel ends the road before anything is chosen.
    usb_->reset();
    usb_->set("revision", "0xC5");
    ui_.ClearHistory();
    // Cancel in ICD Selection: the chooser is never shown, no update is called and no box appears.
    units_.pick = -1;
    chooser_.shown = 0;
    model_.UpdateFirmwareClick();
    EXPECT_EQ(units_.shown, 1);
    EXPECT_EQ(chooser_.shown, 0);
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), "");
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
    ExpectUsable("cancelled");

    // A Microchip ICD is not asked about: its revision counts as 0.
    usb_->reset();
    usb_->set("firmware", "MC 1.02");
    // Without a revision and with MC firmware the selection window is skipped and tavi.hex, the
    // 0x00 image, is offered.
    usb_->fail("DBG_READ_REVISION", "Not supported");
    units_.shown = 0;
    ui_.Answer(qrYes);
    model_.UpdateFirmwareClick();
    EXPECT_EQ(units_.shown, 0);
    EXPECT_EQ(chooser_.listed, std::vector<std::string>{File("zorvu/tavi.hex").string()});
    EXPECT_FALSE(chooser_.mplabEnabled) << "offered only by a revision read as capable";
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), File("zorvu/tavi.hex").string() + " present\n");
}

TEST_F(FirmwareRoad, TheMplabChoiceNeedsItsFile) {
    // An old firmware kind on the first model: the class alone counts.
    usb_->set("firmware", "ZUV 1.10");
    usb_->set("revision", "0x05");
    // The user picks MPLAB when it is enabled and cancels otherwise, so the first click only
    // checks that the button is off.
    chooser_.user = [](TChooser& w) {
        if (!w.ButtonEnabled(icd::fbMplab)) return false;
        w.ButtonClick(icd::fbMplab);
        return true;
    };
    model_.UpdateFirmwareClick();
    EXPECT_EQ(chooser_.shown, 1);
    EXPECT_FALSE(chooser_.mplabEnabled) << "no Program Files folder recorded";

    const std::string mplab = InstallMplab();
    // Two Yes answers, one for the MPLAB warning and one for the confirmation.
    ui_.Answer(qrYes);
    ui_.Answer(qrYes);
    model_.UpdateFirmwareClick();
    EXPECT_TRUE(chooser_.mplabEnabled);
    // Three boxes: the MPLAB warning with caption "ICD Error", the question, and the completed
    // box.
    ASSERT_EQ(ui_.History().size(), 3u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].caption, "ICD Error");
    EXPECT_EQ(ui_.History()[0].text.rfind("You are about to download MPLAB firmware.", 0), 0u);
    EXPECT_EQ(ui_.History()[1].text,
              "Are you sure you want to update your firmware to: " + mplab + "?");
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), mplab + " present\n");
    ExpectUsable("MPLAB");
}

TEST_F(FirmwareRoad, EveryWayOutEnablesTheControlsAndDeletesTheCopies) {
    // The loose umbo63.hex is removed so the image offered comes only from set.fw, holding
    // umbo63.hex and other.hex.
    fs::remove(File("zorvu/umbo63.hex"));
    Image("stage/umbo63.hex", "0x63");
    Image("stage/other.hex", "0x63");
    const std::string archive = Archive("set.fw", {"umbo63.hex", "other.hex"});
    const std::string question =
        "ICD: Are you sure you want to update your firmware to: " + archive + "?\n";
    // Only the next connection attempt fails, so the road can be cut at a chosen step.
    auto noConnection = [this] { usb_->failOnce("DBG_ESTABLISH_COMMUNICATION", "No response"); };

    struct Case {
        // boxes is what was shown; updated whether DBG_UPDATE_FIRMWARE was called; closed how
        // often the window was asked to close.
        const char* what;
        std::function<void()> arrange;
        std::string boxes;  // what was shown (the start of it when startOnly)
        bool startOnly;
        bool updated;
        int closed;
    } cases[] = {
        {"a damaged archive among the images",
         [&] { qeltest::WriteText(File("zorvu/damaged.fw"), std::string(700, 'x')); },
         question + kCompleted, false, true, 0},
        {"the archive replaced while the window was open",
         [&] {
             // Empties the cache and rewrites set.fw without umbo63.hex while the window is open,
             // so the member chosen is no longer in the archive.
             chooser_.user = [&](TChooser&) {
                 icd::FWArchiveAccess().CleanUp();
                 Archive("set.fw", {"other.hex"});
                 return true;
             };
         },
         "ICD Error: The firmware archive " + archive + " holds no umbo63.hex\n", false, false, 0},
        {"the update fails", [&] { usb_->fail("DBG_UPDATE_FIRMWARE", "Verify failed"); },
         question + "ICD Error: Verify failed\n", false, true, 0},
        {"the update is cancelled", [&] { progress_.actAt = 2; },
         question + "ICD Error: Canceled by the user\n", false, true, 0},
        {"no connection at the start", noConnection, "", false, false, 1},
        {"no connection after the choice",
         [&] {
             chooser_.user = [=](TChooser&) {
                 noConnection();
                 return true;
             };
         },
         "", false, false, 1},
        {"no connection after the update",
         [&] {
             // The connection fails at the first progress change of the update, after the update
             // call has been made.
             progress_.actAt = 1;
             progress_.action = noConnection;
         },
         question, false, true, 1},
    };
    // Every case starts with revision 0x63 reported and Yes queued, and the chooser, progress and
    // close counter reset.
    for (const auto& c : cases) {
        usb_->reset();
        usb_->set("revision", "0x63");
        ui_.ClearHistory();
        ui_.Answer(qrYes);
        progress_ = TProgress{};
        chooser_.user = nullptr;
        closed_ = 0;
        c.arrange();
        model_.UpdateFirmwareClick();
        const std::string boxes = ui_.HistoryText();
        if (c.startOnly) {
            EXPECT_EQ(boxes.rfind(c.boxes, 0), 0u) << c.what << ": " << boxes;
        } else {
            EXPECT_EQ(boxes, c.boxes) << c.what;
        }
        const std::string update = usb_->CallsOf("DBG_UPDATE_FIRMWARE");
        if (c.updated) {
            // The update is given a copy in tmp, not the archive itself, followed by " present".
            EXPECT_EQ(update.rfind(File("tmp").string(), 0), 0u) << c.what << ": a copy " << update;
            EXPECT_NE(update.find(" present"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(update, "") << c.what;
        }
        EXPECT_EQ(closed_, c.closed) << c.what;
        // When the damaged archive exists the chooser must have named it as skipped.
        if (fs::exists(File("zorvu/damaged.fw"))) {
            EXPECT_EQ(
                chooser_.skipped.rfind(
                    "Cannot read the firmware archive " + File("zorvu/damaged.fw").string(), 0),
                0u)
                << c.what << ": the window names the archive it skipped: " << chooser_.skipped;
        }
        EXPECT_FALSE(model_.Busy()) << c.what;
        EXPECT_EQ(icd::FWArchiveAccess().CacheSize(), 0u) << c.what;
        EXPECT_EQ(FilesIn(File("tmp")), 0u) << c.what << ": no copy of a member is left";
        // Cases that closed the window are not checked for the update control being on.
        if (c.closed == 0) {
            EXPECT_TRUE(model_.Enabled(icd::ctUpdateFirmware)) << c.what;
        }
        // The damaged archive is removed and set.fw rebuilt with both members, since one case
        // replaces it.
        fs::remove(File("zorvu/damaged.fw"));
        Archive("set.fw", {"umbo63.hex", "other.hex"});
    }
}

TEST_F(FirmwareRoad, DecliningTheUpdateLeavesTheStatusBarAsTheConnectionHasIt) {
    usb_->set("revision", "0x63");
    // What the status and port panes said, each change in turn.
    std::vector<std::string> shown;
    // Records the status and port panes at each change, skipping a pair equal to the one before.
    model_.OnChanged = [&] {
        const std::string panes = model_.Status() + " | " + model_.Panel(icd::spPort);
        if (shown.empty() || shown.back() != panes) shown.push_back(panes);
    };
    ui_.Answer(qrNo);
    model_.UpdateFirmwareClick();
    model_.OnChanged = nullptr;
    EXPECT_EQ(ui_.HistoryText(), "ICD: Are you sure you want to update your firmware to: " +
                                     File("zorvu/umbo63.hex").string() + "?\n");
    ASSERT_GE(shown.size(), 2u);
    // While the question is asked the panes read "Updating firmware | 19200"; after No they return
    // to what the connection set.
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Updating firmware | 19200"), shown.end())
        << "while the question is asked";
    EXPECT_EQ(shown.back(), "PIC16F877A | USB - 250000") << "after No";
    EXPECT_EQ(usb_->CallsOf("DBG_UPDATE_FIRMWARE"), "");
    ExpectUsable("declined");
}

// ---------------------------------------------------------------------------
// The firmware update against the USB driver library on the simulated ICD
// (revision 0x25, firmware 2.05, a PIC18 inside).

namespace {

class FirmwareOnTheSimulatedIcd : public icdtest::TConnectBase {
 protected:
    // Connects to the simulated ICD and gets the transcript function from standIn_, so tests can
    // count commands sent to the ICD.
    void SetUp() override {
        TConnectBase::SetUp();
        fs::create_directories(dir_ / "tmp");
        transcript_ = standIn_.Function<decltype(&qel_ftd2xx_transcript)>("qel_ftd2xx_transcript");
        dialog_.FormCreate();
        model_.ConnectionDialog = &dialog_;
        model_.Views.FirmwareSelection = &chooser_;
        model_.OnClose = [this] { ++closed_; };
    }
    void TearDown() override {
        icd::FWArchiveAccess().CleanUp();
        TConnectBase::TearDown();
    }
    // A firmware image of our own writer: the header (notice, then the
    // keys), and 128 bytes whose words at 0x20 and 0x22 are the version
    // the ICD announces once it runs it.
    std::string Image(const fs::path& file, uint8_t minor, const std::string& types = "0x25",
                      const std::string& notice = "") {
        // 128 bytes of filler from a fixed formula, later overwritten at 0x20 and 0x22 with the
        // version.
        std::vector<uint8_t> code(128);
        for (size_t i = 0; i < code.size(); ++i)
            code[i] = static_cast<uint8_t>(i % 2 ? (i * 7) & 0x3F : 0x11 + i * 7);
        code[0x20] = 0x02;
        code[0x22] = minor;
        hexfile::THEXWriter writer;
        // Written as eight 16-byte blocks from address 0.
        for (size_t off = 0; off < code.size(); off += 16) {
            hexfile::memdata block;
            block.Address = static_cast<uint32_t>(off);
            block.Data.assign(code.begin() + static_cast<long>(off),
                              code.begin() + static_cast<long>(off + 16));
            writer.Add(block);
        }
        // A notice line, when given, comes before the ";$" line.
        std::string header = notice.empty() ? "" : ";" + notice + "\r\n";
        header += ";$\r\n;FIRMWARE_TYPES=" + types + "\r\n;FIRMWARE_MAJOR=0x02\r\n";
        // Minor 7 gives ";FIRMWARE_MINOR=0x07", and the ICD runs "ZUV 2.07" once it has the image.
        header += ";FIRMWARE_MINOR=0x" + std::to_string(minor / 10) + std::to_string(minor % 10);
        header += "\r\n;TARGET_TYPES=1,2\r\n\r\n";
        // Firmware types default to 0x25, the simulated ICD's revision, so an image is accepted
        // unless a test gives other types.
        qeltest::WriteText(file, header + writer.Format(";PIC18F452", false));
        return file.string();
    }
    std::string Archive(const std::string& name, const std::vector<std::string>& members) {
        std::vector<std::string> args = {"--format=ustar", "-cf", (dir_ / "zorvu" / name).string()};
        args.insert(args.end(), members.begin(), members.end());
        icdtest::RunTool("tar", args, dir_ / "stage");
        return (dir_ / "zorvu" / name).string();
    }
    // Called with no buffer and length 0, the transcript function returns the number of bytes
    // recorded.
    int TranscriptSize() { return transcript_(0, nullptr, 0); }
    // The commands the host sent from byte first on: frames begin 0x04,
    // then the length (command and payload) and the command.
    std::vector<uint8_t> CommandsSince(int first) {
        // Sizes the buffer to the bytes after first, or zero when first is already past the end.
        std::vector<qel_ftd2xx_wire_byte> bytes(
            static_cast<size_t>(std::max(TranscriptSize() - first, 0)));
        transcript_(first, bytes.data(), static_cast<int>(bytes.size()));
        std::vector<uint8_t> sent;
        for (const auto& b : bytes)
            if (b.toIcd) sent.push_back(b.value);
        std::vector<uint8_t> commands;
        // i + 2 < size makes sure the command byte exists; bytes other than 0x04 are stepped over
        // one at a time.
        for (size_t i = 0; i + 2 < sent.size();) {
            if (sent[i] != 0x04) {
                ++i;
                continue;
            }
            commands.push_back(sent[i + 2]);
            // Jumps the length byte's value plus 3 past the frame start: a frame whose length byte
            // is 2 moves i on by 5.
            i += sent[i + 1] + 3u;
        }
        return commands;
    }
    // Counts commands equal to 0x31 sent since first; the tests expect one after each update that
    // worked and none after a refusal.
    size_t Reloads(int first) {
        const auto c = CommandsSince(first);
        return static_cast<size_t>(std::count(c.begin(), c.end(), 0x31));
    }
    void ClearCompilerFolder() {
        // Removes every entry of the compiler folder, so each case sees only the images it made.
        for (const auto& e : fs::directory_iterator(dir_ / "zorvu")) fs::remove_all(e.path());
    }
    void ExpectUsable(const std::string& what) {
        EXPECT_FALSE(model_.Busy()) << what;
        EXPECT_TRUE(model_.Enabled(icd::ctUpdateFirmware)) << what;
        EXPECT_EQ(closed_, 0) << what;
        EXPECT_EQ(FilesIn(dir_ / "tmp"), 0u) << what << ": no copy of a member is left";
    }

    qeltest::ScopedEnv tmp_{"TMPDIR", (dir_ / "tmp").string()};
    decltype(&qel_ftd2xx_transcript) transcript_ = nullptr;
    icd::TCntdlgModel dialog_;
    icd::TControlWndModel model_;
    TChooser chooser_;
    int closed_ = 0;
};

}  // namespace

TEST_F(FirmwareOnTheSimulatedIcd, TheFirmwareIsReplacedFromALooseFileAndFromAnArchiveMember) {
    // Minor 6 in the loose file; after the update the ICD announces ZUV 2.06 and the panel reads
    // "Rev #37", the decimal of revision 0x25.
    const std::string loose = Image(dir_ / "zorvu" / "umbo25.hex", 6);
    ui_.Answer(qrYes);
    model_.UpdateFirmwareClick();
    EXPECT_EQ(ui_.HistoryText(), "ICD: Are you sure you want to update your firmware to: " + loose +
                                     "?\nICD: Firmware update completed. The ICD runs ZUV 2.06.\n");
    EXPECT_EQ(model_.ResultText(), "Firmware updated to umbo25.hex") << "the status line says so";
    EXPECT_EQ(chooser_.listed, std::vector<std::string>{loose});
    EXPECT_EQ(Reloads(0), 1u) << "the ICD took a new application";
    EXPECT_EQ(model_.Connection.Firmware, "ZUV 2.06") << "the new version announced";
    EXPECT_EQ(model_.Panel(icd::spIcdType), "ZUV 2.06 Rev #37 for PIC16 PIC18 DSPIC");
    ExpectUsable("loose");

    // The loose file is removed, so only the archive holds an image for the second update.
    ClearCompilerFolder();
    Image(dir_ / "stage" / "umbo25.hex", 7);
    qeltest::WriteText(dir_ / "stage" / "ver.txt", "2.07\r\n");
    const std::string archive = Archive("umbo.fw", {"ver.txt", "umbo25.hex"});
    // Beside it the same archive half downloaded: skipped, and said.
    const std::string cut = (dir_ / "zorvu" / "cut.fw").string();
    // The first 700 bytes of the archive as another archive, which the window must skip and name.
    qeltest::WriteText(cut, qeltest::ReadText(archive).substr(0, 700));
    ui_.ClearHistory();
    ui_.Answer(qrYes);
    // Taken before the update so only this update's commands are counted.
    const int before = TranscriptSize();
    model_.UpdateFirmwareClick();
    EXPECT_EQ(ui_.HistoryText(),
              "ICD: Are you sure you want to update your firmware to: " + archive +
                  "?\nICD: Firmware update completed. The ICD runs ZUV 2.07.\n");
    // An archive member is listed as the archive path, a '|' and the member name.
    EXPECT_EQ(chooser_.listed, std::vector<std::string>{archive + "|umbo25.hex"});
    EXPECT_EQ(chooser_.skipped.rfind("Cannot read the firmware archive " + cut, 0), 0u)
        << chooser_.skipped;
    EXPECT_EQ(Reloads(before), 1u);
    EXPECT_EQ(model_.Connection.Firmware, "ZUV 2.07");
    ExpectUsable("archive");
}

TEST_F(FirmwareOnTheSimulatedIcd, EachRefusalLeavesTheIcdUntouched) {
    // arrange writes the images for the case, user is what the chooser does (none: Ok), answer is
    // the Yes or No queued, boxes everything shown.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<bool(TChooser&)> user;
        int answer;
        std::string boxes;
    } cases[] = {
        {"a file for another revision", [&] { Image(dir_ / "stage" / "umbo60.hex", 9, "0x60"); },
         OtherFile((dir_ / "stage" / "umbo60.hex").string()), qrYes,
         "ICD Error: The hex file chosen is wrong for the ICD revision.\n"},
        {"the notice answered No",
         [&] {
             // The notice line comes before ";$" and is asked about first; No ends the road there.
             Image(dir_ / "stage" / "umbo25.hex", 9, "0x25", "Needs the 40 MHz crystal");
             Archive("umbo.fw", {"umbo25.hex"});
         },
         nullptr, qrNo, "ICD: Needs the 40 MHz crystal\r\rAre you sure you want to continue?\n"},
        {"No to the update", [&] { Image(dir_ / "zorvu" / "umbo25.hex", 9); }, nullptr, qrNo,
         "ICD: Are you sure you want to update your firmware to: " +
             (dir_ / "zorvu" / "umbo25.hex").string() + "?\n"},
        {"the window cancelled", [&] { Image(dir_ / "zorvu" / "umbo25.hex", 9); },
         [](TChooser&) { return false; }, qrYes, ""},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty compiler folder, so no image from an earlier case is
        // offered.
        ClearCompilerFolder();
        ui_.ClearHistory();
        ui_.Answer(c.answer);
        chooser_.user = c.user;
        c.arrange();
        const int before = TranscriptSize();
        model_.UpdateFirmwareClick();
        EXPECT_EQ(ui_.HistoryText(), c.boxes) << c.what;
        // No 0x31 command since the update began and the firmware still "ZUV 2.05" show the ICD
        // was left untouched.
        EXPECT_EQ(Reloads(before), 0u) << c.what << ": nothing reached the ICD";
        EXPECT_EQ(model_.Connection.Firmware, "ZUV 2.05") << c.what;
        ExpectUsable(c.what);
    }
}
