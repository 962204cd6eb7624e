// What both wizards share in writing a project: the line writer, the
// assembly of the two files, the code view and the save question.
#include "ide/wizards/wizsections.h"

#include <gtest/gtest.h>

#include "platform/atomicfile.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

using namespace wizards;
using qeltest::ReadText;
using qeltest::WriteText;

namespace {

// Each case appends to a file already holding "head\r\n", so the written text must land after it.
// Tracing "a\rXb": the CR ends line "a" and the X after it is dropped whatever it is, then the
// open "b" gets its own CRLF. A bare "\n" ends no line, so "one\ntwo\r\n" comes back as it was,
// and empty text adds not even a CRLF.
TEST(WizardSections, WriteTextLinesEndsEveryLineOnceAndDropsTheCharacterAfterACr) {
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"", ""},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"last line open", "last line open\r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"a\rXb", "a\r\nb\r\n"},  // whatever follows a CR goes with it
        {"one\ntwo\r\n", "one\ntwo\r\n"},
        {"cr at end\r", "cr at end\r\n"},
    };
    // Every case starts from the same head, so a case that writes nothing shows as the head alone.
    for (const auto& c : cases) {
        std::string file = "head\r\n";
        WriteTextLines(file, c.text);
        EXPECT_EQ(file, std::string("head\r\n") + c.written) << c.text;
    }
}

// The first page answers every section and the third only section 3; the empty routine in between
// is skipped. Section 1 goes into the header after the device include, section 2 into the main
// file after its include, and section 3 into main(), pages in list order. The open "int a;" gets
// its CRLF, and page 3's empty answer for section 2 adds nothing.
TEST(WizardSections, TheFilesTakeEachSectionFromEveryPageInOrder) {
    const std::vector<TPageCode> pages = {
        [](int s) { return s == 1   ? "#define A\r\n"
                           : s == 2 ? "int a;"
                                    : "   a = 1;\r\n"; },
        {},  // a page without a code routine
        [](int s) { return s == 3 ? std::string("   b();\r\n   c();\r\n") : std::string(); },
    };
    // The header is named as it lies beside the main file, whatever its
    // folder, so the project can move.
    EXPECT_EQ(MainFileText("/p/x.h", pages, false),
              "#include \"x.h\"\r\nint a;\r\n\r\n\r\nvoid main()\r\n{\r\n\r\n"
              "   a = 1;\r\n   b();\r\n   c();\r\n\r\n}\r\n");
    // The flag chooses where main's brace goes: true keeps it on the main() line, false puts it on
    // its own line. With no pages, only the frame and its blank lines are left.
    EXPECT_EQ(MainFileText("x.h", {}, true),
              "#include \"x.h\"\r\n\r\n\r\nvoid main() {\r\n\r\n\r\n}\r\n");
    // The device name goes between angle brackets with ".h" after it, and the header ends with one
    // blank line.
    EXPECT_EQ(HeaderFileText("18F452", pages), "#include <18F452.h>\r\n#define A\r\n\r\n");
}

// With section 2 empty, only sections 1 and 3 get a heading; each heading is preceded and followed
// by a blank line.
TEST(WizardSections, TheCodeViewHeadsEachSectionThatHasText) {
    EXPECT_EQ(PreviewText(
                  [](int s) { return s == 2 ? std::string() : "x" + std::to_string(s) + "\r\n"; }),
              "\r\nInserted into .h file:\r\n\r\nx1\r\n"
              "\r\nInserted into .c file in main():\r\n\r\nx3\r\n");
    // All sections empty, or no routine at all, gives no text and no headings.
    EXPECT_EQ(PreviewText([](int) { return std::string(); }), "");
    EXPECT_EQ(PreviewText(TPageCode()), "");
}

// Header and Project swap the chosen main file's extension, so "prog.c" gives "prog.h" and
// "prog.pjt"; Ask hands them to AskMainFile as the companion files whose existence it checks. On a
// name with no dot, rfind gives npos, so the whole name is kept.
class SaveQuestion : public ::testing::Test {
 protected:
    std::string Header(const std::string& c) const { return c.substr(0, c.rfind('.')) + ".h"; }
    std::string Project(const std::string& c) const { return c.substr(0, c.rfind('.')) + ".pjt"; }
    bool Ask(std::string& main) {
        return AskMainFile(main, [this](const std::string& c) {
            return std::vector<std::string>{Header(c), Project(c)};
        });
    }

    qeltest::TempDir dir;
    // Scripted answers are queued before each Ask; the file dialogs shown and the question boxes
    // asked are recorded for the checks.
    platform::ui::TScriptedUi ui;
};

// Only the file name's own dot counts: the dot in the folder "v1.code" does not stop ".c" being
// added, and "prog.cpp" keeps its extension.
TEST_F(SaveQuestion, ANameWithoutADotInItsFileNameGetsDotC) {
    struct Case {
        std::string chosen, main;
    } cases[] = {
        {(dir / "prog").string(), (dir / "prog.c").string()},
        {(dir / "v1.code" / "prog").string(), (dir / "v1.code" / "prog.c").string()},
        {(dir / "prog.cpp").string(), (dir / "prog.cpp").string()},
    };
    for (const auto& c : cases) {
        ui.AnswerFile(c.chosen);
        // The main name starts as "before" so each check shows Ask really overwrote it.
        std::string main = "before";
        ASSERT_TRUE(Ask(main)) << c.chosen;
        EXPECT_EQ(main, c.main);
    }
    const auto& shown = ui.FileDialogs().front();
    EXPECT_EQ(shown.Title, "New Project Main File Name");
    EXPECT_EQ(shown.Filter, "C Source Files|*.c|All files|*.*");
    // With no file on disk, no question box comes up at all.
    EXPECT_TRUE(ui.History().empty()) << "nothing exists, nothing asked";
}

