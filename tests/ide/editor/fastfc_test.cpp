/*
 * Exercises the line comparer behind CompareFiles and the integer-array diff it is built on. The
 * fixture writes two texts to fixed names in a temporary directory, runs CompareFiles, and reads
 * back the output file. That output is a "Comparing" header followed by one CRLF-ended line per
 * input line, marked common ("  "), deleted ("D <! ") or inserted ("I !> "). Some cases pin exact
 * outputs, some pin checksums over seeded random inputs, and some check minimality against an LCS
 * table or GNU diff --minimal. The CIntArrayDiff tests read the edit script directly: a delete
 * names a 1-based position of A, and an insert names the A position it follows and the 1-based B
 * element it adds.
 */
#include "ide/editor/fastfc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>

#include "platform/ui.h"
#include "tests/common/external_tools.h"
#include "tests/support/tempdir.h"

namespace {

using fastfc::CFileCompare;
using fastfc::CIntArrayDiff;
using fastfc::CompareFiles;

// Every line, the last included, gets a CRLF, matching the line ends CompareFiles writes; an empty
// list gives an empty string.
std::string Crlf(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) s += std::string(l) + "\r\n";
    return s;
}

// Each test gets a fresh temporary directory, and a scripted UI whose History() holds the messages
// shown during the test.
class FastFc : public ::testing::Test {
 protected:
    qeltest::TempDir dir;
    platform::ui::TScriptedUi ui;

    // Every call reuses the same three file names, so it overwrites the files of the call before.
    // The output file is read back even when CompareFiles fails, so tests see whatever it left
    // there. When result is given, it receives CompareFiles' return value.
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
    // The exact first output line, built from the two input paths as Run passes them.
    std::string Header() const {
        return "Comparing " + (dir / "a.lst").string() + " and " + (dir / "b.lst").string() +
               "\r\n";
    }
};

// The cases cover identical files, an empty file on either side, a changed line, and inserts in
// the middle and at the end. A changed line ("b" to "B") shows as file 1's line deleted, then file
// 2's line inserted.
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
        // Leading and trailing blanks and control characters never count;
        // the result shows file 1's indentation.
        {"  a \t\r\n\tb\r\n", "a\nb   \n", Crlf({"    a", "  \tb"})},
        {"x\n", "\t x\n y\n", Crlf({"  x", "I !>  y"})},
        // "BB" and "DA" share the weak line hash but are different lines.
        {Crlf({"BB"}), Crlf({"DA"}), Crlf({"D <! BB", "I !> DA"})},
    };
    // The streamed inputs name the failing case, since the cases carry no names.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text1, c.text2), Header() + c.body) << c.text1 << "|" << c.text2;
}

