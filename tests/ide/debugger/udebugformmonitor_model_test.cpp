// The Monitor window on the user stream of the simulated 16F877A: the
// program shows "A", asks for one byte and keeps it at 0x21.
#include "ide/debugger/udebugformmonitor_model.h"

#include <dlfcn.h>

#include "tests/ide/debugger/watchsession.h"

using namespace debugger;
using namespace watchsession;

namespace {

using Monitor = WatchSession;

TEST_F(Monitor, BytesDuringRunKeysToTheTargetAndTheirEcho) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TDebugFormMonitorModel m(*model_);
    m.SetText("from the last session");
    ASSERT_TRUE(m.Started());
    EXPECT_TRUE(m.Active);
    EXPECT_EQ(m.Text(), "") << "a session start clears the text";
    // The echo is off for this run, so only what the program sends back shows.
    model_->Configure().EchoOnMonitor = false;

    // Run: the user types while DBG_GO1 waits, then halts.
    bool typed = false, halted = false;
    std::vector<bool> consumed;
    int waits = 0, typedAt = 0;
    // Called while the run waits. The hook types '5' once "A" shows, then a blank and Enter 300
    // waits later, and halts 600 waits after typing. The 20000-wait bound ends the run even if "A"
    // never comes.
    onMessages() = [&] {
        ++waits;
        if (!typed && m.Text() == "A") {
            // The program asks for its byte after the "A".
            typed = true;
            typedAt = waits;
            consumed.push_back(m.KeyPress('5'));
        } else if (typed && waits == typedAt + 300) {
            for (uint8_t key : {uint8_t(' '), uint8_t('\r')}) consumed.push_back(m.KeyPress(key));
        } else if (((typed && waits > typedAt + 600) || waits > 20000) && !halted) {
            halted = true;
            model_->Halt();
        }
    };
    model_->Run();
    // Run returns only after the halt, so the hook is cleared before the checks.
    onMessages() = nullptr;
    ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    ASSERT_TRUE(typed) << "the target's 'A' never came: " << m.Text();
    EXPECT_EQ(consumed, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(m.Text(), "A \r") << "'5' goes unseen with the echo off; a blank and Enter show";
    EXPECT_EQ(Peek(0x21), '5') << "the program kept the key";
    // The carriage return ends the line "A ", which is then the only complete line.
    EXPECT_EQ(m.Lines(), (std::vector<std::string>{"A "}));

    // Halted, keys are the window's own typing.
    EXPECT_FALSE(m.KeyPress('k'));
    EXPECT_EQ(Errors(), "");
}

TEST_F(Monitor, WithTheEchoOnEveryKeyShows) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TDebugFormMonitorModel m(*model_);
    ASSERT_TRUE(m.Started());
    // The state is set without the driver running, so keys go straight to the target input and the
    // echo shows them.
    model_->SetState(dsRunning);
    // Not running in the driver: the ICD takes the byte and the echo shows it.
    EXPECT_TRUE(m.KeyPress('7'));
    EXPECT_EQ(m.Text(), "7");
    // Stands in for a byte the target sends on its output stream.
    MonitorOutput('!');
    EXPECT_EQ(m.Text(), "7!");
    model_->SetState(dsReady);
}

// A session with the test's "Simulator" library, which fails calls on request.
struct TFakeMonitorSession {
    // The destructor body stops the session before any member is destroyed, so the session never
    // outlives the shell, view or monitor it uses.
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    sessiontest::TFakeShell shell;
    sessiontest::TFakeView view;
    std::unique_ptr<TDbgFormModel> model;
    std::unique_ptr<TDebugFormMonitorModel> monitor;
    // A minimal window whose only job is to forward the session's start to the monitor model. That
    // start is what connects the monitor; every other hook does nothing.
    struct TMonitorWindow final : TDebugWindow {
        TDebugFormMonitorModel* m = nullptr;
        bool Started() override { return m->Started(); }
        void Stopped() override {}
        bool LoadSettings(const platform::TIniFile&) override { return true; }
        bool SaveSettings(platform::TIniFile&) override { return true; }
        void RefreshData() override {}
        bool ShowingForRefresh() const override { return true; }
        bool OwnDockSite() const override { return false; }
        void EnableWindow() override {}
    } window;
    // A handle on the fake library of its own, used only to reach fake_driver_fail.
    platform::TDynamicLibrary fake;

