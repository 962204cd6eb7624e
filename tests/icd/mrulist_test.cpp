// The recently used files: order, the limit of five, exact paths, and the
// ini section.
#include "icd/mrulist.h"

#include <gtest/gtest.h>

#include "platform/inifile.h"
#include "tests/support/tempdir.h"

using Items = std::vector<std::string>;

TEST(MRUList, NewestFirstAtMostFiveAndARepeatMovesToTheFront) {
    icd::TMRUList list;
    for (const char* f : {"a.hex", "b.hex", "c.hex", "d.hex", "e.hex"}) list.Add(f);
    EXPECT_EQ(list.Items(), (Items{"e.hex", "d.hex", "c.hex", "b.hex", "a.hex"}));
    list.Add("f.cof");
    EXPECT_EQ(list.Items(), (Items{"f.cof", "e.hex", "d.hex", "c.hex", "b.hex"}))
        << "the sixth drops the oldest";
    list.Add("c.hex");
    EXPECT_EQ(list.Items(), (Items{"c.hex", "f.cof", "e.hex", "d.hex", "b.hex"}))
        << "an entry already there moves to the front, once";
    // Paths are names of files here: another spelling is another file.
    list.Add("C.hex");
    EXPECT_EQ(list.Count(), 5u);
    EXPECT_EQ(list.Item(0), "C.hex");
    EXPECT_EQ(list.Item(1), "c.hex");
}

TEST(MRUList, IniSectionRoundTripAndItsGaps) {
    qeltest::TempDir dir;
    platform::TIniFile ini(dir / "qel.ini");
    icd::TMRUList list;
    list.Add("/work/a.hex");
    list.Add("/work/b.hex");
    ini.WriteString("ICDMRU", "Item7", "stale");
    list.SaveToIni(ini, "ICDMRU");
    EXPECT_EQ(ini.ReadSection("ICDMRU"), (Items{"Count", "Item0", "Item1"}))
        << "the section is written afresh";

    icd::TMRUList back;
    back.LoadFromIni(ini, "ICDMRU");
    EXPECT_EQ(back.Items(), (Items{"/work/b.hex", "/work/a.hex"}));

    // A missing Count keeps the list; a Count beyond the items reads empties.
    ini.EraseSection("ICDMRU");
    back.LoadFromIni(ini, "ICDMRU");
    EXPECT_EQ(back.Count(), 2u);
    ini.WriteString("ICDMRU", "Count", "");
    back.LoadFromIni(ini, "ICDMRU");
    EXPECT_EQ(back.Count(), 2u) << "an empty Count changes nothing";
    ini.WriteString("ICDMRU", "Count", "2");
    ini.WriteString("ICDMRU", "Item0", "x.hex");
    back.LoadFromIni(ini, "ICDMRU");
    EXPECT_EQ(back.Items(), (Items{"x.hex", ""}));

    // A Count beyond the menu's five takes the newest five.
    ini.WriteString("ICDMRU", "Count", "7");
    for (int i = 0; i < 7; ++i)
        ini.WriteString("ICDMRU", "Item" + std::to_string(i), std::to_string(i) + ".hex");
    back.LoadFromIni(ini, "ICDMRU");
    EXPECT_EQ(back.Items(), (Items{"0.hex", "1.hex", "2.hex", "3.hex", "4.hex"}));
}
