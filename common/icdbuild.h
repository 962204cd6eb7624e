// Which build of the ICD driver a program connects through first, one
// answer for icd (its automatic connection, Tools > ICD, the debugger's
// ICD Program button) and the IDE's debugger: the build qel.ini names in
// [Tavi-DEBUGGER] ICD-KIND (the driver index the last connection chosen
// stored), else the USB build: most machines have no serial port for the
// other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class TIniFile;
}

namespace icdbuild {

// The driver indexes: the serial build zuvicd and the USB build zuvusb.
inline constexpr uint8_t kSerial = 0;
inline constexpr uint8_t kUsb = 1;
// Where nothing is stored.
inline constexpr uint8_t kDefault = kUsb;

inline constexpr const char* kSection = "Tavi-DEBUGGER";
inline constexpr const char* kKey = "ICD-KIND";

// The names the builds give themselves (DBG_NAME).
inline constexpr const char* kSerialName = "ZER-Izivur";
inline constexpr const char* kUsbName = "VED-IDO";
// The build a driver's name is; none for another debugger (the simulator).
std::optional<uint8_t> BuildOfName(const std::string& driverName);
const char* BuildName(uint8_t build);

// The build stored; none when the key is missing or names no build.
std::optional<uint8_t> StoredBuild(const platform::TIniFile& ini);
// The build stored, else kDefault.
uint8_t FirstBuild(const platform::TIniFile& ini);
// The build a program falls back to when build's library is not there.
inline uint8_t OtherBuild(uint8_t build) { return build == kUsb ? kSerial : kUsb; }
// Stores build as the one chosen (the index masked with 0x7f, as the
// driver index is kept).
void StoreBuild(platform::TIniFile& ini, uint8_t build);

}  // namespace icdbuild
