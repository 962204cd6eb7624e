// The shipped sfr.txt against gputils' processor include files: for every
// 14-bit and PIC18 device of devices.dat, every peripheral group it offers
// names registers that the device's include file defines, at the same
// addresses, and every bit group it shows spans at least one register.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "ide/debugger/qeldbgsup_sfr.h"
#include "ide/debugger/udebugformperipherals_model.h"

namespace fs = std::filesystem;
using pc_chipr::TDeviceFamily;
using pc_chipr::TDeviceRecord;

namespace {

// Root of the test data tree; the compiler folder holding sfr.txt and the device database is found
// under it through pc_dirs.
const std::string kBase = QEL_TEST_BASE;
const fs::path kGputilsHeaders = "/usr/share/gputils/header";

// NAME EQU H'0FD6' lines of the register part of an include file.
std::map<std::string, uint32_t> IncludeRegisters(const fs::path& inc) {
    std::map<std::string, uint32_t> out;
    std::ifstream in(inc);
    std::string line;
    // Only lines from the first "Register Files" line onward are read, and the scan stops at the
    // first later line holding both "Bits" and ";", so bit names defined with EQU never enter the
    // map.
    bool registers = false;
    while (std::getline(in, line)) {
        if (line.find("Register Files") != std::string::npos) registers = true;
        if (registers && line.find("Bits") != std::string::npos &&
            line.find(";") != std::string::npos && line.find("Register Files") == std::string::npos)
            break;
        // A line counts only as NAME EQU H'hex', e.g. "PORTA EQU H'0005'" gives out["PORTA"] = 5;
        // a name seen twice keeps its last value.
        std::istringstream words(line);
        std::string name, equ, value;
        if (registers && words >> name >> equ >> value && equ == "EQU" && value.rfind("H'", 0) == 0)
            out[name] = static_cast<uint32_t>(std::stoul(value.substr(2), nullptr, 16));
    }
    return out;
}

std::string Lower(std::string s) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST(ShippedSfr, RegistersMatchTheIncludeFilesOfEveryShippedDevice) {
    ASSERT_TRUE(fs::exists(kGputilsHeaders)) << "gputils is not installed";
    // The compiler folder and device database must be set before enumerating; the records are
    // copied out, so resetting both afterwards leaves later tests unaffected.
    pc_dirs::ResetForTest(kBase + "/ide/qel");
    pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(true));
    const std::string sfr = pc_dirs::CompilerDir() + "sfr.txt";
    ASSERT_TRUE(fs::exists(sfr)) << "sfr.txt is not in the compiler folder: " << sfr;

    std::vector<TDeviceRecord> devices;
    pc_chipr::EnumerateChips(
        [&](TDeviceRecord& r, void*) {
            devices.push_back(r);
            return true;
        },
        pc_chipr::FamilyBit(TDeviceFamily::Pic14Bit) | pc_chipr::FamilyBit(TDeviceFamily::Pic18),
        nullptr);
    pc_dirs::ResetForTest("");
    pc_chipr::SetDeviceDb("");
    // Guards against an empty enumeration letting the loop below pass with nothing checked.
    ASSERT_GE(devices.size(), 8u);

    int checked = 0;
    for (const TDeviceRecord& d : devices) {
        // Drops the name's first three characters and lowercases the rest, so "PIC16F877" gives
        // p16f877.inc.
        const fs::path inc = kGputilsHeaders / ("p" + Lower(d.Name().substr(3)) + ".inc");
        ASSERT_TRUE(fs::exists(inc)) << inc;
        const auto known = IncludeRegisters(inc);
        ASSERT_FALSE(known.empty()) << inc;
        const auto features = debugger::PeripheralFeatures(d);
        const std::vector<uint8_t> ram(0x1000, 0);
        for (const auto& group : debugger::PeripheralGroups(d)) {
            if (group.Key == "#PORTS") continue;
            // Reopened for each group so every section search starts at the top of sfr.txt.
            std::ifstream file(sfr, std::ios::binary);
            const auto lines = qeldbgsup::ReadSection(file, group.Key);
            qeldbgsup::TFileProcessor p;
            std::vector<std::string> out;
            // Every byte of the register image is zero, so only the registers sfr.txt lists for
            // this group's features are shown, not their values.
            p.Process(ram, features, lines, out);
            const std::string where = d.Name() + " " + group.Key;
            EXPECT_FALSE(p.Registers().empty()) << where << " shows no register";
            for (const auto& r : p.Registers()) {
                const auto it = known.find(r->Name);
                if (it == known.end()) {
                    ADD_FAILURE() << where << ": " << r->Name << " is not a register of the part";
                    continue;
                }
                EXPECT_EQ(r->Address, it->second) << where << ": " << r->Name;
                ++checked;
            }
            for (const auto& g : p.Groups())
                EXPECT_FALSE(g->Fields.empty())
                    << where << ": group " << g->Name << " spans nothing";
        }
    }
    // Counts register matches across all devices, so a run where most groups resolve nothing still
    // fails.
    EXPECT_GT(checked, 300);
}
