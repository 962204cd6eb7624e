/*
 * Exercises the device database reader in pc_chipr against files built by TDbFixture. Each test
 * saves a fixture to a temporary file and points the module at it with SetDeviceDb. It then looks
 * records up by name, by "@#" block key or by ICD style, walks them with EnumerateChips or
 * ListDevices, and reads fuse entries through accessors that depend on the family. The module
 * keeps the chosen path, the last search's position and the fuse name table as global state. So
 * each test must call Use or SetDeviceDb before its first lookup, and TearDown clears the path
 * afterwards.
 */
#include "common/pc_chipr.h"

#include <gtest/gtest.h>

#include "tests/common/dbfixture.h"
#include "tests/support/tempdir.h"

using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using qeltest::TDbFixture;

namespace {

// Builds device files in a per-test temporary folder; Standard adds records in a fixed order, and
// the block-number and list-index expectations below depend on that order.
class PcChiprTest : public ::testing::Test {
 protected:
    // Resets the module's global database path, which would otherwise outlive this fixture and its
    // temporary folder.
    void TearDown() override { pc_chipr::SetDeviceDb(""); }

    // Uses the fixture as the database.
    void Use(const TDbFixture& db) {
        // Writes the fixture to path_ before the module is pointed at it, so every later lookup
        // reads this fixture's bytes.
        db.Save(path_);
        pc_chipr::SetDeviceDb(path_.string());
    }

    // Names: NOWDT WDT PUT NOPUT, and enough others that "DEBUG" is name 300.
    static std::vector<std::string> Names() {
        std::vector<std::string> n{"NOWDT", "WDT", "PUT", "NOPUT"};
        while (n.size() < 299) n.push_back("N" + std::to_string(n.size()));
        // With 299 entries before it, DEBUG is entry 300, because FuseName counts from 1
        // (FuseName(1) is NOWDT).
        n.push_back("DEBUG");
        return n;
    }

    // A small database: two 14-bit parts, a two-block PIC18, a deleted slot,
    // an ICD style record and a memory device.
    TDbFixture Standard(bool thirdHeader = false) {
        TDbFixture db(Names(), thirdHeader);
        auto a = TDbFixture::Device("PIC16F877A", TDeviceFamily::Pic14Bit);
        a.SetMplabId(0x877A);
        a.SetFuse(1, 0x0004, 0x0000, 1);
        a.SetFuse(2, 0x0004, 0x0004, 2);
        a.SetFuse(60, 0x1111, 0x2222, 3);  // not part of a 14-bit record
        blockA_ = db.Add(a);
        auto p18 = TDbFixture::Device("PIC18F452", TDeviceFamily::Pic18);
        p18.SetMplabId(0x452);
        // Both PIC18 entries point at name 300, DEBUG, which the FuseNameIndex checks read back.
        p18.SetFuse(60, 0x0F00, 0x0300, 300);
        p18.SetFuse(81, 0x0080, 0x0000, 300);
        p18.SetRawFuseConfigWord(81, 4);
        // Flags the record as two blocks long; entries 81 to 130 are only read from such records,
        // and block18_ + 1 then reads as a "@CONT" block rather than a device.
        p18.SetSecondBlock(1);
        p18.MarkContinuation();
        block18_ = db.Add(p18);
        // A "@UNUSED" slot takes up a block but is skipped by enumeration, even when its own
        // family is asked for.
        auto unused = TDbFixture::Device("@UNUSED", TDeviceFamily::Pic12Bit);
        db.Add(unused);
        // ICD records sit between the devices; FindIcdRecord matches the letter after "@ICD", and
        // blockIcd_ keeps this one's block.
        pc_chipr::TIcdRecord icd;
        icd.SetName("@ICDA 16F87X");
        icd.SetSecondBlock(1);
        icd.MarkContinuation();
        blockIcd_ = db.Add(icd);
        pc_chipr::TIcdRecord small;
        small.SetName("@ICDa PIC18");
        small.SetSecondBlock(1);
        small.MarkContinuation();
        db.Add(small);
        auto b = TDbFixture::Device("PIC16F84A", TDeviceFamily::Pic14Bit);
        b.SetMplabId(0x84A);
        db.Add(b);
        // Shares the MPLAB id 0x877A with PIC16F877A and comes last in the file, so a ListDevices
        // call with that id ends on this unlisted record.
        auto mem = TDbFixture::Device("24LC256", TDeviceFamily::Memory);
        mem.SetMplabId(0x877A);
        db.Add(mem);
        return db;
    }

