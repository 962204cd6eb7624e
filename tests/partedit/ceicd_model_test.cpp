// The ICD style model on a copy of the built devices.dat: executives loaded
// from gpasm-made HEX files into 14-bit and 24-bit styles with their trace,
// damaged and foreign HEX files that change nothing, the read-algorithm rows
// under "+" and "-", forced fuses typed as text, and what a save keeps (the
// style prefix, the change date of an unchanged record, the image bytes that
// share their places with the second-block marks).
#include "partedit/ceicd_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "common/pc_chipr.h"
#include "partedit/ceedit_model.h"
#include "partedit/pc_chipr_writer.h"
#include "platform/ui.h"
#include "tests/support/tempdir.h"

namespace {

using partedit::TIcdEditModel;
using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using pc_chipr::TIcdRecord;
using pc_chipr::TReadAlgorithmEntry;

// This is the time handed to Save. The tests expect it back as the change date of a changed
// record.
constexpr double kIcdNow = 46000.5;
const std::string kFixtures = std::string(QEL_TEST_FIXTURES) + "/icdhex/";

// One HEX record with its checksum.
std::string Record(uint16_t address, uint8_t type, std::vector<uint8_t> data) {
    // This builds an Intel HEX record. The checksum is the two's complement of the byte sum of the
    // count, the address bytes, the type and the data. For example, Record(0x3E00, 0, {0xAA,
    // 0xBB}) sums to 0x1A5, keeps 0xA5, and ends in 5B, giving ":023E0000AABB5B".
    std::string line = ":";
    // Adding the whole address before the cast leaves the same low byte as adding its high and low
    // bytes separately.
    uint8_t sum = uint8_t(data.size() + (address >> 8) + address + type);
    char buf[8];
    auto put = [&](uint8_t b) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
    };
    put(uint8_t(data.size()));
    put(uint8_t(address >> 8));
    put(uint8_t(address));
    put(type);
    for (uint8_t b : data) {
        put(b);
        sum = uint8_t(sum + b);
    }
    // Negating the running sum within 8 bits makes all bytes of the record, checksum included, add
    // up to zero.
    put(uint8_t(-sum));
    return line + "\r\n";
}

class IcdModel : public ::testing::Test {
 protected:
    // XDG_STATE_HOME is pointed into the temporary directory so that the HEX trace found through
    // HexTracePath is written there.
    void SetUp() override {
        std::filesystem::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat", db_);
        pc_chipr::SetDeviceDb(db_.string());
        ::setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    }
    // The variable is cleared again so that later tests do not inherit it.
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    // A 24-bit style "@ICDK 30F2010" at 8000 words for 10h words, used by the
    // DSPIC30F2010.
    void AddWideStyle() {
        TIcdRecord style;
        style.SetName("@ICDK 30F2010");
        style.SetDebugStart(0x8000);
        style.SetDebugSize(0x10);
        // For a 24-bit style, reserved RAM slots 0 and 1 hold the RAM start and end, as the
        // wide-style test reads them back.
        style.SetReservedRam(0, 2048);
        style.SetReservedRam(1, 2303);
        pc_chipr::AppendDevice(style.ToDeviceRecord());
        TDeviceRecord dev;
        ASSERT_TRUE(pc_chipr::FindDevice("DSPIC30F2010", dev));
        // The device is linked to an ICD record by number. The wide-style test then expects
        // DSPIC30F2010 to be the style's only chip.
        dev.SetIcdRecordNo(11);
        pc_chipr::UpdateDevice(dev);
    }
    TIcdRecord Stored(const std::string& name) {
        TDeviceRecord rec;
        EXPECT_TRUE(pc_chipr::FindDevice(name, rec)) << name;
        return TIcdRecord(rec);
    }

    platform::ui::TScriptedUi ui_;
    qeltest::TempDir dir_;
    std::filesystem::path db_ = dir_ / "devices.dat";
};

