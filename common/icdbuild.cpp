#include "common/icdbuild.h"

#include "platform/inifile.h"

namespace icdbuild {

std::optional<uint8_t> BuildOfName(const std::string& driverName) {
    if (platform::SameText(driverName, kSerialName)) return kSerial;
    if (platform::SameText(driverName, kUsbName)) return kUsb;
    return std::nullopt;
}

const char* BuildName(uint8_t build) { return build == kSerial ? kSerialName : kUsbName; }

std::optional<uint8_t> StoredBuild(const platform::TIniFile& ini) {
    // A value that is no driver index (a hand edit, "x") stores nothing.
    constexpr long kNone = -1;
    const long stored = ini.ReadInteger(kSection, kKey, kNone);
    if (stored == kSerial || stored == kUsb) return static_cast<uint8_t>(stored);
    return std::nullopt;
}

uint8_t FirstBuild(const platform::TIniFile& ini) { return StoredBuild(ini).value_or(kDefault); }

void StoreBuild(platform::TIniFile& ini, uint8_t build) {
    ini.WriteInteger(kSection, kKey, build & 0x7f);
}

}  // namespace icdbuild
