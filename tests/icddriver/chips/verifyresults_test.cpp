#include "icddriver/chips/verifyresults.h"

#include <gtest/gtest.h>

#include "common/pc_chipr.h"

using icdchips::TVerificationResults;
using pc_chipr::TDeviceFamily;

TEST(TVerificationResults, ReportSectionsAndLineFormat) {
    struct Case {
        const char* name;
        uint32_t address, expected;
        uint8_t kind;
        uint32_t actual;
        const char* report;
    };
    const Case cases[] = {
        {"eeprom byte", 0x10, 0xAB, 0, 0xCD, "\r\n0010\tCD\tAB\t\r\n\r\n"},
        {"14-bit word", 0x123, 0x3FFF, 2, 0x0000, "0123\t0000\t3FFF\t\r\n\r\n\r\n"},
        {"pic18 byte", 0x1F00, 0x12, 1, 0x34, "00001F00\t34\t12\t\r\n\r\n\r\n"},
        {"wide value keeps its digits", 0x1, 0x12345, 0, 0x1, "\r\n0001\t01\t12345\t\r\n\r\n"},
    };
    for (const auto& c : cases) {
        TVerificationResults r;
        r.Add(c.address, c.expected, c.kind, c.actual);
        EXPECT_EQ(r.ReportText(), c.report) << c.name;
    }
    TVerificationResults empty;
    EXPECT_EQ(empty.ReportText(), "");
    empty.Add(1, 2, 7, 3);
    EXPECT_EQ(empty.ReportText(), "") << "kind 7 changes nothing";
}

TEST(TVerificationResults, ProgramBytesComeBeforeProgramWords) {
    TVerificationResults r;
    r.Add(0x10, 1, 2, 2);
    r.Add(0x20, 1, 1, 2);
    EXPECT_TRUE(r.HasProgramProblems());
    EXPECT_FALSE(r.HasEepromProblems());
    EXPECT_EQ(r.ReportText(), "00000020\t02\t01\t\r\n0010\t0002\t0001\t\r\n\r\n\r\n");
    r.Clear();
    EXPECT_EQ(r.ReportText(), "");
}

namespace {

struct NameTable {
    NameTable() {
        saved = pc_chipr::FuseNameTable();
        pc_chipr::SetFuseNameTable(std::string("PROTECT\0NOPROTECT\0XT\0HS\0", 24));
    }
    ~NameTable() { pc_chipr::SetFuseNameTable(saved); }
    std::string saved;
};

}  // namespace

TEST(TVerificationResults, ConfigurationBytesInPairsWithTheirKeywords) {
    NameTable names;
    pc_chipr::TDeviceRecord rec;
    rec.SetFamily(TDeviceFamily::Pic14Bit);
    rec.SetFuse(1, 0x3000, 0x0000, 1);
    rec.SetFuse(2, 0x3000, 0x3000, 2);
    rec.SetFuse(3, 0x0003, 0x0001, 3);
    rec.SetFuse(4, 0x0003, 0x0002, 4);
    TVerificationResults r;
    r.SetDeviceRecord(rec);
    r.Add(0x2007, 0x3E, 3, 0x3D);  // expected 0x3F3E, actual 0x0F3D
    r.Add(0x2008, 0x3F, 3, 0x0F);
    r.Add(0x2009, 0x00, 3, 0x00);  // an odd last byte is left out
    EXPECT_EQ(r.ReportText(),
              "\r\n\r\n"
              "00002007\t3D\t3E\t\r\n"
              "00002008\t0F\t3F\t\r\n"
              "PROTECT\tXT\r\n"
              "NOPROTECT\tHS\r\n");
}

TEST(TVerificationResults, Dspic24BitConfigurationWordsStayInStep) {
    // Three bytes per configuration word: the second word's lines must show
    // its own low and high byte, not the first word's upper byte.
    NameTable names;
    pc_chipr::TDeviceRecord rec;
    rec.SetFamily(TDeviceFamily::Pic24Bit);
    rec.SetFuse(1, 0x00FF, 0x00C1, 3);  // XT, in the first word only
    rec.SetRawFuseConfigWord(1, 1);
    TVerificationResults r;
    r.SetDeviceRecord(rec);
    const uint8_t expected[] = {0xC1, 0x30, 0x00, 0x3F, 0x80, 0x00};
    const uint8_t actual[] = {0xC2, 0x30, 0x00, 0x3F, 0x81, 0x00};
    for (uint32_t i = 0; i < 6; ++i) r.Add(0xF80000 + i, expected[i], 3, actual[i]);
    EXPECT_EQ(r.ReportText(),
              "\r\n\r\n"
              "00F80000\tC2\tC1\t\r\n"
              "00F80001\t30\t30\t\r\n"
              "\r\n"
              "XT\r\n"
              "00F80003\t3F\t3F\t\r\n"
              "00F80004\t81\t80\t\r\n"
              "\r\n"
              "\r\n");
}
