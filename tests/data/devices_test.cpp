// The shipped devices.dat, as the build makes it, read through pc_dirs and
// pc_chipr as every program reads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "common/byteorder.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "platform/process.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

namespace {

// The build tree's base directory, passed in as the macro QEL_TEST_BASE; every path and every
// program run below is formed from it.
const std::string kBase = QEL_TEST_BASE;

class ShippedDevices : public ::testing::Test {
 protected:
    void SetUp() override {
        // As a program in the base's ide folder finds it.
        pc_dirs::ResetForTest(kBase + "/ide/qel");
        // DeviceDbPath is asked only after ResetForTest has moved the base, so the database path
        // is resolved from the new base.
        pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(true));
    }
    void TearDown() override {
        // Both global settings are cleared so that a later test in the same process does not
        // inherit this base or database.
        pc_dirs::ResetForTest("");
        pc_chipr::SetDeviceDb("");
    }

    // Collects copies of the records EnumerateChips passes to the callback, so tests can loop over
    // them after the enumeration has ended.
    static std::vector<TDeviceRecord> AllDevices() {
        std::vector<TDeviceRecord> all;
        pc_chipr::EnumerateChips(
            [&](TDeviceRecord& r, void*) {
                all.push_back(r);
                return true;
            },
            255, nullptr);
        return all;
    }
};

TEST_F(ShippedDevices, BuildTreeIsAnInstallBaseWithTheDatabaseInUtils) {
    // Both sides are made canonical because the two strings may spell the same directory
    // differently, for example through symbolic links or '..' parts.
    EXPECT_EQ(fs::canonical(pc_dirs::BaseDir()), fs::canonical(kBase));
    // The plain concatenation here requires BaseDir to end with a separator.
    EXPECT_EQ(pc_dirs::UtilsDir(), pc_dirs::BaseDir() + "utils/");
    EXPECT_EQ(pc_chipr::DeviceDb(), pc_dirs::UtilsDir() + "devices.dat");
    EXPECT_TRUE(fs::is_regular_file(pc_chipr::DeviceDb()));
}

