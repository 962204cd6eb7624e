/*
 * Tests the devtext text format for the device database. Parse turns 'key = value' lines into a
 * TDatabase of records and a fuse-name table, Encode lays that out as the file's bytes, and Print
 * writes a database back as text. ThroughFile sends an encoded database through the product's
 * reader in pc_chipr, so the round trips check that writer and reader agree on the layout. Faults
 * surface as EDevTextError: parse errors name the file and line, print errors name the record and
 * field. The tests check where fields land, which texts are refused, and that dumps keep odd
 * bytes, dates and repeated fuse names exactly.
 */
#include "data/tools/devtext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/pc_chipr.h"
#include "tests/support/tempdir.h"

using devtext::TDatabase;
using pc_chipr::TDeviceRecord;

namespace {

// Every message from these parses cites 'test.txt' as the file, and the error cases below rely on
// that.
TDatabase ParseText(const std::string& text) {
    TDatabase db;
    devtext::Parse(text, "test.txt", db);
    return db;
}

// Encodes, reads back through the product reader and prints again.
TDatabase ThroughFile(const TDatabase& db) {
    qeltest::TempDir tmp;
    auto bytes = devtext::Encode(db);
    qeltest::WriteText(tmp / "d.dat", std::string(bytes.begin(), bytes.end()));
    // The file is read back through pc_chipr, not devtext, so a layout difference on either side
    // shows up as a mismatch.
    pc_chipr::TDeviceDbFile file((tmp / "d.dat").string());
    TDatabase back;
    std::string names;
    // ReadFuseNames returns the header's names as one string, each ended by a NUL. The loop splits
    // them in order, so the file's name i+1 becomes entry i here.
    pc_chipr::ReadFuseNames(file, names);
    for (size_t s = 0; s < names.size();) {
        size_t z = names.find('\0', s);
        back.fuseNames.push_back(names.substr(s, z - s));
        s = z + 1;
    }
    // Records follow the header blocks and are read one at a time until the file ends.
    while (!file.AtEnd()) {
        TDeviceRecord rec;
        pc_chipr::ReadDeviceRecord(file, rec);
        back.records.push_back(rec);
    }
    return back;
}

TEST(DevText, ChoicesAndCompositeFieldsLandInTheirBytes) {
    TDatabase db = ParseText(
        "device = PIC16F877A\n"
        "Family = 14 Bit\n"
        "Comparator = 16F/18F\n"
        "Programming = PIC16F8XA\n"
        "Data EE (bytes) = 8192\n"
        "Program (words) = 70000\n"
        "TRIS = 0\n"
        "Rcv #1 = C7\n"
        "Xmit #1 = C6\n"
        "ICD = a\n"
        "Ports = A:3F E:07 K:01\n"
        "RAM = 20-22 1FF\n"
        "Fuse = NOWDT 0004 0000\n"
        "Fuse = DEBUG 0800 0000 2\n"
        "Errata = BRGH can not be 1 | Don't use RETFIE 1\n"
        "Interrupts = 1 63\n"
        "Changed = 2026-12-01 12:00:00\n"
        "Created = 1990-01-01\n");
    ASSERT_EQ(db.records.size(), 1u);
    const TDeviceRecord& r = db.records[0];
    EXPECT_EQ(r.U8(539), 4);
    EXPECT_EQ(r.U8(553), 11);
    // Data EE is stored in units of 16, as the 'multiple of 16' error below requires: 8192 bytes
    // are 512 units, which is low byte 0 and high byte 2.
    EXPECT_EQ(r.DataEe(), 0);
    EXPECT_EQ(r.DataEeHigh(), 2);
    // 70000 words exceed 16 bits, so 70000 - 65536 = 4464 stays in the low field and the high
    // field holds 1.
    EXPECT_EQ(r.ProgramWords(), 4464);
    EXPECT_EQ(r.ProgramWordsHigh(), 1);
    EXPECT_EQ(r.NoTris(), 1);
    EXPECT_EQ(r.Rcv1(), 1 + 2 * 8 + 7);  // "na", A0..A7, B0..B7, C0..
    EXPECT_EQ(r.Uart1(), 1);
    EXPECT_EQ(r.IcdRecordNo(), 27);
    EXPECT_EQ(r.PortMask('K'), 0x01);
    // Only the addresses listed under RAM hold 0. The range 20-22 covers three bytes, and 1F and
    // 23 on either side stay FF.
    EXPECT_EQ(r.RamMap(0x1F), 0xFF);
    EXPECT_EQ(r.RamMap(0x20), 0);
    EXPECT_EQ(r.RamMap(0x22), 0);
    EXPECT_EQ(r.RamMap(0x23), 0xFF);
    EXPECT_EQ(r.RamMap(0x1FF), 0);
    // Fuse names enter the table in order of first use, and a record refers to them by a 1-based
    // index, so DEBUG is 2.
    EXPECT_EQ(db.fuseNames, (std::vector<std::string>{"NOWDT", "DEBUG"}));
    EXPECT_EQ(r.RawFuseNameIndex(2), 2);
    // The optional fourth word of a Fuse line, here 2, marks the second configuration word.
    EXPECT_TRUE(r.FuseConfigWord2(2));
    EXPECT_FALSE(r.FuseConfigWord2(1));
    EXPECT_EQ(r.Errata(), 0x2001u);
    // Interrupts lists bit numbers, so 1 and 63 give 2 plus 1 << 63.
    EXPECT_EQ(r.Interrupts(), 0x8000000000000002ull);
    // Dates count days with 1899-12-30 as day 0 and the time as a fraction of a day, so 12:00 adds
    // 0.5.
    EXPECT_DOUBLE_EQ(r.Changed(), devtext::DaysFromCivil(2026, 12, 1) + 0.5);
    EXPECT_EQ(r.Created(), devtext::DaysFromCivil(1990, 1, 1) - 30000);
    EXPECT_EQ(devtext::DaysFromCivil(1899, 12, 30), 0);
    EXPECT_EQ(devtext::DaysFromCivil(2000, 1, 1), 36526);
}

// Each text must be refused, and the message must contain the given piece; if a text is accepted,
// that is a failure of its own.
TEST(DevText, BadDescriptionsNameTheLineAndTheFault) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"Family = 14 Bit\n", "test.txt:1: 'Family' outside a record"},
        {"device = X\nFamily = 14 Bit\nComparator = Sometimes\n",
         "test.txt:3: 'Sometimes' is not one of"},
        {"device = X\nFamily = 14 Bit\nColour = red\n", "unknown key 'Colour'"},
        {"device = X\nStack = 8\nFamily = 14 Bit\n", "'Family' comes first"},
        {"device = X\n\ndevice = X\n", "test.txt:3: 'X' is described twice"},
        {"device = PIC16F877A-EXTENDED\n", "at most 15 characters"},
        {"device = X\nStack = 300\n", "too large"},
        {"device = X\nStack = 8\nStack = 9\n", "'Stack' given twice"},
        {"device = X\nHW Device ID = 12G4\n", "not a hexadecimal number"},
        {"device = X\nFuse = nowdt 0004 0000\n", "must be upper case"},
        {"device = X\nFuse = NOWDT 0004\n", "Fuse = NAME MASK VALUE"},
        {"device = X\nFuse = NOWDT 0004 0000 3\n", "configuration word 1 or 2"},
        {"device = X\nData EE (bytes) = 100\n", "multiple of 16"},
        {"device = X\nPorts = I:FF\n", "a port is a letter"},
        {"device = X\nFamily = PIC18\nRAM = 20-7F\n", "no RAM map"},
        {"device = X\nICD = 1\n", "style letter"},
        {"device = @ICDA\n", "use 'icd ='"},
        {"icd = @XYZ\n", "'@ICD' and a letter"},
        {"icd = @ICDA\nRead = 0000 01 Sometimes\n", "is not one of"},
        {"device = X\nChanged = yesterday\n", "not a date and time"},
        {"device = X\nChanged = 1e300\n", "test.txt:2: '1e300' is not a date and time"},
        {"device = X\nChanged = nan\n", "'nan' is not a date and time"},
        {"device = X\nChanged = 10000-01-01\n", "'10000-01-01' is not a date and time"},
        {"device = X\nChanged = -2147483648-01-01\n", "is not a date and time"},
        {"icd = @ICDA\nLast Load = -1e6\n", "'-1e6' is not a date and time"},
        {"device = X\nno equals sign\n", "expected 'key = value'"},
    };
    for (const auto& c : cases) {
        try {
            ParseText(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const devtext::EDevTextError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << e.what() << "\nexpected: " << c.message;
        }
    }
    // Fifty-one fuse entries do not fit a 14-bit record.
    std::string many = "device = X\nFamily = 14 Bit\n";
    // Fifty-one entries, F0 to F50, each a valid fuse line on its own, so only their number can be
    // at fault.
    for (int i = 0; i < 51; ++i) many += "Fuse = F" + std::to_string(i) + " 0001 0000\n";
    EXPECT_THROW(ParseText(many), devtext::EDevTextError);
}

