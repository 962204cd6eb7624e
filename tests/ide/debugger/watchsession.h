// A debug session for the watch-evaluating windows: the real USB driver
// with the simulated ICD behind the D2XX stand-in, the real watch library,
// and a project whose .cod our COD writer makes (typed globals, a
// structure, an array, a #define, three RTOS tasks and the current task) on
// the 16F877A program of the gplink fixtures. The RAM window's reader is a
// RAM window's model, as the Debug window hands it to the session.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/udebugformram_model.h"
#include "ide/debugger/uwatchmemory.h"
#include "ide/debugger/uwatchproxy.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/ide/debugger/simicd.h"
#include "tests/support/tempdir.h"
#include "tests/watch/codwriter.h"

namespace watchsession {

namespace fs = std::filesystem;
using qeltest::CodWriter;

// Where the program's globals live in the 16F877A's bank 0.
constexpr uint16_t kX = 0x30, kY = 0x31, kP1 = 0x34, kArr = 0x38, kTask1 = 0x40, kTask2 = 0x48,
                   kTask3 = 0x50, kCurrent = 0x58;

// The program's debug file: main.c with main at line 3 and these globals.
inline CodWriter ProgramCod(bool withTasks = true) {
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {{0, 0, 0, 1}, {0, 0x80, 3, 0x0000}, {0, 0x80, 5, 0x0010}};
    d.longSymbols = {"main", "x", "y", "pt", "a", "b", "p1", "arr"};
    if (withTasks)
        for (const char* n : {"@TASKINFO1", "@TASKINFO2", "@TASKINFO3", "@CURRENT_TASK"})
            d.longSymbols.emplace_back(n);
    d.records.push_back(CodWriter::Compiler('3', {0, 16, 11, 9, 10}));
    d.records.push_back(CodWriter::FileName(0, "main.c"));
    d.records.push_back(CodWriter::ScopeMap(0, {{24, 1}}));
    constexpr uint16_t kVar = 2, kProc = 4, kStru = 8, tcByte = 8, atArray = 0x40;
    const uint16_t pt = 27;
    std::vector<CodWriter::Ident> ids = {
        {.kind = kProc},                                                         // main
        {.type = tcByte, .location = kX, .bits = 8, .kind = kVar},               // x
        {.type = tcByte, .location = kY, .bits = 8, .kind = kVar},               // y
        {.bits = 16, .kind = kStru},                                             // pt
        {.parent = pt, .type = tcByte, .location = 0, .bits = 8, .kind = kVar},  // a
        {.parent = pt, .type = tcByte, .location = 8, .bits = 8, .kind = kVar},  // b
        {.type = pt, .location = kP1, .bits = 16, .kind = kVar},                 // p1
        {.type = tcByte,
         .entries = 3,
         .location = kArr,
         .bits = 24,
         .kind = kVar,
         .attr1 = atArray},  // arr
    };
    if (withTasks) {
        for (uint16_t at : {kTask1, kTask2, kTask3})
            ids.push_back({.type = tcByte,
                           .entries = 7,
                           .location = at,
                           .bits = 56,
                           .kind = kVar,
                           .attr1 = atArray});
        ids.push_back({.type = tcByte,
                       .entries = 1,
                       .location = kCurrent,
                       .bits = 8,
                       .kind = kVar,
                       .attr1 = atArray});
    }
    for (auto& r : CodWriter::Idents(ids)) d.records.push_back(r);
    d.records.push_back(CodWriter::Define("LIMIT 10"));
    w.dirs.push_back(d);
    return w;
}

inline std::string Fixture(const std::string& dir, const std::string& name) {
    return (fs::path(QEL_TEST_FIXTURES) / dir / name).string();
}

// Hex file with the part line a compiler of ours writes first.
inline void WriteHex(const fs::path& to, const std::string& part, const std::string& from,
                     const std::string& insertAfter = "", const std::string& record = "") {
    std::ifstream in(from);
    std::ofstream out(to, std::ios::binary);
    out << ";" << part << "\r\n";
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out << line << "\r\n";
        if (!insertAfter.empty() && line == insertAfter) out << record << "\r\n";
    }
}

