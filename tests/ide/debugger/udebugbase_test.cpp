/*
 * Tests debug dock windows built on TDebugDockForm against a real docking library. TIde builds a
 * main window, a Debug dock form whose tab widget is registered as the custom dock site of tag
 * kDebugPagesTag, and three TTestWindow instances docked through a fake session. Each test changes
 * the docking model (dock, float, hide, shut panels), lets queued events run through Settle, then
 * checks visibility, the active page and the refresh count each TTestWindow keeps. The session's
 * halted and loaded flags decide whether a window that is shown reads the target. Saving and
 * reloading the layout through an ini file must put windows back on the pages.
 */
#include "ide/debugger/udebugbase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "ide/shell/dockhosts.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/mydocktree.h"
#include "platform/inifile.h"
#include "tests/support/tempdir.h"

using namespace debugger;
using shell::TDockingLibModel;

namespace {

// Kept at namespace scope because QApplication holds on to argc and argv for as long as it lives,
// and each fixture builds a new one from them.
int argc = 1;
char appName[] = "debugger_ui_test";
char* argv[] = {appName, nullptr};

// Fake session whose two flags the tests set directly; TIde passes it to every window's
// CreateDocked, so a change made between showing and event delivery is what the window sees when
// its queued refresh runs.
struct TSession : IDebugSession {
    bool halted = false;
    bool loaded = false;
    bool IsHalted() const override { return halted; }
    bool DriverLoaded() const override { return loaded; }
};

// A debug window with nested controls that counts its refreshes.
class TTestWindow : public TDebugDockForm {
 public:
    // Builds a tree several levels deep (contents, frame, group box, line edit and button, plus a
    // 4x4 table) so the Stopped test can check that each level is disabled itself, not only
    // through a parent.
    TTestWindow(QWidget* parent, const char* name, const char* caption)
        : TDebugDockForm(parent, name, caption) {
        auto* contents = new QWidget;
        auto* layout = new QVBoxLayout(contents);
        panel = new QFrame;
        panel->setFrameShape(QFrame::StyledPanel);
        auto* panelLayout = new QVBoxLayout(panel);
        group = new QGroupBox("Address");
        auto* groupLayout = new QHBoxLayout(group);
        edit = new QLineEdit("0x20");
        apply = new QPushButton("Apply");
        groupLayout->addWidget(edit);
        groupLayout->addWidget(apply);
        panelLayout->addWidget(group);
        grid = new QTableWidget(4, 4);
        // Each cell holds its index r*16+c in two hex digits; row 1, column 2 shows "12".
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                grid->setItem(r, c, new QTableWidgetItem(QString::asprintf("%02X", r * 16 + c)));
        grid->horizontalHeader()->setDefaultSectionSize(34);
        layout->addWidget(panel);
        layout->addWidget(grid);
        setWidget(contents);
        // Counts only clicks that reach the button, which proves a disabled button ignored a
        // click.
        connect(apply, &QPushButton::clicked, [this] { ++clicks; });
    }
    // Counts reads of the target instead of reading one, so tests can check exactly when and how
    // often a refresh runs.
    void RefreshData() override { ++refreshes; }