    TFakeMonitorSession() {
        sessiontest::MakeProject(dir.Path() / "work");
        shell.base = (dir.Path() / "work" / "proj").string();
        shell.ini = (dir.Path() / "qel.ini").string();
        // Selects the Simulator type, and CandidateDlls below limits the search to the fake
        // library.
        platform::TIniFile(shell.ini).WriteString("qeldebug", "Debugger-type", "Simulator");
        pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
        model = std::make_unique<TDbgFormModel>(shell, view);
        view.model = model.get();
        model->Configure().CandidateDlls = [] {
            return std::vector<std::string>{QEL_FAKE_SIMULATOR};
        };
        monitor = std::make_unique<TDebugFormMonitorModel>(*model);
        window.m = monitor.get();
        model->SetWindows({&window});
        EXPECT_TRUE(fake.TryLoad(QEL_FAKE_SIMULATOR));
    }
    ~TFakeMonitorSession() {
        model->StopDebugger(true, nullptr);
        // Ticks the view's timer, at most 50 times, while one is pending, so the stop can finish.
        for (int i = 0; i < 50 && view.timer; ++i) view.Tick();
    }
    void FailNext(const char* name) {
        // Tells the fake library to fail the next call of the named driver function.
        fake.Function<void (*)(const char*)>("fake_driver_fail")(name);
    }
};

// The target's bytes reach the monitor whose start connected it, no other;
// before that and after it has gone they reach nobody.
TEST(MonitorOutputCallback, ReachesOnlyTheMonitorThatConnected) {
    TFakeMonitorSession s;
    TDebugFormMonitorModel other(*s.model);
    // No monitor has started yet, so the byte reaches neither.
    MonitorOutput('x');
    EXPECT_EQ(s.monitor->Text(), "");
    EXPECT_EQ(other.Text(), "");
    s.model->EnableDebugger();
    ASSERT_TRUE(s.monitor->Active) << s.ui.HistoryText();
    MonitorOutput('y');
    EXPECT_EQ(s.monitor->Text(), "y");
    EXPECT_EQ(other.Text(), "") << "a monitor that never started";
    s.model->StopDebugger(true, nullptr);
    for (int i = 0; i < 50 && s.view.timer; ++i) s.view.Tick();
    // The window is pointed at the other monitor before this one is destroyed, so the session
    // never calls a deleted model.
    s.window.m = &other;
    s.monitor.reset();
    MonitorOutput('z');  // the connected monitor is gone: nobody
    EXPECT_EQ(other.Text(), "");
}

TEST(MonitorStart, ARefusedTargetOutputEndsTheStartNotReady) {
    TFakeMonitorSession s;
    // When the driver refuses to set the target output, the monitor's start fails and the whole
    // session ends in NotReady.
    s.FailNext("DBG_SET_TARGET_OUTPUT");
    s.model->EnableDebugger();
    EXPECT_EQ(s.model->State(), dsNotReady) << s.ui.HistoryText();
    EXPECT_FALSE(s.monitor->Active);
}

TEST(MonitorKeys, AKeyTheDriverRefusesIsReportedAndStaysInTheWindow) {
    TFakeMonitorSession s;
    s.model->EnableDebugger();
    ASSERT_EQ(s.model->State(), dsReady) << s.ui.HistoryText();
    ASSERT_TRUE(s.monitor->Active);
    s.model->SetState(dsRunning);
    // The failure is one-shot: this key fails and is reported, and the next key goes through.
    s.FailNext("DBG_SEND_TARGET_INPUT");
    EXPECT_FALSE(s.monitor->KeyPress('k')) << "the window types it itself";
    EXPECT_EQ(s.monitor->Text(), "");
    ASSERT_EQ(s.ui.History().size(), 1u);
    EXPECT_EQ(s.ui.History()[0].text, "DBG_SEND_TARGET_INPUT failed");
    EXPECT_TRUE(s.monitor->KeyPress('k')) << "the next one goes";
    // Returns to Ready before the session is stopped.
    s.model->SetState(dsReady);
}

}  // namespace
