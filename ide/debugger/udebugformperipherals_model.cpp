/*
 * Works out which peripheral groups a device has and turns the chosen group into text from the
 * current RAM image. The device record decides the group list and the feature words. A group's
 * register lines come from a section of sfr.txt, except the I/O ports, whose lines are built from
 * the record's port masks. Refresh reloads the selected group's lines each time and reads RAM
 * through the RAM window. It then hands the RAM, the features and the lines to
 * qeldbgsup::TFileProcessor, whose output becomes Text. Only the selected caption is kept in the
 * settings.
 */
#include "ide/debugger/udebugformperipherals_model.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "common/pc_dirs.h"
#include "ide/debugger/qeldbgsup_sfr.h"
#include "ide/debugger/udebugwindowlinks.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/ui.h"

namespace debugger {

namespace {

using pc_chipr::TDeviceFamily;

// The one group key whose lines PortLines builds instead of reading them from the file.
constexpr const char* kPortsKey = "#PORTS";
constexpr size_t kFamily = 530;

std::string Hex2(uint32_t v) {
    char buf[16];
    // At least two upper-case hex digits: 5 gives "05" and 0xF80 gives "F80".
    std::snprintf(buf, sizeof buf, "%02X", v);
    return buf;
}

}  // namespace

std::vector<TPeripheralGroup> PeripheralGroups(const pc_chipr::TDeviceRecord& d) {
    const struct {
        const char* caption;
        const char* key;
        int byte;  // the record byte that must not be 0; -1: always
    } table[] = {
        {"Analog/Digital Conv", "#ADC", 594},
        {"Capture/Compare/PWM", "#CCP", 543},
        {"I/O Ports", kPortsKey, -1},
        {"Paralell Slave Port (PSP)", "#PSP", 542},
        {"Serial Port Interface (SPI)", "#SPI", 540},
        {"Timer 0", "#TIMER0", -1},
        {"Timer 1", "#TIMER1", 541},
        {"Timer 2", "#TIMER2", 935},
        {"Timer 3", "#TIMER3", 921},
        {"Timer 4", "#TIMER4", 1016},
        {"Serial Comm Interface (SCI)", "#USART", 534},
        {"USB", "#USB", 1020},
        {"LCD", "#LCD", 547},
        {"CAN", "#CAN", 922},
        {"VRG", "#VRG", 1019},
        {"EEPROM", "#EEPROM", 536},
        {"Misc MPU Registers", "#OSR", -1},
        {"Interrupts", "#IR", -1},
    };
    std::vector<TPeripheralGroup> out;
    for (const auto& t : table)
        if (t.byte < 0 || d.U8(static_cast<size_t>(t.byte)) != 0) out.push_back({t.caption, t.key});
    return out;
}

std::vector<std::string> PeripheralFeatures(const pc_chipr::TDeviceRecord& d) {
    const uint8_t family = d.U8(kFamily);
    auto b = [&](size_t off) { return d.U8(off); };
    // A word is offered when its condition holds. Some conditions compare one byte against a
    // count: a value of 2 at 543 gives CCP1 and CCP2 but not ECCP.
    const struct {
        const char* word;
        bool present;
    } table[] = {
        {"PIC16", family == 1}, {"PIC18", family == 3},   {"INTS", family != 0},
        {"PINTS", b(537) != 0}, {"A/DNORM", b(594) != 0}, {"CCP1", b(543) != 0},
        {"CCP2", b(543) > 1},   {"TRIS", b(546) == 0},    {"POR", b(538) != 0},
        {"SCI", b(534) != 0},   {"SCI2", b(1017) != 0},   {"SCI-9", b(828) != 0},
        {"USB", b(1020) != 0},  {"CAN", b(922) != 0},     {"SPI", b(540) != 0},
        {"I2C", b(545) != 0},   {"I2C-MS", b(827) != 0},  {"TIM1", b(541) != 0},
        {"TIM2", b(935) != 0},  {"TIM3", b(921) != 0},    {"TIM4", b(1016) != 0},
        {"ECCP", b(543) > 3},   {"PSP", b(542) != 0},     {"VREF", b(1019) != 0},
        {"LCD", b(547) != 0},   {"PRGMEM", b(595) != 0},  {"COMP", b(539) != 0},
    };
    std::vector<std::string> out;
    for (const auto& t : table)
        if (t.present) out.emplace_back(t.word);
    // The device name always comes last, after the feature words.
    out.push_back(d.Name());
    return out;
}

std::vector<std::string> PortLines(const pc_chipr::TDeviceRecord& d) {
    std::vector<std::string> out;
    const auto family = d.Family();
    // Other families get no port lines.
    if (family != TDeviceFamily::Pic14Bit && family != TDeviceFamily::Pic18) return out;
    for (char port : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'J', 'K'}) {
        const uint8_t mask = d.PortMask(port);
        // Ports with an empty mask are left out.
        if (mask == 0) continue;
        const std::string m = Hex2(mask);
        const std::string letter(1, port);
        if (family == TDeviceFamily::Pic14Bit) {
            // On the 14-bit cores the address comes from the letter's character code. 'A' (0x41)
            // gives PORT 05 and TRIS 85, and 'B' gives 06 and 86.
            const uint32_t address = static_cast<uint32_t>(port) - 0x3C;
            out.push_back(":PORT" + letter + "," + Hex2(address) + "," + m);
            out.push_back(":TRIS" + letter + "," + Hex2(address + 0x80) + "," + m);
            continue;
        }
        // PIC18: PORTA at F80 on, J after H, K below them all.
        uint32_t address = 0xF80 + static_cast<uint32_t>(port - 'A');
        uint32_t tris = 0, lat = 0;
        if (port == 'J') address = 0xF88;
        if (port == 'K') {
            address = 0xF7D;
            tris = 0xF7F;
            lat = 0xF7E;
        } else {
            // Other ports take TRIS at 0x12 and LAT at 9 above the port address. 'A' gives PORT
            // F80, TRIS F92, LAT F89, and 'J' gives F88, F9A, F91.
            tris = address + 0x12;
            lat = address + 9;
        }
        // Each port gives three lines, such as ":PORTA,F80,3F" for a mask of 0x3F.
        out.push_back(":PORT" + letter + "," + Hex2(address) + "," + m);
        out.push_back(":TRIS" + letter + "," + Hex2(tris) + "," + m);
        out.push_back(":LAT" + letter + "," + Hex2(lat) + "," + m);
    }
    return out;
}

