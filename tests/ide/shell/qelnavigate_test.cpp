// The project tree panel in the IDE, driven through its real controls: a
// three-unit project built by the stand-in engine shown and edited, the
// Documentation Description window, the balloon, the Projects page, and the
// check mark of View > Project Tree.
#include "ide/shell/qelnavigate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "ide/editor/qelnotebook_model.h"
#include "ide/editor/uerrorlist.h"
#include "ide/editor/uoutputform.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/prefer.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelgetdocdesc.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/shelltest.h"

using namespace shell;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using shelluitest::argc;
using shelluitest::argv;
using shelluitest::Settle;

// Flattens an item and all its descendants depth-first, each level indented two more spaces than
// its parent, so the root "a.pjt" gives "a.pjt", its child "Source" gives "  Source" and the unit
// "a" under it gives "    a".
QStringList Texts(QTreeWidgetItem* item, const QString& indent = {}) {
    QStringList out{indent + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        out += Texts(item->child(i), indent + QStringLiteral("  "));
    return out;
}

// Searches every level of the tree for an exact match and returns the first hit, or null so that
// tests can check that a row is gone.
QTreeWidgetItem* Item(QTreeWidget* tree, const QString& text) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The tooltips of the bar's actions in bar order; the tests compare whole lists, so both order and
// count matter.
QStringList Hints(QToolBar* bar) {
    QStringList out;
    for (QAction* a : bar->actions()) out << a->toolTip();
    return out;
}

// The action of that text; a failure and a stray action when there is none.
QAction* Named(const QList<QAction*>& actions, const QString& text, bool hint) {
    // Tooltips are matched for toolbar buttons and captions for popup items, and the first match
    // wins.
    for (QAction* a : actions)
        if ((hint ? a->toolTip() : a->text()) == text) return a;
    ADD_FAILURE() << "no command " << text.toStdString();
    // A shared dummy action lets the caller go on to call trigger or isEnabled without a null
    // pointer after the failure has been recorded.
    static QAction stray;
    return &stray;
}

QAction* ToolButton(QToolBar* bar, const QString& hint) {
    return Named(bar->actions(), hint, true);
}

QAction* PopupItem(QMenu* menu, const QString& caption) {
    return Named(menu->actions(), caption, false);
}

// A click on an "Open With" item's round button (its row is wider than its text).
void Choose(Tfqelgetdocdesc& form, int item) {
    QRadioButton* button = form.OpenWith(item);
    // A real mouse click, rather than setChecked, lets the form react to the choice as it would
    // for a user, such as showing or hiding the program field.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Each test runs in a fresh work directory under a temporary dir, with the IDE's state directory
// redirected there too; the constructor switches the current path into work so that relative unit
// names such as blink.c resolve there.
class ProjectTreePanel : public ::testing::Test {
 protected:
    ProjectTreePanel() : cwd(fs::current_path()) {
        SetDebugLogLevel(kTraceOff);
        fs::create_directories(work);
        fs::current_path(work);
    }
    // The IDE is torn down here, while the current path is still work and before the QApplication
    // member is destroyed; only then is the original directory restored.
    ~ProjectTreePanel() override {
        app.reset();
        fs::current_path(cwd);
    }
    // An absolute path under work, used both when writing project files and in expected tree, INI
    // and balloon text.
    std::string P(const std::string& name) const { return (work / name).string(); }

    // Initialized before the constructor body changes the current path, so it holds the directory
    // to return to.
    fs::path cwd;
    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;  // Calvo and Ferix
    qeltest::TempDir dir;
    // Depends on dir, which is declared above it; members initialize in declaration order.
    fs::path work = dir / "work";
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    // Records every box the IDE raises and supplies queued file answers; an empty History means
    // the IDE asked nothing.
    platform::ui::TScriptedUi ui;
    std::unique_ptr<TQelApplication> app;
};

TEST_F(ProjectTreePanel, ShowsAndEditsABuiltProjectsUnitsOutputsAndDocuments) {
    for (const char* unit : {"a", "b", "c"})
        WriteText(work / (std::string(unit) + ".c"), "int x;\r\n");
    WriteText(work / "a.engine", "");  // the stand-in's script: a linked program
    WriteText(work / "manual.txt", "read me\r\n");
    // Three units with absolute paths, a.c marked as main, and Link=1.
    WriteText(work / "a.pjt",
              "[Target Data]\r\nFileList=a.c\r\n[Units]\r\nCount=3\r\nLink=1\r\n1=" + P("a.c") +
                  " (main)\r\n2=" + P("b.c") + "\r\n3=" + P("c.c") + "\r\n");
    const fs::path ini = dir / "qel.ini";
    // The list starts with one entry at a path that does not exist; the test later expects the
    // opened project to join it.
    WriteText(ini,
              "[fileformats]\r\nstayupne=0\r\n[compiler]\r\nindex=0\r\n[ProjectList]\r\n"
              "Count=1\r\n1=/old/place/old.pjt\r\n");
    app = std::make_unique<TQelApplication>();
    app->CreateWindows("");
    Tfqelmain& m = app->Main();
    // Set before LoadSettings, so the preferences read the temporary INI rather than a real one.
    m.Model().IniFilePath = [ini] { return ini.string(); };
    dynamic_cast<Tpreferences&>(*app->Window(3)).Model().LoadSettings();
    Tfqelnavigate& panel = m.ProjectTree();
    // Loads the ProjectList section, which puts "old" on the Projects page.
    panel.Model().LoadProjectList();
    m.show();
    Settle();
    QAction* view = m.ActionNamed("projecttree");
    EXPECT_FALSE(m.DockingLib().IsDockFormVisible(panel)) << "the panel starts hidden";
    EXPECT_FALSE(view->isChecked());
    EXPECT_EQ(view->shortcut(), QKeySequence(Qt::Key_F11));

    // Open the project and build it; View > Project Tree shows its tree.
    ASSERT_EQ(m.Model().doopenproject(P("a.pjt")), 0);
    m.ActionNamed("buildall")->trigger();
    Settle();
    // c.osym is checked because it comes from the last unit, which shows the build got that far;
    // any dialogs are printed on failure.
    ASSERT_TRUE(fs::exists(work / "c.osym")) << ui.HistoryText();
    view->trigger();
    // The dock's visibility is checked only after the main window's idle pass.
    m.RunIdle();
    Settle();
    EXPECT_TRUE(m.DockingLib().IsDockFormVisible(panel));
    EXPECT_TRUE(view->isChecked());
    QTreeWidget* tree = panel.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    const QStringList shown = Texts(tree->topLevelItem(0));
    // The first nine rows are the project, Source with each unit over its file, then Output;
    // output rows such as a.hex follow, and Documentation is last.
    EXPECT_EQ(shown.mid(0, 9), (QStringList{"a.pjt", "  Source", "    a", "      a.c", "    b",
                                            "      b.c", "    c", "      c.c", "  Output"}))
        << shown.join('\n').toStdString();
    EXPECT_EQ(shown.last(), "  Documentation");
    EXPECT_EQ(panel.Pages()->currentIndex(), kFilesPage);
    EXPECT_EQ(panel.Pages()->tabText(2), "Identifiers");

    // The bar shows its first buttons until the page changes.
    EXPECT_EQ(Hints(panel.ToolBar()), (QStringList{"About QEL", "Add file to list", "Remove file",
                                                   "Move up", "Move Down"}));
    // The Identifiers page empties the bar, and going back to Files brings the file-tree commands
    // rather than the first set.
    panel.Pages()->setCurrentIndex(kIdentifiersPage);
    EXPECT_TRUE(panel.ToolBar()->actions().isEmpty());
    panel.Pages()->setCurrentIndex(kFilesPage);
    EXPECT_EQ(Hints(panel.ToolBar()),
              (QStringList{"Open Unit", "Add Unit", "Remove Unit", "Add Documentation",
                           "Build what is needed", "Expand Tree", "Collapse Tree"}));

    // A unit selected: its commands on, the others off, in bar and popup.
    tree->setCurrentItem(Item(tree, "b"));
    // With a unit selected, unit commands are enabled or visible and commands for other kinds of
    // node are not, in both the bar and the popup.
    EXPECT_EQ(panel.Model().Selected()->Data.Kind, nkUnit);
    EXPECT_TRUE(ToolButton(panel.ToolBar(), "Open Unit")->isEnabled());
    EXPECT_FALSE(ToolButton(panel.ToolBar(), "Add Documentation")->isEnabled());
    EXPECT_TRUE(PopupItem(panel.TreePopup(), "Compile unit")->isVisible());
    EXPECT_FALSE(PopupItem(panel.TreePopup(), "Delete output files")->isVisible());
    QStringList items;
    for (QAction* a : panel.TreePopup()->actions())
        if (a->isVisible()) items << a->text();
    EXPECT_EQ(items.mid(items.size() - 2), (QStringList{"Separate Link", "Properties"}))
        << "the main window's Separate Link comes before Properties";
    // The popup holds the main window's own action object, not a copy, so the two share their
    // state.
    EXPECT_EQ(PopupItem(panel.TreePopup(), "Separate Link"), m.ActionNamed("separatelink"));
    PopupItem(panel.TreePopup(), "Make current unit")->trigger();
    EXPECT_EQ(m.Model().unitname, "b");

    // Properties of an output file: the balloon by the last right click.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, QPoint(20, 30));
    Settle();
    panel.TreePopup()->hide();
    tree->setCurrentItem(Item(tree, "a.hex"));
    PopupItem(panel.TreePopup(), "Properties")->trigger();
    // Only the path, the file type and the "Last Changed: " label are checked; the time after it
    // varies.
    EXPECT_TRUE(panel.BalloonText().startsWith(QString::fromStdString(P("a.hex")) +
                                               "\r\nIntel HEX file\r\nLast Changed: "))
        << panel.BalloonText().toStdString();

    // Add Documentation through the Documentation Description window.
    tree->setCurrentItem(Item(tree, "Documentation"));
    // The file answer is queued before the trigger, because the IDE asks for the file before it
    // opens the window.
    ui.AnswerFile(P("manual.txt"), 3);
    // The handler is registered now and runs when the modal window opens during the trigger below.
    shelltest::OnModal<Tfqelgetdocdesc>([](Tfqelgetdocdesc& form) {
        EXPECT_EQ(form.windowTitle(), "Documentation Description");
        EXPECT_EQ(form.Desc()->text(), "manual.txt");
        EXPECT_TRUE(form.OpenWith(0)->isChecked());
        EXPECT_EQ(form.OpenWith(1)->text(), "System default");
        EXPECT_FALSE(form.ExeName()->isVisible());
        // Item 2, Specify Program, reveals the program field and the Browse button.
        Choose(form, 2);
        EXPECT_TRUE(form.ExeName()->isVisible()) << "Specify Program shows the program";
        EXPECT_TRUE(form.Browse()->isVisible());
        form.ExeName()->setText("/usr/bin/reader");
        QDir().mkpath(QEL_TEST_SCREENSHOTS);
        EXPECT_TRUE(
            form.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/documentation-description.png"));
        // Going back to item 1, System default, hides the field again; the saved project records
        // that choice as 1W=1.
        Choose(form, 1);
        EXPECT_FALSE(form.ExeName()->isVisible());
        form.Desc()->setText("The manual");
        QTest::mouseClick(form.Ok(), Qt::LeftButton);
    });
    ToolButton(panel.ToolBar(), "Add Documentation")->trigger();
    Settle();
    EXPECT_NE(Item(tree, "The manual"), nullptr)
        << Texts(tree->topLevelItem(0)).join('\n').toStdString();
    // Later checks query this same object after further edits.
    const platform::TIniFile pjt(work / "a.pjt");
    EXPECT_EQ(pjt.ReadString("Documentation", "1T", ""), "The manual");
    EXPECT_EQ(pjt.ReadString("Documentation", "1W", ""), "1");

    // The same window closed by its close box adds nothing.
    ui.AnswerFile(P("manual.txt"), 3);
    // Closing the window without OK leaves Documentation Count at 1.
    shelltest::OnModal<Tfqelgetdocdesc>([](Tfqelgetdocdesc& form) { form.close(); });
    tree->setCurrentItem(Item(tree, "Documentation"));
    ToolButton(panel.ToolBar(), "Add Documentation")->trigger();
    Settle();
    EXPECT_EQ(pjt.ReadString("Documentation", "Count", ""), "1");

    // Remove Unit on c, then Add Unit brings it back as the last unit.
    tree->setCurrentItem(Item(tree, "c"));
    ToolButton(panel.ToolBar(), "Remove Unit")->trigger();
    Settle();
    // Removing c drops Count from 3 to 2 and takes c.c out of the tree.
    EXPECT_EQ(pjt.ReadString("Units", "Count", ""), "2");
    EXPECT_EQ(Item(tree, "c.c"), nullptr) << Texts(tree->topLevelItem(0)).join('\n').toStdString();
    ui.AnswerFile(P("c.c"), 2);
    tree->setCurrentItem(Item(tree, "Source"));
    ToolButton(panel.ToolBar(), "Add Unit")->trigger();
    Settle();
    // Adding c back while Source is selected writes it under key 3, so it becomes the last unit.
    EXPECT_EQ(pjt.ReadString("Units", "3", ""), P("c.c"));
    EXPECT_NE(Item(tree, "c.c"), nullptr);

    tree->setCurrentItem(Item(tree, "a"));
    panel.resize(260, 480);
    Settle();
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(panel.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/project-tree.png"));

    // The Projects page: its own buttons, the opened project on top.
    panel.Pages()->setCurrentIndex(kProjectsPage);
    // The Projects page has its own bar, with "Move down" spelled differently from the first set's
    // "Move Down".
    EXPECT_EQ(Hints(panel.ToolBar()), (QStringList{"Open Project", "Add file to list",
                                                   "Remove file", "Move up", "Move down"}));
    QListWidget* list = panel.ProjectList();
    ASSERT_EQ(list->count(), 2);
    // The list shows names without folder or extension, with the project just opened above the one
    // loaded from the INI.
    EXPECT_EQ(list->item(0)->text(), "a");
    EXPECT_EQ(list->item(1)->text(), "old");
    list->setCurrentRow(1);
    // Moving row 1 up swaps it with row 0, so "old" ends up on top.
    ToolButton(panel.ToolBar(), "Move up")->trigger();
    EXPECT_EQ(list->item(0)->text(), "old");
    EXPECT_EQ(list->currentRow(), 0) << "the selection follows";
    Settle();
    EXPECT_TRUE(panel.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/project-tree-projects.png"));

    // Its close box clears the check mark.
    panel.close();
    m.RunIdle();
    EXPECT_FALSE(view->isChecked());
    EXPECT_FALSE(m.DockingLib().IsDockFormVisible(panel));

    // Closing the IDE writes the list.
    EXPECT_TRUE(m.close());
    const platform::TIniFile settings(ini);
    // The order on the page becomes the written order: after the move, old at row 0 and a at row 1
    // give 1=/old/place/old.pjt and 2=the a.pjt path, with Count=2.
    EXPECT_EQ(settings.ReadString("ProjectList", "Count", ""), "2");
    EXPECT_EQ(settings.ReadString("ProjectList", "1", ""), "/old/place/old.pjt");
    EXPECT_EQ(settings.ReadString("ProjectList", "2", ""), P("a.pjt"));
    // No box was raised at any point in the test.
    EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
}

// A project the user may read but not write (one shipped read-only, with no
// Link line yet): the tree shown through compiles and a build writes
// nothing in it and raises no box; the build alone tells, once, in its
// list, that the project could not take its Link line.
TEST_F(ProjectTreePanel, ACompileWithTheTreeShownWritesNothingInAProjectTheUserMayNotWrite) {
    WriteText(work / "blink.c", "int x;\r\n");
    WriteText(work / "blink.engine", "");  // the stand-in's script: a clean compile
    // No Link line, so the build would need to add one to this file.
    const std::string project =
        "[Target Data]\r\nFileList=blink.c\r\n[Units]\r\nCount=1\r\n1=blink.c (main)\r\n";
    const fs::path pjt = work / "blink.pjt";
    WriteText(pjt, project);
    // Read-only for everyone, and its time of last write is kept to show that nothing is written,
    // not even the same bytes.
    fs::permissions(pjt, fs::perms(0444));
    const auto written = fs::last_write_time(pjt);
    const fs::path ini = dir / "qel.ini";
    // No ProjectList section here, so the Projects page plays no part in this test.
    WriteText(ini, "[fileformats]\r\nstayupne=0\r\n[compiler]\r\nindex=0\r\n");
    app = std::make_unique<TQelApplication>();
    app->CreateWindows("");
    Tfqelmain& m = app->Main();
    m.Model().IniFilePath = [ini] { return ini.string(); };
    dynamic_cast<Tpreferences&>(*app->Window(3)).Model().LoadSettings();
    m.show();
    Settle();
    ASSERT_EQ(m.Model().doopenproject(pjt.string()), 0);
    m.ActionNamed("projecttree")->trigger();
    m.RunIdle();
    Settle();
    ASSERT_TRUE(m.DockingLib().IsDockFormVisible(m.ProjectTree()));
    // Dialogs raised while opening the project and showing the tree are cleared, so only the
    // compiles and the build are counted.
    ui.ClearHistory();
    // Two compiles, so that a repeated compile with the tree shown is also shown to stay silent.
    for (int compile = 1; compile <= 2; ++compile) {
        m.ActionNamed("ActionCompile")->trigger();
        Settle();
        ASSERT_TRUE(fs::exists(work / "blink.hex")) << ui.HistoryText();
        EXPECT_TRUE(ui.History().empty()) << "compile " << compile << ": " << ui.HistoryText();
    }
    m.ActionNamed("buildall")->trigger();
    Settle();
    EXPECT_TRUE(ui.History().empty()) << "build: " << ui.HistoryText();
    int warnings = 0;
    // rfind at position 0 tests for the "Warning: " prefix, and only rows naming this project are
    // counted.
    for (const std::string& row : m.OutputWindow().Errors().Lines())
        if (row.rfind("Warning: ", 0) == 0 && row.find(pjt.string()) != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1) << "the build tells the project it could not write, once";
    // Both the content and the time of last write must be unchanged.
    EXPECT_EQ(qeltest::ReadText(pjt), project);
    EXPECT_EQ(fs::last_write_time(pjt), written);
    // Write permission is restored before the IDE closes.
    fs::permissions(pjt, fs::perms(0644));
    EXPECT_TRUE(m.close());
}

}  // namespace
