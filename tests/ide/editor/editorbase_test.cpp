#include "ide/editor/editorbase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/fullfile.h"
#include "tests/support/otheruser.h"
#include "tests/support/tempdir.h"

using namespace editor;

namespace {

void Type(TEditorBase& e, std::string_view text) {
    for (char c : text) {
        if (c == '\n')
            e.ProcessCommand(ccNewLine);
        else
            e.HandleChar(c);
    }
}

TTextPos Pos(int l, int c) { return {l, c}; }

}  // namespace

TEST(EditorBaseText, ReadsCrLfAndLfAndWritesTheSameBreaksBack) {
    qeltest::TempDir dir;
    struct Case {
        std::string content;
        int lines;
        bool crlf;
    } cases[] = {
        {"a\r\nbb\r\n", 2, true}, {"a\nbb\n", 2, false},   {"a\nbb", 2, false}, {"", 1, true},
        {"x\r\n\r\n", 2, true},   {"a\r\nb\r\r", 2, true},
    };
    for (const auto& c : cases) {
        const auto path = dir.Path() / "f.c";
        qeltest::WriteText(path, c.content);
        TEditorBase e;
        e.LoadFromFile(path);
        EXPECT_EQ(e.LineCount(), c.lines) << c.content;
        EXPECT_EQ(e.CrLf(), c.crlf) << c.content;
        EXPECT_FALSE(e.Modified());
        e.SaveToFile(path);
        EXPECT_EQ(qeltest::ReadText(path), c.content);
    }
}

TEST(EditorBaseText, AFileOfMoreLinesThanThePageHoldsIsRefused) {
    qeltest::TempDir dir;
    const auto path = dir.Path() / "lines.c";
    qeltest::WriteText(path, std::string(size_t(kMaxEditorFileLines), '\n'));
    TEditorBase e;
    e.LoadFromFile(path);
    EXPECT_EQ(e.LineCount(), kMaxEditorFileLines);
    qeltest::WriteText(path, std::string(size_t(kMaxEditorFileLines) + 1, '\n'));
    try {
        e.LoadFromFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const EEditorError& ex) {
        EXPECT_EQ(std::string(ex.what()),
                  path.string() +
                      " has 1048577 lines; a file the editor opens has at most "
                      "1048576 lines");
    }
    EXPECT_EQ(e.LineCount(), kMaxEditorFileLines) << "the page keeps what it showed";

    // Nor is a page saved into a file it could not open again.
    const auto grown = dir.Path() / "grown.c";
    qeltest::WriteText(grown, "kept\n");
    e.SetCaretPos(e.LineCount(), 1);
    e.ProcessCommand(ccNewLine);
    try {
        e.SaveToFile(grown);
        ADD_FAILURE() << "saved";
    } catch (const EEditorError& ex) {
        EXPECT_EQ(std::string(ex.what()),
                  "Unable to write to " + grown.string() +
                      ": it would have 1048577 lines; a file the editor opens has at most "
                      "1048576 lines");
    }
    EXPECT_EQ(qeltest::ReadText(grown), "kept\n");
    EXPECT_TRUE(e.Modified()) << "the page keeps what was typed";
}