TDebugFormPeripheralsModel::TDebugFormPeripheralsModel()
    : SfrPath(pc_dirs::CompilerDir() + "sfr.txt") {}

void TDebugFormPeripheralsModel::Started(const pc_chipr::TDeviceRecord& device) {
    Device = device;
    GroupCaptions.clear();
    GroupKeys.clear();
    for (const auto& g : PeripheralGroups(Device)) {
        GroupCaptions.push_back(g.Caption);
        GroupKeys.push_back(g.Key);
    }
    Features = PeripheralFeatures(Device);
    // The first group is chosen at each start, or -1 when the device has none.
    Selected = GroupCaptions.empty() ? -1 : 0;
}

std::string TDebugFormPeripheralsModel::SelectedCaption() const {
    // Empty when nothing valid is selected.
    return Selected >= 0 && Selected < static_cast<int>(GroupCaptions.size())
               ? GroupCaptions[static_cast<size_t>(Selected)]
               : std::string();
}

bool TDebugFormPeripheralsModel::LoadGroup(int index) {
    // Cleared first so that a failed load leaves no stale lines.
    SectionLines.clear();
    if (index < 0 || index >= static_cast<int>(GroupKeys.size())) return false;
    const std::string& key = GroupKeys[static_cast<size_t>(index)];
    if (key == kPortsKey) {
        SectionLines = PortLines(Device);
        return true;
    }
    try {
        // An oversized file is refused with a message before it is opened.
        platform::CheckFileSize(SfrPath, kMaxSfrFileBytes, "a peripheral register file");
    } catch (const platform::EFileRefused& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        return false;
    }
    try {
        std::ifstream in(SfrPath, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open");
        SectionLines = qeldbgsup::ReadSection(in, key);
        return true;
    } catch (const std::exception&) {
        platform::ui::Ui().MessageBox("Error reading " + SfrPath, "Error",
                                      platform::ui::TBoxKind::Error);
        return false;
    }
}

void TDebugFormPeripheralsModel::Refresh(IRamWindow& ram) {
    // Nothing changes when the group cannot be loaded or RAM cannot be read, and the old Text
    // stays.
    if (!LoadGroup(Selected) || !ram.ReadAll(false)) return;
    qeldbgsup::TFileProcessor processor;
    std::vector<std::string> lines;
    try {
        processor.Process(ram.CurrentBytes(), Features, SectionLines, lines);
    } catch (const std::invalid_argument& e) {
        platform::ui::Ui().MessageBox(e.what(), "Error", platform::ui::TBoxKind::Error);
        // On a processing error the old Text also stays.
        return;
    }
    Text = std::move(lines);
}

void TDebugFormPeripheralsModel::LoadSettings(const platform::TIniFile& ini) {
    const std::string caption = ini.ReadString("debugperif", "selected", "");
    // An empty or unchanged caption keeps the current choice. So does a caption the device's list
    // does not contain. Among duplicates, the last match wins.
    if (caption.empty() || caption == SelectedCaption()) return;
    for (size_t i = 0; i < GroupCaptions.size(); ++i)
        if (GroupCaptions[i] == caption) Selected = static_cast<int>(i);
}

void TDebugFormPeripheralsModel::SaveSettings(platform::TIniFile& ini) const {
    // Writes an empty caption when nothing is selected, which LoadSettings then ignores.
    ini.WriteString("debugperif", "selected", SelectedCaption());
}

}  // namespace debugger
