// The ICD style records of the shipped devices.dat against the public
// assembler's processor headers (.inc) and linker scripts (.lkr): through
// its style's alias map, the debugger reads every register and RAM byte a
// part has (the .lkr's DATABANK, SHAREBANK and ACCESSBANK regions, less the
// .inc's unimplemented __BADRAM) and nothing else, save what the table
// leaves out; a mirror is read at the byte it mirrors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/chip_pic16.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGputils = "/usr/share/gputils";

struct TRange {
    uint32_t first, last;
};

struct TRegion {
    std::string name;
    TRange range;
    bool sfr;
};

// What the public tools say about a part's data memory.
struct TPartMemory {
    std::vector<TRegion> regions;
    std::vector<TRange> bad;
    std::map<std::string, uint32_t> registers;  // name -> address
    std::multimap<uint32_t, std::string> names;

    bool Implemented(uint32_t a) const {
        bool in = false;
        for (const auto& r : regions) in |= a >= r.range.first && a <= r.range.last;
        for (const auto& b : bad)
            if (a >= b.first && a <= b.last) return false;
        return in;
    }
    const TRegion* RegionOf(uint32_t a) const {
        for (const auto& r : regions)
            if (a >= r.range.first && a <= r.range.last) return &r;
        return nullptr;
    }
    std::set<std::string> NamesAt(uint32_t a) const {
        std::set<std::string> out;
        auto [from, to] = names.equal_range(a);
        for (auto it = from; it != to; ++it) out.insert(it->second);
        return out;
    }
};

uint32_t Number(const std::string& text) {
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

// H'1A' -> 0x1A.
uint32_t IncNumber(const std::string& text) {
    const size_t open = text.find('\'');
    return Number(text.substr(open + 1, text.find('\'', open + 1) - open - 1));
}

TPartMemory ReadPart(const std::string& part) {
    TPartMemory m;
    // KIND NAME=x START=0x.. END=0x.. of the memory regions; both sides of
    // the script's #IFDEF blocks are taken, they cover the same bytes.
    std::ifstream lkr(kGputils / "lkr" / (part + "_g.lkr"));
    EXPECT_TRUE(lkr) << "no linker script for " << part;
    std::string line;
    while (std::getline(lkr, line)) {
        std::istringstream words(line);
        std::string kind, word;
        words >> kind;
        if (kind != "DATABANK" && kind != "SHAREBANK" && kind != "ACCESSBANK") continue;
        std::map<std::string, std::string> fields;
        while (words >> word)
            if (const size_t eq = word.find('='); eq != std::string::npos)
                fields[word.substr(0, eq)] = word.substr(eq + 1);
        const std::string name = fields["NAME"];
        m.regions.push_back({name,
                             {Number(fields["START"]), Number(fields["END"])},
                             name.find("sfr") != std::string::npos});
    }

    std::ifstream inc(kGputils / "header" / ("p" + part + ".inc"));
    EXPECT_TRUE(inc) << "no processor header for " << part;
    bool registerFiles = false;
    while (std::getline(inc, line)) {
        if (line.rfind(";----- ", 0) == 0)  // a section; ";-----Bank1" is none
            registerFiles = line.find("Register Files") != std::string::npos;
        std::istringstream words(line);
        std::string name, equ, value;
        words >> name >> equ >> value;
        if (registerFiles && equ == "EQU" && value.rfind("H'", 0) == 0) {
            m.registers[name] = IncNumber(value);
            m.names.insert({IncNumber(value), name});
        }
        if (name == "__BADRAM") {
            // H'8F'-H'90' or a single H'105'.
            const size_t dash = equ.find('-');
            const uint32_t first = IncNumber(equ);
            m.bad.push_back(
                {first, dash == std::string::npos ? first : IncNumber(equ.substr(dash + 1))});
        }
    }
    EXPECT_FALSE(m.regions.empty() || m.registers.empty()) << part;
    return m;
}

// The addresses of a set, as ranges, for a failure message.
std::string Ranges(const std::vector<uint32_t>& addresses) {
    std::ostringstream out;
    out << std::hex << std::uppercase;
    for (size_t i = 0; i < addresses.size();) {
        size_t j = i;
        while (j + 1 < addresses.size() && addresses[j + 1] == addresses[j] + 1) ++j;
        out << (i ? " " : "") << addresses[i];
        if (j > i) out << "-" << addresses[j];
        i = j + 1;
    }
    return out.str();
}

// A mirror: the same byte of the common RAM (a SHAREBANK region of the same
// name), or a special register seen in another bank where the header names
// no other register.
bool Mirrors(const TPartMemory& m, uint32_t a, uint32_t target) {
    const TRegion* ra = m.RegionOf(a);
    const TRegion* rt = m.RegionOf(target);
    if (!ra || !rt) return false;
    if (ra->name == rt->name && !ra->sfr && a - ra->range.first == target - rt->range.first)
        return true;
    if (!ra->sfr || !rt->sfr || a % 0x80 != target % 0x80) return false;
    const auto own = m.NamesAt(a);
    return own.empty() || own == m.NamesAt(target);
}

struct TStyleCase {
    const char* device;
    const char* part;                    // gputils' name
    std::vector<TRange> executive;       // the debug executive's RAM, mirrors follow
    std::vector<const char*> disturbed;  // registers a read changes: never read
    std::vector<TRange> unmapped;        // beyond what the style's table can hold
};

const std::vector<const char*> kPic18Disturbed = {
    "RCREG",    "SSPBUF",   "INDF0",    "INDF1",    "INDF2",   "POSTINC0", "POSTINC1",
    "POSTINC2", "POSTDEC0", "POSTDEC1", "POSTDEC2", "PREINC0", "PREINC1",  "PREINC2",
    "PLUSW0",   "PLUSW1",   "PLUSW2",   "PCL"};  // PCL stands for the halt's PC

class IcdStyles : public ::testing::Test {
 protected:
    void SetUp() override {
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(true));
    }
    void TearDown() override {
        pc_dirs::ResetForTest("");
        pc_chipr::SetDeviceDb("");
    }
};