    int refreshes = 0;
    int clicks = 0;
    QFrame* panel;
    QGroupBox* group;
    QLineEdit* edit;
    QPushButton* apply;
    QTableWidget* grid;
};

// The main window with its docking library, a stand-in Debug window whose
// page control is its own dock site of tag 500, and three debug windows.
struct TIde {
    // Resets the shell's host counters first so every TIde, including the one a test builds to
    // replace the first, starts from the same numbering.
    TIde() {
        shell::ResetHostCounters();
        main = std::make_unique<QMainWindow>();
        main->setCentralWidget(new QLabel("editor pages"));
        main->setGeometry(0, 0, 760, 560);
        main->show();
        lib = std::make_unique<shell::TDockingLib>(*main);
        debug = std::make_unique<shell::TDockForm>(main.get(), "fqeldebug", "Debug");
        tabs = new QTabWidget;
        debug->setWidget(tabs);
        // The Debug form is docked before the custom site is made on it; StandardDocking and
        // StandardSite then steer docking of the debug windows to that site, and
        // SetCustomSiteWidget makes the tab widget the site's widget, so windows docked there
        // become tabs.
        debug->CreateDocked(*lib);
        pages = &Model().NewCustomSite(*debug, kDebugPagesTag);
        debug->StandardDocking = true;
        debug->StandardSite = pages;
        lib->SetCustomSiteWidget(*pages, tabs);
        const char* names[][2] = {{"TDebugFormRAM", "RAM"},
                                  {"TDebugFormWatches", "Watches"},
                                  {"TDebugFormStack", "Stack"}};
        for (const auto& [name, caption] : names) {
            // Each window gets the shared session, the Debug form and the library; all start
            // floating and hidden until a test docks or shows them.
            windows.push_back(std::make_unique<TTestWindow>(main.get(), name, caption));
            windows.back()->CreateDocked(session, *debug, *lib);
        }
        // Settles once so construction's queued events do not leak into the first check of a test.
        Settle();
    }
    ~TIde() {
        // The windows on the pages before the Debug window that holds them.
        windows.clear();
        debug.reset();
        // The library goes last among the explicit resets because the forms it docked are gone by
        // then; main is destroyed afterwards by member destruction, outliving them all.
        lib.reset();
    }
    TDockingLibModel& Model() { return lib->Model(); }
    TTestWindow& ram() { return *windows[0]; }
    TTestWindow& watches() { return *windows[1]; }
    TTestWindow& stack() { return *windows[2]; }
    // Several passes let events posted by handlers during an earlier pass run too; the geometry is
    // captured only once the layout has settled.
    void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        lib->CaptureGeometry();
    }
    // The Debug window in the right panel with every debug window on its pages.
    void DockAtHome() {
        Model().ManualDock(*debug, Model().RightPanel());
        lib->ShowDockForm(*debug);
        for (auto& w : windows) {
            // Cleared before docking onto the pages because a window on a page hosts no other
            // window, as the layout test checks after reloading.
            w->dockSite = false;
            Model().ManualDock(*w, *pages);
            Model().SetVisible(*w, true);
        }
        Settle();
    }
    // Returns -1 when the window is not a page; the const_cast is there only because
    // QTabWidget::indexOf takes a non-const widget.
    int TabOf(const TTestWindow& w) const { return tabs->indexOf(const_cast<TTestWindow*>(&w)); }

    std::unique_ptr<QMainWindow> main;
    std::unique_ptr<shell::TDockingLib> lib;
    std::unique_ptr<shell::TDockForm> debug;
    QTabWidget* tabs = nullptr;
    shell::TDockSiteModel* pages = nullptr;
    TSession session;
    std::vector<std::unique_ptr<TTestWindow>> windows;
};

class DebugWindows : public ::testing::Test {
 protected:
    // Declared first so the application exists before TIde creates widgets and is destroyed after
    // them, since members are destroyed in reverse order.
    QApplication app{argc, argv};
    std::unique_ptr<TIde> ide = std::make_unique<TIde>();
    // Temporary folder for the ini files the layout test writes and rereads.
    qeltest::TempDir dir;
};

TEST_F(DebugWindows, ShowingReadsTheTargetFromTheEventLoopOnlyWhileHaltedWithADriver) {
    struct Case {
        const char* what;
        bool haltedWhenShown;
        bool loadedWhenDelivered;
        bool haltedWhenDelivered;
        int refreshes;
    } cases[] = {
        {"halted throughout", true, true, true, 1},
        {"shown while running, halted before the event loop", false, true, true, 0},
        {"target ran on before the request arrived", true, true, false, 0},
        {"session ended before the request arrived", true, false, false, 0},
        {"driver unloaded, state not yet reset", true, false, true, 0},
    };
    TTestWindow& ram = ide->ram();
    TDockingLibModel& model = ide->Model();
    // Floated so the window is shown by the docking library itself rather than as a page of the
    // Debug window.
    model.ManualFloat(ram, {200, 120, 260, 200});
    for (const auto& c : cases) {
        // Each case starts hidden, with no refresh counted and a cleared session, so nothing from
        // the previous case carries over.
        model.SetVisible(ram, false);
        ide->Settle();
        ram.refreshes = 0;
        ide->session = {};
        ide->session.halted = c.haltedWhenShown;
        ide->session.loaded = true;
        // Showing only queues the refresh; the next check expects no read yet.
        ide->lib->ShowDockForm(ram);
        EXPECT_TRUE(ram.isVisible()) << c.what;
        EXPECT_EQ(ram.refreshes, 0) << c.what << ": the refresh waits for the event loop";
        // The session is changed before the queued refresh is delivered: case two shows that
        // halting after showing is not enough, and cases four and five that a driver unloaded at
        // delivery blocks the read even while halted.
        ide->session.loaded = c.loadedWhenDelivered;
        ide->session.halted = c.haltedWhenDelivered;
        QApplication::processEvents();
        EXPECT_EQ(ram.refreshes, c.refreshes) << c.what;
        // No refresh may stay queued after delivery, or the next case would count it.
        EXPECT_FALSE(ram.RefreshPending()) << c.what;
    }
}

