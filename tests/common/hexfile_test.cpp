/*
 * Checks the Intel HEX reader and writer against fixture files and inline texts. THEXLoader reads
 * a file or a text into memdata records. ToWords24, PlaceByAddress, ForEachWord16 and
 * ForEachWord24 rebuild a part's words from those records. THEXWriter formats blocks back into
 * record text. The helpers below write text to a temporary file, read it through a loader, and
 * copy each memdata into a comparable Block, so a whole image can be checked with one EXPECT_EQ
 * and a mismatch prints readably.
 */
#include "common/hexfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <map>
#include <optional>

#include "platform/atomicfile.h"
#include "platform/filelimit.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

using hexfile::EHexFormatError;
using hexfile::memdata;
using hexfile::THEXLoader;
using hexfile::THEXWriter;

namespace {

// Fixture directory: the "hex" subdirectory of the path given at build time by QEL_TEST_FIXTURES;
// prog14 and prog18 images are read from it.
const std::filesystem::path kFixtures = std::filesystem::path(QEL_TEST_FIXTURES) / "hex";

// Block holds the same three values as memdata, in the order address, kind, data. The writer's
// memdata is built as {address, data, kind}. The defaulted == lets vectors of blocks be compared
// field by field.
struct Block {
    uint32_t address;
    uint8_t kind;
    std::vector<uint8_t> data;
    bool operator==(const Block&) const = default;
};

// Lets gtest print a failing Block. The kind and data bytes go through int because a uint8_t would
// be printed as a character. The stream is put back to decimal so later output is not left in hex.
std::ostream& operator<<(std::ostream& os, const Block& b) {
    os << "{0x" << std::hex << b.address << " kind " << int(b.kind) << " [";
    for (uint8_t d : b.data) os << ' ' << int(d);
    return os << " ]}" << std::dec;
}

// Every block up to the end-of-file record (included) or the end of the file.
std::vector<Block> ReadAll(const std::filesystem::path& file, THEXLoader* useLoader = nullptr) {
    // A caller's loader is used when given, so its state (such as the switch-code keys) can be
    // read after the records are consumed; otherwise a local one is used.
    THEXLoader own;
    THEXLoader& loader = useLoader ? *useLoader : own;
    // A failed open is recorded but not fatal; ReadRecord then returns false, as the missing-file
    // test shows, so an empty vector comes back.
    EXPECT_TRUE(loader.Open(file)) << file;
    std::vector<Block> blocks;
    memdata block;
    while (loader.ReadRecord(block)) {
        blocks.push_back({block.Address, block.Kind, block.Data});
        // The end-of-file record is the one with no data, so reading stops after it; a zero-length
        // data record would stop the loop the same way.
        if (block.Data.empty()) break;
    }
    return blocks;
}

// The temporary directory lives until ReadAll returns, so the file exists for the whole read.
std::vector<Block> ReadText(const std::string& text, THEXLoader* loader = nullptr) {
    qeltest::TempDir dir;
    qeltest::WriteText(dir / "t.hex", text);
    return ReadAll(dir / "t.hex", loader);
}

// The words of a 24-bit part that the records of text give.
std::vector<Block> Words24(const std::string& text) {
    // OpenText reads records from the string itself; no file is involved.
    THEXLoader loader;
    loader.OpenText(text);
    std::vector<Block> blocks;
    for (const memdata& b : hexfile::ToWords24(loader.ReadDataRecords()))
        blocks.push_back({b.Address, b.Kind, b.Data});
    return blocks;
}

// The blocks of a part with two file bytes a word that the records of
// text give.
std::vector<Block> Placed(const std::string& text) {
    THEXLoader loader;
    loader.OpenText(text);
    std::vector<Block> blocks;
    for (const memdata& b : hexfile::PlaceByAddress(loader.ReadDataRecords()))
        blocks.push_back({b.Address, b.Kind, b.Data});
    return blocks;
}

// gpasm's fixtures end lines with LF alone while the writer uses CR LF; dropping every CR lets the
// two texts be compared.
std::string WithoutCR(std::string s) {
    std::erase(s, '\r');
    return s;
}

}  // namespace

