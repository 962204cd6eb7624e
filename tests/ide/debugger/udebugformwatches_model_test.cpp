// The Watches window's list and values, and the watch dialog's logic: the
// list without a session, the values through the real driver and watch
// library at a halt, the list in the project file.
#include "ide/debugger/udebugformwatches_model.h"

#include "tests/ide/debugger/watchsession.h"

using namespace debugger;
using namespace watchsession;

namespace {

std::vector<std::string> Counts(const TDebugFormWatchesModel& m) {
    std::vector<std::string> out;
    for (const auto& e : m.Elements()) out.push_back(e.Count);
    return out;
}

using Watches = WatchSession;

TEST_F(Watches, TheEntryRowBecomesWatchNAndDeletingKeepsTheOthersNumbers) {
    TDebugFormWatchesModel m(*model_);
    EXPECT_EQ(m.RowLimit(), 2);
    int changes = 0;
    m.OnChanged = [&] { ++changes; };
    for (const char* e : {"x", "y", "arr"}) m.SetCell(m.WatchCount() - 1, 1, e);
    EXPECT_EQ(Counts(m), (std::vector<std::string>{"1", "2", "3", ""}));
    EXPECT_EQ(m.RowLimit(), 5);
    EXPECT_GT(changes, 0);
    EXPECT_EQ(m.Elements().back().Expression, "") << "a fresh entry row";

    m.DeleteWatch(3);  // the entry row stays
    m.DeleteWatch(1);
    EXPECT_EQ(Counts(m), (std::vector<std::string>{"1", "3", ""}));
    EXPECT_EQ(m.RowLimit(), 4);

    // Saved and loaded again they are numbered afresh; a second load
    // replaces the list instead of adding to it.
    {
        platform::TIniFile ini(shell_.base + ".pjt");
        m.SaveSettings(ini);
    }
    const platform::TIniFile ini(shell_.base + ".pjt");
    EXPECT_EQ(ini.ReadString("debugwatch", "count", ""), "2");
    m.LoadSettings(ini);
    m.LoadSettings(ini);
    EXPECT_EQ(Counts(m), (std::vector<std::string>{"1", "2", ""}));
    EXPECT_EQ(m.Watch(0).Expression, "x");
    EXPECT_EQ(m.Watch(1).Expression, "arr");
    EXPECT_EQ(m.Col0Width, 75);

    // The dialog's watch goes in before the entry row; too long is cut.
    m.AddWatch(std::string(300, 'z'));
    EXPECT_EQ(m.Watch(2).Count, "3");
    EXPECT_EQ(m.Watch(2).Expression.size(), 255u);
    m.DeleteAll();
    EXPECT_EQ(Counts(m), std::vector<std::string>{""});
}

// The watch count of a project file is bounded by the entries it holds.
TEST_F(Watches, ADamagedCountLoadsTheWatchesThereAre) {
    struct Case {
        const char* count;
        std::vector<std::string> counts;
    } cases[] = {
        {"2147483647", {"1", "3", "9", ""}},
        {"-1", {""}},
        {"many", {""}},
        {"3", {"1", "2", "3", ""}},  // within bounds: a missing one reads empty
    };
    for (const auto& c : cases) {
        qeltest::WriteText(shell_.base + ".pjt", "[debugwatch]\r\ncount=" + std::string(c.count) +
                                                     "\r\ne1=x\r\ne3=z\r\ne9=q\r\n");
        TDebugFormWatchesModel m(*model_);
        m.LoadSettings(platform::TIniFile(shell_.base + ".pjt"));
        EXPECT_EQ(Counts(m), c.counts) << c.count;
    }
}

TEST_F(Watches, AColumnWidthNoScreenHoldsTakesTheDefault) {
    for (const auto& [stored, width] : std::vector<std::pair<std::string, int>>{
             {"120", 120}, {"4096", 4096}, {"4097", 75}, {"0", 75}, {"-20", 75}, {"wide", 75}}) {
        qeltest::WriteText(shell_.base + ".pjt", "[qeldebug]\r\nwatchcol0=" + stored + "\r\n");
        TDebugFormWatchesModel m(*model_);
        m.LoadSettings(platform::TIniFile(shell_.base + ".pjt"));
        EXPECT_EQ(m.Col0Width, width) << stored;
    }
}

TEST_F(Watches, ValuesAtAHaltNoneWhileRunning) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Poke(kX, {42});
    Poke(kP1, {7, 9});
    Poke(kArr, {1, 2, 3});
    TDebugFormWatchesModel m(*model_);
    m.Memory = [this] { return memory_.get(); };
    m.Started();
    for (const char* e : {"x", "p1", "arr,h", "LIMIT", "nothere"}) m.AddWatch(e);
    EXPECT_EQ(m.Watch(0).Value, "42");
    EXPECT_EQ(m.Watch(1).Value, "(a: 7, b: 9)");
    EXPECT_EQ(m.Watch(2).Value, "(0x01,0x02,0x03)");
    EXPECT_EQ(m.Watch(3).Value, "10");
    EXPECT_EQ(m.Watch(4).Value.rfind("ERROR", 0), 0u) << "the library's error text is the value";

