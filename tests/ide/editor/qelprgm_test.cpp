// The Device Programmer/Debugger Options window offscreen: its edits drive
// the main window's tool actions on OK, and a Cancel keeps them for the
// launches without storing them.
#include "ide/editor/qelprgm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/support/tempdir.h"

using namespace editor;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// QApplication keeps argc and argv for its whole life, so they live at namespace scope.
int argc = 1;
char appName[] = "editor_launch_test";
char* argv[] = {appName, nullptr};

// Replaces an edit's text as typing does.
void Retype(QLineEdit* edit, const QString& text) {
    // Selecting first makes the typed keys replace the text. An empty text types nothing, so
    // Delete removes the selection instead.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

}  // namespace

// The actions are found by object name on the main window. Building the form already loads the
// entries and sets these actions, as the checks before any dialog show. OnModal runs its function
// once the modal window opens in EditProgrammerOptions.
TEST(ProgrammerOptions, OkStoresTheEntriesAndSetsTheActionsCancelKeepsTheEditsLive) {
    QApplication app(argc, argv);
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    const fs::path ini = dir / "qel.ini";
    const fs::path tool = dir / "tool";
    WriteText(tool, "");
    QMainWindow main;
    for (const char* name : {"tool1action", "tool2action", "tool3action", "ActionToolsProgramChip",
                             "ActionToolsProgramChip2"}) {
        auto* a = new QAction(QStringLiteral("x"), &main);
        a->setObjectName(QString::fromLatin1(name));
    }
    auto action = [&](const char* name) { return main.findChild<QAction*>(name); };
    std::vector<std::vector<std::string>> started;
    TLaunchSite site;
    site.driveRoot = dir / "c";
    // Only the arguments are recorded; this test does not check the program path.
    site.start = [&](const std::string&, const std::vector<std::string>& args) {
        started.push_back(args);
    };
    Tfqelprgm form([&] { return ini.string(); }, &main, site);
    // The defaults: both programmers and MPLAB as the first debugger.
    EXPECT_TRUE(action("ActionToolsProgramChip")->isVisible());
    EXPECT_EQ(action("ActionToolsProgramChip")->text(), "ICD");
    EXPECT_EQ(action("ActionToolsProgramChip2")->toolTip(), "Vor-Ka");
    EXPECT_EQ(action("tool1action")->property("imageIndex").toInt(), kImageMplab);
    EXPECT_FALSE(action("tool2action")->isVisible());

    shelltest::OnModal<Tfqelprgm>([&](Tfqelprgm& f) {
        Retype(f.NameEdit(kDebugger1), "");
        Retype(f.NameEdit(kDebugger2), "Emulator");
        Retype(f.CommandEdit(kDebugger2), "/opt/icepic32 %H");
        Retype(f.NameEdit(kDebugger3), "Plain");
        Retype(f.CommandEdit(kDebugger3), QString::fromStdString("\"" + tool.string() + "\" %H"));
        // mkpath creates the screenshot folder if it is missing before the window's image is
        // saved.
        QDir().mkpath(QEL_TEST_SCREENSHOTS);
        EXPECT_TRUE(f.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/qelprgm.png"));
        QTest::mouseClick(f.OkButton(), Qt::LeftButton);
    });
    form.EditProgrammerOptions();
    // The cleared name hides tool1action. "/opt/icepic32" gives the Icepic image, and a command
    // without such words gives kImageNone.
    EXPECT_FALSE(action("tool1action")->isVisible()) << "a cleared name hides its action";
    EXPECT_TRUE(action("tool2action")->isVisible());
    EXPECT_EQ(action("tool2action")->text(), "Emulator");
    EXPECT_EQ(action("tool2action")->property("imageIndex").toInt(), kImageIcepic);
    EXPECT_EQ(action("tool3action")->property("imageIndex").toInt(), kImageNone);
    const std::string stored = ReadText(ini);
    EXPECT_NE(stored.find("[debugger3]\r\nname=Plain\r\ncommand={" + tool.string() + "{ %H\r\n"),
              std::string::npos)
        << stored;

    shelltest::OnModal<Tfqelprgm>([&](Tfqelprgm& f) {
        Retype(f.CommandEdit(kDebugger3),
               QString::fromStdString("\"" + tool.string() + "\" -x %H"));
        // Clearing the name before Cancel does not stop the launch below, which takes the edited
        // command with "-x".
        Retype(f.NameEdit(kDebugger3), "");
        QTest::mouseClick(f.CancelButton(), Qt::LeftButton);
    });
    form.EditProgrammerOptions();
    EXPECT_EQ(ReadText(ini), stored) << "Cancel stores nothing";
    EXPECT_TRUE(action("tool3action")->isVisible()) << "nor changes the actions";
    form.LaunchExternalTool(kDebugger3, "/p/x.hex", "/p/x");
    ASSERT_EQ(started.size(), 1u) << ui.HistoryText();
    EXPECT_EQ(started[0], (std::vector<std::string>{"-x", "/p/x.hex"}))
        << "the launch takes the edits as they stand";
}

// A settings file the user may not write: OK says so naming the file and
// the window stays open with the entries typed; the file stays as it was.
TEST(ProgrammerOptions, OkOnAReadOnlySettingsFileStaysOpenWithTheEntries) {
    // With owner write removed, the write on OK fails. The message must begin with "Unable to
    // write to" and the path; rfind at position 0 checks that prefix. Cancel then closes the
    // window so EditProgrammerOptions returns.
    QApplication app(argc, argv);
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    const fs::path ini = dir / "qel.ini";
    WriteText(ini, "[debugger2]\r\nname=Old\r\n");
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::remove);
    // A null main window and a default launch site leave no actions to update.
    Tfqelprgm form([&] { return ini.string(); }, nullptr, TLaunchSite());
    bool stayed = false;
    shelltest::OnModal<Tfqelprgm>([&](Tfqelprgm& f) {
        Retype(f.NameEdit(kDebugger2), "Emulator");
        QTest::mouseClick(f.OkButton(), Qt::LeftButton);
        // Read straight after OK and before Cancel, so it tells whether OK closed the window.
        stayed = f.isVisible();
        EXPECT_EQ(f.NameEdit(kDebugger2)->text(), "Emulator");
        QTest::mouseClick(f.CancelButton(), Qt::LeftButton);
    });
    form.EditProgrammerOptions();
    EXPECT_TRUE(stayed) << "the window closed on a refused write";
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ui.History()[0].text.rfind("Unable to write to " + ini.string(), 0), 0u)
        << ui.HistoryText();
    EXPECT_EQ(ReadText(ini), "[debugger2]\r\nname=Old\r\n");
}