// Bytes that no field describes (written by another tool, or odd values)
// come back as "Byte" lines, so nothing is lost in a dump.
TEST(DevText, DumpKeepsBytesNoFieldDescribes) {
    TDatabase db = ParseText(
        "device = PIC16F84A\nFamily = 14 Bit\nStack = 8\n"
        "icd = @ICDB\nStart Address = 7DC0\nImage = 01 02\n");
    TDeviceRecord& dev = db.records[0];
    // 5 is a value the NoTris field does not describe, so the dump writes it as 'Byte = 546 05'.
    dev.SetNoTris(5);
    dev.SetRamMap(7, 0x42);
    dev.SetU8(1000, 9);  // a 24-bit field in an 8-bit record
    dev.SetPinout(3);
    pc_chipr::TIcdRecord icd(db.records[1]);
    icd.SetSecondBlock(0);  // a one-block style record
    icd.SetU8(1000, 0x77);  // lost on disk: beyond the first block
    db.records[1] = icd.ToDeviceRecord();
    // Two identical spare records with family 9, which has no name and is printed as '#9'.
    TDeviceRecord freeSlot;
    freeSlot.SetName("@UNUSED");
    freeSlot.SetFamily(pc_chipr::TDeviceFamily(9));
    db.records.push_back(freeSlot);
    db.records.push_back(freeSlot);

    // The comparison uses the database as read from disk, not the one built here, because bytes
    // beyond a one-block style record do not survive the file.
    TDatabase read = ThroughFile(db);
    std::string text = devtext::Print(read);
    EXPECT_NE(text.find("Byte = 546 05"), std::string::npos) << text;
    EXPECT_NE(text.find("Byte = 7 42"), std::string::npos);
    EXPECT_NE(text.find("Family = #9"), std::string::npos);
    TDatabase again = ParseText(text);
    ASSERT_EQ(again.records.size(), read.records.size());
    // Parsing the dump must give back every record byte for byte, and encoding both must give the
    // same file.
    for (size_t i = 0; i < read.records.size(); ++i)
        EXPECT_TRUE(again.records[i] == read.records[i]) << read.records[i].Name();
    EXPECT_EQ(devtext::Encode(again), devtext::Encode(read));
}

