// Run control on the simulated ICD: steps by instruction and by C line,
// Step Over, Halt during a run, run to the cursor, the Break Log's runs,
// Reset, and the Breaks window's list with its marks and project section.
// The program and its C lines are described in runsession.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

#include "ide/debugger/udebugformbreaks_model.h"
#include "ide/debugger/udebugformlog_model.h"
#include "tests/ide/debugger/runsession.h"
#include "tests/support/bigfile.h"

using namespace debugger;
using namespace runtest;

namespace {

class RunControl : public RunSession {
 protected:
    void MoreWindows() override {
        breaks_ = std::make_unique<TDebugFormBreaksModel>(*model_, shell_);
        log_ = std::make_unique<TDebugFormLogModel>(*model_);
        breaks_->Log = log_.get();
        breaksWindow_ = std::make_unique<TWindowOf<TDebugFormBreaksModel>>(*breaks_);
        logWindow_ = std::make_unique<TWindowOf<TDebugFormLogModel>>(*log_);
        model_->SetBreaksWindow(breaks_.get());
        model_->SetLogWindow(log_.get());
        windows_ = {ramWindow_.get(), breaksWindow_.get(), logWindow_.get()};
    }
    // The current page's caret.
    void Caret(const std::string& file, int line) {
        caretFile_ = file;
        caretLine_ = line;
        shell_.caret = [this](std::string& f, int& l) {
            f = caretFile_;
            l = caretLine_;
            return true;
        };
    }
    void ActivateList() {
        const int page = shell_.OpenByExt(Project(".lst"));
        ASSERT_GE(page, 0);
        shell_.active = page;
    }
    void ActivateSource() {
        const int page = shell_.OpenByExt(Source());
        ASSERT_GE(page, 0);
        shell_.active = page;
    }
    // A run that the test halts itself should nothing stop it in time.
    void RunWithDeadline(std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        timedOut_ = false;
        auto previous = OnMessages();
        OnMessages() = [&, previous] {
            if (previous) previous();
            if (!timedOut_ && std::chrono::steady_clock::now() > deadline) {
                timedOut_ = true;
                model_->Halt();
            }
        };
        model_->Run();
        OnMessages() = previous;
    }
    std::string Where() const {
        char text[64];
        std::snprintf(text, sizeof text, "PC=0x%X line %d", model_->PC, model_->CurrentLine);
        return text;
    }

