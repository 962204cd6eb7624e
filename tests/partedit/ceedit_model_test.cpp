// The device editors' model: every record of the shipped database saves
// back unchanged through its editor, and the editors' rules on fixture
// databases (fuse names, Data EE units, PIC18 second blocks, the 24-bit
// form's word counts, ports and UART pins, missing records and files that
// cannot be written).
#include "partedit/ceedit_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/pc_chipr.h"
#include "common/pc_int.h"
#include "partedit/pc_chipr_writer.h"
#include "platform/ui.h"
#include "tests/common/dbfixture.h"
#include "tests/support/tempdir.h"

namespace {

using partedit::TDeviceEditModel;
using partedit::TEditorKind;
using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using qeltest::TDbFixture;

constexpr double kNow = 46000.5;  // 9 Dec 2025, 12:00

// Where two database images first differ.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // A size mismatch is reported before any byte is compared, so the loop below only runs on
    // images of equal length. The index is split into 1024-byte blocks: for example, i = 2050
    // reads as block 2 byte 2. "none" is used only inside failure messages.
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return "block " + std::to_string(i / 1024) + " byte " + std::to_string(i % 1024);
    return "none";
}

// Each test gets a fresh temporary directory and a scripted UI that records every message the
// model shows. The tests check that this history is empty, or holds exactly one message whose text
// they search.
class EditModel : public ::testing::Test {
 protected:
    // The fixture is written to path_ before the reader is pointed at it, so every lookup and save
    // in the test works on that file.
    void Use(const TDbFixture& db) {
        db.Save(path_);
        pc_chipr::SetDeviceDb(path_.string());
    }
    std::string Bytes() const { return qeltest::ReadText(path_); }
    // Fails the test if the record is missing, but still returns the default record so the
    // caller's checks can run and report.
    TDeviceRecord Find(const std::string& name) {
        TDeviceRecord rec;
        EXPECT_TRUE(pc_chipr::FindDevice(name, rec)) << name;
        return rec;
    }
    // Yields -1 for a missing caption, and the EXPECT reports it by name. Callers cast the result
    // to size_t, so that failure must be read first.
    int Item(TDeviceEditModel& m, const std::string& caption) {
        int i = m.Grid().Find(caption);
        EXPECT_GE(i, 0) << caption;
        return i;
    }

    platform::ui::TScriptedUi ui_;
    qeltest::TempDir dir_;
    std::filesystem::path path_ = dir_ / "devices.dat";
};