// The extended address records put the configuration bytes at 0x300001 and up. The end record is
// delivered at 0xF00000, the upper address last in force, with kind 1 and no data.
TEST(HexLoader, ReadsGpasmPic18ImageWithExtendedAddresses) {
    std::vector<Block> expected = {
        {0x000000, 0, {0x10, 0xEF, 0x00, 0xF0}},
        {0x000020, 0, {0x55, 0x0E, 0x8A, 0x6E, 0x15, 0xEC, 0x00, 0xF0, 0xFF, 0xD7, 0x12, 0x00}},
        {0x300001, 0, {0x22, 0x0F, 0x0E}},
        {0x300005, 0, {0x01, 0x81}},
        {0x300008, 0, {0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}},
        {0xF00000, 0, {0x65, 0x65, 0x01, 0x02}},
        {0xF00000, 1, {}},
    };
    EXPECT_EQ(ReadAll(kFixtures / "prog18.hex"), expected);
}

// The same program in gpasm's two output formats must give identical blocks, end record included.
TEST(HexLoader, SameImageInBothGpasmFormatsReadsAlike) {
    EXPECT_EQ(ReadAll(kFixtures / "prog14.hex"), ReadAll(kFixtures / "prog14.inhx8m.hex"));
}

// Writing back what was read from gpasm's files gives gpasm's own text: same
// records, same digits; only our line ends are CR LF and the end record ends
// the file without a line break.
TEST(HexWriter, RewritesGpasmImagesRecordForRecord) {
    // Only data blocks (kind 0) are re-added: the writer makes its own address and end records.
    // Format("", true) asks for no trailer and a leading address record. The "\n" is appended
    // because the writer's end record carries no line break.
    for (const char* name : {"prog14.hex", "prog18.hex"}) {
        THEXWriter writer;
        for (const Block& b : ReadAll(kFixtures / name))
            if (b.kind == 0) writer.Add({b.address, b.data, b.kind});
        std::string original = qeltest::ReadText(kFixtures / name);
        EXPECT_EQ(WithoutCR(writer.Format("", true)) + "\n", original) << name;
    }
}

// Worked example: linear record 0x0001 shifted 16 bits gives 0x10000, plus 0x0010 gives 0x10010.
// Segment record 0x1000 times 16 gives 0x10000, plus 4 gives 0x10004.
TEST(HexLoader, RecordKinds) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Block> blocks;
    };
    const std::vector<Case> cases = {
        {"end of file record", ":00000001FF\r\n", {{0, 1, {}}}},
        {"extended address applies to the next record",
         ":020000040001F9\r\n:020010001234A8\r\n",
         {{0x10010, 0, {0x12, 0x34}}}},
        {"consecutive address records, the last one counts",
         ":020000040001F9\n:020000040002F8\n:0100000055AA\n",
         {{0x20000, 0, {0x55}}}},
        {"address record stays in force",
         ":020000040003F7\n:0100000055AA\n:010010006689\n",
         {{0x30000, 0, {0x55}}, {0x30010, 0, {0x66}}}},
        {"a segment address record puts the next record at its value times 16",
         ":020000021000EC\n:0100040055A6\n",
         {{0x10004, 0, {0x55}}}},
        {"linear and segment records: the last one counts",
         ":020000021000EC\n:020000040002F8\n:0100040055A6\n",
         {{0x20004, 0, {0x55}}}},
        {"kinds 3 and 5 are delivered as they are",
         ":0400000300003800C1\n:04000005000000CD2A\n",
         {{0, 3, {0x00, 0x00, 0x38, 0x00}}, {0, 5, {0x00, 0x00, 0x00, 0xCD}}}},
        {"lower-case digits, junk between records, CR-only line ends",
         "junk:0100000055aa\r  xx\r:010001006698\r",
         {{0, 0, {0x55}}, {1, 0, {0x66}}}},
        {"no end record: reading stops at the end of the file", ":0100000055AA", {{0, 0, {0x55}}}},
        {"comment lines only", ";one\r\n;two\r\n", {}},
        {"address record at the end of the file delivers nothing", ":020000040001F9\r\n", {}},
    };
    // Each case reads through its own fresh loader, so no address state carries over between
    // cases.
    for (const Case& c : cases) EXPECT_EQ(ReadText(c.text), c.blocks) << c.name;
}

