/*
 * Tests the output pane's row parsing and the two list models built on it, through a fake site
 * that records the files opened, the positions jumped to and the message pumps. Parser cases feed
 * rows straight to ParseCompilerRow, ParseFindRow and MessageHelpTopic; the model tests add rows,
 * set a selection and call the jump, then compare what reached the site. A row naming no position
 * leaves the site untouched, a number that fails to parse shows a message through the scripted UI,
 * and a file the site cannot open stops the jump before a position is set.
 */
#include "ide/editor/uoutputform_model.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/ui.h"

using namespace editor;

namespace {

// The main window as far as a jump needs it: a page per opened file.
class TSite : public TOutputSite {
 public:
    // Gives page 7 for any file except "missing.c", which gets -1 as a page that could not be
    // opened; the kind letter is recorded after a colon.
    int doopenfile(const std::string& file, char kind) override {
        opened.push_back(file + ":" + kind);
        return file == "missing.c" ? -1 : 7;
    }
    // Records page, line and the column pair, with -1 columns where the row gave none.
    void GotoPagePosition(int page, int line, int firstCol, int endCol) override {
        gone.push_back({page, line, firstCol, endCol});
    }
    void ProcessMessages() override { ++pumped; }
    std::vector<std::string> opened;
    std::vector<std::array<int, 4>> gone;
    int pumped = 0;
};

TEST(SourcePositionLines, CompilerRowsByTheirMarkerQuotesAndPositionWord) {
    struct Case {
        std::string row;
        TPositionParse parse;
        std::string file;
        int line, first, end;
    } cases[] = {
        {"*** Error 12 \"a.c\" Line 12(5,9): Expecting a ;", TPositionParse::Position, "a.c", 12, 5,
         9},
        {"*** Error 12 \"a.c\" Line 12: whole line", TPositionParse::Position, "a.c", 12, -1, -1},
        {">>> Warning 203 \"/my src/b c.h\" Line 3(1,4): blanks in the name",
         TPositionParse::Position, "/my src/b c.h", 3, 1, 4},
        {"--- Info \"x.c\" Line 7(2,3): x: y", TPositionParse::Position, "x.c", 7, 2, 3},
        {"... \"f.c\" Line 2(1,2): dotted with the quote fifth", TPositionParse::Position, "f.c", 2,
         1, 2},
        {".... \"f.c\" Line 2(1,2): quote sixth", TPositionParse::NotPosition, "", 0, 0, 0},
        {"Error: The selected compiler: \"Calvo\" is not installed on this PC",
         TPositionParse::NotPosition, "", 0, 0, 0},
        {"      1 Errors,  0 Warnings.", TPositionParse::NotPosition, "", 0, 0, 0},
        {"*** This program is for another compiler - Try Ferix", TPositionParse::NotPosition, "", 0,
         0, 0},
        {"*** Error 1 \"a.c\" Line 12 no colon", TPositionParse::NotPosition, "", 0, 0, 0},
        {"*** Error 1 \"a.c\"12: no blank before the word", TPositionParse::NotPosition, "", 0, 0,
         0},
        {"", TPositionParse::NotPosition, "", 0, 0, 0},
        {"*** Error 1 \"a.c\" Line twelve: text", TPositionParse::BadNumber, "a.c", 0, 0, 0},
        {"*** Error 1 \"a.c\" Line 12(x,9): text", TPositionParse::BadNumber, "a.c", 0, 0, 0},
    };
    // A row is a position only with a marker, a quoted file name (blanks allowed), " Line N", an
    // optional "(first,end)" and a colon; without the pair both columns come back as -1. "..."
    // counts as a marker when the quote is the fifth character, while "...." puts it sixth and is
    // rejected.
    for (const auto& c : cases) {
        TSourcePosition pos;
        std::string error;
        const TPositionParse parse = ParseCompilerRow(c.row, pos, error);
        EXPECT_EQ(parse, c.parse) << c.row;
        // BadNumber leaves an error naming the text that failed as an integer.
        if (parse == TPositionParse::BadNumber) {
            EXPECT_NE(error.find("is not a valid integer value"), std::string::npos) << c.row;
        }
        if (parse != TPositionParse::Position) continue;
        EXPECT_EQ(pos.file, c.file) << c.row;
        EXPECT_EQ(pos.line, c.line) << c.row;
        EXPECT_EQ(pos.firstCol, c.first) << c.row;
        EXPECT_EQ(pos.endCol, c.end) << c.row;
    }
}

TEST(SourcePositionLines, FindRowsNeedTheLineWithBothColumnsAndAColon) {
    struct Case {
        std::string row;
        TPositionParse parse;
        int line, first, end;
    } cases[] = {
        {"... \"main.c\" Line 4(1,4): LED = 1;", TPositionParse::Position, 4, 1, 4},
        {"... \"my file.c\" Line 10(3,8): a: b", TPositionParse::Position, 10, 3, 8},
        {"... \"main.c\" Line 4: no columns", TPositionParse::NotPosition, 0, 0, 0},
        {"... \"main.c\" Line 4(1,4) no colon", TPositionParse::NotPosition, 0, 0, 0},
        {"main.c Line 4(1,4): no marker", TPositionParse::NotPosition, 0, 0, 0},
        {"... \"main.c\" Line x(1,4): text", TPositionParse::BadNumber, 0, 0, 0},
    };
    // Unlike compiler rows, a find row without the column pair is not a position.
    for (const auto& c : cases) {
        TSourcePosition pos;
        std::string error;
        EXPECT_EQ(ParseFindRow(c.row, pos, error), c.parse) << c.row;
        if (c.parse != TPositionParse::Position) continue;
        EXPECT_EQ(pos.line, c.line) << c.row;
        EXPECT_EQ(pos.firstCol, c.first) << c.row;
        EXPECT_EQ(pos.endCol, c.end) << c.row;
    }
}

TEST(SourcePositionLines, HelpTopicIsTheFirstNumberAfterErrorPlusAThousand) {
    // 71 after "Error " gives 1071, and a colon in place of the blank works too; a row without a
    // marker, without "Error" or without a number gives -1.
    EXPECT_EQ(MessageHelpTopic("*** Error 71 \"a.c\" Line 3(1,2): Undefined"), 1071);
    EXPECT_EQ(MessageHelpTopic(">>> Error:203 \"a.c\" Line 3: x"), 1203);
    EXPECT_EQ(MessageHelpTopic(">>> Warning 203 \"a.c\" Line 3(1,2): x"), -1) << "no Error";
    EXPECT_EQ(MessageHelpTopic("Error 71 without a marker"), -1);
    EXPECT_EQ(MessageHelpTopic("*** Error without number"), -1);
}

TEST(ErrorListModel, JumpsFromTheSelectedRowOrTheFirst) {
    TSite site;
    TErrorListModel list;
    list.SetSite(&site);
    list.JumpToSource();
    EXPECT_TRUE(site.opened.empty()) << "an empty list does nothing";

    list.AddLine("*** Error 12 \"a.c\" Line 12(5,9): first");
    list.AddLine("*** Error 13 \"b.c\" Line 40: second");
    list.AddLine("      2 Errors,  0 Warnings.");
    list.JumpToSource();
    EXPECT_EQ(list.Selected(), 0) << "without a selection the first row is taken";
    list.SetSelected(1);
    list.JumpToSource();
    // Row 2 is the summary line: it names no position, so this jump opens nothing.
    list.SetSelected(2);
    list.JumpToSource();
    EXPECT_EQ(site.opened, (std::vector<std::string>{"a.c:R", "b.c:R"}));
    // Both rows open with kind 'R' and land on page 7; b.c has no columns, so it arrives as -1,
    // -1.
    EXPECT_EQ(site.gone, (std::vector<std::array<int, 4>>{{7, 12, 5, 9}, {7, 40, -1, -1}}));
    // Messages were pumped twice, matching the two rows that reached a position.
    EXPECT_EQ(site.pumped, 2);
    EXPECT_EQ(list.HelpTopic(), -1);
    list.SetSelected(0);
    // Row 0's "Error 12" gives topic 1012, while the summary row selected above gave -1.
    EXPECT_EQ(list.HelpTopic(), 1012);

    list.ClearLines();
    EXPECT_EQ(list.Count(), 0);
    // Clearing drops the rows and puts the selection back to -1.
    EXPECT_EQ(list.Selected(), -1);
}

TEST(ErrorListModel, ANumberThatIsNoneIsReportedAndAMissingFileSelectsNothing) {
    // TScriptedUi collects what the model would show the user, so the message text can be checked
    // without a window.
    platform::ui::TScriptedUi ui;
    TSite site;
    TErrorListModel list;
    list.SetSite(&site);
    list.AddLine("*** Error 1 \"a.c\" Line 1x(2,3): bad");
    list.AddLine("*** Error 1 \"missing.c\" Line 4(2,3): gone");
    // Without a selection row 0 is taken; its "1x" fails as a line number and the jump stops after
    // the message.
    list.JumpToSource();
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "'1x' is not a valid integer value");
    EXPECT_TRUE(site.opened.empty()) << "the jump ends before opening anything";
    list.SetSelected(1);
    // missing.c is handed to the site, whose -1 page stops the jump before any position is sent.
    list.JumpToSource();
    EXPECT_EQ(site.opened, std::vector<std::string>{"missing.c:R"});
    EXPECT_TRUE(site.gone.empty());
}

TEST(FindResultsModel, OpensTheRowsOwnFileThenSelectsItsColumns) {
    TSite site;
    TFindResultsModel found;
    found.SetSite(&site);
    // The second argument is the path that gets opened, not the name quoted in the row.
    found.AddResult("... \"main.c\" Line 4(1,4): \tLED = 1;", "/src/my project/main.c");
    found.AddResult("... \"x.c\" Line 2: no columns", "/src/x.c");
    // The tab becomes three blanks after the blank already before it.
    EXPECT_EQ(found.Line(0), "... \"main.c\" Line 4(1,4):    LED = 1;") << "tabs as three blanks";
    EXPECT_EQ(found.Count(), 2);
    found.JumpToResult();
    found.SetSelected(1);
    // Row 1 has no columns: its file is still opened, but no position is sent.
    found.JumpToResult();
    EXPECT_EQ(site.opened, (std::vector<std::string>{"/src/my project/main.c:R", "/src/x.c:R"}))
        << "the file is opened first, also for a row that then names no position";
    EXPECT_EQ(site.gone, (std::vector<std::array<int, 4>>{{7, 4, 1, 4}}));
    found.ClearResults();
    EXPECT_EQ(found.Count(), 0);
}

}  // namespace
