#include "common/coff_dump_ex.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QEL_TEST_FIXTURES) / "coffdump";

coff::TDeviceRecord Device(const std::string& name, pc_chipr::TDeviceFamily family, uint16_t id) {
    coff::TDeviceRecord r;
    r.SetName(name);
    r.SetFamily(family);
    r.SetMplabId(id);
    return r;
}

coff::TDeviceWalk WalkOf(std::vector<coff::TDeviceRecord> records) {
    return [records](uint8_t families, const coff::TDeviceCallback& callback) {
        for (const coff::TDeviceRecord& r : records)
            if (((families >> static_cast<unsigned>(r.Family())) & 1) && !callback(r)) return;
    };
}

std::string DumpOf(const std::string& file, std::vector<coff::TDeviceRecord> devices) {
    coff::TCoff2 c(WalkOf(std::move(devices)));
    c.LoadFromFile(kFixtures / file);
    std::ostringstream out;
    c.Dump(out);
    return out.str();
}

TEST(CoffListingDump, Pic14SectionListsOffsetAndWordAddress) {
    const std::string dump =
        DumpOf("p14dump.cof", {Device("PIC16F877A", pc_chipr::TDeviceFamily::Pic14Bit, 0x877A)});
    EXPECT_NE(dump.find("vadr[padr]:  mem    opcode\n"
                        "0000[0800]:  3012   MOVLW  12\n"
                        "0002[0801]:  2805   GOTO   005\n"),
              std::string::npos)
        << dump;
}

TEST(CoffListingDump, Pic18SectionsJoinTwoWordInstructions) {
    const std::string dump =
        DumpOf("p18dump.cof", {Device("PIC18F452", pc_chipr::TDeviceFamily::Pic18, 0x452F)});
    const char* const expected[] = {
        "vadr[padr]:  mem         opcode\n"
        "0000[0000]:  EF80 F000   GOTO   0100\n",
        // The branch target is the byte address inside program memory.
        "0000[0100]:  0E55        MOVLW  55\n"
        "0002[0102]:  D7FE        BRA    0100\n"
        "0004[0104]:  C012 F345   MOVFF  12,345\n"
        "0008[0108]:  FFFF        ???\n",
        // A GOTO whose second word lies beyond the section.
        "0000[0200]:  0000        NOP   \n"
        "0002[0202]:  EF12        \n",
    };
    for (const char* part : expected) EXPECT_NE(dump.find(part), std::string::npos) << part << dump;
}

TEST(CoffListingDump, NoListingForOtherFamiliesOrUnknownDevices) {
    for (const auto& devices : std::vector<std::vector<coff::TDeviceRecord>>{
             {}, {Device("DSPIC", pc_chipr::TDeviceFamily::Pic24Bit, 0x877A)}}) {
        const std::string dump = DumpOf("p14dump.cof", devices);
        EXPECT_EQ(dump.find("vadr[padr]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("Raw Data"), std::string::npos);
    }
}

}  // namespace