// A date the text cannot hold is damage in the record, never a number that
// turns into a date some other way.
TEST(DevText, DumpRefusesARecordWhoseDateIsOutOfRange) {
    TDatabase db = ParseText(
        "device = PIC16F84A\nFamily = 14 Bit\nChanged = 0001-01-01\n"
        "icd = @ICDB\nLast Load = 9999-12-31 23:59:59\n");
    // The earliest and latest times the text can write, 0001-01-01 00:00:00 and 9999-12-31
    // 23:59:59, still print.
    EXPECT_NE(devtext::Print(db).find("Changed = 0001-01-01 00:00:00"), std::string::npos);
    EXPECT_NE(devtext::Print(db).find("Last Load = 9999-12-31 23:59:59"), std::string::npos);
    // Each case overwrites one stored date, a double at the given offset, with a value outside
    // that span or with NaN. 2958466 is one day past 9999-12-31, and -693594 is one day before
    // 0001-01-01.
    struct Case {
        size_t record, offset;
        double value;
        std::string message;
    } cases[] = {
        {0, 967, 1e300,
         "record 'PIC16F84A': the 'Changed' value 1.0000000000000001e+300 "
         "is not a date and time"},
        {0, 967, -1e300, "the 'Changed' value -1.0000000000000001e+300"},
        {0, 967, std::nan(""), "the 'Changed' value nan"},
        {1, 886, 2958466.0, "record '@ICDB': the 'Last Load' value 2958466"},
        {1, 878, -693594.0, "record '@ICDB': the 'Changed' value -693594"},
    };
    for (const Case& c : cases) {
        TDatabase damaged = db;
        // Works on a copy, so every case starts from the undamaged database.
        damaged.records[c.record].SetF64(c.offset, c.value);
        try {
            devtext::Print(damaged);
            ADD_FAILURE() << "printed a date of " << c.value;
        } catch (const devtext::EDevTextError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << e.what() << "\nexpected: " << c.message;
        }
    }
}