// How lines are split and trimmed, and which lines count as equal under the
// options that change keys; each expected result is recorded in full.
TEST_F(FastFc, SplitsTrimsAndMatchesLinesAsRecorded) {
    using namespace std::string_literals;
    // The three option flags are passed to Run; masking stays off in this table.
    struct Case {
        std::string text1, text2;
        bool ignoreCase, ignoreMOVLW, ignoreMOVLB;
        std::string body;
    };
    // Case folding example: "Abc", "abc" and "ABC" fold to one key, so with ignoreCase the first
    // two lines of file 1 match and the third is deleted. Case-sensitive, "Abc" is the extra line
    // instead.
    const Case cases[] = {
        // Blank and blank-only lines all become empty lines, which match.
        {"a\n\n \t\nb\n", "a\n\r\n\nb", false, false, false, "  a\r\n  \r\n  \r\n  b\r\n"},
        // A lone CR inside a line stays; only LF ends a line.
        {"a\rb\nc\r\n", "a\nb\nc", false, false, false, "D <! a\rb\r\nI !> a\r\nI !> b\r\n  c\r\n"},
        // Without a final line end the last line still counts; a file of
        // one line end holds one empty line.
        {"x\ny", "x\ny\n", false, false, false, "  x\r\n  y\r\n"},
        {"\n", "", false, false, false, "D <! \r\n"},
        {"\n\n", "\n", false, false, false, "  \r\nD <! \r\n"},
        // Bytes above 127 and NUL are text, not blanks.
        {"a\xA0\n\xE9t\xE9\nb\0c\n"s, "a\n\xC9T\xC9\nb\0c\n"s, true, false, false,
         "D <! a\xA0\r\nD <! \xE9t\xE9\r\nI !> a\r\nI !> \xC9T\xC9\r\n  b\0c\r\n"s},
        {"Abc\nabc\nABC\n", "abc\nABC\n", true, false, false, "  Abc\r\n  abc\r\nD <! ABC\r\n"},
        {"Abc\nabc\nABC\n", "abc\nABC\n", false, false, false, "D <! Abc\r\n  abc\r\n  ABC\r\n"},
        // Ignored lines are found in the key, so case folding lets more go.
        {"movlb 1\na\nMOVLW 2\n", "a\nmovlw 3\n", true, true, true, "  a\r\n"},
        {"movlb 1\na\nMOVLW 2\n", "a\nmovlw 3\n", false, true, true,
         "D <! movlb 1\r\n  a\r\nI !> movlw 3\r\n"},
        {"MOVLB 1\nMOVLW 2\n", "MOVLW 3\n", false, false, true, "D <! MOVLW 2\r\nI !> MOVLW 3\r\n"},
    };
    // Each case runs in the same directory, overwriting the files of the case before.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.text1, c.text2, c.ignoreCase, c.ignoreMOVLW, c.ignoreMOVLB),
                  Header() + c.body)
            << c.text1 << "|" << c.text2;
}

// Random files from a pool of look-alike lines, under each option alone and
// some together: the outputs (indented lines shown with their indentation)
// are pinned by checksum.
TEST_F(FastFc, OptionSetsGiveTheRecordedOutputs) {
    // These lines differ from one another only in case, blanks, a lone CR or an opcode, so each
    // option changes which pairs of lines match.
    const char* const pool[] = {"x = 1;",  "X = 1;",  "  x = 1;\t", "",         " ",
                                "movlw 5", "MOVLW 5", "MOVLB 2",    "y",        "Y",
                                "a\rb",    "}",       "{",          "return 0;"};
    // The listing lines share opcodes but differ in addresses and operands, so masking is what
    // decides whether they match.
    const char* const listing[] = {"0012:  GOTO   020", "0014:  GOTO   024",   "0014:  MOVWF  20",
                                   "0016:  MOVWF  24",  "0018:  MOVLB  1",     "001A:  MOVLW  05",
                                   "001a:  movlw  05",  "001C:  MOVFF  20,30", "nop"};
    struct Options {
        bool ignoreCase, ignoreMOVLW, ignoreMOVLB, maskRam, maskRom;
        // The recorded checksum of all 40 outputs for this option set.
        uint64_t sum;
    };
    const Options sets[] = {
        {false, false, false, false, false, 0x1EED6AB7B9F4778Dull},
        {true, false, false, false, false, 0x238B8370F697C33Eull},
        {false, true, false, false, false, 0xDE4092E69CE11340ull},
        {false, false, true, false, false, 0x06FBB3F03ADC342Eull},
        {true, true, true, false, false, 0x7422B072C2BAA48Cull},
        {false, false, false, true, false, 0xD479AADBEF84BA56ull},
        {false, false, false, false, true, 0x52A4E99FF3028A70ull},
        {true, false, true, true, true, 0x0E0DB8C6EE109476ull},
    };
    // Masked and unmasked sets draw from different pools, so their files differ even though their
    // random draws are the same.
    for (const Options& o : sets) {
        const bool masked = o.maskRam || o.maskRom;
        // The generator restarts for every option set, so every set sees the same sequence of
        // random draws.
        std::mt19937 rng(126);
        // The FNV-1a offset basis. The sum runs across all 40 rounds, so one changed byte in any
        // output changes the final value.
        uint64_t sum = 0xCBF29CE484222325ull;
        for (int round = 0; round < 40; ++round) {
            std::string text[2];
            for (std::string& t : text) {
                // Masking needs both files to open with a listing line of one kind (see
                // MaskingNeedsListingsOfOneKind), so masked rounds prefix one.
                if (masked) t = "ZUV listing\r\n";
                // Each file gets 0 to 29 lines.
                for (int i = int(rng() % 30); i > 0; --i) {
                    t += masked ? listing[rng() % std::size(listing)]
                                : pool[rng() % std::size(pool)];
                    // About two in three line ends are CRLF and the rest bare LF, mixing both
                    // styles within one file.
                    t += rng() % 3 ? "\r\n" : "\n";
                }
                // One file in four loses its last character, so it ends without an LF; after a
                // CRLF line this leaves a lone CR at the end.
                if (!t.empty() && rng() % 4 == 0) t.pop_back();
            }
            const std::string out = Run(text[0], text[1], o.ignoreCase, o.ignoreMOVLW,
                                        o.ignoreMOVLB, o.maskRam, o.maskRom);
            // The output must start with the header; rfind at position 0 tests exactly that.
            ASSERT_EQ(out.rfind(Header(), 0), 0u);
            // The header holds the temporary paths, which vary between runs, so only the bytes
            // after it are hashed.
            for (size_t i = Header().size(); i < out.size(); ++i)
                sum = (sum ^ static_cast<unsigned char>(out[i])) * 0x100000001B3ull;
        }
        EXPECT_EQ(sum, o.sum) << "options " << o.ignoreCase << o.ignoreMOVLW << o.ignoreMOVLB
                              << o.maskRam << o.maskRom;
    }
}

