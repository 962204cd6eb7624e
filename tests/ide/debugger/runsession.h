// A debug session on the simulated ICD for the run-control and debug-window
// tests: the real USB driver and watch library, a 16F877A running
// f877a_run.asm (gpasm's HEX with our compilers' part line) and a COD file
// that our compilers would write for the C program below, made by the tests'
// COD writer. The session's windows are the headless window models.
//
// prog.c, line: address (list line)
//    1 unsigned int8 count;   (0x20)       -- reset: address 0, "goto main" (1)
//    2 unsigned int8 hits;    (0x21)
//    3 void bump(void)
//    4 {
//    5    hits++;             0x16 (8), nop 0x17 (9)
//    6 }                      0x18 return (10)
//    7 void main(void)
//    8 {
//    9    count = 0;          0x10 (2)
//   10    while (1) {
//   11       count++;         0x11 (3)
//   12       bump();          0x12 (4)
//   13       total = mul();   0x13 call @mul (5), 0x14 (6)
//   14    }                   0x15 goto (7)
//   15 }
// @mul, the compiler's helper: 0x19 (11), return 0x1A (12); no C lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udbgform_model.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/udebugformram_model.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/ide/debugger/simicd.h"
#include "tests/support/tempdir.h"
#include "tests/watch/codwriter.h"

