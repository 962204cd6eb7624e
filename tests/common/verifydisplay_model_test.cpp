// The verification report read into the window's lists: the row limit and
// its marker, the sections, the fuse groups with their colours and hex
// boxes, and reports that end inside a group.
#include "common/verifydisplay_model.h"

#include <gtest/gtest.h>

using icd::TVerificationReport;

namespace {

std::string Line(const std::string& a, const std::string& actual, const std::string& expected) {
    return a + "\t" + actual + "\t" + expected + "\t\r\n";
}

std::string ProgramLines(int count) {
    std::string text;
    char address[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(address, sizeof address, "%04X", i);
        text += Line(address, "3FFF", "2810");
    }
    return text;
}

std::string Rows(const TVerificationReport& r) {
    std::string s;
    for (const auto& row : r.FuseRows)
        s += "[" + row.Actual + "|" + (row.HasExpected ? row.Expected : "-") + "]";
    return s;
}

}  // namespace

TEST(VerificationReport, SectionsRowsTabsAndFuseGroups) {
    const std::string fuses =
        "\r\n\r\n" + Line("300000", "0F", "0E") + Line("300001", "22", "22") + "A\tB\r\nA\tC\r\n";
    const struct {
        const char* what;
        std::string report;
        size_t program, data;
        const char* fuseRows;
        const char* actualFuses;
        const char* expectedFuses;
        bool visible[3];
        icd::TVerifySheet active;
    } cases[] = {
        {"250 program mismatches",
         ProgramLines(250) + "\r\n\r\n",
         200,
         0,
         "",
         "",
         "",
         {true, false, false},
         icd::vsProgram},
        {"199 program mismatches",
         ProgramLines(199),
         199,
         0,
         "",
         "",
         "",
         {true, false, false},
         icd::vsProgram},
        {"data only",
         "\r\n" + Line("0002", "FF", "45") + "\r\n",
         0,
         1,
         "",
         "",
         "",
         {false, true, false},
         icd::vsData},
        {"fuses only",
         fuses,
         0,
         0,
         "[A|A][B|C]",
         "0F 22 ",
         "0E 22 ",
         {false, false, true},
         icd::vsFuses},
        {"all three, LF line ends",
         Line("0010", "3055", "3066") + "\n" + Line("0005", "4D", "58") + "\n" +
             "2007\t7A\t79\t\n2007\t3F\t3F\t\nHS\tX\nXT\tX\n",
         1,
         1,
         "[HS|XT][X|X]",
         "7A 3F ",
         "79 3F ",
         {true, true, true},
         icd::vsProgram},
        {"more expected names than actual ones",
         "\r\n\r\n" + Line("2007", "7A", "79") + Line("2008", "3F", "3F") + "A\r\nA\tC\tD\r\n",
         0,
         0,
         "[A|A][|C][|D]",
         "7A 3F ",
         "79 3F ",
         {false, false, true},
         icd::vsFuses},
        {"fewer expected names, blank name lines, two groups",
         "\r\n\r\n" + Line("2007", "7A", "79") + Line("2008", "3F", "3F") + "A\tB\r\nA\r\n" +
             Line("2009", "01", "02") + Line("200A", "03", "04") + " \r\n\r\n",
         0,
         0,
         "[A|A][B|-]",
         "7A 3F 01 03 ",
         "79 3F 02 04 ",
         {false, false, true},
         icd::vsFuses},
        // Cut short: what the group holds is shown and nothing after the
        // report is read.
        {"a group of one byte line",
         "\r\n\r\n" + Line("2007", "7A", "79"),
         0,
         0,
         "",
         "7A ",
         "79 ",
         {false, false, false},
         icd::vsFuses},
        {"a group without expected names",
         "\r\n\r\n" + Line("2007", "7A", "79") + Line("2008", "3F", "3F") + "A\tB\r\n",
         0,
         0,
         "[A|-][B|-]",
         "7A 3F ",
         "79 3F ",
         {false, false, true},
         icd::vsFuses},
    };
    for (const auto& c : cases) {
        TVerificationReport r;
        ASSERT_TRUE(r.Load(c.report)) << c.what;
        EXPECT_EQ(r.ProgramRows.size(), c.program) << c.what;
        EXPECT_EQ(r.DataRows.size(), c.data) << c.what;
        EXPECT_EQ(Rows(r), c.fuseRows) << c.what;
        EXPECT_EQ(r.ActualFuses, c.actualFuses) << c.what;
        EXPECT_EQ(r.ExpectedFuses, c.expectedFuses) << c.what;
        for (int s = icd::vsProgram; s <= icd::vsFuses; ++s)
            EXPECT_EQ(r.SheetVisible(icd::TVerifySheet(s)), c.visible[s]) << c.what << " tab " << s;
        EXPECT_EQ(r.ActiveSheet(), c.active) << c.what;
    }
}

