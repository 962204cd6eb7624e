// The main window's smaller menus offscreen: the Reopen items over a
// restart, the pages' pop-up and the tool-bar area's pop-up.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QKeySequenceEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QWidgetAction>
#include <functional>
#include <set>

#include "ide/editor/qelnotebook.h"
#include "ide/editor/qeltools.h"
#include "ide/editor/qeltools_model.h"
#include "ide/editor/sourceeditor.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/ide/shell/modaltest.h"
#include "tests/ide/shell/shelluitest.h"
#include "tests/support/shelltest.h"

namespace {

using qeltest::WriteText;
namespace fs = std::filesystem;

using shelluitest::argc;
using shelluitest::argv;
using shelluitest::SavePicture;
using shelluitest::Settle;

class QelMenus : public ::testing::Test {
 protected:
    QelMenus() {
        shell::SetDebugLogLevel(shell::kTraceOff);
        fs::create_directories(work);
    }
    ~QelMenus() override { app.reset(); }
    // A main window over the test's qel.ini; a second call closes the
    // first (which writes its settings) and starts anew.
    shell::Tfqelmain& Start() {
        if (app) {
            if (app->Main().isVisible()) app->Main().close();
            Settle();
            app.reset();
        }
        app = std::make_unique<shell::TQelApplication>();
        app->CreateWindows("");
        app->Main().Model().IniFilePath = [this] { return ini.string(); };
        app->Main().show();
        Settle();
        return app->Main();
    }
    std::string File(const std::string& name, const std::string& text) {
        WriteText(work / name, text);
        return (work / name).string();
    }
    QMenu* Reopen(shell::Tfqelmain& m, const char* menuName) {
        auto* menu = m.menuBar()->findChild<QMenu*>(menuName);
        EXPECT_NE(menu, nullptr) << menuName;
        return menu;
    }
    static QStringList Captions(QMenu* menu) {
        QStringList captions;
        for (QAction* a : menu->actions()) captions << a->text();
        return captions;
    }

    QApplication qapp{argc, argv};
    shelltest::TInstallBase base;
    qeltest::TempDir dir;
    fs::path ini = dir / "qel.ini";
    fs::path work = dir / "work";
    qeltest::ScopedEnv state{"XDG_STATE_HOME", (dir / "state").string()};
    platform::ui::TScriptedUi ui;
    std::unique_ptr<shell::TQelApplication> app;
};

TEST_F(QelMenus, ReopenItemsListRecentFilesAndProjectsAcrossARestart) {
    shell::Tfqelmain& m = Start();
    QMenu* files = Reopen(m, "Reopen1");
    QMenu* projects = Reopen(m, "ReopenProject1");
    ASSERT_TRUE(files && projects);
    EXPECT_FALSE(files->menuAction()->isEnabled()) << "nothing to reopen yet";
    const std::string a = File("a.c", "int a;\r\n"), b = File("b.c", "int b;\r\n"),
                      c = File("c.txt", "c\r\n");
    for (const auto& f : {a, b, c}) ASSERT_GE(m.Model().doopenfile(f, 'T'), 0);
    const QString wantFiles[] = {QString::fromStdString("&1: " + c),
                                 QString::fromStdString("&2: " + b),
                                 QString::fromStdString("&3: " + a)};
    EXPECT_EQ(Captions(files), QStringList(std::begin(wantFiles), std::end(wantFiles)));
    EXPECT_TRUE(files->menuAction()->isEnabled());
    m.Model().RememberProject((work / "p.pjt").string());
    EXPECT_EQ(Captions(projects),
              QStringList{QString::fromStdString("&1: " + (work / "p.pjt").string())});
    files->popup(m.mapToGlobal(QPoint(40, 40)));
    Settle();
    SavePicture(*files, "reopen.png");
    files->hide();

    // The third entry opens its file by type, moves to the top, adds nothing.
    ASSERT_TRUE(m.Model().CloseAll1Click());
    files->actions().at(2)->trigger();
    Settle();
    ASSERT_EQ(m.Pages().PageCount(), 1) << ui.HistoryText();
    EXPECT_EQ(m.Pages().PageFileName(0), a);
    EXPECT_EQ(Captions(files).size(), 3);
    EXPECT_EQ(files->actions().at(0)->text(), QString::fromStdString("&1: " + a));

    shell::Tfqelmain& again = Start();
    const platform::TIniFile written(ini);
    EXPECT_EQ(written.ReadInteger("MRU", "count", 0), 3);
    EXPECT_EQ(written.ReadString("MRU", "0", ""), a);
    EXPECT_EQ(written.ReadString("MRUP", "0", ""), (work / "p.pjt").string());
    EXPECT_EQ(Captions(Reopen(again, "Reopen1")),
              (QStringList{QString::fromStdString("&1: " + a), QString::fromStdString("&2: " + c),
                           QString::fromStdString("&3: " + b)}));
    EXPECT_EQ(Captions(Reopen(again, "ReopenProject1")).size(), 1);

    // A project opened by a name relative to the current folder (qel
    // blink.pjt) is kept by its full name, which opens it from anywhere.
    const fs::path cwd = fs::current_path();
    fs::current_path(work);
    File("blink.c", "int a;\r\n");
    File("blink.pjt", "[Target Data]\r\nFileList=blink.c\r\n");
    again.Model().doopenproject("blink.pjt");
    fs::current_path(cwd);
    EXPECT_EQ(Reopen(again, "ReopenProject1")->actions().at(0)->text(),
              QString::fromStdString("&1: " + (work / "blink.pjt").string()));
    again.close();
    Settle();
    EXPECT_EQ(platform::TIniFile(ini).ReadString("MRUP", "0", ""), (work / "blink.pjt").string());
}

TEST_F(QelMenus, ThePagesPopupNamesTheWordAndTheIncludeAtTheClick) {
    shell::Tfqelmain& m = Start();
    QMenu* popup = m.EditorPopup();
    auto item = [&](const char* name) { return m.PopupItemNamed(name); };
    const char* const variable[] = {"PopupFindNext",       "PopupFindInProject", "PopupHelpOn",
                                    "PopupOpenInclude",    "PopupMatchBrace",    "PopupDataSheet",
                                    "PopupMakeFileProject"};
    // No page: only what needs none.
    m.EditorPopupOpening(m.mapToGlobal(QPoint(100, 100)));
    for (const char* name : variable) EXPECT_FALSE(item(name)->isVisible()) << name;
    for (const char* name : {"PopupClose", "PopupCompile", "PopupCut", "PopupCopy", "PopupPaste"})
        EXPECT_FALSE(item(name)->isVisible()) << name;
    EXPECT_TRUE(item("PopupFormatFile")->isVisible());

    File("x.h", "int x;\r\n");
    const std::string source = File("main.c", "#include \"x.h\"\r\nint count;\r\ncount = 2;\r\n");
    m.Model().includedirs = work.string();
    const int page = m.Model().doopenfile(source, 'T');
    ASSERT_GE(page, 0);
    Settle();
    editor::TSourceEditorView* view = m.Notebook().EditorWindow(page);
    ASSERT_NE(view, nullptr);
    // A right click on "count" of line 2 puts the caret there.
    const QRect row = view->LineRect(2);
    const QPoint at(view->GutterWidth() + view->CharWidth() * 6 + 2, row.center().y());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(view->GutterWidth() + 2, 5));
    m.EditorPopupOpening(view->viewport()->mapToGlobal(at));
    EXPECT_EQ(view->Control().CaretPos().Line, 2);
    EXPECT_EQ(item("PopupFindNext")->text(), "Find next \"count\"");
    EXPECT_EQ(item("PopupFindInProject")->text(), "Find \"count\" in project");
    EXPECT_EQ(item("PopupHelpOn")->text(), "Help on \"count\"");
    EXPECT_FALSE(item("PopupOpenInclude")->isVisible());
    for (const char* name : {"PopupMatchBrace", "PopupClose", "PopupCompile", "PopupCopy"})
        EXPECT_TRUE(item(name)->isVisible()) << name;
    popup->popup(view->viewport()->mapToGlobal(at));
    Settle();
    SavePicture(*popup, "editor_popup.png");
    popup->hide();
    item("PopupFindNext")->trigger();
    EXPECT_EQ(view->Control().SelStart().Line, 3) << "the next count";

