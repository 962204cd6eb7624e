// The Debug Configure window in the Debug window, offscreen, over sessions
// with the USB driver and its simulated ICD or the test libraries: the list
// of debuggers, the grid's editors with abort and "Apply", the rows that
// only some sessions make editable or add, a debugger change restarting the
// session, and the buttons by state.
#include "ide/debugger/udebugformconfigure.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/qeldbgsnap.h"
#include "ide/debugger/udbgform.h"
#include "ide/debugger/udebugformbreaks.h"
#include "ide/debugger/udebugformeval.h"
#include "ide/debugger/udebugformperipherals.h"
#include "ide/debugger/udebugformram.h"
#include "ide/debugger/udebugformwatches.h"
#include "ide/shell/dockinglib.h"
#include "platform/dynamiclibrary.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/ide/debugger/debugwindowtest.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/support/bigfile.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"
#include "tests/support/wheel.h"

using namespace debugger;
using namespace sessiontest;
namespace ui = platform::ui;

namespace {

class ConfigureWindow : public TDebugWindowTest {
 protected:
    void SetUp() override {
        TDebugWindowTest::SetUp();
        // Three candidates: a library giving no name, the USB driver and the simulator.
        Use({QEL_FAKE_DRIVER_NONAME, UsbDriver(), QEL_FAKE_SIMULATOR});
        Settle();
    }
    TDebugFormConfigure& Window() { return dbg_->ConfigureWindow(); }
    // Enables the debugger with the stored choice and shows the window.
    void Enable(const std::string& stored) {
        Ini().WriteString("qeldebug", "Debugger-type", stored);
        dbg_->EnableDebugger();
        Settle();
        lib_->ShowDockForm(Window());
        Settle();
    }
    // The grid's row of a caption, -1 when absent.
    int Row(const QString& caption) const {
        QTableWidget* grid = dbg_->ConfigureWindow().Grid();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text().trimmed() == caption) return r;
        return -1;
    }
    // Returns null when the row's editor is not a combo box, as for read-only rows.
    QComboBox* Combo(const QString& caption) const {
        return qobject_cast<QComboBox*>(dbg_->ConfigureWindow().ItemEditor(Row(caption)));
    }
    // The user picks text in a combo box (the keyboard, as activated).
    void Pick(QComboBox* combo, const QString& text) {
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        while (combo->currentIndex() != target)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        Settle();
    }
    // The user clicks an item's caption: its row is selected.
    void Select(const QString& caption) {
        QTableWidget* grid = Window().Grid();
        const QRect cell = grid->visualItemRect(grid->item(Row(caption), 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

TEST_F(ConfigureWindow, ListsOnlyNamedLibrariesAndAVanishedChoiceTakesTheFirst) {
    // "Gone" is not listed, so the first entry, the USB build, is taken.
    Enable("Gone");
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    QComboBox* list = Window().DebuggerList();
    ASSERT_EQ(list->count(), 2) << "the library without DBG_NAME is left out";
    EXPECT_EQ(list->itemText(0), "VED-IDO");
    EXPECT_EQ(list->itemText(1), "Simulator");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(dbg_->Model().Configure().DriverPath(), UsbDriver());
    // The IDE's rows first, then the driver's; read-only rows have no editor.
    EXPECT_EQ(Row("Compile Reload"), 0);
    // Row 7 is the last IDE row; every driver row comes after it.
    EXPECT_EQ(Row("Monitor Font Size"), 7);
    EXPECT_GT(Row("ICD F/W"), 7);
    EXPECT_EQ(Window().ItemEditor(Row("ICD F/W")), nullptr);
    // The firmware row shows the driver's answer and has no editor.
    EXPECT_TRUE(Window().Grid()->item(Row("ICD F/W"), 1)->text().startsWith("ZUV "));
    EXPECT_EQ(Window().ItemEditor(Row("Multiple Breakpoints Enabled")), nullptr)
        << "not a PIC18: the option stays read-only";
    EXPECT_EQ(Row("Vorka Supplies Vdd"), -1) << "no production programmer";
    EXPECT_TRUE(Window().IcdProgramButton()->isEnabled());
    EXPECT_TRUE(Window().ReloadButton()->isEnabled());
    EXPECT_TRUE(Window().LoadProfileButton()->isEnabled()) << "profiles only when Ready";
    EXPECT_FALSE(Window().ApplyButton()->isEnabled());
    // The window is resized before the picture so the grid and the buttons all fit in the image.
    dbg_->resize(440, 460);
    Settle();
    SavePicture(Window(), "debug_configure.png");
}

TEST_F(ConfigureWindow, AbortRestoresTheStoredValuesAndApplyWritesThemUnderTheSection) {
    Enable("Simulator");
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    TDebugFormConfigure& w = Window();
    // The wheel over a drop-down of the grid edits nothing.
    for (QComboBox* combo : {Combo("Compile Reload"), Combo("Mouse over radix")}) {
        ASSERT_NE(combo, nullptr);
        const QString was = combo->currentText();
        // -120 is one notch of the wheel.
        qeltest::TurnWheel(*combo, -120);
        Settle();
        EXPECT_EQ(combo->currentText(), was) << "the wheel changed the value";
    }
    EXPECT_FALSE(w.ApplyButton()->isEnabled()) << "the wheel edited an item";
    Pick(Combo("Compile Reload"), "False");
    // Selecting the row shows that row's hint.
    Select("Compile Reload");
    EXPECT_EQ(w.Hint()->toPlainText().toStdString(),
              "When TRUE the target will be reloaded after every compile")
        << "the selected item's hint";
    EXPECT_TRUE(w.ApplyButton()->isEnabled());
    EXPECT_TRUE(w.AbortButton()->isEnabled());
    auto* font = qobject_cast<QLineEdit*>(w.ItemEditor(Row("Monitor Font Size")));
    ASSERT_NE(font, nullptr);
    font->setFocus();
    font->selectAll();
    // Typing over the selected text leaves only the new value.
    QTest::keyClicks(font, "12");
    EXPECT_EQ(font->text(), "12");
    Select("Monitor Font Size");
    EXPECT_EQ(w.Hint()->toPlainText().toStdString(), "Font for the monitor screen");

    // Abort puts back the stored values, True and the default 9, and disables both buttons.
    QTest::mouseClick(w.AbortButton(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Combo("Compile Reload")->currentText(), "True");
    EXPECT_EQ(qobject_cast<QLineEdit*>(w.ItemEditor(Row("Monitor Font Size")))->text(), "9");
    EXPECT_FALSE(w.ApplyButton()->isEnabled());
    EXPECT_FALSE(w.AbortButton()->isEnabled());
    EXPECT_FALSE(Ini().ValueExists("SIMULATOR", "COMPILE_RELOAD")) << "nothing stored by abort";

    // Only the radix is edited, yet Apply also writes Compile Reload as True.
    Pick(Combo("Mouse over radix"), "Binary");
    QTest::mouseClick(w.ApplyButton(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(Ini().ReadString("SIMULATOR", "MOUSE_OVER_RADIX", ""), "Binary");
    EXPECT_EQ(Ini().ReadString("SIMULATOR", "COMPILE_RELOAD", ""), "True");
    EXPECT_FALSE(Ini().ValueExists("SIMULATOR", "PROCESSOR")) << "read-only rows are not stored";
    EXPECT_EQ(dbg_->Model().Configure().MouseOverRadix, mrBinary);
    EXPECT_FALSE(w.ApplyButton()->isEnabled());
}

TEST_F(ConfigureWindow, MultipleBreakpointsBecomeEditableOnlyWithAPic18ThatAllowsThem) {
    Enable("Simulator");
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(Window().ItemEditor(Row("Multiple Breakpoints Enabled")), nullptr);
    // gplink's PIC18F452 program in the project, then Reload.
    fs::copy_file(fs::path(QEL_TEST_FIXTURES) / "coff" / "p18.cof", shell_.base + ".cof",
                  fs::copy_options::overwrite_existing);
    QTest::mouseClick(Window().ReloadButton(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(dbg_->Model().CodeTarget, "PIC18F452");
    QComboBox* multiple = Combo("Multiple Breakpoints Enabled");
    // With that target the breakpoint row gets an editor, starting at False.
    ASSERT_NE(multiple, nullptr) << "the 18F452's record allows several breakpoints";
    EXPECT_EQ(multiple->currentText(), "False");
    Pick(multiple, "True");
    QTest::mouseClick(Window().ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(dbg_->Model().Configure().MultipleBreakpoints);
    EXPECT_EQ(Ini().ReadString("SIMULATOR", "MULTIPLE_BREAKPOINTS_ENABLED", ""), "True");
}

TEST_F(ConfigureWindow, TheProgrammerRowComesOnlyWithTheProductionProgrammer) {
    // The candidate set becomes the fake programmer library alone.
    Use({QEL_FAKE_PROGRAMMER});
    Enable("VED-IDO");
    const int row = Row("Vorka Supplies Vdd");
    ASSERT_GT(row, 0);
    EXPECT_EQ(Combo("Vorka Supplies Vdd")->currentText(), "False");
    // The programmer's row is the grid's last, after the driver's rows.
    EXPECT_EQ(row, Window().Grid()->rowCount() - 1) << "after the driver's rows";
    // Not Ready (the programmer refuses its socket): no profiles, but the
    // target can be reloaded and icd started.
    EXPECT_EQ(dbg_->Model().State(), dsNotReady);
    EXPECT_FALSE(Window().LoadProfileButton()->isEnabled());
    EXPECT_FALSE(Window().SaveProfileButton()->isEnabled());
    EXPECT_TRUE(Window().ReloadButton()->isEnabled());
    EXPECT_TRUE(Window().IcdProgramButton()->isEnabled());
}

TEST_F(ConfigureWindow, ChoosingAnotherDebuggerRestartsTheSessionWithItsOwnValues) {
    // A value is stored under the USB build's section before starting, so the switch below must
    // show the simulator's own.
    Ini().WriteString("VED-IDO", "COMPILE_RELOAD", "False");
    Enable("VED-IDO");
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(Combo("Compile Reload")->currentText(), "False");
    Pick(Window().DebuggerList(), "Simulator");
    // The switch restarts the session; QTRY polls until Ready or kHangMs passes.
    QTRY_COMPARE_WITH_TIMEOUT(dbg_->Model().State(), dsReady, qeltest::kHangMs);
    EXPECT_EQ(Ini().ReadString("qeldebug", "Debugger-type", ""), "Simulator");
    EXPECT_EQ(dbg_->Model().Configure().DriverPath(), QEL_FAKE_SIMULATOR);
    EXPECT_EQ(dbg_->Pane(2)->text(), "Ready MCU at 19.66 MHz") << "the simulator's session";
    EXPECT_EQ(Window().DebuggerList()->currentText(), "Simulator");
    EXPECT_EQ(Combo("Compile Reload")->currentText(), "True") << "the simulator's own value";
    EXPECT_EQ(Row("ICD F/W"), -1);

    // Without a session the list and the grid stay usable.
    dbg_->StopDebugger(false, nullptr);
    Settle();
    EXPECT_EQ(dbg_->Model().State(), dsOff);
    EXPECT_TRUE(Window().DebuggerList()->isEnabled());
    EXPECT_TRUE(Window().Grid()->isEnabled());
    EXPECT_FALSE(Window().IcdProgramButton()->isEnabled());
    EXPECT_FALSE(Window().LoadProfileButton()->isEnabled());
}

TEST_F(ConfigureWindow, IcdProgramFromReadyReloadsTheTargetAndIgnoresTheDriversAnswer) {
    Enable("VED-IDO");
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    // A PC value the new session must replace, so "PC=0001" proves the target was reset.
    dbg_->Model().PC = 0x123;
    QTest::mouseClick(Window().IcdProgramButton(), Qt::LeftButton);
    Settle();
    EXPECT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(dbg_->Pane(0)->text(), "PC=0001") << "a new session start reset the target";
    // The driver refuses the programming request, and nothing about that reaches the user.
    EXPECT_TRUE(ui_.History().empty())
        << "the driver's refusal is not shown: " << ui_.HistoryText();
    EXPECT_TRUE(Window().IcdProgramButton()->isEnabled());
}

TEST_F(ConfigureWindow, ADebugProfileSavedInOneProjectBringsItsWindowsAndSnapshotToAnother) {
    Tfqeldbgsnap snapshot;
    // The dialog is the test's local; it is detached at the end so the debugger keeps no pointer
    // to it.
    dbg_->SetSnapshotDialog(&snapshot);
    Enable("VED-IDO");
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    TDebugFormBreaksModel& breaks = dbg_->BreaksWindow().Model();
    // The session's own name of the source, which the other project shares.
    ASSERT_EQ(breaks.AddBreakpointAtLine("f877a_dbg.asm", 20), 0) << ui_.HistoryText();
    dbg_->RamWindow().Model().AutoRead = false;
    dbg_->WatchesWindow().Model().AddWatch("0x20");
    QTest::keyClicks(dbg_->EvalWindow().eexpr, "1+1");
    TDebugFormPeripheralsModel& peripherals = dbg_->PeripheralsWindow().Model();
    peripherals.Select(1);
    const std::string peripheral = peripherals.SelectedCaption();
    snapshot.Model().Choices.Ram = true;
    snapshot.Model().Choices.RamEnd = 0x7F;
    const auto profile = dir_ / "profiles" / "bench";
    // A folder that takes no profile: told, and nothing else changes.
    ui_.ClearHistory();
    ui_.AnswerFile(profile.string());
    QTest::mouseClick(Window().SaveProfileButton(), Qt::LeftButton);
    EXPECT_EQ(ui_.HistoryText(), "Error: Unable to write to " + profile.string() +
                                     ".dbg: No such file or directory\n");
    fs::create_directories(profile.parent_path());
    ui_.AnswerFile(profile.string());
    QTest::mouseClick(Window().SaveProfileButton(), Qt::LeftButton);
    // The dialog answer has no extension; saving adds ".dbg".
    ASSERT_TRUE(fs::exists(profile.string() + ".dbg")) << "the default extension";
    EXPECT_EQ(ui_.FileDialogs().back().Filter, "Debug Profiles|*.dbg");
    EXPECT_EQ(ui_.FileDialogs().back().InitialDir, pc_dirs::DebuggerProfilesDir());
    const platform::TIniFile saved(profile.string() + ".dbg");
    // One section per window, plus the snapshot's.
    for (const char* section :
         {"debugbreak", "debugram", "debugwatch", "debugexpr", "debugperif", "snapshot"})
        EXPECT_TRUE(saved.SectionExists(section)) << section;
    // A snapshot goes beside the project debugged.
    EXPECT_EQ(snapshot.Model().FilePath(),
              (fs::path(shell_.base).parent_path() / "debuglog.txt").string());
    dbg_->StopDebugger(false, nullptr);
    Settle();

    // Another project, a fresh start.
    MakeProject(dir_ / "other");
    shell_.base = (dir_ / "other" / "proj").string();
    EXPECT_EQ(snapshot.Model().FilePath(), (dir_ / "other" / "debuglog.txt").string());
    // The snapshot choices and auto-read go back to defaults so loading must bring the profile's
    // values back.
    snapshot.Model().Choices = TSnapshotChoices{};
    dbg_->RamWindow().Model().AutoRead = true;
    dbg_->EnableDebugger();
    Settle();
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(breaks.Count(), 0);
    // The watch expressions, without the empty entry row.
    const auto watches = [&] {
        std::vector<std::string> out;
        const auto& m = dbg_->WatchesWindow().Model();
        for (int i = 0; i < m.WatchCount(); ++i)
            if (!m.Watch(i).Expression.empty()) out.push_back(m.Watch(i).Expression);
        return out;
    };
    EXPECT_TRUE(watches().empty()) << "the other project's own";
    EXPECT_EQ(dbg_->EvalWindow().eexpr->text(), "");
    // Loading answers the file dialog with the saved file itself.
    ui_.AnswerFile(profile.string() + ".dbg");
    QTest::mouseClick(Window().LoadProfileButton(), Qt::LeftButton);
    ASSERT_EQ(breaks.Count(), 1) << ui_.HistoryText();
    EXPECT_EQ(breaks.Item(0).Line, 20);
    EXPECT_FALSE(dbg_->RamWindow().Model().AutoRead);
    EXPECT_EQ(watches(), std::vector<std::string>{"0x20"});
    EXPECT_EQ(dbg_->EvalWindow().eexpr->text(), "1+1");
    EXPECT_EQ(peripherals.SelectedCaption(), peripheral);
    EXPECT_TRUE(snapshot.Model().Choices.Ram);
    EXPECT_EQ(snapshot.Model().Choices.RamEnd, 0x7F);
    EXPECT_TRUE(snapshot.Check("ram")->isChecked()) << "the dialog shows what it read";
    dbg_->SetSnapshotDialog(nullptr);
}

// Files that refuse the session's writes and reads: a settings file the
// user may not write (Apply, another debugger, the windows' visibility), a
// profile far too large, a project file that cannot be written when the
// session stops. Each is told naming the file; the edits stay, the session
// goes on or stops as asked, and the files stay as they were.
TEST_F(ConfigureWindow, RefusedFilesAreToldAndTheSessionGoesOn) {
    Enable("VED-IDO");
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    const fs::path ini = shell_.ini;
    const std::string settings = qeltest::ReadText(ini);
    // Removes the owner's write permission so every later write to the settings file fails.
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::remove);
    ui_.ClearHistory();
    Pick(Combo("Mouse over radix"), "Binary");
    QTest::mouseClick(Window().ApplyButton(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    // rfind from position 0 is 0 only when the message starts with that text.
    EXPECT_EQ(ui_.History()[0].text.rfind("Unable to write to " + ini.string(), 0), 0u)
        << ui_.HistoryText();
    EXPECT_EQ(Combo("Mouse over radix")->currentText(), "Binary") << "the edit stays";
    EXPECT_TRUE(Window().ApplyButton()->isEnabled()) << "for another Apply";
    // An edit whose write failed is not put in force.
    EXPECT_NE(dbg_->Model().Configure().MouseOverRadix, mrBinary) << "not in force unwritten";

    const fs::path big = dir_ / "big.dbg";
    // A sparse file one byte past kMaxFileBytes: 4194305 bytes against the stated limit of
    // 4194304.
    qeltest::MakeSparseFile(big, platform::TIniFile::kMaxFileBytes + 1);
    ui_.ClearHistory();
    ui_.AnswerFile(big.string());
    QTest::mouseClick(Window().LoadProfileButton(), Qt::LeftButton);
    EXPECT_EQ(ui_.HistoryText(), "Error: " + big.string() +
                                     " is 4194305 bytes; a settings or project file holds at "
                                     "most 4194304 bytes\n");
    EXPECT_EQ(dbg_->Model().State(), dsReady);

    // Another debugger, which the next session would not find: the one in
    // use stays.
    ui_.ClearHistory();
    QComboBox* list = Window().DebuggerList();
    ASSERT_EQ(list->itemText(1), "Simulator");
    // One Down key chooses the simulator; storing that choice fails, so the list returns to the
    // build still in use and the session stays Ready.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    Settle();
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].text.rfind("Unable to write to " + ini.string(), 0), 0u)
        << ui_.HistoryText();
    EXPECT_EQ(dbg_->Model().State(), dsReady);
    EXPECT_EQ(dbg_->Model().Configure().DriverPath(), UsbDriver());
    EXPECT_EQ(Window().DebuggerList()->currentText(), "VED-IDO");

    // Stopped with its windows hidden: the project file and the settings
    // file both refuse; the session ends all the same.
    const fs::path pjt = shell_.base + ".pjt";
    const std::string project = "[Target Data]\r\nFileList=proj.c\r\n";
    qeltest::WriteText(pjt, project);
    fs::permissions(pjt, fs::perms::owner_write, fs::perm_options::remove);
    ui_.ClearHistory();
    dbg_->StopDebugger(true, nullptr);
    // Even with both writes refused the state must reach dsOff within kHangMs.
    QTRY_COMPARE_WITH_TIMEOUT(dbg_->Model().State(), dsOff, qeltest::kHangMs);
    EXPECT_NE(ui_.HistoryText().find("Unable to write to " + pjt.string()), std::string::npos)
        << ui_.HistoryText();
    EXPECT_NE(ui_.HistoryText().find("Unable to write to " + ini.string()), std::string::npos)
        << ui_.HistoryText();
    // Neither file changes when its write is refused.
    EXPECT_EQ(qeltest::ReadText(pjt), project);
    EXPECT_EQ(qeltest::ReadText(ini), settings);
    fs::permissions(pjt, fs::perms::owner_write, fs::perm_options::add);
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