    std::unique_ptr<TDebugFormBreaksModel> breaks_;
    std::unique_ptr<TDebugFormLogModel> log_;
    std::unique_ptr<TWindowOf<TDebugFormBreaksModel>> breaksWindow_;
    std::unique_ptr<TWindowOf<TDebugFormLogModel>> logWindow_;
    std::string caretFile_;
    int caretLine_ = 0;
    bool timedOut_ = false;
};

TEST_F(RunControl, StepsGoByInstructionInTheListAndByCLineElsewhere) {
    StartReady();
    ASSERT_EQ(shell_.active, shell_.PageOfFile(Source())) << "the session shows prog.c";
    struct Step {
        const char* what;
        int32_t pc;
        int line;
    } steps[] = {
        {"from the reset into main", aMain, 9},
        {"to the next line", aLoop, 11},
        {"to the call", aCallBump, 12},
        {"into a function of the program", aBump, 5},
        {"over the two instructions of a line", aBumpEnd, 6},
        {"out of the function at its end", aCallMul, 13},
        {"over the compiler's helper and the rest of the line", aGoto, 14},
        {"round the loop", aLoop, 11},
    };
    for (const Step& s : steps) {
        model_->Step();
        ASSERT_EQ(model_->State(), dsReady) << s.what << ui_.HistoryText();
        EXPECT_EQ(model_->PC, s.pc) << s.what << ": " << Where();
        EXPECT_EQ(model_->CurrentLine, s.line) << s.what << ": " << Where();
    }
    EXPECT_EQ(TargetByte(0x23), 1) << "the helper ran once";
    EXPECT_EQ(TargetByte(kHits), 1);
    EXPECT_EQ(model_->LastPC, aGoto);

    // In the list page: one instruction each.
    ActivateList();
    for (int32_t pc : {aCallBump, aBump, aBump + 1}) {
        model_->Step();
        EXPECT_EQ(model_->PC, pc) << Where();
    }
    EXPECT_EQ(model_->Display().Pc, "PC=0017");
    EXPECT_EQ(Errors(), "");
}

TEST_F(RunControl, StepOverReturnsFromEveryCall) {
    StartReady();
    for (int i = 0; i < 3; ++i) model_->Step();  // to the call of bump
    ASSERT_EQ(model_->PC, aCallBump) << Where();
    model_->StepOver();
    EXPECT_EQ(model_->PC, aCallMul) << "bump ran and returned: " << Where();
    EXPECT_EQ(model_->CurrentLine, 13);
    EXPECT_EQ(TargetByte(kHits), 1);

    // In the list: the call of the helper runs to its end and returns.
    ActivateList();
    model_->StepOver();
    EXPECT_EQ(model_->PC, aAfterMul) << Where();
    EXPECT_EQ(TargetByte(0x23), 1);
    // An instruction that calls nothing is one step.
    model_->StepOver();
    EXPECT_EQ(model_->PC, aGoto) << Where();
    EXPECT_EQ(model_->State(), dsReady);
    EXPECT_EQ(Errors(), "");

    // The source lines the snapshots quote, and the caret's scope.
    struct Case {
        int fileNo, line;
        std::string text;
    } lines[] = {
        {0, 11, "      count++;"},
        {0, 99, "Line number is invalid; probably the source file has changed."},
        {7, 1, "File number is invalid."},
        {1, 1, "Error loading the source file f877a_run.asm"},
    };
    for (const Case& c : lines) {
        std::string text;
        model_->SourceLineText(c.fileNo, c.line, text);
        EXPECT_EQ(text, c.text) << c.fileNo << ":" << c.line;
    }
    // One far larger than a file the editor opens is not scanned for its line.
    const fs::path huge = dir_ / "work" / "f877a_run.asm";
    qeltest::MakeSparseFile(huge);
    std::string text;
    model_->SourceLineText(1, 1, text);
    EXPECT_EQ(text, huge.string() + " is " + std::to_string(qeltest::kHugeFileBytes) +
                        " bytes; a file the editor opens holds at most 33554432 bytes");
    fs::remove(huge);
    int fileNo = -1, line = 0;
    Caret(Source(), 12);
    EXPECT_TRUE(model_->EditorScope(fileNo, line));
    EXPECT_EQ(fileNo, 0);
    EXPECT_EQ(line, 12);
    Caret((dir_ / "other.c").string(), 3);
    EXPECT_FALSE(model_->EditorScope(fileNo, line));
}

TEST_F(RunControl, HaltDuringRunEndsReadyWithTheRamShowingWhatChanged) {
    StartReady();
    bool halted = false;
    int waits = 0;
    OnMessages() = [&] {
        // The click, while DBG_GO1 waits in the driver for the target (a
        // stop before the driver has started the target is not seen).
        if (!halted && model_->State() == dsRunning && model_->DbgProxy()->GoRunning() &&
            ++waits == 50) {
            halted = true;
            model_->Halt();
        }
    };
    model_->Run();
    OnMessages() = nullptr;
    ASSERT_TRUE(halted) << "the run never waited";
    EXPECT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    EXPECT_TRUE(model_->HaltRequested);
    EXPECT_EQ(model_->StopKind, 0);
    // Running, the update with its RAM read, Ready.
    const auto& texts = view_.texts;
    const auto running = std::find(texts.begin(), texts.end(), "Running");
    ASSERT_NE(running, texts.end());
    EXPECT_EQ(std::vector<std::string>(running + 1, texts.end() - 1),
              (std::vector<std::string>{"Busy", "Reading RAM", "Busy"}));
    EXPECT_EQ(texts.back().rfind("Ready MCU at ", 0), 0u) << texts.back();
    // The counter ran: red; an address nothing touches stays blue.
    EXPECT_TRUE(ram_->RamRead());
    EXPECT_NE(ram_->CellText(5, 1), "00");
    EXPECT_TRUE(ram_->CellChanged(5, 1));
    EXPECT_FALSE(ram_->CellChanged(5, 5));
    EXPECT_EQ(Errors(), "");
}

TEST_F(RunControl, RunToCursorRefusesWhatItCannotResolveAndSetsTheBreakpointsAgain) {
    StartReady();
    ActivateSource();
    const size_t texts = view_.texts.size();
    Caret((dir_ / "work" / "other.c").string(), 3);
    model_->RunToCursor();
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_EQ(ui_.History()[0].text,
              "Error: The file " + caretFile_ + " does not belong to the debugging session.");
    EXPECT_EQ(ui_.History()[0].kind, platform::ui::TBoxKind::Error);
    ui_.ClearHistory();
    Caret(Source(), 16);
    model_->RunToCursor();
    EXPECT_EQ(Errors(), "Cannot resolve the address at line 16\n");
    EXPECT_EQ(view_.texts.size(), texts) << "the target was started";
    EXPECT_EQ(model_->State(), dsReady);
    ui_.ClearHistory();

    // A breakpoint on the loop's goto; the run to line 11 halts one
    // instruction past it, and the breakpoint is there again afterwards.
    ASSERT_EQ(breaks_->AddBreakpointAtLine(Source(), 14), 0) << ui_.HistoryText();
    Caret(Source(), 11);
    model_->RunToCursor();
    EXPECT_EQ(model_->State(), dsReady);
    EXPECT_EQ(model_->PC, aCallBump) << Where();
    EXPECT_EQ(TargetByte(kCount), 1);
    RunWithDeadline();
    EXPECT_FALSE(timedOut_) << "the breakpoint was lost by the run-to";
    EXPECT_EQ(model_->StopKind, 1);
    EXPECT_EQ(model_->PC, aLoop) << "one past the goto: " << Where();
    EXPECT_EQ(Errors(), "");
}

TEST_F(RunControl, BreakLogRunsOnUntilABreakThatIsNotLogged) {
    StartReady();
    ASSERT_EQ(breaks_->AddBreakpointAtLine(Source(), 11), 0) << ui_.HistoryText();
    EXPECT_TRUE(log_->LogEnabled);
    EXPECT_TRUE(log_->BreakReadOnly) << "one breakpoint: nothing to choose";
    log_->LogOn = true;
    log_->Expressions = "count; %time ;hits";
    OnMessages() = [&] {
        if (log_->Lines().size() == 3) log_->LogOn = false;
    };
    RunWithDeadline();
    OnMessages() = nullptr;
    EXPECT_FALSE(timedOut_);
    ASSERT_EQ(log_->Lines().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string& line = log_->Lines()[i];
        const size_t tab1 = line.find('\t'), tab2 = line.rfind('\t');
        ASSERT_NE(tab1, tab2) << line;
        EXPECT_NE(line.substr(0, tab1).find(std::to_string(i + 1)), std::string::npos) << line;
        EXPECT_EQ(tab2 - tab1 - 1, 5u) << "mm:ss: " << line;
        EXPECT_EQ(line[tab1 + 3], ':') << line;
    }
    EXPECT_EQ(model_->State(), dsReady);
    EXPECT_EQ(model_->PC, aCallBump);
    EXPECT_EQ(TargetByte(kCount), 4) << "the unlogged break halted";

    log_->LogOn = true;
    log_->Expressions = "%DATE;count";
    OnMessages() = [&] {
        if (log_->Lines().size() == 4) log_->LogOn = false;
    };
    RunWithDeadline();
    OnMessages() = nullptr;
    ASSERT_EQ(log_->Lines().size(), 4u);
    EXPECT_EQ(log_->Lines()[3].substr(0, 26), "[Error: unsupported flag]\t");
    EXPECT_EQ(Errors(), "");
}

TEST_F(RunControl, AFailedResetLeavesTheSessionNotReady) {
    StartReady();
    standIn_.Function<void (*)(int)>("qel_ftd2xx_plug")(0);
    model_->Reset();
    EXPECT_EQ(model_->State(), dsNotReady);
    EXPECT_EQ(view_.texts.back(), "Not Ready");
    EXPECT_NE(Errors(), "");
}

TEST_F(RunControl, BreakpointsOnLinesTheirMarksAndTheProjectSection) {
    StartReady();
    const int source = shell_.PageOfFile(Source());
    ActivateList();
    const int list = shell_.active;

    // Lines without code, files outside the session.
    struct Case {
        std::string file;
        int line;
        std::string message;
    } refused[] = {
        {Source(), 16, "Error adding the breakpoint at " + Source() + ", line: 16"},
        {Project(".lst"), 13, "Error adding the breakpoint at " + Project(".lst") + ", line: 13"},
        {(dir_ / "x.c").string(), 3,
         "Error adding the breakpoint: The file " + (dir_ / "x.c").string() +
             " does not belong to the debugging session."},
        {(dir_ / "x.lst").string(), 3,
         "Error adding the breakpoint: The file " + (dir_ / "x.lst").string() +
             " is not the list file of the project."},
    };
    for (const Case& c : refused) {
        ui_.ClearHistory();
        EXPECT_EQ(breaks_->AddBreakpointAtLine(c.file, c.line), -1) << c.message;
        ASSERT_EQ(ui_.History().size(), 1u) << c.message;
        EXPECT_EQ(ui_.History()[0].text, c.message);
    }
    EXPECT_EQ(breaks_->Count(), 0);
    ui_.ClearHistory();

    // A list-file breakpoint shows its list line and marks the source line.
    ASSERT_EQ(breaks_->AddBreakpointAtLine(Project(".lst"), 8), 0) << ui_.HistoryText();
    EXPECT_EQ(breaks_->Label(0), "0016   " + Project(".lst") + ":8");
    EXPECT_EQ(breaks_->Item(0).Line, 5);
    EXPECT_EQ(shell_.marks[list], std::set<int>{8});
    EXPECT_EQ(shell_.marks[source], std::set<int>{5});
    EXPECT_EQ(breaks_->FindBreakpoint(Project(".lst"), 8), 0);
    EXPECT_EQ(breaks_->FindBreakpoint(Source(), 5), 0);
    // The 14-bit core has one hardware breakpoint.
    EXPECT_EQ(breaks_->AddBreakpointAtLine(Source(), 11), -1);
    EXPECT_NE(Errors(), "");
    ui_.ClearHistory();

    // Toggling a line twice leaves neither breakpoint nor mark.
    model_->ToggleBreakpoint(Source(), 5);
    EXPECT_EQ(breaks_->Count(), 0);
    EXPECT_TRUE(shell_.marks[source].empty());
    model_->ToggleBreakpoint(Source(), 13);
    ASSERT_EQ(breaks_->Count(), 1);
    EXPECT_EQ(breaks_->Label(0), "0013   " + Source() + ":13");
    EXPECT_EQ(shell_.marks[list], std::set<int>{5});

    // A profile saved mid-session keeps the breakpoints.
    model_->SaveWindowSettings((dir_ / "profile.dbg").string());
    EXPECT_EQ(breaks_->Count(), 1);
    const platform::TIniFile profile(dir_ / "profile.dbg");
    EXPECT_EQ(profile.ReadInteger("debugbreak", "count", -1), 1);
    EXPECT_EQ(profile.ReadString("debugbreak", "f1", ""), Source());
    EXPECT_EQ(profile.ReadInteger("debugbreak", "l1", 0), 13);

    // Stopped while a run waits in the driver: the driver refuses the
    // removal; the list is emptied all the same, with one report.
    int waits = 0;
    OnMessages() = [&] {
        if (model_->State() == dsRunning && model_->DbgProxy()->GoRunning() &&
            !model_->StopStarted && ++waits == 50)
            model_->StopDebugger(true, nullptr);
    };
    breaks_->RemoveAll();
    model_->Step();
    model_->Step();
    ASSERT_EQ(model_->PC, aLoop);
    ASSERT_EQ(breaks_->AddBreakpointAtLine(Project(".lst"), 1), 0);  // never reached again
    ui_.ClearHistory();
    model_->Run();
    OnMessages() = nullptr;
    for (int i = 0; i < 50 && view_.timer; ++i) view_.Tick();
    ASSERT_FALSE(model_->DriverLoaded());
    EXPECT_EQ(breaks_->Count(), 0);
    EXPECT_EQ(Errors(),
              "Cannot perform command, the ICD is still executing the last command: DBG_GO1\n");
    const platform::TIniFile project(Project(".pjt"));
    EXPECT_EQ(project.ReadInteger("debugbreak", "count", -1), 1);

    // The next session sets the saved breakpoint again, with no word.
    ui_.ClearHistory();
    standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
    StartReady();
    ASSERT_EQ(breaks_->Count(), 1);
    EXPECT_EQ(breaks_->Item(0).ListLine, 1);
    EXPECT_EQ(breaks_->Item(0).Address, 0);
    EXPECT_EQ(Errors(), "");
}

}  // namespace