    // On the include line: Open "x.h" opens it from the include folders.
    view->Control().SetCaretPos(1, 3);
    m.EditorPopupOpening(view->viewport()->mapToGlobal(QPoint(-5, -5)));
    EXPECT_EQ(item("PopupOpenInclude")->text(), "Open \"x.h\"");
    EXPECT_TRUE(item("PopupOpenInclude")->isVisible());
    item("PopupOpenInclude")->trigger();
    EXPECT_GE(m.Model().PageOfFile((work / "x.h").string()), 0) << ui.HistoryText();
}

TEST_F(QelMenus, TheToolbarAreaPopupOffersTheToolbarsAndCustomize) {
    shell::Tfqelmain& m = Start();
    std::unique_ptr<QMenu> menu(m.createPopupMenu());
    QStringList captions = Captions(menu.get());
    EXPECT_EQ(captions, (QStringList{"General", "Project", "Edit", "Compile", "View", "Tools",
                                     "Debug", "Help", "Compiler Select", "", "Customize..."}));
}

QString CapturedInfo;

// Whether anything is connected to the action's triggered signal, read from
// the object's own connection report.
bool Wired(QAction& action) {
    CapturedInfo.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            CapturedInfo += text + '\n';
        });
    action.dumpObjectInfo();
    qInstallMessageHandler(previous);
    // The receivers listed under triggered, less the menus' and buttons'
    // own bookkeeping.
    bool inTriggered = false;
    for (const QString& line : CapturedInfo.split('\n')) {
        const QString text = line.trimmed();
        if (text.startsWith(QStringLiteral("signal:")) || text == QStringLiteral("SIGNALS IN"))
            inTriggered = text == QStringLiteral("signal: triggered(bool)");
        else if (inTriggered && !text.isEmpty() && !text.contains("_q_actionTriggered"))
            return true;
    }
    return false;
}

// Every command the main window offers, by where it is offered.
std::vector<std::pair<QString, QAction*>> OfferedActions(shell::Tfqelmain& m) {
    std::vector<std::pair<QString, QAction*>> offered;
    std::function<void(QMenu&, const QString&)> walk = [&](QMenu& menu, const QString& path) {
        for (QAction* a : menu.actions()) {
            if (a->isSeparator()) continue;
            const QString where = path + " > " + a->text().remove('&');
            if (a->menu() != nullptr)
                walk(*a->menu(), where);
            else
                offered.emplace_back(where, a);
        }
    };
    for (QAction* top : m.menuBar()->actions())
        if (top->menu() != nullptr) walk(*top->menu(), top->text().remove('&'));
    for (QToolBar* bar : m.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && qobject_cast<QWidgetAction*>(a) == nullptr)
                offered.emplace_back("toolbar " + bar->objectName() + " > " + a->text(), a);
    walk(*m.EditorPopup(), QStringLiteral("pop-up"));
    return offered;
}