    // Declared before path_ so it is constructed first, because path_'s initializer reads tmp_.
    qeltest::TempDir tmp_;
    std::filesystem::path path_ = tmp_ / "devices.dat";
    // Block numbers returned by Add in Standard, used to check LastPosition and to build "@#"
    // keys.
    uint32_t blockA_ = 0, block18_ = 0, blockIcd_ = 0;
};

TEST_F(PcChiprTest, FindsDevicesByExactNameAndRemembersWhere) {
    Use(Standard());
    TDeviceRecord rec;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC16F84A", rec));
    EXPECT_EQ(rec.Name(), "PIC16F84A");
    EXPECT_EQ(rec.MplabId(), 0x84A);
    ASSERT_TRUE(pc_chipr::FindDevice("PIC18F452", rec));
    // LastPosition answers the block where the latest successful search found its record.
    EXPECT_EQ(pc_chipr::LastPosition(), block18_);
    EXPECT_FALSE(pc_chipr::FindDevice("pic16f84a", rec)) << "case matters";
    EXPECT_FALSE(pc_chipr::FindDevice("PIC16F84", rec));
    // The fuse name table came with the search.
    EXPECT_EQ(pc_chipr::FuseName(1), "NOWDT");
    EXPECT_EQ(pc_chipr::FuseName(300), "DEBUG");
    // Index 0, and any index past the table's 300 names up to the 16-bit maximum, give an empty
    // name rather than failing.
    EXPECT_EQ(pc_chipr::FuseName(0), "");
    EXPECT_EQ(pc_chipr::FuseName(301), "");
    EXPECT_EQ(pc_chipr::FuseName(65535), "");
}

TEST_F(PcChiprTest, RecordsInMemoryAlwaysCarryTheContinuationName) {
    Use(Standard());
    TDeviceRecord rec;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC16F877A", rec));
    EXPECT_EQ(rec.ContinuationName(), "@CONT");
    // For a one-block 14-bit record the second block reads as zero, except bytes 1536 to 1541,
    // which the loop leaves unchecked; ContinuationName still reports "@CONT".
    for (size_t i = 1024; i < 2048; ++i)
        if (i < 1536 || i > 1541) {
            ASSERT_EQ(rec.U8(i), 0) << "byte " << i;
        }

    ASSERT_TRUE(pc_chipr::FindDevice("PIC18F452", rec));
    EXPECT_EQ(rec.ContinuationName(), "@CONT");
    // Entry 81 is one of those that need a second block, so these reads show that the block was
    // loaded with the record.
    EXPECT_EQ(pc_chipr::FuseMask(rec, 81), 0x0080);
    EXPECT_EQ(pc_chipr::FuseNameIndex(rec, 81), 300);
    EXPECT_EQ(rec.RawFuseConfigWord(81), 4);
}

TEST_F(PcChiprTest, FuseAccessorsFollowTheFamilyRules) {
    Use(Standard());
    TDeviceRecord a, p18;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC16F877A", a));
    ASSERT_TRUE(pc_chipr::FindDevice("PIC18F452", p18));
    EXPECT_EQ(pc_chipr::FuseMask(a, 2), 0x0004);
    EXPECT_EQ(pc_chipr::FuseValue(a, 2), 0x0004);
    EXPECT_EQ(pc_chipr::FuseName(pc_chipr::FuseNameIndex(a, 2)), "WDT");
    EXPECT_EQ(pc_chipr::FuseMask(a, 60), 0) << "entries 51-80 belong to families 3 and 6";
    EXPECT_EQ(pc_chipr::FuseNameIndex(a, 60), 0);
    // For a PIC18 record the mask of entry 60 is the 16-bit word at byte 402 (366 + 4 * 9), read
    // straight from the record.
    EXPECT_EQ(pc_chipr::FuseMask(p18, 60), p18.U16(366 + 4 * 9));
    EXPECT_EQ(pc_chipr::FuseMask(p18, 60), 0x0F00);
    EXPECT_EQ(pc_chipr::FuseValue(p18, 60), 0x0300);
    EXPECT_EQ(pc_chipr::FuseNameIndex(p18, 60), 300);
    // 131 lies past the last entry, 130, and reads as zero like an entry outside the family.
    EXPECT_EQ(pc_chipr::FuseMask(p18, 131), 0);
    EXPECT_EQ(pc_chipr::FuseMask(p18, 0), 0) << "entry 0 overlaps the errata";
    // Entries 81-130 only in a two-block record.
    p18.SetSecondBlock(0);
    // Clearing the two-block flag on the copy already in memory makes entry 81 read as zero, so
    // the flag is checked at each read, not only at load.
    EXPECT_EQ(pc_chipr::FuseMask(p18, 81), 0);
    // Entries 51-130 of a 14-bit part read as nothing whatever the bytes.
    a.SetFuse(90, 0xFFFF, 0xFFFF, 5);
    a.SetSecondBlock(1);
    // Even with the two-block flag set and bytes written for entry 90, a 14-bit record answers
    // zero, so the family rule alone decides.
    EXPECT_EQ(pc_chipr::FuseMask(a, 90), 0);
    EXPECT_EQ(pc_chipr::FuseNameIndex(a, 90), 0);
}

TEST_F(PcChiprTest, BlockKeysReadRecordsDirectly) {
    TDbFixture db = Standard();
    Use(db);
    TDeviceRecord rec;
    // BlockCount is one past the last block index, so "@#" + blocks asks for the block just beyond
    // the file.
    const std::string blocks = std::to_string(db.BlockCount());
    struct Case {
        std::string key;
        bool found;
        std::string name;
    } cases[] = {
        {"@#" + std::to_string(blockA_), true, "PIC16F877A"},
        {"@#" + std::to_string(blockIcd_), true, "@ICDA 16F87X"},
        {"@#" + std::to_string(block18_ + 1), false, "@CONT"},
        {"@#" + std::to_string(block18_ + 2), false, "@UNUSED"},
        {"@#0", false, ""},  // header block
        {"@#1", false, ""},
        {"@#" + blocks, false, "@EOF"},
        {"@#99999", false, "@EOF"},
        {"@#0000" + std::to_string(blockA_) + "9", true, "PIC16F877A"},  // five digits only
    };
    // A "@#" key reads that block whatever it holds. Only device and ICD records count as found;
    // continuation and deleted blocks fill rec but return false, and any block at or past the end
    // reads as "@EOF". The last key uses five digits only: if blockA_ were 2, the key would be
    // "@#000029", and its first five digits, 00002, name block 2.
    for (const auto& c : cases) {
        EXPECT_EQ(pc_chipr::FindDevice(c.key, rec), c.found) << c.key;
        // An empty expected name means rec's contents are not checked for that key.
        if (!c.name.empty()) {
            EXPECT_EQ(rec.Name(), c.name) << c.key;
        }
    }
    // A non-digit after "@#", or no digits at all, throws instead of returning false.
    EXPECT_THROW(pc_chipr::FindDevice("@#x1", rec), pc_chipr::EConvertError);
    EXPECT_THROW(pc_chipr::FindDevice("@#", rec), pc_chipr::EConvertError);
}

TEST_F(PcChiprTest, ThirdHeaderBlockHoldsMoreNamesAndIsNoRecord) {
    // Enough names to run into "@B".
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) names.push_back("FUSE_NAME_" + std::to_string(i));
    TDbFixture db(names, true);
    db.Add(TDbFixture::Device("PIC18F4520", TDeviceFamily::Pic18));
    Use(db);
    TDeviceRecord rec;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC18F4520", rec));
    // With the third header block in place, the first record lands at block 3.
    EXPECT_EQ(pc_chipr::LastPosition(), 3u);
    EXPECT_EQ(pc_chipr::FuseName(200), "FUSE_NAME_199");
    EXPECT_EQ(pc_chipr::FuseName(201), "");
    // Block 2 is a header block here, so its key finds nothing even though the file reaches past
    // it.
    EXPECT_FALSE(pc_chipr::FindDevice("@#2", rec));
    EXPECT_TRUE(pc_chipr::FindDevice("@#3", rec));
    std::string names2;
    // LoadFuseNames returns the same table that the earlier search loaded.
    ASSERT_TRUE(pc_chipr::LoadFuseNames(names2));
    EXPECT_EQ(names2, pc_chipr::FuseNameTable());
}

