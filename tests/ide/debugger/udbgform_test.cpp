// The Debug window over a session, offscreen, with the USB driver and its
// simulated ICD or the test's "Simulator" library: the panes and buttons of
// each state, the stop timer waiting out a download, and a close while a
// driver is bound.
#include "ide/debugger/udbgform.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRubberBand>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/udbgproxy.h"
#include "ide/debugger/udebugformbreaks.h"
#include "ide/debugger/udebugformdataee.h"
#include "ide/debugger/udebugformlog.h"
#include "ide/debugger/udebugformperipherals.h"
#include "ide/debugger/udebugformram.h"
#include "ide/debugger/udebugformrom.h"
#include "ide/debugger/udebugformstack.h"
#include "ide/debugger/udebugformwatches.h"
#include "ide/shell/dockinglib.h"
#include "ide/shell/mydocktree.h"
#include "platform/inifile.h"
#include "platform/pump/qelpump.h"
#include "platform/ui.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "tests/ide/debugger/debugwindowtest.h"
#include "tests/ide/debugger/sessionfakes.h"
#include "tests/ide/debugger/stackcod.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"

using namespace debugger;
using namespace sessiontest;
namespace ui = platform::ui;

namespace {

class DebugWindow : public TDebugWindowTest {
 protected:
    // The debugger type is written before the drivers are chosen and the fixture settles, so every
    // test here starts from it; DebugHost writes "Simulator" over it after this SetUp returns.
    void SetUp() override {
        TDebugWindowTest::SetUp();
        Ini().WriteString("qeldebug", "Debugger-type", "VED-IDO");
        Use({UsbDriver(), QEL_FAKE_SIMULATOR});
        Settle();
    }
    // Looks an action up by its caption, given as UTF-8, so the tests can name buttons by the text
    // a user sees.
    QAction* Tool(const char* caption) { return dbg_->ToolAction(QString::fromUtf8(caption)); }
    // Reads the background of the third status pane, the one holding "Ready…" or "Not Ready"; the
    // tests compare it with the button colour when ready and with pure red when not ready.
    QColor Fill() const { return dbg_->Pane(2)->palette().color(QPalette::Window); }
};

TEST_F(DebugWindow, EnableShowsTheWindowAndTheReadySessionOnItsPanes) {
    ASSERT_FALSE(lib_->IsDockFormVisible(*dbg_));
    // Checked before EnableDebugger, so it shows that the buttons start disabled and not just
    // after a stop.
    EXPECT_FALSE(Tool("Run")->isEnabled()) << "nothing runs before a session";
    dbg_->EnableDebugger();
    Settle();
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_TRUE(lib_->IsDockFormVisible(*dbg_)) << "the Debug window is shown";
    EXPECT_EQ(dbg_->Pane(0)->text(), "PC=0001");
    EXPECT_EQ(dbg_->Pane(1)->text(), "W=00");
    EXPECT_TRUE(dbg_->Pane(2)->text().startsWith("Ready MCU at "))
        << dbg_->Pane(2)->text().toStdString();
    // A ready session leaves the state pane in the window's ordinary button colour, unlike the red
    // fill of the not-ready case in the next test.
    EXPECT_EQ(Fill(), dbg_->palette().color(QPalette::Button));
    for (const char* caption :
         {"Reset", "Run", "Single Step", "Step Over", "Run to cursor", "Snapshot", "Help"})
        EXPECT_TRUE(Tool(caption)->isEnabled()) << caption;
    EXPECT_TRUE(Tool("Run")->isVisible());
    // Run and Halt Program share a place: while halted, Run is visible and Halt is hidden.
    EXPECT_FALSE(Tool("Halt Program")->isVisible()) << "Halt shows only while running";
    EXPECT_TRUE(dbg_->IsHalted());
    Tool("Help")->trigger();
    // shell_.helpShown counts requests, so exactly one trigger must give exactly one request.
    EXPECT_EQ(shell_.helpShown, 1) << "Help opens the debugger's help";
    SavePicture(*dbg_, "debug_window_ready.png");

    // Disable: the library freed at once (no call waits), the window closed.
    dbg_->StopDebugger(true, nullptr);
    Settle();
    // With nothing waiting on the driver, StopDebugger(true, …) frees it before returning, so one
    // Settle is enough for these checks.
    EXPECT_FALSE(dbg_->DriverLoaded());
    EXPECT_EQ(dbg_->Model().State(), dsOff);
    EXPECT_FALSE(lib_->IsDockFormVisible(*dbg_));
    EXPECT_FALSE(Tool("Run")->isEnabled());
    // The shell's enable action is turned back on once the session is off.
    EXPECT_TRUE(shell_.enableAction);
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

TEST_F(DebugWindow, TheStopTimerWaitsUntilTheDownloadCallHasReturned) {
    bool stopped = false;
    // The hook runs while EnableDebugger pumps messages. It stops the debugger once, only while
    // loading and only while the proxy is inside a call (BusyCount above zero), so the stop finds
    // the driver busy.
    OnMessages() = [&] {
        TDbgProxy* proxy = dbg_->Model().DbgProxy();
        if (stopped || dbg_->Model().State() != dsLoading || proxy == nullptr ||
            proxy->BusyCount() == 0)
            return;
        // Set before the call, so if the hook runs again while StopDebugger pumps messages it
        // returns at once instead of stopping twice.
        stopped = true;
        dbg_->StopDebugger(true, nullptr);
    };
    dbg_->EnableDebugger();
    // Cleared once EnableDebugger has returned, so later pumping in this test never reaches the
    // hook.
    OnMessages() = nullptr;
    ASSERT_TRUE(stopped);
    // A stop that meets a busy driver cannot free it yet, so it leaves the stop timer running and
    // the driver still loaded.
    EXPECT_TRUE(dbg_->StopDebuggerTimer().isActive());
    EXPECT_TRUE(dbg_->DriverLoaded());
    EXPECT_EQ(dbg_->Pane(2)->text(), "Not Ready");
    // Not Ready is drawn as white text on red.
    EXPECT_EQ(Fill(), QColor(255, 0, 0));
    EXPECT_EQ(dbg_->Pane(2)->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    // Reset stays available while the session is not ready, but Run does not.
    EXPECT_TRUE(Tool("Reset")->isEnabled());
    EXPECT_FALSE(Tool("Run")->isEnabled());
    SavePicture(*dbg_, "debug_window_not_ready.png");
    // The 200 ms timer finds the library free.
    QTRY_VERIFY_WITH_TIMEOUT(!dbg_->DriverLoaded(), qeltest::kHangMs);
    EXPECT_FALSE(dbg_->StopDebuggerTimer().isActive());
    EXPECT_EQ(dbg_->Model().State(), dsOff);
    EXPECT_FALSE(lib_->IsDockFormVisible(*dbg_));
}

TEST_F(DebugWindow, ClosingTheWindowWithADriverBoundStopsTheSessionFirst) {
    // Written straight to the shell's ini after SetUp, so the session enabled next uses the
    // Simulator type instead of the fixture's type.
    platform::TIniFile(shell_.ini).WriteString("qeldebug", "Debugger-type", "Simulator");
    dbg_->EnableDebugger();
    Settle();
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(dbg_->Pane(2)->text(), "Ready MCU at 19.66 MHz");
    // The window is closed while a driver is bound. The checks below expect the session to be
    // stopped and the driver freed, not just the window hidden.
    lib_->CloseForm(*dbg_);
    Settle();
    EXPECT_FALSE(dbg_->DriverLoaded());
    EXPECT_EQ(dbg_->Model().State(), dsOff);
    EXPECT_FALSE(lib_->IsDockFormVisible(*dbg_));
    EXPECT_TRUE(shell_.enableAction);
    // After the close, the shell offers Enable and not Disable, matching a session that is off.
    EXPECT_FALSE(shell_.disableAction);

    // Without a driver the window simply hides; Enable brings it back.
    dbg_->EnableDebugger();
    Settle();
    EXPECT_TRUE(lib_->IsDockFormVisible(*dbg_));
    EXPECT_EQ(dbg_->Model().State(), dsReady);
}

TEST_F(DebugWindow, AtAHaltTheDebugWindowsShowTheProgramEepromCallChainAndPeripherals) {
    MakeProject(dir_ / "work", "f877a_stack");
    WriteStackCod(dir_ / "work" / "proj.cod");
    // The expanded COD format makes the session read the .cod written above for symbols and source
    // lines.
    shell_.format = kDebugFormatExpandedCod;
    // As our compilers write it: the part on the .hex file's first line.
    {
        // The whole file is read into memory first, because the ofstream below truncates proj.hex
        // when it opens it.
        std::ifstream in(dir_ / "work" / "proj.hex");
        const std::string records((std::istreambuf_iterator<char>(in)), {});
        in.close();
        // The part name goes on a new first line, followed by the original records unchanged.
        std::ofstream(dir_ / "work" / "proj.hex") << ";PIC16F877A\n" << records;
    }
    dbg_->EnableDebugger();
    Settle();
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();

    // The ROM window holds the project's program.
    TDebugFormROM& rom = dbg_->RomWindow();
    // A ROM row reads as address, program word, then the disassembled instruction.
    EXPECT_EQ(rom.RowText(0), "0000:  2804   GOTO   004");
    EXPECT_EQ(rom.RowText(0x20), "0020:  0AA0   INCF   20,F");

    // A breakpoint of the Breaks window is a red row of the ROM window.
    auto* romModel = rom.Table()->model();
    // Reads the text colour of a row's first column: black for a plain row, red for a row with a
    // breakpoint.
    const auto foreground = [&](int row) {
        return romModel->data(romModel->index(row, 0), Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_EQ(foreground(0x30), QColor(0, 0, 0));
    ASSERT_GE(dbg_->BreaksWindow().Model().AddBreakpointAtLine(
                  (dir_ / "work" / "f877a_stack.asm").string(), 30),
              0)
        << ui_.HistoryText();
    EXPECT_EQ(foreground(0x30), QColor(255, 0, 0));
    // The index removed is 0, the first breakpoint, which is the only one added.
    ASSERT_TRUE(dbg_->BreaksWindow().Model().RemoveBreakpoint(0));
    EXPECT_EQ(foreground(0x30), QColor(0, 0, 0));

    // The program runs to its loop, leaving its call chain behind.
    TShortString err = {};
    int32_t pc = 0;
    uint8_t w = 0, kind = 0;
    bool ran = false;
    // The calls run through the model's driver callback. Because && short-circuits, Go is called
    // only if SetBreak at 0x20 succeeded, and ran is true only if both did.
    dbg_->Model().WithDriver(
        [&](TDbgProxy& p) { ran = p.SetBreak(0x20, err, 255) && p.Go(pc, w, kind, err, 255, 1); });
    ASSERT_TRUE(ran);
    // The halt address is copied into the model, so the ROM window can scroll to it when it
    // refreshes.
    dbg_->Model().PC = pc;

    // Each window reads the target when it comes to the front of the pages.
    // (The windows dock in the pages as a restored layout would put them.)
    const auto bringUp = [&](TDebugDockForm& window) {
        // A window not yet in the pages is docked into the Debug window's standard site first, as
        // a restored layout would place it.
        if (!window.InDebugPages()) lib_->Model().ManualDock(window, *dbg_->StandardSite);
        // An ASSERT inside this lambda returns from the lambda only; the test goes on to its next
        // checks.
        ASSERT_TRUE(window.ShowInHost());
        Settle();
        // Bringing a page to the front starts a read of the target; the wait ends once that read
        // has finished.
        QTRY_VERIFY_WITH_TIMEOUT(!window.RefreshPending(), qeltest::kHangMs);
    };
    bringUp(rom);
    const int top = rom.Table()->rowAt(0);
    // Estimates the visible rows from the viewport height: a 340-pixel viewport gives 20 rows, and
    // max keeps the count at 1 or more for a viewport under 17 pixels.
    const int visible = std::max(1, rom.Table()->viewport()->height() / 17);
    // The row of the halt address must lie in the half-open range [top, top + visible).
    EXPECT_TRUE(top <= pc && pc < top + visible)
        << "the program counter's row is brought into view: top " << top << ", " << visible
        << " rows";
    // A double click on a row opens its source line.
    shell_.shownLines.clear();
    rom.Table()->setCurrentIndex(rom.Table()->model()->index(0x30, 0));
    // The signal is emitted directly with the current index, so it does not depend on where row
    // 0x30 is drawn on screen.
    emit rom.Table()->doubleClicked(rom.Table()->currentIndex());
    EXPECT_EQ(shell_.shownLines,
              std::vector<std::string>{std::to_string(shell_.active) + ":30 focus select"});
    bringUp(dbg_->StackWindow());
    // The call chain is listed from the outermost caller to the function the program halted in.
    EXPECT_EQ(dbg_->StackWindow().Model().Items,
              (std::vector<std::string>{"main()", "deeper()", "sub()"}));
    bringUp(dbg_->DataEeWindow());
    EXPECT_TRUE(dbg_->DataEeWindow().Model().EeRead);
    EXPECT_EQ(dbg_->DataEeWindow().Model().Size(), 256);
    bringUp(dbg_->PeripheralsWindow());
    EXPECT_EQ(dbg_->PeripheralsWindow().Selection()->currentText(), "Analog/Digital Conv");
    // The registers come from the RAM window's image of the target.
    const std::string text = dbg_->PeripheralsWindow().Text()->toPlainText().toStdString();
    // Register lines are matched by name and value only, with nothing after the spacing, so other
    // columns may differ.
    EXPECT_NE(text.find("ADCON0     1F    "), std::string::npos) << text;
    EXPECT_NE(text.find("ADCON1     9F    "), std::string::npos) << text;
    // The peripheral values come from the RAM window's image, so that image must have been read.
    EXPECT_TRUE(dbg_->RamWindow().Model().RamRead());

    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
    SavePicture(*dbg_, "debug_window_stack.png");
}

TEST_F(DebugWindow, ADamagedHexFileIsReportedByTheSessionAndLeavesItNotReady) {
    // The COFF file downloads; the ROM window's image comes from the .hex.
    fs::copy_file(std::string(QEL_TEST_FIXTURES) + "/rom/short.hex", dir_ / "work" / "proj.hex",
                  fs::copy_options::overwrite_existing);
    dbg_->EnableDebugger();
    Settle();
    EXPECT_EQ(dbg_->Model().State(), dsNotReady);
    const std::string hex = (dir_ / "work" / "proj.hex").string();
    // Exactly one error is logged, and it names the .hex path in quotes.
    ASSERT_EQ(dbg_->Model().ErrorLog().size(), 1u) << ui_.HistoryText();
    EXPECT_NE(dbg_->Model().ErrorLog()[0].find("Error loading the HEX file: \"" + hex + "\""),
              std::string::npos)
        << dbg_->Model().ErrorLog()[0];
}

// The host: the debug windows in the Debug window's page control, their
// visibility in [DebugVisibility] and their dock places in the layout.
class DebugHost : public DebugWindow {
 protected:
    void SetUp() override {
        DebugWindow::SetUp();
        // Overrides the debugger type written by DebugWindow::SetUp, so every host test runs on
        // the Simulator library.
        platform::TIniFile(shell_.ini).WriteString("qeldebug", "Debugger-type", "Simulator");
    }
    shell::TDockSiteModel& Pages() { return *dbg_->StandardSite; }
    // Lists the captions of the page control's dock clients in page order.
    std::vector<std::string> PageNames() {
        std::vector<std::string> names;
        for (auto* c : Pages().DockClients()) names.push_back(c->Caption());
        return names;
    }
    // Every window's mark, "+" shown, "-" not; the one named except the other.
    std::string All(bool shown, const char* except = "") {
        std::string out;
        for (const auto& h : dbg_->Hosted())
            out += std::string(h.className) +
                   ((std::string(h.className) == except) != shown ? "+ " : "- ");
        return out;
    }
    // Uses the same mark format as All, so the two strings can be compared whole, in hosted order.
    std::string Shown() {
        std::string out;
        for (const auto& h : dbg_->Hosted())
            out += std::string(h.className) + (dbg_->WindowVisible(*h.window) ? "+ " : "- ");
        return out;
    }
};

TEST_F(DebugHost, ALayoutWithoutAWindowsSectionDocksItIntoThePageControlHidden) {
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"Debug Configure", "RAM", "ROM", "Data EE",
                                                     "Breaks", "Stack", "Watches", "Peripherals",
                                                     "Eval", "Monitor", "Break Log", "RTOS Tasks"}))
        << "window order";
    // Made in their own order, which the docking library keeps.
    std::vector<std::string> made;
    // The Debug window itself is skipped, so the list holds only the windows it hosts.
    for (const shell::TDockFormModel* f : lib_->Model().Forms())
        if (f != dbg_.get()) made.push_back(f->Caption());
    EXPECT_EQ(made, (std::vector<std::string>{"Stack", "Watches", "Breaks", "Peripherals", "RAM",
                                              "ROM", "Data EE", "Monitor", "Eval", "Break Log",
                                              "Debug Configure", "RTOS Tasks"}))
        << "creation order";
    for (const auto& h : dbg_->Hosted()) {
        EXPECT_TRUE(h.window->InDebugPages()) << h.className;
        // A window docked as a page does not take other windows docked into it.
        EXPECT_FALSE(h.window->dockSite) << h.className << ": a page hosts no window";
        EXPECT_FALSE(dbg_->WindowVisible(*h.window)) << h.className;
    }
    // Saved with the layout, one section per window by its class name; a
    // layout that lost one section still brings that window home.
    const auto layout = dir_ / "layout.ini";
    {
        platform::TIniFile ini(layout);
        dbg_->SaveWindowLayout(ini);
    }
    platform::TIniFile ini(layout);
    for (const auto& h : dbg_->Hosted()) EXPECT_TRUE(ini.SectionExists(h.className)) << h.className;
    ini.EraseSection("TDebugFormRAM");
    // RAM is floated first, so restoring from a layout without its section has to move it back
    // into the pages, hidden.
    lib_->Model().ManualFloat(dbg_->RamWindow(), {40, 40, 300, 200});
    dbg_->RestoreWindowLayout(platform::TIniFile(layout));
    EXPECT_TRUE(dbg_->RamWindow().InDebugPages());
    EXPECT_FALSE(dbg_->WindowVisible(dbg_->RamWindow()));
}

TEST_F(DebugHost, AFirstStartShowsEveryWindowAndDisableThenEnableKeepsWhatWasShown) {
    // With no [DebugVisibility] section, this counts as a first start, which shows every window.
    ASSERT_FALSE(platform::TIniFile(shell_.ini).SectionExists("DebugVisibility"));
    dbg_->EnableDebugger();
    Settle();
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    EXPECT_EQ(Shown(), All(true));
    lib_->CloseForm(dbg_->RamWindow());
    dbg_->StopDebugger(true, nullptr);
    Settle();
    const platform::TIniFile ini(shell_.ini);
    // The defaults passed to ReadBool are the opposite of the expected values, so a missing key
    // fails the check instead of passing by default.
    EXPECT_FALSE(ini.ReadBool("DebugVisibility", "TDebugFormRAM", true));
    EXPECT_TRUE(ini.ReadBool("DebugVisibility", "TDebugFormBreaks", false));
    EXPECT_EQ(Shown(), All(false)) << "Disable hides them all";
    dbg_->EnableDebugger();
    Settle();
    // Enable brings back what was shown at Disable: every window except RAM, which had been
    // closed.
    EXPECT_EQ(Shown(), All(true, "TDebugFormRAM"));
    dbg_->resize(520, 360);
    SavePicture(*dbg_, "debug_window_pages.png");
}

TEST_F(DebugHost, ResetBringsAFloatedWindowAndTheOneItHostsBackAndShowsHiddenPagesInPlace) {
    dbg_->EnableDebugger();
    Settle();
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    TDebugDockForm& ram = dbg_->RamWindow();
    TDebugDockForm& log = dbg_->LogWindow();
    // Breaks is closed and so hidden; its page stays in the page control, as PageNames shows
    // below.
    lib_->CloseForm(dbg_->BreaksWindow());
    // RAM dragged out floats, a site again, and takes the Break Log.
    lib_->Model().ManualFloat(ram, {60, 60, 320, 240});
    // Made a dock site by hand, so the floating RAM window can take the Break Log, as a
    // dragged-out window would.
    ram.dockSite = true;
    lib_->Model().CMDockClient(ram, log, {160, 120});
    // The dock is finished by posted messages, which are delivered before the layout is settled.
    lib_->Model().DeliverPostedMessages();
    Settle();
    ASSERT_FALSE(ram.InDebugPages());
    ASSERT_FALSE(log.InDebugPages());
    ASSERT_EQ(PageNames(), (std::vector<std::string>{"Debug Configure", "ROM", "Data EE", "Breaks",
                                                     "Stack", "Watches", "Peripherals", "Eval",
                                                     "Monitor", "RTOS Tasks"}));

    // The action is picked by position, so if the popup menu's actions are reordered, these lines
    // trigger a different action.
    dbg_->PopupMenu()->actions()[2]->trigger();  // "R&eset Debug Windows"
    Settle();
    EXPECT_TRUE(ram.InDebugPages());
    EXPECT_EQ(dbg_->PopupMenu()->actions()[2]->text(), "R&eset Debug Windows");
    // Windows brought back are added after the existing pages, while the hidden Breaks page keeps
    // its place.
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"Debug Configure", "ROM", "Data EE", "Breaks",
                                                     "Stack", "Watches", "Peripherals", "Eval",
                                                     "Monitor", "RTOS Tasks", "RAM", "Break Log"}))
        << "the hidden page keeps its place";
    EXPECT_EQ(Shown(), All(true));
    EXPECT_FALSE(ram.dockSite);
    // The floating window that held pages is gone once its pages have returned.
    EXPECT_TRUE(lib_->Model().TabHosts().empty()) << "the floating host went with its pages";

    dbg_->PopupMenu()->actions()[1]->trigger();  // "&Hide All"
    EXPECT_EQ(Shown(), All(false));
    dbg_->PopupMenu()->actions()[0]->trigger();  // "Show &All"
    EXPECT_EQ(Shown(), All(true));
}