TEST_F(QelMenus, EveryActionReachesAHandlerAndIdleEnablesOnlyWhatCanAct) {
    shell::Tfqelmain& m = Start();
    std::unique_ptr<QMenu> area(m.createPopupMenu());
    auto offered = OfferedActions(m);
    for (QAction* a : area->actions())
        if (!a->isSeparator()) offered.emplace_back("tool-bar area > " + a->text(), a);
    ASSERT_GT(offered.size(), 100u);
    QMenu probe;
    ASSERT_FALSE(Wired(*probe.addAction(QStringLiteral("bare")))) << "a menu's own link is none";
    QStringList unwired;
    for (const auto& [where, action] : offered)
        if (!Wired(*action)) unwired << where + " (" + action->objectName() + ")";
    EXPECT_TRUE(unwired.isEmpty()) << unwired.join('\n').toStdString();

    // One command, one entry: no menu lists a command twice, whether by one
    // action added twice or by two actions with the same caption.
    QStringList twice;
    std::function<void(QMenu&, const QString&)> once = [&](QMenu& menu, const QString& path) {
        std::set<QString> captions;
        std::set<QAction*> actions;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator()) continue;
            const QString caption = a->text().remove('&');
            // Entries without a caption yet (unnamed tools) stand apart.
            if ((!caption.isEmpty() && !captions.insert(caption).second) ||
                !actions.insert(a).second)
                twice << path + " > " + caption;
            if (a->menu() != nullptr) once(*a->menu(), path + " > " + caption);
        }
    };
    for (QAction* top : m.menuBar()->actions())
        if (top->menu() != nullptr) once(*top->menu(), top->text().remove('&'));
    once(*m.EditorPopup(), QStringLiteral("pop-up"));
    EXPECT_TRUE(twice.isEmpty()) << "listed twice:\n" << twice.join('\n').toStdString();

    // Submenus with nothing in them are not offered.
    std::function<void(QMenu&)> menus = [&](QMenu& menu) {
        for (QAction* a : menu.actions()) {
            if (a->menu() == nullptr) continue;
            EXPECT_TRUE(!a->menu()->actions().isEmpty() || !a->isEnabled())
                << a->text().toStdString() << " is an empty menu";
            menus(*a->menu());
        }
    };
    for (QAction* top : m.menuBar()->actions())
        if (top->menu() != nullptr) menus(*top->menu());

    // With no page open, nothing that works on a page is offered: off or
    // hidden wherever it shows, the pop-up's items included.
    m.EditorPopupOpening(m.mapToGlobal(QPoint(50, 50)));
    m.RunIdle();
    const std::set<QString> needsAPage = {"Save1",
                                          "SaveAs1",
                                          "SaveAll1",
                                          "Close1",
                                          "CloseAll1",
                                          "ActionFilePrint",
                                          "ActionEditUndo",
                                          "ActionEditCut",
                                          "ActionEditCopy",
                                          "ActionEditPaste",
                                          "ActionEditSelectAll",
                                          "ActionEditFind",
                                          "ActionEditReplace",
                                          "ActionEditFindNext",
                                          "ActionEditMatchBrace",
                                          "ActionEditMatchBraceExt",
                                          "ActionEditGotoLine",
                                          "ActionEditformatSelection",
                                          "ActionEditNextWindow",
                                          "ActionEditPrevWindow",
                                          "ActionTabIndent",
                                          "ActionUnindentTab",
                                          "ActionCompile",
                                          "Makefileproject1",
                                          "ActionDbgEnable",
                                          "ActionDbgDisable",
                                          "ActionDbgRun",
                                          "ActionDbgStep",
                                          "ActionViewList",
                                          "ActionViewMap",
                                          "ActionViewCallTree",
                                          "ActionViewStatistics",
                                          "ActionProjectOpenAll",
                                          "ActionProjectClose",
                                          "ActionProjectFindText",
                                          "PopupCut",
                                          "PopupCopy",
                                          "PopupPaste",
                                          "PopupFindNext",
                                          "PopupFindInProject",
                                          "PopupHelpOn",
                                          "PopupOpenInclude",
                                          "PopupMatchBrace",
                                          "PopupClose",
                                          "PopupCompile"};
    QStringList offeredWithoutPage;
    for (const auto& [where, action] : offered)
        if (needsAPage.contains(action->objectName()) && action->isEnabled() && action->isVisible())
            offeredWithoutPage << where + " (" + action->objectName() + ")";
    EXPECT_TRUE(offeredWithoutPage.isEmpty()) << offeredWithoutPage.join('\n').toStdString();

    // A page makes them act.
    ASSERT_GE(m.Model().doopenfile(File("a.c", "int a;\r\n"), 'T'), 0);
    m.RunIdle();
    for (const char* name : {"Save1", "Close1", "ActionFilePrint", "ActionEditFind"})
        EXPECT_TRUE(m.ActionNamed(name)->isEnabled()) << name;
}