// The model's name drops the leading "@". Style A loads as style 1 with unit "W" for the 14-bit
// family, while the PIC18 style shows its unit as "B".
TEST_F(IcdModel, LoadsTheStyleWithItsChipsFamilyAndFields) {
    TIcdEditModel m;
    ASSERT_TRUE(m.Load("@ICDA 16F87X"));
    EXPECT_EQ(m.icdName, "ICDA 16F87X");
    EXPECT_EQ(m.Style(), 1);
    EXPECT_EQ(m.Family(), TDeviceFamily::Pic14Bit);
    EXPECT_EQ(m.Unit(), "W");
    EXPECT_FALSE(m.Wide());
    EXPECT_NE(std::find(m.Chips().begin(), m.Chips().end(), "PIC16F877A"), m.Chips().end());
    EXPECT_EQ(m.forcedFuses, "DEBUG, NOLVP");
    EXPECT_EQ(m.BytesLoadedText(), "010h bytes");
    EXPECT_EQ(m.LastLoadText(), "01-Dec-26  09:00");
    EXPECT_EQ(m.ChangedText(), "01-Dec-26 09:00");

    ASSERT_TRUE(m.Load("@ICDB 18F452"));
    EXPECT_EQ(m.Family(), TDeviceFamily::Pic18);
    EXPECT_EQ(m.Unit(), "B");

    EXPECT_FALSE(m.Load("@ICDZ none")) << "a missing style";
    ASSERT_FALSE(ui_.History().empty());
    EXPECT_NE(ui_.History().back().text.find("is not in the device database"), std::string::npos);
}

// Executives from gpasm: the 14-bit one at 1F00 words for 100h words takes
// the bytes at 3E00..3FFF, the ID word at 4000 lies out of range; the 24-bit
// one starts after an extended address record 0001, at 8000 words (10000h),
// and drops each fourth byte.
TEST_F(IcdModel, LoadFromHexFileTakesTheRangeIntoTheImageAndTracesEveryByte) {
    // count is the number of bytes loaded. image lists index/value pairs expected afterwards.
    // trace lists lines that must appear in the trace, with the first one starting it.
    struct Case {
        const char* style;
        const char* file;
        bool wide;
        int count;
        std::vector<std::pair<size_t, uint8_t>> image;
        std::vector<std::string> trace;
        std::vector<std::string> untraced = {};  // bytes the load never reads
    };
    // 14-bit: 1F00 words is byte 3E00, and 100h words is 200h bytes, giving 3E00..3FFF and 512
    // bytes. 24-bit: 8000 words is 10000h, and 10h words is 20h bytes, giving 010000..01001F.
    // Dropping every fourth byte leaves 32 × 3 / 4 = 24.
    const Case cases[] = {
        {"@ICDA 16F87X",
         "icd14.hex",
         false,
         512,
         {{0, 0x00}, {1, 0x01}, {2, 0x01}, {510, 0xFF}, {511, 0x01}},
         {"Hexfile Range Requested: 003E00 to 003FFF\n", "003E00: used 00\n", "003FFF: used 01\n",
          "004000: OOR\n", "004001: OOR\n"}},
        {"@ICDK 30F2010",
         "icd24.hex",
         true,
         24,
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 6}, {23, 24}},
         {"Hexfile Range Requested: 010000 to 01001F\n", "010000: used 01\n", "010003: removed\n",
          "010004: used 04\n", "010007: removed\n"}},
        // Records after the end-of-file record are not the file's, as for
        // icd and the driver.
        {"@ICDA 16F87X",
         "after-end.hex",
         false,
         4,
         {{0, 0x01}, {1, 0x28}, {2, 0x02}, {3, 0x28}},
         {"Hexfile Range Requested: 003E00 to 003FFF\n", "003E03: used 28\n"},
         {"003E10:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Only the wide case needs the extra style, and it is added before that case loads.
        if (c.wide) AddWideStyle();
        TIcdEditModel m;
        ASSERT_TRUE(m.Load(c.style));
        EXPECT_EQ(m.Wide(), c.wide);
        // This copy is kept to check that bytes past the loaded count keep their earlier values.
        const TIcdRecord before = m.Working();
        ui_.ClearHistory();
        // The scripted UI answers the next file dialog with this fixture.
        ui_.AnswerFile(kFixtures + c.file);
        ASSERT_TRUE(m.LoadFromHexFile()) << ui_.HistoryText();
        ASSERT_FALSE(ui_.FileDialogs().empty());
        EXPECT_EQ(ui_.FileDialogs().back().Filter, "HEX files|*.hex");
        ASSERT_EQ(ui_.History().size(), 1u);
        EXPECT_EQ(ui_.History()[0].text, std::to_string(c.count) + " bytes loaded.");
        EXPECT_EQ(m.Working().BytesLoaded(), c.count);
        for (auto [index, value] : c.image) EXPECT_EQ(m.Working().Image(index), value) << index;
        // Image index count is the first byte the file does not supply.
        EXPECT_EQ(m.Working().Image(size_t(c.count)), before.Image(size_t(c.count)))
            << "bytes the file does not give keep theirs";
        const std::string trace = qeltest::ReadText(partedit::HexTracePath());
        EXPECT_TRUE(trace.starts_with(c.trace[0])) << trace.substr(0, 60);
        for (const auto& line : c.trace) EXPECT_NE(trace.find(line), std::string::npos) << line;
        for (const auto& line : c.untraced) EXPECT_EQ(trace.find(line), std::string::npos) << line;
        // LastLoad must equal the file's modification time, taken from file_clock to system time
        // and then to time_t before DateTimeOf.
        const auto stamp = std::filesystem::last_write_time(kFixtures + c.file);
        EXPECT_DOUBLE_EQ(m.Working().LastLoad(),
                         partedit::DateTimeOf(std::chrono::system_clock::to_time_t(
                             std::chrono::file_clock::to_sys(stamp))));
        ui_.ClearHistory();
    }
}

