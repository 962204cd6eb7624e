/*
 * Tests how TQelNotebookModel keeps its row of tabs. Each test builds a model, adds editor or
 * viewer pages by path, and then checks three things: the captions (collected by Captions), the
 * active index, and a counter that OnPageChange bumps. A caption is the file-name part of the
 * path, so "/other/B.c" shows as "B.c". Sorting is by character value, so upper case comes first.
 * OnPageChange fires when the active page is chosen anew or lost. Adding, re-sorting or shifting
 * pages does not fire it.
 */
#include "ide/editor/qelnotebook_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"

using namespace editor;

namespace {

// Reads PageCaption for every index in order, so a test can compare the whole tab row with one
// vector.
std::vector<std::string> Captions(const TQelNotebookModel& n) {
    std::vector<std::string> out;
    for (int i = 0; i < n.PageCount(); ++i) out.push_back(n.PageCaption(i));
    return out;
}

// With sorting on, "B.c" lands ahead of "a.c" because 'B' (0x42) is below 'a' (0x61). "/other/B.c"
// is added last, so it ends at index 0 and is the active page.
TEST(QelNotebookModel, SortedTabsPutUpperCaseFirstAndActivateTheNewPageWithoutAPageChange) {
    TQelNotebookModel n;
    int changes = 0;
    n.OnPageChange = [&] { ++changes; };
    n.SetSortedTabs(true);
    for (const char* name : {"/src/b.c", "/src/a.c", "/other/B.c"}) n.AddEditorPage(name);
    EXPECT_EQ(Captions(n), (std::vector<std::string>{"B.c", "a.c", "b.c"}));
    EXPECT_EQ(n.ActivePage(), 0) << "the page added last is the active one";
    EXPECT_EQ(changes, 0) << "adding a page fires no page change";

    n.SetActivePage(2);
    EXPECT_EQ(changes, 1) << "choosing another page does";
    n.SetActivePage(2);
    EXPECT_EQ(changes, 1) << "choosing the active page again does not";
}

// Page 0 (zed.c) is chosen before sorting is switched on. It moves to index 2, and the active
// index moves with it. The reference AddEditorPage returned still names the active editor after
// the reorder.
TEST(QelNotebookModel, SwitchingSortedTabsOnKeepsTheActiveFileAndNoChangeFires) {
    TQelNotebookModel n;
    int changes = 0;
    n.OnPageChange = [&] { ++changes; };
    auto& zed = n.AddEditorPage("/p/zed.c");
    n.AddEditorPage("/p/alpha.c");
    n.AddViewerPage("/p/mid.hex");
    // The counter is reset after the explicit choice, so only what SetSortedTabs does is counted.
    n.SetActivePage(0);
    changes = 0;
    n.SetSortedTabs(true);
    EXPECT_EQ(Captions(n), (std::vector<std::string>{"alpha.c", "mid.hex", "zed.c"}));
    ASSERT_EQ(n.ActivePage(), 2);
    EXPECT_EQ(&n.ActiveEditor(), &zed);
    EXPECT_EQ(changes, 0);
}

TEST(QelNotebookModel, RenamingASortedPageMovesItWithItsEditorAndStamp) {
    qeltest::TempDir dir;
    const auto file = dir / "m.c";
    qeltest::WriteText(file, "x");
    TQelNotebookModel n;
    n.SetSortedTabs(true);
    n.AddEditorPage((dir / "a.c").string());
    auto& editor = n.AddEditorPage(file.string());
    // Naming the real file gives the page a file whose age can be read. The check below is against
    // -1, the value FileAge gives for a missing file.
    editor.SetFileName(file);
    n.AddEditorPage((dir / "z.c").string());
    ASSERT_EQ(Captions(n), (std::vector<std::string>{"a.c", "m.c", "z.c"}));
    const int64_t stamp = n.PageFileAge(1);
    ASSERT_NE(stamp, -1);

    // "zz.c" sorts after "z.c" because the shorter equal prefix comes first. So the renamed page
    // moves from index 1 to 2 and carries its editor and stored age.
    n.SetPageCaption(1, "zz.c");
    EXPECT_EQ(Captions(n), (std::vector<std::string>{"a.c", "z.c", "zz.c"}));
    EXPECT_EQ(&n.Editor(2), &editor);
    EXPECT_EQ(n.PageFileAge(2), stamp);
    EXPECT_EQ(n.ActivePage(), 2);

    n.SetSortedTabs(false);
    // With sorting off, "zzz.c" stays at index 0 even though it would now sort last.
    n.SetPageCaption(0, "zzz.c");
    EXPECT_EQ(Captions(n), (std::vector<std::string>{"zzz.c", "z.c", "zz.c"}))
        << "without sorted tabs a caption changes in place";
}

TEST(QelNotebookModel, PageKindsAndTheControlOfAPage) {
    TQelNotebookModel n;
    auto& plain = n.AddEditorPage("/p/plain.c");
    auto& readOnly = n.AddEditorPage("/p/list.lst");
    readOnly.SetReadOnly(true);
    auto& compare = n.AddEditorPage("/p/compare.$$$");
    compare.SetEditorType(DiffFileViewer);
    n.AddViewerPage("/p/text.txt");
    auto& hex = n.AddViewerPage("/p/image.cod");
    hex.SetHexMode(true);
    // Indexes -1 and 5 lie past either end of the five pages, and PageKind gives 0 for both.
    const struct {
        int index;
        int kind;
    } cases[] = {{0, 1}, {1, 5}, {2, 0x15}, {3, 6}, {4, 14}, {-1, 0}, {5, 0}};
    for (const auto& c : cases) EXPECT_EQ(n.PageKind(c.index), c.kind) << "page " << c.index;
    EXPECT_EQ(&n.Editor(0), &plain);
    EXPECT_THROW(n.Editor(3), ENotebookPageType) << "a viewer page has no editor";
    EXPECT_THROW(n.Viewer(0), ENotebookPageType);
    // An index past the end throws the same exception as asking for the wrong kind of control.
    EXPECT_THROW(n.Editor(7), ENotebookPageType);
    EXPECT_EQ(n.PageFileName(9), "");
}

TEST(QelNotebookModel, AMissingFileKeepsTheStoredStampAndAChangedOneIsTaken) {
    qeltest::TempDir dir;
    const auto file = dir / "a.c";
    qeltest::WriteText(file, "one");
    TQelNotebookModel n;
    n.AddEditorPage(file.string()).SetFileName(file);
    const int64_t first = n.PageFileAge(0);
    EXPECT_EQ(first, FileAge(file));
    // The write time is moved 5 seconds ahead, so RefreshFileAge has a different age to pick up.
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    n.RefreshFileAge(0);
    const int64_t second = n.PageFileAge(0);
    EXPECT_NE(second, first);
    std::filesystem::remove(file);
    EXPECT_EQ(FileAge(file), -1);
    // The file is gone and FileAge gives -1, yet the refresh keeps the stamp taken before rather
    // than storing -1.
    n.RefreshFileAge(0);
    EXPECT_EQ(n.PageFileAge(0), second);
}

TEST(QelNotebookModel, DeletingPagesKeepsOrMovesTheActivePageAndGoesRoundWithNextAndPrev) {
    TQelNotebookModel n;
    int changes = 0;
    n.OnPageChange = [&] { ++changes; };
    for (const char* f : {"/a.c", "/b.c", "/c.c"}) n.AddEditorPage(f);
    n.SetActivePage(2);
    changes = 0;
    // c.c moves from index 2 to 1 but stays active, and the shift fires no change.
    n.DeletePage(0);
    EXPECT_EQ(n.PageCaption(n.ActivePage()), "c.c") << "the active page stays";
    EXPECT_EQ(changes, 0);
    // c.c is last of the two pages, so NextPage wraps round to index 0, b.c.
    n.NextPage();
    EXPECT_EQ(n.PageCaption(n.ActivePage()), "b.c") << "round from the last to the first";
    n.PrevPage();
    EXPECT_EQ(n.PageCaption(n.ActivePage()), "c.c");
    changes = 0;
    // Both deletions remove the page that is active at that moment. The second leaves no pages, so
    // the index becomes -1 and two changes are counted.
    n.DeletePage(1);
    n.DeletePage(0);
    EXPECT_EQ(n.ActivePage(), -1);
    EXPECT_EQ(changes, 2) << "losing the active page is a page change";
}

}  // namespace