// Docked toolbars stand in rows by their top, left to right, each at its
// left when it stood clear of the one before; a floating one floats at its
// rectangle, brought onto the screen, as the main window's own floating
// toolbar; all are saved as they stand and come back so after a restart.
TEST_F(QelMenus, ToolbarsTakeTheirPlacesFromQelIni) {
    {
        platform::TIniFile first(ini);
        editor::WriteDefaultToolbarPlaces(first);
        first.WriteInteger("Toolbar Position", "View top", 40);
        first.WriteInteger("Toolbar Position", "Help left", 700);
        first.WriteBool("Toolbar Position", "Edit docked", false);
        first.WriteInteger("Toolbar Position", "Edit left", 300);
        first.WriteInteger("Toolbar Position", "Edit top", 200);
        first.WriteBool("Toolbar Position", "Project docked", false);
        first.WriteInteger("Toolbar Position", "Project left", 5000);
        first.WriteInteger("Toolbar Position", "Project top", -3000);
        // Saved on a larger monitor.
        first.WriteInteger("Toolbar Position", "Project width", 3840);
        first.WriteInteger("Toolbar Position", "Project height", 2160);
    }
    shell::Tfqelmain* m = &Start();
    const QRect screen = m->screen()->availableGeometry();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "from the places written" : "after a restart");
        auto* file = m->findChild<QToolBar*>("General");
        auto* view = m->findChild<QToolBar*>("View");
        auto* help = m->findChild<QToolBar*>("Help");
        auto* edit = m->findChild<QToolBar*>("Edit");
        auto* project = m->findChild<QToolBar*>("Project");
        ASSERT_TRUE(file && view && help && edit && project);
        EXPECT_FALSE(file->isFloating());
        EXPECT_GT(view->y(), file->y()) << "a row of its own";
        EXPECT_EQ(help->y(), file->y());
        EXPECT_EQ(help->x(), 700) << "where it stood in its row";
        for (QToolBar* floating : {edit, project}) {
            EXPECT_TRUE(floating->isFloating()) << floating->objectName().toStdString();
            EXPECT_TRUE(floating->isVisible());
            // The main window's own: it keeps its area, to dock again into.
            EXPECT_EQ(m->toolBarArea(floating), Qt::TopToolBarArea);
            EXPECT_TRUE(screen.contains(floating->frameGeometry()))
                << floating->objectName().toStdString();
        }
        EXPECT_EQ(edit->pos(), QPoint(300, 200));
        m->close();
        Settle();
        const platform::TIniFile saved(ini);
        EXPECT_EQ(saved.ReadString("Toolbar Position", "Edit docked", ""), "0");
        EXPECT_EQ(saved.ReadInteger("Toolbar Position", "Edit left", 0), 300);
        EXPECT_EQ(saved.ReadString("Toolbar Position", "File docked", ""), "1");
        EXPECT_EQ(saved.ReadInteger("Toolbar Position", "Help left", 0), 700);
        EXPECT_LT(saved.ReadInteger("Toolbar Position", "File top", -1),
                  saved.ReadInteger("Toolbar Position", "View top", -1));
        if (run == 0) m = &Start();
    }
}

// Places past the window system's 16-bit coordinates read as unset: a row
// with lefts at both ends of an int once overflowed adding them up.
TEST_F(QelMenus, ToolbarPlacesPastTheWindowSystemsStandAsUnset) {
    {
        platform::TIniFile first(ini);
        editor::WriteDefaultToolbarPlaces(first);
        first.WriteString("Toolbar Position", "View top", "2");
        first.WriteString("Toolbar Position", "View left", "-2147483648");
        first.WriteString("Toolbar Position", "Help top", "2");
        first.WriteString("Toolbar Position", "Help left", "2147483647");
        first.WriteString("Toolbar Position", "Help width", "2147483647");
        first.WriteBool("Toolbar Position", "Edit docked", false);
        first.WriteString("Toolbar Position", "Edit left", "4294967296");
        first.WriteString("Toolbar Position", "Edit top", "-40000");
        first.WriteString("Toolbar Position", "Edit width", "-5");
    }
    shell::Tfqelmain& m = Start();
    const QRect screen = m.screen()->availableGeometry();
    auto* file = m.findChild<QToolBar*>("General");
    auto* view = m.findChild<QToolBar*>("View");
    auto* help = m.findChild<QToolBar*>("Help");
    auto* edit = m.findChild<QToolBar*>("Edit");
    ASSERT_TRUE(file && view && help && edit);
    EXPECT_EQ(view->y(), file->y()) << "top 2: the first row";
    EXPECT_EQ(help->y(), file->y());
    EXPECT_LE(help->geometry().right(), m.width()) << "within the window";
    EXPECT_TRUE(edit->isFloating());
    EXPECT_TRUE(screen.contains(edit->frameGeometry()));
    SavePicture(m, "qelmain-toolbar-places-out-of-range.png");
}

