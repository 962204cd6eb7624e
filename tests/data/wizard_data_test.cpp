// The shipped fuses.txt, ints.txt and QEL.HT in the compiler folder: every
// fuse name of the shipped devices.dat and every interrupt name of every
// family has its line, keyword, blank and description, and every A/D
// variant a device names has its choices. The RESERVED entries of the
// shipped database suit both their readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/fuseinfo.h"
#include "common/icdtext.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "common/pc_int.h"
#include "ide/wizards/fuseselection_model.h"
#include "ide/wizards/wizfiles.h"
#include "ide/wizards/wiztemplate.h"

namespace {

// Keyword -> description of each line; a line without both fails.
std::map<std::string, std::string> Descriptions(const std::string& file) {
    const std::vector<std::string> lines = wizards::ReadCompilerFile(file);
    std::map<std::string, std::string> out;
    for (const auto& line : lines) {
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        EXPECT_TRUE(blank != std::string::npos && !icd::Trim(line.substr(blank)).empty())
            << file << ": \"" << line << "\" has no description";
        EXPECT_FALSE(out.contains(key)) << file << ": " << key << " twice";
        out[key] = blank == std::string::npos ? "" : line.substr(blank + 1);
    }
    return out;
}

class ShippedWizardData : public ::testing::Test {
 protected:
    void SetUp() override { pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel"); }
    void TearDown() override {
        pc_dirs::ResetForTest("");
        pc_chipr::SetDeviceDb("");
    }
};

}  // namespace

TEST_F(ShippedWizardData, EveryFuseNameOfTheDatabaseHasItsLine) {
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
    std::string names;
    ASSERT_TRUE(pc_chipr::LoadFuseNames(names));
    const auto fuses = Descriptions("fuses.txt");
    int count = 0;
    for (uint16_t n = 1; !pc_chipr::FuseNameIn(names, n).empty(); ++n, ++count)
        EXPECT_TRUE(fuses.contains(pc_chipr::FuseNameIn(names, n)))
            << pc_chipr::FuseNameIn(names, n) << " has no line in fuses.txt";
    EXPECT_GT(count, 100) << "the database's fuse names were read";
}

TEST_F(ShippedWizardData, EveryInterruptNameHasItsLine) {
    const auto ints = Descriptions("ints.txt");
    for (char family : {'D', 'H', 'M', 'S', 'U'}) {
        pc_int::SelectInterruptFamily(family);
        for (int n = 1; !pc_int::InterruptName(n).empty(); ++n) {
            const std::string name = pc_int::InterruptName(n);
            EXPECT_TRUE(ints.contains(name.substr(0, name.find(' '))))
                << family << " " << n << ": " << name << " has no line in ints.txt";
        }
    }
}

TEST_F(ShippedWizardData, EveryAdVariantOfTheDatabaseHasItsChoices) {
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
    std::vector<std::string> devices;
    pc_chipr::ListDevices(devices, 0xFF, 0);
    int checked = 0;
    for (const auto& device : devices) {
        pc_chipr::TDeviceRecord rec;
        ASSERT_TRUE(pc_chipr::FindDevice(device, rec)) << device;
        // The PIC Wizard offers A/D choices to the 8-bit parts only.
        if (rec.AdcChannels() == 0 || rec.Family() == pc_chipr::TDeviceFamily::Pic24Bit) continue;
        const struct {
            int variant;
            const char* list;
            const char* section;
            const char* call;
        } parts[] = {
            {rec.AdcClockSelect(), pc_chipr::lists::kAdcClockSelect, "ADCCLK", "SETUP_ADC("},
            {rec.AdcPinsSelect(), pc_chipr::lists::kAdcPinsSelect, "ADCCH", "SETUP_ADC_PORTS("},
        };
        for (const auto& part : parts) {
            if (part.variant == 0) {
                ADD_FAILURE() << device << " has an A/D converter and no " << part.section
                              << " variant";
                continue;
            }
            std::vector<std::string> lines;
            const std::string key = part.section + wizards::bar_list_item(part.variant, part.list);
            wizards::read_template_section(rec, lines, key);
            const auto call = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(part.call) != std::string::npos;
            });
            EXPECT_NE(call, lines.end()) << device << ": no " << key;
            int choices = 0;
            for (const auto& line : lines)
                if (line.rfind("#define ", 0) == 0) {
                    const std::string name = line.substr(8, line.find(' ', 8) - 8);
                    EXPECT_LE(name.size(), 32u) << line;
                    EXPECT_NE(line.find("//"), std::string::npos) << line;
                    ++choices;
                }
            EXPECT_GE(choices, 2) << device << ": " << key;
            ++checked;
        }
    }
    EXPECT_GE(checked, 10) << "the devices' A/D variants were read";
}

TEST_F(ShippedWizardData, EveryFuseTheWizardSelectsSurvivesTheDriversReservedBits) {
    // The wizard starts a word from its RESERVED entry's forced bits; the
    // driver keeps of the file's word only the bits that entry names (a part
    // holds no others). Every fuse chosen on that start must reach the chip
    // as chosen.
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(false));
    std::string names;
    ASSERT_TRUE(pc_chipr::LoadFuseNames(names));
    std::vector<std::string> devices;
    pc_chipr::ListDevices(devices, 0xFF, 0);
    int checked = 0;
    for (const auto& device : devices) {
        pc_chipr::TDeviceRecord rec;
        ASSERT_TRUE(pc_chipr::FindDevice(device, rec)) << device;
        uint16_t kept = 0;
        if (!fuseinfo::ReservedBits(rec, kept)) continue;
        const uint16_t start = fuseselection::DefaultConfigWord(1, rec, names);
        fuseinfo::WalkFuses(rec, names, [&](const fuseinfo::TFuseEntry& e) {
            if (e.keyword.empty() || e.keyword == "RESERVED") return;
            const auto chosen = static_cast<uint16_t>((start & ~e.mask) | (e.value & e.mask));
            EXPECT_EQ(chosen & kept & e.mask, e.value & e.mask)
                << device << ": " << e.keyword << " is lost under RESERVED";
        });
        ++checked;
    }
    EXPECT_GE(checked, 7) << "the parts with a RESERVED entry were read";
}