// A named pipe or a folder where a page's file is named is said by name:
// opening a named pipe would wait for ever, and writing one would put a
// file in its place.
TEST(EditorBaseText, WhatIsNoFileIsNeitherOpenedNorWritten) {
    qeltest::TempDir dir;
    const auto pipe = dir.Path() / "pipe.c";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    TEditorBase e;
    const struct {
        std::filesystem::path file;
        std::string what;
    } cases[] = {{pipe, "a named pipe"}, {dir.Path(), "a folder"}};
    for (const auto& c : cases) {
        try {
            e.LoadFromFile(c.file);
            ADD_FAILURE() << c.file << " was opened";
        } catch (const EEditorError& ex) {
            EXPECT_EQ(std::string(ex.what()), c.file.string() + " is " + c.what + ", not a file");
        }
    }
    try {
        e.SaveToFile(pipe);
        ADD_FAILURE() << "written";
    } catch (const EEditorError& ex) {
        EXPECT_EQ(std::string(ex.what()),
                  "Unable to write to " + pipe.string() + ": a named pipe, not a file");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST(EditorBaseText, SaveKeepsABackupAndMissingFileIsAnError) {
    qeltest::TempDir dir;
    const auto path = dir.Path() / "m.c";
    qeltest::WriteText(path, "old\r\n");
    TEditorBase e;
    e.LoadFromFile(path);
    e.SetCaretPos(1, 4);
    Type(e, "er");
    EXPECT_TRUE(e.Modified());
    e.MakeBackup = true;
    e.SaveToFile(path);
    EXPECT_EQ(qeltest::ReadText(path), "older\r\n");
    EXPECT_EQ(qeltest::ReadText(dir.Path() / "m.bak"), "old\r\n");
    EXPECT_FALSE(e.Modified());
    EXPECT_THROW(e.LoadFromFile(dir.Path() / "none.c"), EEditorError);
    EXPECT_EQ(e.Line(1), "older");
    EXPECT_TRUE(e.IsOpen());
    e.Close();
    EXPECT_FALSE(e.IsOpen());
    EXPECT_EQ(e.LineCount(), 1);
}

// A user's source that root saves (the IDE started with sudo) stays the
// user's, and so does the backup made of it: one of root's would refuse the
// user's next save of his own file.
TEST(EditorBaseText, ASourceRootSavesAndItsBackupStayTheUsers) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of another user";
    qeltest::TempDir dir;
    const auto path = dir.Path() / "m.c";
    qeltest::WriteText(path, "old\r\n");
    qeltest::GiveToOtherUser(dir.Path());
    TEditorBase e;
    e.LoadFromFile(path);
    Type(e, "new ");
    e.MakeBackup = true;
    e.SaveToFile(path);
    for (const char* name : {"m.c", "m.bak"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir.Path() / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_uid, qeltest::kOtherId) << name;
        EXPECT_EQ(st.st_gid, qeltest::kOtherId) << name;
    }
    // The user saves again, with the backup.
    e.SetCaretPos(1, 1);
    Type(e, "more ");
    EXPECT_EQ(qeltest::AsOtherUser([&]() -> std::string {
                  try {
                      e.SaveToFile(path);
                  } catch (const std::exception& ex) {
                      return ex.what();
                  }
                  return {};
              }),
              "");
    EXPECT_EQ(qeltest::ReadText(path), "more new old\r\n");
    EXPECT_EQ(qeltest::ReadText(dir.Path() / "m.bak"), "new old\r\n");
}

// A save whose backup cannot be written whole (a file-size limit, as a full
// disk) is told with the backup's reason and leaves the file and its last
// backup as they were; a save refused (a file marked read-only) makes no
// backup at all.
TEST(EditorBaseText, ASaveThatFailsOrIsRefusedLeavesTheFileAndItsBackup) {
    qeltest::TempDir dir;
    const auto path = dir.Path() / "m.c";
    const auto backup = dir.Path() / "m.bak";
    const std::string old(4096, 'o'), last = "last backup\r\n";
    qeltest::WriteText(path, old);
    qeltest::WriteText(backup, last);
    TEditorBase e;
    e.LoadFromFile(path);
    e.SetText("new");  // small enough to be written: only the backup is not
    e.MakeBackup = true;
    try {
        qeltest::TFileSizeLimit limit(1024);
        e.SaveToFile(path);
        ADD_FAILURE() << "saved";
    } catch (const EEditorError& ex) {
        EXPECT_EQ(std::string(ex.what()),
                  "Unable to write backup file " + backup.string() + ": File too large");
    }
    EXPECT_EQ(qeltest::ReadText(path), old);
    EXPECT_EQ(qeltest::ReadText(backup), last);

    std::filesystem::remove(backup);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_THROW(e.SaveToFile(path), EEditorError);
    EXPECT_FALSE(std::filesystem::exists(backup));
    EXPECT_EQ(qeltest::ReadText(path), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A source the user may write in a folder he may not (root's, 755) is
// saved in place, staying his: over the backup that is there, or, where
// none can be made, without one, which the save tells.
TEST(EditorBaseText, ASourceInAFolderTheUserMayNotWriteIsSaved) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes folders of another user";
    namespace fs = std::filesystem;
    for (const bool withBackup : {false, true}) {
        qeltest::TempDir dir;
        fs::permissions(dir.Path(), fs::perms(0755));
        const auto path = dir.Path() / "blink.c", backup = dir.Path() / "blink.bak";
        qeltest::WriteText(path, "old\r\n");
        if (withBackup) qeltest::WriteText(backup, "older\r\n");
        qeltest::GiveToOtherUser(dir.Path());
        ::chown(dir.Path().c_str(), 0, 0);
        TEditorBase e;
        e.LoadFromFile(path);
        Type(e, "new ");
        e.MakeBackup = true;
        const std::string told = qeltest::AsOtherUser([&]() -> std::string {
            try {
                return e.SaveToFile(path);
            } catch (const std::exception& ex) {
                return std::string("refused: ") + ex.what();
            }
        });
        EXPECT_EQ(told, withBackup ? ""
                                   : "Saved " + path.string() + " without its backup file " +
                                         backup.string() + ": its folder " + dir.Path().string() +
                                         " cannot be written (Permission denied)");
        EXPECT_EQ(qeltest::ReadText(path), "new old\r\n");
        EXPECT_EQ(fs::exists(backup), withBackup);
        if (withBackup) {
            EXPECT_EQ(qeltest::ReadText(backup), "old\r\n");
        }
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, qeltest::kOtherId);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), withBackup ? 2 : 1);
    }
}

