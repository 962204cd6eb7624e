#include "ide/shell/qelrecent_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/inifile.h"
#include "tests/support/tempdir.h"

using namespace shell;

namespace {

std::vector<std::string> Names(const TRecentList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Name(i));
    return names;
}

TEST(RecentList, UpdatesMoveANameToTheTop) {
    const struct {
        const char* name;
        std::vector<std::string> opened;
        std::vector<std::string> want;
    } cases[] = {
        {"eleven files drop the first",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
        {"the third moves up, nothing added", {"a", "b", "c", "d", "b"}, {"b", "d", "c", "a"}},
        {"the top stays", {"a", "b", "b"}, {"b", "a"}},
        {"paths differ by case", {"c:/a.c", "C:/A.C"}, {"C:/A.C", "c:/a.c"}},
        {"a full list reopens its oldest",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "1"},
         {"1", "10", "9", "8", "7", "6", "5", "4", "3", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecentList list;
        for (const auto& name : c.opened) list.Update(name);
        EXPECT_EQ(Names(list), c.want);
    }
    TRecentList list;
    list.Update("/w/blink.c");
    EXPECT_EQ(list.ItemCaption(0), "&1: /w/blink.c");
}

TEST(RecentList, SavesAndLoadsMostRecentFirst) {
    qeltest::TempDir dir;
    platform::TIniFile ini(dir / "qel.ini");
    TRecentList list;
    for (const char* name : {"a", "b", "c"}) list.Update(name);
    list.Save(ini, "MRU");
    EXPECT_EQ(ini.ReadInteger("MRU", "count", -1), 3);
    EXPECT_EQ(ini.ReadString("MRU", "0", ""), "c");
    EXPECT_EQ(ini.ReadString("MRU", "2", ""), "a");
    TRecentList loaded;
    loaded.Load(ini, "MRU");
    EXPECT_EQ(Names(loaded), Names(list));

    // A key missing below count is an empty entry (all of them one name);
    // count is held to ten.
    ini.DeleteKey("MRU", "1");
    TRecentList gap;
    gap.Load(ini, "MRU");
    EXPECT_EQ(Names(gap), (std::vector<std::string>{"c", "", "a"}));
    ini.WriteInteger("MRU", "count", 99);
    TRecentList many;
    many.Load(ini, "MRU");
    EXPECT_EQ(Names(many), Names(gap));
    TRecentList none;
    none.Load(ini, "MRUP");
    EXPECT_EQ(none.Count(), 0);
}

// The shared settings file of a team's install names the recent files of
// whoever ran last: another user's state folder stays his; the user's own
// and every other file are listed.
TEST(RecentList, LoadingLeavesOutAnotherUsersStateFolder) {
    qeltest::TempDir dir;
    const qeltest::ScopedEnv home("HOME", (dir / "homeA").string());
    const qeltest::ScopedEnv state("XDG_STATE_HOME", (dir / "homeA" / ".local" / "state").string());
    const std::string own = (dir / "homeA" / ".local" / "state" / "qel" / "compare.$$$").string();
    const std::string others =
        (dir / "homeB" / ".local" / "state" / "qel" / "compare.$$$").string();
    const std::string source = (dir / "team" / "blink.c").string();
    platform::TIniFile ini(dir / "qel.ini");
    TRecentList list;
    for (const std::string& name : {source, others, own}) list.Update(name);
    list.Save(ini, "MRU");
    TRecentList loaded;
    loaded.Load(ini, "MRU");
    EXPECT_EQ(Names(loaded), (std::vector<std::string>{own, source}));
}

}  // namespace
