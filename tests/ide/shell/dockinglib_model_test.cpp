/*
 * Tests the docking model: dropping windows on each other, on panels and on page controls, the
 * hosts this builds and removes, captions, visibility hand-over, panel sizes, and saving and
 * restoring the layout through an ini file. TestForm stands in for a window and records the
 * custom-dock restore it receives; the DockModel fixture resets the host counters, sets an 800x600
 * client and makes floating, visible windows through Form. Several changes complete only when
 * DeliverPostedMessages runs, which is when emptied hosts are removed or hidden and a remaining
 * window is floated. DockLayout adds a temporary ini path; layouts are saved from one library and
 * loaded into a fresh one, with bad or out-of-range values falling back to defaults.
 */
#include "ide/shell/dockinglib_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "platform/inifile.h"
#include "tests/support/tempdir.h"

using namespace shell;

namespace {

// A dockable window that remembers what the framework asked of it.
class TestForm : public TDockFormModel {
 public:
    TestForm(std::string name, std::string caption)
        : TDockFormModel(std::move(name), std::move(caption)) {}
    // Reorders the arguments into TDockRect's left, top, width, height order and reports success
    // only for tag 500, the tag the custom-site tests give their pages.
    bool RestoreCustomDock(int top, int left, int height, int width, int tag,
                           bool visible) override {
        custom = {left, top, width, height};
        customTag = tag;
        customVisible = visible;
        return tag == 500;
    }
    // Without a predicate every client is accepted.
    bool AcceptsDockClient(const TDockClientModel& client) const override {
        return accepts ? accepts(client) : true;
    }
    // Empty unless a test sets offered.
    std::optional<TDockRect> OfferedDockRect() const override { return offered; }
    std::function<bool(const TDockClientModel&)> accepts;
    std::optional<TDockRect> offered;
    TDockRect custom;
    int customTag = -1;
    bool customVisible = false;
};

class DockModel : public ::testing::Test {
 protected:
    // The host counters are not part of a library, so they are reset here for tag numbers to start
    // from the same value in each test; an 800x600 client makes a quarter 200 wide and 150 high.
    DockModel() {
        ResetHostCounters();
        lib.SetMainClientSize(800, 600);
    }
    // A window registered with the library, floating and shown.
    TestForm& Form(const std::string& name, TDockRect at = {100, 100, 200, 150}) {
        // unique_ptr keeps each form at a fixed address while the vector grows, so the returned
        // reference and the pointers the library holds stay valid.
        forms.push_back(std::make_unique<TestForm>(name, name + " caption"));
        TestForm& f = *forms.back();
        f.bounds = at;
        lib.CreateDocked(f);
        lib.ManualFloat(f, at);
        lib.SetVisible(f, true);
        return f;
    }
    // Drop points are in the target window's own coordinates, so half its width and height is its
    // centre, which falls in the Client zone.
    TDockPoint Centre(const TDockFormModel& f) { return {f.bounds.width / 2, f.bounds.height / 2}; }

