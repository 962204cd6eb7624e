/*
 * Tests how fuse information is read from device records: which keywords a configuration word's
 * value shows, how many words each family has and which bits they use, the reserved bits, and
 * where the NODEBUG bit lies. The fixture swaps in a name table of eight names for each test and
 * restores the saved one afterwards, so each entry names its keyword by an index from 1 to 8.
 * Entries carry a mask, a value and a keyword index. 14-bit parts move an entry into word 2 with a
 * flag, while PIC18 and 24-bit parts store a word number for each entry.
 */
#include "common/fuseinfo.h"

#include <gtest/gtest.h>

#include "common/pc_chipr.h"

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

namespace {

// Names 1..: PROTECT NOPROTECT RESERVED NODEBUG WDT NOWDT XT HS
class FuseInfo : public ::testing::Test {
 protected:
    // Names are separated by NUL characters. sizeof includes the final NUL, so the last name is
    // ended too. The length-taking string constructor keeps the embedded NULs, where the char*
    // constructor would stop at the first one.
    void SetUp() override {
        saved_ = pc_chipr::FuseNameTable();
        static const char kNames[] = "PROTECT\0NOPROTECT\0RESERVED\0NODEBUG\0WDT\0NOWDT\0XT\0HS";
        pc_chipr::SetFuseNameTable(std::string(kNames, sizeof kNames));
    }
    // Restores the table so that later tests see the one they started with.
    void TearDown() override { pc_chipr::SetFuseNameTable(saved_); }

    // A record with only a name and a family; each test adds its own fuse entries.
    static TDeviceRecord Part(TDeviceFamily family) {
        TDeviceRecord rec;
        rec.SetName("PART");
        rec.SetFamily(family);
        return rec;
    }

    std::string saved_;
};

}  // namespace

// A keyword is listed when the word's value ANDed with the entry's mask equals the entry's value,
// and each name gets a leading space. For 0x3FFF: 0x3FFF & 0x3000 = 0x3000 gives NOPROTECT. For
// 0x0FFB: & 0x3000 = 0 gives PROTECT and & 0x0004 = 0 gives NOWDT. The entry with mask 0 would
// always match, yet it is never listed.
TEST_F(FuseInfo, KeywordsOfAWordFollowMaskAndValue) {
    auto rec = Part(TDeviceFamily::Pic14Bit);
    rec.SetFuse(1, 0x3000, 0x0000, 1);  // PROTECT
    rec.SetFuse(2, 0x3000, 0x3000, 2);  // NOPROTECT
    rec.SetFuse(3, 0x0000, 0x0000, 5);  // WDT with mask 0: never listed
    rec.SetFuse(4, 0x0004, 0x0000, 6);  // NOWDT
    EXPECT_EQ(fuseinfo::FuseNamesForConfigWord(rec, 1, 0x3FFF), " NOPROTECT");
    EXPECT_EQ(fuseinfo::FuseNamesForConfigWord(rec, 1, 0x0FFB), " PROTECT NOWDT");
    EXPECT_EQ(fuseinfo::FuseNamesForConfigWord(rec, 2, 0x3FFB), "") << "no entry of word 2";
    EXPECT_EQ(fuseinfo::FuseNamesForConfigWord(rec, fuseinfo::kEveryConfigWord, 0x3FFB),
              " NOPROTECT NOWDT");
}