// A save by a member of the file's group that fails in place (a file-size
// limit) is told with its reason and leaves the file and its older backup
// as they were, whoever's the backup is.
TEST(EditorBaseText, AGroupMembersFailedSaveLeavesTheOlderBackup) {
    if (!qeltest::RunsAsRoot()) GTEST_SKIP() << "only root makes files of other users";
    namespace fs = std::filesystem;
    for (const uid_t backupOwner : {qeltest::kOwnerId, qeltest::kMemberId}) {
        qeltest::TempDir dir;
        fs::permissions(dir.Path(), fs::perms::all);
        const fs::path team = dir.Path() / "team";
        qeltest::MakeTeamFolder(team);
        const auto path = team / "big.c", backup = team / "big.bak";
        const std::string old(600, 'o');
        qeltest::MakeTeamFile(path, old);
        qeltest::MakeTeamFile(backup, "OLDER BAK CONTENT");
        ::chown(backup.c_str(), backupOwner, qeltest::kTeamId);
        TEditorBase e;
        e.LoadFromFile(path);
        Type(e, std::string(500, 'n'));
        e.MakeBackup = true;
        const std::string told = qeltest::AsTeamMember([&]() -> std::string {
            qeltest::TFileSizeLimit limit(1024);
            try {
                return "saved: " + e.SaveToFile(path);
            } catch (const std::exception& ex) {
                return ex.what();
            }
        });
        EXPECT_EQ(told, "Unable to write to " + path.string() + ": File too large");
        EXPECT_EQ(qeltest::ReadText(path), old);
        EXPECT_EQ(qeltest::ReadText(backup), "OLDER BAK CONTENT") << "of " << backupOwner;
        EXPECT_EQ(std::distance(fs::directory_iterator(team), {}), 2);
    }
}

TEST(EditorBaseCaret, TypingPastTheLineEndPadsWithBlanks) {
    TEditorBase e;
    e.SetText("ab");
    e.SetCaretPos(1, 6);
    EXPECT_EQ(e.CaretPos(), Pos(1, 6));
    EXPECT_EQ(e.Line(1), "ab");
    e.HandleChar('x');
    EXPECT_EQ(e.Line(1), "ab   x");
    e.Undo();
    EXPECT_EQ(e.Line(1), "ab");
    EXPECT_EQ(e.CaretPos(), Pos(1, 6));
    EXPECT_THROW(e.SetCaretPos(2, 1), EEditorError);
    EXPECT_THROW(e.SetCaretPos(1, 0), EEditorError);
}