// A second file of many new lines outgrows the key table made for the first:
// lines seen before the table grew still match lines seen after it.
TEST_F(FastFc, LinesMatchAcrossKeyTableGrowth) {
    // File 2 gets 300 distinct lines, then "new 7" again, then "kept". File 1 is just "kept".
    std::string text2, body;
    for (int i = 0; i < 300; ++i) {
        text2 += "new " + std::to_string(i) + "\n";
        body += "I !> new " + std::to_string(i) + "\r\n";
    }
    text2 += "new 7\nkept\n";
    // The repeated "new 7" is still an insert because file 1 has no such line. "kept" matches the
    // key made before the table grew.
    body += "I !> new 7\r\n  kept\r\n";
    EXPECT_EQ(Run("kept\n", text2), Header() + body);
    // The same with keys made from the lines (case folded).
    EXPECT_EQ(Run("kept\n", text2, true), Header() + body);
}

// With ignoreCase, a matched line prints file 1's text. Without it, the same pair is a delete and
// an insert.
TEST_F(FastFc, IgnoreCaseShowsTheTextOfFile1) {
    EXPECT_EQ(Run(Crlf({"movwf 20"}), Crlf({"MOVWF 20"}), true), Header() + Crlf({"  movwf 20"}));
    EXPECT_EQ(Run(Crlf({"movwf 20"}), Crlf({"MOVWF 20"}), false),
              Header() + Crlf({"D <! movwf 20", "I !> MOVWF 20"}));
}

// MOVLB and MOVLW lines do not appear in the output at all, neither as deletes nor as inserts, so
// "a" and "b" line up as common.
TEST_F(FastFc, IgnoredMovlbAndMovlwLinesTakeNoPart) {
    EXPECT_EQ(
        Run(Crlf({"a", "MOVLB 1", "MOVLW 5", "b"}), Crlf({"a", "MOVLW 7", "b"}), false, true, true),
        Header() + Crlf({"  a", "  b"}));
}