class WatchSession : public ::testing::Test {
 protected:
    void SetUp() override {
        qel_pump_register(&Pump);
        pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
        ASSERT_TRUE(standIn_.TryLoad(std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"));
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        work_ = dir_ / "work";
        fs::create_directories(work_);
        shell_.base = (work_ / "proj").string();
        shell_.ini = (dir_ / "qel.ini").string();
        shell_.format = debugger::kDebugFormatExpandedCod;
        std::ofstream(work_ / "main.c") << "void main()\r\n{\r\n  x = arr[y] + p1.a;\r\n}\r\n";
        platform::TIniFile ini(shell_.ini);
        ini.WriteString("qeldebug", "Debugger-type", "VED-IDO");
        ini.WriteString("VED-IDO", "PORT", "Umbo40");
        ini.WriteString("VED-IDO", "BAUD_RATE", "250000");
        model_ = std::make_unique<debugger::TDbgFormModel>(shell_, view_);
        view_.model = model_.get();
        model_->Configure().CandidateDlls = [] {
            return std::vector<std::string>{std::string(QEL_TEST_BASE) +
                                            "/debuggers/ZUVUSB/zuvusb.so"};
        };
        ram_ = std::make_unique<debugger::TDebugFormRAMModel>(*model_);
        memory_ = std::make_unique<debugger::TRamWindowMemory>(*ram_);
        ramWindow_ = std::make_unique<sessiontest::TWindowOf<debugger::TDebugFormRAMModel>>(*ram_);
        model_->SetRamWindow(ram_.get());
        model_->SetWindows({ramWindow_.get()});
    }
    void TearDown() override {
        if (model_ && model_->DriverLoaded()) {
            model_->StopDebugger(true, nullptr);
            for (int i = 0; i < 50 && view_.timer; ++i) view_.Tick();
        }
        model_.reset();
        ram_.reset();
        onMessages() = nullptr;
        qel_pump_register(nullptr);
    }
    // The 16F877A program and the debug file, then Enable Debugger up to
    // Ready.
    void Start(bool withTasks = true) {
        WriteHex(work_ / "proj.hex", "PIC16F877A", Fixture("pic16", "f877a_dbg.hex"));
        ProgramCod(withTasks).Write(work_ / "proj.cod");
        model_->EnableDebugger();
        ASSERT_EQ(model_->State(), debugger::dsReady) << ui_.HistoryText();
        ASSERT_TRUE(ram_->RamRead()) << "the session's refresh reads the memory";
    }
    // The target's bytes change as a run would change them: the RAM window
    // reads afresh.
    void Poke(uint16_t address, std::vector<uint8_t> bytes) {
        PokeQuietly(address, std::move(bytes));
        ram_->MarkStale();
    }
    // The target changes them behind the RAM window's back (a timer).
    void PokeQuietly(uint16_t address, std::vector<uint8_t> bytes) {
        TShortString err = {};
        ASSERT_TRUE(model_->DbgProxy()->WriteRam(address, static_cast<uint16_t>(bytes.size()),
                                                 bytes.data(), err, 255));
    }
    uint8_t Peek(uint16_t address) {
        uint8_t b = 0;
        TShortString err = {};
        EXPECT_TRUE(model_->DbgProxy()->ReadRam(address, 1, &b, err, 255));
        return b;
    }
    std::string Errors() const {
        std::string out;
        for (const auto& s : ui_.History())
            if (s.kind == platform::ui::TBoxKind::Error) out += s.text + "\n";
        return out;
    }
    // What the host does from its message loop while a driver call waits.
    static std::function<void()>& onMessages() {
        static std::function<void()> f;
        return f;
    }
    static void Pump() {
        if (onMessages()) onMessages()();
    }

    qeltest::TempDir dir_;
    fs::path work_;
    sessiontest::TSimulatedIcd simIcd_;
    platform::TDynamicLibrary standIn_;
    platform::ui::TScriptedUi ui_;
    sessiontest::TFakeShell shell_;
    sessiontest::TFakeView view_;
    std::unique_ptr<debugger::TDbgFormModel> model_;
    std::unique_ptr<debugger::TDebugFormRAMModel> ram_;
    std::unique_ptr<debugger::TRamWindowMemory> memory_;
    std::unique_ptr<sessiontest::TWindowOf<debugger::TDebugFormRAMModel>> ramWindow_;
    uint8_t Shown(uint16_t address, int kind = debugger::TDebugFormRAMModel::bkCurrent) {
        return *ram_->ByteAt(address, kind);
    }
};

}  // namespace watchsession