TEST(EditorBaseEdit, CommandsChangeTextAndCaret) {
    struct Case {
        const char* text;
        TTextPos caret;
        uint16_t command;
        const char* after;  // lines joined with '|'
        TTextPos caretAfter;
    } cases[] = {
        {"abc", {1, 2}, ccBack, "bc", {1, 1}},
        {"ab|cd", {2, 1}, ccBack, "abcd", {1, 3}},
        {"ab    ", {1, 9}, ccBack, "ab    ", {1, 8}},
        {"abc", {1, 2}, ccDel, "ac", {1, 2}},
        {"ab|cd", {1, 3}, ccDel, "abcd", {1, 3}},
        {"ab|cd", {1, 5}, ccDel, "ab  cd", {1, 5}},
        {"one two", {1, 1}, ccDelWord, "two", {1, 1}},
        {"a|b|c", {2, 1}, ccDelLine, "a|c", {2, 1}},
        {"a|b", {2, 1}, ccDelLine, "a", {1, 1}},
        {"abcdef", {1, 3}, ccDelEol, "ab", {1, 3}},
        {"  ab", {1, 5}, ccNewLine, "  ab|  ", {2, 3}},
        {"  abcd", {1, 5}, ccNewLine, "  ab|  cd", {2, 3}},
        {"x", {1, 2}, ccTab, "x       ", {1, 9}},
        {"one two", {1, 1}, ccWordRight, "one two", {1, 5}},
        {"one two", {1, 8}, ccWordLeft, "one two", {1, 5}},
        {"a|b", {1, 2}, ccWordRight, "a|b", {2, 1}},
        {"abc", {1, 2}, ccEnd, "abc", {1, 4}},
        {"a|bc|d", {1, 3}, ccLastPage, "a|bc|d", {3, 2}},
    };
    for (const auto& c : cases) {
        TEditorBase e;
        std::string text = c.text;
        std::replace(text.begin(), text.end(), '|', '\n');
        e.SetText(text);
        e.SetCaretPos(c.caret.Line, c.caret.Col);
        e.ProcessCommand(c.command);
        std::string after = e.Text("|");
        EXPECT_EQ(after, c.after) << c.text << " " << CommandName(c.command);
        EXPECT_EQ(e.CaretPos(), c.caretAfter) << c.text << " " << CommandName(c.command);
    }
}

TEST(EditorBaseEdit, OverwriteReplacesAndAutoIndentReportsItsWidth) {
    TEditorBase e;
    e.SetText("\tabc");
    e.SetCaretPos(1, 2);
    e.ProcessCommand(ccIns);
    EXPECT_FALSE(e.InsertMode());
    Type(e, "XY");
    EXPECT_EQ(e.Line(1), "\tXYc");
    e.ProcessCommand(ccEnd);
    Type(e, "Z\n");
    EXPECT_EQ(e.Line(1), "\tXYcZ");
    EXPECT_EQ(e.Line(2), "\t");
    EXPECT_EQ(e.LastIndentWidth(), 1);
    e.AutoIndent = false;
    Type(e, "\n");
    EXPECT_EQ(e.LastIndentWidth(), 0);
    e.RealTabs = true;
    e.ProcessCommand(ccTab);
    EXPECT_EQ(e.Line(3), "\t");
}

TEST(EditorBaseUndo, GroupsUndoAndRedoAtOnce) {
    TEditorBase e;
    e.SetText("line");
    e.SetCaretPos(1, 5);
    e.BeginUndoGroup();
    Type(e, " one\n two");
    e.ReplaceLine(1, "LINE one");
    e.EndUndoGroup();
    Type(e, "!");
    EXPECT_EQ(e.Text("|"), "LINE one| two!");
    e.Undo();
    EXPECT_EQ(e.Text("|"), "LINE one| two");
    e.Undo();
    EXPECT_EQ(e.Text("|"), "line");
    EXPECT_EQ(e.CaretPos(), Pos(1, 5));
    EXPECT_FALSE(e.Modified());
    EXPECT_FALSE(e.CanUndo());
    e.Redo();
    EXPECT_EQ(e.Text("|"), "LINE one| two");
    EXPECT_TRUE(e.Modified());
    e.Redo();
    EXPECT_EQ(e.Text("|"), "LINE one| two!");
    e.Undo();
    Type(e, "?");  // a new change ends the redo chain
    EXPECT_FALSE(e.CanRedo());
    EXPECT_EQ(e.Text("|"), "LINE one| two?");
}

