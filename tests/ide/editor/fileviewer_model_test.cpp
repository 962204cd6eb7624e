/*
 * Tests TFileViewerModel, which takes data through SetData or LoadFromFile and serves it as
 * 1-based lines, either as text or as hex rows. It also supports search with option flags,
 * numbered markers and selections.
 */
#include "ide/editor/fileviewer_model.h"

#include <gtest/gtest.h>

#include "tests/support/tempdir.h"

using namespace editor;

// A trailing line end adds no line ("a\r\nb\r\n" has 2 lines), but empty data still counts as one
// empty line.
TEST(FileViewerModel, CountsLinesOfCrLfAndLfFiles) {
    struct Case {
        std::string data;
        int lines;
        std::string last;
    } cases[] = {
        {"a\r\nb\r\n", 2, "b"}, {"a\nb", 2, "b"}, {"", 1, ""}, {"one", 1, "one"}, {"\n\n", 2, ""},
    };
    for (const auto& c : cases) {
        TFileViewerModel m;
        m.SetData(c.data);
        EXPECT_EQ(m.LineCount(), c.lines) << c.data;
        EXPECT_EQ(m.Line(m.LineCount()), c.last) << c.data;
    }
}

// 33 bytes make 3 rows; the third row starts at offset 0x20, so each row holds 16 bytes. That last
// row holds one byte, 0x5C, shown as '\'. Row 1 is 15 characters longer than row 3, one for each
// missing byte.
TEST(FileViewerModel, HexRowsCoverEveryByte) {
    TFileViewerModel m;
    std::string data;
    for (int i = 0; i < 33; ++i) data += static_cast<char>(i + 60);
    m.SetData(data);
    m.SetHexMode(true);
    EXPECT_EQ(m.LineCount(), 3);
    EXPECT_EQ(m.Line(3).substr(0, 13), "00000020  5C ");
    EXPECT_EQ(m.Line(3).back(), '\\');
    EXPECT_EQ(m.Line(1).size(), m.Line(3).size() + 15);
}

TEST(FileViewerModel, SearchesAndKeepsBookmarks) {
    TFileViewerModel m;
    m.SetData("alpha\nBeta\nbeta gamma\n");
    ASSERT_TRUE(m.Search("beta", 0));
    EXPECT_EQ(m.SelStart(), (TTextPos{2, 1}));
    ASSERT_TRUE(m.Search("beta", soMatchCase));
    EXPECT_EQ(m.SelStart(), (TTextPos{3, 1}));
    ASSERT_TRUE(m.Search("A", soBackward));
    EXPECT_EQ(m.SelStart(), (TTextPos{2, 4}));
    EXPECT_FALSE(m.Search("delta", soGlobal));
    m.SetCaretPos(3, 6);
    m.SetMarker(2);
    m.SetCaretPos(1, 1);
    m.GotoMarker(2);
    EXPECT_EQ(m.CaretPos(), (TTextPos{3, 6}));
    EXPECT_EQ(m.SelectedText(), "");
    m.SetSelection(1, 2, 2, 3);
    EXPECT_EQ(m.SelectedText(), "lpha\r\nBe");
}

// A missing file throws EEditorError. A loaded file's lines lose their line ends, and FileName
// keeps the path given.
TEST(FileViewerModel, LoadingAMissingFileIsAnError) {
    qeltest::TempDir dir;
    TFileViewerModel m;
    EXPECT_THROW(m.LoadFromFile(dir / "none.hex"), EEditorError);
    qeltest::WriteText(dir / "x.hex", ":00000001FF\r\n");
    m.LoadFromFile(dir / "x.hex");
    EXPECT_EQ(m.Line(1), ":00000001FF");
    EXPECT_EQ(m.FileName(), dir / "x.hex");
}
