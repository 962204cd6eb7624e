// The Peripherals window without its controls: the peripheral groups and
// feature words of the session's device, the definition lines of the chosen
// group (generated for the I/O ports, read from sfr.txt in the compiler
// folder for the others), and the text the sfr.txt processor makes of them
// and the RAM window's image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/devicerecord.h"

namespace platform {
class TIniFile;
}

namespace debugger {

class IRamWindow;

struct TPeripheralGroup {
    std::string Caption;  // shown in the list
    std::string Key;      // the sfr.txt section
};

// The groups the device offers, in list order.
std::vector<TPeripheralGroup> PeripheralGroups(const pc_chipr::TDeviceRecord& device);
// The device's feature words, the vocabulary of sfr.txt's conditions.
std::vector<std::string> PeripheralFeatures(const pc_chipr::TDeviceRecord& device);
// The register lines of the I/O ports (":PORTA,05,3F" ...); none for
// families other than the 14-bit core and PIC18.
std::vector<std::string> PortLines(const pc_chipr::TDeviceRecord& device);

class TDebugFormPeripheralsModel {
 public:
    // sfr.txt is scanned at every refresh; the shipped one is a few dozen
    // kilobytes. One far larger is refused, unread, as one that cannot be
    // read, with a message that says why.
    static constexpr uint64_t kMaxSfrFileBytes = 1u << 20;

    TDebugFormPeripheralsModel();

    // The definitions file; the compiler folder's sfr.txt.
    std::string SfrPath;

    std::vector<std::string> GroupCaptions;
    std::vector<std::string> GroupKeys;
    std::vector<std::string> Features;
    std::vector<std::string> SectionLines;
    pc_chipr::TDeviceRecord Device;
    // The selected group; -1 when the list is empty.
    int Selected = -1;
    // The lines shown.
    std::vector<std::string> Text;

    // A session starts: the device copied, the lists built, the first group
    // selected.
    void Started(const pc_chipr::TDeviceRecord& device);
    // The definition lines of group index; false (after the message) when
    // sfr.txt cannot be read.
    bool LoadGroup(int index);
    // At a halt and when the selection changes: the selected group computed
    // from the RAM window's image. The text stays as it was when the file or
    // the RAM cannot be read, or a value line is malformed (shown as an
    // error).
    void Refresh(IRamWindow& ram);
    void Select(int index) { Selected = index; }
    std::string SelectedCaption() const;

    // [debugperif] selected: a caption the device offers is selected.
    void LoadSettings(const platform::TIniFile& ini);
    void SaveSettings(platform::TIniFile& ini) const;
};

}  // namespace debugger