// Data sheet facts checked at their raw offsets, apart from the accessors.
TEST_F(ShippedDevices, DatasheetFactsAtTheirOffsets) {
    // Each case gives a part's family byte, device ID and mask, program size in words, MPLAB id,
    // algorithm number and ICD style number; the loop reads them from the record's raw bytes
    // rather than through the accessors.
    struct Case {
        const char* name;
        uint8_t family;
        uint16_t devId, mask;
        uint32_t words;
        uint16_t mplabId;
        uint8_t algorithm;
        uint8_t icd;
    } cases[] = {
        {"PIC10F200", 0, 0x0000, 0x0000, 256, 0xF200, 24, 0},
        {"PIC12F675", 1, 0x0FC0, 0x3FE0, 1024, 0x2675, 7, 7},
        {"PIC12F629", 1, 0x0F80, 0x3FE0, 1024, 0x2629, 7, 8},
        {"PIC16F630", 1, 0x10C0, 0x3FE0, 1024, 0x6630, 7, 9},
        {"PIC16F676", 1, 0x10E0, 0x3FE0, 1024, 0x6676, 7, 10},
        {"PIC16F84A", 1, 0x0560, 0x3FE0, 1024, 0x6F84, 10, 0},
        {"PIC16F628A", 1, 0x1060, 0x3FE0, 2048, 0x628A, 12, 0},
        {"PIC16F877A", 1, 0x0E20, 0x3FE0, 8192, 0x877A, 11, 1},
        {"PIC16F887", 1, 0x2080, 0x3FE0, 8192, 0x887F, 16, 5},
        {"PIC16F1937", 1, 0x2380, 0x3FE0, 8192, 0x1937, 16, 4},
        {"PIC16C74", 1, 0x0000, 0x0000, 4096, 0x6C74, 18, 0},
        {"PIC18F452", 3, 0x0420, 0xFFE0, 16384, 0x452F, 3, 2},
        {"PIC18F4520", 3, 0x1080, 0xFFE0, 16384, 0x4520, 17, 6},
        {"PIC18F4550", 3, 0x1200, 0xFFE0, 16384, 0x4550, 30, 3},
        {"PIC18F6720", 3, 0x0620, 0xFFE0, 65536, 0xA672, 4, 0},
        {"DSPIC30F2010", 6, 0x0040, 0xFFFF, 4096, 0x2010, 20, 0},
        {"DSPIC33FJ128GP7", 6, 0x00D9, 0xFFFF, 44032, 0x3706, 20, 0},
        {"PIC24FJ64GA002", 6, 0x0447, 0xFFFF, 22016, 0x2402, 0, 0},
        {"SX28AC", 4, 0x0000, 0x0000, 2048, 0x0028, 0, 0},
        {"24LC256", 7, 0x0000, 0x0000, 32768, 0x0000, 0, 0},
    };
    for (const auto& c : cases) {
        TDeviceRecord rec;
        ASSERT_TRUE(pc_chipr::FindDevice(c.name, rec)) << c.name;
        auto b = rec.Bytes();
        EXPECT_EQ(b[530], c.family) << c.name;
        EXPECT_EQ(byteorder::GetU16(b, 549), c.devId) << c.name;
        EXPECT_EQ(byteorder::GetU16(b, 551), c.mask) << c.name;
        // Program size is a 16-bit count plus a high byte at 931 worth 65536 words each:
        // PIC18F6720's 65536 words are stored as 0 with high byte 1, while DSPIC33FJ128GP7's 44032
        // fit in the low part alone.
        EXPECT_EQ(byteorder::GetU16(b, 532) + 65536u * b[931], c.words) << c.name;
        EXPECT_EQ(byteorder::GetU16(b, 824), c.mplabId) << c.name;
        EXPECT_EQ(b[553], c.algorithm) << c.name;
        EXPECT_EQ(b[554], c.icd) << c.name;
    }
    TDeviceRecord rec;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC16F877A", rec));
    EXPECT_EQ(rec.DataEeBytes(), 256u);
    EXPECT_EQ(rec.ConfigLocation(), 0x2007);
    EXPECT_EQ(rec.IdLocation(), 0x2000);
    EXPECT_EQ(rec.PortMask('E'), 0x07);
    // 368 bytes of general purpose RAM: stored 0 where C may use it.
    int usable = 0;
    // Scans the first 512 addresses of the RAM map and counts the entries that hold 0.
    for (size_t a = 0; a < 512; ++a) usable += rec.RamMap(a) == 0;
    EXPECT_EQ(usable, 368);
    ASSERT_TRUE(pc_chipr::FindDevice("PIC18F4550", rec));
    int banks = 0;
    // Each of the 16 bank entries holding 0 counts as one 256-byte bank, so 8 such entries give
    // 2048 bytes.
    for (size_t b = 0; b < 16; ++b) banks += rec.RamBanks(b) == 0;
    EXPECT_EQ(banks * 256, 2048);
}