// Toolbars that stand clear of their left neighbours and a floating Project
// Tree and Output window are where they were left after each of three
// restarts, every toolbar at least its own width; a tool window saved off the
// screen comes back onto it.
TEST_F(QelMenus, ToolbarsAndToolWindowsKeepTheirPlacesOverRestarts) {
    // The first row packed from the left, as the toolbars' own widths have
    // it, save Edit and Help, which each stand 20 pixels clear; two toolbars
    // fewer, so that it fits the offscreen screen.
    {
        platform::TIniFile seed(ini);
        seed.WriteBool("Toolbar", "Project", false);
        seed.WriteBool("Toolbar", "Compiler-Select", false);
    }
    shell::Tfqelmain* m = &Start();
    std::vector<std::pair<std::string, int>> row;  // name, own width
    {
        std::vector<QToolBar*> bars;
        for (QToolBar* bar : m->findChildren<QToolBar*>())
            if (bar->isVisible() && !bar->isFloating() &&
                bar->y() == m->findChild<QToolBar*>("General")->y())
                bars.push_back(bar);
        std::sort(bars.begin(), bars.end(),
                  [](QToolBar* a, QToolBar* b) { return a->x() < b->x(); });
        for (QToolBar* bar : bars) {
            const QString name = bar->objectName();
            row.emplace_back(name == "General"                 ? "File"
                             : name == "ToolBarCompilerSelect" ? "Compiler-Select"
                                                               : name.toStdString(),
                             bar->sizeHint().expandedTo(bar->minimumSizeHint()).width());
        }
    }
    m->close();
    Settle();
    int editLeft = -1, helpLeft = -1;
    // The floating tool windows: their sections and places.
    const std::pair<const char*, QRect> floating[] = {{"fqelnavigate", QRect(300, 200, 300, 300)},
                                                      {"OutputForm", QRect(20, 420, 260, 120)}};
    {
        platform::TIniFile seed(ini);
        int x = 0;
        for (const auto& [name, width] : row) {
            if (name == "Edit" || name == "Help") x += 20;
            if (name == "Edit") editLeft = x;
            if (name == "Help") helpLeft = x;
            seed.WriteInteger("Toolbar Position", name + " left", x);
            x += width;
        }
        ASSERT_GT(editLeft, 0) << "Edit is in the first row";
        ASSERT_GT(helpLeft, editLeft) << "Help follows Edit in the first row";
        ASSERT_LT(x, m->width()) << "the row fits the window";
        for (const auto& [section, place] : floating) {
            seed.WriteBool(section, "Docked", false);
            seed.WriteInteger(section, "Dock Host", 0);
            seed.WriteInteger(section, "Left", place.x());
            seed.WriteInteger(section, "Top", place.y());
            seed.WriteInteger(section, "Width", place.width());
            seed.WriteInteger(section, "Height", place.height());
            seed.WriteBool(section, "Visible", true);
        }
    }
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("start " + std::to_string(run));
        m = &Start();
        auto* edit = m->findChild<QToolBar*>("Edit");
        auto* help = m->findChild<QToolBar*>("Help");
        ASSERT_TRUE(edit && help);
        EXPECT_EQ(edit->x(), editLeft);
        EXPECT_EQ(help->x(), helpLeft);
        for (QToolBar* bar : m->findChildren<QToolBar*>()) {
            if (!bar->isVisible() || bar->isFloating()) continue;
            const std::string name = bar->objectName().toStdString();
            EXPECT_GE(bar->width(), bar->sizeHint().width()) << name << " is squeezed";
            for (QWidget* child : bar->findChildren<QWidget*>("qt_toolbar_ext_button"))
                EXPECT_FALSE(child->isVisible()) << name << " shows its extension button";
        }
        for (const auto& [section, place] : floating) {
            auto* window = m->findChild<QDockWidget*>(section);
            ASSERT_NE(window, nullptr) << section;
            EXPECT_TRUE(window->isFloating()) << section;
            EXPECT_TRUE(window->isVisible()) << section;
            EXPECT_EQ(window->geometry(), place) << section;
        }
        auto* tree = m->findChild<QDockWidget*>("fqelnavigate");
        auto* files = tree->findChild<QTreeWidget*>("TreeView1");
        ASSERT_NE(files, nullptr);
        EXPECT_GT(files->topLevelItemCount(), 0) << "shown again, the tree shows the project";
        EXPECT_TRUE(m->ActionNamed("projecttree")->isChecked());
        SavePicture(*m, "qel_toolbars_clear.png");
        m->close();
        Settle();
        // The floating windows go with the main window: one left showing
        // would keep qel running.
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString() << " still shows";
        const platform::TIniFile saved(ini);
        EXPECT_EQ(saved.ReadInteger("Toolbar Position", "Edit left", 0), editLeft);
        EXPECT_EQ(saved.ReadInteger("Toolbar Position", "Help left", 0), helpLeft);
        for (const auto& [section, place] : floating) {
            EXPECT_EQ(saved.ReadString(section, "Docked", ""), "0") << section;
            EXPECT_EQ(saved.ReadInteger(section, "Left", 0), place.x()) << section;
            EXPECT_EQ(saved.ReadInteger(section, "Top", 0), place.y()) << section;
        }
    }

    // Saved where no screen is, and larger than any: it floats on the
    // screen, whole.
    {
        platform::TIniFile seed(ini);
        seed.WriteInteger("fqelnavigate", "Left", 5000);
        seed.WriteInteger("fqelnavigate", "Top", -3000);
        seed.WriteInteger("fqelnavigate", "Width", 32767);
        seed.WriteInteger("fqelnavigate", "Height", 32767);
    }
    m = &Start();
    auto* tree = m->findChild<QDockWidget*>("fqelnavigate");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isFloating());
    EXPECT_TRUE(m->screen()->availableGeometry().contains(tree->frameGeometry()))
        << tree->frameGeometry().x() << "," << tree->frameGeometry().y();
}