// A word is told by its own entries only, in every family that numbers them.
TEST_F(FuseInfo, EachWordIsDecodedWithItsOwnEntries) {
    auto pic16 = Part(TDeviceFamily::Pic14Bit);
    pic16.SetFuse(1, 0x0007, 0x0007, 7);  // XT in word 1
    pic16.SetFuse(2, 0x0100, 0x0100, 8);  // HS in word 2
    pic16.SetFuseConfigWord2(2, true);
    // On the dsPIC, entry 2 is stored with word 6, so asking for word 2 finds nothing even though
    // the entry's index is 2.
    auto dspic = Part(TDeviceFamily::Pic24Bit);
    dspic.SetFuse(1, 0x0007, 0x0007, 7);
    dspic.SetRawFuseConfigWord(1, 1);
    dspic.SetFuse(2, 0x0100, 0x0100, 8);
    dspic.SetRawFuseConfigWord(2, 6);
    const struct {
        const TDeviceRecord* rec;
        uint8_t word;
        const char* names;
    } cases[] = {{&pic16, 1, " XT"},
                 {&pic16, 2, " HS"},
                 {&dspic, 1, " XT"},
                 {&dspic, 6, " HS"},
                 {&dspic, 2, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(fuseinfo::FuseNamesForConfigWord(*c.rec, c.word, 0xFFFF), c.names)
            << static_cast<int>(c.rec->Family()) << " word " << int(c.word);
}

// Entry 2 has keyword index 0, so the walk ends there, and HS in entry 3 is not listed even though
// it matches.
TEST_F(FuseInfo, TheWalkStopsAtTheFirstEntryWithoutKeyword) {
    auto rec = Part(TDeviceFamily::Pic14Bit);
    rec.SetFuse(1, 0x0001, 0x0001, 7);
    rec.SetFuse(2, 0x0001, 0x0001, 0);
    rec.SetFuse(3, 0x0001, 0x0001, 8);
    EXPECT_EQ(fuseinfo::FuseNamesForConfigWord(rec, 1, 0xFFFF), " XT");
}

// With the second block set, entries run past 90. Asking for word 6 with 0x007F: 0x007F & 0x0080 =
// 0 matches NODEBUG, and the WDT entries are left out because they belong to word 1. The word
// count follows the highest word used, here 6.
TEST_F(FuseInfo, Pic18ListsOnlyTheEntriesOfTheAskedWordAlsoInTheSecondBlock) {
    auto rec = Part(TDeviceFamily::Pic18);
    rec.SetSecondBlock(1);
    for (int e = 1; e <= 90; ++e) rec.SetFuse(e, 0x0001, 0x0001, 5);  // WDT everywhere
    for (int e = 1; e <= 90; ++e) rec.SetRawFuseConfigWord(e, 1);
    rec.SetFuse(85, 0x0080, 0x0000, 4);  // NODEBUG in word 6
    rec.SetRawFuseConfigWord(85, 6);
    rec.SetFuse(91, 0x0002, 0x0002, 8);  // HS in word 2
    rec.SetRawFuseConfigWord(91, 2);
    EXPECT_EQ(fuseinfo::FuseNamesForConfigWord(rec, 6, 0x007F), " NODEBUG");
    EXPECT_EQ(fuseinfo::FuseNamesForConfigWord(rec, 2, 0x0002), " HS");
    EXPECT_EQ(fuseinfo::ConfigWordCount(rec), 6);
}

// A 24-bit part counts 7 words with no entries. An entry in word 8 raises the count to 12, eight
// registers plus four user ID bytes. Words 9 to 12 use 0x00FF and word 13 uses nothing. A 14-bit
// part counts a second word only once an entry is flagged for it.
TEST_F(FuseInfo, ConfigWordCountByFamily) {
    auto pic24 = Part(TDeviceFamily::Pic24Bit);
    EXPECT_EQ(fuseinfo::ConfigWordCount(pic24), 7);
    pic24.SetFuse(1, 0x0003, 0x0003, 7);
    pic24.SetRawFuseConfigWord(1, 7);
    EXPECT_EQ(fuseinfo::ConfigWordCount(pic24), 7) << "a dsPIC30F's FICD is its seventh";
    pic24.SetFuse(2, 0x0003, 0x0003, 8);
    pic24.SetRawFuseConfigWord(2, 8);
    EXPECT_EQ(fuseinfo::ConfigWordCount(pic24), 12)
        << "a dsPIC33F's eight registers and four user ID bytes";
    EXPECT_EQ(fuseinfo::ConfigWordBits(pic24, 9), 0x00FF) << "a user ID byte";
    EXPECT_EQ(fuseinfo::ConfigWordBits(pic24, 12), 0x00FF);
    EXPECT_EQ(fuseinfo::ConfigWordBits(pic24, 13), 0);
    auto pic18 = Part(TDeviceFamily::Pic18);
    EXPECT_EQ(fuseinfo::ConfigWordCount(pic18), 1) << "at least one word";
    auto pic14 = Part(TDeviceFamily::Pic14Bit);
    pic14.SetFuse(1, 1, 1, 7);
    pic14.SetFuse(2, 2, 2, 8);
    EXPECT_EQ(fuseinfo::ConfigWordCount(pic14), 1);
    pic14.SetFuseConfigWord2(2, true);
    EXPECT_EQ(fuseinfo::ConfigWordCount(pic14), 2);
}

// ReservedBits reports the value of the last RESERVED entry, 0x3F7F here, not its mask. For a
// 12-bit part it returns false and leaves bits unchanged.
TEST_F(FuseInfo, ReservedBitsOnlyFor14BitParts) {
    auto rec = Part(TDeviceFamily::Pic14Bit);
    rec.SetFuse(1, 0x3FFF, 0x1F7F, 3);  // RESERVED
    rec.SetFuse(2, 0x3FFF, 0x3F7F, 3);  // a later RESERVED wins
    uint16_t bits = 0;
    ASSERT_TRUE(fuseinfo::ReservedBits(rec, bits));
    EXPECT_EQ(bits, 0x3F7F);

    rec.SetFamily(TDeviceFamily::Pic12Bit);
    bits = 0x1234;
    EXPECT_FALSE(fuseinfo::ReservedBits(rec, bits));
    EXPECT_EQ(bits, 0x1234);
}

// The debug bit is where the NODEBUG entry puts it, in every family.
TEST_F(FuseInfo, TheDebugBitIsTheNoDebugEntrysWordAndBits) {
    // The dsPIC's two NODEBUG entries have values 0 and 0x8000, and the expected result is 0x8000,
    // so the last entry is the one reported.
    auto pic16 = Part(TDeviceFamily::Pic14Bit);
    pic16.SetFuse(1, 0x1000, 0x1000, 4);  // NODEBUG in word 2
    pic16.SetFuseConfigWord2(1, true);
    auto pic18 = Part(TDeviceFamily::Pic18);
    pic18.SetFuse(1, 0x0080, 0x0080, 4);
    pic18.SetRawFuseConfigWord(1, 4);
    auto dspic = Part(TDeviceFamily::Pic24Bit);
    dspic.SetFuse(1, 0x8000, 0x0000, 4);  // value 0: no bit set while off
    dspic.SetRawFuseConfigWord(1, 7);
    dspic.SetFuse(2, 0x8000, 0x8000, 4);  // the last entry wins
    dspic.SetRawFuseConfigWord(2, 7);
    const struct {
        const TDeviceRecord* rec;
        uint8_t word;
        uint16_t bits;
    } cases[] = {{&pic16, 2, 0x1000}, {&pic18, 4, 0x0080}, {&dspic, 7, 0x8000}};
    for (const auto& c : cases) {
        uint8_t word = 0;
        uint16_t bits = 0;
        ASSERT_TRUE(fuseinfo::NoDebugBits(*c.rec, word, bits)) << int(c.rec->Family());
        EXPECT_EQ(word, c.word) << int(c.rec->Family());
        EXPECT_EQ(bits, c.bits) << int(c.rec->Family());
    }
    auto none = Part(TDeviceFamily::Pic14Bit);
    none.SetFuse(1, 0x0800, 0x0800, 5);  // WDT
    uint8_t word = 9;
    uint16_t bits = 0x1234;
    // With no NODEBUG entry, the call returns false and leaves both outputs as they were.
    EXPECT_FALSE(fuseinfo::NoDebugBits(none, word, bits));
    EXPECT_EQ(word, 9);
    EXPECT_EQ(bits, 0x1234);
}

// A word's bits are the OR of the masks of its entries. For pic16 word 1: 0x2000 | 0x2FCF =
// 0x2FCF. For PIC18 word 1: 0x0700 | 0x2000 = 0x2700. Entry 4 is never set and has no keyword, so
// entry 5's 0x8000 is never added.
TEST_F(FuseInfo, TheBitsOfAConfigurationWordAreTheMasksOfItsEntries) {
    // A 14-bit part whose second word has entries of its own.
    auto pic16 = Part(TDeviceFamily::Pic14Bit);
    pic16.SetFuse(1, 0x2000, 0x0000, 1);  // PROTECT
    pic16.SetFuse(2, 0x2FCF, 0x2FCF, 3);  // RESERVED names bits too
    pic16.SetFuse(3, 0x0700, 0x0700, 5);  // WDT in word 2
    pic16.SetFuseConfigWord2(3, true);
    // PIC18 and 24-bit parts keep each entry's word in the record.
    auto pic18 = Part(TDeviceFamily::Pic18);
    auto dspic = Part(TDeviceFamily::Pic24Bit);
    for (TDeviceRecord* rec : {&pic18, &dspic}) {
        rec->SetFuse(1, 0x0700, 0x0000, 7);  // XT
        rec->SetRawFuseConfigWord(1, 1);
        rec->SetFuse(2, 0x2000, 0x2000, 8);  // HS
        rec->SetRawFuseConfigWord(2, 1);
        rec->SetFuse(3, 0x0003, 0x0000, 1);  // PROTECT
        rec->SetRawFuseConfigWord(3, 6);
    }
    // Entries after the first without a keyword are not walked.
    pic18.SetFuse(5, 0x8000, 0x8000, 5);
    pic18.SetRawFuseConfigWord(5, 1);
    struct {
        const TDeviceRecord* rec;
        uint8_t word;
        uint16_t bits;
    } cases[] = {{&pic16, 1, 0x2FCF}, {&pic16, 2, 0x0700}, {&pic16, 3, 0},
                 {&pic18, 1, 0x2700}, {&pic18, 6, 0x0003}, {&pic18, 2, 0},
                 {&dspic, 1, 0x2700}, {&dspic, 6, 0x0003}, {&dspic, 4, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(fuseinfo::ConfigWordBits(*c.rec, c.word), c.bits)
            << static_cast<int>(c.rec->Family()) << " word " << int(c.word);
    }
}
