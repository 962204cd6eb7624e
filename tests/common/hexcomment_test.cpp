// The hex comment header over fixtures made of a gputils HEX body with
// comment lines in front (tests/fixtures/icd/make.sh): notice, key=value
// block, target line, burn requests accepted and rejected, and the
// burn counter moved on in copies of them, compared byte for byte and read
// again by srec_cat.
#include "common/hexcomment.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/icdtest.h"
#include "tests/support/tempdir.h"

using icd::THexCommentInfo;
using icdtest::Fixture;
using qeltest::ReadText;
using qeltest::TempDir;
using qeltest::WriteText;
namespace fs = std::filesystem;

namespace {

// Brackets each element so an empty key or a split between keys shows in a failure message, where
// plain concatenation would hide it.
std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += "[" + e + "]";
    return s;
}

// Copies fixtures into dir; the first is the hex file, the others the files
// its burn request names.
std::string CopyFixtures(const TempDir& dir, std::initializer_list<const char*> names) {
    // Files keep their fixture names, which the burn requests refer to; names must hold at least
    // one entry.
    for (const char* n : names) fs::copy_file(Fixture(n), dir / n);
    return (dir / *names.begin()).string();
}

// Every line ended by CR LF, as the counter write-back saves the file.
std::string CrLf(const std::string& text) {
    // Drops every CR and puts one before each LF, so "a\r\nb\n" becomes "a\r\nb\r\n" and a lone CR
    // disappears.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') continue;
        if (text[i] == '\n') out += '\r';
        out += text[i];
    }
    return out;
}

std::string SrecData(const TempDir& dir, const std::string& hex) {
    const fs::path out = dir / "srec.out";
    // srec_cat reads the file and writes back only its HEX records, so the output compares the
    // data with the comment lines left out; srec.out stays in dir.
    icdtest::RunTool("srec_cat", {hex, "-intel", "-o", "-", "-intel"}, dir.Path(), out);
    return ReadText(out);
}

}  // namespace

TEST(ReadHexNumber, ReadsDigitsAfterTheLowerCaseX) {
    // Only a lower-case x, with or without a leading 0, ends the prefix: 0X2100 is -1, and in "a
    // x10" the text before the x is ignored, giving 16. Surrounding blanks are allowed, an empty
    // text or a bare 0x is 0, and a bad digit is -1.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0x2100", 8448}, {"x2100", 8448},  {"2100", 8448}, {"0X2100", -1},
        {"", 0},          {" 0x1a ", 26},   {"1G", -1},     {"0x", 0},
        {"ab", 171},      {"FFFFFFFF", -1}, {"a x10", 16},
    };
    for (const auto& c : cases) EXPECT_EQ(icd::ReadHexNumber(c.text), c.value) << c.text;
}

TEST(HexCommentInfo, HeaderStretchesGiveNoticeKeysAndTarget) {
    // Notice lines are joined by '\r', as the expected notices show.
    const struct {
        const char* file;
        bool loaded;
        const char* notice;
        const char* target;
        std::vector<std::string> keys;
        bool burn;
    } cases[] = {
        {"fw.hex", true, "", "", {}, false},
        {"notice.hex", true, "Line one\rLine two", "", {"FIRMWARE_MAJOR=0x02"}, false},
        // An empty line ends the notice; the comment lines after it are keys.
        {"blankend.hex",
         true,
         "Line one",
         "",
         {"FIRMWARE_MAJOR=0x02", "FIRMWARE_MINOR=0x1A"},
         false},
        // Inside the notice an indented target line counts; the last one wins.
        {"noticetargets.hex", true, "PIC16F84\rPIC16F628", "PIC16F628", {}, false},
        // After the key block: no blank after ';', and ';' first on the line.
        {"targets.hex", true, "Notice", "PIC16F877", {"KEY=1"}, false},
        {"linkhex.hex", true, "", "PIC16F877", {}, false},
        {"bin4.hex", true, "", "", {}, true},
        // A rejected burn request stops reading; what came before stays.
        {"promptquotes.hex", false, "Kept", "PIC16F877", {}, false},
    };
    for (const auto& c : cases) {
        THexCommentInfo info;
        // Within this table false comes only from the rejected burn request, and FileName is set
        // either way.
        EXPECT_EQ(info.LoadFromFile(Fixture(c.file)), c.loaded) << c.file;
        EXPECT_EQ(info.FileName, Fixture(c.file));
        EXPECT_EQ(info.GetNotice(), c.notice) << c.file;
        EXPECT_EQ(info.GetTargetName(), c.target) << c.file;
        EXPECT_EQ(Join(info.KeyValues), Join(c.keys)) << c.file;
        EXPECT_EQ(info.BurnSpecValid, c.burn) << c.file;
    }
}

