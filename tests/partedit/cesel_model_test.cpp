// The device selection tool's rules on fixture databases made by the tests'
// own writer: which devices the defaults list, revisions and obsolete parts,
// each filter, the features text, and what a row opens; then one row of
// the built devices.dat.
#include "partedit/cesel_model.h"

#include <gtest/gtest.h>

#include "common/pc_chipr.h"
#include "tests/common/dbfixture.h"
#include "tests/support/tempdir.h"

namespace {

using partedit::TSelectionModel;
using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;
using qeltest::TDbFixture;

// Every part made here has six pins on port A, since 0x3F sets six bits, and a program size of
// 1024; a test changes these where a filter needs other values.
TDeviceRecord Part(const std::string& name, TDeviceFamily family = TDeviceFamily::Pic14Bit) {
    TDeviceRecord rec = TDbFixture::Device(name, family);
    rec.SetPortMask('A', 0x3F);
    rec.SetProgramSize(1024);
    return rec;
}

class Selection : public ::testing::Test {
 protected:
    // The rebuilds below read the database named through SetDeviceDb, so Use must come before
    // them.
    void Use(TDbFixture& db) {
        db.Save(path_);
        pc_chipr::SetDeviceDb(path_.string());
    }
    // The names of the rows, "|"-joined, after a rebuild.
    std::string Names() {
        model_.Rebuild();
        std::string names;
        // Rows count from 1, as row 0 holds the headings.
        for (int r = 1; r <= model_.Count(); ++r)
            names += (r > 1 ? "|" : "") + model_.CellText(r, 0);
        return names;
    }

