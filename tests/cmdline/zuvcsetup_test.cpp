// The setup window offscreen: it runs the setup at its first idle moment,
// lists the lines and waits for OK.
#include "cmdline/zuvcsetup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

int appArgc = 1;
char appArgv0[] = "zuvc_ui_test";
char* appArgv[] = {appArgv0, nullptr};

}  // namespace

TEST(SetupWindow, ListsTheLinesAndEndsOnOk) {
    // The chip list's test keeps its application for the process.
    std::unique_ptr<QApplication> own;
    if (qApp == nullptr) own = std::make_unique<QApplication>(appArgc, appArgv);
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    zuvc::TSetupPlaces places;
    places.installFolder = (dir / "base").string() + "/";
    places.zuvcProgram = places.installFolder + "zuvc/zuvc";
    places.includeDirs = places.installFolder + "devices/;" + places.installFolder + "drivers/";
    places.driveRoot = dir / "c";
    places.registryFile = dir / "registry.ini";
    fs::create_directories(dir / "base");
    qeltest::WriteText(dir / "c" / "mplab" / "mplab.ini", "");

    zuvc::Tfzuvcsetup window(places, {"Calvo"});
    EXPECT_EQ(window.windowTitle(), "ZUVC Installation");
    QStringList shown;
    bool modal = false;
    shelltest::OnModal<zuvc::Tfzuvcsetup>([&](zuvc::Tfzuvcsetup& w) {
        modal = true;
        for (int i = 0; i < w.ListBox()->count(); ++i) shown << w.ListBox()->item(i)->text();
        QDir().mkpath(QEL_TEST_SCREENSHOTS);
        EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/zuvcsetup.png"));
        w.OkButton()->click();
    });
    // The first idle moment runs the setup, which returns on OK.
    QTimer::singleShot(qeltest::kHangMs, qApp, [] { QApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0) << "OK ends the application";
    EXPECT_TRUE(modal);
    EXPECT_TRUE(window.Done());
    EXPECT_EQ(
        shown,
        (QStringList{"Created ZUVC.INI", "Looking for MPLAB", "Installing into MPLAB 5",
                     "Installed in " + QString::fromStdString((dir / "c" / "mplab").string()) + "/",
                     "Setup utility complete"}));
    EXPECT_TRUE(fs::exists(dir / "c" / "mplab" / "ZUVC.MTC"));
}