TEST(HexCommentInfo, KeysAreLookedUpWithoutCase) {
    THexCommentInfo info;
    // Lookup ignores case and an absent key reads as empty, so HasKey is what tells an absent key
    // from an empty value.
    ASSERT_TRUE(info.LoadFromFile(Fixture("blankend.hex")));
    EXPECT_EQ(info.KeyValue("firmware_minor"), "0x1A");
    EXPECT_TRUE(info.HasKey("Firmware_Major"));
    EXPECT_FALSE(info.HasKey("FIRMWARE_TYPES"));
    EXPECT_EQ(info.KeyValue("FIRMWARE_TYPES"), "");
}

TEST(HexCommentInfo, AFileThatCannotBeOpenedLeavesTheRecord) {
    THexCommentInfo info;
    ASSERT_TRUE(info.LoadFromFile(Fixture("str8.hex")));
    EXPECT_FALSE(info.LoadFromFile(Fixture("missing.hex")));
    // Neither a missing file nor a folder resets the record: FileName and BurnSpecValid keep what
    // str8.hex set.
    EXPECT_FALSE(info.LoadFromFile(icdtest::Fixtures().string()));
    EXPECT_EQ(info.FileName, Fixture("str8.hex"));
    EXPECT_TRUE(info.BurnSpecValid);
}

TEST(HexCommentInfo, AcceptedBurnRequests) {
    const std::string dir = icdtest::Fixtures().string() + "/";
    // BurnFrom and BurnTo are inclusive: 0x2100 to 0x2103 spans four bytes, 0x2100 to 0x2100 one.
    const struct {
        const char* file;
        int32_t from, to;
        bool binary, eeprom;
        icd::TBurnSource source;
        std::string value, prompt, log;
    } cases[] = {
        {"bin4.hex", 0x2100, 0x2103, true, true, icd::bsNext, "99", "", ""},
        {"bin1.hex", 0x2100, 0x2100, true, false, icd::bsNext, "5", "Unit number", ""},
        // Relative names mean the hex file's folder, wherever the program runs.
        {"str8.hex", 0, 7, false, false, icd::bsNextFile, dir + "counter.txt", "Serial = please",
         dir + "burn log.txt"},
        {"listfile.hex", 0x10, 0x11, false, false, icd::bsListFile, dir + "list.txt", "", ""},
        {"nexthex.hex", 0x10, 0x13, true, false, icd::bsNext, "1F", "", ""},
        // PROMPT= without a value is no option.
        {"promptnone.hex", 0x10, 0x13, true, false, icd::bsNext, "1", "", dir + "x.log"},
    };
    for (const auto& c : cases) {
        THexCommentInfo info;
        // RejectedBurnLine is streamed so a failed load shows which line was refused.
        ASSERT_TRUE(info.LoadFromFile(Fixture(c.file))) << c.file << ": " << info.RejectedBurnLine;
        ASSERT_TRUE(info.BurnSpecValid) << c.file;
        EXPECT_EQ(info.BurnFrom, c.from) << c.file;
        EXPECT_EQ(info.BurnTo, c.to) << c.file;
        EXPECT_EQ(info.BurnBinary, c.binary) << c.file;
        EXPECT_EQ(info.BurnEeprom, c.eeprom) << c.file;
        EXPECT_EQ(info.BurnSource, c.source) << c.file;
        EXPECT_EQ(info.BurnSourceValue, c.value) << c.file;
        EXPECT_EQ(info.BurnPrompt, c.prompt) << c.file;
        EXPECT_EQ(info.BurnLogFile, c.log) << c.file;
        EXPECT_EQ(info.RejectedBurnLine, "") << c.file;
    }
}

