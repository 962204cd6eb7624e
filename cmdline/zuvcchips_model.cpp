#include "cmdline/zuvcchips_model.h"

#include <cctype>

#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "compiler/compilertable.h"

namespace zuvc {

bool AddChipEntry(pc_chipr::TDeviceRecord& rec, void* user) {
    // The family key is the compiler that takes the device's projects.
    const auto family = static_cast<uint8_t>(rec.Family());
    std::string key = shell::FamilyCompiler(shell::DeviceFamilyLetter(family));
    if (rec.Family() == pc_chipr::TDeviceFamily::Sx) key = "\t" + key;  // one column further right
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
    return pc_dirs::CompilerDir() + "devices/" + name + ".h";
}

}  // namespace zuvc