TEST_F(PcChiprTest, FlagOnTheLastBlockReadsAsOneBlock) {
    TDbFixture db(Names());
    auto rec = TDbFixture::Device("PIC16F628A", TDeviceFamily::Pic14Bit);
    rec.SetSecondBlock(1);
    auto bytes = rec.Bytes();
    // Only the first 1024 bytes are stored, so the record is the file's last block even though it
    // is flagged as two blocks long.
    db.AddRaw(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1024));
    Use(db);
    TDeviceRecord out;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC16F628A", out));
    // The missing second block is not an error: it reads as zeros, with the continuation name
    // filled in.
    EXPECT_EQ(out.ContinuationName(), "@CONT");
    EXPECT_EQ(out.U8(1024), 0);
}

TEST_F(PcChiprTest, ShortAndDamagedFilesFailCleanly) {
    TDeviceRecord rec;
    // Files of zero, one and two blocks.
    for (int blocks = 0; blocks <= 2; ++blocks) {
        TDbFixture db(Names());
        // Cuts the file to 0, 1 or 2 whole blocks, none of which holds a device record.
        db.Data().resize(size_t(blocks) * 1024);
        Use(db);
        EXPECT_FALSE(pc_chipr::FindDevice("PIC16F84A", rec)) << blocks;
        EXPECT_FALSE(pc_chipr::FindDevice("@#0", rec)) << blocks;
        EXPECT_FALSE(pc_chipr::FindIcdRecord(1, rec)) << blocks;
        // EnumerateChips answers true when it runs out of records without the callback stopping
        // it, so an empty walk also answers true.
        EXPECT_TRUE(
            pc_chipr::EnumerateChips([](TDeviceRecord&, void*) { return true; }, 255, nullptr));
        std::vector<std::string> list;
        EXPECT_EQ(pc_chipr::ListDevices(list, 255, 0), 0);
        EXPECT_TRUE(list.empty());
    }
    // A file that is not whole blocks is reported, not read past its end.
    TDbFixture db = Standard();
    // Dropping 100 bytes leaves a partial last block, which both searches and listings report with
    // EDeviceDbError.
    db.Data().resize(db.Data().size() - 100);
    Use(db);
    EXPECT_THROW(pc_chipr::FindDevice("PIC16F84A", rec), pc_chipr::EDeviceDbError);
    std::vector<std::string> list;
    EXPECT_THROW(pc_chipr::ListDevices(list, 255, 0), pc_chipr::EDeviceDbError);
}