TEST(HexCommentInfo, RejectedBurnRequestsAreClearedAndKept) {
    const struct {
        const char* file;
        const char* line;
    } cases[] = {
        {"promptquotes.hex", "BURNTIME 0x10,0x13 BINARY NEXT=\"1\" PROMPT=\"\""},
        {"nocomma.hex", "BURNTIME 0x2100 BINARY NEXT=\"1\""},
        {"badkind.hex", "BURNTIME 0x0,0x1 NUMBER NEXT=\"1\""},
        {"nosource.hex", "BURNTIME 0x0,0x1 BINARY EEPROM"},
        {"badsource.hex", "BURNTIME 0x0,0x1 BINARY COUNT=\"1\""},
        {"nofile.hex", "BURNTIME 0x0,0x1 BINARY NEXTFILE=missing.txt"},
        // An address that is no number, or a range that ends before it
        // starts, would burn at -1 or a width below one byte.
        {"badaddress.hex", "BURNTIME 0x21G0,0x2103 BINARY NEXT=\"1\""},
        {"backwards.hex", "BURNTIME 0x2103,0x2100 BINARY NEXT=\"1\""},
    };
    for (const auto& c : cases) {
        THexCommentInfo info;
        // Every field the request would set is cleared, and RejectedBurnLine keeps the line
        // without its leading ';', as the spec string in the advance test shows.
        EXPECT_FALSE(info.LoadFromFile(Fixture(c.file))) << c.file;
        EXPECT_FALSE(info.BurnSpecValid) << c.file;
        EXPECT_EQ(info.BurnFrom, 0) << c.file;
        EXPECT_EQ(info.BurnTo, 0) << c.file;
        EXPECT_EQ(info.BurnSourceValue, "") << c.file;
        EXPECT_EQ(info.RejectedBurnLine, c.line) << c.file;
        // With the request cleared, neither reading nor advancing a serial succeeds.
        EXPECT_FALSE(info.GetSerialValue()) << c.file;
        EXPECT_FALSE(info.AdvanceSerial("")) << c.file;
    }
}

TEST(HexCommentInfo, SerialValuesAndWhetherTheyFit) {
    // The width is BurnTo - BurnFrom + 1: binary values must fit that many bytes, so 256 fits four
    // bytes but not one, and text values that many characters, so eight fit 0 to 7 and nine do
    // not. $FF and 0xFF are read as hex.
    const struct {
        const char* file;
        bool got;
        const char* serial;
        std::vector<std::pair<const char*, bool>> fits;
    } cases[] = {
        {"bin4.hex", true, "99", {{"255", true}, {"256", true}, {"x", false}, {"$FF", true}}},
        {"bin1.hex", true, "5", {{"255", true}, {"256", false}, {"-1", false}, {"0xFF", true}}},
        {"str8.hex", true, "41", {{"12345678", true}, {"123456789", false}}},
        {"listfile.hex", true, "A1", {{"AB", true}, {"ABC", false}}},
        {"emptylist.hex", false, "", {}},
        // Hex digits pass the header, but the counter is no decimal number.
        {"nexthex.hex", true, "1F", {{"1F", false}}},
    };
    for (const auto& c : cases) {
        THexCommentInfo info;
        ASSERT_TRUE(info.LoadFromFile(Fixture(c.file))) << c.file;
        // For file sources SerialValue is the first line of the file, 41 from counter.txt and A1
        // from list.txt; an empty list gives none.
        EXPECT_EQ(info.GetSerialValue(), c.got) << c.file;
        EXPECT_EQ(info.SerialValue, c.serial) << c.file;
        for (const auto& [value, fits] : c.fits)
            EXPECT_EQ(info.ValueFits(value), fits) << c.file << " " << value;
    }
}

TEST(HexCommentInfo, AdvanceSerialRewritesTheQuotedNextValue) {
    TempDir dir;
    const std::string hex = CopyFixtures(dir, {"bin4.hex"});
    const std::string original = ReadText(hex);
    const std::string before = SrecData(dir, hex);
    const std::string spec = ";BURNTIME 0x2100,0x2103 BINARY EEPROM NEXT=\"";

    THexCommentInfo info;
    ASSERT_TRUE(info.LoadFromFile(hex));
    ASSERT_TRUE(info.AdvanceSerial(""));
    std::string expected = CrLf(original);
    // spec.size() + 3 covers the two digits of 99 and the closing quote; the replacement puts 100
    // between the same quotes.
    expected.replace(expected.find(spec + "99\""), spec.size() + 3, spec + "100\"");
    EXPECT_EQ(ReadText(hex), expected) << "quotes kept, every line ended by CR LF";

    // Reloading reads the rewritten header back before the next advance.
    ASSERT_TRUE(info.LoadFromFile(hex));
    EXPECT_EQ(info.BurnSourceValue, "100");
    // A non-empty argument is taken as the value last used: 500 is stored as 501, not 101.
    ASSERT_TRUE(info.AdvanceSerial("500"));
    expected.replace(expected.find(spec + "100\""), spec.size() + 4, spec + "501\"");
    EXPECT_EQ(ReadText(hex), expected);
    EXPECT_EQ(SrecData(dir, hex), before) << "the HEX records are untouched";
    // The two entries are bin4.hex and SrecData's srec.out.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2) << "no temporary file left";
}