// Loads and saves every record of the shipped file with no edit. The whole file must stay
// byte-identical after each save, and Changed must not take the save time. An unedited save
// therefore has to keep the old date and write every field exactly as read.
TEST_F(EditModel, EveryRecordOfTheShippedDatabaseSavesBackUnchanged) {
    std::filesystem::copy_file(std::string(QEL_TEST_BASE) + "/utils/devices.dat", path_);
    pc_chipr::SetDeviceDb(path_.string());
    const std::string before = Bytes();
    std::vector<std::pair<std::string, TDeviceFamily>> devices;
    // Collects every record's name and family first; the loop below then loads and saves from this
    // list.
    pc_chipr::EnumerateChips(
        [&](TDeviceRecord& r, void*) {
            devices.emplace_back(r.Name(), r.Family());
            return true;
        },
        0x7F, nullptr);
    // A floor of ten records keeps an empty or wrong file from passing trivially.
    ASSERT_GE(devices.size(), 10u);
    TDeviceEditModel device(TEditorKind::Device), dsp(TEditorKind::Dsp);
    // 27 ICD style names ("none" and then ICDA to ICDZ) are given to both editors before any
    // record is loaded.
    std::vector<std::string> styles{"none"};
    for (char c = 'A'; c <= 'Z'; ++c) styles.push_back(std::string("ICD") + c);
    device.SetIcdStyleNames(styles);
    dsp.SetIcdStyleNames(styles);
    for (const auto& [name, family] : devices) {
        // Records of the 24-bit family go to the Dsp editor and all others to the Device editor.
        // Each editor is reused from one record to the next.
        TDeviceEditModel& m = family == TDeviceFamily::Pic24Bit ? dsp : device;
        ASSERT_TRUE(m.Load(name)) << ui_.HistoryText();
        ASSERT_TRUE(m.Save(kNow)) << name << ": " << ui_.HistoryText();
        // The image is compared after every save, so the first record that changes the file is the
        // one named in the failure.
        EXPECT_TRUE(Bytes() == before)
            << name << " changed at " << FirstDifference(Bytes(), before);
        EXPECT_NE(m.Read().Changed(), kNow) << name << ": Changed moved";
    }
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

// The fuse-name table holds four names, and fuses 1 to 3 point at the first three of them. LVP is
// in the table but is used by no fuse. A second record follows PIC16F84 so the tests can check
// that a save leaves later records alone.
TDbFixture FuseFixture() {
    TDbFixture db({"NOWDT", "WDT", "PUT", "LVP"});
    TDeviceRecord r = TDbFixture::Device("PIC16F84", TDeviceFamily::Pic14Bit);
    r.SetFuse(1, 0x0004, 0x0000, 1);  // NOWDT
    r.SetFuse(2, 0x0004, 0x0004, 2);  // WDT
    r.SetFuse(3, 0x0008, 0x0000, 3);  // PUT
    r.SetFuseConfigWord2(2, true);
    // The stored RAM map is 0 for 0x0C to 0x4F and 0xFF everywhere else among its 512 bytes.
    for (int a = 0; a < 512; ++a) r.SetRamMap(size_t(a), a >= 0x0C && a < 0x50 ? 0 : 0xFF);
    // An old Changed value lets the tests see whether a save moves it.
    r.SetChanged(40000.25);
    r.SetDataEeBytes(64);
    r.SetPinout('A');
    db.Add(r);
    db.Add(TDbFixture::Device("PIC16F877", TDeviceFamily::Pic14Bit));
    return db;
}

TEST_F(EditModel, AMaskEditSavesWithANewChangedDateAndAnUnchangedRecordKeepsIt) {
    Use(FuseFixture());
    const std::string before = Bytes();
    TDeviceEditModel m(TEditorKind::Device);
    ASSERT_TRUE(m.Load("PIC16F84"));
    // A 14-bit part shows 50 fuse rows. The PIC18 and 24-bit tests below expect 130.
    EXPECT_EQ(m.FuseRows(), 50);
    EXPECT_EQ(m.Fuse(1).name, "NOWDT");
    EXPECT_EQ(m.Fuse(2).cw, 2);
    EXPECT_EQ(m.Fuse(1).cw, 1);
    // The view inverts the stored map: the stored 0 at 0x0C shows as 0xFF, and the stored 0xFF at
    // 0x50 shows as 0.
    EXPECT_EQ(m.RamByte(0x0C), 0xFF) << "the map shows usable RAM as set bytes";
    EXPECT_EQ(m.RamByte(0x50), 0x00);
    EXPECT_EQ(m.ChangedText(), "06-Jul-09 06:00");
    // Saving with no edit must leave the file as it was, including the old Changed value.
    ASSERT_TRUE(m.Save(kNow));
    EXPECT_TRUE(Bytes() == before)
        << "an unchanged record changed at " << FirstDifference(Bytes(), before);

    // Widening fuse 2's mask from 0x0004 to 0x000C is an edit. The save then stamps Changed with
    // kNow, read back through a second model.
    m.SetFuseMask(2, 0x000C);
    ASSERT_TRUE(m.Save(kNow));
    TDeviceEditModel again(TEditorKind::Device);
    ASSERT_TRUE(again.Load("PIC16F84"));
    EXPECT_EQ(again.FuseMask(2), 0x000C);
    EXPECT_EQ(again.Read().Changed(), kNow);
    EXPECT_EQ(again.ChangedText(), "09-Dec-25 12:00");
    // The stored map is still 0 at 0x0C, so the inversion lives only in the view.
    EXPECT_EQ(Find("PIC16F84").RamMap(0x0C), 0) << "the map is stored as it was";
    EXPECT_EQ(Find("PIC16F877").Name(), "PIC16F877");
}

TEST_F(EditModel, FuseRowsWithoutAMaskKeepOnlyTheDebugName) {
    Use(FuseFixture());
    TDeviceEditModel m(TEditorKind::Device);
    ASSERT_TRUE(m.Load("PIC16F84"));
    // Row 4 gets a name but no mask. It is the row whose name survives regardless.
    m.Fuse(4).name = "debug";
    m.Fuse(5).name = "brownout";  // no mask: not stored
    m.SetFuseMask(6, 0x0040);
    m.Fuse(6).name = "lvp";
    // Clearing PUT's mask must drop its name on saving.
    m.SetFuseMask(3, 0);
    ASSERT_TRUE(m.Save(kNow));
    ASSERT_TRUE(m.Load("PIC16F84"));
    // Names are stored in upper case.
    EXPECT_EQ(m.Fuse(4).name, "DEBUG");
    EXPECT_EQ(m.Fuse(5).name, "");
    EXPECT_EQ(m.Fuse(6).name, "LVP");
    EXPECT_EQ(m.Fuse(3).name, "") << "PUT lost its mask and with it its name";
    // A new name is appended to the fuse-name table after its four entries. DEBUG takes index 5.
    // LVP was already at index 4, so the table gains nothing for row 6 and index 6 stays empty.
    EXPECT_EQ(pc_chipr::FuseName(5), "DEBUG") << "DEBUG joined the table, BROWNOUT did not";
    EXPECT_EQ(pc_chipr::FuseName(6), "");
}

TEST_F(EditModel, GridItemsStoreTheirFields) {
    TDbFixture db({"NOWDT"});
    TDeviceRecord r = TDbFixture::Device("PIC16F877", TDeviceFamily::Pic14Bit);
    r.SetPinout(0);
    db.Add(r);
    Use(db);
    struct Case {
        const char* caption;
        int64_t value;
        std::function<bool(const TDeviceRecord&)> stored;
    };
    // Every case edits one grid item and checks the stored fields. 70000 words is 65536 + 4464, so
    // the value splits into ProgramWordsHigh 1 and ProgramWords 4464. A TRIS value of 0 is stored
    // as NoTris 1. Picking receive pin 24 also sets Uart1 to 1.
    const std::vector<Case> cases = {
        {"Data EE (bytes)", 256,
         [](const TDeviceRecord& s) { return s.DataEe() == 16 && s.DataEeHigh() == 0; }},
        {"Data EE (bytes)", 8192,
         [](const TDeviceRecord& s) { return s.DataEe() == 0 && s.DataEeHigh() == 2; }},
        {"Program (words)", 70000,
         [](const TDeviceRecord& s) {
             return s.ProgramWords() == 4464 && s.ProgramWordsHigh() == 1;
         }},
        {"TRIS", 0, [](const TDeviceRecord& s) { return s.NoTris() == 1; }},
        {"Rcv #1", 24, [](const TDeviceRecord& s) { return s.Rcv1() == 24 && s.Uart1() == 1; }},
        {"ICD", 1, [](const TDeviceRecord& s) { return s.IcdRecordNo() == 1; }},
    };
    // Every case loads a fresh model, but they all save into the same file. Values from earlier
    // cases therefore stay in the record for the checks after the loop.
    for (const Case& c : cases) {
        TDeviceEditModel m(TEditorKind::Device);
        // Two ICD style names let the ICD item accept the value 1.
        m.SetIcdStyleNames({"none", "ICDA 14-bit"});
        ASSERT_TRUE(m.Load("PIC16F877"));
        m.Grid().SetValue(size_t(Item(m, c.caption)), c.value);
        ASSERT_TRUE(m.Save(kNow)) << ui_.HistoryText();
        EXPECT_TRUE(c.stored(Find("PIC16F877"))) << c.caption << " " << c.value;
    }
    TDeviceEditModel m(TEditorKind::Device);
    ASSERT_TRUE(m.Load("PIC16F877"));
    // A stored pinout of 0 shows as "?". The Data EE value saved in the second case is rebuilt
    // from DataEe 0 and DataEeHigh 2 and shows as 8192.
    EXPECT_EQ(m.Grid().Display(size_t(Item(m, "Pinout"))), "?");
    EXPECT_EQ(m.Grid().Display(size_t(Item(m, "Data EE (bytes)"))), "8192");
    m.Grid().SetText(size_t(Item(m, "Pinout")), "");
    // ".pdf" is dropped, and the 32 characters before it are stored.
    m.Grid().SetText(size_t(Item(m, "Data Sheet PDF")), "abcdefghijklmnopqrstuvwxyz012345.pdf");
    ASSERT_TRUE(m.Save(kNow));
    EXPECT_EQ(Find("PIC16F877").Pinout(), '?');
    EXPECT_EQ(Find("PIC16F877").DataSheet(), "abcdefghijklmnopqrstuvwxyz012345")
        << "all 32 stored characters of a data sheet name survive";
    EXPECT_TRUE(ui_.History().empty()) << ui_.HistoryText();
}

// Bank 0 is stored as 0 and banks 1 to 15 as 255. The view shows stored 0 as a checked bank. Fuse
// 60 has a name, a mask and config word 3.
TEST_F(EditModel, APic18NameInRow81MakesTwoBlocksAndMovesLaterRecords) {
    TDbFixture db({"NOWDT"});
    TDeviceRecord r = TDbFixture::Device("PIC18F452", TDeviceFamily::Pic18);
    r.SetRamBanks(0, 0);
    for (int b = 1; b < 16; ++b) r.SetRamBanks(size_t(b), 255);
    r.SetFuse(60, 0x0100, 0x0100, 1);
    r.SetFuseConfigWord(60, 3);
    db.Add(r);
    db.Add(TDbFixture::Device("PIC16F877", TDeviceFamily::Pic14Bit));
    Use(db);
    // The later record and its position are taken before the edit. They are compared again after
    // the save through the same Find and LastPosition pair.
    const TDeviceRecord later = Find("PIC16F877");
    const uint32_t laterAt = pc_chipr::LastPosition();

    TDeviceEditModel m(TEditorKind::Device);
    ASSERT_TRUE(m.Load("PIC18F452"));
    EXPECT_EQ(m.FuseRows(), 130);
    EXPECT_EQ(m.Fuse(60).name, "NOWDT");
    EXPECT_EQ(m.Fuse(60).cw, 3);
    EXPECT_TRUE(m.ShowsBanks());
    EXPECT_TRUE(m.Bank(0));
    EXPECT_FALSE(m.Bank(1));
    // Naming row 81 and giving it a mask makes the save write a second block. The record after it
    // must then move by exactly one block and otherwise stay equal.
    m.Fuse(81).name = "xinst";
    m.SetFuseMask(81, 0x40);
    m.Fuse(81).cw = 5;
    // A checked bank is stored as 0, and the untouched bank 2 keeps 255.
    m.SetBank(1, true);
    ASSERT_TRUE(m.Save(kNow)) << ui_.HistoryText();

    TDeviceRecord saved = Find("PIC18F452");
    EXPECT_NE(saved.SecondBlock(), 0);
    EXPECT_EQ(pc_chipr::FuseName(saved.RawFuseNameIndex(81)), "XINST");
    EXPECT_EQ(saved.RawFuseConfigWord(81), 5);
    EXPECT_EQ(saved.RamBanks(1), 0);
    EXPECT_EQ(saved.RamBanks(2), 255);
    EXPECT_EQ(Find("PIC16F877"), later);
    EXPECT_EQ(pc_chipr::LastPosition(), laterAt + 1);
    ASSERT_TRUE(m.Load("PIC18F452"));
    EXPECT_EQ(m.Fuse(81).name, "XINST");
}

TEST_F(EditModel, TheTwentyFourBitFormShowsAddressUnitsSixteenBitPortsAndUartPins) {
    TDbFixture db({"NOWDT"});
    TDeviceRecord r = TDbFixture::Device("DSPIC30F2010", TDeviceFamily::Pic24Bit);
    // A stored program size of 70000 words is shown as 140000. On saving it goes back to 70000
    // words: ProgramWordsHigh 1 and ProgramWords 4464.
    r.SetProgramSize(70000);
    // Alternate transmit pin 5 on a disabled UART shows as "na" and is saved as 0.
    r.SetAltXmit1(5);
    r.SetUart1(0);
    r.SetFuse(100, 0, 0, 0);
    db.Add(r);
    Use(db);

    TDeviceEditModel m(TEditorKind::Dsp);
    ASSERT_TRUE(m.Load("DSPIC30F2010"));
    EXPECT_EQ(m.FuseRows(), 130);
    EXPECT_FALSE(m.ShowsRamMap());
    EXPECT_EQ(m.PortBits(), 16);
    EXPECT_EQ(m.Grid().Display(size_t(Item(m, "Program (words)"))), "140000");
    EXPECT_EQ(m.Grid().Display(size_t(Item(m, "Alt Xmit #1"))), "na");
    // The 24-bit form has no "Needs -ICD chip" item.
    EXPECT_EQ(m.Grid().Find("Needs -ICD chip"), -1);
    EXPECT_EQ(m.InterruptName(0).empty(), false) << "the 24-bit interrupt names";
    ASSERT_TRUE(m.Save(kNow));
    EXPECT_EQ(Find("DSPIC30F2010").ProgramWords(), 4464);
    EXPECT_EQ(Find("DSPIC30F2010").ProgramWordsHigh(), 1);
    EXPECT_EQ(Find("DSPIC30F2010").AltXmit1(), 0) << "an unset UART shows and stores no pin";

    // A 16-bit port value is split into bytes. For 0x1234, the low byte 0x34 goes into
    // PortMask('A') and the high byte 0x12 into PortHigh(0). The model's port 9 is stored under
    // letter K with its high byte at PortHigh index 10.
    m.SetPort(0, 0x1234);
    m.SetPort(9, 0x8001);
    ASSERT_TRUE(m.Save(kNow));
    TDeviceRecord s = Find("DSPIC30F2010");
    EXPECT_EQ(s.PortMask('A'), 0x34);
    EXPECT_EQ(s.PortHigh(0), 0x12);
    EXPECT_EQ(s.PortMask('K'), 0x01);
    EXPECT_EQ(s.PortHigh(10), 0x80);
    EXPECT_EQ(s.Family(), TDeviceFamily::Pic24Bit);
}

// Each editor remembers where it read its own record. This holds even after another editor loads
// and searches, or after its own failed load.
TEST_F(EditModel, EachEditorWritesAtTheRecordItReadAndAMissingNameOpensNothing) {
    Use(FuseFixture());
    TDeviceEditModel first(TEditorKind::Device), second(TEditorKind::Device);
    ASSERT_TRUE(first.Load("PIC16F84"));
    ASSERT_TRUE(second.Load("PIC16F877"));
    const std::string before = Bytes();
    // A failed load keeps the record already open, shows one message naming the missing device and
    // writes nothing.
    EXPECT_FALSE(first.Load("PIC99X")) << "no such record";
    EXPECT_EQ(first.Name(), "PIC16F84");
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_NE(ui_.History()[0].text.find("PIC99X"), std::string::npos);
    EXPECT_TRUE(Bytes() == before);

    first.Grid().SetValue(size_t(Item(first, "Stack")), 8);
    ASSERT_TRUE(first.Save(kNow));
    EXPECT_EQ(Find("PIC16F84").Stack(), 8) << "written where it was read, not at the last search";
    EXPECT_EQ(Find("PIC16F877").Stack(), 0);
}

// With the file made read-only, Save returns false and shows one message naming the file. The
// bytes on disk stay as they were, and the edit remains in the model. Once write permission is
// restored, the same model saves it.
TEST_F(EditModel, ASaveThatCannotBeWrittenSaysSoAndLeavesTheFile) {
    Use(FuseFixture());
    const std::string before = Bytes();
    TDeviceEditModel m(TEditorKind::Device);
    ASSERT_TRUE(m.Load("PIC16F84"));
    m.Grid().SetValue(size_t(Item(m, "Stack")), 8);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
    EXPECT_FALSE(m.Save(kNow));
    ASSERT_EQ(ui_.History().size(), 1u);
    EXPECT_NE(ui_.History()[0].text.find("devices.dat"), std::string::npos) << ui_.HistoryText();
    EXPECT_TRUE(Bytes() == before) << FirstDifference(Bytes(), before);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    EXPECT_TRUE(m.Save(kNow)) << "the edit is still there to save";
    EXPECT_EQ(Find("PIC16F84").Stack(), 8);
}

// The Pic17 and Avr families check the third radio, captioned Ulvan or AVR. A memory part checks
// none and is saved as Pic12Bit. A 14-bit part switched to SX is saved as Sx.
TEST_F(EditModel, TheOpcodeRadiosDecideTheFamilyAndTheListsTheirBits) {
    TDbFixture db({"NOWDT"});
    db.Add(TDbFixture::Device("ULVAN1", TDeviceFamily::Pic17));
    db.Add(TDbFixture::Device("AVR1", TDeviceFamily::Avr));
    db.Add(TDbFixture::Device("MEM1", TDeviceFamily::Memory));
    db.Add(TDbFixture::Device("PIC16F84", TDeviceFamily::Pic14Bit));
    Use(db);
    struct Case {
        const char* name;
        int shown;  // radio checked on loading
        const char* third;
        int chosen;  // radio checked before saving, opNone: as loaded
        TDeviceFamily saved;
    };
    // The third caption stays "AVR" for MEM1 and PIC16F84, because the reused model keeps the last
    // caption it set.
    const Case cases[] = {
        {"ULVAN1", partedit::opThird, "Ulvan", partedit::opNone, TDeviceFamily::Pic17},
        {"AVR1", partedit::opThird, "AVR", partedit::opNone, TDeviceFamily::Avr},
        {"MEM1", partedit::opNone, "AVR", partedit::opNone, TDeviceFamily::Pic12Bit},
        {"PIC16F84", partedit::op14Bit, "AVR", partedit::opSx, TDeviceFamily::Sx},
    };
    // One model for all, as the form is reused: the third radio keeps the
    // caption it was given last.
    TDeviceEditModel m(TEditorKind::Device);
    for (const Case& c : cases) {
        ASSERT_TRUE(m.Load(c.name));
        EXPECT_EQ(m.Opcode(), c.shown) << c.name;
        EXPECT_EQ(m.ThirdCaption(), c.third) << c.name;
        if (c.chosen != partedit::opNone) m.SetOpcode(c.chosen);
        ASSERT_TRUE(m.Save(kNow));
        EXPECT_EQ(Find(c.name).Family(), c.saved) << c.name;
    }
    // The radio stays at SX, as the last case chose it.
    EXPECT_EQ(m.Opcode(), partedit::opSx);

    // PIC16F84 is now an SX part, so the model's entry 0 must match the name at index 1 of the SX
    // interrupt table.
    ASSERT_TRUE(m.Load("PIC16F84"));
    const std::string first = m.InterruptName(0);
    pc_int::SelectInterruptFamily('S');
    EXPECT_EQ(first, pc_int::InterruptName(1)) << "the SX names for an SX part";
    // Interrupt entry n is stored as bit n+1, so entry 62 becomes bit 63. Errata entry 31 is
    // stored as bit 31 directly.
    m.SetInterrupt(0, true);
    m.SetInterrupt(62, true);
    m.SetErratum(31, true);
    m.SetObsolete(true);
    ASSERT_TRUE(m.Save(kNow));
    const TDeviceRecord s = Find("PIC16F84");
    EXPECT_EQ(s.Interrupts(), (uint64_t(1) << 1) | (uint64_t(1) << 63)) << "entry n is bit n+1";
    EXPECT_EQ(s.Errata(), 1u << 31);
    EXPECT_EQ(s.Obsolete(), 1);
}

// The IDE starts a partedit for each of its device windows, so two editors
// can hold records of one file. Each save lands on the record its form
// read, wherever the other's saves have moved it, or is refused with the
// device's name when the other changed or removed that record; no save
// ever writes over another record.
TEST_F(EditModel, TwoEditorsOnOneFileNeverWriteOneRecordOverAnother) {
    using TRecords = std::vector<std::pair<std::string, int>>;  // name and Stack, in file order
    struct Case {
        const char* what;
        std::function<void()> meanwhile;  // the other editor's doing
        const char* refusal;              // nullptr: the save works
        TRecords after;
    };
    // An ASSERT inside this lambda returns only from the lambda, so the case carries on to its own
    // checks.
    auto otherEdits = [this](const char* name, const std::function<void(TDeviceEditModel&)>& edit) {
        TDeviceEditModel other(TEditorKind::Device);
        ASSERT_TRUE(other.Load(name));
        edit(other);
        ASSERT_TRUE(other.Save(kNow)) << ui_.HistoryText();
    };
    const Case cases[] = {
        {"the other grows an earlier record to two blocks",
         [&] {
             otherEdits("PIC18F452", [](TDeviceEditModel& o) {
                 o.Fuse(81).name = "XINST";
                 o.SetFuseMask(81, 0x40);
             });
         },
         nullptr,
         {{"PIC18F452", 1}, {"PIC18F4520", 2}, {"PIC18F4550", 31}, {"PIC18F4620", 4}}},
        {"the other saves a later record",
         [&] {
             otherEdits("PIC18F4620", [this](TDeviceEditModel& o) {
                 o.Grid().SetValue(size_t(Item(o, "Stack")), 40);
             });
         },
         nullptr,
         {{"PIC18F452", 1}, {"PIC18F4520", 2}, {"PIC18F4550", 31}, {"PIC18F4620", 40}}},
        {"the other saves the same device first",
         [&] {
             otherEdits("PIC18F4550", [this](TDeviceEditModel& o) {
                 o.Grid().SetValue(size_t(Item(o, "Stack")), 20);
             });
         },
         "PIC18F4550 has been changed in",
         {{"PIC18F452", 1}, {"PIC18F4520", 2}, {"PIC18F4550", 20}, {"PIC18F4620", 4}}},
        {"the other deletes the device",
         [&] {
             TDeviceRecord rec = Find("PIC18F4550");
             TDeviceRecord unused = rec;
             unused.SetName("@UNUSED");
             pc_chipr::ReplaceDevice(rec, unused);
         },
         "PIC18F4550 is no longer in",
         {{"PIC18F452", 1}, {"PIC18F4520", 2}, {"@UNUSED", 3}, {"PIC18F4620", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new file whose records hold Stack 1 to 4 in file order. Stack
        // alone then identifies each record in the walk below.
        TDbFixture db({"NOWDT"});
        int stack = 0;
        for (const char* name : {"PIC18F452", "PIC18F4520", "PIC18F4550", "PIC18F4620"}) {
            TDeviceRecord r = TDbFixture::Device(name, TDeviceFamily::Pic18);
            r.SetStack(uint8_t(++stack));
            db.Add(r);
        }
        Use(db);
        // ui_ is shared across the loop, so messages from the previous case are cleared first.
        ui_.ClearHistory();
        TDeviceEditModel mine(TEditorKind::Device);
        ASSERT_TRUE(mine.Load("PIC18F4550"));
        mine.Grid().SetValue(size_t(Item(mine, "Stack")), 31);
        c.meanwhile();
        // Bytes are taken after the other editor's doing, so a refused save is compared against
        // the file as the other left it.
        const std::string before = Bytes();
        EXPECT_EQ(mine.Save(kNow), c.refusal == nullptr) << ui_.HistoryText();
        // Every record of the file, as a reader walks it.
        TRecords records;
        // Walks the file directly from the first record block. Entries named @CONT are left out,
        // so the grown PIC18F452 in the first case still appears once.
        pc_chipr::TDeviceDbFile file(path_.string());
        file.Seek(pc_chipr::FirstRecordBlock(file));
        while (!file.AtEnd()) {
            TDeviceRecord rec;
            pc_chipr::ReadDeviceRecord(file, rec);
            if (rec.Name() != "@CONT") records.emplace_back(rec.Name(), rec.Stack());
        }
        EXPECT_EQ(records, c.after);
        // After a successful save, a second edit from the same editor must land on the same
        // record.
        if (c.refusal == nullptr) {
            // The next save finds the record as this one left it.
            mine.Grid().SetValue(size_t(Item(mine, "Stack")), 32);
            EXPECT_TRUE(mine.Save(kNow)) << ui_.HistoryText();
            EXPECT_EQ(Find("PIC18F4550").Stack(), 32);
            continue;
        }
        EXPECT_TRUE(Bytes() == before) << "a refused save writes nothing";
        ASSERT_EQ(ui_.History().size(), 1u) << ui_.HistoryText();
        EXPECT_NE(ui_.History()[0].text.find(c.refusal), std::string::npos) << ui_.HistoryText();
        // A refused save leaves the edit in the grid for another attempt.
        EXPECT_EQ(mine.Grid().Display(size_t(Item(mine, "Stack"))), "31") << "the edit is kept";
    }
}

}  // namespace