// A toolbar docked on a side of the window comes back on that side after a
// restart; made shorter (or narrower) than a toolbar can stand alone, the
// window keeps its length, so that no button hides behind the extension
// button. Two toolbars in one column the window's height cannot hold go on
// in two columns.
TEST_F(QelMenus, ToolbarsDockedOnEachSideStayThereWithAllTheirButtons) {
    const auto place = [&](int width, int height) {
        platform::TIniFile seed(ini);
        seed.WriteInteger("qelform", "size", 0);
        seed.WriteInteger("qelform", "width", width);
        seed.WriteInteger("qelform", "height", height);
    };
    const auto whole = [](QToolBar* bar) {
        for (QWidget* button : bar->findChildren<QWidget*>("qt_toolbar_ext_button"))
            if (button->isVisible()) return false;
        return true;
    };
    const struct {
        const char* side;
        Qt::ToolBarArea area;
        Qt::Orientation upright;
    } sides[] = {
        {"left", Qt::LeftToolBarArea, Qt::Vertical},
        {"right", Qt::RightToolBarArea, Qt::Vertical},
        {"bottom", Qt::BottomToolBarArea, Qt::Horizontal},
        {"top", Qt::TopToolBarArea, Qt::Horizontal},
    };
    for (const auto& c : sides) {
        SCOPED_TRACE(c.side);
        place(700, 500);
        shell::Tfqelmain* m = &Start();
        // Docked there as a drag docks it.
        m->addToolBar(c.area, m->findChild<QToolBar*>("Edit"));
        Settle();
        m->close();
        Settle();
        EXPECT_EQ(platform::TIniFile(ini).ReadString("Toolbar Position", "Edit side", ""), c.side);
        place(700, 500);
        m = &Start();
        auto* edit = m->findChild<QToolBar*>("Edit");
        EXPECT_EQ(m->toolBarArea(edit), c.area);
        EXPECT_EQ(edit->orientation(), c.upright);
        const QSize own = edit->sizeHint();
        // Shorter, or narrower, than the toolbar.
        if (c.upright == Qt::Vertical)
            m->resize(m->width(), own.height() / 2);
        else
            m->resize(own.width() / 2, m->height());
        Settle();
        Settle();
        EXPECT_TRUE(whole(edit)) << "the window is " << m->width() << "x" << m->height()
                                 << ", Edit " << edit->width() << "x" << edit->height();
        EXPECT_GE(c.upright == Qt::Vertical ? edit->height() : edit->width(),
                  c.upright == Qt::Vertical ? own.height() : own.width());
        SavePicture(*m, (std::string("qel_toolbar_") + c.side + "_short.png").c_str());
    }

    // Two lines on the bottom and on the right keep their order.
    for (const Qt::ToolBarArea area : {Qt::BottomToolBarArea, Qt::RightToolBarArea}) {
        SCOPED_TRACE(area == Qt::BottomToolBarArea ? "two rows on the bottom"
                                                   : "two columns on the right");
        place(700, 500);
        shell::Tfqelmain* m = &Start();
        const auto across = [area](QToolBar* bar) {
            return area == Qt::BottomToolBarArea ? bar->y() : bar->x();
        };
        m->addToolBar(area, m->findChild<QToolBar*>("Edit"));
        m->addToolBarBreak(area);
        m->addToolBar(area, m->findChild<QToolBar*>("View"));
        Settle();
        const bool editFirst =
            across(m->findChild<QToolBar*>("Edit")) < across(m->findChild<QToolBar*>("View"));
        m->close();
        Settle();
        m = &Start();
        auto* edit = m->findChild<QToolBar*>("Edit");
        auto* view = m->findChild<QToolBar*>("View");
        EXPECT_EQ(m->toolBarArea(edit), area);
        EXPECT_EQ(m->toolBarArea(view), area);
        EXPECT_NE(across(edit), across(view)) << "two lines";
        EXPECT_EQ(across(edit) < across(view), editFirst);
    }

    // Edit and View in one column on the left, in a window whose height
    // holds each but not both.
    place(700, 500);
    shell::Tfqelmain* m = &Start();
    auto* edit = m->findChild<QToolBar*>("Edit");
    auto* view = m->findChild<QToolBar*>("View");
    m->addToolBar(Qt::LeftToolBarArea, edit);
    m->addToolBar(Qt::LeftToolBarArea, view);
    Settle();
    ASSERT_EQ(edit->x(), view->x()) << "one column";
    const int both = edit->sizeHint().height() + view->sizeHint().height();
    m->close();
    Settle();
    place(700, both);
    m = &Start();
    edit = m->findChild<QToolBar*>("Edit");
    view = m->findChild<QToolBar*>("View");
    EXPECT_EQ(m->toolBarArea(edit), Qt::LeftToolBarArea);
    EXPECT_EQ(m->toolBarArea(view), Qt::LeftToolBarArea);
    EXPECT_NE(edit->x(), view->x()) << "the column went on in another";
    EXPECT_TRUE(whole(edit) && whole(view));
    SavePicture(*m, "qel_toolbar_columns.png");
}

