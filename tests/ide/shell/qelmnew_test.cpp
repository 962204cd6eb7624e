// The Manual Project Create window through its real controls, and a project
// made, opened, built, given include folders and closed from the IDE's menus.
#include "ide/shell/qelmnew.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/editor/qelnotebook_model.h"
#include "ide/shell/prefer.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelinc.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "ide/wizards/qelsxwiz.h"
#include "ide/wizards/qelwizard.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/support/runprogram.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

int argc = 1;
char appName[] = "shell_ide_ui_test";
char* argv[] = {appName, nullptr};

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class ManualCreateWindow : public ::testing::Test {
 protected:
    ManualCreateWindow() : cwd(fs::current_path()) {
        SetDebugLogLevel(kTraceOff);
        fs::create_directories(work);
        fs::current_path(work);
    }
    ~ManualCreateWindow() override {
        app.reset();
        fs::current_path(cwd);
    }

    fs::path cwd;
    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;  // Calvo and Ferix
    qeltest::TempDir dir;
    fs::path work = dir / "work";
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    std::unique_ptr<TQelApplication> app;
};

TEST_F(ManualCreateWindow, ItShowsTheProposalAndTakesTheListEntryTheComboBoxNames) {
    qelmnew::TQelMnewModel model;
    model.mainfile = "/p/proposed.c";
    model.devices = {"PIC12F675", "PIC16C74", "SX28AC"};
    model.target = 1;
    model.includeList = "/inc/;";
    bool includeShown = false;
    model.includeDialog = [&](TQelIncModel& m) {
        includeShown = m.caption == "Make this list the default for new projects" && !m.ticked;
        return false;
    };
    Tfqelmnew form(model);
    form.show();
    Settle();
    EXPECT_EQ(form.windowTitle(), "Manual Project Create");
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint) << "no border icons";
    EXPECT_EQ(form.MainFile()->text(), "/p/proposed.c");
    EXPECT_EQ(form.Target()->currentText(), "PIC16C74");
    EXPECT_EQ(form.Target()->count(), 3);
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(form.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/manual-project-create.png"));

    ui.AnswerFile("/home/me/picked.c");
    QTest::mouseClick(form.Button("Button1"), Qt::LeftButton);
    EXPECT_EQ(form.MainFile()->text(), "/home/me/picked.c");
    QTest::mouseClick(form.Button("BitBtn3"), Qt::LeftButton);
    EXPECT_TRUE(includeShown);

    form.Target()->setEditText("PIC99X1");
    QTest::mouseClick(form.Button("BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(model.mainfile, "/home/me/picked.c");
    EXPECT_EQ(model.target, -1) << "typed text that names no entry selects none";

    Tfqelmnew again(model);
    again.show();
    again.Target()->setEditText("SX28AC");
    QTest::mouseClick(again.Button("BitBtn1"), Qt::LeftButton);
    EXPECT_EQ(model.target, 2);
    Tfqelmnew cancelled(model);
    cancelled.show();
    QTest::mouseClick(cancelled.Button("BitBtn2"), Qt::LeftButton);
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(ManualCreateWindow, AProjectIsCreatedOpenedBuiltGivenIncludeFoldersAndClosed) {
    fs::copy_file(fs::path(QEL_TEST_BASE) / "zorvu" / "DEFAULT.PJT",
                  base.Folders().compilerDir / "DEFAULT.PJT");
    const fs::path ini = dir / "qel.ini";
    WriteText(ini, "[fileformats]\r\nstayupne=0\r\n[compiler]\r\nindex=0\r\n");
    app = std::make_unique<TQelApplication>();
    app->CreateWindows("");
    Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [ini] { return ini.string(); };
    dynamic_cast<Tpreferences&>(*app->Window(3)).Model().LoadSettings();
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    m.show();
    Settle();
    ASSERT_EQ(m.Model().CompilerIndex(), 0);

    // Project > New > Manual Create: a PIC18 main file that is not there yet.
    const std::string main = (work / "motor.c").string();
    shelltest::OnModal<Tfqelmnew>([&](Tfqelmnew& form) {
        form.MainFile()->setText(QString::fromStdString(main));
        form.Target()->setEditText("PIC18F452");
        QTest::mouseClick(form.Button("BitBtn1"), Qt::LeftButton);
    });
    ui.Answer(platform::ui::qrYes);
    m.ActionNamed("Action20")->trigger();
    Settle();
    ASSERT_EQ(m.Pages().PageCount(), 1);
    EXPECT_EQ(m.Pages().PageFileName(0), main);
    EXPECT_EQ(m.Model().projectname, "motor");
    EXPECT_EQ(ReadText(main).substr(0, 23), "#include <18F452.h>\r\n\r\n");

    // Project > Open: the project's option picks Ferix.
    ui.AnswerFile((work / "motor.pjt").string(), 6);
    m.ActionNamed("ActionProjectOpen")->trigger();
    Settle();
    EXPECT_EQ(ui.FileDialogs().back().FilterIndex, 6) << "the Open dialog offers project files";
    EXPECT_EQ(m.Model().CompilerIndex(), 1);
    EXPECT_EQ(m.Pages().PageCount(), 1);

    // Project > Include Dirs: a folder added to the project's list.
    shelltest::OnModal<Tfqelinc>([](Tfqelinc& form) {
        EXPECT_EQ(form.Box()->text(), "Make this list the default for new projects");
        form.NewName()->setText("/opt/pic/mine/");
        QTest::mouseClick(form.Button(4), Qt::LeftButton);
        QTest::mouseClick(form.Button(6), Qt::LeftButton);
    });
    m.ActionNamed("ActionProjectIncludeDirs")->trigger();
    Settle();
    const platform::TIniFile pjt(work / "motor.pjt");
    const std::string includes = pjt.ReadString("Directories", "Include", "");
    EXPECT_TRUE(includes.ends_with("/opt/pic/mine/;")) << includes;
    EXPECT_EQ(includes.find("/opt/pic/mine/"), includes.rfind("/opt/pic/mine/"));

    // Build with the stand-in engine, then Close Project closes its files.
    const std::string notes = (work / "notes.txt").string();
    WriteText(notes, "notes\r\n");
    m.Model().doopenbyext(notes, false);
    WriteText(work / "motor.engine", "processor 0x2F10\n");
    m.ActionNamed("buildall")->trigger();
    Settle();
    ASSERT_TRUE(fs::exists(work / "motor.sym")) << ui.HistoryText();
    EXPECT_EQ(pjt.ReadString("PROJECT", "Processor", ""), "0x2F10")
        << "the engine's processor after a clean build";
    m.ActionNamed("ActionProjectClose")->trigger();
    Settle();
    ASSERT_EQ(m.Pages().PageCount(), 1);
    EXPECT_EQ(m.Pages().PageFileName(0), notes);
    EXPECT_EQ(pjt.ReadString("Opened Files", "1", ""), main);
    EXPECT_EQ(ui.History().size(), 1u) << "only the skeleton's question: " << ui.HistoryText();
}

TEST_F(ManualCreateWindow, ThePicWizardWritesAProjectTheIdeOpensAndZuvcBuilds) {
    // The wizard reads the database and its data files from the install base.
    const fs::path built(QEL_TEST_BASE);
    fs::create_directories(base.Dir() / "utils");
    for (const char* file : {"devices.dat", "drivers.dat"})
        fs::copy_file(built / "utils" / file, base.Dir() / "utils" / file);
    for (const char* file : {"DEFAULT.PJT", "fuses.txt", "ints.txt", "QEL.HT"})
        fs::copy_file(built / "zorvu" / file, base.Folders().compilerDir / file);
    pc_dirs::ResetForTest((base.Dir() / "ide" / "qel").string());
    struct TResetDirs {
        ~TResetDirs() { pc_dirs::ResetForTest(""); }
    } resetDirs;
    const fs::path ini = dir / "qel.ini";
    WriteText(ini, "[fileformats]\r\nstayupne=0\r\n[QELWIZARD]\r\nCODESTYLE=sameline\r\n");
    qeltest::ScopedEnv home{"HOME", dir.Path().string()};
    app = std::make_unique<TQelApplication>();
    app->CreateWindows("");
    Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [ini] { return ini.string(); };
    m.show();
    Settle();

    // Project > New > PIC Wizard: a PIC16F877A whose delays restart the
    // watchdog.
    ui.AnswerFile((work / "wizard").string());
    shelltest::OnModal<wizards::Tfqelwizard>([](wizards::Tfqelwizard& form) {
        auto* device = form.findChild<QComboBox*>("NP_DEVICE");
        device->setCurrentIndex(device->findText("PIC16F877A"));
        emit device->activated(device->currentIndex());
        auto* restart = form.findChild<QCheckBox*>("delaywdt");
        QTest::mouseClick(restart, Qt::LeftButton, {}, QPoint(6, restart->height() / 2));
        QTest::mouseClick(form.OKBtn(), Qt::LeftButton);
    });
    m.ActionNamed("wizardaction")->trigger();
    Settle();
    const std::string main = (work / "wizard.c").string();
    ASSERT_EQ(m.Pages().PageCount(), 1) << ui.HistoryText();
    EXPECT_EQ(m.Pages().PageFileName(0), main);
    EXPECT_NE(ReadText(main).find("void main() {\r\n"), std::string::npos);
    EXPECT_NE(ReadText(work / "wizard.h").find("#use delay(clock=20000000,RESTART_WDT)\r\n"),
              std::string::npos);
    EXPECT_EQ(platform::TIniFile(work / "wizard.pjt").ReadString("PROJECT", "Processor", ""),
              "0x877A");

    const auto built1 =
        qeltest::RunProgram({(built / "zuvc" / "zuvc").string(), "BUILD=wizard.pjt"}, work);
    EXPECT_EQ(built1.exitCode, 0) << built1.out << built1.err << ReadText(work / "wizard.err");
    EXPECT_TRUE(fs::exists(work / "wizard.hex"));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

TEST_F(ManualCreateWindow, TheSxWizardWritesAProjectTheIdeOpens) {
    const fs::path built(QEL_TEST_BASE);
    fs::create_directories(base.Dir() / "utils");
    fs::copy_file(built / "utils" / "devices.dat", base.Dir() / "utils" / "devices.dat");
    pc_dirs::ResetForTest((base.Dir() / "ide" / "qel").string());
    struct TResetDirs {
        ~TResetDirs() { pc_dirs::ResetForTest(""); }
    } resetDirs;
    const fs::path ini = dir / "qel.ini";
    WriteText(ini, "[fileformats]\r\nstayupne=0\r\n");
    qeltest::ScopedEnv home{"HOME", dir.Path().string()};
    app = std::make_unique<TQelApplication>();
    app->CreateWindows("");
    Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [ini] { return ini.string(); };
    m.show();
    Settle();

    // Project > New > SX Wizard: an SX28AC with every default.
    ui.AnswerFile((work / "sx").string());
    shelltest::OnModal<wizards::Tfqelsxwiz>(
        [](wizards::Tfqelsxwiz& form) { QTest::mouseClick(form.OKBtn(), Qt::LeftButton); });
    m.ActionNamed("sxwizardaction")->trigger();
    Settle();
    const std::string main = (work / "sx.c").string();
    ASSERT_EQ(m.Pages().PageCount(), 1) << ui.HistoryText();
    EXPECT_EQ(m.Pages().PageFileName(0), main);
    EXPECT_NE(ReadText(main).find("void main() {\r\n"), std::string::npos);
    EXPECT_EQ(ReadText(work / "sx.h").substr(0, 21), "#include <SX28AC.h>\r\n");
    EXPECT_FALSE(fs::exists(work / "sx.pjt"));
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

}  // namespace