// A table that holds a name twice (or a name that reads as "none" or as a
// place) keeps every place through a dump: the records' fuses and forced
// fuses still name the same places, none shifted.
TEST(DevText, AFuseNameTableWithRepeatsComesBackAsItWas) {
    TDatabase db = ParseText(
        "device = PIC16F84A\nFamily = 14 Bit\n"
        "icd = @ICDB\nStart Address = 7DC0\n");
    // NOWDT and HS appear twice, '-' could read as no fuse and '#2' as a reference to place 2, so
    // none of them may be printed as a plain name that would parse to another place.
    db.fuseNames = {"NOWDT", "HS", "NOWDT", "-", "#2", "XT", "HS", "PUT"};
    TDeviceRecord& dev = db.records[0];
    for (uint16_t i = 1; i <= db.fuseNames.size(); ++i)
        dev.SetFuse(uint8_t(i), uint16_t(1u << i), 0, i);
    pc_chipr::TIcdRecord icd(db.records[1]);
    // Forced fuses 3 and 7 are the second NOWDT and the second HS; 8 is PUT, which occurs only
    // once.
    icd.SetForcedFuse(0, 3);
    icd.SetForcedFuse(1, 7);
    icd.SetForcedFuse(2, 8);
    db.records[1] = icd.ToDeviceRecord();

    const TDatabase read = ThroughFile(db);
    ASSERT_EQ(read.fuseNames, db.fuseNames);
    const std::string text = devtext::Print(read);
    TDatabase again = ParseText(text);
    EXPECT_EQ(again.fuseNames, read.fuseNames) << text;
    EXPECT_EQ(devtext::Encode(again), devtext::Encode(read)) << text;
    EXPECT_EQ(text.find("Byte ="), std::string::npos) << "each place is written as a fuse\n"
                                                      << text;
    // Names that mean one place are written by name.
    EXPECT_NE(text.find("Fuse = PUT "), std::string::npos) << text;
    // Places whose names repeat are written as '#' and the place number, while PUT, the only entry
    // with its name, stays a name.
    EXPECT_NE(text.find("Forced Fuses = #3, #7, PUT"), std::string::npos) << text;
}

// A table entry the text cannot hold as one word is refused by name before
// anything is written, not turned into another table.
TEST(DevText, DumpRefusesAFuseNameTheTextCannotHold) {
    // A lower-case name, a name with a space and an empty name each cannot stand as one upper-case
    // keyword on a line.
    for (const char* name : {"nowdt", "NO WDT", ""}) {
        TDatabase db;
        db.fuseNames = {"HS", name, "XT"};
        try {
            devtext::Print(db);
            ADD_FAILURE() << "printed the name '" << name << "'";
        } catch (const devtext::EDevTextError& e) {
            // The message counts names from 1, so the middle entry is name 2.
            EXPECT_NE(std::string(e.what()).find(std::string("fuse name 2 '") + name + "'"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(DevText, ManyFuseNamesTakeAThirdHeaderBlock) {
    TDatabase db;
    // Names FUSE_KEYWORD_0 to 149 take 10·15 + 90·16 + 50·17 = 2440 bytes with their NULs, more
    // than two 1024-byte blocks hold, so the file is three header blocks and nothing else.
    for (int i = 0; i < 150; ++i) db.fuseNames.push_back("FUSE_KEYWORD_" + std::to_string(i));
    auto bytes = devtext::Encode(db);
    ASSERT_EQ(bytes.size(), 3u * 1024);
    EXPECT_EQ(bytes[2048], '@');
    EXPECT_EQ(bytes[2049], 'B');
    TDatabase back = ThroughFile(db);
    EXPECT_EQ(back.fuseNames, db.fuseNames);
    // Another 150 names bring the table to about 4990 bytes, and Encode throws instead of writing
    // it.
    for (int i = 150; i < 300; ++i) db.fuseNames.push_back("FUSE_KEYWORD_" + std::to_string(i));
    EXPECT_THROW(devtext::Encode(db), devtext::EDevTextError);
}

}  // namespace