// zuv1 and zuv2 have the same opcodes at different addresses and operands.
TEST_F(FastFc, MasksAddressesOfListings) {
    const std::string zuv1 = Crlf({"ZUV listing", "0012:  GOTO   020", "0014:  MOVWF  20"});
    const std::string zuv2 = Crlf({"ZUV listing", "0014:  GOTO   024", "0016:  MOVWF  24"});
    // With maskRom alone, the GOTO lines match but the MOVWF lines still differ. Adding maskRam
    // makes them match too, and every matched line shows file 1's text.
    EXPECT_EQ(Run(zuv1, zuv2, false, false, false, false, true),
              Header() + Crlf({"  ZUV listing", "  0012:  GOTO   020", "D <! 0014:  MOVWF  20",
                               "I !> 0016:  MOVWF  24"}));
    EXPECT_EQ(Run(zuv1, zuv2, false, false, false, true, true),
              Header() + Crlf({"  ZUV listing", "  0012:  GOTO   020", "  0014:  MOVWF  20"}));
}

// LineKey is called on a bare CFileCompare with the listing kind set by hand; no files are read.
// In these cases the address prefix is dropped when maskRom is set, and kept when only maskRam is
// set. The operands of GOTO, BRA, MOVWF and MOVFF are dropped, while the MOVLW and RETFIE operands
// stay. A line without the colon after the address is left unchanged.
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
        // A failing case is reported with its line, since the cases carry no names.
        EXPECT_EQ(fc.LineKey(c.line), c.key) << c.line;
    }
}

// A ZUV listing against an MPASM listing, with maskRam set.
TEST_F(FastFc, MaskingNeedsListingsOfOneKind) {
    bool ok = true;
    // The output holds only this one line, with no header, the return value is false, and one UI
    // message names both files.
    EXPECT_EQ(Run(Crlf({"ZUV listing", "a"}), Crlf({"MPASM listing", "a"}), false, false, false,
                  true, false, &ok),
              "Files are not list file\r\n");
    EXPECT_FALSE(ok);
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, "Error! One of the file is not a compatible list file.\n" +
                                        (dir / "a.lst").string() + "\n" + (dir / "b.lst").string());
    // An empty file is no listing either.
    Run("", Crlf({"ZUV listing"}), false, false, false, false, true, &ok);
    EXPECT_FALSE(ok);
}

// A missing first file gives one message with its path and the text "Error reading the file".
TEST_F(FastFc, ReadAndCreateErrorsAreReported) {
    EXPECT_FALSE(CompareFiles(dir / "missing.txt", dir / "other.txt", dir / "out", false, false,
                              false, false, false));
    ASSERT_EQ(ui.History().size(), 1u);
    EXPECT_EQ(ui.History()[0].text, (dir / "missing.txt").string() + ": Error reading the file");
    // Comparing a file with itself into a directory that does not exist fails at creating the
    // output. The message adds the system error text, and the history grows to two.
    qeltest::WriteText(dir / "a.txt", "a\r\n");
    EXPECT_FALSE(CompareFiles(dir / "a.txt", dir / "a.txt", dir / "no" / "such" / "dir" / "out",
                              false, false, false, false, false));
    ASSERT_EQ(ui.History().size(), 2u);
    EXPECT_EQ(ui.History()[1].text, (dir / "no" / "such" / "dir" / "out").string() +
                                        ": Error creating the file: No such file or directory");
}