TEST_F(IcdStyles, EachStyleReadsTheWholeDataMemoryOfItsPartAndNothingElse) {
    const TStyleCase cases[] = {
        {"PIC16F877A", "16f877a", {{0x70, 0x70}, {0x1EB, 0x1EF}}, {"SSPBUF", "RCREG"}, {}},
        {"PIC16F887", "16f887", {{0x70, 0x70}, {0x1EB, 0x1EF}}, {"SSPBUF", "RCREG"}, {}},
        // 47 entries do not reach the banks that only mirror the core
        // registers and the common RAM.
        {"PIC16F1937",
         "16f1937",
         {{0x7F, 0x7F}},
         {"SSPBUF", "RCREG"},
         {{0x480, 0x77F}, {0x800, 0xF7F}}},
        {"PIC12F675", "12f675", {{0x5B, 0x5F}}, {}, {}},
        {"PIC12F629", "12f629", {{0x5B, 0x5F}}, {}, {}},
        {"PIC16F630", "16f630", {{0x5B, 0x5F}}, {}, {}},
        {"PIC16F676", "16f676", {{0x5B, 0x5F}}, {}, {}},
        {"PIC18F452", "18f452", {{0x5F4, 0x5FF}}, kPic18Disturbed, {}},
        {"PIC18F4520", "18f4520", {{0x5F4, 0x5FF}}, kPic18Disturbed, {}},
        {"PIC18F4550", "18f4550", {{0x7F4, 0x7FF}}, kPic18Disturbed, {}},
    };
    // Every part with a style is in the table.
    std::set<std::string> debugged, listed;
    pc_chipr::EnumerateChips(
        [&](pc_chipr::TDeviceRecord& r, void*) {
            if (r.IcdRecordNo() != 0) debugged.insert(r.Name());
            return true;
        },
        255, nullptr);
    for (const auto& c : cases) listed.insert(c.device);
    EXPECT_EQ(debugged, listed);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        const TPartMemory m = ReadPart(c.part);
        pc_chipr::TDeviceRecord device, style;
        ASSERT_TRUE(pc_chipr::FindDevice(c.device, device));
        ASSERT_TRUE(pc_chipr::FindIcdRecord(device.IcdRecordNo(), style));
        icdchips::TFPIC16 chip;
        chip.ApplyIcdRecord(style);

        // The executive's RAM with its common-RAM mirrors; W is kept there.
        std::set<uint32_t> executive;
        for (const auto& r : c.executive)
            for (uint32_t a = r.first; a <= r.last; ++a) {
                executive.insert(a);
                const TRegion* own = m.RegionOf(a);
                for (const auto& other : m.regions)
                    if (own && !own->sfr && other.name == own->name)
                        executive.insert(other.range.first + a - own->range.first);
            }
        EXPECT_EQ(executive.count(chip.IcdRecord.WAddress()), 1u)
            << "W lies in the executive's RAM";
        std::set<uint32_t> disturbed;
        for (const char* name : c.disturbed) {
            ASSERT_EQ(m.registers.count(name), 1u) << name;
            disturbed.insert(m.registers.at(name));
        }
        auto unmapped = [&](uint32_t a) {
            for (const auto& r : c.unmapped)
                if (a >= r.first && a <= r.last) return true;
            return false;
        };

        const uint32_t pcl = m.registers.at("PCL");
        std::vector<uint8_t> map(0x1000, 0xEE);
        chip.ValidRam(0, 0x1000, map);
        std::vector<uint32_t> missing, extra, wrongMirror;
        for (uint32_t a = 0; a < map.size(); ++a) {
            const bool expected = m.Implemented(a) && !executive.count(a) &&
                                  (!disturbed.count(a) || a == pcl) && !unmapped(a);
            if (expected && map[a] != 1) missing.push_back(a);
            if (!expected && map[a] != 0) extra.push_back(a);
            uint32_t target = 0;
            if (map[a] == 1 && chip.Aliases.Resolve(a, target) && target != a &&
                (!Mirrors(m, a, target) || map[target] != 1))
                wrongMirror.push_back(a);
        }
        EXPECT_TRUE(missing.empty()) << "not readable: " << Ranges(missing);
        EXPECT_TRUE(extra.empty()) << "readable but not the program's: " << Ranges(extra);
        EXPECT_TRUE(wrongMirror.empty()) << "read at another register: " << Ranges(wrongMirror);

        // Nothing reads a register that a read disturbs, not even to black
        // it out afterwards.
        for (uint32_t d : disturbed) {
            uint32_t target = 0, alias = 0;
            EXPECT_FALSE(chip.Aliases.Resolve(d, target))
                << std::hex << std::uppercase << d << " is read";
            EXPECT_LT(chip.Aliases.NextAliasOf(d, alias, 0), 0)
                << std::hex << std::uppercase << d << " is read";
        }

        // The program counter stands for PCL and its mirrors only.
        EXPECT_TRUE(chip.Aliases.IsProgramCounter(pcl));
        for (uint32_t a = 0; a < map.size(); ++a)
            if (chip.Aliases.IsProgramCounter(a)) {
                EXPECT_TRUE(a == pcl || Mirrors(m, a, pcl)) << std::hex << std::uppercase << a;
            }
    }
}

}  // namespace