TEST(EditorBaseUndo, ReadOnlyRefusesEditsButMovesAndCopies) {
    TEditorBase e;
    e.SetText("abc");
    e.SetReadOnly(true);
    e.SetSelection(1, 1, 1, 3, true);
    e.ProcessCommand(ccCopy);
    e.ProcessCommand(ccPaste);
    e.ProcessCommand(ccBack);
    e.HandleChar('x');
    EXPECT_EQ(e.Line(1), "abc");
    EXPECT_EQ(e.Clipboard().GetText(), "ab");
    e.ProcessCommand(ccEnd);
    EXPECT_EQ(e.CaretPos(), Pos(1, 4));
}

TEST(EditorBaseSelection, ExtendsKeepsCaretAtEitherEndAndCutsWithCrLf) {
    TEditorBase e;
    e.SetText("one\ntwo\nthree");
    e.SetCaretPos(1, 2);
    e.ProcessCommand(ccExtendDown);
    e.ProcessCommand(ccExtendRight);
    EXPECT_TRUE(e.HasSelection());
    EXPECT_EQ(e.SelectedText(), "ne\r\ntw");
    e.SetSelection(3, 2, 2, 1, false);
    EXPECT_EQ(e.CaretPos(), Pos(2, 1));
    int l1, c1, l2, c2;
    ASSERT_TRUE(e.GetSelection(l1, c1, l2, c2));
    EXPECT_EQ(std::tie(l1, c1, l2, c2), std::make_tuple(2, 1, 3, 2));
    e.ProcessCommand(ccCut);
    EXPECT_EQ(e.Text("|"), "one|hree");
    EXPECT_EQ(e.Clipboard().GetText(), "two\r\nt");
    e.SetCaretPos(1, 1);
    e.ProcessCommand(ccPaste);
    EXPECT_EQ(e.Text("|"), "two|tone|hree");
    EXPECT_EQ(e.CaretPos(), Pos(2, 2));
}

TEST(EditorBaseSearch, FindsForwardBackwardWithCaseAndFromTheStart) {
    TEditorBase e;
    e.SetText("Led = 1;\nled = 0;\nx = LED;");
    e.SetCaretPos(1, 2);
    ASSERT_TRUE(e.Search("led", 0));
    EXPECT_EQ(e.SelStart(), Pos(2, 1));
    ASSERT_TRUE(e.Search("led", 0));
    EXPECT_EQ(e.SelStart(), Pos(3, 5));
    EXPECT_FALSE(e.Search("led", 0));
    ASSERT_TRUE(e.Search("led", soBackward | soMatchCase));
    EXPECT_EQ(e.SelStart(), Pos(2, 1)) << "LED is passed over with match case";
    ASSERT_TRUE(e.Search("led", soBackward));
    EXPECT_EQ(e.SelStart(), Pos(1, 1));
    ASSERT_TRUE(e.Search("Led", soMatchCase | soGlobal));
    EXPECT_EQ(e.SelStart(), Pos(1, 1));
    EXPECT_EQ(e.CaretPos(), Pos(1, 4));
    ASSERT_TRUE(e.Search("= ", soBackward | soGlobal));
    EXPECT_EQ(e.SelStart(), Pos(3, 3));
    EXPECT_FALSE(e.Search("", 0));
}

TEST(EditorBaseSearch, ReplacesOneOrAllAsOneUndoStep) {
    TEditorBase e;
    e.SetText("aXa\naxa");
    e.SetCaretPos(1, 1);
    EXPECT_EQ(e.Replace("x", "yy", soMatchCase), 1);
    EXPECT_EQ(e.Text("|"), "aXa|ayya");
    EXPECT_EQ(e.Replace("q", "r", 0), 0);
    EXPECT_EQ(e.Replace("a", "b", soReplaceAll | soGlobal), 4);
    EXPECT_EQ(e.Text("|"), "bXb|byyb");
    e.Undo();
    EXPECT_EQ(e.Text("|"), "aXa|ayya");
    e.SetCaretPos(2, 4);
    EXPECT_EQ(e.Replace("a", "-", soReplaceAll | soBackward), 3);
    EXPECT_EQ(e.Text("|"), "-X-|-yya");
    e.SetCaretPos(1, 1);
    ASSERT_TRUE(e.Search("yy", 0));
    EXPECT_EQ(e.Replace("YY", "z", 0), 1) << "the found selection is the one replaced";
    EXPECT_EQ(e.Text("|"), "-X-|-za");
}