namespace runtest {

namespace fs = std::filesystem;
using qeltest::CodWriter;
using sessiontest::TWindowOf;

enum : uint16_t { idMain = 24, idBump, idMul, idCount, idHits, idTotal };
constexpr uint16_t kCount = 0x20, kHits = 0x21;
// Addresses of the program.
constexpr int32_t aMain = 0x10, aLoop = 0x11, aCallBump = 0x12, aCallMul = 0x13, aAfterMul = 0x14,
                  aGoto = 0x15, aBump = 0x16, aBumpEnd = 0x18, aMul = 0x19, aMulEnd = 0x1A;

inline CodWriter RunCod() {
    CodWriter w;
    CodWriter::Directory d;
    d.lines = {
        {0, 0, 0, 0},  // header: no list lines before the first entry
        {1, 0x00, 9, 0x0000},  {0, 0x80, 9, 0x0010},  {0, 0x80, 11, 0x0011}, {0, 0x80, 12, 0x0012},
        {0, 0x80, 13, 0x0013}, {0, 0x00, 13, 0x0014}, {0, 0x80, 14, 0x0015}, {0, 0x80, 5, 0x0016},
        {0, 0x00, 5, 0x0017},  {0, 0x80, 6, 0x0018},  {1, 0x00, 20, 0x0019}, {1, 0x00, 21, 0x001A},
        {0, 0x02, 16, 0x0000},  // list 13: no code, the last line
    };
    d.longSymbols = {"main", "bump", "@mul", "count", "hits", "total"};
    d.records.push_back(CodWriter::Compiler('3', {0, 16, 11, 9, 10}));
    d.records.push_back(CodWriter::FileName(0, "prog.c"));
    d.records.push_back(CodWriter::FileName(1, "f877a_run.asm"));
    d.records.push_back(CodWriter::ScopeMap(0, {{idBump, 3}, {idMain, 7}}));
    for (auto& r : CodWriter::Idents({
             {.kind = 4},
             {.kind = 4},
             {.kind = 4},
             {.type = 8, .location = kCount, .bits = 8, .kind = 2},
             {.type = 8, .location = kHits, .bits = 8, .kind = 2},
             {.type = 8, .location = 0x22, .bits = 8, .kind = 2},
         }))
        d.records.push_back(r);
    for (auto& r : CodWriter::Functions({
             {idMain, 0, aMain, aGoto},
             {idBump, 0, aBump, aBumpEnd},
             {idMul, 0, aMul, aMulEnd},
         }))
        d.records.push_back(r);
    w.dirs.push_back(d);
    return w;
}

inline std::string ProgC() {
    return "unsigned int8 count;\r\nunsigned int8 hits;\r\nvoid bump(void)\r\n{\r\n   hits++;\r\n}"
           "\r\nvoid main(void)\r\n{\r\n   count = 0;\r\n   while (1) {\r\n      count++;\r\n"
           "      bump();\r\n      total = mul();\r\n   }\r\n}\r\n";
}

// proj.hex (with the part line), proj.cod, proj.lst and prog.c in folder.
inline void MakeRunProject(const fs::path& folder) {
    fs::create_directories(folder);
    const fs::path hex = fs::path(QEL_TEST_FIXTURES) / "pic16" / "f877a_run.hex";
    fs::copy_file(hex, folder / "proj.hex", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "proj.hex", std::ios::app) << ";PIC16F877A\r\n";
    RunCod().Write(folder / "proj.cod");
    qeltest::WriteText(folder / "prog.c", ProgC());
    qeltest::WriteText(folder / "proj.lst", "list\r\n");
}

// What the host does from its message loop while a driver call waits.
inline std::function<void()>& OnMessages() {
    static std::function<void()> f;
    return f;
}
inline void Pump() {
    if (OnMessages()) OnMessages()();
}

class RunSession : public ::testing::Test {
 protected:
    void SetUp() override {
        OnMessages() = nullptr;
        qel_pump_register(Pump);
        pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
        ASSERT_TRUE(standIn_.TryLoad(std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"));
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        MakeRunProject(dir_ / "work");
        shell_.base = (dir_ / "work" / "proj").string();
        shell_.ini = (dir_ / "qel.ini").string();
        shell_.format = debugger::kDebugFormatExpandedCod;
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
        ramWindow_ = std::make_unique<TWindowOf<debugger::TDebugFormRAMModel>>(*ram_);
        model_->SetRamWindow(ram_.get());
        MoreWindows();
        model_->SetWindows(windows_);
    }
    // Further windows in window order, after the RAM window.
    virtual void MoreWindows() { windows_ = {ramWindow_.get()}; }
    void TearDown() override {
        if (model_ && model_->DriverLoaded()) {
            model_->StopDebugger(true, nullptr);
            for (int i = 0; i < 50 && view_.timer; ++i) view_.Tick();
        }
        model_.reset();
        OnMessages() = nullptr;
        qel_pump_register(nullptr);
    }
    void StartReady() {
        model_->EnableDebugger();
        ASSERT_EQ(model_->State(), debugger::dsReady) << ui_.HistoryText();
    }
    std::string Project(const char* ext) const { return shell_.base + ext; }
    std::string Source() const { return (dir_ / "work" / "prog.c").string(); }
    // Target RAM read straight through the driver.
    uint8_t TargetByte(uint16_t address) {
        uint8_t value = 0;
        TShortString err = {};
        EXPECT_TRUE(model_->Proxy().ReadRam(address, 1, &value, err, 255));
        return value;
    }
    void WriteTargetByte(uint16_t address, uint8_t value) {
        TShortString err = {};
        EXPECT_TRUE(model_->Proxy().WriteRam(address, 1, &value, err, 255));
    }
    std::string Errors() const {
        std::string out;
        for (const auto& s : ui_.History())
            if (s.kind == platform::ui::TBoxKind::Error) out += s.text + "\n";
        return out;
    }

    qeltest::TempDir dir_;
    sessiontest::TSimulatedIcd simIcd_;
    platform::TDynamicLibrary standIn_;
    platform::ui::TScriptedUi ui_;
    sessiontest::TFakeShell shell_;
    sessiontest::TFakeView view_;
    std::unique_ptr<debugger::TDbgFormModel> model_;
    std::unique_ptr<debugger::TDebugFormRAMModel> ram_;
    std::unique_ptr<TWindowOf<debugger::TDebugFormRAMModel>> ramWindow_;
    std::vector<debugger::TDebugWindow*> windows_;
};

}  // namespace runtest
