// A C-line Step of the debugger as the IDE runs it: the session's run
// control over the USB driver library and the USB-serial stand-in with its
// simulated ICD, the watch library's line lookups between the instructions,
// then the aftermath of the halt (the source line, the RAM window's full
// read, the clock speed). The program is the run-control tests' 16F877A
// program with a COD file in which main's line 9 runs through bump and the
// helper (their code sits in another file) until line 14: one Step Over
// from line 9 executes 9 instructions.
//
// Release build, three runs on an 8-core machine (wall / process CPU per
// step; the bound is 150 ms):
//   BM_CLineStepWithRamShowing   45.0 ms / 1.2 ms
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udebugformram_model.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/support/tempdir.h"
#include "tests/watch/codwriter.h"

namespace {

namespace fs = std::filesystem;
using qeltest::CodWriter;

CodWriter StepCod() {
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {
        {0, 0, 0, 0},          {0, 0x80, 9, 0x0010},  // main, line 9: 0x10-0x14
        {1, 0x80, 5, 0x0016},                         // bump, in another file
        {0, 0x80, 14, 0x0015},                        // line 14
        {1, 0x80, 20, 0x0019},                        // the helper, in another file
        {1, 0x80, 21, 0x001A}, {0, 0x02, 16, 0x0000},
    };
    d.longSymbols = {"main"};
    d.records.push_back(CodWriter::Compiler('3', {0, 16, 11, 9, 10}));
    d.records.push_back(CodWriter::FileName(0, "prog.c"));
    d.records.push_back(CodWriter::FileName(1, "lib.c"));
    for (auto& r : CodWriter::Idents({{.kind = 4}})) d.records.push_back(r);
    for (auto& r : CodWriter::Functions({{24, 0, 0x10, 0x15}})) d.records.push_back(r);
    w.dirs.push_back(d);
    return w;
}

class TStepSession {
 public:
    TStepSession() {
        const char* env = std::getenv("QEL_BASE");
        const std::string base = env ? env : QEL_BENCH_BASE;
        setenv("QEL_FTD2XX", (base + "/standins/libftd2xx.so").c_str(), 1);
        setenv("QEL_SIMICD_TARGET", "PIC16F877A", 1);
        setenv("QEL_SIMICD_STATE", "", 1);
        pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
        const fs::path work = dir_ / "work";
        fs::create_directories(work);
        fs::copy_file(fs::path(QEL_BENCH_FIXTURES) / "pic16" / "f877a_run.hex", work / "proj.hex");
        std::ofstream(work / "proj.hex", std::ios::app) << ";PIC16F877A\r\n";
        StepCod().Write(work / "proj.cod");
        shell_.base = (work / "proj").string();
        shell_.ini = (dir_ / "qel.ini").string();
        shell_.format = debugger::kDebugFormatExpandedCod;
        platform::TIniFile ini(shell_.ini);
        ini.WriteString("qeldebug", "Debugger-type", "VED-IDO");
        ini.WriteString("VED-IDO", "PORT", "Umbo40");
        ini.WriteString("VED-IDO", "BAUD_RATE", "250000");
        model_ = std::make_unique<debugger::TDbgFormModel>(shell_, view_);
        model_->Configure().CandidateDlls = [base] {
            return std::vector<std::string>{base + "/debuggers/ZUVUSB/zuvusb.so"};
        };
        ram_ = std::make_unique<debugger::TDebugFormRAMModel>(*model_);
        window_ = std::make_unique<TRamWindow>(*ram_);
        model_->SetRamWindow(ram_.get());
        model_->SetWindows({window_.get()});
        model_->EnableDebugger();
    }
    ~TStepSession() {
        if (model_->DriverLoaded()) {
            model_->StopDebugger(true, nullptr);
            for (int i = 0; i < 50 && view_.timer; ++i) view_.Tick();
        }
    }
    debugger::TDbgFormModel& Model() { return *model_; }
    debugger::TDebugFormRAMModel& Ram() { return *ram_; }

 private:
    struct TRamWindow final : debugger::TDebugWindow {
        explicit TRamWindow(debugger::TDebugFormRAMModel& m) : ram(m) {}
        bool Started() override { return ram.Started(); }
        void Stopped() override { ram.Stopped(); }
        bool LoadSettings(const platform::TIniFile&) override { return true; }
        bool SaveSettings(platform::TIniFile&) override { return true; }
        void RefreshData() override { ram.RefreshData(); }
        bool ShowingForRefresh() const override { return true; }
        bool OwnDockSite() const override { return false; }
        void EnableWindow() override {}
        debugger::TDebugFormRAMModel& ram;
    };

    qeltest::TempDir dir_;
    platform::ui::TScriptedUi ui_;
    sessiontest::TFakeShell shell_;
    sessiontest::TFakeView view_;
    std::unique_ptr<debugger::TDbgFormModel> model_;
    std::unique_ptr<debugger::TDebugFormRAMModel> ram_;
    std::unique_ptr<TRamWindow> window_;
};

void BM_CLineStepWithRamShowing(benchmark::State& state) {
    TStepSession session;
    debugger::TDbgFormModel& m = session.Model();
    if (m.State() != debugger::dsReady) {
        state.SkipWithError("the session did not come up");
        return;
    }
    // From the reset to line 9.
    m.Step();
    for (auto _ : state) {
        if (m.CurrentLine != 9) {
            state.PauseTiming();
            m.StepOver();  // round the loop to line 9 again
            state.ResumeTiming();
        }
        m.StepOver();  // line 9 to line 14: nine instructions
        if (m.CurrentLine != 14 || !session.Ram().RamRead()) {
            state.SkipWithError("the step did not end on line 14 with the RAM read");
            return;
        }
    }
}
BENCHMARK(BM_CLineStepWithRamShowing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
