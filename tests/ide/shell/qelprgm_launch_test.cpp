// The programmer and debugger entries from the IDE's own windows: Program
// Chip starts the installed ICD program with the project's hex file, and
// Tool1 starts MPLAB under the drive root with its project file, written
// once.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include "common/pc_dirs.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/ui.h"
#include "tests/support/runprogram.h"
#include "tests/support/shelltest.h"

using qeltest::ArgumentWriter;
using qeltest::AwaitFile;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

int argc = 1;
char appName[] = "shell_launch_test";
char* argv[] = {appName, nullptr};

class QelLaunch : public ::testing::Test {
 protected:
    QelLaunch() {
        shell::SetDebugLogLevel(shell::kTraceOff);
        fs::create_directories(install / "dll");
        ArgumentWriter(install / "icd" / "icd");
        pc_dirs::ResetForTest((install / "ide" / "qel").string());
        ArgumentWriter(root / "Program Files" / "MPLAB IDE" / "DLLS" / "mplab.exe");
        WriteText(base.Folders().compilerDir / "DEFAULT.MCP", "file_000=%S\r\n");
        app = std::make_unique<shell::TQelApplication>();
        app->CreateWindows("");
        Main().show();
        QApplication::processEvents();
    }
    ~QelLaunch() override {
        app.reset();
        pc_dirs::ResetForTest("");
    }
    shell::Tfqelmain& Main() { return app->Main(); }
    QAction* Action(const char* name) { return Main().ActionNamed(name); }

    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;
    qeltest::TempDir dir;
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    qeltest::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
    fs::path install = dir / "install";
    fs::path root = dir / "state" / "qel";
    platform::ui::TScriptedUi ui;
    std::unique_ptr<shell::TQelApplication> app;
};

}  // namespace

TEST_F(QelLaunch, ProgramChipHandsTheIcdProgramTheHexFileAsOneArgument) {
    const fs::path project = dir / "my proj";
    WriteText(project / "blink.hex", ":00000001FF\r\n;PIC16F877A\r\n");
    Main().Model().projectdir = project.string() + "/";
    Main().Model().projectname = "blink";
    QAction* chip = Action("ActionToolsProgramChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), "ICD");
    chip->trigger();
    EXPECT_EQ(AwaitFile(install / "icd" / "icd.args"),
              "-T" + (project / "blink.hex").string() + "\n")
        << ui.HistoryText();
}

TEST_F(QelLaunch, MplabUnderTheDriveRootGetsItsProjectFileWrittenOnce) {
    const fs::path project = dir / "work";
    WriteText(project / "blink.c", "void main(void) {}\n");
    Main().Model().projectdir = project.string() + "/";
    Main().Model().projectname = "blink";
    const fs::path mplab = root / "Program Files" / "MPLAB IDE" / "DLLS" / "mplab.exe";
    QAction* tool1 = Action("tool1action");
    ASSERT_TRUE(tool1->isVisible());
    EXPECT_EQ(tool1->text(), "MPLAB");

    // Without an open page the debugger gets no project.
    tool1->trigger();
    EXPECT_EQ(AwaitFile(mplab.string() + ".args"), "\n") << ui.HistoryText();
    EXPECT_FALSE(fs::exists(project / "blink.mcp"));

    fs::remove(mplab.string() + ".args");
    ASSERT_GE(Main().Model().doopenfile((project / "blink.c").string(), 'R'), 0);
    tool1->trigger();
    EXPECT_EQ(AwaitFile(mplab.string() + ".args"), (project / "blink.mcp").string() + "\n");
    EXPECT_EQ(ReadText(project / "blink.mcp"), "file_000=blink.c\r\n");
    WriteText(project / "blink.mcp", "kept\r\n");
    tool1->trigger();
    EXPECT_EQ(ReadText(project / "blink.mcp"), "kept\r\n");
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}