TEST_F(SaveQuestion, ReplacingAFileTheDialogDidNotAskAboutNeedsAYes) {
    WriteText(dir / "prog.c", "old");
    WriteText(dir / "other.h", "old");
    // An older project's file, which the new project makes its own.
    WriteText(dir / "main.c", "old");
    WriteText(dir / "main.pjt", "old");
    WriteText(dir / "lone.pjt", "old");
    // An answer of -1 queues no reply; a chosen name with ".c" typed counts as already asked by
    // the chooser itself.
    struct Case {
        const char* chosen;
        int answer;
        const char* main;                // nullptr: refused
        std::vector<const char*> asked;  // empty: no question
    } cases[] = {
        // The chooser asked about prog.c itself.
        {"prog.c", -1, "prog.c", {}},
        {"prog", platform::ui::qrYes, "prog.c", {"prog.c"}},
        {"prog", platform::ui::qrNo, nullptr, {"prog.c"}},
        {"other.c", platform::ui::qrNo, nullptr, {"other.h"}},
        {"main", platform::ui::qrYes, "main.c", {"main.c", "main.pjt"}},
        {"lone.c", platform::ui::qrNo, nullptr, {"lone.pjt"}},
    };
    for (const auto& c : cases) {
        ui.ClearHistory();
        ui.AnswerFile((dir / c.chosen).string());
        if (c.answer >= 0) ui.Answer(c.answer);
        std::string main = "before";
        // A refusal returns false and leaves main as "before".
        EXPECT_EQ(Ask(main), c.main != nullptr) << c.chosen;
        EXPECT_EQ(main, c.main != nullptr ? (dir / c.main).string() : "before");
        if (c.asked.empty()) {
            EXPECT_TRUE(ui.History().empty()) << ui.HistoryText();
            continue;
        }
        // However many files exist, they share one box, each on its own line ahead of the
        // question; "main" names both main.c and main.pjt.
        ASSERT_EQ(ui.History().size(), 1u) << c.chosen;
        std::string named;
        for (const char* file : c.asked) named += (dir / file).string() + "\n";
        EXPECT_EQ(ui.History()[0].text, named + "already exists. Do you want to replace it?");
    }
    // A cancelled chooser returns false without touching main.
    ui.CancelFile();
    std::string main = "before";
    EXPECT_FALSE(Ask(main));
    EXPECT_EQ(main, "before");
}

TEST(WizardSections, SourceFilesReplaceOldOnesWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    qeltest::TempDir dir;
    WriteText(dir / "p.c", "old c");
    // An existing p.c is replaced and a missing p.h is created.
    WriteSourceFiles({{(dir / "p.c").string(), "new c"}, {(dir / "p.h").string(), "new h"}});
    EXPECT_EQ(ReadText(dir / "p.c"), "new c");
    EXPECT_EQ(ReadText(dir / "p.h"), "new h");
    // Whichever file cannot be written, none is: a folder where the header
    // or the project file would go, a main file in a folder that is gone.
    WriteText(dir / "q.c", "old q");
    // Folders stand where q.h and r.pjt would go, so writing them fails with "Is a directory".
    fs::create_directory(dir / "q.h");
    fs::create_directory(dir / "r.pjt");
    const struct {
        std::vector<TProjectFile> files;
        const char* refused;
    } cases[] = {
        {{{(dir / "q.c").string(), "c"}, {(dir / "q.h").string(), "h"}}, "q.h"},
        {{{(dir / "r.c").string(), "c"},
          {(dir / "r.h").string(), "h"},
          {(dir / "r.pjt").string(), "p"}},
         "r.pjt"},
        {{{(dir / "none" / "s.c").string(), "c"}, {(dir / "s.h").string(), "h"}}, "none/s.c"},
    };
    // Each case must throw EFileWriteError naming the refused path and the system's reason text.
    for (const auto& c : cases) {
        try {
            WriteSourceFiles(c.files);
            ADD_FAILURE() << c.refused << " was written";
        } catch (const platform::EFileWriteError& e) {
            const std::string reason = std::string(c.refused) == "none/s.c"
                                           ? "No such file or directory"
                                           : "Is a directory";
            EXPECT_EQ(std::string(e.what()),
                      "Unable to write to " + (dir / c.refused).string() + ": " + reason);
        }
    }
    // q.c comes before the failing q.h in its list, yet keeps its old text.
    EXPECT_EQ(ReadText(dir / "q.c"), "old q");
    for (const char* gone : {"r.c", "r.h", "s.h"}) EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    size_t entries = 0;
    // No entry whose name starts with a dot may remain after the failed writes.
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << "left: " << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 5u) << "p.c, p.h, q.c and the two folders";
}

}  // namespace