    TDockingLibModel lib;
    std::vector<std::unique_ptr<TestForm>> forms;
};

TEST(DockSideAt, FindsTheFiveZonesWithTheirBordersAndOutlines) {
    struct Case {
        int w, h;
        TDockPoint p;
        TDockSide side;
        TDockRect outline;
    };
    // Side outlines are the window's halves; the client outline spans from the first fifth to the
    // fourth fifth on both axes.
    const TDockRect leftHalf{0, 0, 50, 50}, topHalf{0, 0, 100, 25}, rightHalf{50, 0, 50, 50},
        bottomHalf{0, 25, 100, 25}, centre{20, 10, 60, 30};
    // For 100x50, Left is x < W/5 = 20 and Right x >= W/5*4 = 80, both full height; between them
    // Top is y < H/5 = 10 and Bottom y >= H/5*4 = 40; the rest is Client, outline {20, 10, 60,
    // 30}. Points outside the window give None, whose outline is not compared.
    const Case cases[] = {
        {100, 50, {0, 0}, TDockSide::Left, leftHalf},
        {100, 50, {19, 49}, TDockSide::Left, leftHalf},
        {100, 50, {20, 0}, TDockSide::Top, topHalf},
        {100, 50, {79, 9}, TDockSide::Top, topHalf},
        {100, 50, {80, 0}, TDockSide::Right, rightHalf},
        {100, 50, {99, 49}, TDockSide::Right, rightHalf},
        {100, 50, {20, 40}, TDockSide::Bottom, bottomHalf},
        {100, 50, {79, 49}, TDockSide::Bottom, bottomHalf},
        {100, 50, {20, 10}, TDockSide::Client, centre},
        {100, 50, {79, 39}, TDockSide::Client, centre},
        {100, 50, {100, 10}, TDockSide::None, {}},
        {100, 50, {50, 50}, TDockSide::None, {}},
        {100, 50, {-1, 10}, TDockSide::None, {}},
        // Integer divisions: W/5*4 of 104 is 80, not 83.
        {104, 54, {80, 20}, TDockSide::Right, {52, 0, 52, 54}},
        {104, 54, {79, 20}, TDockSide::Client, {20, 10, 60, 30}},
        {104, 54, {40, 40}, TDockSide::Bottom, {0, 27, 104, 27}},
    };
    for (const auto& c : cases) {
        const auto at = DockSideAt(c.w, c.h, c.p);
        EXPECT_EQ(at.side, c.side) << c.w << "x" << c.h << " at " << c.p.x << "," << c.p.y;
        if (c.side != TDockSide::None) {
            EXPECT_EQ(at.outline, c.outline) << "outline at " << c.p.x << "," << c.p.y;
        }
    }
}

TEST(HexTransport, KeepsPairsDropsAnOddDigitAndRefusesABadPair) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // An odd last digit is dropped, as in "ABC"; a pair that is not hex, like "0G" or " 1",
    // empties the whole result, even the good 00 before it.
    const Case cases[] = {
        {"0A1bFF", {0x0A, 0x1B, 0xFF}}, {"ABC", {0xAB}}, {"", {}}, {"0G", {}}, {"00 1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.text;
    // Output digits are upper case, two per byte.
    EXPECT_EQ(BytesToHex({0x00, 0xAB, 0x7f}), "00AB7F");
}

TEST_F(DockModel, DropOnAFloatingWindowMakesATabOrConjoinHostBySide) {
    struct Case {
        TDockPoint p;  // in a 200x150 window
        bool tabHost;
        TDockOrientation orientation;
        bool droppedFirst;
    };
    // In a 200x150 window the side zones are x < 40, x >= 160, y < 30 and y >= 120: the centre
    // makes a tab host, a side a conjoin host, vertical for left and right and horizontal for top
    // and bottom, with the dropped window first for a left or top drop.
    const Case cases[] = {
        {{100, 75}, true, TDockOrientation::None, false},
        {{10, 75}, false, TDockOrientation::Vertical, true},
        {{195, 75}, false, TDockOrientation::Vertical, false},
        {{100, 5}, false, TDockOrientation::Horizontal, true},
        {{100, 145}, false, TDockOrientation::Horizontal, false},
    };
    // Each case gets its own library and reset counters; this local lib hides the fixture's one.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "drop at " << c.p.x << "," << c.p.y);
        ResetHostCounters();
        TDockingLibModel lib;
        TestForm target("Target", "Target caption"), dropped("Dropped", "Dropped caption");
        for (auto* f : {&target, &dropped}) {
            lib.CreateDocked(*f);
            lib.SetVisible(*f, true);
        }
        lib.ManualFloat(target, {300, 200, 200, 150});
        lib.ManualFloat(dropped, {10, 10, 120, 80});
        lib.CMDockClient(target, dropped, c.p);
        // Once docked into a host, neither window takes drops itself.
        EXPECT_FALSE(target.dockSite);
        EXPECT_FALSE(dropped.dockSite);
        if (c.tabHost) {
            ASSERT_EQ(lib.TabHosts().size(), 1u);
            TTabDockHostModel& host = *lib.TabHosts().front();
            // A tab host numbers its page control, from 2 after a reset, and keeps its own tag at
            // 0; a conjoin host carries the number on the host.
            EXPECT_EQ(host.PageControl1().tag, 2) << "the first tab host is number 2";
            EXPECT_EQ(host.tag, 0);
            EXPECT_EQ(host.PageControl1().DockClients(),
                      (std::vector<TDockClientModel*>{&target, &dropped}));
            // The new host takes the target's floating rectangle.
            EXPECT_EQ(host.bounds, (TDockRect{300, 200, 200, 150}));
            EXPECT_TRUE(host.Visible());
            EXPECT_EQ(host.Caption(), "Target caption, Dropped caption");
        } else {
            ASSERT_EQ(lib.ConjoinHosts().size(), 1u);
            TConjoinDockHostModel& host = *lib.ConjoinHosts().front();
            EXPECT_EQ(host.tag, 2);
            EXPECT_EQ(host.Zones().orientation, c.orientation);
            const auto expect = c.droppedFirst ? std::vector<TDockClientModel*>{&dropped, &target}
                                               : std::vector<TDockClientModel*>{&target, &dropped};
            EXPECT_EQ(host.Zones().Leaves(), expect);
            EXPECT_EQ(dropped.DockOrientation(), c.orientation);
            EXPECT_TRUE(host.Visible());
            EXPECT_EQ(host.bounds, (TDockRect{300, 200, 200, 150}));
        }
    }
}

TEST_F(DockModel, ATabHostDroppedOnAWindowInAPanelMovesAllItsPagesIntoOneNewHostThere) {
    TestForm& a = Form("A");
    TestForm& b = Form("B");
    TestForm& inPanel = Form("P");
    TestForm& other = Form("Q");
    lib.ManualDock(inPanel, lib.BottomPanel());
    // P and Q share the bottom panel, Q to P's right.
    lib.ManualDock(other, lib.BottomPanel(), TDockSide::Right, &inPanel);
    // A centre drop: A and B form a floating tab host.
    lib.CMDockClient(a, b, Centre(a));
    TTabDockHostModel* floating = lib.TabHosts().front();

    // Dropping that host on P's centre makes a new host, page tag 3, whose pages are P and then A
    // and B in their old order.
    lib.CMDockClient(inPanel, *floating, Centre(inPanel));
    // The emptied floating host is removed only when the posted message is delivered.
    lib.DeliverPostedMessages();

    ASSERT_EQ(lib.TabHosts().size(), 1u) << "the emptied floating host is gone";
    TTabDockHostModel& host = *lib.TabHosts().front();
    EXPECT_EQ(host.PageControl1().tag, 3);
    EXPECT_EQ(host.PageControl1().DockClients(),
              (std::vector<TDockClientModel*>{&inPanel, &a, &b}));
    EXPECT_EQ(host.HostDockSite(), &lib.BottomPanel());
    EXPECT_EQ(lib.BottomPanel().Zones().Leaves(), (std::vector<TDockClientModel*>{&host, &other}))
        << "the host takes the window's place";
    EXPECT_TRUE(host.Visible());
    // The bottom panel opened to hold the host.
    EXPECT_GT(lib.BottomPanel().height, 0);
}

TEST_F(DockModel, ASideDropOnAWindowInAPanelDocksBesideIt) {
    TestForm& p = Form("P");
    TestForm& d = Form("D");
    lib.ManualDock(p, lib.LeftPanel());
    // One column inside the right edge is the Right zone, so D docks beside P in the panel instead
    // of forming a tab host.
    lib.CMDockClient(p, d, {p.bounds.width - 1, p.bounds.height / 2});
    EXPECT_EQ(d.HostDockSite(), &lib.LeftPanel());
    EXPECT_EQ(lib.LeftPanel().Zones().orientation, TDockOrientation::Vertical);
    EXPECT_EQ(lib.LeftPanel().Zones().Leaves(), (std::vector<TDockClientModel*>{&p, &d}));
    EXPECT_TRUE(lib.TabHosts().empty());
}

TEST_F(DockModel, DraggingOneOfTwoOutOfAFloatingTabHostFloatsTheOtherAtItsPlace) {
    TestForm& a = Form("A", {50, 60, 300, 200});
    TestForm& b = Form("B");
    lib.CMDockClient(a, b, Centre(a));
    TTabDockHostModel* host = lib.TabHosts().front();
    // screenOrigin stands for where A is on screen while it sits on its page.
    a.screenOrigin = {52, 80};
    // Floating B leaves A alone in the host; the caption updates at once, while the host's removal
    // waits for the posted message.
    lib.ManualFloat(b, {400, 300, 120, 80});
    EXPECT_TRUE(b.dockSite) << "a window leaving a page takes drops again";
    EXPECT_TRUE(lib.HasPostedMessages());
    EXPECT_EQ(host->Caption(), "A caption");
    lib.DeliverPostedMessages();
    EXPECT_TRUE(lib.TabHosts().empty());
    EXPECT_TRUE(a.Floating());
    // A floats at its screen origin and keeps its 300x200 size.
    EXPECT_EQ(a.bounds, (TDockRect{52, 80, 300, 200}));
}

TEST_F(DockModel, ClosingTheLastVisibleWindowOfAFloatingTabHostHidesTheHost) {
    TestForm& a = Form("A");
    TestForm& b = Form("B");
    TestForm& c = Form("C");
    lib.CMDockClient(a, b, Centre(a));
    TTabDockHostModel* host = lib.TabHosts().front();
    // C joins the pages directly, making three.
    lib.DropOnPages(host->PageControl1(), c);
    EXPECT_FALSE(lib.PageControl1GetSiteInfo(host->PageControl1(), c)) << "already there";
    lib.CloseForm(a);
    lib.CloseForm(b);
    EXPECT_EQ(host->Caption(), "C caption");
    // With C still shown, delivering the messages leaves the host visible.
    lib.DeliverPostedMessages();
    EXPECT_TRUE(host->Visible());
    lib.CloseForm(c);
    EXPECT_EQ(host->Caption(), "");
    // Once no page is visible the delivered message hides the host but keeps it listed.
    lib.DeliverPostedMessages();
    ASSERT_EQ(lib.TabHosts().size(), 1u);
    EXPECT_FALSE(host->Visible());
    EXPECT_FALSE(lib.IsDockFormVisible(c));

    // Showing B reopens the host and makes B the active page.
    lib.ShowDockForm(b);
    EXPECT_TRUE(host->Visible());
    EXPECT_TRUE(b.Visible()) << "the window comes into view on its page";
    EXPECT_EQ(host->PageControl1().ActivePage(), &b);
    EXPECT_TRUE(lib.IsDockFormVisible(b));
}

TEST_F(DockModel, TheRightPanelCollapsesWithItsOnlyWindowAndComesBackAtItsWidth) {
    TestForm& f = Form("F");
    lib.ManualDock(f, lib.RightPanel());
    EXPECT_EQ(lib.RightPanel().width, 200) << "a quarter of the client width the first time";
    EXPECT_EQ(lib.RightWidth(), 200);
    EXPECT_TRUE(lib.RightPanel().splitterVisible);
    EXPECT_EQ(lib.RightPanel().splitterPos, 800 - 200 - kSplitterSize - 10);
    EXPECT_TRUE(lib.IsDockFormVisible(f));

    // The panel is resized by hand before the window closes, and that width is remembered.
    lib.SetPanelSize(lib.RightPanel(), 260);
    lib.CloseForm(f);
    EXPECT_EQ(lib.RightPanel().width, 0);
    EXPECT_FALSE(lib.RightPanel().splitterVisible);
    EXPECT_FALSE(lib.IsDockFormVisible(f));
    // Setting 0 while collapsed does not replace the remembered 260, which showing the window
    // brings back.
    lib.SetPanelSize(lib.RightPanel(), 0);

    lib.ShowDockForm(f);
    EXPECT_EQ(lib.RightPanel().width, 260);
    EXPECT_TRUE(lib.RightPanel().splitterVisible);
    EXPECT_TRUE(f.Visible());
}

TEST_F(DockModel, ShowPanelSizesEachPanelAndPlacesItsSplitter) {
    lib.ShowPanel(lib.LeftPanel(), true);
    lib.ShowPanel(lib.BottomPanel(), true);
    EXPECT_EQ(lib.LeftPanel().width, 200);
    EXPECT_EQ(lib.LeftPanel().splitterPos, kSplitterSize + 200);
    EXPECT_EQ(lib.BottomPanel().height, 150);
    EXPECT_EQ(lib.BottomPanel().panelTop, -150);
    EXPECT_EQ(lib.BottomPanel().splitterPos, -150 - kSplitterSize);

    TestForm& a = Form("A");
    TestForm& b = Form("B");
    lib.ManualDock(a, lib.BottomPanel());
    lib.ManualDock(b, lib.BottomPanel());
    lib.ShowPanel(lib.BottomPanel(), false);
    EXPECT_EQ(lib.BottomPanel().height, 150) << "two visible windows keep the panel open";
}

TEST_F(DockModel, PanelDropOutlinesAreAQuarterOfTheMainWindow) {
    lib.ShowPanel(lib.RightPanel(), true);
    // Left and right outlines take a quarter of the 800 width, 200, and the bottom one a quarter
    // of the 600 height, 150; with the right panel shown its outline starts at -200 with width
    // 400.
    EXPECT_EQ(lib.PanelDockOutline(lib.LeftPanel()), (TDockRect{0, 0, 200, 600}));
    EXPECT_EQ(lib.PanelDockOutline(lib.RightPanel()), (TDockRect{-200, 0, 400, 600}));
    EXPECT_EQ(lib.PanelDockOutline(lib.BottomPanel()), (TDockRect{0, -150, 800, 150}));
}

TEST_F(DockModel, TabHostCaptionsJoinTheVisibleWindowsInDockingOrder) {
    TestForm& a = Form("A");
    TestForm& b = Form("B");
    TestForm& c = Form("C");
    lib.CMDockClient(a, b, Centre(a));
    TTabDockHostModel& host = *lib.TabHosts().front();
    lib.DropOnPages(host.PageControl1(), c);
    struct Case {
        bool aVisible, bVisible, cVisible;
        TDockClientModel* exclude;
        const char* caption;
    };
    const Case cases[] = {
        {true, true, true, nullptr, "A caption, B caption, C caption"},
        {true, false, true, nullptr, "A caption, C caption"},
        {true, true, true, &c, "A caption, B caption"},
        {false, true, false, &b, ""},
        {false, false, true, nullptr, "C caption"},
    };
    // Visibility is set before UpdateCaption, so the caption reflects this case; an excluded
    // window is left out even when visible, and captions keep the docking order A, B, C.
    for (const auto& k : cases) {
        lib.SetVisible(a, k.aVisible);
        lib.SetVisible(b, k.bVisible);
        lib.SetVisible(c, k.cVisible);
        lib.UpdateCaption(host, k.exclude);
        EXPECT_EQ(host.Caption(), k.caption);
    }
}

TEST_F(DockModel, ShowNotificationsComeFromTheWindowAndFromItsPage) {
    TestForm& a = Form("A");
    TestForm& b = Form("B");
    std::vector<std::string> seen;
    // TDockSender holds the form when the window itself is shown and the page control when its
    // page is made active.
    a.OnDockShow = [&](const TDockSender& s) {
        seen.push_back(std::holds_alternative<TDockFormModel*>(s) ? "form" : "pages");
    };
    lib.CloseForm(a);
    lib.ShowDockForm(a);
    // Docking A as a page and activating B send A no notification; only activating A's page does.
    lib.CMDockClient(b, a, Centre(b));
    TTabDockHostModel& host = *lib.TabHosts().front();
    lib.SetActivePage(host.PageControl1(), &b);
    lib.SetActivePage(host.PageControl1(), &a);
    EXPECT_EQ(seen, (std::vector<std::string>{"form", "pages"}));
}

TEST_F(DockModel, HidingTheActivePageHandsOverToTheNextVisiblePageElseTheOneBefore) {
    TestForm& owner = Form("Owner");
    // Tag 500 is the one TestForm's custom restore accepts.
    TDockSiteModel& pages = lib.NewCustomSite(owner, 500);
    TestForm* f[4] = {&Form("A"), &Form("B"), &Form("C"), &Form("D")};
    for (TestForm* p : f) lib.ManualDock(*p, pages);
    int notified = 0;
    f[2]->OnDockShow = [&](const TDockSender&) { ++notified; };
    struct Step {
        int active, hide, expected;  // indexes into f; -1 none
    } steps[] = {
        {1, 1, 2},  // the next one
        {0, 3, 0},  // hiding another page changes nothing
        {2, 2, 0},  // D hidden: the one before
        {0, 0, 0},  // nothing else visible: it stays
    };
    // Hidden pages stay hidden across steps: in the third, B and D are already hidden, so with C
    // hidden too the search goes back past B to A. In the last, A is the only page left and stays
    // active though hidden.
    for (const auto& s : steps) {
        lib.SetActivePage(pages, f[s.active]);
        lib.SetVisible(*f[s.hide], false);
        EXPECT_EQ(pages.ActivePage(), f[s.expected])
            << "hiding " << f[s.hide]->Name() << " of active " << f[s.active]->Name();
    }
    EXPECT_EQ(notified, 2) << "C made active by hand and by the hand-over";
    // A window docked hidden holds the page only until its visibility is set.
    lib.SetVisible(*f[1], true);
    TestForm& e = Form("E");
    lib.SetVisible(e, false);
    // Setting E hidden again hands the page over: nothing follows E and the hidden D and C precede
    // it, so B, shown again above, takes it.
    lib.ManualDock(e, pages);
    lib.SetVisible(e, false);
    EXPECT_EQ(pages.ActivePage(), f[1]);
}

TEST_F(DockModel, AWindowWithPagesOfItsOwnTakesOnlyTheClientsItAcceptsIntoThemAtItsOutline) {
    TestForm& owner = Form("Owner", {0, 0, 400, 300});
    TDockSiteModel& pages = lib.NewCustomSite(owner, 500);
    // With StandardDocking and StandardSite set, drops on the window are filtered by accepts and
    // outlined by offered.
    owner.StandardDocking = true;
    owner.StandardSite = &pages;
    owner.accepts = [](const TDockClientModel& c) { return c.Caption().starts_with("Debug"); };
    owner.offered = TDockRect{4, 30, 392, 240};
    TestForm& plain = Form("Plain");
    TestForm& ram = Form("DebugRam");
    TestForm& rom = Form("DebugRom");

    // DockOver returns the outline to draw, or nullopt for a refused drop; an accepted client gets
    // the offered rectangle even at a point in the Left zone.
    EXPECT_EQ(lib.DockOver(owner, plain, {200, 150}), std::nullopt) << "refused: no outline";
    EXPECT_EQ(lib.DockOver(owner, ram, {5, 5}), owner.offered) << "not the left zone's half";
    lib.CMDockClient(owner, plain, {200, 150});
    EXPECT_TRUE(plain.Floating()) << "a refused drop changes nothing";
    EXPECT_TRUE(lib.TabHosts().empty() && lib.ConjoinHosts().empty());
    lib.DropOnPages(pages, plain);
    EXPECT_TRUE(plain.Floating()) << "nor straight onto the pages";

    // Dropped on the window or on its pages: a page, hosting nothing.
    lib.CMDockClient(owner, ram, {5, 5});
    lib.DropOnPages(pages, rom);
    EXPECT_EQ(pages.DockClients(), (std::vector<TDockClientModel*>{&ram, &rom}));
    // Pages in the window's own site host nothing, so neither becomes a drop target.
    EXPECT_FALSE(ram.dockSite);
    EXPECT_FALSE(rom.dockSite);
    // A page dropped back on its window keeps its place.
    lib.CMDockClient(owner, ram, {200, 150});
    EXPECT_EQ(pages.DockClients(), (std::vector<TDockClientModel*>{&ram, &rom}));

    // While the pages' own role is off they take nothing.
    pages.dockSite = false;
    lib.ManualFloat(rom, {10, 10, 100, 100});
    EXPECT_TRUE(rom.dockSite) << "out of the pages it hosts windows again";
    EXPECT_FALSE(lib.PageControl1GetSiteInfo(pages, rom));
    lib.DropOnPages(pages, rom);
    EXPECT_TRUE(rom.Floating());
    pages.dockSite = true;
    // Turning the role back on lets rom be accepted again.
    EXPECT_TRUE(lib.PageControl1GetSiteInfo(pages, rom));
}

TEST_F(DockModel, ClosingAWindowOfAConjoinHostHidesTheHostWithItsLastWindow) {
    TestForm& a = Form("A");
    TestForm& b = Form("B");
    // (1, 1) is in the Left zone, so the drop makes a conjoin host.
    lib.CMDockClient(a, b, {1, 1});
    TConjoinDockHostModel& host = *lib.ConjoinHosts().front();
    EXPECT_EQ(host.Caption(), "A caption, B caption");
    lib.CloseForm(a);
    EXPECT_EQ(host.Caption(), "B caption");
    EXPECT_TRUE(host.Visible());
    lib.CloseForm(b);
    // Closing the last window hides the host without removing it, so showing B brings it back.
    EXPECT_FALSE(host.Visible());
    lib.ShowDockForm(b);
    EXPECT_TRUE(host.Visible());
    EXPECT_TRUE(b.Visible());

    // One leaving of two closes the host and the other floats.
    b.screenOrigin = {5, 6};
    // Floating A leaves B alone; on delivery the host goes and B floats at its screen origin.
    lib.ManualFloat(a, {0, 0, 100, 100});
    lib.DeliverPostedMessages();
    EXPECT_TRUE(lib.ConjoinHosts().empty());
    EXPECT_TRUE(b.Floating());
    EXPECT_EQ(b.bounds.left, 5);
}

class DockLayout : public DockModel {
 protected:
    qeltest::TempDir dir;
    // ini is built from dir, which is declared first and so constructed first.
    std::filesystem::path ini = dir / "qel.ini";
};

TEST_F(DockLayout, AFloatingWindowIsSavedUndockedAndComesBackAtItsPlace) {
    TestForm& f = Form("F", {40, 50, 300, 220});
    platform::TIniFile file(ini);
    // A floating window writes Docked and Dock Host as "0" and then just its own rectangle and
    // visibility, in this key order.
    lib.SaveDockForm(file, f, "OutputForm");
    EXPECT_EQ(file.ReadString("OutputForm", "Docked", ""), "0");
    EXPECT_EQ(file.ReadString("OutputForm", "Dock Host", ""), "0");
    EXPECT_EQ(file.ReadSection("OutputForm"),
              (std::vector<std::string>{"Docked", "Dock Host", "Height", "Width", "Top", "Left",
                                        "Visible"}));

    TDockingLibModel other;
    TestForm g("F", "F");
    other.CreateDocked(g);
    // g starts docked in a panel, so the load has to undock it.
    other.ManualDock(g, other.LeftPanel());
    EXPECT_TRUE(other.LoadDockForm(file, g, "OutputForm"));
    EXPECT_TRUE(g.Floating());
    EXPECT_EQ(g.bounds, (TDockRect{40, 50, 300, 220}));
    EXPECT_TRUE(g.Visible());
    EXPECT_TRUE(g.constraintsCleared);
    EXPECT_FALSE(other.LoadDockForm(file, g, "fqeldebug")) << "a missing section";
}

TEST_F(DockLayout, PanelWindowsAndTheirArrangementComeBack) {
    TestForm& a = Form("A");
    TestForm& b = Form("B");
    TestForm& c = Form("C");
    lib.ManualDock(a, lib.LeftPanel());
    // B goes below A and C right of B, nesting a split inside the panel.
    lib.ManualDock(b, lib.LeftPanel(), TDockSide::Bottom, &a);
    lib.ManualDock(c, lib.LeftPanel(), TDockSide::Right, &b);
    lib.SetPanelSize(lib.LeftPanel(), 240);
    platform::TIniFile file(ini);
    for (auto* f : {&a, &b, &c}) lib.SaveDockForm(file, *f, f->Name());
    lib.SavePanels(file, "Dock Sites");
    EXPECT_EQ(file.ReadString("B", "Dock Host", ""), "TPanel");
    EXPECT_EQ(file.ReadInteger("B", "Dock Host Tag", -1), 0);
    EXPECT_EQ(file.ReadInteger("A", "Orientation", -1), 1);
    EXPECT_EQ(file.ReadInteger("B", "Orientation", -1), 2);
    EXPECT_EQ(file.ReadInteger("C", "Orientation", -1), 2);
    EXPECT_EQ(file.ReadInteger("Dock Sites", "Left Width", -1), 240);
    EXPECT_EQ(file.ReadSection("Dock Sites"),
              (std::vector<std::string>{"Left Width", "Left Height", "Left Data", "Bottom Width",
                                        "Bottom Height", "Bottom Data", "Right Width",
                                        "Right Height", "Right Data"}));

    // Restored in another order into a fresh library, as at the next start.
    TDockingLibModel next;
    next.SetMainClientSize(800, 600);
    TestForm na("A", "A"), nb("B", "B"), nc("C", "C");
    // Windows are restored in reverse order, and LoadPanels runs after them to rebuild the
    // arrangement from the panel data.
    for (auto* f : {&nc, &nb, &na}) {
        next.CreateDocked(*f);
        EXPECT_TRUE(next.LoadDockForm(file, *f, f->Name()));
    }
    next.LoadPanels(file, "Dock Sites");
    const TDockZone& zones = next.LeftPanel().Zones();
    ASSERT_EQ(zones.orientation, TDockOrientation::Horizontal);
    ASSERT_EQ(zones.children.size(), 2u);
    // A fills the first zone; B and C share a vertical split in the second.
    EXPECT_EQ(zones.children[0].client, &na);
    EXPECT_EQ(zones.children[1].orientation, TDockOrientation::Vertical);
    EXPECT_EQ(zones.children[1].Leaves(), (std::vector<TDockClientModel*>{&nb, &nc}));
    EXPECT_EQ(next.LeftPanel().width, 240);
    EXPECT_EQ(next.LeftWidth(), 240);
    EXPECT_TRUE(next.LeftPanel().splitterVisible);
    EXPECT_EQ(next.RightPanel().width, 0) << "a panel without windows stays collapsed";
    EXPECT_TRUE(next.IsDockFormVisible(nb));
}

TEST_F(DockLayout, ATabHostTagNoHostHasMakesOneThatTheNextWindowJoins) {
    platform::TIniFile file(ini);
    const char* text =
        "[OutputForm]\r\nDocked=1\r\nDock Host=TPageControl\r\nDock Host Tag=7\r\n"
        "Dock Tab Host Tag=1\r\nDock Host Height=180\r\nDock Host Width=640\r\n"
        "Dock Host Top=0\r\nDock Host Left=0\r\nDock Host Visible=1\r\n"
        "Height=150\r\nWidth=600\r\nTop=20\r\nLeft=2\r\nVisible=1\r\n"
        "[Find]\r\nDocked=1\r\nDock Host=TPageControl\r\nDock Host Tag=7\r\n"
        "Dock Tab Host Tag=1\r\nVisible=0\r\nDock Host Visible=1\r\n"
        "[Dock Sites]\r\nBottom Height=180\r\n";
    // The ini object was made before the text is written, and the loads below still read the text.
    qeltest::WriteText(ini, text);
    TestForm& out = Form("OutputForm");
    TestForm& find = Form("Find");
    // Both sections name tab host tag 7, which no host has yet: the first load makes that host and
    // Find joins it.
    EXPECT_TRUE(lib.LoadDockForm(file, out, "OutputForm"));
    EXPECT_TRUE(lib.LoadDockForm(file, find, "Find"));
    lib.LoadPanels(file, "Dock Sites");
    ASSERT_EQ(lib.TabHosts().size(), 1u);
    TTabDockHostModel& host = *lib.TabHosts().front();
    EXPECT_EQ(host.tag, 7);
    EXPECT_EQ(host.PageControl1().tag, 7);
    EXPECT_EQ(host.bounds, (TDockRect{0, 0, 640, 180}));
    EXPECT_EQ(host.HostDockSite(), &lib.BottomPanel());
    EXPECT_EQ(host.PageControl1().DockClients(), (std::vector<TDockClientModel*>{&out, &find}));
    EXPECT_TRUE(host.Visible());
    // Find's Visible=0 keeps it hidden on its page, so the caption lists OutputForm alone.
    EXPECT_FALSE(find.Visible());
    EXPECT_EQ(host.Caption(), "OutputForm caption");
    // Bottom Height in Dock Sites sizes the panel the host was placed in.
    EXPECT_EQ(lib.BottomPanel().height, 180);
    EXPECT_EQ(TabHostCount(), 7) << "the counter is raised to the restored tag";
    // The counter raised to 7 makes the next tab host number 8.
    EXPECT_EQ(lib.NewTabDockHost().PageControl1().tag, 8);
}

TEST_F(DockLayout, AHostTagPastAnyLayoutTakesTheDefaultAndTheCountersStayCounting) {
    // 2147483647 once raised the counter to the last int: the next drop's
    // host overflowed it.
    for (const char* kind : {"TPageControl", "TConjoinDockHost"}) {
        SCOPED_TRACE(kind);
        ResetHostCounters();
        TDockingLibModel next;
        TestForm out("OutputForm", "OutputForm caption");
        next.CreateDocked(out);
        qeltest::WriteText(ini, std::string("[OutputForm]\r\nDocked=1\r\nDock Host=") + kind +
                                    "\r\nDock Host Tag=2147483647\r\nDock Tab Host Tag=70000\r\n"
                                    "Visible=1\r\n");
        EXPECT_TRUE(next.LoadDockForm(platform::TIniFile(ini), out, "OutputForm"));
        // The load does not take these tags as host numbers: both counters stay at 1 and the next
        // hosts get 2.
        EXPECT_EQ(TabHostCount(), 1);
        EXPECT_EQ(ConjoinHostCount(), 1);
        EXPECT_EQ(next.NewTabDockHost().PageControl1().tag, 2);
        EXPECT_EQ(next.NewConjoinDockHost().tag, 2);
    }
}

TEST_F(DockLayout, ConjoinAndCustomHostsAndCountersComeBack) {
    TestForm& a = Form("A", {10, 20, 200, 150});
    TestForm& b = Form("B");
    TestForm& c = Form("C");
    // (1, 1) is in A's Left zone, making a conjoin host.
    lib.CMDockClient(a, b, {1, 1});
    TConjoinDockHostModel& host = *lib.ConjoinHosts().front();
    // The host and C get distinct rectangles so the restore can be checked against them.
    host.bounds = {11, 22, 333, 244};
    c.bounds = {1, 2, 3, 4};
    platform::TIniFile file(ini);
    lib.SaveDockForm(file, a, "A");
    lib.SaveDockForm(file, b, "B");
    EXPECT_EQ(file.ReadString("A", "Dock Host", ""), "TConjoinDockHost");
    // A docked window writes its host's tag, rectangle and visibility before its own keys.
    EXPECT_EQ(file.ReadSection("A"),
              (std::vector<std::string>{"Docked", "Dock Host", "Dock Host Tag", "Dock Host Height",
                                        "Dock Host Width", "Dock Host Top", "Dock Host Left",
                                        "Dock Host Visible", "Height", "Width", "Top", "Left",
                                        "Visible"}));
    // A window in a site of its own is saved as a custom host.
    TDockSiteModel& pages = lib.NewCustomSite(a, 500);
    lib.ManualDock(c, pages);
    lib.SaveDockForm(file, c, "C");
    EXPECT_EQ(file.ReadString("C", "Dock Host", ""), "custom");
    EXPECT_EQ(file.ReadInteger("C", "Dock Host Tag", 0), 500);

    // Reset so the restored host's tag is compared against a known counter.
    ResetHostCounters();
    TDockingLibModel next;
    TestForm na("A", "A"), nb("B", "B"), nc("C", "C");
    for (auto* f : {&na, &nb, &nc}) next.CreateDocked(*f);
    EXPECT_TRUE(next.LoadDockForm(file, na, "A"));
    EXPECT_TRUE(next.LoadDockForm(file, nb, "B"));
    ASSERT_EQ(next.ConjoinHosts().size(), 1u);
    TConjoinDockHostModel& restored = *next.ConjoinHosts().front();
    // 2 is the saved tag and the counter is raised to it, so the next conjoin host gets 3.
    EXPECT_EQ(restored.tag, 2);
    EXPECT_EQ(restored.bounds, (TDockRect{11, 22, 333, 244}));
    EXPECT_TRUE(restored.Visible());
    EXPECT_EQ(restored.DockClients(), (std::vector<TDockClientModel*>{&na, &nb}));
    EXPECT_EQ(restored.Caption(), "A, B") << "the caption follows the restored windows";
    EXPECT_EQ(ConjoinHostCount(), 2);
    EXPECT_EQ(next.NewConjoinDockHost().tag, 3);

    EXPECT_TRUE(next.LoadDockForm(file, nc, "C"));
    // C's "custom" host hands tag 500 and C's saved rectangle to RestoreCustomDock, whose true
    // result the load returns.
    EXPECT_EQ(nc.customTag, 500);
    EXPECT_EQ(nc.custom, (TDockRect{1, 2, 3, 4}));
    // Rewritten with tag 9, RestoreCustomDock returns false and so does the load.
    qeltest::WriteText(ini, "[C]\r\nDock Host=custom\r\nDock Host Tag=9\r\n");
    EXPECT_FALSE(next.LoadDockForm(file, nc, "C")) << "the window's own answer";
}

TEST_F(DockLayout, NumbersThatDoNotParseAndBadPanelDataTakeTheDefaults) {
    TestForm& a = Form("A");
    TestForm& b = Form("B");
    lib.ManualDock(a, lib.RightPanel());
    lib.ManualDock(b, lib.RightPanel());
    const auto arrangement = lib.RightPanel().Zones().Leaves();
    platform::TIniFile file(ini);
    // Hex of bytes that are not a stream as SavePanelStream writes it.
    const std::string foreign = BytesToHex({'T', 'P', 'F', '0', 1, 2, 3});
    // The first 20 hex digits, 10 bytes, of a real saved stream: cut short.
    const std::string truncated = BytesToHex(lib.SavePanelStream(lib.RightPanel())).substr(0, 20);
    for (const std::string& data : {std::string("0Z12"), foreign, truncated}) {
        SCOPED_TRACE(data);
        qeltest::WriteText(ini, "[Dock Sites]\r\nRight Data=" + data +
                                    "\r\nRight Width=wide\r\n[A]\r\nDock Host=TPanel\r\n"
                                    "Dock Host Tag=x\r\nTop=?\r\n");
        // Bad Right Data leaves the current arrangement, and "wide" falls back to the default
        // width, a quarter of 800.
        lib.LoadPanels(file, "Dock Sites");
        EXPECT_EQ(lib.RightPanel().Zones().Leaves(), arrangement) << "layout kept";
        EXPECT_EQ(lib.RightPanel().width, 200) << "the default size";
    }
    // "Dock Host Tag" defaults to 1: the bottom panel; "Top" to 200.
    EXPECT_TRUE(lib.LoadDockForm(file, a, "A"));
    EXPECT_EQ(a.HostDockSite(), &lib.BottomPanel());
    EXPECT_EQ(a.bounds.top, 200);
}

TEST_F(DockLayout, PlacesAndSizesBeyondTheWindowSystemsTakeTheDefault) {
    // 16-bit coordinates: 4294967496 once wrapped to 200 and 2147483648 to
    // a negative width.
    struct Case {
        const char* place;  // Left, Top
        const char* size;   // Width, Height, the right panel's width
        TDockRect bounds;
        int panelWidth;
    } cases[] = {
        {"-32768", "32767", {-32768, -32768, 32767, 32767}, 32767},
        {"32767", "0", {32767, 32767, 0, 0}, 0},
        {"-32769", "-1", {200, 200, 200, 200}, 200},
        {"1000000000", "2147483648", {200, 200, 200, 200}, 200},
        {"4294967496", "32768", {200, 200, 200, 200}, 200},
    };
    // Values from -32768 to 32767 are taken as written, 0 included; a value outside that range
    // gives the default 200 for the rectangle and the panel width alike.
    platform::TIniFile file(ini);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " / " + c.size);
        const std::string p = c.place, s = c.size;
        qeltest::WriteText(ini, "[Dock Sites]\r\nRight Width=" + s +
                                    "\r\n[F]\r\nDocked=0\r\nLeft=" + p + "\r\nTop=" + p +
                                    "\r\nWidth=" + s + "\r\nHeight=" + s + "\r\n");
        // Form makes a new F per case, which the load then places from the written numbers.
        TestForm& f = Form("F");
        EXPECT_TRUE(lib.LoadDockForm(file, f, "F"));
        EXPECT_EQ(f.bounds, c.bounds);
        lib.LoadPanels(file, "Dock Sites");
        // The width the panel opens at: it holds no window yet.
        EXPECT_EQ(lib.RightWidth(), c.panelWidth);
    }
}

TEST_F(DockLayout, AFileThatCannotBeWrittenFailsNothing) {
    TestForm& a = Form("A");
    // A directory in place of the ini file makes writing it fail.
    std::filesystem::create_directories(dir / "folder.ini");
    platform::TIniFile file(dir / "folder.ini");
    // Saving to it must not throw; the test checks nothing else.
    EXPECT_NO_THROW(lib.SaveDockForm(file, a, "A"));
}

}  // namespace