// The processor numbers are those the public assembler writes into its
// COFF files, so a COFF reader finds the device by them.
TEST_F(ShippedDevices, MplabIdsMatchTheAssemblersProcessorTypes) {
    // The temporary directory holds each part's source and object file and is the assembler's
    // working directory.
    qeltest::TempDir tmp;
    struct Case {
        const char* gpasmName;
        const char* device;
    } cases[] = {{"16f877a", "PIC16F877A"}, {"18f452", "PIC18F452"},   {"16f84a", "PIC16F84A"},
                 {"10f200", "PIC10F200"},   {"18f6720", "PIC18F6720"}, {"sx28", "SX28AC"},
                 {"sx52", "SX52BD"},        {"12f629", "PIC12F629"},   {"16f630", "PIC16F630"},
                 {"16f676", "PIC16F676"}};
    for (const auto& c : cases) {
        // Each source is the smallest program that makes gpasm record the processor: a list
        // directive naming the part, one nop at address 0, and end.
        auto src = tmp / (std::string(c.gpasmName) + ".asm");
        qeltest::WriteText(src,
                           "\tlist p=" + std::string(c.gpasmName) + "\n\torg 0\n\tnop\n\tend\n");
        auto obj = tmp / (std::string(c.gpasmName) + ".o");
        ASSERT_EQ(
            platform::RunAndWait("gpasm", {"-c", src.string(), "-o", obj.string()}, tmp.Path()), 0);
        std::string data = qeltest::ReadText(obj);
        std::vector<uint8_t> bytes(data.begin(), data.end());
        // The COFF file header takes 20 bytes, so the optional header starts at 20 and its
        // processor type fills bytes 26 to 29; 30 bytes is the least that keeps both reads in
        // bounds.
        ASSERT_GE(bytes.size(), 30u);
        // Optional header of 18 bytes: magic, 32-bit version, processor type.
        ASSERT_EQ(byteorder::GetU16(bytes, 16), 18);
        // Offset 16 of the file header holds the optional header's size; once it reads 18, the
        // processor type sits at 20 + 2 + 4 = 26.
        uint32_t procType = byteorder::GetU32(bytes, 26);
        TDeviceRecord rec;
        ASSERT_TRUE(pc_chipr::FindDevice(c.device, rec));
        EXPECT_EQ(rec.MplabId(), procType) << c.device;
    }
}

TEST_F(ShippedDevices, FuseTablesAreWellFormed) {
    for (auto& rec : AllDevices()) {
        const std::string name = rec.Name();
        // PIC18 and 24-bit parts spread their fuses over several configuration words, so only they
        // have their word numbers checked.
        bool wide = rec.Family() == TDeviceFamily::Pic18 || rec.Family() == TDeviceFamily::Pic24Bit;
        int entries = 0;
        // Entries are numbered from 1 and read up to the first one whose name is empty, with 130
        // as the upper bound.
        for (int e = 1; e <= 130; ++e) {
            std::string keyword = pc_chipr::FuseName(pc_chipr::FuseNameIndex(rec, uint8_t(e)));
            if (keyword.empty()) break;
            ++entries;
            uint16_t mask = pc_chipr::FuseMask(rec, uint8_t(e)),
                     value = pc_chipr::FuseValue(rec, uint8_t(e));
            EXPECT_NE(mask, 0) << name << " " << keyword;
            // A fuse's value may set only bits inside its mask; with mask 0004 the value is 0004
            // or 0000.
            EXPECT_EQ(value & ~mask, 0) << name << " " << keyword;
            if (rec.Family() == TDeviceFamily::Pic14Bit) {
                // A 14-bit program word has no bits 14 and 15, so no mask may reach into 0xC000.
                EXPECT_EQ(mask & 0xC000, 0) << name << keyword;
            }
            if (wide) {
                // CONFIG1 to CONFIG7 of a PIC18 part; a 24-bit part's
                // registers, eight on a dsPIC33F.
                const int words = rec.Family() == TDeviceFamily::Pic18 ? 7 : 8;
                EXPECT_GE(rec.RawFuseConfigWord(e), 1) << name << " " << keyword;
                EXPECT_LE(rec.RawFuseConfigWord(e), words) << name << " " << keyword;
            }
        }
        // Memory parts such as 24LC256 carry no fuses; every other part must list at least one.
        if (rec.Family() != TDeviceFamily::Memory) {
            EXPECT_GT(entries, 0) << name;
        }
    }
    TDeviceRecord rec;
    ASSERT_TRUE(pc_chipr::FindDevice("PIC18F4550", rec));
    // PIC18F4550 has more entries than the first block holds, so its record uses a second block
    // named by the continuation record @CONT. Its last entry is 96, and entry 97 is already empty.
    EXPECT_NE(rec.SecondBlock(), 0) << "more than 80 fuse entries";
    EXPECT_EQ(rec.ContinuationName(), "@CONT");
    EXPECT_FALSE(pc_chipr::FuseName(pc_chipr::FuseNameIndex(rec, 96)).empty());
    EXPECT_TRUE(pc_chipr::FuseName(pc_chipr::FuseNameIndex(rec, 97)).empty());
}

