// The Debug window as the IDE makes it, offscreen, for the tests of its
// windows: a main window with its docking library, the Debug window docked
// at the bottom and hidden, its debug windows in the page control, the USB
// driver on the D2XX stand-in and its simulated 16F877A, and a project
// folder made from the gputils fixtures. Tests run from the install base.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udbgform.h"
#include "ide/shell/dockinglib.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/ide/debugger/simicd.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"

namespace sessiontest {

class TDebugWindowTest : public ::testing::Test {
 protected:
    void SetUp() override {
        OnMessages() = nullptr;
        qel_pump_register(Pump);
        pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
        ASSERT_TRUE(standIn_.TryLoad(std::string(QEL_TEST_BASE) + "/standins/libftd2xx.so"));
        standIn_.Function<decltype(&qel_ftd2xx_reset)>("qel_ftd2xx_reset")();
        MakeProject(dir_ / "work");
        shell_.base = (dir_ / "work" / "proj").string();
        shell_.ini = (dir_ / "qel.ini").string();
        Ini().WriteString("VED-IDO", "BAUD_RATE", "250000");
        main_ = std::make_unique<QMainWindow>();
        main_->setCentralWidget(new QLabel("editor pages"));
        main_->setGeometry(0, 0, 760, 560);
        main_->show();
        lib_ = std::make_unique<shell::TDockingLib>(*main_);
        dbg_ = std::make_unique<debugger::TDbgForm>(main_.get(), *lib_, shell_);
        lib_->Model().ManualDock(*dbg_, lib_->Model().BottomPanel());
        lib_->Model().SetVisible(*dbg_, false);
        // As the main window does when it restores a layout without the
        // debug windows' sections: all in the page control, hidden.
        dbg_->RestoreWindowLayout(platform::TIniFile(dir_ / "empty.ini"));
        Use({UsbDriver()});
    }
    void TearDown() override {
        if (dbg_ && dbg_->DriverLoaded()) {
            dbg_->StopDebugger(true, nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(!dbg_->DriverLoaded(), qeltest::kHangMs);
        }
        dbg_.reset();
        lib_.reset();
        main_.reset();
        OnMessages() = nullptr;
        qel_pump_register(nullptr);
    }

    static std::string UsbDriver() {
        return std::string(QEL_TEST_BASE) + "/debuggers/ZUVUSB/zuvusb.so";
    }
    // The debugger libraries the Configure window finds, in order.
    void Use(std::vector<std::string> libraries) {
        dbg_->Model().Configure().CandidateDlls = [libraries] { return libraries; };
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    platform::TIniFile Ini() const { return platform::TIniFile(shell_.ini); }
    static void SavePicture(QWidget& w, const char* name) {
        QDir().mkpath(QEL_TEST_SCREENSHOTS);
        EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
    }
    // What the host does from its message loop while a driver call waits,
    // besides processing the window's events.
    static std::function<void()>& OnMessages() {
        static std::function<void()> f;
        return f;
    }

    QApplication app_{argc_, argv_};
    qeltest::TempDir dir_;
    TSimulatedIcd simIcd_;
    platform::TDynamicLibrary standIn_;
    platform::ui::TScriptedUi ui_;
    TFakeShell shell_;
    std::unique_ptr<QMainWindow> main_;
    std::unique_ptr<shell::TDockingLib> lib_;
    std::unique_ptr<debugger::TDbgForm> dbg_;

 private:
    static void Pump() {
        QApplication::processEvents();
        if (OnMessages()) OnMessages()();
    }
    static inline int argc_ = 1;
    static inline char name_[] = "debugger_window_test";
    static inline char* argv_[] = {name_, nullptr};
};

}  // namespace sessiontest