// Random files over a small alphabet, compared with GNU diff --minimal: the
// number of changed lines must be the minimum, common and deleted lines
// must rebuild file 1, and common and inserted lines file 2.
TEST_F(FastFc, EditsAreMinimalAndRebuildBothFiles) {
    // Fixed seed, so every run checks the same 150 pairs of files.
    std::mt19937 rng(16);
    for (int round = 0; round < 150; ++round) {
        std::vector<std::string> f1, f2;
        // The alphabet runs from 2 to 7 lines. Every third round uses short files (0 to 8 lines)
        // and the rest up to 60 lines, so line repeats are frequent.
        const int alphabet = 2 + round % 6;
        std::uniform_int_distribution<int> len(0, round % 3 == 0 ? 8 : 60);
        std::uniform_int_distribution<int> pick(0, alphabet - 1);
        for (int i = len(rng); i > 0; --i) f1.push_back("line" + std::to_string(pick(rng)));
        f2 = f1;
        // Mutate a copy so the files share structure, as real revisions do.
        for (int edits = std::uniform_int_distribution<int>(0, 12)(rng); edits > 0; --edits) {
            // pos can equal the size, which allows only an append; an erase needs a position below
            // the size.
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
            // Each output line still ends in the CR of its CRLF, which getline leaves in place, so
            // an empty line cannot occur.
            ASSERT_FALSE(line.empty());
            line.pop_back();  // CR
            // The first five characters hold the mark, and text is the rest. The min keeps substr
            // in range for a common line shorter than five characters.
            const std::string mark = line.substr(0, 5),
                              text = line.substr(std::min<size_t>(5, line.size()));
            // Common lines carry a two-character prefix, unlike the five-character marks, so they
            // are tested first.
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
        // The files from the latest Run are still on disk, so diff compares exactly the same pair.
        const std::string gnu = qeltest::RunProgram(
            "diff", {"--minimal", (dir / "a.lst").string(), (dir / "b.lst").string()},
            dir / "diff.txt", 1);
        size_t gnuChanges = 0;
        std::istringstream g(gnu);
        // In diff's normal output, each changed line starts with '<' or '>', so counting those
        // gives diff's total of deleted and inserted lines.
        while (std::getline(g, line))
            if (!line.empty() && (line[0] == '<' || line[0] == '>')) ++gnuChanges;
        EXPECT_EQ(changes, gnuChanges) << "round " << round << "\n" << t1 << "----\n" << t2;
        // The test stops at the first failing round, so one bad case does not flood the log.
        if (HasFailure()) return;
    }
}

// The edit script as text: "-i" deletes A[i], "+p:j" inserts B[j] after A[p].
std::string ScriptText(const fastfc::CEditScript& script) {
    // For example, "ab" against "ba" gives "+0:1 -2": insert B[1] before A[1], then delete A[2].
    std::string s;
    for (const fastfc::TEdit& e : script) {
        if (!s.empty()) s += ' ';
        s += e.kind == fastfc::ekDelete ? "-" + std::to_string(e.a)
                                        : "+" + std::to_string(e.a) + ":" + std::to_string(e.b);
    }
    return s;
}

// Each character becomes one element with its char value, so equal letters compare equal.
std::vector<int32_t> Letters(const std::string& s) { return {s.begin(), s.end()}; }

// Where several smallest scripts exist, the one chosen follows from the order
// in which the snake search explores diagonals; these recorded scripts pin
// that choice so the result never shifts between versions.
TEST(FastFcDiff, ChoosesTheRecordedScriptAmongEqualOnes) {
    struct Case {
        const char *a, *b, *script;
    };
    // Edits appear in ascending A order. At one A position, all inserts come together ("+0:1
    // +0:2"), and a delete of A[i] comes before an insert after A[i] ("-1 +1:1").
    const Case cases[] = {
        {"", "", ""},
        {"", "ab", "+0:1 +0:2"},
        {"ab", "", "-1 -2"},
        {"abc", "abc", ""},
        {"aaaa", "aaa", "-4"},
        {"aaa", "aaaa", "+3:4"},
        {"ab", "ba", "+0:1 -2"},
        {"abab", "baba", "+0:1 -4"},
        {"abc", "cba", "+0:1 +0:2 -2 -3"},
        {"aabb", "bbaa", "+0:1 +0:2 -3 -4"},
        {"a", "b", "-1 +1:1"},
        {"abcabba", "cbabac", "-1 +1:1 -3 -6 +7:6"},
        {"xaxbxc", "axbxcx", "-1 +6:6"},
        {"bbbbab", "aaaabbaaaaabbbabbabaaaaab",
         "+0:1 +0:2 +0:3 +0:4 +0:5 +1:7 +1:8 +1:9 +1:10 +1:11 +6:17 +6:18 +6:19 +6:20 +6:21 +6:22 "
         "+6:23 +6:24 +6:25"},
        {"ccbbba", "cbbb", "-1 -6"},
        {"baaddbc", "bdccddcddcaabdadabcabbccccbab",
         "+1:2 +1:3 +1:4 +1:5 +1:6 +1:7 +1:8 +1:9 +1:10 +3:13 +4:15 +5:17 +5:18 +5:19 +5:20 +5:21 "
         "+6:23 +7:25 +7:26 +7:27 +7:28 +7:29"},
        {"abb", "aabab", "+0:1 +2:4"},
        {"cabbcbcaaacabbcbababcbab", "ababcaa",
         "-1 -3 -5 -6 -7 -8 -9 -10 -11 -14 -16 -17 -18 -20 -21 -22 -24"},
        {"dacbdabcbcdddcbcbadbaccb", "bdacbabcbcddbbcbadbaccb", "+0:1 -5 -13 -14 +14:13"},
        {"aba", "bbbaaaaba", "+0:1 +0:2 +0:3 +1:5 +1:6 +1:7"},
        {"ccaccccaabbabcacabccbca", "ccaccccaacbbacacabccbca", "+9:10 -13"},
        {"aacccbacbcacdaaa", "daddddabaadabcdddbdd",
         "+0:1 +1:3 +1:4 +1:5 +1:6 -3 -4 -5 +6:9 +6:10 +6:11 +7:13 +8:15 +8:16 +8:17 -10 -11 -12 "
         "+12:19 -14 -15 -16"},
        {"baaababbabb", "baaaababbbabb", "+1:2 +8:10"},
        {"babbca", "ca", "-1 -2 -3 -4"},
        {"cdd", "cbdd", "+1:2"},
        {"bbabaabbaaabbabbbbbbab", "baaaabbaaabbbaaaaba",
         "-2 +2:2 -4 +11:11 +13:14 +13:15 +13:16 -16 -17 -18 -19 -20 -22"},
        {"babaacbcababbca", "baaacbcababbcaa", "-3 +15:15"},
        {"bbadddcbcbcccaaababcccabadcdb", "a",
         "-1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 -14 -16 -17 -18 -19 -20 -21 -22 -23 -24 -25 "
         "-26 -27 -28 -29"},
        {"bbbaabab", "bbbbaababa", "+0:1 +8:10"},
        {"c", "bbababcaacc", "+0:1 +0:2 +0:3 +0:4 +0:5 +0:6 +1:8 +1:9 +1:10 +1:11"},
        {"acdbdcacbcadbbdbbcdcabdbccbad", "acdbdcccbcadbbdbbcdcaabdbcbcad",
         "+5:6 -7 +20:21 +25:27 -27"},
        {"bbbaababbabbbabaabbbaa", "babaa",
         "-1 -2 -4 -8 -9 -10 -11 -12 -13 -15 -16 -17 -18 -19 -20 -21 -22"},
        {"ccbcbabaccbcaababbbbbccbc", "ccbcbababccbcaaabababbbbc",
         "+8:9 +12:14 +17:20 -23 -24 -25"},
        {"bbcacbbbddbaccabbcacd", "a",
         "-1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 -14 -15 -16 -17 -18 -20 -21"},
        {"aabbbbababbbbabaabaabbaaa", "aabbbbababbbbbabaabaabbaaa", "+13:14"},
        {"c", "aacaa", "+0:1 +0:2 +1:4 +1:5"},
        {"adaabbaabbabbdadcc", "aadaabaabbaddbbbdadccc", "+0:1 -5 +11:12 +11:13 +11:14 +18:22"},
        {"bbbbbbaaba", "baabbbabbaabbab", "+1:2 +1:3 +4:7 +9:13 +10:15"},
        {"cbcaabc", "cbcacb", "-5 +5:5 -7"},
        {"bbcabdb", "cdbcbcdbccbcaabccdbdacc",
         "+0:1 +0:2 +0:3 +0:4 +1:6 +1:7 +1:8 +1:9 +1:10 +3:13 +5:16 +5:17 +7:20 +7:21 +7:22 +7:23"},
        {"aaaabab", "aaaababab", "+0:1 +3:5"},
        {"baaccbcbcbbbccabbacbb", "cbcbbacbccbaca",
         "+0:1 -2 -3 -4 -7 +8:6 -10 -12 -15 -16 -20 -21 +21:14"},
        {"acbacabcbaaabcbbcbbabcdccbd", "acbacabaaabcbbcbbabcdacccbd", "-7 -8 +23:22 +25:25"},
        {"aabbaababbabaa", "aabaaababbbbbbababa", "-4 +4:4 +8:9 +8:10 +10:13 +10:14 +13:18"},
        {"aabcbcbbbccabccaacaabbbbcaccbb", "aabcbcbbbccabccaacaabbbbbcaccbab", "+20:21 +29:31"},
        {"cbbbabcddcbcaacabbabd", "ddcbdbacddbcddcbaccccd",
         "+0:1 +0:2 +2:5 -4 +5:8 +5:9 +5:10 +11:17 +11:18 -13 -14 +14:20 -16 -17 -18 -19 -20"},
        {"abaaaabaaabaaabaa", "aabaabaabaaababaabaaa", "+0:1 +4:6 +12:15 +17:21"},
    };
    // The diff runs on the whole strings; no lines are read from files.
    for (const Case& c : cases) {
        CIntArrayDiff diff(Letters(c.a), Letters(c.b));
        EXPECT_EQ(ScriptText(diff.GetEditScript()), c.script) << "A " << c.a << ", B " << c.b;
    }
}

// The 8 bytes of v are folded in, lowest first, with the FNV-1a step.
uint64_t Fnv(uint64_t h, int64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) h = (h ^ (v & 0xFF)) * 0x100000001B3ull;
    return h;
}

