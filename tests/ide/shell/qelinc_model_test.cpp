/*
 * These tests exercise TQelIncModel, the list-editing model behind the Include Files window, with
 * no widgets involved. The first test drives the model's buttons directly. The second runs
 * edit_include_list with a callback that stands in for the window: it edits the model and returns
 * true for Save or false for closed. The third runs edit_include_dirs on a project file in a
 * temporary folder. TScriptedUi collects the messages that are shown, and History() reads them
 * back so a refused write can be checked.
 */
#include "ide/shell/qelinc_model.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/inifile.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

using namespace shell;
using qeltest::ReadText;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

using TLines = std::vector<std::string>;

// The steps all act on one model, so each expectation depends on the ones before it. For example,
// MoveDn from row 0 gives b,a,c with row 1 selected, and of the next two MoveDn calls the first
// moves a to the end and the second does nothing.
TEST(QelIncModel, TheButtonsKeepTheListInOrderAndDoNothingAtTheEnds) {
    TQelIncModel m;
    m.SetList("/a/;/b/;/c/");
    EXPECT_EQ(m.lines, (TLines{"/a/", "/b/", "/c/"})) << "a last folder without its ';' counts";
    // List() writes every folder followed by ';', so the missing final separator is added on the
    // way out.
    EXPECT_EQ(m.List(), "/a/;/b/;/c/;");

    m.selected = 0;
    m.MoveUp();
    EXPECT_EQ(m.lines, (TLines{"/a/", "/b/", "/c/"})) << "Move Up on the first line";
    m.MoveDn();
    EXPECT_EQ(m.lines, (TLines{"/b/", "/a/", "/c/"}));
    EXPECT_EQ(m.selected, 1) << "the moved line stays selected";
    m.MoveDn();
    m.MoveDn();
    EXPECT_EQ(m.lines, (TLines{"/b/", "/c/", "/a/"})) << "Move Dn on the last line";
    EXPECT_EQ(m.selected, 2);
    m.MoveUp();
    EXPECT_EQ(m.lines, (TLines{"/b/", "/a/", "/c/"}));

    m.newname.clear();
    m.Add();
    EXPECT_EQ(m.lines.size(), 3u) << "Add with an empty edit";
    m.newname = "not checked at all";
    m.Add();
    m.Add();
    EXPECT_EQ(m.lines.back(), "not checked at all") << "taken as typed, twice";
    EXPECT_EQ(m.lines.size(), 5u);
    // Deleting the last row, index 4, leaves four lines, and the selection steps back to 3, the
    // new last row, instead of pointing past the end.
    m.selected = 4;
    m.Delete();
    EXPECT_EQ(m.lines.size(), 4u);
    EXPECT_EQ(m.selected, 3);

    // ChooseFolder replaces the folder dialog; an empty optional stands for a cancelled choice.
    m.ChooseFolder = [] { return std::optional<std::string>("/chosen/"); };
    m.Browse();
    EXPECT_EQ(m.newname, "/chosen/");
    m.ChooseFolder = [] { return std::optional<std::string>(); };
    m.Browse();
    EXPECT_EQ(m.newname, "/chosen/") << "a cancelled folder dialog changes nothing";

    // An empty string gives no lines at all, not one empty line.
    m.SetList("");
    EXPECT_TRUE(m.lines.empty());
}

// edit_include_list copies list and ticked into a model, hands it to the callback, and copies both
// back only when the callback returns true.
TEST(QelIncModel, AListInMemoryChangesOnlyOnSave) {
    std::string list = "/a/;/b/;";
    bool ticked = true;
    std::string caption;
    // This callback deletes "/b/" and unticks the box but returns false, so neither change may
    // reach list or ticked.
    auto closeAfterEdit = [&](TQelIncModel& m) {
        caption = m.caption;
        m.selected = 1;
        m.Delete();
        m.ticked = false;
        return false;
    };
    EXPECT_FALSE(
        edit_include_list(list, "Assign new list to current project", ticked, closeAfterEdit));
    EXPECT_EQ(caption, "Assign new list to current project");
    EXPECT_EQ(list, "/a/;/b/;");
    EXPECT_TRUE(ticked);
    // A null callback counts as closing: the result is false and nothing changes.
    EXPECT_FALSE(edit_include_list(list, "x", ticked, nullptr)) << "no dialog: closed";

    // This callback first checks that the model starts with the caller's tick and an empty edit
    // field, then adds "/c/" and saves.
    auto save = [](TQelIncModel& m) {
        EXPECT_TRUE(m.ticked) << "the box starts as the caller's";
        EXPECT_TRUE(m.newname.empty());
        m.newname = "/c/";
        m.Add();
        m.ticked = false;
        return true;
    };
    EXPECT_TRUE(edit_include_list(list, "x", ticked, save));
    EXPECT_EQ(list, "/a/;/b/;/c/;");
    EXPECT_FALSE(ticked);
}

// edit_include_dirs reads Include from [Directories] into list before the callback runs and writes
// the edited list back only on save; the [Units] section checks that the rewrite keeps other keys.
TEST(QelIncModel, AProjectsListIsWrittenOnlyOnSaveAndAReadOnlyFileIsReported) {
    qeltest::TempDir dir;
    const fs::path pjt = dir / "p.pjt";
    const std::string text = "[Directories]\r\nInclude=/a/;/b/;\r\n[Units]\r\nCount=0\r\n";
    WriteText(pjt, text);
    platform::ui::TScriptedUi ui;
    auto addC = [](TQelIncModel& m) {
        m.newname = "/c/";
        m.Add();
        m.ticked = true;
        return true;
    };

    std::string list;
    bool ticked = false;
    EXPECT_FALSE(edit_include_dirs(pjt.string(), "x", ticked, list, [](TQelIncModel& m) {
        m.lines.clear();
        return false;
    }));
    EXPECT_EQ(list, "/a/;/b/;") << "closed: the list as read";
    EXPECT_EQ(ReadText(pjt), text) << "closed: the file is not touched";

    // With every write bit removed the save must fail: the result is false, one message names the
    // file, list holds what the file has, and ticked is left unchanged.
    fs::permissions(pjt, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(edit_include_dirs(pjt.string(), "x", ticked, list, addC));
    fs::permissions(pjt, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(ui.History().size(), 1u) << "a read-only project must not fail silently";
    EXPECT_NE(ui.History()[0].text.find(pjt.string()), std::string::npos) << ui.HistoryText();
    EXPECT_EQ(list, "/a/;/b/;") << "what the file still holds";
    EXPECT_FALSE(ticked);
    EXPECT_EQ(ReadText(pjt), text);

    // With the file writable again, the same callback saves, so list, ticked and the Include key
    // all change.
    EXPECT_TRUE(edit_include_dirs(pjt.string(), "x", ticked, list, addC));
    EXPECT_EQ(list, "/a/;/b/;/c/;");
    EXPECT_TRUE(ticked);
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Directories", "Include", ""), "/a/;/b/;/c/;");
    EXPECT_EQ(platform::TIniFile(pjt).ReadString("Units", "Count", ""), "0");
}

}  // namespace
