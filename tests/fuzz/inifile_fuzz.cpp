// Settings and project files: every section and key read as text, number
// and flag, then writes, which must read back and leave the rest readable.
#include <cstdlib>

#include "platform/inifile.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::TIniFile ini(fuzzsupport::WriteFile("in.ini", std::span(data, size)));
    std::vector<std::string> sections = ini.ReadSections();
    if (sections.size() > 8) sections.resize(8);
    for (const std::string& section : sections) {
        auto values = ini.ReadSectionValues(section);
        if (values.size() > 8) values.resize(8);
        for (const auto& [key, value] : values) {
            if (ini.ReadString(section, key, "") != value) std::abort();
            ini.ReadInteger(section, key, 7);
            ini.ReadBool(section, key, true);
            long v = 0;
            platform::ParseInteger(value, v);
        }
        ini.SectionExists(section);
        ini.ValueExists(section, "Key");
    }
    std::string section = sections.empty() ? std::string("Fuzz") : sections.front();
    bool had = ini.ValueExists(section, "Written");
    ini.WriteString(section, "Written", "a value");
    if (ini.ReadString(section, "Written", "") != "a value") std::abort();
    ini.WriteInteger("New Section", "Number", -12);
    if (ini.ReadInteger("new section", "NUMBER", 0) != -12) std::abort();
    ini.DeleteKey(section, "Written");
    if (!had && ini.ValueExists(section, "Written")) std::abort();
    ini.EraseSection(section);
    ini.ReadSections();
    return 0;
}