TEST(HexCommentInfo, AdvanceSerialMovesTheCounterFileAndTheList) {
    TempDir dir;
    THexCommentInfo info;
    ASSERT_TRUE(info.LoadFromFile(CopyFixtures(dir, {"str8.hex", "counter.txt"})));
    ASSERT_TRUE(info.AdvanceSerial(""));
    // Only the first line of the counter file changes, 41 to 42, and the file is saved with CR LF
    // endings.
    EXPECT_EQ(ReadText(dir / "counter.txt"), "42\r\nkept\r\n");
    ASSERT_TRUE(info.AdvanceSerial("7"));
    // As with NEXT, the argument 7 is stored as 8.
    EXPECT_EQ(ReadText(dir / "counter.txt"), "8\r\nkept\r\n");

    ASSERT_TRUE(info.LoadFromFile(CopyFixtures(dir, {"listfile.hex", "list.txt"})));
    // For a list the argument plays no part: the first line, A1, is removed and the next one
    // becomes the serial value.
    ASSERT_TRUE(info.AdvanceSerial("ignored"));
    EXPECT_EQ(ReadText(dir / "list.txt"), "B2\r\n");
    ASSERT_TRUE(info.GetSerialValue());
    EXPECT_EQ(info.SerialValue, "B2");

    ASSERT_TRUE(info.LoadFromFile(CopyFixtures(dir, {"emptylist.hex", "empty.txt"})));
    // An empty list still advances successfully and stays empty.
    EXPECT_TRUE(info.AdvanceSerial(""));
    EXPECT_EQ(ReadText(dir / "empty.txt"), "");
}

TEST(HexCommentInfo, AFailedAdvanceLeavesEveryFileAsItWas) {
    // Each row makes AdvanceSerial fail another way: a read-only hex, counter or list file, a
    // value that is no number, 2147483647 at the top of int32_t, a hex counter 1F, or a counter
    // file whose text is no number or empty.
    const struct {
        const char* hex;
        const char* other;  // the counter file, or nullptr
        const char* value;
        const char* readOnly;
        const char* counterText;  // written over the counter file first
    } cases[] = {
        {"bin4.hex", nullptr, "", "bin4.hex", nullptr},
        {"bin4.hex", nullptr, "abc", nullptr, nullptr},
        {"bin4.hex", nullptr, "2147483647", nullptr, nullptr},
        {"nexthex.hex", nullptr, "", nullptr, nullptr},
        {"str8.hex", "counter.txt", "", "counter.txt", nullptr},
        {"str8.hex", "counter.txt", "3", nullptr, "one\r\n"},
        {"str8.hex", "counter.txt", "", nullptr, ""},
        {"listfile.hex", "list.txt", "", "list.txt", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh folder per row keeps one row's permissions and files from reaching the next.
        TempDir dir;
        const std::string hex =
            c.other ? CopyFixtures(dir, {c.hex, c.other}) : CopyFixtures(dir, {c.hex});
        if (c.counterText) WriteText(dir / c.other, c.counterText);
        THexCommentInfo info;
        ASSERT_TRUE(info.LoadFromFile(hex)) << c.hex;
        // Permissions are lowered after loading, so the load succeeds and only the write-back can
        // fail.
        if (c.readOnly) fs::permissions(dir / c.readOnly, fs::perms(0444));
        const std::string hexBefore = ReadText(hex);
        const std::string otherBefore = c.other ? ReadText(dir / c.other) : "";

        EXPECT_FALSE(info.AdvanceSerial(c.value)) << c.hex << " " << c.value;
        EXPECT_EQ(ReadText(hex), hexBefore) << c.hex << " " << c.value;
        if (c.other) {
            EXPECT_EQ(ReadText(dir / c.other), otherBefore) << c.hex;
        }
        // Besides the copied fixtures the folder must hold nothing, so a temporary file from a
        // partial write would raise the count.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), c.other ? 2 : 1)
            << c.hex << ": no temporary file left";
    }
}