    // Running: nothing is evaluated.
    model_->SetState(dsRunning);
    Poke(kX, {43});
    m.RefreshValues();
    EXPECT_EQ(m.Watch(0).Value, "42");
    model_->SetState(dsReady);
    m.RefreshValues();
    EXPECT_EQ(m.Watch(0).Value, "43");
    EXPECT_EQ(Shown(kX), 43) << "the RAM window shows what the watches read";

    // The session's end empties the list.
    m.Stopped();
    EXPECT_EQ(m.WatchCount(), 1);
}

TEST_F(Watches, ADialogThatListsTheSymbolsInScopeAndReopensTheFormat) {
    ASSERT_NO_FATAL_FAILURE(Start());
    TWatchDialogModel d;
    d.FillSymbolLists(*model_, 0, 3);
    // The library lists the structure's members among the globals.
    EXPECT_EQ(d.Variables, (std::vector<std::string>{"x", "y", "a", "b", "p1", "arr", "@TASKINFO1",
                                                     "@TASKINFO2", "@TASKINFO3", "@CURRENT_TASK"}));
    EXPECT_EQ(d.Defines, std::vector<std::string>{"#define LIMIT  10"});
    EXPECT_EQ(d.VariableIndex, 0);

    // OK on an empty expression takes the word of the last list used: at
    // first the #defines.
    EXPECT_EQ(d.Accept(), "LIMIT");
    d.Expression.clear();
    d.VariableIndex = 4;
    d.AddVariable();
    d.Format = wfFloatPlaces;
    d.Places = 3;
    EXPECT_EQ(d.Accept(), "p1,.3");
    d.EditMode = true;
    EXPECT_EQ(d.OkCaption(), "Edit Watch");
}

// A library that returns without writing a text leaves the value empty,
// whatever the watch showed before.
TEST(WatchValues, NothingWrittenShowsAnEmptyValue) {
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;
    sessiontest::TFakeShell shell;
    sessiontest::TFakeView view;
    fs::create_directories(dir.Path() / "work");
    WriteHex(dir.Path() / "work" / "proj.hex", "PIC16F877A", Fixture("pic16", "f877a_dbg.hex"));
    shell.base = (dir.Path() / "work" / "proj").string();
    shell.ini = (dir.Path() / "qel.ini").string();
    shell.format = kDebugFormatExpandedCod;
    platform::TIniFile(shell.ini).WriteString("qeldebug", "Debugger-type", "Simulator");
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    TDbgFormModel model(shell, view);
    view.model = &model;
    model.WatchLibraryPath = [] { return std::string(QEL_FAKE_WATCH); };
    model.Configure().CandidateDlls = [] { return std::vector<std::string>{QEL_FAKE_SIMULATOR}; };
    model.EnableDebugger();
    ASSERT_EQ(model.State(), dsReady) << ui.HistoryText();
    TDebugFormWatchesModel m(model);
    m.SetCell(0, 1, "x");
    m.SetCell(0, 2, "ignored: the value is no cell to edit");
    EXPECT_EQ(m.Watch(0).Value, "");
    model.StopDebugger(true, nullptr);
    for (int i = 0; i < 50 && view.timer; ++i) view.Tick();
}

TEST(WatchDialog, SetExpressionSplitsOffOnlyTheSuffixesTheLibraryKnows) {
    struct Case {
        const char* text;
        const char* expression;
        TWatchFormat format;
        int places;
    } cases[] = {
        {"x,h", "x", wfHex, 4},
        {"x,b", "x", wfBinary, 4},
        {"x,c", "x", wfCharacter, 4},
        {"x,s", "x", wfString, 4},
        {"f,.2", "f", wfFloatPlaces, 2},
        {"f,.", "f", wfFloatPlaces, 0},
        {"x", "x", wfDecimal, 4},
        // Another tail stays part of the expression.
        {"a,B", "a,B", wfDecimal, 4},
        {"f(a,b)", "f(a,b)", wfDecimal, 4},
        {"f(a,b),h", "f(a,b)", wfHex, 4},
        {"f,.x", "f,.x", wfDecimal, 4},
    };
    for (const Case& c : cases) {
        TWatchDialogModel d;
        d.SetExpression(c.text);
        EXPECT_EQ(d.Expression, c.expression) << c.text;
        EXPECT_EQ(d.Format, c.format) << c.text;
        EXPECT_EQ(d.Places, c.places) << c.text;
        // What reopens is what was saved.
        EXPECT_EQ(d.Accept(), std::string(c.text) == "f,." ? "f,.0" : c.text) << c.text;
    }
}

TEST(WatchDialog, SymbolListsSplitIntoItems) {
    EXPECT_EQ(SplitSymbolList("x\r\ny\r\n\x01z w\t\r\n"),
              (std::vector<std::string>{"x", "y", "z w"}));
    EXPECT_EQ(TWatchDialogModel::DefineWord("#define LIMIT  10"), "LIMIT");
    EXPECT_EQ(TWatchDialogModel::VariableWord("tmp (Local to add)"), "tmp");
}

}  // namespace
