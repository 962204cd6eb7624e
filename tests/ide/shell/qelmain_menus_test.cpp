// The main window's smaller menus offscreen: the Reopen items over a
// restart, the pages' pop-up and the tool-bar area's pop-up.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "ide/editor/qelnotebook.h"
#include "ide/editor/sourceeditor.h"
#include "ide/editor/sourceeditorview.h"
#include "ide/shell/qelapp.h"
#include "ide/shell/qelmain.h"
#include "ide/shell/qelstart.h"
#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/shelltest.h"

namespace {

using qeltest::WriteText;
namespace fs = std::filesystem;

int argc = 1;
char appName[] = "shell_menus_test";
char* argv[] = {appName, nullptr};

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void SavePicture(QWidget& w, const char* name) {
    QDir().mkpath(QEL_TEST_SCREENSHOTS);
    EXPECT_TRUE(w.grab().save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
}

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
            app->Main().close();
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

}  // namespace