// [Shortcuts] keeps the key names qel.ini has always held.
TEST(ShortcutNames, MapToKeysAndBack) {
    const struct {
        const char* name;
        QKeySequence key;
    } cases[] = {
        {"Ctrl+S", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Shift+Ins", QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
        {"BkSp", QKeySequence(Qt::Key_Backspace)},
        {"Alt+BkSp", QKeySequence(Qt::ALT | Qt::Key_Backspace)},
        {"PgUp", QKeySequence(Qt::Key_PageUp)},
        {"Ctrl+PgDn", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {"Shift+Ctrl+F5", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)},
        {"F11", QKeySequence(Qt::Key_F11)},
        {"Ctrl+]", QKeySequence(Qt::CTRL | Qt::Key_BracketRight)},
        {"Ctrl+Alt+I", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I)},
        {"Del", QKeySequence(Qt::Key_Delete)},
        {"Ctrl+1", QKeySequence(Qt::CTRL | Qt::Key_1)},
        // The Meta key and keys the table does not name read back the same.
        {"Meta+S", QKeySequence(Qt::META | Qt::Key_S)},
        {"Shift+Ctrl+Alt+Meta+F4",
         QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::META | Qt::Key_F4)},
        {"Pause", QKeySequence(Qt::Key_Pause)},
        {"Ctrl+Print", QKeySequence(Qt::CTRL | Qt::Key_Print)},
        {"Alt+Menu", QKeySequence(Qt::ALT | Qt::Key_Menu)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(editor::KeyFromName(c.name), c.key) << c.name;
        EXPECT_EQ(editor::KeyName(c.key), c.name) << c.name;
    }
    // Unknown names load as no key; "ctrl+s" is read as written by others.
    for (const char* unknown : {"Hyper+Q", "F36", "Ctrl+", "Insert", "", "Meta", "Ctrl+Alt"})
        EXPECT_TRUE(editor::KeyFromName(unknown).isEmpty()) << unknown;
    EXPECT_EQ(editor::KeyFromName("Ctrl+s"), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(editor::KeyName(QKeySequence()), "");
}

// The toolbars come from the menus; what the Customize window sets, toolbars
// and keys, is there again after a restart, and Reset brings the first
// start's choice back.
TEST_F(QelMenus, CustomizeSetsToolbarsAndKeysThatSurviveARestart) {
    shell::Tfqelmain& m = Start();
    auto bar = [&](shell::Tfqelmain& w, const char* name) { return w.findChild<QToolBar*>(name); };
    auto button = [&](shell::Tfqelmain& w, const char* toolbar, const char* action) {
        QToolBar* b = bar(w, toolbar);
        EXPECT_NE(b, nullptr) << toolbar;
        for (QAction* a : b != nullptr ? b->actions() : QList<QAction*>{})
            if (a->objectName() == action) return a;
        ADD_FAILURE() << toolbar << " has no " << action;
        return static_cast<QAction*>(nullptr);
    };
    // First start: the table's choice, the places written.
    ASSERT_NE(bar(m, "General"), nullptr);
    EXPECT_TRUE(bar(m, "General")->isVisibleTo(&m));
    EXPECT_TRUE(button(m, "General", "Save1")->isVisible());
    EXPECT_FALSE(button(m, "General", "SaveAs1")->isVisible());
    EXPECT_TRUE(bar(m, "Project")->isVisibleTo(&m));
    EXPECT_FALSE(bar(m, "Tools")->isVisibleTo(&m)) << "nothing on it shows";
    EXPECT_TRUE(bar(m, "ToolBarCompilerSelect")->isVisibleTo(&m));
    EXPECT_EQ(platform::TIniFile(ini).ReadString("Toolbar Position", "File left", ""), "11");
    // A button runs its command.
    int runs = 0;
    QObject::connect(m.ActionNamed("New1"), &QAction::triggered, [&] { ++runs; });
    ui.CancelFile();
    button(m, "General", "New1")->trigger();
    EXPECT_EQ(runs, 1);

    shelltest::OnModal<editor::Tfqeltools>([&](editor::Tfqeltools& w) {
        auto* toolbars = w.findChild<QListWidget*>("lstToolbars");
        auto* commands = w.findChild<QListWidget*>("lstCommands");
        ASSERT_EQ(toolbars->count(), 9);
        toolbars->findItems("Project", Qt::MatchExactly).at(0)->setCheckState(Qt::Unchecked);
        toolbars->setCurrentItem(toolbars->findItems("General", Qt::MatchExactly).at(0));
        commands->findItems("Save As...", Qt::MatchExactly).at(0)->setCheckState(Qt::Checked);
        commands->findItems("Print...", Qt::MatchExactly).at(0)->setCheckState(Qt::Unchecked);
        commands->setCurrentItem(commands->findItems("Save", Qt::MatchExactly).at(0));
        SavePicture(w, "customize.png");

        auto* pages = w.findChild<QTabWidget*>("pages");
        pages->setCurrentIndex(1);
        auto* category = w.findChild<QComboBox*>("cmbCategory");
        auto* keyCommands = w.findChild<QListWidget*>("lstKeyCommands");
        auto* keys = w.findChild<QListWidget*>("lstKeys");
        auto* hotKey = w.findChild<QKeySequenceEdit*>("edtHotKey");
        auto* assign = w.findChild<QPushButton*>("btnAssign");
        auto* remove = w.findChild<QPushButton*>("btnRemove");
        EXPECT_FALSE(w.findChild<QPushButton*>("btnResetAll")->isEnabled());
        category->setCurrentIndex(category->findText("File"));
        EXPECT_TRUE(keyCommands->findItems("1: ", Qt::MatchStartsWith).isEmpty());
        keyCommands->setCurrentItem(keyCommands->findItems("Save", Qt::MatchExactly).at(0));
        ASSERT_EQ(keys->count(), 1);
        EXPECT_EQ(keys->item(0)->text(), "(none)");
        EXPECT_FALSE(assign->isEnabled());
        hotKey->setKeySequence(QKeySequence(Qt::Key_F2));
        ASSERT_TRUE(assign->isEnabled());
        assign->click();
        hotKey->setKeySequence(QKeySequence(Qt::SHIFT | Qt::Key_F2));
        assign->click();
        EXPECT_EQ(keys->count(), 2);
        // Keys beyond the table's names are kept as they are; one that
        // qel.ini could not give back is refused with a word why.
        for (const QKeySequence& key :
             {QKeySequence(Qt::META | Qt::Key_S), QKeySequence(Qt::Key_Pause)}) {
            hotKey->setKeySequence(key);
            assign->click();
        }
        // A wrong count stops here: the rows read next would not be there.
        ASSERT_EQ(keys->count(), 4);
        EXPECT_EQ(keys->item(2)->text(), "Meta+S");
        EXPECT_EQ(keys->item(3)->text(), "Pause");
        ui.ClearHistory();
        hotKey->setKeySequence(QKeySequence(Qt::KeypadModifier | Qt::Key_5));
        assign->click();
        EXPECT_EQ(keys->count(), 4) << "not taken";
        EXPECT_NE(ui.HistoryText().find("cannot be kept as a shortcut"), std::string::npos)
            << ui.HistoryText();
        SavePicture(w, "customize_keyboard.png");
        // Compile's only key removed: "(none)".
        category->setCurrentIndex(category->findText("Compile"));
        keyCommands->setCurrentItem(keyCommands->findItems("Compile", Qt::MatchExactly).at(0));
        ASSERT_EQ(keys->count(), 1);
        EXPECT_EQ(keys->item(0)->text(), "F9");
        keys->setCurrentRow(0);
        ASSERT_TRUE(remove->isEnabled());
        remove->click();
        EXPECT_EQ(keys->item(0)->text(), "(none)");
        w.findChild<QPushButton*>("OK")->click();
    });
    m.ActionNamed("Toolbar1")->trigger();
    Settle();
    EXPECT_FALSE(bar(m, "Project")->isVisibleTo(&m));
    EXPECT_TRUE(button(m, "General", "SaveAs1")->isVisible());
    EXPECT_FALSE(button(m, "General", "ActionFilePrint")->isVisible());
    const QList<QKeySequence> saveKeys = {
        QKeySequence(Qt::Key_F2), QKeySequence(Qt::SHIFT | Qt::Key_F2),
        QKeySequence(Qt::META | Qt::Key_S), QKeySequence(Qt::Key_Pause)};
    EXPECT_EQ(m.ActionNamed("Save1")->shortcuts(), saveKeys);
    EXPECT_TRUE(m.ActionNamed("ActionCompile")->shortcut().isEmpty());
    {
        const platform::TIniFile saved(ini);
        EXPECT_EQ(saved.ReadString("Toolbar", "File Save As...", ""), "1");
        EXPECT_EQ(saved.ReadString("Toolbar", "Project", ""), "0");
        EXPECT_EQ(saved.ReadString("Shortcuts", "File Save", ""), "F2\\tShift+F2\\tMeta+S\\tPause");
        EXPECT_EQ(saved.ReadString("Shortcuts", "Compile Compile", "?"), "");
    }

    // A restart: the same toolbars and keys; a value written by hand with
    // an unknown name loads that key as none.
    m.close();
    Settle();
    {
        platform::TIniFile edit(ini);
        edit.WriteString("Shortcuts", "Edit Undo", "Ctrl+Z\\tHyper+Q\\tAlt+BkSp");
    }
    shell::Tfqelmain& again = Start();
    EXPECT_FALSE(bar(again, "Project")->isVisibleTo(&again));
    EXPECT_TRUE(bar(again, "General")->isVisibleTo(&again));
    EXPECT_TRUE(button(again, "General", "SaveAs1")->isVisible());
    EXPECT_FALSE(button(again, "General", "ActionFilePrint")->isVisible());
    EXPECT_EQ(again.ActionNamed("Save1")->shortcuts(), saveKeys);
    EXPECT_TRUE(again.ActionNamed("ActionCompile")->shortcut().isEmpty());
    EXPECT_EQ(again.ActionNamed("ActionEditUndo")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(),
                                   QKeySequence(Qt::ALT | Qt::Key_Backspace)}));
    SavePicture(again, "qel_toolbars.png");

    // Reset: the first start's choice.
    shelltest::OnModal<editor::Tfqeltools>([&](editor::Tfqeltools& w) {
        w.findChild<QPushButton*>("btnReset")->click();
        auto* toolbars = w.findChild<QListWidget*>("lstToolbars");
        EXPECT_EQ(toolbars->findItems("Project", Qt::MatchExactly).at(0)->checkState(),
                  Qt::Checked);
        w.findChild<QPushButton*>("OK")->click();
    });
    again.ActionNamed("Toolbar1")->trigger();
    Settle();
    EXPECT_TRUE(bar(again, "Project")->isVisibleTo(&again));
    EXPECT_FALSE(button(again, "General", "SaveAs1")->isVisible());
    EXPECT_TRUE(button(again, "General", "ActionFilePrint")->isVisible());
}

}  // namespace

