/*
 * Tests for the docking library: a pixel check of FillGradient, then UI tests that build a real
 * QMainWindow with seven dock forms and a TDockingLib over it. Each test moves windows through the
 * library's model (ManualFloat, ManualDock, SetVisible, ShowPanel) or with synthesized mouse drags
 * on title bars and tabs. It then checks what Qt shows: dock areas, floating state, visibility,
 * captions, window types and screen placement. Layouts are saved to an ini file in a temporary
 * folder and loaded into a fresh main window. ResetHostCounters always runs before each new main
 * window, and Settle runs after model changes so that Qt has handled the resulting events before
 * anything is checked.
 */
#include "ide/shell/dockinglib.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRubberBand>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <map>
#include <memory>

#include "ide/shell/dockform.h"
#include "ide/shell/dockhosts.h"
#include "ide/shell/mydocktree.h"
#include "platform/inifile.h"
#include "tests/support/hangbound.h"
#include "tests/support/tempdir.h"
#include "tests/support/wmreport.h"

using namespace shell;

namespace {

// These are kept at namespace scope because QApplication holds on to argc and argv for its whole
// lifetime.
int argc = 1;
char appName[] = "shell_docking_ui_test";
char* argv[] = {appName, nullptr};

// Blends two colours per channel by u and rounds, so u=0 gives a and u=1 gives b. For example, red
// from 0 to 200 at u=1/7 gives 28.57, which rounds to 29.
QRgb Mix(QColor a, QColor b, double u) {
    auto m = [u](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * u)); };
    return qRgb(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

// Formats a rectangle as "x,y wxh", so QRect(300,150,200,120) becomes "300,150 200x120" in failure
// messages.
std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// The expected colours imply that a stripe starting at offset k of an n-pixel span gets u=(k+1)/n.
// In the horizontal span of width 7, offsets 0, 2, 4 and 6 give 1/7, 3/7, 5/7 and 7/7.
TEST(FillGradient, PaintsTwoPixelStripesFromTheStartingEdgeAndCutsTheLast) {
    // A black start makes each expected channel simply the end colour scaled by u.
    const QColor start(0, 0, 0), end(200, 100, 50);
    QImage image(20, 12, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        FillGradient(p, QRect(1, 1, 7, 3), start, end, false);
        FillGradient(p, QRect(10, 1, 2, 5), start, end, true);
    }
    // Horizontal: stripes at x 1, 3, 5 and a last one of one pixel at 7.
    const struct {
        int x;
        double u;
    } columns[] = {{1, 1.0 / 7}, {2, 1.0 / 7}, {3, 3.0 / 7}, {5, 5.0 / 7}, {7, 1.0}};
    for (const auto& c : columns)
        for (int y = 1; y <= 3; ++y)
            EXPECT_EQ(image.pixel(c.x, y), Mix(start, end, c.u)) << "column " << c.x;
    // (8,2) lies just right of the 7-pixel-wide span, and (4,4) lies just below its three rows.
    EXPECT_EQ(image.pixel(8, 2), qRgb(255, 255, 255)) << "nothing beyond the rectangle";
    EXPECT_EQ(image.pixel(4, 4), qRgb(255, 255, 255));
    // Vertical: from the bottom (rows 4-5) upwards, the top stripe cut to row 1.
    const struct {
        int y;
        double u;
    } rows[] = {{5, 1.0 / 5}, {4, 1.0 / 5}, {3, 3.0 / 5}, {2, 3.0 / 5}, {1, 1.0}};
    for (const auto& r : rows)
        EXPECT_EQ(image.pixel(10, r.y), Mix(start, end, r.u)) << "row " << r.y;
    EXPECT_EQ(image.pixel(10, 0), qRgb(255, 255, 255));
}

// Each test gets its own application and a freshly built main window. The app member is declared
// before main, so it is constructed first and destroyed last.
class Docking : public ::testing::Test {
 protected:
    Docking() {
        ResetHostCounters();
        main = NewMain();
    }
    // Owns one main window, its docking library and the dock forms. The destructor destroys the
    // forms first, then the library, and the window goes last as the remaining member.
    struct TMain {
        std::unique_ptr<QMainWindow> window;
        std::unique_ptr<TDockingLib> lib;
        std::vector<std::unique_ptr<TDockForm>> forms;
        // Looks a form up by object name. An unknown name throws, so a misspelt name fails the
        // test instead of yielding a bad reference.
        TDockForm& Form(const char* name) {
            for (auto& f : forms)
                if (f->objectName() == name) return *f;
            throw std::runtime_error(name);
        }
        ~TMain() {
            forms.clear();
            lib.reset();
        }
    };
    // The window is shown before the library is built over it. The seven forms are created in a
    // fixed order, each with a text editor as its content, and docked through CreateDocked.
    std::unique_ptr<TMain> NewMain() {
        auto m = std::make_unique<TMain>();
        m->window = std::make_unique<QMainWindow>();
        m->window->setCentralWidget(new QLabel("editor pages"));
        m->window->setGeometry(0, 0, 760, 560);
        m->window->show();
        m->lib = std::make_unique<TDockingLib>(*m->window);
        for (const char* name : {"OutputForm", "Find", "Watches", "Stack", "Eval", "RAM", "ROM"}) {
            auto f = std::make_unique<TDockForm>(m->window.get(), name, QString(name));
            f->setWidget(new QPlainTextEdit(QString("contents of ") + name));
            f->CreateDocked(*m->lib);
            m->forms.push_back(std::move(f));
        }
        Settle(*m);
        return m;
    }
    // Runs several event passes, because handling one batch of events can post more, and then lets
    // the library record the geometry that results.
    static void Settle(TMain& m) {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        m.lib->CaptureGeometry();
    }
    // "" when window is a tool window of the main window's, which the
    // window system keeps above the main window and nothing else (never
    // above the program's boxes or other programs); else what it is.
    static std::string OwnedToolWindow(const TMain& m, QWidget& window) {
        // Each fault is added as text, so comparing the result with "" prints every fault at once.
        std::string faults;
        if (window.windowType() != Qt::Tool) faults += " not a tool window;";
        if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            faults += " kept above all windows;";
        if (window.windowHandle() == nullptr ||
            window.windowHandle()->transientParent() != m.window->windowHandle())
            faults += " not owned by the main window;";
        return faults;
    }
    // A drag by the left button from a widget's point to a screen point.
    static void Drag(QWidget* from, QPoint start, QPoint globalEnd) {
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        // A first step of 12 pixels each way exceeds Qt's usual start-drag distance, so the widget
        // sees a drag begin before the jump to the target.
        QTest::mouseMove(from, start + QPoint(12, 12));
        // QTest moves are widget-relative, so the screen target is mapped into the source widget's
        // coordinates.
        QTest::mouseMove(from, from->mapFromGlobal(globalEnd));
        QTest::mouseRelease(from, Qt::LeftButton, {}, from->mapFromGlobal(globalEnd));
        QApplication::processEvents();
    }

    QApplication app{argc, argv};
    std::unique_ptr<TMain> main;
    // Gives the layout tests a private folder for their ini files.
    qeltest::TempDir dir;
};

TEST_F(Docking, ADragByTheTitleBarDropsAWindowIntoTheBottomPanel) {
    TDockForm& eval = main->Form("Eval");
    TDockingLibModel& model = main->lib->Model();
    model.ManualFloat(eval, {300, 150, 200, 120});
    model.SetVisible(eval, true);
    Settle(*main);
    ASSERT_TRUE(eval.isFloating());
    ASSERT_TRUE(eval.isVisible());

    QWidget* bar = eval.TitleBar();
    // The target is 4 pixels above the main window's bottom edge, halfway across its 760-pixel
    // width.
    const QPoint target = main->window->mapToGlobal(QPoint(380, main->window->height() - 4));
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(30, 5));
    QTest::mouseMove(bar, QPoint(45, 20));
    QTest::mouseMove(bar, bar->mapFromGlobal(target));
    // The outline is checked while the button is still held, and the check after the release
    // expects it to be gone.
    EXPECT_TRUE(main->lib->Outline()->isVisible()) << "the outline follows the drag";
    // Integer division, so for a client height of 500 the panel and the outline should both be 125
    // pixels.
    const int quarter = model.MainClientHeight() / 4;
    EXPECT_EQ(main->lib->Outline()->geometry().height(), quarter)
        << "over the collapsed bottom panel the outline is a quarter of the window";
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFromGlobal(target));
    Settle(*main);

    EXPECT_FALSE(main->lib->Outline()->isVisible());
    EXPECT_EQ(eval.HostDockSite(), &model.BottomPanel());
    EXPECT_FALSE(eval.isFloating());
    EXPECT_EQ(main->window->dockWidgetArea(&eval), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(eval.isVisible());
    EXPECT_TRUE(eval.TitleBar()->Vertical()) << "the bottom panel's bar runs down the left";
    EXPECT_EQ(model.BottomPanel().height, quarter);
    // The form's own height may differ from the panel's by a few pixels of frame and title bar,
    // hence the tolerance.
    EXPECT_NEAR(eval.height(), quarter, 8);

    // Its close box collapses the panel again.
    QTest::mouseClick(eval.TitleBar(), Qt::LeftButton, {}, QPoint(5, 5));
    Settle(*main);
    EXPECT_FALSE(eval.isVisible());
    EXPECT_EQ(model.BottomPanel().height, 0);
    EXPECT_FALSE(main->lib->IsDockFormVisible(eval));
    // Showing the form again reopens the panel at the same quarter height it had before it
    // collapsed.
    main->lib->ShowDockForm(eval);
    Settle(*main);
    EXPECT_TRUE(eval.isVisible());
    EXPECT_EQ(model.BottomPanel().height, quarter);
}

