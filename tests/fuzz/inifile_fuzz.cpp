// Settings and project files: every section and key read as text, number
// and flag, then writes, which must read back and leave the rest readable;
// then a burst of writes in one update, after which the writer's memory and
// a fresh reader of the file agree, and the numbered list of a section.
#include <algorithm>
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

    const auto left = ini.ReadSections();
    const std::string first = left.empty() ? std::string("Fuzz") : left.front();
    ini.BeginUpdate();
    for (const auto& [key, value] : ini.ReadSectionValues(first))
        ini.WriteString("Copy", key, value);
    ini.WriteString(section, "Count", "2147483647");
    ini.DeleteKey(section, "Count");
    ini.WriteInteger(section, "Count", 99);
    ini.EndUpdate();
    const platform::TIniFile fresh(ini.FileName());
    if (fresh.ReadSections() != ini.ReadSections()) std::abort();
    for (const std::string& s : fresh.ReadSections())
        if (fresh.ReadSectionValues(s) != ini.ReadSectionValues(s)) std::abort();
    const auto numbers = ini.ListNumbers(section, ini.ReadInteger(section, "Count", 0));
    if (numbers.size() > 99 || !std::is_sorted(numbers.begin(), numbers.end())) std::abort();
    return 0;
}
