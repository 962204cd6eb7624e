/*
 * Tests the hex disassembler from both ends. It checks the decoding of single 12-bit and 14-bit
 * words, including CALL and GOTO targets taken from the page bits set by the words before them. It
 * checks the readers that turn Intel HEX or binary files into word images for the 12/14-bit cores,
 * the PIC18 and 24-bit cores, with their refusals of damaged or out-of-range input. It also checks
 * the listing writers built on those images and the file-level entry points. Tests on the
 * HexDasmFiles fixture write every input to the same in.hex in a temporary directory, so each Hex
 * or HexOf call replaces the previous input.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>

#include "ide/editor/qeldasm_input.h"
#include "ide/editor/qeldasm_listing.h"
#include "ide/editor/qeldasm_pic14.h"
#include "platform/atomicfile.h"
#include "tests/common/external_tools.h"
#include "tests/support/bigfile.h"
#include "tests/support/tempdir.h"

namespace {

using namespace qeldasm;

// Only the values 0-9 (5 and 9 here) stay single digits in all three formats. nfAsm adds a leading
// 0 when the first hex digit is a letter, so 0xF0 becomes "0F0h" while 0x25 becomes "25h".
TEST(HexDasmDecode, ByteOperandInEachNumberFormat) {
    struct Case {
        unsigned value;
        const char *simple, *asmText, *c;
    };
    const Case cases[] = {
        {0x05, "5", "5", "5"},        {0x0A, "A", "0Ah", "0xA"},   {0x25, "25", "25h", "0x25"},
        {0xF0, "F0", "0F0h", "0xF0"}, {0x10, "10", "10h", "0x10"}, {0x09, "9", "9", "9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatByteOperand(c.value, nfSimple), c.simple);
        EXPECT_EQ(FormatByteOperand(c.value, nfAsm), c.asmText);
        EXPECT_EQ(FormatByteOperand(c.value, nfC), c.c);
    }
}

// The mnemonic is padded to seven columns, and a file register is followed by its destination. For
// example, 0x0BA0 has bit 7 set, which gives F, and file 0x20. Words beyond 14 bits (0x4000) give
// empty text.
TEST(HexDasmDecode, Pic14Texts) {
    struct Case {
        uint16_t word;
        int nf;
        const char* text;
    };
    const Case cases[] = {
        {0x3012, nfC, "MOVLW  0x12"},   {0x3012, nfSimple, "MOVLW  12"},
        {0x3012, nfAsm, "MOVLW  12h"},  {0x3005, nfC, "MOVLW  5"},
        {0x3005, nfSimple, "MOVLW  5"}, {0x0BA0, nfC, "DECFSZ 0x20,F"},
        {0x0821, nfC, "MOVF   0x21,W"}, {0x1683, nfC, "BSF    3,5"},
        {0x0020, nfC, "???"},           {0x3100, nfC, "  0"},
        {0x0065, nfC, "TRIS   5"},      {0x00FF, nfAsm, "MOVWF  7Fh"},
        {0x0100, nfC, "CLRW"},          {0x0185, nfC, "CLRF   5"},
        {0x3EFA, nfAsm, "ADDLW  0FAh"}, {0x4000, nfC, ""},
        {0x0008, nfC, "RETURN"},        {0x1FFF, nfC, "BTFSS  0x7F,7"},
    };
    // Address 0 with an empty image leaves no earlier words to supply page bits.
    for (const Case& c : cases)
        EXPECT_EQ(DecodePic14Word(c.word, 0, {}, c.nf, lfAddresses), c.text)
            << std::hex << "word 0x" << c.word;
}

// 12-bit file fields are five bits, so 0x07F names 0x1F. In 0x5A3, bits 5-7 give bit 5 and the low
// five bits give register 3. A word past 12 bits (0x1000) gives empty text.
TEST(HexDasmDecode, Pic12Texts) {
    struct Case {
        uint16_t word;
        const char* text;
    };
    const Case cases[] = {
        {0x000, "NOP"},         {0x001, "???"},           {0x002, "OPTION"},
        {0x006, "TRIS   6"},    {0x025, "MOVWF  5"},      {0x040, "CLRW"},
        {0x07F, "CLRF   0x1F"}, {0x1E5, "ADDWF  5,F"},    {0x2C5, "DECFSZ 5,W"},
        {0x5A3, "BSF    3,5"},  {0x7FF, "BTFSS  0x1F,7"}, {0x812, "RETLW  0x12"},
        {0xC12, "MOVLW  0x12"}, {0xFFF, "XORLW  0xFF"},   {0x1000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodePic12Word(c.word, 0, {}, nfC, lfAddresses), c.text)
            << std::hex << "word 0x" << c.word;
}

// The 14-bit cases trace as follows. MOVLW 0x12 then MOVWF 0xA loads PCLATH, and 0x12 & 0x18 =
// 0x10 makes target 0x034 into 0x1034. BSF 0xA,3 alone gives 0x800|0x010 = 0x0810. With no
// page-setting words before it, the branch at 0x1805 keeps its own page, giving 0x1810. In the
// 12-bit cases, STATUS bits 5 and 6 select the page, so BSF 3,5 before GOTO 0x005 gives 0x0205. A
// CALL at 0x650 after BCF 3,5 two words back gives 0x400|0x010.
TEST(HexDasmDecode, CallAndGotoTargetsFollowThePageSelection) {
    struct Case {
        bool is14Bit;
        uint32_t address;
        std::vector<uint16_t> words;  // the branch is the last
        int labelFormat;
        const char* text;
    };
    const Case cases[] = {
        {true, 0x100, {0x3012, 0x008A, 0x2034}, lfAddresses, "CALL   1034"},
        {true, 0x100, {0x3012, 0x008A, 0x2034}, lfCLabel, "CALL   L1034"},
        {true, 0x005, {0x158A, 0x2010}, lfAddresses, "CALL   0810"},
        {true, 0x005, {0x160A, 0x2810}, lfAddresses, "GOTO   1010"},
        {true, 0x1805, {0x118A, 0x120A, 0x2010}, lfAddresses, "CALL   0010"},
        {true, 0x1805, {0x0000, 0x0000, 0x2010}, lfAddresses, "CALL   1810"},
        {true, 0x0805, {0x1234, 0x018A, 0x2010}, lfAddresses, "CALL   0010"},
        // The word two before wins where both set the same bit.
        {true, 0x0005, {0x118A, 0x158A, 0x2010}, lfAddresses, "CALL   0010"},
        {true, 0x0000, {0x2010}, lfAddresses, "CALL   0010"},
        {false, 0x002, {0x5A3, 0xA05}, lfAddresses, "GOTO   0205"},
        {false, 0x250, {0x910}, lfAddresses, "CALL   0210"},
        {false, 0x650, {0x4C3, 0x910}, lfAddresses, "CALL   0210"},
        {false, 0x650, {0x4A3, 0x000, 0x910}, lfAddresses, "CALL   0410"},
        {false, 0x010, {0x5C3, 0x000, 0x910}, lfAddresses, "CALL   0410"},
        {false, 0x001, {0x910}, lfAddresses, "CALL   0010"},
    };
    for (const Case& c : cases) {
        // Every word not placed by the case reads as erased, so only the listed words can set page
        // bits.
        std::vector<uint16_t> image(kWordImageWords, kErasedWord);
        uint32_t a = c.address;
        for (uint16_t w : c.words) image[a++] = w;
        // The branch is the last word placed, so it sits one below the running address.
        const uint32_t at = a - 1;
        const std::string text = c.is14Bit
                                     ? DecodePic14Word(image[at], at, image, nfC, c.labelFormat)
                                     : DecodePic12Word(image[at], at, image, nfC, c.labelFormat);
        EXPECT_EQ(text, c.text) << std::hex << "branch at 0x" << at;
    }
}

// The fixture holds the temporary directory and hands back the path of the input it just wrote.
class HexDasmFiles : public ::testing::Test {
 protected:
    qeltest::TempDir dir;
    std::filesystem::path Hex(const std::string& text) {
        const auto file = dir / "in.hex";
        qeltest::WriteText(file, text);
        return file;
    }
    std::filesystem::path HexOf(const std::map<uint32_t, uint8_t>& bytes) {
        const auto file = dir / "in.hex";
        qeltest::WriteHexFile(file, bytes);
        return file;
    }
};

// Byte address 0x400E halves to word 0x2007. Byte 0x10000 halves to word 0x8000, which must be
// dropped rather than wrapped onto word 0 or 1.
TEST_F(HexDasmFiles, WordImageTakesExtendedAddressesIntoAccount) {
    std::map<uint32_t, uint8_t> bytes;
    qeltest::PutWords(bytes, 0x0000, {0x3012});
    qeltest::PutWords(bytes, 0x400E, {0x3F72});   // configuration word
    qeltest::PutWords(bytes, 0x10000, {0x1234});  // far above the image
    const auto image = ReadWordImageHex(HexOf(bytes), kErased14Bit);
    ASSERT_EQ(image.size(), kWordImageWords);
    EXPECT_EQ(image[0], 0x3012);
    EXPECT_EQ(image[0x2007], 0x3F72);
    EXPECT_EQ(image[1], kErasedWord) << "the word at 0x10000 landed on a low address";
}

// Each reader lists a word as icd programs it: its bytes placed by
// address, whichever records hold them and in whatever order, the rest of a
// word given in part the core's erased bits, and nothing after the
// end-of-file record.
TEST_F(HexDasmFiles, EachWordIsTheWordIcdPrograms) {
    const struct {
        const char* what;
        std::string text;
        std::vector<uint16_t> words;  // 14-bit words from 0
    } cases[] = {
        {"a word over two records", ":03000000052806CA\r\n:0100030028D4\r\n", {0x2805, 0x2806}},
        {"a word's bytes in descending order",
         ":0100010028D6\r\n:0100000005FA\r\n",
         {0x2805, kErasedWord}},
        {"records at 0 (2 bytes) and at 3 (1 byte)",
         ":020000000528D1\r\n:0100030028D4\r\n",
         {0x2805, 0x28FF}},
        {"a low byte alone", ":0100000005FA\r\n", {0x3F05, kErasedWord}},
        {"a later record's byte over an earlier one's",
         ":0400000005280628A1\r\n:0100020007F6\r\n",
         {0x2805, 0x2807}},
        {"junk lines between records and data after the end",
         "junk line\r\n:020000000528D1\r\n:00000001FF\r\n:020002000628CE\r\n",
         {0x2805, kErasedWord}},
    };
    // Example: "records at 0 and at 3" fills word 1's upper byte with 0x28 but leaves its low byte
    // missing. The missing byte reads 0xFF, giving 0x28FF. A lone low byte 0x05 instead takes 0x3F
    // from the 14-bit erased value, giving 0x3F05.
    for (const auto& c : cases) {
        const auto image = ReadWordImageHex(Hex(c.text), kErased14Bit);
        EXPECT_EQ(std::vector<uint16_t>(image.begin(), image.begin() + 2), c.words) << c.what;
        // A PIC18's bytes are erased as whole bytes.
        const auto pic18 = ReadPic18Hex(Hex(c.text));
        // The same texts read as PIC18 give the same words, except the lone low byte, whose upper
        // byte is a whole erased 0xFF (0xFF05).
        for (size_t w = 0; w < c.words.size(); ++w)
            EXPECT_EQ(pic18.words.at(w), c.words[w] == 0x3F05 ? 0xFF05 : c.words[w]) << c.what;
    }
    // A 12-bit core's erased bits.
    EXPECT_EQ(ReadWordImageHex(Hex(":0100000005FA\r\n"), kErased12Bit)[0], 0x0F05);
    // The dsPIC file whose second word runs into the next record (its
    // digits in lower case).
    const auto image = Read24BitHex(Hex(":06000000112233009455ab\r\n:02000600f80000\r\n"));
    EXPECT_EQ(image[0], 0x332211u);
    EXPECT_EQ(image[1], 0xF85594u);
    EXPECT_EQ(image[2], kErased24);
    // Bytes 4 and 5 fill the low 16 bits of word 1, while its top byte stays erased 0xFF.
    EXPECT_EQ(Read24BitHex(Hex(":020004000528CD\r\n"))[1], 0xFF2805u)
        << "part of a word: the rest stays erased";
    // The listings show those words.
    EXPECT_NE(
        ListWordImage(ReadWordImageHex(Hex(cases[0].text), kErased14Bit), true, nfC, lfAddresses)
            .find("0001: 2806"),
        std::string::npos);
    // The 24-bit listing's address column counts two per word, so word 1 is listed at 00002.
    EXPECT_NE(List24Bit(image).find("00002   F85594"), std::string::npos) << List24Bit(image);
}

TEST_F(HexDasmFiles, A24BitWordWhoseUnusedByteIsSetIsRefused) {
    // The fourth byte of the first word, at byte 3, is 0x09. That nonzero value is the one named
    // in the message.
    const auto file = Hex(":080000000102030904050600DA\r\n");
    try {
        Read24BitHex(file);
        ADD_FAILURE() << "a non-zero fourth byte was taken";
    } catch (const EDasmInputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  file.string() + ": Non-zero unused byte of a 24-bit word at 0x000003");
    }
}

// A program word with bits set beyond the core's is refused, naming the
// word, as icd refuses to program it, whichever record gives the byte; the
// configuration word and the data EEPROM are not judged, as icd does not
// judge them, and a PIC18's 16-bit words have no such bits.
TEST_F(HexDasmFiles, AWordWithBitsBeyondTheCoresIsRefusedAsIcdRefusesIt) {
    const std::string k14 = ": bits beyond the 14 of the 14-bit core's words";
    const std::string k12 = ": bits beyond the 12 of the 12-bit core's words";
    // The upper byte of a 14-bit word may go up to 0x3F and of a 12-bit word up to 0x0F. The
    // configuration word (byte 0x400E, word 0x2007), data EEPROM (byte 0x4200) and the 12-bit
    // configuration at byte 0x1FFE are skipped by the check. ID locations at byte 0x4000 are
    // judged.
    const struct {
        const char* what;
        std::map<uint32_t, uint8_t> bytes;
        uint16_t erased;
        std::string refusal;  // after the file's name; empty: read
    } cases[] = {
        {"bits 8-15 at 0",
         {{0, 0x05}, {1, 0xFF}},
         kErased14Bit,
         ": holds 0xFF at 0x0001, the upper byte of the word 0x0000" + k14},
        {"bit 14 alone, its low byte elsewhere",
         {{3, 0x40}},
         kErased14Bit,
         ": holds 0x40 at 0x0003, the upper byte of the word 0x0001" + k14},
        {"an ID location",
         {{0x4000, 0x01}, {0x4001, 0x80}},
         kErased14Bit,
         ": holds 0x80 at 0x4001, the upper byte of the word 0x2000" + k14},
        {"the configuration word",
         {{0, 0x05}, {1, 0x28}, {0x400E, 0xFF}, {0x400F, 0xFF}},
         kErased14Bit,
         ""},
        {"data EEPROM", {{0, 0x05}, {1, 0x28}, {0x4200, 0x45}, {0x4201, 0xFF}}, kErased14Bit, ""},
        {"bit 12 on a 12-bit core",
         {{0, 0x05}, {1, 0x10}},
         kErased12Bit,
         ": holds 0x10 at 0x0001, the upper byte of the word 0x0000" + k12},
        {"a 14-bit word on a 12-bit core",
         {{0x200, 0x05}, {0x201, 0x30}},
         kErased12Bit,
         ": holds 0x30 at 0x0201, the upper byte of the word 0x0100" + k12},
        {"a 12-bit configuration word",
         {{0, 0x05}, {1, 0x0A}, {0x1FFE, 0xFB}, {0x1FFF, 0xFF}},
         kErased12Bit,
         ""},
        {"the widest 12-bit word", {{0, 0xFF}, {1, 0x0F}}, kErased12Bit, ""},
        {"the widest 14-bit word", {{0, 0xFF}, {1, 0x3F}}, kErased14Bit, ""},
    };
    // An expected refusal that is empty means the read must succeed. A nonempty one is matched
    // against the caught message, prefixed with the file's path.
    for (const auto& c : cases) {
        const auto file = HexOf(c.bytes);
        try {
            const auto image = ReadWordImageHex(file, c.erased);
            EXPECT_EQ(c.refusal, "") << c.what << ": read";
            // Only cases that are read reach this line, and each of them holds bytes 0 and 1. The
            // refused cases lacking those bytes throw before at() is called.
            EXPECT_EQ(image[0], c.bytes.at(0) | c.bytes.at(1) << 8) << c.what;
        } catch (const EDasmInputError& e) {
            EXPECT_EQ(std::string(e.what()), file.string() + c.refusal) << c.what;
        }
    }
    // The file the 14-bit core refuses, read as a PIC18's.
    EXPECT_EQ(ReadPic18Hex(Hex(":0200000005FFFA\r\n")).words.at(0), 0xFF05);
    // A later record's byte that is not wide does not make an earlier one
    // right: icd judges each record.
    EXPECT_THROW(ReadWordImageHex(Hex(":0200000005FFFA\r\n:010001002AD4\r\n"), kErased14Bit),
                 EDasmInputError);
}

TEST_F(HexDasmFiles, DamagedRecordsAreRejected) {
    // The inputs here are a record shorter than its count of 0x10, a non-hex digit G, a record
    // with no data or checksum, and a file that does not exist.
    EXPECT_THROW(ReadWordImageHex(Hex(":10000000123\r\n"), kErased14Bit), EDasmInputError);
    EXPECT_THROW(ReadPic18Hex(Hex(":02000000G0300E\r\n")), EDasmInputError);
    EXPECT_THROW(Read24BitHex(Hex(":04000000\r\n")), EDasmInputError);
    EXPECT_THROW(ReadWordImageHex(dir / "missing.hex", kErased14Bit), EDasmInputError);
    // The one HEX reader's rules: a checksum that does not add up is damage,
    // and a file far larger than any part's image is not read at all.
    const auto file = Hex(":0200000012300C\r\n");
    try {
        ReadWordImageHex(file, kErased14Bit);
        ADD_FAILURE() << "a bad checksum was read";
    } catch (const EDasmInputError& e) {
        EXPECT_EQ(std::string(e.what()), file.string() + ": Bad checksum");
    }
    // The same small file is turned into a sparse one of great size. Each of the three readers
    // must refuse it with the size message.
    qeltest::MakeSparseFile(file);
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { ReadWordImageHex(file, kErased14Bit); }, [&] { ReadPic18Hex(file); },
             [&] { Read24BitHex(file); }}) {
        try {
            read();
            ADD_FAILURE() << "a huge file was read";
        } catch (const EDasmInputError& e) {
            EXPECT_NE(std::string(e.what()).find(" bytes; an Intel HEX file holds at most "),
                      std::string::npos)
                << e.what();
        }
    }
}

// Lowercasing changes the hex digits, and the test asserts that the text really changed before
// comparing the readers' results.
TEST(HexDasmGpasmFiles, LowerCaseDigitsReadAsUpperCase) {
    const qeltest::TempDir dir;
    for (const char* name : {"p14pages.hex", "p18prog.hex"}) {
        const auto upper = std::filesystem::path(QEL_TEST_FIXTURES) / "hexdasm" / name;
        std::string text = qeltest::ReadText(upper);
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_NE(text, qeltest::ReadText(upper)) << name;
        const auto lower = dir / name;
        qeltest::WriteText(lower, text);
        // A PIC18's words are no 14-bit core's.
        if (name == std::string("p14pages.hex")) {
            EXPECT_EQ(ReadWordImageHex(lower, kErased14Bit), ReadWordImageHex(upper, kErased14Bit));
        }
        EXPECT_EQ(ReadPic18Hex(lower).words, ReadPic18Hex(upper).words) << name;
    }
}

TEST_F(HexDasmFiles, BinaryInputStopsAfter16384Bytes) {
    // Word n holds (n % 251) in both bytes, so no word reads as erased.
    std::string data(20000, '\0');
    // Byte i belongs to word i/2, so both bytes of a word hold the same value.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i / 2) % 251);
    qeltest::WriteText(dir / "in.bin", data);
    const auto image = ReadWordImageBinary(dir / "in.bin");
    // Word 0x1FFF ends at byte 16383. 8191 % 251 = 159 = 0x9F, giving 0x9F9F. Word 0x2000 starts
    // at byte 16384 and is not read.
    EXPECT_EQ(image[1], 0x0101);
    EXPECT_EQ(image[0x1FFF], 0x9F9F);
    EXPECT_EQ(image[0x2000], kErasedWord);
}

// PIC18 words sit at byte address / 2, so code at 0x10000 is word 0x8000.
TEST_F(HexDasmFiles, Pic18SkipsConfigurationAndKeepsCodeAbove64K) {
    std::map<uint32_t, uint8_t> bytes;
    qeltest::PutWords(bytes, 0x0000, {0x0E12, 0x6EE8});
    qeltest::PutWords(bytes, 0x10000, {0xD7FF});
    qeltest::PutWords(bytes, 0x300000, {0xFFFF, 0xFFFF});  // configuration bytes
    qeltest::PutWords(bytes, 0xF00000, {0x1234});          // data EEPROM
    const TPic18Image image = ReadPic18Hex(HexOf(bytes));
    // endAddress is the byte address just past the last code word, 0x10000 + 2. The configuration
    // and EEPROM bytes do not raise it.
    EXPECT_EQ(image.endAddress, 0x10002u);
    ASSERT_GT(image.words.size(), 0x8000u);
    EXPECT_EQ(image.words[0], 0x0E12);
    EXPECT_EQ(image.words[0x8000], 0xD7FF);
}

TEST_F(HexDasmFiles, Pic18ImageWithNoCode) {
    // A file with only an end-of-file record leaves endAddress at 0.
    EXPECT_EQ(ReadPic18Hex(Hex(":00000001FF\r\n")).endAddress, 0u);
}

TEST_F(HexDasmFiles, Image24BitDropsCodeBeyondItsEnd) {
    std::map<uint32_t, uint8_t> bytes;
    // These bytes make two 24-bit words, 00 01 02 00 and F1 FF 2F 00, each with a zero fourth
    // byte.
    for (uint8_t b : {0x00, 0x01, 0x02, 0x00, 0xF1, 0xFF, 0x2F, 0x00}) bytes[bytes.size()] = b;
    // Byte 0x10000 is word 0x4000, which must be dropped rather than stored or wrapped.
    for (uint32_t i = 0; i < 3; ++i) bytes[0x10000 + i] = 0x11;
    bytes[0x10003] = 0;
    const auto image = Read24BitHex(HexOf(bytes));
    EXPECT_EQ(image[0], 0x020100u);
    EXPECT_EQ(image[1], 0x2FFFF1u);
    EXPECT_EQ(image[2], kErased24);
    EXPECT_EQ(std::count(image.begin(), image.end(), 0x111111u), 0)
        << "code at 0x10000 was folded onto a low address";
    // Nor are the bytes of a record that runs past 4 GiB.
    EXPECT_EQ(Read24BitHex(Hex(":040000001122330096\r\n:02000004FFFFFC\r\n"
                               ":05FFFF000044556600FE\r\n"))[0],
              0x332211u);
}

// In lfCLabel and lfMcAsmLabel a block starts with its address line and words are indented seven
// columns. A branch target gets a label, written with a colon in the C form and without one in the
// MCASM form. Erased words are left out, so a gap closes a block. Word 0x2007 is shown as data
// with no text in every format.
TEST(HexDasmListing, WordImageLayoutByLabelFormat) {
    struct Case {
        std::vector<std::pair<uint32_t, uint16_t>> words;
        bool is14Bit;
        int labelFormat;
        const char* listing;
    };
    const Case cases[] = {
        {{{0, 0x3012}}, true, lfAddresses, "0000: 3012  MOVLW  0x12\r\n"},
        {{{0, 0x2804}, {4, 0x0008}},
         true,
         lfCLabel,
         "0000: \r\n       GOTO   L0004\r\nL0004: RETURN\r\n"},
        // After a gap an unlabelled word starts a block with its address.
        {{{0, 0x0000}, {4, 0x0008}},
         true,
         lfCLabel,
         "0000: \r\n       NOP\r\n       \r\n0004: RETURN\r\n"},
        {{{0, 0x2804}, {1, 0x0000}, {2, 0x0000}, {3, 0x0000}, {4, 0x0008}},
         true,
         lfCLabel,
         "0000: \r\n       GOTO   L0004\r\n       NOP\r\n       NOP\r\n       NOP\r\n"
         "L0004: RETURN\r\n"},
        {{{0, 0x2804}, {4, 0x0008}},
         true,
         lfMcAsmLabel,
         "0000: \r\n       GOTO   L0004\r\nL0004  RETURN\r\n"},
        {{{1, 0x0000}, {2, 0x2801}},
         true,
         lfMcAsmLabel,
         "0000: \r\nL0001  NOP\r\n       GOTO   L0001\r\n"},
        {{{0x2007, 0x3F72}}, true, lfCLabel, "0000: \r\n2007: 3F72\r\n"},
        {{{0x2007, 0x3F72}}, true, lfAddresses, "2007: 3F72\r\n"},
        {{{2, 0x5A3}, {3, 0xA05}},
         false,
         lfAddresses,
         "0002: 05A3  BSF    3,5\r\n0003: 0A05  GOTO   0205\r\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> image(kWordImageWords, kErasedWord);
        // The NOPs in the third and fourth cases are 0x0000 words, not erased ones, so they keep
        // the block unbroken.
        for (const auto& [a, w] : c.words) image[a] = w;
        EXPECT_EQ(ListWordImage(image, c.is14Bit, nfC, c.labelFormat), c.listing);
    }
}

TEST(HexDasmListing, Pic18ListsUpToTheEndAddress) {
    TPic18Image image;
    // 0xEF10, 0xF001 is one two-word GOTO. Its first line stays empty, and the second line shows
    // ((0x001 << 8) | 0x10) * 2 = 0x0220.
    image.words = {0xEF10, 0xF001, 0x0E12, kErasedWord};
    image.endAddress = 0x0006;
    // The listing includes the word at endAddress itself, here the erased 0006.
    EXPECT_EQ(ListPic18(image),
              "0000 \r\n0002 GOTO   0220\r\n0004 MOVLW  12\r\n0006 NOP(FFFF)\r\n");
    // A listing that ends on a first word does not hand it to the next one.
    image.words = {0xEF10};
    image.endAddress = 0;
    EXPECT_EQ(ListPic18(image), "0000 \r\n");
    image.words = {0xF001};
    EXPECT_EQ(ListPic18(image), "0000 ???\r\n");
}

TEST(HexDasmListing, Pic18EndAddress0x100IsListed) {
    TPic18Image image;
    image.words.assign(0x81, 0x0000);
    image.endAddress = 0x100;
    const std::string listing = ListPic18(image);
    // Words 0x000 to 0x100 inclusive are 0x81 lines.
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 0x81);
    EXPECT_NE(listing.find("0100 NOP   \r\n"), std::string::npos);
}

TEST(HexDasmListing, Listing24BitStopsAtProgramCounter0x2000) {
    // The 24-bit image is all zeros apart from the first two words, so every later line decodes
    // word 0.
    std::vector<uint32_t> image(k24BitImageWords, 0x000000);
    image[0] = 0x020100;
    image[1] = 0x000001;
    const std::string listing = List24Bit(image);
    EXPECT_EQ(listing.substr(0, 63),
              "00000   020100   CALL  0x010100\r\n00002   000001   NOP\r\n"
              "00004   ");
    // Program counter 0x2000 is word 0x1000, the last one listed. Nothing at 02002 follows.
    EXPECT_NE(listing.find("02000   000000   NOP  0x0000\r\n"), std::string::npos);
    EXPECT_EQ(listing.find("02002"), std::string::npos);
}

// The first call fails on a missing input and must leave the old output untouched. Each successful
// call replaces the output completely.
TEST_F(HexDasmFiles, WritersReplaceTheOutputOnlyAfterReadingTheInput) {
    const auto out = dir / "asmoutput.c";
    qeltest::WriteText(out, "old listing");
    EXPECT_THROW(DisassembleWordImage(dir / "missing.hex", out, true, nfC, lfAddresses, true),
                 EDasmInputError);
    EXPECT_EQ(qeltest::ReadText(out), "old listing");

    DisassembleWordImage(Hex(":020000001230BC\r\n:00000001FF\r\n"), out, true, nfC, lfAddresses,
                         true);
    EXPECT_EQ(qeltest::ReadText(out), "0000: 3012  MOVLW  0x12\r\n");
    // A single PIC18 word puts endAddress at 0x0002, so the erased word there is listed too.
    DisassemblePic18File(Hex(":02000000120EDE\r\n:00000001FF\r\n"), out);
    EXPECT_EQ(qeltest::ReadText(out), "0000 MOVLW  12\r\n0002 NOP(FFFF)\r\n");
    Disassemble24BitFile(Hex(":04000000F1FF2F00DD\r\n:00000001FF\r\n"), out);
    EXPECT_EQ(qeltest::ReadText(out).substr(0, 34), "00000   2FFFF1   MOV  #0xFFFF,  W1");
}

// Programs assembled by gpasm (tests/fixtures/hexdasm/make.sh). gpdasm shows
// the same GOTO and CALL as "goto 0x0004" and "call 0x0000": it does not
// follow the page selection, which is a known difference of ours.
TEST(HexDasmGpasmFiles, Pic14ListingFollowsThePages) {
    const auto hex = std::filesystem::path(QEL_TEST_FIXTURES) / "hexdasm" / "p14pages.hex";
    const qeltest::TempDir dir;
    DisassembleWordImage(hex, dir / "out.c", true, nfC, lfAddresses, true);
    EXPECT_EQ(qeltest::ReadText(dir / "out.c"),
              "0000: 158A  BSF    0xA,3\r\n"
              "0001: 120A  BCF    0xA,4\r\n"
              "0002: 2804  GOTO   0804\r\n"
              "0804: 3010  MOVLW  0x10\r\n"
              "0805: 008A  MOVWF  0xA\r\n"
              "0806: 2000  CALL   1000\r\n"
              "1000: 0008  RETURN\r\n"
              "2007: 3F72\r\n");
    DisassembleWordImage(hex, dir / "out.c", true, nfAsm, lfCLabel, true);
    EXPECT_EQ(qeltest::ReadText(dir / "out.c"),
              "0000: \r\n"
              "       BSF    0Ah,3\r\n"
              "       BCF    0Ah,4\r\n"
              "       GOTO   L0804\r\n"
              "L0804: MOVLW  10h\r\n"
              "       MOVWF  0Ah\r\n"
              "       CALL   L1000\r\n"
              "L1000: RETURN\r\n"
              "2007: 3F72\r\n");
}

// The configuration bytes (0x300000) and the ID locations (0x200000, the
// first byte past the largest program memory) are no code.
TEST(HexDasmGpasmFiles, Pic18ListingLeavesConfigurationAndIdLocationsOut) {
    // The expected text covers several cases. A two-word GOTO at 0000 is followed by erased words
    // 0004-001E. The two-word MOVFF and LFSR have empty first lines, and the final erased word
    // sits at endAddress 002C.
    std::string expected = "0000 \r\n0002 GOTO   0020\r\n";
    for (int a = 4; a < 0x20; a += 2) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04X NOP(FFFF)\r\n", a);
        expected += buf;
    }
    expected +=
        "0020 MOVLW  12\r\n0022 \r\n0024 MOVFF  12,345\r\n0026 \r\n0028 LFSR  FSR1,234\r\n"
        "002A BRA    0020\r\n002C NOP(FFFF)\r\n";
    const qeltest::TempDir dir;
    // p18ids.hex must give the same listing, so its extra bytes add no lines.
    for (const char* name : {"p18prog.hex", "p18ids.hex"}) {
        DisassemblePic18File(std::filesystem::path(QEL_TEST_FIXTURES) / "hexdasm" / name,
                             dir / "out.c");
        EXPECT_EQ(qeltest::ReadText(dir / "out.c"), expected) << name;
    }
}

}  // namespace