TEST_F(PcChiprTest, MissingDatabase) {
    pc_chipr::SetDeviceDb((tmp_ / "none.dat").string());
    TDeviceRecord rec;
    std::string names = "kept";
    EXPECT_FALSE(pc_chipr::FindDevice("PIC16F84A", rec));
    EXPECT_FALSE(pc_chipr::FindIcdRecord(1, rec));
    EXPECT_FALSE(pc_chipr::LoadFuseNames(names));
    // A failed load leaves the caller's string untouched.
    EXPECT_EQ(names, "kept");
    int calls = 0;
    // A missing file enumerates as empty and counts as a finished walk, unlike ListDevices below,
    // which throws.
    EXPECT_TRUE(pc_chipr::EnumerateChips([&](TDeviceRecord&, void*) { return ++calls, true; }, 255,
                                         nullptr));
    EXPECT_EQ(calls, 0);
    std::vector<std::string> list{"stale"};
    EXPECT_THROW(pc_chipr::ListDevices(list, 255, 0), pc_chipr::EDeviceDbError);
    // A folder is no database either.
    pc_chipr::SetDeviceDb(tmp_.Path().string());
    // A path that names a folder fails like a missing file rather than throwing.
    EXPECT_FALSE(pc_chipr::FindDevice("PIC16F84A", rec));
}