// Larger inputs, too big to spell out: their scripts are pinned by length and
// checksum. B is A with random edits, or (edits < 0) drawn independently.
TEST(FastFcDiff, LargeInputsGiveTheRecordedScripts) {
    struct Case {
        uint32_t seed;
        int n, alphabet, edits;
        size_t count;
        uint64_t sum;
    };
    // Edits bound the script length: case 1's 40 edits give 40, and case 2's 300 edits give 292,
    // where some edits cancel out. Case 2's alphabet of a million makes almost every value
    // distinct; case 3 draws B independently.
    const Case cases[] = {
        {1, 3000, 3, 40, 40, 0x2DF5AA84D9E0303Dull},
        {2, 3000, 1000000, 300, 292, 0x948B3945B498D70Bull},
        {3, 2000, 4, -1, 1406, 0xE63B729388357CF4ull},
        {4, 5000, 50, 500, 490, 0x992408C0FDCF19E9ull},
        {5, 4000, 2, 200, 188, 0x239897410F2127BFull},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(c.seed);
        std::vector<int32_t> a, b;
        for (int i = 0; i < c.n; ++i) a.push_back(int32_t(rng() % c.alphabet));
        if (c.edits < 0) {
            for (int i = 0; i < c.n; ++i) b.push_back(int32_t(rng() % c.alphabet));
        } else {
            b = a;
            for (int i = 0; i < c.edits; ++i) {
                // pos runs from 0 to the size; at the size only an insert is possible.
                const size_t pos = rng() % (b.size() + 1);
                if (rng() % 2 && pos < b.size())
                    b.erase(b.begin() + pos);
                else
                    b.insert(b.begin() + pos, int32_t(rng() % c.alphabet));
            }
        }
        CIntArrayDiff diff(a, b);
        const fastfc::CEditScript& script = diff.GetEditScript();
        uint64_t sum = 0xCBF29CE484222325ull;
        // Kind, a and b are hashed per edit in script order, so a different script of the same
        // length, or the same edits in another order, changes the sum.
        for (const fastfc::TEdit& e : script) sum = Fnv(Fnv(Fnv(sum, e.kind), e.a), e.b);
        EXPECT_EQ(script.size(), c.count) << "seed " << c.seed;
        EXPECT_EQ(sum, c.sum) << "seed " << c.seed << ": another script of the same length";
    }
}

