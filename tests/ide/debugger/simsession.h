// A debug session on the simulated ICD for the debug windows' tests: the USB
// driver with the D2XX stand-in and its simulated 16F877A (another part by
// QEL_SIMICD_TARGET), the real watch library, a project folder made from
// the gputils fixtures, and the session's fake shell and view.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udbgform_model.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/ide/debugger/simicd.h"
#include "tests/support/tempdir.h"

namespace sessiontest {

class TSimSessionTest : public ::testing::Test {
 protected:
    void SetUp() override {
        qel_pump_register(+[] { QApplication::processEvents(); });
        pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
        ASSERT_TRUE(standIn_.TryLoad(std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"));
        Replug();
        MakeProject(dir_ / "work");
        shell_.base = (dir_ / "work" / "proj").string();
        shell_.ini = (dir_ / "qel.ini").string();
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
    }
    void TearDown() override {
        if (model_ && model_->DriverLoaded()) {
            model_->StopDebugger(true, nullptr);
            for (int i = 0; i < 50 && view_.timer; ++i) view_.Tick();
        }
        model_.reset();
        qel_pump_register(nullptr);
    }
    // A new process of the stand-in: the environment read again, the chip
    // erased.
    void Replug() { standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")(); }

    QApplication app_{argc_, argv_};
    qeltest::TempDir dir_;
    TSimulatedIcd simIcd_;
    platform::TDynamicLibrary standIn_;
    platform::ui::TScriptedUi ui_;
    TFakeShell shell_;
    TFakeView view_;
    std::unique_ptr<debugger::TDbgFormModel> model_;

 private:
    static inline int argc_ = 1;
    static inline char name_[] = "debugger_windows_test";
    static inline char* argv_[] = {name_, nullptr};
};

}  // namespace sessiontest