// A PIC18F452 with several software breakpoints: byte addresses, the code
// walked as no-operations by the simulated ICD (see simtarget.h).
class Pic18RunControl : public RunControl {
 protected:
    void SetUp() override {
        RunControl::SetUp();
        const fs::path work = dir_ / "work";
        fs::copy_file(fs::path(QEL_TEST_FIXTURES) / "pic18" / "f452.hex", work / "proj.hex",
                      fs::copy_options::overwrite_existing);
        std::ofstream(work / "proj.hex", std::ios::app) << ";PIC18F452\r\n";
        CodWriter w;
        CodWriter::Directory d;
        d.lines = {{0, 0, 0, 0},         {0, 0x80, 3, 0x0040}, {0, 0x80, 4, 0x0100},
                   {0, 0x80, 5, 0x0200}, {0, 0x80, 6, 0x0300}, {0, 0x80, 7, 0x0400},
                   {0, 0x02, 8, 0}};
        d.longSymbols = {"main"};
        d.records.push_back(CodWriter::Compiler('3', {0, 16, 11, 9, 10}));
        d.records.push_back(CodWriter::FileName(0, "prog.c"));
        for (auto& r : CodWriter::Idents({{.kind = 4}})) d.records.push_back(r);
        for (auto& r : CodWriter::Functions({{idMain, 0, 0x40, 0x400}})) d.records.push_back(r);
        w.dirs.push_back(d);
        w.Write(work / "proj.cod");
    }
    // A session on a fresh chip whose software breakpoints the user has
    // switched on; a reset sets the mode.
    void StartWithSoftwareBreakpoints() {
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        StartReady();
        model_->Configure().MultipleBreakpoints = true;
        model_->Reset();
        ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    }
    qeltest::ScopedEnv target18_{"QEL_SIMICD_TARGET", "PIC18F452"};
};