TEST(VerificationReport, AtTheLimitAMarkerRowStandsForTheRest) {
    TVerificationReport r;
    ASSERT_TRUE(r.Load(ProgramLines(250)));
    ASSERT_EQ(r.ProgramRows.size(), size_t(icd::kVerifyRowLimit));
    const auto& last = r.ProgramRows[198];
    EXPECT_EQ(last.Address, "00C6");
    EXPECT_EQ(last.Actual, "3FFF");
    EXPECT_EQ(last.Expected, "2810");
    EXPECT_EQ(last.Note, "");
    const auto& marker = r.ProgramRows[199];
    EXPECT_EQ(marker.Address, "****");
    EXPECT_EQ(marker.Actual, "****");
    EXPECT_EQ(marker.Expected, "****");
    EXPECT_EQ(marker.Note, "Additional verification errors not shown");
}

TEST(VerificationReport, FuseRowsAreRedWhereTheNamesDiffer) {
    TVerificationReport r;
    ASSERT_TRUE(r.Load("\r\n\r\n" + Line("2007", "7A", "79") + Line("2008", "3F", "3F") +
                       "HS\tWDT\r\nHS\tNOWDT\r\n"));
    ASSERT_EQ(r.FuseRows.size(), 2u);
    EXPECT_EQ(r.FuseRows[0].TextColour(), icd::clBlack);
    EXPECT_EQ(r.FuseRows[1].TextColour(), icd::clRed);
    EXPECT_EQ(icd::clRed, 0x000000FFu) << "a Windows colour value";
}

TEST(VerificationReport, AnEmptyReportClearsAndShowsNothing) {
    TVerificationReport r;
    ASSERT_TRUE(r.Load(ProgramLines(3) + "\r\n" + Line("0000", "00", "01")));
    EXPECT_FALSE(r.Load(""));
    EXPECT_TRUE(r.ProgramRows.empty());
    EXPECT_TRUE(r.DataRows.empty());
    EXPECT_EQ(r.ActiveSheet(), icd::vsFuses);
}

TEST(VerificationReport, TheSummarySaysWhereEachMemoryDiffersInOneLine) {
    const std::string config = Line("400E", "42", "72") + Line("400F", "2F", "2F") + "A\r\nB\r\n";
    const struct {
        const char* what;
        std::string report;
        const char* summary;
    } cases[] = {
        {"a few program words", Line("0010", "3055", "7055") + "\r\n\r\n",
         "Verification failed: program memory differs at 0010 (expected 7055, read 3055)"},
        {"more than are shown, past the window's limit", ProgramLines(250) + "\r\n\r\n",
         "Verification failed: program memory differs at 0000 (expected 2810, read 3FFF), 0001 "
         "(expected 2810, read 3FFF), 0002 (expected 2810, read 3FFF) and 247 more"},
        {"data and the configuration byte that differs",
         "\r\n" + Line("00", "FF", "45") + Line("01", "FF", "45") + "\r\n" + config,
         "Verification failed: data EEPROM differs at 00 (expected 45, read FF), 01 (expected 45, "
         "read FF); configuration differs at 400E (expected 72, read 42)"},
        {"a word-addressed part's word, both byte lines under its address",
         "\r\n\r\n" + Line("00002007", "72", "72") + Line("00002007", "3F", "3F") + "A\r\nA\r\n" +
             Line("00002008", "00", "00") + Line("00002008", "07", "06") + "B\r\nC\r\n",
         "Verification failed: configuration differs at 00002008 (expected 0600, read 0700)"},
        {"configuration bytes that all agree",
         "\r\n\r\n" + Line("400E", "72", "72") + Line("400F", "3F", "3F") + "A\r\nA\r\n",
         "Verification failed: the chip does not hold what was expected"},
        {"no report", "", ""},
    };
    for (const auto& c : cases) {
        const std::string summary = icd::VerificationSummary(c.report);
        EXPECT_EQ(summary, c.summary) << c.what;
        EXPECT_EQ(summary.find_first_of("\r\n"), std::string::npos) << c.what;
    }
}