TEST_F(DebugWindows, StoppedDisablesEveryNestedControlAndStartedEnablesThemAgain) {
    TTestWindow& ram = ide->ram();
    TDockingLibModel& model = ide->Model();
    model.ManualFloat(ram, {200, 120, 300, 240});
    model.SetVisible(ram, true);
    ide->Settle();
    // Includes the table's viewport and header, which the widget creates for itself, so disabling
    // must reach widgets the window never made.
    QWidget* nested[] = {ram.widget(),
                         ram.panel,
                         ram.group,
                         ram.edit,
                         ram.apply,
                         ram.grid,
                         ram.grid->viewport(),
                         ram.grid->horizontalHeader()};

    ram.Stopped();
    for (QWidget* w : nested) {
        EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className() << " still enabled";
        // WA_Disabled is set only on a widget disabled in its own right; isEnabled alone would
        // also be false when just a parent is disabled.
        EXPECT_TRUE(w->testAttribute(Qt::WA_Disabled))
            << w->metaObject()->className() << " is disabled only through its parent";
    }
    QTest::mouseClick(ram.apply, Qt::LeftButton);
    EXPECT_EQ(ram.clicks, 0) << "a stopped window's button answered a click";
    // The dock's title bar is outside the widget tree that Stopped disables.
    EXPECT_TRUE(ram.TitleBar()->isEnabled()) << "a stopped window can still be moved and closed";

    // A control a window switched off itself comes back with the others.
    ram.Stopped();
    // Stopped twice in a row must not leave anything disabled once Started runs; Started returns
    // true here.
    EXPECT_TRUE(ram.Started());
    for (QWidget* w : nested)
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className() << " left disabled";
    QTest::mouseClick(ram.apply, Qt::LeftButton);
    EXPECT_EQ(ram.clicks, 1);
    // Started re-enables even a control the window disabled itself, as the failure message on the
    // next check states.
    ram.apply->setEnabled(false);
    EXPECT_TRUE(ram.Started());
    EXPECT_TRUE(ram.apply->isEnabled()) << "Started leaves a control disabled";
}

TEST_F(DebugWindows, ShowInHostBringsTheDebugWindowItsPanelAndThePageForward) {
    ide->DockAtHome();
    TDockingLibModel& model = ide->Model();
    TTestWindow& ram = ide->ram();
    TTestWindow& watches = ide->watches();
    // Puts the target page behind another, hides it and shuts the whole right panel, so showing
    // must open three layers.
    model.SetActivePage(*ide->pages, &watches);
    model.SetVisible(ram, false);
    model.ShowPanel(model.RightPanel(), false);
    ide->Settle();
    ASSERT_EQ(model.RightPanel().width, 0);
    ASSERT_FALSE(ide->tabs->isVisible());
    ASSERT_FALSE(ram.IsShowing() && ide->tabs->currentWidget() == &ram);

    // Both flags set so the single refresh expected below can run.
    ide->session.halted = ide->session.loaded = true;
    ide->lib->ShowDockForm(ram);
    ide->Settle();
    EXPECT_GT(model.RightPanel().width, 0) << "the Debug window's panel stays shut";
    EXPECT_TRUE(ide->debug->isVisible());
    EXPECT_EQ(ide->tabs->currentWidget(), &ram);
    EXPECT_TRUE(ide->tabs->isTabVisible(ide->TabOf(ram)));
    EXPECT_TRUE(ram.isVisible());
    EXPECT_TRUE(ram.IsShowing());
    // Showing and becoming the active page both happen, yet the target is read once.
    EXPECT_EQ(ram.refreshes, 1) << "shown and made the active page: one read of the target";
    EXPECT_EQ(watches.refreshes, 0);

    // Away from the pages the docking library shows the window its own way.
    model.ManualFloat(ram, {100, 100, 200, 150});
    // Floated, the window is no longer on the pages, so ShowInHost declines and returns false.
    EXPECT_FALSE(ram.ShowInHost());
}

