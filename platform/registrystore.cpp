#include "platform/registrystore.h"

#include "platform/userdirs.h"

namespace platform {

TRegistryStore::TRegistryStore() : ini_(UserConfigDir() / "registry.ini") {}

TRegistryStore::TRegistryStore(std::filesystem::path file) : ini_(std::move(file)) {}

std::string TRegistryStore::Section(std::string_view keyPath) {
    std::string s;
    for (char c : keyPath) {
        if (c == '/') c = '\\';
        if (c == '\\' && (s.empty() || s.back() == '\\')) continue;
        s += c;
    }
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

std::string TRegistryStore::ReadString(std::string_view keyPath, std::string_view name,
                                       std::string_view def) const {
    return ini_.ReadString(Section(keyPath), name, def);
}
long TRegistryStore::ReadInteger(std::string_view keyPath, std::string_view name, long def) const {
    return ini_.ReadInteger(Section(keyPath), name, def);
}
long TRegistryStore::ReadInteger(std::string_view keyPath, std::string_view name, long def,
                                 long min, long max) const {
    return ini_.ReadInteger(Section(keyPath), name, def, min, max);
}
bool TRegistryStore::ReadBool(std::string_view keyPath, std::string_view name, bool def) const {
    return ini_.ReadBool(Section(keyPath), name, def);
}
void TRegistryStore::WriteString(std::string_view keyPath, std::string_view name,
                                 std::string_view value) {
    ini_.WriteString(Section(keyPath), name, value);
}
void TRegistryStore::WriteInteger(std::string_view keyPath, std::string_view name, long value) {
    ini_.WriteInteger(Section(keyPath), name, value);
}
void TRegistryStore::WriteBool(std::string_view keyPath, std::string_view name, bool value) {
    ini_.WriteBool(Section(keyPath), name, value);
}
bool TRegistryStore::KeyExists(std::string_view keyPath) const {
    return ini_.SectionExists(Section(keyPath));
}
bool TRegistryStore::ValueExists(std::string_view keyPath, std::string_view name) const {
    return ini_.ValueExists(Section(keyPath), name);
}
void TRegistryStore::DeleteValue(std::string_view keyPath, std::string_view name) {
    ini_.DeleteKey(Section(keyPath), name);
}
void TRegistryStore::DeleteKey(std::string_view keyPath) { ini_.EraseSection(Section(keyPath)); }

}  // namespace platform