// A floating tool window shown through the docking code stands where it was
// put, though the window manager reports it at the screen's origin while it
// maps the window (openbox on a busy machine); shown again, the same.
TEST_F(Docking, AFloatingWindowKeepsItsPlaceAgainstAReportWhileItIsMapped) {
    TDockForm& eval = main->Form("Eval");
    TDockingLibModel& model = main->lib->Model();
    // The main window must be mapped first, so that only the floating form's mapping is being
    // timed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main->window.get(), qeltest::kHangMs));
    const QRect place(300, 150, 200, 120);
    model.ManualFloat(eval, {place.x(), place.y(), place.width(), place.height()});
    for (const char* showing : {"first shown", "shown again"}) {
        model.SetVisible(eval, true);
        ASSERT_TRUE(eval.isWindow() && eval.isVisible()) << showing;
        // The form must still be unexposed here, so that the faked report arrives while the window
        // manager is mapping it.
        ASSERT_FALSE(eval.windowHandle()->isExposed()) << showing;
        qeltest::ReportPlace(eval, QPoint(0, 0));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&eval, qeltest::kHangMs)) << showing;
        QApplication::processEvents();
        EXPECT_EQ(eval.geometry().topLeft(), place.topLeft())
            << showing << ": stands at " << Text(eval.geometry()) << ", not at " << Text(place);
        // Hiding the form prepares the second pass, which repeats the same show-and-report
        // sequence.
        model.SetVisible(eval, false);
        QApplication::processEvents();
    }
}