TEST_F(Pic18RunControl, ARunToTheCursorSetsEveryBreakpointAgainInTheSoftwareMode) {
    ASSERT_NO_FATAL_FAILURE(StartWithSoftwareBreakpoints());
    for (int line : {5, 6, 7})
        ASSERT_GE(breaks_->AddBreakpointAtLine(Source(), line), 0) << ui_.HistoryText();
    ActivateSource();
    Caret(Source(), 4);
    model_->RunToCursor();
    EXPECT_EQ(model_->PC, 0x102) << Where();
    // Every breakpoint halts in turn, one instruction (two bytes) past it.
    for (int32_t address : {0x200, 0x300, 0x400}) {
        RunWithDeadline();
        EXPECT_FALSE(timedOut_) << "the breakpoint at 0x" << std::hex << address << " was lost";
        EXPECT_EQ(model_->StopKind, 1);
        EXPECT_EQ(model_->PC, address + 2) << Where();
    }
    // Stepped off, each breakpoint stays where it was set: the first run
    // after a reset halts past the first one as every run does.
    model_->Reset();
    RunWithDeadline();
    EXPECT_FALSE(timedOut_) << "the breakpoint at 0x200 was lost after the reset";
    EXPECT_EQ(model_->PC, 0x202) << Where();
    EXPECT_EQ(Errors(), "");
}

