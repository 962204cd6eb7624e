// The Print File dialog's arithmetic and its settings in qel.ini.
#include "ide/shell/printfile_model.h"

#include <gtest/gtest.h>

#include "platform/inifile.h"
#include "tests/support/tempdir.h"

using namespace shell;

// Each case gives the bottom, the text top and the line height in pixels, an override (0 for none)
// and the lines a page expected: 1000 less 100 leaves 900 pixels, 60 lines of 15, while an
// override n prints n-1 lines whatever the room.
TEST(PrintLayout, LinesPerPageComesFromTheRoomOrTheOverrideAndIsNeverBelowOne) {
    struct Case {
        int bottom, textTop, lineHeight, override_, expected;
        const char* what;
    } cases[] = {
        {1000, 100, 15, 0, 60, "900 pixels of 15"},
        {1000, 100, 15, 60, 59, "PRINTLINES=60 prints 59 whatever the room"},
        {1000, 100, 15, 99, 98, "an override larger than the room"},
        {100, 100, 15, 0, 1, "margins that leave no room still print a line a page"},
        {50, 100, 15, 0, 1, "a text top below the bottom margin"},
        {1000, 100, 15, 1, 1, "PRINTLINES=1 leaves no line; one is printed"},
        {1000, 100, 0, 0, 900, "a zero line height"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinesPerPageFor(c.bottom, c.textTop, c.lineHeight, c.override_), c.expected)
            << c.what;
}

TEST(PrintLayout, PageCountRoundsUp) {
    EXPECT_EQ(PageCountFor(120, 60), 2);
    EXPECT_EQ(PageCountFor(121, 60), 3);
    EXPECT_EQ(PageCountFor(1, 60), 1);
    EXPECT_EQ(PageCountFor(0, 60), 0) << "a source with no lines has no page";
    // With no lines a page each source line counts as a page: 5 lines, 5 pages.
    EXPECT_EQ(PageCountFor(5, 0), 5) << "a page count from no lines a page";
}

// The number stands left in as many places as the last line's has digits, then a colon: 42 of 100
// takes three, "42 " then ":".
TEST(PrintLayout, LineNumbersArePaddedToTheWidthOfTheLastOne) {
    EXPECT_EQ(FormatLineNumber(1, 1500), "1   :");
    EXPECT_EQ(FormatLineNumber(1500, 1500), "1500:");
    EXPECT_EQ(FormatLineNumber(7, 9), "7:");
    EXPECT_EQ(FormatLineNumber(42, 100), "42 :");
}

TEST(PrintLayout, ASelectionEndingInColumnOneLeavesThatLineOut) {
    const TLineRange r = SelectedLines(10, 1, 20, 1);
    EXPECT_EQ(r.First, 10);
    EXPECT_EQ(r.Last, 19);
    const TLineRange s = SelectedLines(10, 3, 20, 2);
    EXPECT_EQ(s.Last, 20);
    const TLineRange one = SelectedLines(10, 1, 10, 5);
    EXPECT_EQ(one.Last, 10);
}

// A qel.ini with nothing in it reads as the defaults; what is written comes back on the next read.
TEST(PrintSettings, DefaultsWithoutAFileAndARoundTrip) {
    qeltest::TempDir dir;
    platform::TIniFile ini(dir / "qel.ini");
    TPrinterSettings s;
    s.Read(ini);
    EXPECT_EQ(s.HeaderString, "%p%f    %d %t");
    EXPECT_EQ(s.PageNumString, "Page %d of %d");
    EXPECT_EQ(s.PageNumStyle, 1);
    EXPECT_EQ(s.PageNumAlign, 1);
    EXPECT_DOUBLE_EQ(s.MarginLeft, 1.0);
    EXPECT_DOUBLE_EQ(s.MarginTop, 0.5);
    EXPECT_DOUBLE_EQ(s.FooterMargin, 0.5);
    EXPECT_TRUE(s.HeaderLine);
    EXPECT_FALSE(s.FooterLine);
    EXPECT_EQ(s.FooterString, "");

    s.MarginLeft = 1.25;
    s.FooterString = "end of %f";
    s.FooterLine = true;
    s.Write(ini);
    TPrinterSettings t;
    t.Read(ini);
    EXPECT_DOUBLE_EQ(t.MarginLeft, 1.25);
    EXPECT_EQ(t.FooterString, "end of %f");
    EXPECT_TRUE(t.FooterLine);
    // The margin is kept as its decimal text, under "printer", key "margin_left".
    EXPECT_EQ(ini.ReadString("printer", "margin_left", ""), "1.25");

    TPrintChoices c;
    c.SyntaxPrint = true;
    c.Write(ini);
    // A true choice is written as "1" under "Print"; one left unset reads back false.
    EXPECT_EQ(ini.ReadString("Print", "SyntaxPrint", ""), "1");
    TPrintChoices d;
    d.Read(ini);
    EXPECT_TRUE(d.SyntaxPrint);
    EXPECT_FALSE(d.PrintLineNumber);
}