TEST_F(Docking, APageDraggedOutOfAFloatingTabHostLeavesTheOtherFloating) {
    TDockingLibModel& model = main->lib->Model();
    TDockForm& ram = main->Form("RAM");
    TDockForm& rom = main->Form("ROM");
    model.ManualFloat(ram, {100, 80, 260, 180});
    model.ManualFloat(rom, {420, 80, 200, 150});
    model.SetVisible(ram, true);
    model.SetVisible(rom, true);
    Settle(*main);
    // ROM onto the middle of RAM: a tab host with two pages.
    Drag(rom.TitleBar(), QPoint(30, 5), ram.mapToGlobal(QPoint(130, 90)));
    Settle(*main);
    ASSERT_EQ(model.TabHosts().size(), 1u);
    TTabDockHost* host = main->lib->TabHostWindow(*model.TabHosts().front());
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->isVisible());
    EXPECT_EQ(host->PageControl1()->count(), 2);
    // The caption joins the page names in tab order.
    EXPECT_EQ(host->TitleBar()->Caption(), "RAM, ROM");
    EXPECT_EQ(OwnedToolWindow(*main, *host), "") << "the floating tab host";

    // Its tab pulled out onto empty screen.
    QTabBar* tabs = host->PageControl1()->tabBar();
    // Tab 1 is the second page; its centre is where the pull starts.
    const QPoint tab = tabs->tabRect(1).center();
    Drag(tabs, tab, QPoint(600, 420));
    // Extra passes let the emptied host finish closing before the model is inspected.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    Settle(*main);
    EXPECT_TRUE(model.TabHosts().empty()) << "the host with one window left closes";
    EXPECT_TRUE(rom.isFloating() && rom.isVisible());
    EXPECT_TRUE(ram.isFloating() && ram.isVisible());
    // The library's own flag must agree with Qt's isFloating state checked above.
    EXPECT_EQ(ram.Floating(), true);
    EXPECT_EQ(OwnedToolWindow(*main, rom), "") << "a window floating alone";
}