TEST(EditorBaseMarkers, BookmarksFollowTheirLinesAndToggleFromCommands) {
    TEditorBase e;
    e.SetText("a\nb\nc");
    e.SetCaretPos(3, 1);
    e.ProcessCommand(ccSetMarker0 + 3);
    int line, col;
    ASSERT_TRUE(e.GetMarker(3, line, col));
    EXPECT_EQ(line, 3);
    e.SetCaretPos(1, 1);
    Type(e, "new\n");
    ASSERT_TRUE(e.GetMarker(3, line, col));
    EXPECT_EQ(line, 4);
    e.ProcessCommand(ccGotoMarker0 + 3);
    EXPECT_EQ(e.CaretPos(), Pos(4, 1));
    e.ClearMarker(3);
    EXPECT_FALSE(e.GetMarker(3, line, col));
    EXPECT_FALSE(e.GetMarker(10, line, col));
}

TEST(EditorBaseHooks, BeforeHookConsumesAndChangeFiresOncePerCommand) {
    TEditorBase e;
    e.SetText("ab");
    int changes = 0;
    std::vector<uint16_t> after;
    e.OnChange = [&] { ++changes; };
    e.OnAfterCommand = [&](uint16_t cmd, char) { after.push_back(cmd); };
    e.OnBeforeCommand = [&](uint16_t& cmd, char ch, uint8_t) {
        if (cmd == ccChar && ch == 'q') return true;
        if (cmd == ccChar && ch == 'w') cmd = ccNewLine;
        return false;
    };
    e.SetCaretPos(1, 3);
    e.HandleChar('q');
    EXPECT_EQ(e.Line(1), "ab");
    EXPECT_EQ(changes, 0);
    e.HandleChar('w');
    EXPECT_EQ(e.LineCount(), 2);
    EXPECT_EQ(changes, 1);
    e.SelectAll();
    e.Replace("b", "c", soReplaceAll | soGlobal);
    EXPECT_EQ(changes, 2);
    e.ProcessCommand(ccRight);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(after, (std::vector<uint16_t>{ccNewLine, ccRight}));
}

TEST(EditorBaseHooks, LockedUpdatesHoldRepaintsUntilTheEnd) {
    struct Listener : TEditorViewListener {
        std::vector<std::pair<int, int>> lines;
        int views = 0;
        void LinesInvalidated(int a, int b) override { lines.emplace_back(a, b); }
        void ViewChanged() override { ++views; }
    } listener;
    TEditorBase e;
    e.SetText("a\nb\nc");
    e.SetViewListener(&listener);
    e.SetCaretPos(2, 2);
    e.HandleChar('x');
    EXPECT_EQ(listener.lines.back(), std::make_pair(2, 2));
    e.ProcessCommand(ccNewLine);
    EXPECT_EQ(listener.lines.back(), std::make_pair(2, -1));
    listener.lines.clear();
    e.BeginUpdate();
    e.HandleChar('y');
    e.ProcessCommand(ccDown);
    EXPECT_TRUE(listener.lines.empty());
    e.EndUpdate();
    EXPECT_EQ(listener.lines, (std::vector<std::pair<int, int>>{{1, -1}}));
}

TEST(EditorBasePages, PageCommandsMoveByTheVisibleRows) {
    TEditorBase e;
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
    e.SetText(text);
    e.SetVisibleRows(10);
    e.ProcessCommand(ccNextPage);
    EXPECT_EQ(e.CaretPos().Line, 10);
    EXPECT_EQ(e.TopLine(), 10);
    e.ProcessCommand(ccBotOfPage);
    EXPECT_EQ(e.CaretPos().Line, 19);
    e.ProcessCommand(ccTopOfPage);
    EXPECT_EQ(e.CaretPos().Line, 10);
    e.ProcessCommand(ccPrevPage);
    EXPECT_EQ(e.CaretPos().Line, 1);
    EXPECT_EQ(e.TopLine(), 1);
    e.SetCaretPos(50, 1);
    EXPECT_EQ(e.TopLine(), 41) << "the caret is kept in view";
}