TEST_F(DebugWindows, ShowInHostShowsADebugWindowThatSitsInAClosedTabHost) {
    ide->DockAtHome();
    TDockingLibModel& model = ide->Model();
    auto output = std::make_unique<shell::TDockForm>(ide->main.get(), "OutputForm", "Output");
    output->setWidget(new QLabel("compiler messages"));
    output->CreateDocked(*ide->lib);
    // The Debug window and the Output window on one floating tab host, closed.
    model.ManualFloat(*ide->debug, {80, 60, 400, 300});
    model.ManualFloat(*output, {80, 60, 400, 300});
    model.SetVisible(*output, true);
    model.CMDockClient(*output, *ide->debug, {200, 150});
    ide->Settle();
    ASSERT_EQ(model.TabHosts().size(), 1u);
    shell::TTabDockHostModel& host = *model.TabHosts().front();
    // Output is made the host's active page so the test proves showing a debug window switches the
    // host back to the Debug page.
    model.SetActivePage(host.PageControl1(), output.get());
    model.CloseTabHost(host);
    ide->Settle();
    shell::TTabDockHost* window = ide->lib->TabHostWindow(host);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->isVisible());

    // Showing a window on the pages must reopen the closed host, choose the Debug page and then
    // the Stack tab.
    ide->lib->ShowDockForm(ide->stack());
    ide->Settle();
    EXPECT_TRUE(window->isVisible()) << "the Debug window's tab host stays closed";
    EXPECT_EQ(window->PageControl1()->currentWidget(), ide->debug.get());
    EXPECT_EQ(ide->tabs->currentWidget(), &ide->stack());
    EXPECT_TRUE(ide->stack().isVisible());
    // Destroyed before the fixture's TIde and its docking library.
    output.reset();
}

TEST_F(DebugWindows, ATabChosenOnTheDebugPagesIsShownAndReadAndStaysChosen) {
    ide->DockAtHome();
    TDockingLibModel& model = ide->Model();
    TTestWindow& watches = ide->watches();
    model.SetActivePage(*ide->pages, &ide->ram());
    ide->Settle();
    ide->session.halted = ide->session.loaded = true;

    QTabBar* bar = ide->tabs->tabBar();
    // Clicks the centre of the Watches tab, as a user choosing that page would.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(ide->TabOf(watches)).center());
    QApplication::processEvents();
    // The click must reach the layout model, not only the tab widget.
    EXPECT_EQ(ide->pages->ActivePage(), &watches) << "the layout does not know the chosen page";
    EXPECT_EQ(watches.refreshes, 1) << "the page made active did not read the target";
    // Any later change of the layout keeps the chosen page.
    model.SetVisible(ide->stack(), false);
    ide->Settle();
    EXPECT_EQ(ide->tabs->currentWidget(), &watches);
}

TEST_F(DebugWindows, IsShowingAsksTheDebugWindowOnItsPagesAndTheLibraryElsewhere) {
    ide->DockAtHome();
    TDockingLibModel& model = ide->Model();
    TTestWindow& ram = ide->ram();
    struct Case {
        const char* what;
        bool debugVisible, ramVisible, showing;
    } onPages[] = {
        {"both visible", true, true, true},
        {"Debug window hidden", false, true, false},
        {"window hidden", true, false, false},
    };
    // On the pages both the Debug window and the window itself must be visible for IsShowing to be
    // true.
    for (const auto& c : onPages) {
        model.SetVisible(*ide->debug, c.debugVisible);
        model.SetVisible(ram, c.ramVisible);
        EXPECT_EQ(ram.IsShowing(), c.showing) << c.what;
    }
    model.SetVisible(*ide->debug, true);
    // Docked in the bottom panel, visibility of the panel decides instead.
    model.ManualDock(ram, model.BottomPanel());
    model.SetVisible(ram, true);
    model.ShowPanel(model.BottomPanel(), false);
    EXPECT_FALSE(ram.IsShowing()) << "in a shut panel";
    model.ShowPanel(model.BottomPanel(), true);
    EXPECT_TRUE(ram.IsShowing()) << "in an open panel";
}

TEST_F(DebugWindows, OnPagesOnlyTheActivePageCountsAsShowingForTheSessionsRefresh) {
    ide->DockAtHome();
    TDockingLibModel& model = ide->Model();
    model.SetActivePage(*ide->pages, &ide->watches());
    // Only the active page counts for the session's refresh, though pages behind it count as
    // showing for the user.
    EXPECT_TRUE(ide->watches().ShowingForRefresh());
    EXPECT_TRUE(ide->ram().IsShowing()) << "a page behind is showing for the user";
    EXPECT_FALSE(ide->ram().ShowingForRefresh()) << "a page behind the active one refreshes";
    // Elsewhere showing is enough.
    model.ManualFloat(ide->ram(), {200, 120, 260, 200});
    model.SetVisible(ide->ram(), true);
    EXPECT_TRUE(ide->ram().ShowingForRefresh());
    model.SetVisible(ide->ram(), false);
    EXPECT_FALSE(ide->ram().ShowingForRefresh());
    // Outside the pages it hosts windows of its own.
    EXPECT_FALSE(ide->watches().OwnDockSite());
    ide->ram().dockSite = true;
    EXPECT_TRUE(ide->ram().OwnDockSite());
}