// Only data records carry the executive; a damaged file is refused whole.
TEST_F(IcdModel, DamagedAndForeignHexRecordsLeaveTheImageAsItWas) {
    // The good record is ":023E0000AABB5B".
    const std::string good = Record(0x3E00, 0, {0xAA, 0xBB});
    std::string badSum = Record(0x3E02, 0, {0xCC});
    // The last checksum character sits before "\r\n". Flipping its low bit makes the record fail
    // its check.
    badSum[badSum.size() - 3] ^= 1;
    struct Case {
        const char* what;
        std::string text;
        bool loads;
        std::vector<std::pair<size_t, uint8_t>> image;
    };
    // ":0A3E04..." promises 10 data bytes but holds 2 and no checksum. Types 3 and 5 load nothing
    // yet still succeed. A segment base of 03E0 × 16 puts data at 0000 at 3E00, which is image
    // index 0. In the overlap case, 3E02..3E04 becomes 7, 8, 9 over the earlier bytes, leaving 5
    // distinct bytes.
    const Case cases[] = {
        {"bad checksum after a good record", good + badSum, false, {}},
        {"record cut short", good + ":0A3E0400AABB\r\n", false, {}},
        {"start address records",
         Record(0x3E00, 3, {0x11, 0x22, 0x33, 0x44}) + Record(0x3E00, 5, {0x55, 0x66, 0x77, 0x88}),
         true,
         {}},
        {"segment base 03E0 then data at 0000",
         Record(0, 2, {0x03, 0xE0}) + Record(0, 0, {0x5A}) + Record(0, 1, {}),
         true,
         {{0, 0x5A}}},
        {"a record given twice and one overlapping it: each byte counts once",
         Record(0x3E00, 0, {1, 2, 3, 4}) + Record(0x3E00, 0, {1, 2, 3, 4}) +
             Record(0x3E02, 0, {7, 8, 9}),
         true,
         {{0, 1}, {1, 2}, {2, 7}, {3, 8}, {4, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIcdEditModel m;
        ASSERT_TRUE(m.Load("@ICDA 16F87X"));
        const TIcdRecord before = m.Working();
        const auto file = dir_ / "x.hex";
        qeltest::WriteText(file, c.text);
        ui_.ClearHistory();
        ui_.AnswerFile(file.string());
        EXPECT_EQ(m.LoadFromHexFile(), c.loads) << ui_.HistoryText();
        TIcdRecord expect = before;
        for (auto [index, value] : c.image) expect.SetImage(index, value);
        // ASSERT stops at the first differing byte, so one bad load does not report every byte of
        // the image.
        for (size_t i = 0; i < TIcdRecord::kImageSize; ++i)
            ASSERT_EQ(m.Working().Image(i), expect.Image(i)) << "image byte " << i;
        // A refused file leaves the byte count and load time alone and raises exactly one error
        // box.
        if (!c.loads) {
            EXPECT_EQ(m.Working().BytesLoaded(), before.BytesLoaded());
            EXPECT_EQ(m.Working().LastLoad(), before.LastLoad());
            ASSERT_EQ(ui_.History().size(), 1u);
            EXPECT_EQ(ui_.History()[0].kind, platform::ui::TBoxKind::Error);
        } else {
            EXPECT_EQ(m.Working().BytesLoaded(), c.image.size());
        }
    }
    // A cancelled chooser does nothing at all.
    TIcdEditModel m;
    ASSERT_TRUE(m.Load("@ICDA 16F87X"));
    ui_.ClearHistory();
    // A cancelled chooser must return false without any message.
    ui_.CancelFile();
    EXPECT_FALSE(m.LoadFromHexFile());
    EXPECT_TRUE(ui_.History().empty());
}

TEST_F(IcdModel, ATraceThatCannotBeWrittenDoesNotFailTheLoad) {
    // A directory cannot exist under a regular file, so the trace has nowhere to go. The load must
    // still take all 512 bytes.
    qeltest::WriteText(dir_ / "file", "x");
    ::setenv("XDG_STATE_HOME", (dir_ / "file").c_str(), 1);
    TIcdEditModel m;
    ASSERT_TRUE(m.Load("@ICDA 16F87X"));
    ui_.AnswerFile(kFixtures + "icd14.hex");
    EXPECT_TRUE(m.LoadFromHexFile()) << ui_.HistoryText();
    EXPECT_EQ(m.Working().BytesLoaded(), 512);
}

// Rows follow the entries, an alias row taking its address entry along.
TEST_F(IcdModel, PlusAndMinusEditTheReadAlgorithmRows) {
    using E = TReadAlgorithmEntry;
    // An alias entry is followed by its address entry, and one row shows both. Rows map to entries
    // as: row 1 a, row 2 alias and address, row 3 c (entry 4), row 4 d (entry 5).
    const E a{0x10, 1, pc_chipr::rhReadIcd}, alias{0x20, 2, pc_chipr::rhUseAlias},
        address{0x120, 0, 0}, c{0x30, 3, pc_chipr::rhBlackout}, d{0x40, 4, pc_chipr::rhUsePcl};
    struct Case {
        const char* what;
        bool plus;
        int row;
        std::vector<E> entries;  // entries 1.. afterwards
        int rowOfD;
    };
    // "+" on row 3 inserts a copy of entry 3 (the address entry) at entry 4, which pushes d to
    // entry 6 and row 5. "-" on the alias row removes entries 2 and 3, so d ends up on row 3.
    const Case cases[] = {
        {"+ on the first row inserts an empty entry",
         true,
         1,
         {{0, 0, 0}, a, alias, address, c, d},
         5},
        {"+ on row 3 copies the entry before it",
         true,
         3,
         {a, alias, address, {0x120, 0, 0}, c, d},
         5},
        {"- on the alias row takes its address along", false, 2, {a, c, d}, 3},
        {"- on a plain row", false, 1, {alias, address, c, d}, 3},
        {"- past the last row does nothing", false, 47, {a, alias, address, c, d}, 4},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.what);
        TIcdEditModel m;
        ASSERT_TRUE(m.Load("@ICDA 16F87X"));
        // The ROM end and W before the table must not leak into it.
        m.Working().SetRomEnd(0xDEADBEEF);
        m.Working().SetWAddress(0x1234);
        const std::vector<E> start{a, alias, address, c, d};
        // All kEntries are written so that nothing from the loaded table remains. Entries past the
        // fifth are zero.
        for (int e = 1; e <= TIcdEditModel::kEntries; ++e)
            m.SetEntry(e, e <= 5 ? start[size_t(e - 1)] : E{0, 0, 0});
        // The row mapping is checked before the edit, so a failure afterwards comes from Insert or
        // Remove.
        ASSERT_EQ(m.EntryOfRow(3), 4);
        ASSERT_TRUE(m.AliasRow(2));
        if (cs.plus)
            m.Insert(cs.row);
        else
            m.Remove(cs.row);
        for (size_t i = 0; i < cs.entries.size(); ++i) {
            const E got = m.Entry(int(i) + 1);
            EXPECT_TRUE(got == cs.entries[i]) << "entry " << i + 1 << ": " << got.start << " "
                                              << int(got.len) << " " << int(got.how);
        }
        // The expected entry of d is its 1-based place in the expected list.
        EXPECT_EQ(m.EntryOfRow(cs.rowOfD),
                  int(std::find(cs.entries.begin(), cs.entries.end(), d) - cs.entries.begin()) + 1);
    }
}

// The size runs from the start to the end of its 0x400 block. 0x1F00 gives 0x2000 − 0x1F00 =
// 0x100; 0x1C00 fills the whole block with 0x400; 0x7DC0 gives 0x8000 − 0x7DC0 = 0x240.
TEST_F(IcdModel, SizeClickFillsTheOneKBlockOfTheStart) {
    struct Case {
        uint32_t start;
        uint16_t size;
    };
    for (const Case c : {Case{0x1F00, 0x100}, Case{0x1C00, 0x400}, Case{0x7DC0, 0x240}}) {
        TIcdEditModel m;
        ASSERT_TRUE(m.Load("@ICDA 16F87X"));
        m.Working().SetDebugStart(c.start);
        m.SizeToBlockEnd();
        EXPECT_EQ(m.Working().DebugSize(), c.size) << std::hex << c.start;
    }
}

// Lower-case names are stored as upper case, and commas or spaces separate them. The unknown name
// is reported once, in upper case, and the save still succeeds. All unused slots stay 0.
TEST_F(IcdModel, ForcedFusesTypedAsTextStoreKnownNamesAndReportOthers) {
    TIcdEditModel m;
    ASSERT_TRUE(m.Load("@ICDA 16F87X"));
    m.forcedFuses = "nowdt, PUT xyz";
    ui_.ClearHistory();
    ASSERT_TRUE(m.Save(kIcdNow));
    ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
    EXPECT_EQ(ui_.History()[0].text, "XYZ is not a valid fuse");
    const TIcdRecord saved = Stored("@ICDA 16F87X");
    EXPECT_EQ(pc_chipr::FuseName(saved.ForcedFuse(0)), "NOWDT");
    EXPECT_EQ(pc_chipr::FuseName(saved.ForcedFuse(1)), "PUT");
    for (int k = 2; k < TIcdRecord::kForcedFuses; ++k) EXPECT_EQ(saved.ForcedFuse(k), 0) << k;
}

// Saving unchanged keeps the date; a rename moves it, and the style keeps
// "ICD" and its letter even when the user typed a name without them. The
// image bytes whose natural places hold the second-block marks survive.
TEST_F(IcdModel, SaveKeepsThePrefixTheDateOfAnUnchangedRecordAndTheWholeImage) {
    // An unchanged save keeps the old change date. The rename must move the date to kIcdNow.
    TIcdEditModel m;
    ASSERT_TRUE(m.Load("@ICDA 16F87X"));
    const double changed = m.Read().Changed();
    ASSERT_TRUE(m.Save(kIcdNow));
    EXPECT_EQ(Stored("@ICDA 16F87X").Changed(), changed);

    ASSERT_TRUE(m.Load("@ICDA 16F87X"));
    // Each byte gets a distinct value, so any byte overwritten by the second-block marks would
    // read back wrong.
    m.Working().SetImage(639, 0xA5);
    for (size_t i = 1152; i <= 1157; ++i) m.Working().SetImage(i, uint8_t(i));
    m.icdName = "16F87X debug";
    ASSERT_TRUE(m.Save(kIcdNow));
    // The "ICDA " prefix is put back and the name is cut to 14 characters: "ICDA 16F87X de".
    EXPECT_EQ(m.icdName, "ICDA 16F87X de");
    const TIcdRecord saved = Stored("@ICDA 16F87X de");
    EXPECT_EQ(saved.Changed(), kIcdNow);
    EXPECT_EQ(saved.SecondBlock(), 1);
    EXPECT_EQ(saved.ContinuationName(), "@CONT");
    EXPECT_EQ(saved.Image(639), 0xA5);
    for (size_t i = 1152; i <= 1157; ++i) EXPECT_EQ(saved.Image(i), uint8_t(i)) << i;
    TDeviceRecord byStyle;
    // Looking up by style number 1 must find the renamed record.
    ASSERT_TRUE(pc_chipr::FindIcdRecord(1, byStyle));
    EXPECT_EQ(byStyle.Name(), "@ICDA 16F87X de") << "devices of style A still find it";
}

// RamStart reads reserved slot 0, which AddWideStyle set to 2048. Slot 1 is saved as RamEnd.
TEST_F(IcdModel, AWideStyleKeepsRamStartAndEndInTheFirstTwoWords) {
    AddWideStyle();
    TIcdEditModel m;
    ASSERT_TRUE(m.Load("@ICDK 30F2010"));
    EXPECT_EQ(m.Family(), TDeviceFamily::Pic24Bit);
    EXPECT_EQ(m.Chips(), std::vector<std::string>{"DSPIC30F2010"});
    EXPECT_EQ(m.Working().RamStart(), 2048);
    m.Working().SetReservedRam(1, 2400);
    ASSERT_TRUE(m.Save(kIcdNow));
    EXPECT_EQ(Stored("@ICDK 30F2010").RamEnd(), 2400);
}

}  // namespace
