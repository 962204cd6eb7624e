// The property sheet: groups and top-level items, choices out of range,
// edits held to their ranges, and a caption nobody added.
#include "partedit/cegrid_model.h"

#include <gtest/gtest.h>

#include "platform/ui.h"

namespace {

// A group takes the index of the item that opened it, and the items after it name that index as
// their parent. A new AddGroup is itself top-level, so groups do not nest: "Timers" at index 3
// gets -1, and "Timer 2" gets 3. After EndGroup, items go back to -1.
TEST(InspectorGrid, ItemsGoUnderTheLastGroupUntilItEnds) {
    cegrid::TInspectorGrid grid;
    cegrid::AddNumber(grid, "Top", 1, false, 9, 0);
    cegrid::AddGroup(grid, "Memory");
    cegrid::AddNumber(grid, "Stack", 8, false, 128, 0);
    cegrid::AddGroup(grid, "Timers");
    cegrid::AddFlag(grid, "Timer 2", true);
    cegrid::EndGroup(grid);
    cegrid::AddText(grid, "Data Sheet PDF", "30292.pdf", 36);
    std::vector<std::pair<std::string, int>> shape;
    for (const auto& it : grid.Items()) shape.emplace_back(it.caption, it.parent);
    EXPECT_EQ(shape, (std::vector<std::pair<std::string, int>>{{"Top", -1},
                                                               {"Memory", -1},
                                                               {"Stack", 1},
                                                               {"Timers", -1},
                                                               {"Timer 2", 3},
                                                               {"Data Sheet PDF", -1}}));
}

// Items are numbered in the order they were added: 0 "Timer 1", 1 "ESCI", 2 "HW Mask", 3 "Pinout".
// Display shows the chosen entry's text for a choice, and shows hex digits for a number added with
// the hex flag set.
TEST(InspectorGrid, ValuesAreReadBackByCaptionAndKeptInTheirRanges) {
    platform::ui::TScriptedUi ui;
    cegrid::TInspectorGrid grid;
    cegrid::AddChoice(grid, "Timer 1", 5, "False|True|True/Gate");
    cegrid::AddChoice(grid, "ESCI", 2, "Standard|BAUDCON|BAUDCTL");
    cegrid::AddNumber(grid, "HW Mask", 0x3FE0, true, 0xFFFF, 0);
    cegrid::AddText(grid, "Pinout", "A", 1);
    EXPECT_EQ(cegrid::GetChoice(grid, "Timer 1"), 0) << "an index past the list selects entry 0";
    EXPECT_EQ(cegrid::GetChoice(grid, "ESCI"), 2);
    EXPECT_EQ(grid.Display(1), "BAUDCTL");
    EXPECT_EQ(grid.Display(2), "3FE0");

    // 0x12345 is above the 0xFFFF maximum, so it is held at 0xFFFF. A choice index of 7 in a
    // three-entry list reads back as 0. Text limited to 1 character keeps only "B" of "BC".
    grid.SetValue(2, 0x12345);
    EXPECT_EQ(cegrid::GetNumber(grid, "HW Mask"), 0xFFFF);
    grid.SetValue(1, 7);
    EXPECT_EQ(cegrid::GetChoice(grid, "ESCI"), 0);
    grid.SetText(3, "BC");
    std::string text;
    cegrid::GetText(grid, "Pinout", text);
    EXPECT_EQ(text, "B");
    // None of the clamping above reports anything to the user.
    EXPECT_TRUE(ui.History().empty());

    // None of these captions are in this grid. GetNumber gives 0, GetFlag gives false, and GetText
    // leaves its output untouched. Each of the three lookups adds one message, so there are three.
    text = "kept";
    EXPECT_EQ(cegrid::GetNumber(grid, "Stack"), 0);
    EXPECT_FALSE(cegrid::GetFlag(grid, "Timer 2"));
    cegrid::GetText(grid, "Pinouts", text);
    EXPECT_EQ(text, "kept");
    ASSERT_EQ(ui.History().size(), 3u);
    EXPECT_EQ(ui.History()[0].text, "Internal error");
}

}  // namespace