// Two breakpoints set while the session runs with one hardware breakpoint:
// the second is refused until "Multiple Breakpoints Enabled" is switched on
// in Debug Configure; then the first is set again in the software mode, the
// second is taken, and each run halts at the next of them. Switched off
// again, the one hardware breakpoint keeps the first of them.
TEST_F(Pic18RunControl, SwitchingSeveralBreakpointsOnMidSessionSetsThemAgainInTheNewMode) {
    standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
    StartReady();
    TDebugFormConfigureModel& configure = model_->Configure();
    size_t option = configure.Items().size();
    for (size_t i = 0; i < configure.Items().size(); ++i)
        if (configure.Items()[i].Caption == "Multiple Breakpoints Enabled") option = i;
    ASSERT_LT(option, configure.Items().size());
    ASSERT_FALSE(configure.Items()[option].ReadOnly) << "the 18F452 allows several";
    auto choose = [&](const char* value) {
        ui_.ClearHistory();
        configure.EditItem(option, value);
        configure.ApplyOptions();
        ASSERT_EQ(model_->State(), dsReady) << ui_.HistoryText();
    };

    ASSERT_GE(breaks_->AddBreakpointAtLine(Source(), 5), 0) << ui_.HistoryText();
    EXPECT_LT(breaks_->AddBreakpointAtLine(Source(), 6), 0);
    EXPECT_EQ(Errors(), "The target chip does not support more than 1 breakpoints\n");

    choose("True");
    EXPECT_TRUE(configure.MultipleBreakpoints);
    EXPECT_EQ(model_->PC, 0) << "the new mode restarts the target in the debugger";
    ASSERT_GE(breaks_->AddBreakpointAtLine(Source(), 6), 0) << ui_.HistoryText();
    ASSERT_EQ(breaks_->Count(), 2);
    for (int32_t address : {0x200, 0x300}) {
        RunWithDeadline();
        EXPECT_FALSE(timedOut_) << "the breakpoint at 0x" << std::hex << address << " was lost";
        EXPECT_EQ(model_->StopKind, 1);
        EXPECT_EQ(model_->PC, address + 2) << Where();
    }
    EXPECT_EQ(Errors(), "");
    // Throwing edits away reads the stored value again: nothing changes.
    model_->AbortConfigure();
    EXPECT_TRUE(configure.MultipleBreakpoints);
    EXPECT_FALSE(configure.Items()[option].ReadOnly);
    EXPECT_EQ(model_->PC, 0x302) << "not reset";

    choose("False");
    EXPECT_EQ(Errors(), "The target chip does not support more than 1 breakpoints\n");
    ASSERT_EQ(breaks_->Count(), 1) << "the one the target refused is gone";
    EXPECT_EQ(breaks_->Item(0).Address, 0x200);
    RunWithDeadline();
    EXPECT_FALSE(timedOut_) << "the hardware breakpoint at 0x200 was lost";
    EXPECT_EQ(model_->PC, 0x202) << Where();
}