    qeltest::TempDir dir_;
    // Declared after dir_, which it is built from.
    std::filesystem::path path_ = dir_ / "devices.dat";
    TSelectionModel model_;
};

TEST_F(Selection, DefaultsListTheEightBitFamiliesOncePerNameWithoutObsoleteParts) {
    TDbFixture db({"NOWDT", "WDT"});
    TDeviceRecord obsolete = Part("PIC16C55");
    obsolete.SetObsolete(1);
    TDeviceRecord twoBlocks = Part("PIC18F8722", TDeviceFamily::Pic18);
    twoBlocks.SetSecondBlock(1);
    twoBlocks.MarkContinuation();
    TDeviceRecord style = TDbFixture::Device("@ICDA 16F87X", TDeviceFamily::Pic12Bit);
    TDeviceRecord deleted = Part("@UNUSED");
    for (const TDeviceRecord& r :
         {Part("PIC10F200", TDeviceFamily::Pic12Bit), style, Part("PIC16F84"), Part("PIC16F84A"),
          obsolete, deleted, twoBlocks, Part("PIC17C44", TDeviceFamily::Pic17),
          Part("SX28AC", TDeviceFamily::Sx), Part("AT90S", TDeviceFamily::Avr),
          Part("PIC24FJ64GA002", TDeviceFamily::Pic24Bit), Part("24LC256", TDeviceFamily::Memory),
          Part("PIC16F628A")})
        db.Add(r);
    Use(db);
    // By default only PIC10F200, PIC16F84, PIC18F8722 and PIC16F628A pass: the "@" records, the
    // obsolete PIC16C55 and the PIC17, SX, AVR, 24-bit and memory parts are left out, PIC16F84A is
    // dropped as a revision of PIC16F84, and PIC16F628A, with no PIC16F628 in the file, is shown
    // without its last letter.
    EXPECT_EQ(Names(), "PIC10F200|PIC16F84|PIC18F8722|PIC16F628");
    EXPECT_EQ(model_.SelectedText(), "4 Selected");
    // Row 4 shows PIC16F628 yet opens PIC16F628A; rows outside 1 to Count give an empty name.
    EXPECT_EQ(model_.RecordOfRow(4), "PIC16F628A") << "a shortened row opens its own record";
    EXPECT_EQ(model_.RecordOfRow(0), "");
    EXPECT_EQ(model_.RecordOfRow(5), "");
    EXPECT_EQ(model_.CellText(0, 0), "") << "row 0 is the headings'";

    // Filters() hands back a reference to the model's filters, so these changes take effect at the
    // next Rebuild, which Names does.
    auto& f = model_.Filters();
    f.skipRevisions = false;
    f.skipObsolete = false;
    f.nimbo = true;
    f.klym = true;
    // With revisions and obsolete parts kept, the full names and PIC16C55 appear, and nimbo and
    // klym add SX28AC and PIC24FJ64GA002; PIC17C44, AT90S and 24LC256 stay out even now.
    EXPECT_EQ(Names(),
              "PIC10F200|PIC16F84|PIC16F84A|PIC16C55|PIC18F8722|SX28AC|PIC24FJ64GA002|PIC16F628A");
    f.skipRevisions = true;
    EXPECT_EQ(Names(), "PIC10F200|PIC16F84|PIC16C55|PIC18F8722|SX28AC|PIC24FJ64GA002|PIC16F628")
        << "Nimbo names keep their last letter";
    // With all five family flags off no part is listed and the count reads zero.
    f.brisa = f.calvo = f.ferix = f.klym = f.nimbo = false;
    EXPECT_EQ(Names(), "");
    EXPECT_EQ(model_.SelectedText(), "0 Selected");
}

TEST_F(Selection, RevisionsAreSkippedWhicheverComesFirst) {
    TDbFixture db({});
    db.Add(Part("PIC16F84A"));
    db.Add(Part("PIC16F84"));
    Use(db);
    // The single row takes the revisionless name although PIC16F84A comes first in the file, and
    // it opens PIC16F84A.
    EXPECT_EQ(Names(), "PIC16F84");
    EXPECT_EQ(model_.RecordOfRow(1), "PIC16F84A");
}

TEST_F(Selection, EachFilterNeedsItsPropertyAndMinimumsCompareWithRamAndRom) {
    TDeviceRecord bare = Part("BARE0");
    bare.SetPortMask('A', 0);
    // A RAM map of all 0xFF gives BARE0 no RAM; FULL1 below has 0 in its first 300 entries and so
    // shows 300 bytes.
    for (size_t a = 0; a < 512; ++a) bare.SetRamMap(a, 0xFF);
    TDeviceRecord full = Part("FULL1");
    full.SetPortMask('A', 0x7F);  // 7 pins
    full.SetUart1(1);
    full.SetDataEeBytes(4096);
    full.SetAdcChannels(8);
    full.SetHasSpi(1);
    full.SetIcdRecordNo(1);
    full.SetUsbBus(1);
    full.SetProgramSize(0x18000);
    for (size_t a = 0; a < 512; ++a) full.SetRamMap(a, a < 300 ? 0 : 0xFF);
    TDeviceRecord big = TDbFixture::Device("BIGF18", TDeviceFamily::Pic18);
    // Ten ports with four pins each, from 0x0F, make the 40 pins the 35-and-up case needs.
    for (char p : std::string("ABCDEFGHJK")) big.SetPortMask(p, 0x0F);  // 40 pins
    // Three banks at 0 and the rest at 255 give BIGF18 768 bytes of RAM, three banks of 256.
    for (size_t b = 0; b < 16; ++b) big.SetRamBanks(b, b < 3 ? 0 : 255);
    TDbFixture db({});
    for (const auto& r : {bare, full, big}) db.Add(r);
    Use(db);

    struct Case {
        const char* what;
        void (*set)(partedit::TSelectionFilters&);
        const char* rows;
    };
    const Case cases[] = {
        {"defaults", [](auto&) {}, "BARE0|FULL1|BIGF18"},
        {"1-7 never lists a part without pins", [](auto& f) { f.ioPins = partedit::io1To7; },
         "FULL1"},
        {"8-14", [](auto& f) { f.ioPins = partedit::io8To14; }, ""},
        {"35 and up", [](auto& f) { f.ioPins = partedit::io35Up; }, "BIGF18"},
        {"UART", [](auto& f) { f.uart = true; }, "FULL1"},
        {"EEPROM", [](auto& f) { f.eeprom = true; }, "FULL1"},
        {"A/D", [](auto& f) { f.adc = true; }, "FULL1"},
        {"H/W SPI", [](auto& f) { f.spi = true; }, "FULL1"},
        {"Flash: an F in the name", [](auto& f) { f.flash = true; }, "FULL1|BIGF18"},
        {"ICD Debug", [](auto& f) { f.icdDebug = true; }, "FULL1"},
        {"USB", [](auto& f) { f.usb = true; }, "FULL1"},
        {"RAM 300 bytes of the map", [](auto& f) { f.minRam = 300; }, "FULL1|BIGF18"},
        {"RAM 768: three PIC18 banks", [](auto& f) { f.minRam = 768; }, "BIGF18"},
        {"RAM above every part", [](auto& f) { f.minRam = 100000; }, ""},
        {"ROM with its high byte", [](auto& f) { f.minRom = 0x18000; }, "FULL1"},
    };
    for (const Case& c : cases) {
        // Resetting to the default filters first keeps each case to its own single change.
        model_.Filters() = {};
        c.set(model_.Filters());
        EXPECT_EQ(Names(), c.rows) << c.what;
    }
    model_.Filters() = {};
    model_.Rebuild();
    EXPECT_EQ(model_.CellText(2, 2), "7");
    // 0x18000 is 98304: the ROM column shows the whole size.
    EXPECT_EQ(model_.CellText(2, 3), "98304");
    EXPECT_EQ(model_.CellText(2, 4), "300");
    EXPECT_EQ(model_.CellText(3, 1), "Ferix");
    EXPECT_EQ(model_.CellText(3, 2), "40");
    EXPECT_EQ(model_.CellText(3, 4), "768");
}

TEST(SelectionFeatures, TheTextNamesEachPeripheralInItsOrder) {
    TDeviceRecord rec = TDbFixture::Device("X", TDeviceFamily::Pic18);
    // A bare PIC18 record still counts one timer; each of Timer1, Timer2 and Timer3 set adds one,
    // which makes TIMERS(4) below.
    EXPECT_EQ(partedit::FeaturesText(rec), "TIMERS(1)   ");
    rec.SetUart1(1);
    rec.SetUart9Bit(1);
    rec.SetUart2(1);
    rec.SetAdcChannels(13);
    rec.SetDataEeBytes(4096);
    rec.SetHasSpi(1);
    rec.SetUsbBus(1);
    rec.SetI2cMaster(1);
    rec.SetI2cSlave(1);
    rec.SetComparator(2);
    rec.SetVoltageRef(1);
    rec.SetParSlavePort(1);
    rec.SetTimer1(1);
    rec.SetTimer2(1);
    rec.SetTimer3(1);
    rec.SetCanBus(1);
    rec.SetCcpUnits(2);
    rec.SetDirectLcd(1);
    rec.SetPowerPwm(1);
    rec.SetFlashAccess(1);
    // UART9(2) comes from the 9-bit flag with the second UART; the gaps after the entries are not
    // all the same width and are checked exactly.
    EXPECT_EQ(partedit::FeaturesText(rec),
              "UART9(2)   ADC(13)   EEPROM(4096)   SPI   USB   I2C-M   COMP   VREF   PSP  "
              "TIMERS(4)   CAN   CCP(2)  LCD   MOTOR   PRGMEM   ");
    rec.SetI2cMaster(0);
    rec.SetUart9Bit(0);
    rec.SetUart2(0);
    // Without the 9-bit flag and the second UART the entry is plain UART, and with only the slave
    // flag left the I2C entry loses its -M.
    EXPECT_EQ(partedit::FeaturesText(rec).substr(0, 7), "UART   ");
    EXPECT_NE(partedit::FeaturesText(rec).find("I2C   "), std::string::npos);

    TDeviceRecord sx = TDbFixture::Device("SX28AC", TDeviceFamily::Sx);
    // An SX record lists COMP and MIWU with nothing set; Timer1 adds a timer and the CCP and PWM
    // entries.
    EXPECT_EQ(partedit::FeaturesText(sx), "TIMERS(1)   COMP    MIWU    ");
    sx.SetTimer1(1);
    EXPECT_EQ(partedit::FeaturesText(sx), "TIMERS(2)   COMP    MIWU    CCP    PWM   ");
}

TEST_F(Selection, EveryPassingDeviceGetsItsRowAndAMissingOrDamagedFileListsNothing) {
    TDbFixture db({});
    for (int i = 0; i < 300; ++i) db.Add(Part("PIC16F" + std::to_string(1000 + i)));
    Use(db);
    model_.Rebuild();
    EXPECT_EQ(model_.Count(), 300);
    // The 300th row is PIC16F1299, 1000 plus 299: every passing device gets a row.
    EXPECT_EQ(model_.CellText(300, 0), "PIC16F1299");

    // Appending 100 zero bytes leaves the file part of a block longer; the rebuild then lists none
    // of the 300 devices rather than some of them.
    db.AddRaw(std::vector<uint8_t>(100, 0));
    db.Save(path_);
    model_.Rebuild();
    EXPECT_EQ(model_.Count(), 0);
    pc_chipr::SetDeviceDb((dir_ / "missing.dat").string());
    model_.Rebuild();
    EXPECT_EQ(model_.SelectedText(), "0 Selected");
}

TEST(SelectionBuiltDatabase, ThePic16F877AShowsAsItsRevisionlessNameWithItsFeatures) {
    pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
    TSelectionModel model;
    model.Rebuild();
    int row = 0;
    for (int r = 1; r <= model.Count(); ++r) {
        // No DSPIC part appears under the default filters.
        EXPECT_EQ(model.CellText(r, 0).find("DSPIC"), std::string::npos);
        if (model.RecordOfRow(r) == "PIC16F877A") row = r;
    }
    ASSERT_GT(row, 0);
    // The row is found by the record it opens, then checked to show the shortened name, the Calvo
    // family, 33 pins and 8192 of program memory.
    EXPECT_EQ(model.CellText(row, 0), "PIC16F877");
    EXPECT_EQ(model.CellText(row, 1), "Calvo");
    EXPECT_EQ(model.CellText(row, 2), "33");
    EXPECT_EQ(model.CellText(row, 3), "8192");
    EXPECT_NE(model.CellText(row, 5).find("EEPROM(256)"), std::string::npos)
        << model.CellText(row, 5);
}

}  // namespace