namespace {

// A settings file the user may not write: Customize's OK says so naming the
// file and stays open with its choices; the page typed into stays whole and
// the file as it was. A first start on such a file places the toolbars all
// the same.
TEST_F(QelMenus, CustomizeOnAReadOnlySettingsFileStaysOpenAndKeepsThePage) {
    shell::Tfqelmain& m = Start();
    ASSERT_GE(m.Model().doopenfile(File("a.c", "int a;\r\n"), 'T'), 0);
    m.Pages().Editor(0).InsertText("typed ");
    fs::permissions(ini, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string before = qeltest::ReadText(ini);
    ui.ClearHistory();
    bool stayed = false;
    shelltest::OnModal<editor::Tfqeltools>([&](editor::Tfqeltools& w) {
        auto* toolbars = w.findChild<QListWidget*>("lstToolbars");
        toolbars->findItems("Project", Qt::MatchExactly).at(0)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(w.findChild<QPushButton*>("OK"), Qt::LeftButton);
        stayed = w.isVisible();
        EXPECT_EQ(toolbars->findItems("Project", Qt::MatchExactly).at(0)->checkState(),
                  Qt::Unchecked)
            << "the choice is kept";
        SavePicture(w, "customize_refused.png");
        w.reject();
    });
    m.ActionNamed("Toolbar1")->trigger();
    Settle();
    EXPECT_TRUE(stayed) << "the window closed on a write that failed";
    ASSERT_EQ(ui.History().size(), 1u) << ui.HistoryText();
    EXPECT_EQ(ui.History()[0].text.rfind("Unable to write to " + ini.string(), 0), 0u)
        << ui.HistoryText();
    EXPECT_EQ(qeltest::ReadText(ini), before);
    ASSERT_EQ(m.Pages().PageCount(), 1);
    EXPECT_EQ(m.Pages().Editor(0).Text(), "typed int a;\r\n");
    EXPECT_TRUE(m.Pages().Editor(0).Modified());
    EXPECT_TRUE(m.isVisible());

    // A first start on a read-only file that holds no toolbar places.
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::add);
    app.reset();
    ini = dir / "first.ini";
    WriteText(ini, "[editoptions]\r\nrecall=0\r\n");
    fs::permissions(ini, fs::perms::owner_write, fs::perm_options::remove);
    ui.ClearHistory();
    shell::Tfqelmain& first = Start();
    EXPECT_TRUE(first.findChild<QToolBar*>("General")->isVisibleTo(&first));
    EXPECT_EQ(qeltest::ReadText(ini), "[editoptions]\r\nrecall=0\r\n");
    EXPECT_EQ(ui.HistoryText(), "") << "the places of a first start need no write";
}

}  // namespace