// Docking on the Debug window: drags by our caption bars and by the tabs.
class DebugDocking : public DebugHost {
 protected:
    void SetUp() override {
        DebugHost::SetUp();
        lib_->ShowDockForm(*dbg_);
        // A fixed bottom panel height gives the page control enough room for the drags below.
        lib_->Model().SetPanelSize(lib_->BottomPanel(), 300);
        dbg_->ShowAllWindows();
        Settle();
        // Called after Settle, once the panel size and the shown windows have been laid out.
        lib_->CaptureGeometry();
    }
    QRect PagesOnScreen() const {
        QTabWidget* pages = dbg_->PageControl();
        // The page control's rectangle in global coordinates, which the docking outline is
        // compared against.
        return {pages->mapToGlobal(QPoint(0, 0)), pages->size()};
    }
    // Pressed on from's point and moved to a point on the screen; the
    // drop is the caller's.
    static void DragOver(QWidget* from, QPoint start, QPoint global) {
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        // A first small step away from the press, then a move to the target given in global
        // coordinates and mapped into from.
        QTest::mouseMove(from, start + QPoint(12, 12));
        QTest::mouseMove(from, from->mapFromGlobal(global));
    }
    void Drop(QWidget* from, QPoint global) {
        QTest::mouseRelease(from, Qt::LeftButton, {}, from->mapFromGlobal(global));
        Settle();
    }
    // The main window with the drop outline drawn where it shows.
    void SaveWithOutline(const char* name) {
        // Grabs the main window and draws the drop outline, given in global coordinates, as a
        // dashed rectangle in the window's own coordinates.
        QPixmap picture = main_->grab();
        QPainter painter(&picture);
        painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
        const QRect outline = lib_->Outline()->geometry();
        painter.drawRect(QRect(main_->mapFromGlobal(outline.topLeft()), outline.size()));
        painter.end();
        // Creates the screenshot folder if it does not exist, so the save can succeed.
        QDir().mkpath(QEL_TEST_SCREENSHOTS);
        EXPECT_TRUE(picture.save(QString(QEL_TEST_SCREENSHOTS) + "/" + name)) << name;
    }
};

