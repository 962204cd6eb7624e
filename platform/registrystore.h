// The per-user registry: an ini file in the per-user config folder whose
// sections are key paths ("Software\Qel\Print") and whose keys are the value
// names. Key paths compare without case and accept '\' or '/'.
#pragma once

#include <filesystem>
#include <string>

#include "platform/inifile.h"

namespace platform {

class TRegistryStore {
 public:
    // The default store lives in UserConfigDir()/registry.ini.
    TRegistryStore();
    explicit TRegistryStore(std::filesystem::path file);

    std::string ReadString(std::string_view keyPath, std::string_view name,
                           std::string_view def) const;
    long ReadInteger(std::string_view keyPath, std::string_view name, long def) const;
    // def for a value outside [min, max], as TIniFile reads one.
    long ReadInteger(std::string_view keyPath, std::string_view name, long def, long min,
                     long max) const;
    bool ReadBool(std::string_view keyPath, std::string_view name, bool def) const;
    void WriteString(std::string_view keyPath, std::string_view name, std::string_view value);
    void WriteInteger(std::string_view keyPath, std::string_view name, long value);
    void WriteBool(std::string_view keyPath, std::string_view name, bool value);
    bool KeyExists(std::string_view keyPath) const;
    bool ValueExists(std::string_view keyPath, std::string_view name) const;
    void DeleteValue(std::string_view keyPath, std::string_view name);
    void DeleteKey(std::string_view keyPath);

    const std::filesystem::path& FileName() const { return ini_.FileName(); }

 private:
    static std::string Section(std::string_view keyPath);
    TIniFile ini_;
};

}  // namespace platform
