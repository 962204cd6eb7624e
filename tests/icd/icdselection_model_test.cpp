// "ICD Selection": the revision each unit stands for, and Continue refused
// while no unit is chosen.
#include "icd/icdselection_model.h"

#include <gtest/gtest.h>

#include "platform/ui.h"

TEST(IcdSelection, EachUnitGivesItsRevision) {
    const uint8_t revisions[] = {0, 0, 0x20, 0x40, 0x60, 0xA0, 0x61, 0x63, 0x64, 0xA3};
    ASSERT_EQ(icd::kIcdTypes.size(), std::size(revisions));
    icd::TIcdSelectionModel model;
    for (size_t i = 0; i < std::size(revisions); ++i) {
        model.SetItemIndex(static_cast<int>(i));
        EXPECT_EQ(model.SelectedRevision(), revisions[i]) << icd::kIcdTypes[i];
    }
    EXPECT_EQ(icd::kIcdTypes[7], "Umbo40 Rev 3(New 2.xx firmware)");
    model.SetItemIndex(10);
    EXPECT_EQ(model.ItemIndex(), -1) << "no such item";
    EXPECT_EQ(model.SelectedRevision(), 0);
}

TEST(IcdSelection, ContinueWantsAUnit) {
    platform::ui::TScriptedUi ui;
    icd::TIcdSelectionModel model;
    EXPECT_FALSE(model.Button1Click());
    EXPECT_EQ(ui.HistoryText(), "ICD: Either select an ICD type or click Cancel\n");
    model.SetItemIndex(1);
    ui.ClearHistory();
    EXPECT_TRUE(model.Button1Click());
    EXPECT_TRUE(ui.History().empty());
    EXPECT_FALSE(model.Execute()) << "without a form nobody answers";
}
