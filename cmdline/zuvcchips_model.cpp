#include "cmdline/zuvcchips_model.h"

#include <cctype>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"

namespace zuvc {

bool AddChipEntry(pc_chipr::TDeviceRecord& rec, void* user) {
    using F = pc_chipr::TDeviceFamily;
    const char* key = "";
    switch (rec.Family()) {
        case F::Pic12Bit:
            key = "Brisa";
            break;
        case F::Pic14Bit:
            key = "Calvo";
            break;
        case F::Pic17:
            key = "Ulvan";
            break;
        case F::Pic18:
            key = "Ferix";
            break;
        case F::Sx:
            key = "\tNimbo";
            break;  // one column further right
        case F::Pic24Bit:
            key = "Klym";
            break;
        default:
            break;
    }
    static_cast<std::vector<std::string>*>(user)->push_back(rec.Name() + "\t" + key);
    return true;
}

std::vector<std::string> ChipListLines() {
    pc_chipr::SetDeviceDb(pc_dirs::UtilsDir() + "devices.dat");
    std::vector<std::string> lines;
    pc_chipr::EnumerateChips(AddChipEntry, kChipFamilies, &lines);
    return lines;
}

std::string ChipHeaderPath(const std::string& line) {
    std::string name = line.substr(0, line.find('\t'));
    if (name.empty()) return {};
    if (name.size() >= 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'P' &&
        std::toupper(static_cast<unsigned char>(name[1])) == 'I' &&
        std::toupper(static_cast<unsigned char>(name[2])) == 'C')
        name.erase(0, 3);
    return pc_dirs::DevicesDir(pc_dirs::BaseDir()) + name + ".h";
}

}  // namespace zuvc