TEST_F(DebugDocking, OnlyADebugWindowDocksOnTheDebugWindowAndAlwaysOntoAPageOfItsPageControl) {
    shell::TDockingLibModel& m = lib_->Model();
    // A window that is not a debug window, floated next to a floating RAM window, to compare how
    // each is treated over the page control.
    shell::TDockForm find(main_.get(), "Find", "Find");
    find.setWidget(new QLabel("found"));
    find.CreateDocked(*lib_);
    m.ManualFloat(find, {60, 30, 220, 140});
    m.SetVisible(find, true);
    TDebugDockForm& ram = dbg_->RamWindow();
    m.ManualFloat(ram, {380, 30, 240, 160});
    m.SetVisible(ram, true);
    Settle();
    lib_->CaptureGeometry();
    ASSERT_TRUE(ram.dockSite) << "a floating debug window hosts windows";
    const int pageCount = dbg_->PageControl()->count();
    // Near an edge, where another window would offer that half.
    const QRect area = PagesOnScreen();
    // Points six pixels inside the left and right edges at half height, where a normal dock site
    // would offer only that half.
    const QPoint edge = area.topLeft() + QPoint(6, area.height() / 2);
    const QPoint otherEdge = area.topRight() + QPoint(-6, area.height() / 2);

    DragOver(find.TitleBar(), QPoint(30, 5), edge);
    ASSERT_TRUE(lib_->Dragging());
    EXPECT_NE(lib_->Outline()->geometry(), PagesOnScreen());
    // A refused drop outlines only the frame of the window's undocked size.
    EXPECT_EQ(lib_->Outline()->geometry().size(), QSize(find.undockWidth, find.undockHeight))
        << "refused: only the frame it would float in";
    Drop(find.TitleBar(), edge);
    EXPECT_TRUE(find.Floating()) << "the Find window floats where it was dropped";
    EXPECT_EQ(dbg_->PageControl()->count(), pageCount);

    DragOver(ram.TitleBar(), QPoint(30, 5), otherEdge);
    // An accepted drop outlines the whole page control, whichever edge it is near.
    EXPECT_EQ(lib_->Outline()->geometry(), area) << "the page control's area";
    SaveWithOutline("debug_window_dock_outline.png");
    Drop(ram.TitleBar(), otherEdge);
    EXPECT_TRUE(ram.InDebugPages());
    EXPECT_FALSE(ram.dockSite) << "a page hosts no window";
    EXPECT_EQ(Pages().ActivePage(), &ram);
    EXPECT_EQ(dbg_->PageControl()->currentWidget(), &ram);
}