TEST_F(Docking, APagePulledOutOfATabbedGroupInAPanelFloatsAndTheOtherStays) {
    TDockingLibModel& model = main->lib->Model();
    TDockForm& out = main->Form("OutputForm");
    TDockForm& find = main->Form("Find");
    for (auto* f : {&out, &find}) model.SetVisible(*f, true);
    TTabDockHostModel& host = model.NewTabDockHost();
    model.ManualDock(host, model.BottomPanel());
    model.SetVisible(host, true);
    model.ManualDock(out, host.PageControl1());
    model.ManualDock(find, host.PageControl1());
    model.ShowPanel(model.BottomPanel(), true);
    Settle(*main);
    QTabBar* bar = nullptr;
    // QMainWindow keeps the tab bars for tabified dock widgets as its direct children. The visible
    // bar with two tabs is the group's bar.
    for (auto* b : main->window->findChildren<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->isVisible() && b->count() == 2) bar = b;
    ASSERT_NE(bar, nullptr) << "the group shows its tabs";
    // The tab order is not assumed, so the test looks up which tab is OutputForm.
    int outTab = bar->tabText(0) == "OutputForm" ? 0 : 1;
    Drag(bar, bar->tabRect(outTab).center(), main->window->mapToGlobal(QPoint(300, 120)));
    Settle(*main);
    EXPECT_TRUE(out.Floating()) << "the pulled page floats";
    EXPECT_TRUE(out.isFloating() && out.isVisible());
    // Find keeps its place as a page of the host's page control inside the bottom panel.
    EXPECT_EQ(find.HostDockSite(), &host.PageControl1()) << "the other page stays in its host";
    EXPECT_EQ(main->window->dockWidgetArea(&find), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(find.isVisible());
    // Left alone in the group, Find's caption carries only its own name.
    EXPECT_EQ(find.TitleBar()->Caption(), "Find");
}

// A floating window saved past the screen's bottom right corner, or larger
// than the screen (on a larger monitor), comes back whole on the screen:
// the Output window on a page of a tabbed host, a window floating alone,
// and two windows side by side in a conjoin host.
TEST_F(Docking, AFloatingWindowSavedOffOrLargerThanTheScreenComesBackWholeOnIt) {
    const QRect screen = main->window->screen()->availableGeometry();
    // One rectangle lies past the bottom right, one is larger than the screen, and one lies far
    // off to the top left.
    const QRect saved[] = {{1500, 900, 400, 200}, {20, 40, 3840, 2160}, {-3000, -200, 300, 200}};
    const auto ini = dir / "qel.ini";
    for (const QRect& place : saved) {
        SCOPED_TRACE(Text(place));
        {
            platform::TIniFile layout(ini);
            // Writes a docked entry whose host is of the given kind and tag. RAM and ROM share
            // kind and tag, so they load into the single conjoin host asserted below.
            const auto host = [&](const char* section, const char* kind) {
                layout.WriteBool(section, "Docked", true);
                layout.WriteString(section, "Dock Host", kind);
                layout.WriteInteger(section, "Dock Host Tag", 1);
                layout.WriteInteger(section, "Dock Tab Host Tag", -1);
                layout.WriteInteger(section, "Dock Host Left", place.x());
                layout.WriteInteger(section, "Dock Host Top", place.y());
                layout.WriteInteger(section, "Dock Host Width", place.width());
                layout.WriteInteger(section, "Dock Host Height", place.height());
                layout.WriteBool(section, "Dock Host Visible", true);
                layout.WriteBool(section, "Visible", true);
            };
            host("OutputForm", "TPageControl");
            host("RAM", "TConjoinDockHost");
            host("ROM", "TConjoinDockHost");
            // Eval is written as undocked, with its own floating place.
            layout.WriteBool("Eval", "Docked", false);
            layout.WriteInteger("Eval", "Left", place.x());
            layout.WriteInteger("Eval", "Top", place.y());
            layout.WriteInteger("Eval", "Width", place.width());
            layout.WriteInteger("Eval", "Height", place.height());
            layout.WriteBool("Eval", "Visible", true);
        }
        // Destroying the old window, resetting the counters and building a new one repeats what
        // the fixture's constructor does.
        main.reset();
        ResetHostCounters();
        main = NewMain();
        {
            const platform::TIniFile layout(ini);
            for (const char* name : {"OutputForm", "RAM", "ROM", "Eval"})
                EXPECT_TRUE(main->lib->LoadDockForm(layout, main->Form(name), name)) << name;
            main->lib->LoadPanels(layout, "Dock Sites");
        }
        Settle(*main);
        TDockingLibModel& model = main->lib->Model();
        ASSERT_EQ(model.TabHosts().size(), 1u);
        ASSERT_EQ(model.ConjoinHosts().size(), 1u);
        const std::pair<const char*, QWidget*> windows[] = {
            {"the tabbed host", main->lib->TabHostWindow(*model.TabHosts().front())},
            {"the conjoin host", main->lib->ConjoinHostWindow(*model.ConjoinHosts().front())},
            {"the window floating alone", &main->Form("Eval")}};
        for (const auto& [what, window] : windows) {
            ASSERT_NE(window, nullptr) << what;
            EXPECT_TRUE(window->isWindow() && window->isVisible()) << what;
            // frameGeometry includes the window frame, so the whole decorated window must fit in
            // the available area.
            EXPECT_TRUE(screen.contains(window->frameGeometry()))
                << what << " stands at " << Text(window->frameGeometry()) << " on " << Text(screen);
        }
    }
}

TEST_F(Docking, ALayoutSavedComesBackInANewMainWindow) {
    TDockingLibModel& model = main->lib->Model();
    auto form = [&](const char* n) -> TDockForm& { return main->Form(n); };
    for (auto& f : main->forms) model.SetVisible(*f, true);
    // Output and Find on two pages in the bottom panel.
    TTabDockHostModel& tabs = model.NewTabDockHost();
    model.ManualDock(tabs, model.BottomPanel());
    model.SetVisible(tabs, true);
    model.ManualDock(form("OutputForm"), tabs.PageControl1());
    model.ManualDock(form("Find"), tabs.PageControl1());
    model.ShowPanel(model.BottomPanel(), true);
    model.SetPanelSize(model.BottomPanel(), 120);
    // Watches above Stack in the right panel.
    model.ManualDock(form("Watches"), model.RightPanel());
    model.ManualDock(form("Stack"), model.RightPanel(), TDockSide::Bottom, &form("Watches"));
    // Eval floating; RAM and ROM side by side in a conjoin host.
    model.ManualFloat(form("Eval"), {480, 60, 220, 140});
    model.ManualFloat(form("RAM"), {60, 300, 200, 150});
    model.ManualFloat(form("ROM"), {300, 300, 200, 150});
    // ROM is dropped on RAM at a point near RAM's left edge and halfway down its 150-pixel height.
    // The check below expects ROM to end up on the left.
    model.CMDockClient(form("RAM"), form("ROM"), {5, 75});
    Settle(*main);
    model.SetPanelSize(model.RightPanel(), 230);
    Settle(*main);
    EXPECT_EQ(main->window->dockWidgetArea(&form("Stack")), Qt::RightDockWidgetArea);
    EXPECT_EQ(form("Watches").width(), 230);
    EXPECT_LT(form("Watches").y(), form("Stack").y());
    EXPECT_TRUE(main->window->tabifiedDockWidgets(&form("OutputForm")).contains(&form("Find")));
    EXPECT_EQ(form("OutputForm").TitleBar()->Caption(), "OutputForm, Find");
    TConjoinDockHost* conjoin = main->lib->ConjoinHostWindow(*model.ConjoinHosts().front());
    ASSERT_NE(conjoin, nullptr);
    EXPECT_TRUE(conjoin->isVisible());
    EXPECT_LT(form("ROM").mapToGlobal(QPoint()).x(), form("RAM").mapToGlobal(QPoint()).x())
        << "the dropped window sits on the left";

    // Where each window shows, in the main window's coordinates.
    auto places = [](TMain& m) {
        std::map<std::string, QRect> out;
        for (auto& f : m.forms)
            if (f->isVisible() && (f->HostDockSite() == nullptr || !f->HostDockSite()->IsPages() ||
                                   f->HostDockSite()->ActivePage() == f.get()))
                out[f->objectName().toStdString()] =
                    QRect(m.window->mapFromGlobal(f->mapToGlobal(QPoint())), f->size());
        return out;
    };
    const auto before = places(*main);
    const auto iniPath = dir / "qel.ini";
    {
        platform::TIniFile ini(iniPath);
        // Each form is saved under its object name, which is the same key LoadDockForm uses below.
        for (auto& f : main->forms) main->lib->SaveDockForm(ini, *f, f->objectName().toStdString());
        main->lib->SavePanels(ini, "Dock Sites");
    }
    // The first window is destroyed before the second is built, so the two never exist on screen
    // together.
    main.reset();

    // The next start: a new main window reads the layout back.
    ResetHostCounters();
    auto next = NewMain();
    TDockingLibModel& m2 = next->lib->Model();
    {
        platform::TIniFile ini(iniPath);
        for (auto& f : next->forms)
            EXPECT_TRUE(next->lib->LoadDockForm(ini, *f, f->objectName().toStdString()));
        next->lib->LoadPanels(ini, "Dock Sites");
    }
    Settle(*next);
    auto f2 = [&](const char* n) -> TDockForm& { return next->Form(n); };
    EXPECT_EQ(next->window->dockWidgetArea(&f2("Watches")), Qt::RightDockWidgetArea);
    EXPECT_EQ(next->window->dockWidgetArea(&f2("Stack")), Qt::RightDockWidgetArea);
    EXPECT_LT(f2("Watches").y(), f2("Stack").y());
    EXPECT_EQ(m2.RightPanel().width, 230);
    EXPECT_EQ(f2("Watches").width(), 230);
    EXPECT_EQ(next->window->dockWidgetArea(&f2("OutputForm")), Qt::BottomDockWidgetArea);
    EXPECT_EQ(m2.BottomPanel().height, 120);
    const auto after = places(*next);
    // at() throws if a form is missing from either map, so a form that failed to show also fails
    // the test.
    for (const char* name : {"Find", "Watches", "Stack", "Eval"})
        EXPECT_EQ(after.at(name), before.at(name))
            << name << " moved from " << Text(before.at(name)) << " to " << Text(after.at(name));
    EXPECT_TRUE(next->window->tabifiedDockWidgets(&f2("OutputForm")).contains(&f2("Find")));
    EXPECT_EQ(f2("OutputForm").TitleBar()->Caption(), "OutputForm, Find");
    EXPECT_TRUE(f2("Eval").isFloating());
    EXPECT_EQ(f2("Eval").geometry(), QRect(480, 60, 220, 140));
    ASSERT_EQ(m2.ConjoinHosts().size(), 1u);
    TConjoinDockHost* conjoin2 = next->lib->ConjoinHostWindow(*m2.ConjoinHosts().front());
    ASSERT_NE(conjoin2, nullptr);
    EXPECT_TRUE(conjoin2->isVisible());
    // Both forms must be inside the recreated conjoin window, not floating on their own.
    EXPECT_TRUE(conjoin2->isAncestorOf(&f2("RAM")) && conjoin2->isAncestorOf(&f2("ROM")));
    for (auto& f : next->forms) EXPECT_TRUE(f->isVisible()) << f->objectName().toStdString();

    // The picture: the main window with its floating windows where they are.
    QImage shot(800, 600, QImage::Format_RGB32);
    // The background colour marks any area not covered by a window in the picture.
    shot.fill(QColor(40, 60, 90));
    {
        QPainter p(&shot);
        p.drawPixmap(next->window->geometry().topLeft(), next->window->grab());
        // Every other visible top-level window is drawn at its own place. Rubber bands are
        // excluded, since the drag outline is one of them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != next->window.get() && w->isVisible() && w->isWindow() &&
                qobject_cast<QRubberBand*>(w) == nullptr)
                p.drawPixmap(w->geometry().topLeft(), w->grab());
    }
    // QEL_TEST_SCREENSHOTS is supplied by the build. mkpath creates the folder if it is missing,
    // so the save can succeed.
    const QString folder = QString(QEL_TEST_SCREENSHOTS);
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/docking.png"));
}

}  // namespace
