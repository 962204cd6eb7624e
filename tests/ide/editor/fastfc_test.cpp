#include "ide/editor/fastfc.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "platform/ui.h"
#include "tests/common/external_tools.h"
#include "tests/support/tempdir.h"

namespace {

using fastfc::CFileCompare;
using fastfc::CIntArrayDiff;
using fastfc::CompareFiles;

std::string Crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

class FastFc : public ::testing::Test {
 protected:
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;

    std::string Run(const std::string& text1, const std::string& text2, bool ignoreCase = false,
                    bool ignoreMOVLW = false, bool ignoreMOVLB = false, bool maskRam = false,
                    bool maskRom = false, bool* result = nullptr) {
        qeltest::WriteText(dir / "a.lst", text1);
        qeltest::WriteText(dir / "b.lst", text2);
        const bool ok = CompareFiles(dir / "a.lst", dir / "b.lst", dir / "compare.$$$", ignoreCase,
                                     ignoreMOVLW, ignoreMOVLB, maskRam, maskRom);
        if (result) *result = ok;
        return qeltest::ReadText(dir / "compare.$$$");
    }
    std::string Header() const {
        return "Comparing " + (dir / "a.lst").string() + " and " + (dir / "b.lst").string() +
               "\r\n";
    }
};

TEST_F(FastFc, MarksCommonDeletedAndInsertedLines) {
    struct Case {
        std::string text1, text2, body;
    };
    const Case cases[] = {
        {Crlf({"a", "b", "c"}), Crlf({"a", "b", "c"}), Crlf({"  a", "  b", "  c"})},
        {"", Crlf({"x", "y"}), Crlf({"I !> x", "I !> y"})},
        {Crlf({"x", "y"}), "", Crlf({"D <! x", "D <! y"})},
        {Crlf({"a", "b", "c"}), Crlf({"a", "B", "c"}), Crlf({"  a", "D <! b", "I !> B", "  c"})},
        {Crlf({"a", "c"}), Crlf({"a", "b", "c", "d"}), Crlf({"  a", "I !> b", "  c", "I !> d"})},
        // Leading and trailing blanks and control characters never count.
        {"  a \t\r\n\tb\r\n", "a\nb   \n", Crlf({"  a", "  b"})},
        // "BB" and "DA" share the weak line hash but are different lines.
        {Crlf({"BB"}), Crlf({"DA"}), Crlf({"D <! BB", "I !> DA"})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text1, c.text2), Header() + c.body) << c.text1 << "|" << c.text2;
}

TEST_F(FastFc, IgnoreCaseShowsTheTextOfFile1) {
    EXPECT_EQ(Run(Crlf({"movwf 20"}), Crlf({"MOVWF 20"}), true), Header() + Crlf({"  movwf 20"}));
    EXPECT_EQ(Run(Crlf({"movwf 20"}), Crlf({"MOVWF 20"}), false),
              Header() + Crlf({"D <! movwf 20", "I !> MOVWF 20"}));
}

TEST_F(FastFc, IgnoredMovlbAndMovlwLinesTakeNoPart) {
    EXPECT_EQ(
        Run(Crlf({"a", "MOVLB 1", "MOVLW 5", "b"}), Crlf({"a", "MOVLW 7", "b"}), false, true, true),
        Header() + Crlf({"  a", "  b"}));
}

TEST_F(FastFc, MasksAddressesOfListings) {
    const std::string zuv1 = Crlf({"ZUV listing", "0012:  GOTO   020", "0014:  MOVWF  20"});
    const std::string zuv2 = Crlf({"ZUV listing", "0014:  GOTO   024", "0016:  MOVWF  24"});
    EXPECT_EQ(Run(zuv1, zuv2, false, false, false, false, true),
              Header() + Crlf({"  ZUV listing", "  0012:  GOTO   020", "D <! 0014:  MOVWF  20",
                               "I !> 0016:  MOVWF  24"}));
    EXPECT_EQ(Run(zuv1, zuv2, false, false, false, true, true),
              Header() + Crlf({"  ZUV listing", "  0012:  GOTO   020", "  0014:  MOVWF  20"}));
}

TEST(FastFcKeys, MaskingRules) {
    struct Case {
        fastfc::TListingKind kind;
        bool maskRam, maskRom;
        const char *line, *key;
    };
    const Case cases[] = {
        {fastfc::lkZuv, false, true, "0012:  GOTO   020", "GOTO"},
        {fastfc::lkZuv, false, true, "0012:  BRA 0x40", "BRA "},
        {fastfc::lkZuv, true, true, "0014:  MOVWF  20", "MOVWF  "},
        {fastfc::lkZuv, true, true, "0014:  MOVFF  20,30", "MOVFF  "},
        {fastfc::lkZuv, true, true, "0014:  RETFIE 1", "RETFIE 1"},
        {fastfc::lkZuv, false, true, "00140  MOVWF  20", "00140  MOVWF  20"},
        {fastfc::lkZuv, true, false, "0014:  MOVWF  20 ; store", "0014:  MOVWF   ; store"},
        // MPASM: the source starts 23 characters after the address.
        {fastfc::lkMpasm, false, true, "0000   2804          00012GOTO    4", "GOTO"},
        {fastfc::lkMpasm, true, true, "0000   0080          00012MOVWF  20", "MOVWF  "},
        {fastfc::lkPic, false, true, "0012 2804           GOTO 0x4", "GOTO"},
        {fastfc::lkPic, true, false, "0012 0080  ABC  00ABMOVWF  20 done",
         "     0080  ABC    ABMOVWF   done"},
        {fastfc::lkPic, true, false, "0012 0080  ABC  00ABMOVLW  20 done",
         "     0080  ABC    ABMOVLW  20 done"},
    };
    for (const Case& c : cases) {
        CFileCompare fc;
        fc.listingKind = c.kind;
        fc.maskRam = c.maskRam;
        fc.maskRom = c.maskRom;
        EXPECT_EQ(fc.LineKey(c.line), c.key) << c.line;
    }
}

TEST_F(FastFc, MaskingNeedsListingsOfOneKind) {
    bool ok = true;
    EXPECT_EQ(Run(Crlf({"ZUV listing", "a"}), Crlf({"MPASM listing", "a"}), false, false, false,
                  true, false, &ok),
              "Files are not list file\r\n");
    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Error! One of the file is not a compatible list file.");
    // An empty file is no listing either.
    Run("", Crlf({"ZUV listing"}), false, false, false, false, true, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(FastFc, ReadAndCreateErrorsAreReported) {
    EXPECT_FALSE(CompareFiles(dir / "missing.txt", dir / "other.txt", dir / "out", false, false,
                              false, false, false));
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, (dir / "missing.txt").string() + ": Error reading the file");
    qeltest::WriteText(dir / "a.txt", "a\r\n");
    EXPECT_FALSE(CompareFiles(dir / "a.txt", dir / "a.txt", dir / "no" / "such" / "dir" / "out",
                              false, false, false, false, false));
    ASSERT_EQ(ui.History().size(), 2u);
    EXPECT_EQ(ui.History()[1].text,
              (dir / "no" / "such" / "dir" / "out").string() + ": Error creating the file");
}

// Random files over a small alphabet, compared with GNU diff --minimal: the
// number of changed lines must be the minimum, common and deleted lines
// must rebuild file 1, and common and inserted lines file 2.
TEST_F(FastFc, EditsAreMinimalAndRebuildBothFiles) {
    std::mt19937 rng(16);
    for (int round = 0; round < 150; ++round) {
        std::vector<std::string> f1, f2;
        const int alphabet = 2 + round % 6;
        std::uniform_int_distribution<int> len(0, round % 3 == 0 ? 8 : 60);
        std::uniform_int_distribution<int> pick(0, alphabet - 1);
        for (int i = len(rng); i > 0; --i) f1.push_back("line" + std::to_string(pick(rng)));
        f2 = f1;
        // Mutate a copy so the files share structure, as real revisions do.
        for (int edits = std::uniform_int_distribution<int>(0, 12)(rng); edits > 0; --edits) {
            const int pos = std::uniform_int_distribution<int>(0, int(f2.size()))(rng);
            if (rng() % 2 && pos < int(f2.size()))
                f2.erase(f2.begin() + pos);
            else
                f2.insert(f2.begin() + pos, "line" + std::to_string(pick(rng)));
        }
        std::string t1, t2;
        for (const auto& l : f1) t1 += l + "\n";
        for (const auto& l : f2) t2 += l + "\n";
        const std::string out = Run(t1, t2);
        ASSERT_EQ(out.rfind(Header(), 0), 0u);
        std::vector<std::string> rebuilt1, rebuilt2;
        size_t changes = 0;
        std::istringstream in(out.substr(Header().size()));
        std::string line;
        while (std::getline(in, line)) {
            ASSERT_FALSE(line.empty());
            line.pop_back();  // CR
            const std::string mark = line.substr(0, 5),
                              text = line.substr(std::min<size_t>(5, line.size()));
            if (line.rfind("  ", 0) == 0) {
                rebuilt1.push_back(line.substr(2));
                rebuilt2.push_back(line.substr(2));
            } else if (mark == "D <! ") {
                rebuilt1.push_back(text);
                ++changes;
            } else if (mark == "I !> ") {
                rebuilt2.push_back(text);
                ++changes;
            } else {
                FAIL() << "unexpected line " << line;
            }
        }
        EXPECT_EQ(rebuilt1, f1) << "round " << round;
        EXPECT_EQ(rebuilt2, f2) << "round " << round;
        const std::string gnu = qeltest::RunProgram(
            "diff", {"--minimal", (dir / "a.lst").string(), (dir / "b.lst").string()},
            dir / "diff.txt", 1);
        size_t gnuChanges = 0;
        std::istringstream g(gnu);
        while (std::getline(g, line))
            if (!line.empty() && (line[0] == '<' || line[0] == '>')) ++gnuChanges;
        EXPECT_EQ(changes, gnuChanges) << "round " << round << "\n" << t1 << "----\n" << t2;
        if (HasFailure()) return;
    }
}

TEST(FastFcDiff, LcsRunsAreAbsoluteAndAscending) {
    CIntArrayDiff diff({1, 2, 3, 4, 5, 6}, {0, 1, 2, 9, 4, 5, 6, 7});
    const fastfc::CLcs& lcs = diff.GetLcs();
    int total = 0;
    int lastA = 0, lastB = 0;
    for (const auto& run : lcs) {
        EXPECT_GT(run.startA, lastA);
        EXPECT_GT(run.startB, lastB);
        lastA = run.startA + run.length - 1;
        lastB = run.startB + run.length - 1;
        total += run.length;
    }
    EXPECT_EQ(total, 5);
    const fastfc::CEditScript& script = diff.GetEditScript();
    ASSERT_EQ(script.size(), 4u);
    EXPECT_EQ(script[0].kind, fastfc::ekInsert);  // 0 before A[1]
    EXPECT_EQ(script[0].a, 0);
    EXPECT_EQ(script[1].kind, fastfc::ekDelete);  // 3
    EXPECT_EQ(script[1].a, 3);
    EXPECT_EQ(script[2].kind, fastfc::ekInsert);  // 9 after A[3]
    EXPECT_EQ(script[2].a, 3);
    EXPECT_EQ(script[3].kind, fastfc::ekInsert);  // 7 after A[6]
    EXPECT_EQ(script[3].a, 6);
}

}  // namespace