TEST_F(ShippedDevices, DeviceIdsIdentifyOnePartEach) {
    auto all = AllDevices();
    for (const auto& a : all) {
        // A part whose ID, masked by its own mask, is zero cannot be identified by ID, so it is
        // skipped on both sides of the comparison.
        if ((a.HwDeviceId() & a.HwMask()) == 0) continue;
        for (const auto& b : all) {
            if (a.Name() == b.Name() || (b.HwDeviceId() & b.HwMask()) == 0) continue;
            // Part a's ID read through b's mask must not give b's ID, or a would be taken for b.
            // For example, PIC12F675's 0FC0 and PIC12F629's 0F80 under mask 3FE0 stay 0FC0 and
            // 0F80.
            EXPECT_NE(a.HwDeviceId() & b.HwMask(), b.HwDeviceId() & b.HwMask())
                << a.Name() << " reads as " << b.Name();
        }
    }
}

TEST_F(ShippedDevices, DebugCapablePartsHaveTheirIcdStyle) {
    for (auto& rec : AllDevices()) {
        // A style number of 0 marks a part without debugger support.
        if (rec.IcdRecordNo() == 0) continue;
        TDeviceRecord style;
        ASSERT_TRUE(pc_chipr::FindIcdRecord(rec.IcdRecordNo(), style)) << rec.Name();
        pc_chipr::TIcdRecord icd(style);
        // Mapping the style record's own name back to a number must give the number the part
        // refers to, so name and number agree.
        EXPECT_EQ(pc_chipr::TIcdRecord::StyleOfName(icd.Name()), rec.IcdRecordNo());
        EXPECT_NE(icd.SecondBlock(), 0);
        EXPECT_GT(icd.DebugSize(), 0);
        // The forced fuses are keywords the part has.
        std::set<std::string> keywords;
        // Collects the names of the part's fuse entries 1 to 130, which the forced fuses are
        // checked against.
        for (int e = 1; e <= 130; ++e)
            keywords.insert(pc_chipr::FuseName(pc_chipr::FuseNameIndex(rec, uint8_t(e))));
        for (int k = 0; k < pc_chipr::TIcdRecord::kForcedFuses; ++k)
            if (icd.ForcedFuse(k) != 0) {
                EXPECT_TRUE(keywords.count(pc_chipr::FuseName(icd.ForcedFuse(k))))
                    << rec.Name() << " lacks " << pc_chipr::FuseName(icd.ForcedFuse(k));
            }
    }
    TDeviceRecord rec;
    ASSERT_TRUE(pc_chipr::FindIcdRecord(1, rec));
    // Style number 1 resolves to the record named '@ICDA 16F87X'.
    EXPECT_EQ(rec.Name(), "@ICDA 16F87X");
}

TEST_F(ShippedDevices, ListsByFamilySet) {
    std::vector<std::string> list;
    // The third argument is an MPLAB id, 0x6C74 being PIC16C74's in the table above; the return
    // value is that part's index in the filled list.
    int at = pc_chipr::ListDevices(list, 11, 0x6C74);
    ASSERT_LT(size_t(at), list.size());
    EXPECT_EQ(list[size_t(at)], "PIC16C74");
    // Records whose names begin with '@', such as the ICD styles and @CONT, never appear in a
    // listing.
    for (const auto& n : list) EXPECT_NE(n[0], '@');
    // With only the memory family selected, the list holds just 24LC256, so each call replaces the
    // list's earlier contents rather than appending to them.
    pc_chipr::ListDevices(list, pc_chipr::FamilyBit(TDeviceFamily::Memory), 0);
    EXPECT_EQ(list, std::vector<std::string>{"24LC256"});
    pc_chipr::ListDevices(list, 27, 0);
    EXPECT_NE(std::find(list.begin(), list.end(), "SX28AC"), list.end());
}

// Returns an empty string on success, so an ASSERT_EQ against "" prints the program and its exit
// code when it fails.
std::string RunTool(const std::string& program, const std::vector<std::string>& args) {
    int rc = platform::RunAndWait(kBase + "/utils/" + program, args);
    return rc == 0 ? "" : program + " failed with " + std::to_string(rc);
}