TEST_F(PcChiprTest, IcdStyleRecordsByStyleNumber) {
    Use(Standard());
    TDeviceRecord rec;
    ASSERT_TRUE(pc_chipr::FindIcdRecord(1, rec));
    EXPECT_EQ(rec.Name(), "@ICDA 16F87X");
    // FindIcdRecord also sets LastPosition, like FindDevice.
    EXPECT_EQ(pc_chipr::LastPosition(), blockIcd_);
    // Style 1 finds the "@ICDA" record and style 27 finds "@ICDa", so the letter's case matters; a
    // style with no record, or 0, finds nothing.
    ASSERT_TRUE(pc_chipr::FindIcdRecord(27, rec));
    EXPECT_EQ(rec.Name(), "@ICDa PIC18");
    EXPECT_FALSE(pc_chipr::FindIcdRecord(2, rec));
    EXPECT_FALSE(pc_chipr::FindIcdRecord(0, rec));
}

TEST_F(PcChiprTest, EnumerateWalksTheChosenFamiliesInFileOrder) {
    Use(Standard());
    struct Case {
        pc_chipr::TDeviceFamilies families;
        std::vector<std::string> names;
    } cases[] = {
        {0, {}},
        {255, {"PIC16F877A", "PIC18F452", "PIC16F84A", "24LC256"}},
        {203, {"PIC16F877A", "PIC18F452", "PIC16F84A", "24LC256"}},
        {pc_chipr::FamilyBit(TDeviceFamily::Pic14Bit), {"PIC16F877A", "PIC16F84A"}},
        {pc_chipr::FamilyBit(TDeviceFamily::Pic12Bit), {}},  // "@UNUSED" is skipped
    };
    // Records come in file order, and neither the deleted "@UNUSED" block nor the ICD records
    // reach the callback. Mask 203 clears some of 255's bits yet still lists all four, so none of
    // these records' families uses the cleared bits; a mask of 0 selects none.
    for (const auto& c : cases) {
        std::vector<std::string> seen;
        EXPECT_TRUE(pc_chipr::EnumerateChips(
            [&](TDeviceRecord& r, void* user) {
                // The user pointer is passed to each call unchanged.
                EXPECT_EQ(user, &seen);
                seen.push_back(r.Name());
                return true;
            },
            c.families, &seen));
        EXPECT_EQ(seen, c.names) << int(c.families);
    }
    // A callback that answers false stops the walk.
    int calls = 0;
    // A callback that stops on its second call makes EnumerateChips return false after exactly two
    // records.
    EXPECT_FALSE(pc_chipr::EnumerateChips(
        [&](TDeviceRecord&, void*) { return ++calls == 2 ? false : true; }, 255, nullptr));
    EXPECT_EQ(calls, 2);
}

TEST_F(PcChiprTest, ListDevicesAnswersTheIndexOfTheMplabId) {
    Use(Standard());
    std::vector<std::string> list{"stale"};
    const auto families =
        pc_chipr::FamilyBit(TDeviceFamily::Pic14Bit) | pc_chipr::FamilyBit(TDeviceFamily::Pic18);
    // ListDevices refills the list, dropping "stale", with the chosen families' names in file
    // order. It returns the position of the record with that MPLAB id: 0x84A belongs to PIC16F84A,
    // the third entry, so the answer is 2.
    EXPECT_EQ(pc_chipr::ListDevices(list, families, 0x84A), 2);
    EXPECT_EQ(list, (std::vector<std::string>{"PIC16F877A", "PIC18F452", "PIC16F84A"}));
    EXPECT_EQ(pc_chipr::ListDevices(list, families, 0x452), 1);
    // When no record has the id, the answer is 0, the same as a match on the first entry.
    EXPECT_EQ(pc_chipr::ListDevices(list, families, 0x1234), 0);
    // The memory device shares 0x877A and comes last: it wins, and as it is
    // not listed the answer is the count listed before it.
    EXPECT_EQ(pc_chipr::ListDevices(list, families, 0x877A), 3);
}

}  // namespace
