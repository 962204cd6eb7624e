#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/dynamiclibrary.h"
#include "platform/guardedthread.h"
#include "platform/process.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

using qeltest::TempDir;

namespace {

const std::string kTestLib = std::string(QEL_TEST_BINARY_DIR) + "/qeltestlib.so";
const std::string kArgDump = std::string(QEL_TEST_BINARY_DIR) + "/argdump";

TEST(DynamicLibrary, LoadsAndBindsByName) {
    platform::TDynamicLibrary lib(kTestLib);
    auto fn = lib.Function<int (*)()>("qeltest_answer");
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(lib.FindSymbol("no_such_symbol"), nullptr);
}

TEST(DynamicLibrary, MissingFileAndSymbolAreReportedByName) {
    platform::TDynamicLibrary lib;
    EXPECT_FALSE(lib.TryLoad("/nonexistent/zuvusb.so"));
    EXPECT_NE(lib.LastError().find("/nonexistent/zuvusb.so"), std::string::npos);
    EXPECT_THROW(platform::TDynamicLibrary("/nonexistent/zuvusb.so"),
                 platform::EDynamicLibraryError);

    ASSERT_TRUE(lib.TryLoad(kTestLib));
    try {
        lib.Symbol("DBG_NAME");
        FAIL() << "a missing symbol must throw";
    } catch (const platform::EDynamicLibraryError& e) {
        EXPECT_NE(std::string(e.what()).find("DBG_NAME"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("qeltestlib.so"), std::string::npos) << e.what();
    }
    lib.Unload();
    EXPECT_FALSE(lib.IsLoaded());
}

TEST(Process, ArgumentsArriveLiterallyWithoutAShell) {
    TempDir dir;
    auto out = dir / "args.txt";
    std::vector<std::string> args = {out.string(), "a b", "$(touch " + (dir / "x").string() + ")",
                                     "; rm -rf /", "%H",  ""};
    EXPECT_EQ(platform::RunAndWait(kArgDump, args, dir.Path()), 0);
    EXPECT_EQ(qeltest::ReadText(out), "cwd=" + dir.Path().string() + "\na b\n$(touch " +
                                          (dir / "x").string() + ")\n; rm -rf /\n%H\n\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(Process, ExitCodeAndPolling) {
    TempDir dir;
    qeltest::ScopedEnv code("ARGDUMP_EXIT", "5");
    platform::TProcess p;
    p.Start(kArgDump, {(dir / "o").string()});
    std::optional<int> result;
    for (int i = 0; i < 500 && !result; ++i) {
        result = p.TryWait();
        if (!result) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 5);
    EXPECT_FALSE(p.Running());
}

TEST(Process, StandardOutputGoesToAFileThatReplacesTheOldOne) {
    TempDir dir;
    const auto out = dir / "out.txt";
    qeltest::WriteText(out, "an older and longer text\n");
    platform::TProcess p;
    p.SetStandardOutput(out);
    p.Start("echo", {"one  \"two\""});
    EXPECT_EQ(p.Wait(), 0);
    EXPECT_EQ(qeltest::ReadText(out), "one  \"two\"\n");

    // No input (cat ends at once) and no error stream (ls's complaint is lost).
    platform::TProcess cat;
    cat.SetStandardOutput(out);
    cat.Start("cat", {});
    EXPECT_EQ(cat.Wait(), 0);
    EXPECT_EQ(qeltest::ReadText(out), "");
    platform::TProcess ls;
    ls.SetStandardOutput(out);
    ls.Start("ls", {(dir / "missing").string()});
    EXPECT_NE(ls.Wait(), 0);
    EXPECT_EQ(qeltest::ReadText(out), "");

    platform::TProcess bad;
    bad.SetStandardOutput(dir / "no" / "such" / "folder.txt");
    EXPECT_THROW(bad.Start("echo", {}), platform::EProcessError);
}

// All a child writes comes back, past what a pipe holds at once, with its
// exit code; no input (cat ends at once) and no error stream.
TEST(Process, RunForOutputReadsAllTheChildWritesAndItsExitCode) {
    platform::TProcess p;
    std::string out;
    EXPECT_EQ(p.RunForOutput("head", {"-c", "300000", "/dev/zero"}, out), 0);
    EXPECT_EQ(out, std::string(300000, '\0'));
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.RunForOutput("sh", {"-c", "echo said; echo lost >&2; cat; exit 3"}, out), 3);
    EXPECT_EQ(out, "said\n");
    EXPECT_THROW(p.RunForOutput("/nonexistent/zuvcoff", {}, out), platform::EProcessError);
    EXPECT_FALSE(p.Running());
}

TEST(Process, MissingProgramIsReportedByName) {
    try {
        platform::RunAndWait("/nonexistent/icd", {});
        FAIL() << "starting a missing program must throw";
    } catch (const platform::EProcessError& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/icd"), std::string::npos);
    }
}

// A child let go (as a process object ends) is reaped by a thread of its
// own; when no thread can be started (the user's process limit reached),
// letting it go still ends nothing but the child's wait, never the program.
TEST(Process, AChildIsLetGoEvenWhenNoThreadCanBeStarted) {
    const std::string outcome = qeltest::AsOtherUser([]() -> std::string {
        platform::TProcess child;
        child.Start("sleep", {"1"});
        const rlimit none{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) return "the process limit stays";
        try {
            std::thread([] {}).join();
            return "skip: a thread starts past the process limit";
        } catch (const std::system_error&) {
        }
        return {};  // the child is let go here, as the object ends
    });
    if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
    EXPECT_EQ(outcome, "");
}

// Nothing a guarded thread's body throws leaves the thread (which would end
// the program): its text goes to whoever tells it, and to standard error
// when the telling throws too.
TEST(GuardedThread, WhatTheBodyThrowsIsHandedOnAsText) {
    const struct {
        const char* what;
        void (*body)();
        bool tellThrows;
        const char* told;  // to tell, or with tellThrows to standard error
    } cases[] = {
        {"nothing", [] {}, false, ""},
        {"a standard exception", [] { throw std::runtime_error("Port gone"); }, false, "Port gone"},
        {"one of no standard kind", [] { throw 7; }, false,
         "The command was stopped by an error of an unknown kind."},
        {"a telling that throws", [] { throw std::runtime_error("Port gone"); }, true,
         "Port gone\n"},
    };
    for (const auto& c : cases) {
        std::string told;
        testing::internal::CaptureStderr();
        std::thread([&] {
            platform::RunGuarded(c.body, [&](const std::string& text) {
                if (c.tellThrows) throw std::runtime_error("no window");
                told = text;
            });
        }).join();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.tellThrows ? err : told, c.told) << c.what;
    }
}

TEST(Clock, VirtualClockMovesOnlyOnSleepsAndTellsObservers) {
    platform::TVirtualClock clock;
    std::vector<int64_t> seen;
    clock.OnAdvance([&](int64_t now) { seen.push_back(now); });
    EXPECT_EQ(clock.NowMs(), 0);
    clock.SleepMs(5);
    clock.Advance(10);
    EXPECT_EQ(clock.NowMs(), 15);
    EXPECT_EQ(clock.Sleeps(), 2);
    EXPECT_EQ(seen, (std::vector<int64_t>{5, 15}));
}

TEST(Clock, ScopedClockIsInstalledAndRestored) {
    platform::TVirtualClock clock;
    platform::TClock* before = &platform::Clock();
    {
        platform::TScopedClock scoped(clock);
        EXPECT_EQ(&platform::Clock(), &clock);
    }
    EXPECT_EQ(&platform::Clock(), before);
    int64_t a = platform::Clock().NowMs();
    platform::Clock().SleepMs(2);
    EXPECT_GE(platform::Clock().NowMs() - a, 2);
}

int pumpCalls = 0;
void CountingPump() { ++pumpCalls; }

TEST(Pump, RunCallsTheRegisteredPump) {
    qel_pump_run();  // nothing registered: nothing happens
    qel_pump_register(&CountingPump);
    qel_pump_run();
    qel_pump_run();
    EXPECT_EQ(pumpCalls, 2);
    EXPECT_EQ(qel_pump_current(), &CountingPump);
    qel_pump_register(nullptr);
    qel_pump_run();
    EXPECT_EQ(pumpCalls, 2);
}

TEST(Ui, ButtonSetsFollowTheFlagsFirstRuleWins) {
    using namespace platform::ui;
    struct Case {
        int flags;
        TButtonSet set;
    } cases[] = {
        {mbOK | mbCancel, TButtonSet::OKCancel},
        {mbOK | mbCancel | mbYes | mbNo, TButtonSet::OKCancel},
        {mbOK, TButtonSet::OK},
        {mbOK | mbYes | mbNo, TButtonSet::OK},
        {mbYes | mbNo | mbCancel, TButtonSet::YesNoCancel},
        {mbYes | mbNo, TButtonSet::YesNo},
        {mbRetry | mbCancel, TButtonSet::RetryCancel},
        {mbRetry, TButtonSet::OK},
        {0, TButtonSet::OK},
        {mbCancel, TButtonSet::OK},
        {mbYes, TButtonSet::OK},
    };
    for (const auto& c : cases) EXPECT_EQ(ButtonSetFor(c.flags), c.set) << "flags " << c.flags;
}

TEST(Ui, ScriptedUiAnswersFromItsQueueAndRecords) {
    using namespace platform::ui;
    {
        TScriptedUi ui;
        ui.Answer(qrYes);
        ui.AnswerInput("PIC16F877A");
        EXPECT_EQ(&Ui(), &ui);
        EXPECT_EQ(Ui().QueryBox("Continue?", "Qel", mbYes | mbNo), qrYes);
        EXPECT_EQ(Ui().QueryBox("Again?", "Qel", mbYes | mbNo), qrOther);
        Ui().MessageBox("Done", "ICD Error", TBoxKind::Error);
        std::string value = "x";
        EXPECT_TRUE(Ui().InputQuery("Part", "Name:", value));
        EXPECT_EQ(value, "PIC16F877A");
        EXPECT_FALSE(Ui().InputQuery("Part", "Name:", value));
        ASSERT_EQ(ui.History().size(), 5u);
        EXPECT_EQ(ui.History()[2].caption, "ICD Error");
        EXPECT_EQ(ui.History()[2].buttons, 0);
    }
    // The console one is back, and it never waits.
    EXPECT_EQ(Ui().QueryBox("q", "c", mbYes | mbNo), qrNo);
    EXPECT_EQ(Ui().QueryBox("q", "c", mbOK), qrOK);
    EXPECT_EQ(Ui().QueryBox("q", "c", mbYes | mbNo | mbCancel), qrCancel);
}

TEST(Ui, FileChoosersAreScriptedAndCancelledWithoutAFace) {
    using namespace platform::ui;
    TFileDialog d;
    d.Filter = "Source Code|*.c;*.h|All files|*.*";
    d.FileName = "old.c";
    {
        TScriptedUi ui;
        ui.AnswerFile("/tmp/new.h", 2);
        ui.CancelFile();
        ui.AnswerFile("/tmp/other.c");
        EXPECT_TRUE(Ui().OpenFileDialog(d));
        EXPECT_EQ(d.FileName, "/tmp/new.h");
        EXPECT_EQ(d.FilterIndex, 2);
        EXPECT_FALSE(Ui().SaveFileDialog(d)) << "a cancelled chooser";
        EXPECT_EQ(d.FileName, "/tmp/new.h") << "a cancelled chooser changes nothing";
        EXPECT_TRUE(Ui().SaveFileDialog(d));
        EXPECT_EQ(d.FileName, "/tmp/other.c");
        EXPECT_EQ(d.FilterIndex, 2) << "no filter in the answer keeps the one chosen";
        EXPECT_FALSE(Ui().OpenFileDialog(d)) << "no answer left";
        ASSERT_EQ(ui.FileDialogs().size(), 4u);
        EXPECT_EQ(ui.FileDialogs()[0].FileName, "old.c") << "recorded as shown";
    }
    EXPECT_FALSE(Ui().OpenFileDialog(d)) << "the console cancels";
}

TEST(Display, WindowsNeedAServerOrAQtPlatformAndNobodyAnswersHeadlessOnes) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* qpa;
        bool windows;
        bool none;
    } cases[] = {
        {"", "", "", false, true},          {":0", "", "", true, false},
        {"", "wayland-0", "", true, false}, {":0", "", "offscreen", true, true},
        {"", "", "offscreen", true, true},  {":0", "", "minimal:x", true, true},
        {":0", "", "xcb", true, false},
    };
    for (const auto& c : cases) {
        qeltest::ScopedEnv display("DISPLAY", c.display);
        qeltest::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        qeltest::ScopedEnv qpa("QT_QPA_PLATFORM", c.qpa);
        const std::string env = std::string("DISPLAY=") + c.display +
                                " WAYLAND_DISPLAY=" + c.wayland + " QT_QPA_PLATFORM=" + c.qpa;
        EXPECT_EQ(platform::HasDisplay(), c.windows) << env;
        EXPECT_EQ(platform::NoDisplay(), c.none) << env;
    }
}

}  // namespace