// Run steps off the software breakpoint it stopped at by pointing the
// target's return address (TOSU:TOSH:TOSL) back at it: the instruction
// there runs, and the next run goes on from the one after it. At 0x246 the
// three bytes of the address differ, so each must go to its own register.
TEST_F(Pic18RunControl, ARunGoesOnFromTheInstructionAfterTheSoftwareBreakpointItLeft) {
    ASSERT_NO_FATAL_FAILURE(StartWithSoftwareBreakpoints());
    for (int32_t address : {0x246, 0x2A0})
        ASSERT_GE(breaks_->AddBreakpoint(Source(), 0, 0, 0, address, false), 0)
            << ui_.HistoryText();
    for (int32_t address : {0x246, 0x2A0}) {
        RunWithDeadline();
        EXPECT_FALSE(timedOut_) << "the breakpoint at 0x" << std::hex << address << " was lost";
        EXPECT_EQ(model_->PC, address + 2) << Where();
    }
    EXPECT_EQ(Errors(), "");
}

// A profile's breakpoint count is bounded by the entries it holds: a huge
// count loads the one breakpoint there is, a negative or non-numeric count
// none, and no missing entry raises a box.
TEST_F(RunControl, ADamagedBreakpointCountLoadsTheEntriesThereAre) {
    StartReady();
    struct Case {
        const char* count;
        int loaded;
    } cases[] = {{"2147483647", 1}, {"-4", 0}, {"lots", 0}};
    for (const auto& c : cases) {
        const fs::path profile = dir_ / "damaged.dbg";
        qeltest::WriteText(profile, "[debugbreak]\r\ncount=" + std::string(c.count) +
                                        "\r\nf1=" + Source() + "\r\nl1=13\r\n");
        ui_.ClearHistory();
        model_->LoadProfile(profile.string());
        EXPECT_EQ(breaks_->Count(), c.loaded) << c.count;
        EXPECT_TRUE(ui_.History().empty()) << c.count << ": " << ui_.HistoryText();
    }
}

// Lines are 16-bit in the debug files: a profile's line past them (65549
// once wrapped onto line 13) or below 1 is refused by its number.
TEST_F(RunControl, AProfilesBreakpointLineOutsideTheDebugFilesIsReportedNotWrapped) {
    StartReady();
    struct Case {
        const char* line;
        int loaded;
        const char* shown;  // the line the message names; nullptr: none
    } cases[] = {{"13", 1, nullptr}, {"65549", 0, "65549"}, {"-65523", 0, "-65523"}, {"0", 0, "0"}};
    for (const auto& c : cases) {
        const fs::path profile = dir_ / "lines.dbg";
        qeltest::WriteText(
            profile, "[debugbreak]\r\ncount=1\r\nf1=" + Source() + "\r\nl1=" + c.line + "\r\n");
        ui_.ClearHistory();
        model_->LoadProfile(profile.string());
        EXPECT_EQ(breaks_->Count(), c.loaded) << c.line;
        if (c.shown == nullptr) {
            EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
            EXPECT_EQ(breaks_->Item(0).Line, 13);
        } else {
            ASSERT_EQ(ui_.History().size(), 1u) << c.line;
            EXPECT_EQ(ui_.History()[0].text,
                      "Error adding the breakpoint at " + Source() + ", line: " + c.shown);
        }
    }
}