TEST_F(DebugWindows, AWindowSavedOnTheDebugPagesComesBackThereWithItsVisibility) {
    ide->DockAtHome();
    TDockingLibModel& model = ide->Model();
    // Stack stays on the pages but hidden and Watches floats, so the saved layout holds both a
    // hidden page and a window elsewhere.
    model.SetVisible(ide->stack(), false);
    model.ManualFloat(ide->watches(), {420, 80, 240, 180});
    ide->Settle();
    const auto iniPath = dir / "qel.ini";
    {
        platform::TIniFile ini(iniPath);
        for (auto& w : ide->windows) ide->lib->SaveDockForm(ini, *w, w->objectName().toStdString());
    }
    {
        platform::TIniFile ini(iniPath);
        // A window saved on the pages is stored as a custom host carrying the pages' tag, and
        // Stack's hidden state as Visible false.
        EXPECT_EQ(ini.ReadString("TDebugFormRAM", "Dock Host", ""), "custom");
        EXPECT_EQ(ini.ReadInteger("TDebugFormRAM", "Dock Host Tag", 0), kDebugPagesTag);
        EXPECT_EQ(ini.ReadBool("TDebugFormStack", "Visible", true), false);
    }

    // A fresh start: every window floats hidden until the layout is read.
    ide = std::make_unique<TIde>();
    {
        platform::TIniFile ini(iniPath);
        for (auto& w : ide->windows)
            EXPECT_TRUE(ide->lib->LoadDockForm(ini, *w, w->objectName().toStdString()))
                << w->objectName().toStdString();
    }
    // The Debug window is docked and shown only after the layout is read, as the windows wait on
    // it.
    ide->Model().ManualDock(*ide->debug, ide->Model().RightPanel());
    ide->lib->ShowDockForm(*ide->debug);
    ide->Settle();
    // Both windows saved on the pages return there as plain pages with tabs.
    for (TTestWindow* w : {&ide->ram(), &ide->stack()}) {
        EXPECT_TRUE(w->InDebugPages()) << w->objectName().toStdString();
        EXPECT_FALSE(w->dockSite) << "a window on a page hosts no other window";
        EXPECT_GE(ide->TabOf(*w), 0) << w->objectName().toStdString() << " has no tab";
    }
    EXPECT_TRUE(ide->tabs->isTabVisible(ide->TabOf(ide->ram())));
    // Stack's tab comes back hidden, as saved.
    EXPECT_FALSE(ide->tabs->isTabVisible(ide->TabOf(ide->stack())));
    EXPECT_TRUE(ide->ram().isVisible()) << "the Debug window shows the hidden page";
    EXPECT_TRUE(ide->watches().isFloating());

    // A custom host of another tag is not ours.
    platform::TIniFile other(dir / "other.ini");
    other.WriteString("W", "Dock Host", "custom");
    other.WriteInteger("W", "Dock Host Tag", 7);
    EXPECT_FALSE(ide->lib->LoadDockForm(other, ide->watches(), "W"));
    EXPECT_TRUE(ide->watches().isFloating());
}

TEST_F(DebugWindows, Picture) {
    ide->DockAtHome();
    TDockingLibModel& model = ide->Model();
    // The right panel is widened to 330 and opened so the pages are large enough to see in the
    // picture.
    model.SetPanelSize(model.RightPanel(), 330);
    model.ShowPanel(model.RightPanel(), true);
    model.SetActivePage(*ide->pages, &ide->ram());
    // A session runs: the windows on the pages are on; the Stack window,
    // floated, is shown stopped.
    for (auto& w : ide->windows) w->Started();
    model.ManualFloat(ide->stack(), {60, 200, 300, 240});
    model.SetVisible(ide->stack(), true);
    ide->stack().Stopped();
    ide->Settle();

    // The canvas is larger than the 760x560 main window at the origin, so floating windows beyond
    // it still fit.
    QImage shot(800, 600, QImage::Format_RGB32);
    shot.fill(QColor(40, 60, 90));
    {
        QPainter p(&shot);
        p.drawPixmap(ide->main->geometry().topLeft(), ide->main->grab());
        // Draws each other visible top-level window at its screen position over the main window,
        // leaving out rubber bands used while docking.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != ide->main.get() && w->isVisible() && w->isWindow() &&
                qobject_cast<QRubberBand*>(w) == nullptr)
                p.drawPixmap(w->geometry().topLeft(), w->grab());
    }
    const QString folder = QString(QEL_TEST_SCREENSHOTS);
    // Creates the screenshot folder if missing, since QImage::save fails on a missing folder.
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/udebugbase.png"));
}

}  // namespace