// Small random arrays: the script turns A into B and is as short as the
// longest common subsequence allows.
TEST(FastFcDiff, ScriptIsMinimalAndTurnsAIntoB) {
    std::mt19937 rng(125);
    for (int round = 0; round < 400; ++round) {
        // Every fourth round uses an alphabet of up to 40 values, the rest 1 to 5. An alphabet of
        // 1 makes all elements equal.
        const int alphabet = 1 + int(rng() % (round % 4 == 0 ? 40 : 5));
        std::vector<int32_t> a(rng() % 50), b(rng() % 50);
        for (int32_t& v : a) v = int32_t(rng() % alphabet);
        for (int32_t& v : b) v = int32_t(rng() % alphabet);
        // Odd rounds derive B from A with up to 5 edits; even rounds keep the independent B.
        if (round % 2) {  // related inputs: long common runs
            b = a;
            for (int i = int(rng() % 6); i > 0; --i) {
                const size_t pos = rng() % (b.size() + 1);
                if (pos < b.size() && rng() % 2)
                    b.erase(b.begin() + pos);
                else
                    b.insert(b.begin() + pos, int32_t(rng() % alphabet));
            }
        }
        const size_t n = a.size(), m = b.size();
        // lcs[i][j] is the length of the longest common subsequence of the first i elements of a
        // and the first j elements of b.
        std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
        for (size_t i = 1; i <= n; ++i)
            for (size_t j = 1; j <= m; ++j)
                lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1
                                                 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
        CIntArrayDiff diff(a, b);
        const fastfc::CEditScript& script = diff.GetEditScript();
        // Every A element outside the LCS is deleted and every B element outside it is inserted.
        // For example, n = 4, m = 3 with an LCS of 3 allows exactly 1 edit.
        EXPECT_EQ(script.size(), n + m - 2 * size_t(lcs[n][m])) << "round " << round;
        // Apply the script to A: edits name positions of the original A, in
        // ascending order, so rebuild front to back.
        std::vector<int32_t> rebuilt;
        int copied = 0;  // elements of A handled so far
        for (const fastfc::TEdit& e : script) {
            // A delete names A[e.a] 1-based, so only e.a − 1 elements come before it. An insert
            // follows A[e.a], so e.a elements are copied first.
            const int upTo = e.kind == fastfc::ekDelete ? e.a - 1 : e.a;
            ASSERT_GE(upTo, copied) << "round " << round << ": edits out of order";
            for (; copied < upTo; ++copied) rebuilt.push_back(a[copied]);
            // A delete skips a[e.a−1] by moving copied past it. An insert appends b[e.b−1], since
            // e.b is 1-based.
            if (e.kind == fastfc::ekDelete)
                copied = e.a;
            else
                rebuilt.push_back(b[e.b - 1]);
        }
        // Elements of A after the last edit are copied unchanged.
        for (; copied < int(n); ++copied) rebuilt.push_back(a[copied]);
        EXPECT_EQ(rebuilt, b) << "round " << round;
    }
}

TEST(FastFcDiff, LcsRunsAreAbsoluteAndAscending) {
    // The LCS is 1 2 4 5 6, in two runs. The first is A from 1 and B from 2, length 2; the second
    // is A from 4 and B from 5, length 3.
    CIntArrayDiff diff({1, 2, 3, 4, 5, 6}, {0, 1, 2, 9, 4, 5, 6, 7});
    const fastfc::CLcs& lcs = diff.GetLcs();
    int total = 0;
    int lastA = 0, lastB = 0;
    // Starting lastA and lastB at 0 also checks that run starts are 1-based.
    for (const auto& run : lcs) {
        EXPECT_GT(run.startA, lastA);
        EXPECT_GT(run.startB, lastB);
        lastA = run.startA + run.length - 1;
        lastB = run.startB + run.length - 1;
        total += run.length;
    }
    EXPECT_EQ(total, 5);
    // 6 + 8 − 2×5 = 4 edits. The delete of A[3] comes before the insert after A[3].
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