// The dumper prints the file as text that the build tool turns back into
// the same bytes; the text itself survives a second round. So does a file
// whose fuse-name table holds a name twice (as one edited by hand may): the
// places after the repeat keep their indexes.
TEST_F(ShippedDevices, RoundTripsThroughTheDumper) {
    qeltest::TempDir tmp;
    std::string repeated = qeltest::ReadText(pc_chipr::DeviceDb());
    {
        // A later name of the first header block becomes an earlier one of
        // the same length, so that nothing else moves.
        std::vector<std::pair<size_t, size_t>> names;  // offset, length
        // The header's fuse-name table starts at offset 2 as NUL-terminated names and ends at an
        // empty name or at 1024, the end of the first block.
        for (size_t at = 2; at < 1024 && repeated[at] != '\0';) {
            const size_t end = repeated.find('\0', at);
            names.emplace_back(at, end - at);
            at = end + 1;
        }
        bool done = false;
        // Finds the first pair of names of equal length and overwrites the later one with the
        // earlier, so the file's size and every offset stay as they were.
        for (size_t i = 0; i < names.size() && !done; ++i)
            for (size_t j = i + 1; j < names.size() && !done; ++j)
                if (names[j].second == names[i].second) {
                    repeated.replace(names[j].first, names[j].second,
                                     repeated.substr(names[i].first, names[i].second));
                    done = true;
                }
        ASSERT_TRUE(done) << "no two fuse names of one length";
    }
    qeltest::WriteText(tmp / "repeated.dat", repeated);
    // The shipped file and the edited copy each go through a dump, a rebuild and a second dump.
    for (const std::string& db : {pc_chipr::DeviceDb(), (tmp / "repeated.dat").string()}) {
        SCOPED_TRACE(db);
        ASSERT_EQ(RunTool("devdump", {db, (tmp / "a.txt").string()}), "");
        ASSERT_EQ(RunTool("mkdevdb", {"-o", (tmp / "b.dat").string(), (tmp / "a.txt").string()}),
                  "");
        // EXPECT_TRUE keeps gtest from printing both whole binary files on a mismatch.
        EXPECT_TRUE(qeltest::ReadText(tmp / "b.dat") == qeltest::ReadText(db))
            << "mkdevdb did not give the same file back";
        ASSERT_EQ(RunTool("devdump", {(tmp / "b.dat").string(), (tmp / "b.txt").string()}), "");
        EXPECT_EQ(qeltest::ReadText(tmp / "b.txt"), qeltest::ReadText(tmp / "a.txt"));
        // 'Byte =' lines appear only for bytes that no named field describes, so none may appear
        // for the shipped file.
        EXPECT_EQ(qeltest::ReadText(tmp / "a.txt").find("Byte ="), std::string::npos)
            << "every byte of the records is described by a field";
    }
}

TEST_F(ShippedDevices, BuildToolRefusesBadDescriptionsAndKeepsTheOldFile) {
    qeltest::TempDir tmp;
    // The output file already exists with known contents, so the test can see that a failed build
    // leaves it untouched.
    qeltest::WriteText(tmp / "out.dat", "old");
    qeltest::WriteText(tmp / "bad.txt",
                       "device = PIC16F84A\nFamily = 14 Bit\nComparator = Sometimes\n");
    // 'Sometimes' is not a Comparator choice, so mkdevdb must end with a nonzero status.
    EXPECT_NE(platform::RunAndWait(kBase + "/utils/mkdevdb",
                                   {"-o", (tmp / "out.dat").string(), (tmp / "bad.txt").string()}),
              0);
    EXPECT_EQ(qeltest::ReadText(tmp / "out.dat"), "old");
    // A text file is handed to devdump as a database; its length is not a whole number of blocks,
    // so devdump must refuse it.
    EXPECT_NE(platform::RunAndWait(kBase + "/utils/devdump", {(tmp / "bad.txt").string()}), 0)
        << "a file that is not whole blocks";
}

}  // namespace