// Each damaged text must throw EHexFormatError with exactly the given message. In "shorter than
// its count", a count of 4 wants eight data digits while the line has two plus a checksum; this is
// reported as a bad digit, not a bad checksum.
TEST(HexLoader, DamagedRecordsAreRejected) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"checksum off by one", ":0100000055AB\r\n", "Bad checksum"},
        {"non-hex digit in the data", ":01000000G5AA\r\n", "Bad hex digit in record"},
        {"record shorter than its count", ":0400000055AA\r\n:00000001FF\r\n",
         "Bad hex digit in record"},
        {"file ends inside a record", ":04000000112233", "Record cut short by the end of the file"},
        {"address record with one data byte", ":0100000401FA\r\n", "Bad extended address record"},
    };
    // An EHexFormatError is caught and its text compared. No exception is a failure. Any other
    // exception type leaves the test and fails it.
    for (const Case& c : cases) {
        try {
            ReadText(c.text);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EHexFormatError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
}

// Every record is read by its bytes, whatever its length; a 24-bit part's
// words are put together by address, whichever records hold their bytes.
TEST(HexLoader, A24BitPartsWordsArePlacedByAddress) {
    // Each 24-bit word takes four file bytes: three used and a fourth that must be zero. Block
    // addresses stay byte addresses. For example, 11 22 33 00 94 55 followed by F8 00 at 6 gives
    // the word at 4 as 94 55 F8. A record at 5 fills the word at 4 as FF AA BB, the missing low
    // byte left erased at 0xFF.
    struct Case {
        const char* name;
        std::string text;
        std::vector<Block> words;
    } cases[] = {
        {"whole words", ":080000000102030004050600E3\r\n", {{0, 0, {1, 2, 3, 4, 5, 6}}}},
        {"an address record",
         ":020000040001F9\n:080010000102030004050600D3\n:00000001FF\n",
         {{0x10010, 0, {1, 2, 3, 4, 5, 6}}}},
        {"one word over two records",
         ":06000000112233009455AB\r\n:02000600F80000\r\n",
         {{0, 0, {0x11, 0x22, 0x33, 0x94, 0x55, 0xF8}}}},
        {"part of a word: the rest stays erased", ":020000000528D1\r\n", {{0, 0, {5, 0x28, 0xFF}}}},
        {"a record that begins inside a word",
         ":03000500AABB0093\r\n",
         {{4, 0, {0xFF, 0xAA, 0xBB}}}},
        {"a later record's byte replaces an earlier one's",
         ":0400000001020300F6\r\n:0100010009F5\r\n",
         {{0, 0, {1, 9, 3}}}},
        {"words apart stay apart, lowest first",
         ":0400080007080900DC\r\n:0400000001020300F6\r\n",
         {{0, 0, {1, 2, 3}}, {8, 0, {7, 8, 9}}}},
        {"start address and end records hold no words",
         ":0400000500000100F6\r\n:00000001FF\r\n:0400000001020300F6\r\n",
         {}},
        // No word lies past 4 GiB: the bytes there are placed nowhere,
        // never folded onto word 0.
        {"a record that runs past 4 GiB",
         ":040000001122330096\r\n:02000004FFFFFC\r\n:05FFFF000044556600FE\r\n",
         {{0, 0, {0x11, 0x22, 0x33}}}},
    };
    // The blocks read plainly keep every file byte, fourth bytes included, in file order; only
    // ToWords24 regroups them.
    for (const Case& c : cases) EXPECT_EQ(Words24(c.text), c.words) << c.name;
    // In the order the file has them, every byte of each record.
    EXPECT_EQ(
        ReadText(":06000000112233009455AB\r\n:02000600F80000\r\n"),
        (std::vector<Block>{{0, 0, {0x11, 0x22, 0x33, 0x00, 0x94, 0x55}}, {6, 0, {0xF8, 0x00}}}));
    // The fourth byte of the first word is 0x09, so ToWords24 must throw and name its byte
    // address, 0x000003.
    try {
        Words24(":080000000102030904050600DA\r\n");
        ADD_FAILURE() << "a non-zero fourth byte was taken";
    } catch (const EHexFormatError& e) {
        EXPECT_STREQ(e.what(), "Non-zero unused byte of a 24-bit word at 0x000003");
    }
}

// A part with two file bytes a word: the records that overlap or share a
// word are one block, their bytes placed by address, a later record's over
// an earlier one's; every other record stays a block of its own.
TEST(HexLoader, TwoByteWordsArePlacedByAddress) {
    // A byte alone, like the one at 5, keeps its own address; it is not moved to its word's start
    // or padded with an erased byte.
    const struct {
        const char* name;
        std::string text;
        std::vector<Block> blocks;
    } cases[] = {
        {"a word's bytes in descending order",
         ":0100010028D6\r\n:0100000005FA\r\n",
         {{0, 0, {0x05, 0x28}}}},
        {"a later record's byte over an earlier one's",
         ":0400000001020304F2\r\n:0100020009F4\r\n",
         {{0, 0, {1, 2, 9, 4}}}},
        {"records that share a word, in any order",
         ":03000300070809E2\r\n:03000000010203F7\r\n",
         {{0, 0, {1, 2, 3, 7, 8, 9}}}},
        {"records side by side stay apart, lowest first",
         ":020002000304F5\r\n:020000000102FB\r\n",
         {{0, 0, {1, 2}}, {2, 0, {3, 4}}}},
        {"a byte alone stays where it is", ":0100050028D2\r\n", {{5, 0, {0x28}}}},
        {"start address and end records hold nothing",
         ":0400000500000100F6\r\n:00000001FF\r\n:020000000102FB\r\n",
         {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Placed(c.text), c.blocks) << c.name;
}

// The words every reader shows, as the driver programs them: each byte
// where its address puts it, a byte no record gives the part's erased one.
TEST(HexLoader, EachWordIsPutTogetherAsTheDriverProgramsIt) {
    // Gathers ForEachWord16's calls into a map of word number to word value. The emplace check
    // fails if a word is given twice. erased supplies any byte no record gives: a low byte 05 at 4
    // is word 2, with high byte 0x3F from 0x3FFF, giving 0x3F05.
    const auto words16 = [](const std::string& text, uint16_t erased) {
        THEXLoader loader;
        loader.OpenText(text);
        std::map<uint32_t, uint16_t> words;
        hexfile::ForEachWord16(loader.ReadDataRecords(), erased, [&](uint32_t n, uint16_t w) {
            EXPECT_TRUE(words.emplace(n, w).second);
        });
        return words;
    };
    const struct {
        const char* name;
        std::string text;
        std::map<uint32_t, uint16_t> words;  // with a 14-bit part's erased word
    } cases[] = {
        {"a word over two records",
         ":03000000052806CA\r\n:0100030028D4\r\n",
         {{0, 0x2805}, {1, 0x2806}}},
        {"a word's bytes in descending order", ":0100010028D6\r\n:0100000005FA\r\n", {{0, 0x2805}}},
        {"records at 0 (2 bytes) and at 3 (1 byte)",
         ":020000000528D1\r\n:0100030028D4\r\n",
         {{0, 0x2805}, {1, 0x28FF}}},
        {"a low byte alone", ":0100040005F6\r\n", {{2, 0x3F05}}},
        {"an address record", ":020000040001F9\r\n:020000000528D1\r\n", {{0x8000, 0x2805}}},
    };
    // With a 14-bit part's erased word: the byte 28 at address 3 is the high byte of word 1, with
    // low byte 0xFF, giving 0x28FF. An address record of 0x0001 puts byte 0x10000 at word 0x8000.
    for (const auto& c : cases) EXPECT_EQ(words16(c.text, 0x3FFF), c.words) << c.name;
    // The same lone byte with an erased word of 0xFFFF takes 0xFF as its high byte.
    EXPECT_EQ(words16(":0100040005F6\r\n", 0xFFFF), (std::map<uint32_t, uint16_t>{{2, 0xFF05}}));

    // 24-bit words are numbered by byte address divided by 4, with their bytes taken low first: 94
    // 55 F8 gives word 1 = 0xF85594. 05 28 at 0x14 is word 5, its missing upper byte erased,
    // giving 0xFF2805.
    THEXLoader loader;
    loader.OpenText(":06000000112233009455AB\r\n:02000600F80000\r\n:020014000528BD\r\n");
    std::map<uint32_t, uint32_t> words24;
    hexfile::ForEachWord24(loader.ReadDataRecords(), [&](uint32_t n, uint32_t w) {
        EXPECT_TRUE(words24.emplace(n, w).second);
    });
    EXPECT_EQ(words24, (std::map<uint32_t, uint32_t>{{0, 0x332211}, {1, 0xF85594}, {5, 0xFF2805}}));
}

// Switch-code keys come from comment lines before the records. A value may be written with 0x, $
// or no prefix. The loader is passed in so its getters can be read after reading. A key never
// given reads back as 0.
TEST(HexLoader, SwitchCodeKeysFromComments) {
    struct Case {
        const char* name;
        std::string header;
        uint32_t start, length;
    };
    const std::vector<Case> cases = {
        {"no blanks around the equals sign", ";SWITCH_CODE_START=0x1F00\n", 0x1F00, 0},
        {"blanks around the equals sign", "; SWITCH_CODE_START = 0x1F00\n", 0x1F00, 0},
        {"plain hex and dollar prefix", ";SWITCH_CODE_START=1f00\r\n;SWITCH_CODE_LENGTH=$80\r\n",
         0x1F00, 0x80},
        {"a key line without an equals sign is ignored", ";SWITCH_CODE_START 0x1F00\n", 0, 0},
        {"a later key overwrites an earlier one",
         ";SWITCH_CODE_LENGTH=0x10\n;SWITCH_CODE_LENGTH=0x20\n", 0, 0x20},
    };
    // The same data and end records follow each header, so only the comment lines differ between
    // cases.
    for (const Case& c : cases) {
        THEXLoader loader;
        ReadText(c.header + ":0100000055AA\n:00000001FF\n", &loader);
        EXPECT_EQ(loader.SwitchCodeStart(), c.start) << c.name;
        EXPECT_EQ(loader.SwitchCodeLength(), c.length) << c.name;
    }
    // A key value that is not hex makes the whole read throw, not just skip the key.
    EXPECT_THROW(ReadText(";SWITCH_CODE_START=0xZZ\n:00000001FF\n"), EHexFormatError);
}

// In every case that yields a trailer, the comment line comes after the end record and is the last
// line of the file. Semicolons are removed and blanks trimmed. A blank line after it, or a record
// last, gives "".
TEST(HexLoader, TrailerComment) {
    struct Case {
        const char* name;
        std::string text;
        std::string trailer;
    };
    const std::vector<Case> cases = {
        {"writer's trailer", ";Firmware 1.2\r\n:0100000055AA\r\n:00000001FF\r\n;PIC16F877A",
         "PIC16F877A"},
        {"trailer with its own line end", ":0100000055AA\r\n:00000001FF\r\n;PIC16F877A\r\n",
         "PIC16F877A"},
        {"empty line after the trailer", ":0100000055AA\r\n:00000001FF\r\n;PIC16F877A\r\n\r\n", ""},
        {"every semicolon goes, blanks trimmed", ":00000001FF\n  ;; PIC18F452 ;  \n", "PIC18F452"},
        {"last line is a record", ";header\n:00000001FF\n", ""},
        {"comment lines only", ";one\n;two\n", ""},
        {"the first line after the header is never the trailer", ";header\n;second\n", ""},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        qeltest::TempDir dir;
        qeltest::WriteText(dir / "t.hex", c.text);
        EXPECT_EQ(THEXLoader::ReadTrailerComment(dir / "t.hex"), c.trailer) << c.name;
        // HasTrailerComment must agree with ReadTrailerComment giving a non-empty text.
        EXPECT_EQ(THEXLoader::HasTrailerComment(dir / "t.hex"), !c.trailer.empty()) << c.name;
    }
    // A file that cannot be opened gives an empty trailer rather than an exception.
    EXPECT_EQ(THEXLoader::ReadTrailerComment("/nonexistent/x.hex"), "");
}

// After a failed open, ReadRecord returns false and leaves the block it was given untouched;
// Address stays 7.
TEST(HexLoader, OpenFailsForAMissingFileAndReadsNothing) {
    THEXLoader loader;
    EXPECT_FALSE(loader.Open("/nonexistent/x.hex"));
    memdata block{7, {1}, 0};
    EXPECT_FALSE(loader.ReadRecord(block));
    EXPECT_EQ(block.Address, 7u);
}

// A sparse file one byte over kMaxFileBytes is refused with EFileTooLarge before any reading; the
// message gives both sizes, 16777217 and 16777216.
TEST(HexLoader, AFileLargerThanAnyPartsImageIsRefusedBeforeItIsRead) {
    qeltest::TempDir dir;
    const auto file = dir / "huge.hex";
    qeltest::MakeSparseFile(file, hexfile::kMaxFileBytes + 1);
    THEXLoader loader;
    try {
        loader.Open(file);
        ADD_FAILURE() << "opened";
    } catch (const platform::EFileTooLarge& e) {
        EXPECT_EQ(std::string(e.what()), file.string() +
                                             " is 16777217 bytes; an Intel HEX file "
                                             "holds at most 16777216 bytes");
    }
    // The refused open leaves the loader with nothing to read, and the trailer reader gives "" for
    // the same file.
    memdata block;
    EXPECT_FALSE(loader.ReadRecord(block));
    EXPECT_EQ(THEXLoader::ReadTrailerComment(file), "");
    // At the limit a file is read: zeros hold no record.
    std::filesystem::resize_file(file, hexfile::kMaxFileBytes);
    EXPECT_TRUE(loader.Open(file));
    EXPECT_FALSE(loader.ReadRecord(block));
}

// The writer emits an extended linear address record only when a block's upper 16 address bits
// differ from the last ones written. With leading set, it also emits one for 0 first. Worked case:
// 0x10 (upper 0), 0x10000 (upper 1), 0x20 (upper 0 again) needs three address records. The end
// record carries no line break.
TEST(HexWriter, AddressRecordsOnlyWhenTheUpperAddressChanges) {
    struct Case {
        const char* name;
        std::vector<memdata> blocks;
        bool leading;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"block at 0x30000 and 0x30010",
         {{0x30000, {0x55}, 0}, {0x30010, {0x66}, 0}},
         false,
         ":020000040003F7\r\n:0100000055AA\r\n:010010006689\r\n:00000001FF"},
        {"leading record, then back to the low 64K",
         {{0x10, {0x01, 0x02}, 0}, {0x10000, {0xAA}, 0}, {0x20, {0xBB}, 0}},
         true,
         ":020000040000FA\r\n:020010000102EB\r\n:020000040001F9\r\n:01000000AA55\r\n"
         ":020000040000FA\r\n:01002000BB24\r\n:00000001FF"},
        {"no blocks", {}, false, ":00000001FF"},
    };
    for (const Case& c : cases) {
        THEXWriter writer;
        for (const memdata& b : c.blocks) writer.Add(b);
        EXPECT_EQ(writer.Format("", c.leading), c.text) << c.name;
    }
}

// The count field holds one byte: a long block is split over several records
// that read back as the same bytes at the same addresses.
TEST(HexWriter, LongBlockIsSplitIntoRecordsOfAtMost255Bytes) {
    // 600 bytes starting at 0xFF80 cross the 64K boundary at 0x10000 after 128 bytes, and need
    // more than one record of at most 255 bytes each. The i * 7 values wrap through the uint8_t
    // cast.
    memdata big{0xFF80, {}, 0};
    for (int i = 0; i < 600; ++i) big.Data.push_back(static_cast<uint8_t>(i * 7));
    THEXWriter writer;
    writer.Add(big);
    qeltest::TempDir dir;
    // SaveToFile takes the path, the trailer text and the leading-address-record flag, and returns
    // true on success.
    ASSERT_TRUE(writer.SaveToFile(dir / "big.hex", "", false));

    std::vector<uint8_t> readBack;
    uint32_t next = big.Address;
    // Address records are not delivered as blocks, so each block read must begin where the
    // previous one ended, until the end record.
    for (const Block& b : ReadAll(dir / "big.hex")) {
        if (b.kind == 1) break;
        EXPECT_LE(b.data.size(), 255u);
        EXPECT_EQ(b.address, next);
        next += static_cast<uint32_t>(b.data.size());
        readBack.insert(readBack.end(), b.data.begin(), b.data.end());
    }
    EXPECT_EQ(readBack, big.Data);
}

// After a successful save the writer holds no blocks. The file has CR LF after each record, then
// the trailer exactly as passed, semicolon included, with no line break.
TEST(HexWriter, SaveToFileWritesTrailerAndReleasesBlocks) {
    qeltest::TempDir dir;
    THEXWriter writer;
    writer.Add({0x2000, {0xDE, 0xAD}, 0});
    EXPECT_TRUE(writer.SaveToFile(dir / "out.hex", ";PIC16F877A", false));
    EXPECT_EQ(writer.Count(), 0u);
    EXPECT_EQ(qeltest::ReadText(dir / "out.hex"), ":02200000DEAD53\r\n:00000001FF\r\n;PIC16F877A");
    EXPECT_EQ(THEXLoader::ReadTrailerComment(dir / "out.hex"), "PIC16F877A");
    EXPECT_EQ(ReadAll(dir / "out.hex"),
              (std::vector<Block>{{0x2000, 0, {0xDE, 0xAD}}, {0, 1, {}}}));
}

// The existing file is made read-only, so the save must throw EFileWriteError. The old content
// must survive unchanged, and the writer must keep its block.
TEST(HexWriter, UnwritableFileFailsAndKeepsTheOldOne) {
    qeltest::TempDir dir;
    qeltest::WriteText(dir / "old.hex", ":00000001FF");
    ::chmod((dir / "old.hex").c_str(), 0444);
    THEXWriter writer;
    writer.Add({0, {1}, 0});
    EXPECT_THROW(writer.SaveToFile(dir / "old.hex", "", false), platform::EFileWriteError);
    EXPECT_EQ(qeltest::ReadText(dir / "old.hex"), ":00000001FF");
    EXPECT_EQ(writer.Count(), 1u);
}
