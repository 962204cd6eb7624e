// The Customize window's rules: the sorted item list, the first-start
// table, the toolbars' places, separators and [Shortcuts] values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ide/editor/qeltools_model.h"
#include "platform/inifile.h"
#include "tests/support/tempdir.h"

using namespace editor;

namespace {

TEST(ToolBarItems, SortsWithoutCaseAndFindsByHalves) {
    TToolBarItems items;
    int index = 7;
    EXPECT_FALSE(items.Find("Edit", index));
    EXPECT_EQ(index, -1) << "an empty list";
    for (const char* name : {"View", "edit Cut", "Edit", "General Open", "Debug"})
        items.Add({name, nullptr});
    items.Sort();
    std::vector<std::string> names;
    for (int i = 0; i < items.Count(); ++i) names.push_back(items.Items(i).Name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Debug", "Edit", "edit Cut", "General Open", "View"}));
    const struct {
        const char* name;
        bool found;
        int index;
    } cases[] = {
        {"EDIT CUT", true, 2},   {"debug", true, 0},
        {"View", true, 4},       {"Compile", false, -1},  // before the first
        {"Edit Copy", false, 1}, {"Zed", false, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(items.Find(c.name, index), c.found) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
}

TEST(ToolBarItems, DefaultsAndQelIniNames) {
    const struct {
        const char* name;
        bool visible;
    } cases[] = {
        {"General Open", true},
        {"File Open", true},
        {"General Open...", true},
        {"General eXit", false},
        {"general exit", false},
        {"Compile Compile", true},
        {"Compiler-Select", true},
        {"Tools", false},
        {"Help Index", true},
        {"Project Include Dirs...", false},
        {"Edit Indent Selection", true},
        {"View Call Tree", false},  // not in the table
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultVisible(c.name), c.visible) << c.name;
    EXPECT_EQ(IniItemName("General"), "File");
    EXPECT_EQ(IniItemName("General Save All"), "File Save All");
    EXPECT_EQ(IniItemName("Generally"), "Generally");
    EXPECT_EQ(ToolbarMenu("General"), "File");
    EXPECT_EQ(ToolbarMenu("Edit"), "Edit");
    EXPECT_EQ(StripAmpersands("Save A&ll"), "Save All");

    qeltest::TempDir dir;
    platform::TIniFile ini(dir / "qel.ini");
    ini.WriteString("Toolbar", "File Save As", "1");
    ini.WriteString("Toolbar", "Edit Undo", "0");
    EXPECT_TRUE(StoredVisible(ini, "General Save As"));
    EXPECT_FALSE(StoredVisible(ini, "Edit Undo"));
    EXPECT_TRUE(StoredVisible(ini, "Edit Cut")) << "not stored: the default";
}

TEST(ToolBarItems, FirstStartPlaces) {
    qeltest::TempDir dir;
    platform::TIniFile ini(dir / "qel.ini");
    const TToolbarPlace unset = ReadToolbarPlace(ini, "Edit");
    EXPECT_FALSE(unset.docked);
    EXPECT_FALSE(unset.hasLeft);
    EXPECT_EQ(unset.top, 28);
    WriteDefaultToolbarPlaces(ini);
    const TToolbarPlace file = ReadToolbarPlace(ini, "File");
    EXPECT_TRUE(file.docked && file.hasLeft);
    EXPECT_EQ(file.left, 11);
    EXPECT_EQ(file.width, 207);
    const TToolbarPlace tools = ReadToolbarPlace(ini, "Tools");
    EXPECT_EQ(tools.top, 28);
    EXPECT_EQ(tools.height, 0);
    EXPECT_EQ(tools.width, 0);
    EXPECT_EQ(ini.ReadString("Toolbar Position", "Compiler-Select width", ""), "126");
}

TEST(ToolBarItems, SeparatorsShowOnlyBetweenVisibleButtons) {
    // b a visible button, h a hidden one, | a separator; the result marks
    // the separators that show with |, hidden ones with '.'.
    const struct {
        const char* bar;
        const char* want;
    } cases[] = {
        {"b|b", "b|b"}, {"|b|", ".b."},     {"b||b", "b|.b"}, {"b|h|b", "b|h.b"}, {"h|b", "h.b"},
        {"b|h", "b.h"}, {"b|b|b", "b|b|b"}, {"", ""},         {"hh|hh", "hh.hh"},
    };
    for (const auto& c : cases) {
        std::vector<bool> separators, visible;
        for (char ch : std::string(c.bar)) {
            separators.push_back(ch == '|');
            visible.push_back(ch != 'h');
        }
        const auto shown = TidySeparators(separators, visible);
        std::string got;
        for (size_t i = 0; i < shown.size(); ++i)
            got += separators[i] ? (shown[i] ? '|' : '.') : c.bar[i];
        EXPECT_EQ(got, c.want) << c.bar;
    }
}

// A row that would run past the window's edge gives up room, the nearest to
// its end first, before any toolbar is squeezed below its own width.
TEST(ToolBarItems, ARowGivesUpRoomToFitTheWindow) {
    const struct {
        const char* what;
        std::vector<int> widths, own;
        int rowWidth;
        std::vector<int> want;
    } cases[] = {
        {"fits: the room stays", {207, 200, 23, 92}, {207, 126, 23, 92}, 600, {207, 200, 23, 92}},
        {"one pixel over", {207, 200, 23, 92}, {207, 126, 23, 92}, 521, {207, 199, 23, 92}},
        {"the room nearest the end goes first",
         {100, 150, 150, 50},
         {100, 100, 100, 50},
         400,
         {100, 150, 100, 50}},
        {"then the next one to the left",
         {100, 150, 150, 50},
         {100, 100, 100, 50},
         380,
         {100, 130, 100, 50}},
        {"the last toolbar's own stretch", {100, 300}, {100, 50}, 200, {100, 100}},
        {"too narrow for the toolbars alone", {100, 150, 80}, {100, 100, 80}, 200, {100, 100, 80}},
        {"a width below its own counts as its own", {10, 150}, {60, 100}, 400, {60, 150}},
        {"no window width yet", {100, 150}, {100, 100}, 0, {100, 150}},
    };
    for (const auto& c : cases) {
        std::vector<int> widths = c.widths;
        FitToolbarRow(widths, c.own, c.rowWidth);
        EXPECT_EQ(widths, c.want) << c.what;
    }
}

// A row whose toolbars alone are wider than the window goes on in further
// rows, each as full as its toolbars' own widths allow.
TEST(ToolBarItems, ARowTooWideForTheWindowWrapsOntoMoreRows) {
    const struct {
        const char* what;
        std::vector<int> own;
        int rowWidth;
        std::vector<size_t> breaks;
    } cases[] = {
        {"fits", {198, 143, 54, 91, 54, 98, 262, 54}, 954, {}},
        {"one toolbar over: the last goes on", {198, 143, 54, 91, 54, 98, 262, 54}, 900, {7}},
        {"two rows over", {300, 300, 300, 300, 300}, 650, {2, 4}},
        {"one wider than the row stands alone", {100, 700, 100}, 500, {1, 2}},
        {"the first wider than the row", {700, 100}, 500, {1}},
        {"no window width yet", {300, 300}, 0, {}},
        {"no toolbars", {}, 500, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(WrapToolbarRow(c.own, c.rowWidth), c.breaks) << c.what;
}

TEST(ToolBarItems, ShortcutValuesSplitOnBackslashT) {
    const struct {
        const char* value;
        std::vector<std::string> names;
    } cases[] = {
        {"Ctrl+S\\tF2", {"Ctrl+S", "F2"}},
        {"F9", {"F9"}},
        {"", {""}},
        {"\\tF2", {"", "F2"}},
        {"Shift+Ins\\t\\tBkSp", {"Shift+Ins", "BkSp"}},
        {"Ctrl+\\", {"Ctrl+\\"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitShortcutNames(c.value), c.names) << c.value;
    EXPECT_EQ(JoinShortcutNames({"Ctrl+S", "F2"}), "Ctrl+S\\tF2");
    EXPECT_EQ(JoinShortcutNames({""}), "");
}

}  // namespace