TEST_F(DebugDocking, APageIsDraggedByItsTabOnlyPastTheDragDistanceAndFloatsAsAHostAgain) {
    TDebugDockForm& ram = dbg_->RamWindow();
    QTabWidget* pages = dbg_->PageControl();
    QTabBar* bar = pages->tabBar();
    pages->setCurrentIndex(0);
    Settle();
    std::vector<bool> roleWhilePressed;
    // Records the page control's dock-site flag each time the current page changes, so the test
    // can see what it was during the press.
    const auto watch = QObject::connect(pages, &QTabWidget::currentChanged, pages,
                                        [&] { roleWhilePressed.push_back(Pages().dockSite); });
    const QPoint start = bar->tabRect(pages->indexOf(&ram)).center();
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QObject::disconnect(watch);
    // A single page change, made while the page control refused drops.
    EXPECT_EQ(roleWhilePressed, std::vector<bool>{false})
        << "the press picks the page while the page control takes no drops";
    EXPECT_TRUE(Pages().dockSite) << "and takes them again after it";
    EXPECT_EQ(Pages().ActivePage(), &ram);

    const int distance = QApplication::startDragDistance();
    // One pixel short of the platform's drag distance does not start a drag; reaching the distance
    // exactly does.
    QTest::mouseMove(bar, start + QPoint(distance - 1, 0));
    EXPECT_FALSE(lib_->Dragging()) << "not yet past the drag distance";
    QTest::mouseMove(bar, start + QPoint(distance, 0));
    EXPECT_TRUE(lib_->Dragging());
    // Out over the editor pages, which take no window.
    const QPoint away = main_->mapToGlobal(QPoint(380, 60));
    QTest::mouseMove(bar, bar->mapFromGlobal(away));
    EXPECT_TRUE(lib_->Outline()->isVisible());
    EXPECT_NE(lib_->Outline()->geometry(), PagesOnScreen());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(away));
    QTRY_VERIFY_WITH_TIMEOUT(!lib_->Dragging(), qeltest::kHangMs);
    Settle();
    EXPECT_FALSE(ram.InDebugPages());
    EXPECT_TRUE(ram.Floating());
    EXPECT_TRUE(ram.dockSite) << "out of the page control it hosts windows again";
    // The floating window is removed from the page control, not just hidden.
    EXPECT_EQ(pages->indexOf(&ram), -1);

    // A click on a tab only picks the page.
    const int count = pages->count();
    // A press and release without a move only selects the page; the page count stays the same.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    Settle();
    EXPECT_FALSE(lib_->Dragging());
    EXPECT_EQ(pages->count(), count);
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(DebugDocking, APageMadeActiveReadsItsWindowOnlyWhileTheTargetIsHalted) {
    dbg_->EnableDebugger();
    Settle();
    ASSERT_EQ(dbg_->Model().State(), dsReady) << ui_.HistoryText();
    // Every window's first read must finish, so a refresh pending later can only come from the
    // page change.
    for (const auto& h : dbg_->Hosted())
        QTRY_VERIFY_WITH_TIMEOUT(!h.window->RefreshPending(), qeltest::kHangMs);
    QTabWidget* pages = dbg_->PageControl();
    pages->setCurrentIndex(0);
    Settle();
    const auto click = [&](TDebugDockForm& window) {
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {},
                          pages->tabBar()->tabRect(pages->indexOf(&window)).center());
        EXPECT_EQ(pages->currentWidget(), &window);
    };

    click(dbg_->StackWindow());
    EXPECT_TRUE(dbg_->StackWindow().RefreshPending()) << "halted: the new page reads the target";
    QTRY_VERIFY_WITH_TIMEOUT(!dbg_->StackWindow().RefreshPending(), qeltest::kHangMs);

    // The state is set directly, without running the target, just to see how the page change
    // behaves while running.
    dbg_->Model().SetState(dsRunning);
    click(dbg_->WatchesWindow());
    EXPECT_FALSE(dbg_->WatchesWindow().RefreshPending()) << "running: it waits for the halt";
    // Restores the halted state that the test started from.
    dbg_->Model().SetState(dsReady);
}

}  // namespace
