#include "ide/editor/editorcmd.h"

#include <gtest/gtest.h>

#include "ide/editor/editorbase.h"

using namespace editor;

TEST(EditorKeyTables, TranslateOneAndTwoKeySequencesInTableOrder) {
    struct Case {
        std::vector<std::string> order;
        std::vector<TKeyStroke> keys;
        uint16_t command;
    } cases[] = {
        {{"DEFAULT", "WORDSTAR"}, {{'C', ssCtrl}}, ccCopy},
        {{"WORDSTAR", "DEFAULT"}, {{'C', ssCtrl}}, ccNextPage},
        {{"DEFAULT"}, {{'E', ssCtrl}}, ccNone},
        {{"DEFAULT", "WORDSTAR"}, {{'E', ssCtrl}}, ccUp},
        {{"WORDSTAR"}, {{'K', ssCtrl}, {'R', 0}}, ccUserFirst},
        {{"WORDSTAR"}, {{'K', ssCtrl}, {'W', ssCtrl}}, ccUserFirst + 1},
        {{"WORDSTAR"}, {{'K', ssCtrl}, {'3', 0}}, ccSetMarker0 + 3},
        {{"WORDSTAR"}, {{'Q', ssCtrl}, {'3', 0}}, ccGotoMarker0 + 3},
        {{"WORDSTAR"}, {{'Q', ssCtrl}, {'Y', ssCtrl}}, ccDelEol},
        {{"WORDSTAR"}, {{'Q', ssCtrl}, {'Z', 0}}, ccNone},
        {{"DEFAULT"}, {{'3', ssCtrl | ssShift}}, ccSetMarker0 + 3},
        {{"DEFAULT"}, {{vkLeft, ssCtrl | ssShift}}, ccExtWordLeft},
    };
    for (const auto& c : cases) {
        TEditorCommandProcessor p;
        p.SetTableOrder(c.order);
        TEditorCommandProcessor::TResult r;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            r = p.Translate(c.keys[i]);
            if (i + 1 < c.keys.size()) {
                EXPECT_TRUE(r.Known);
                EXPECT_TRUE(p.Pending());
                EXPECT_EQ(r.Command, ccNone);
            }
        }
        EXPECT_EQ(r.Command, c.command) << "keys " << c.keys[0].Key << " in " << c.order[0];
        EXPECT_FALSE(p.Pending());
    }
}

TEST(EditorKeyTables, DefaultTableBindsNoUserCommands) {
    for (const auto& b : DefaultKeyTable().Bindings) EXPECT_LT(b.Command, ccUserFirst);
}

TEST(EditorKeyTables, KeysReachTheEditorAndUserCommandsItsOwner) {
    TEditorBase e;
    e.SetText("abc\ndef");
    e.CommandProcessor().SetTableOrder({"WORDSTAR", "DEFAULT"});
    std::vector<uint16_t> user;
    e.OnUserCommand = [&](uint16_t c) { user.push_back(c); };
    EXPECT_TRUE(e.HandleKey('X', ssCtrl));  // down
    EXPECT_TRUE(e.HandleKey('D', ssCtrl));  // right
    EXPECT_EQ(e.CaretPos(), (TTextPos{2, 2}));
    EXPECT_TRUE(e.HandleKey('K', ssCtrl));
    EXPECT_TRUE(e.HandleKey('W', 0));
    EXPECT_EQ(user, (std::vector<uint16_t>{257}));
    EXPECT_TRUE(e.HandleKey('Y', ssCtrl));  // delete line
    EXPECT_EQ(e.Text("|"), "abc");
    EXPECT_FALSE(e.HandleKey(vkF1, 0));
}
