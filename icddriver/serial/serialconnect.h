// Connecting the serial build: the COM port named in the settings file is
// opened, what answers on it is identified (the maker's ICD, the production
// programmer, or Microchip's ICD, which announces nothing) and connected to
// by its kind; and the option lines the hosts show for this build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace serialconnect {

// The build's name; its settings section is "ZER-IZIVUR".
inline constexpr const char* kDriverName = "ZER-Izivur";
inline constexpr int kDefaultBaudRate = 115200;

// The connection step of DBG_ESTABLISH_COMMUNICATION, run under the
// caller's lock (the firmware update runs it again under its own): reads
// PORT and BAUD_RATE from the build's section of iniFile, opens the port
// and connects. False with the reason in errBuf; a connection that found
// no usable ICD leaves no port behind.
bool EstablishCommunication(const std::string& iniFile, uint8_t* errBuf, int32_t maxLen);

// Microchip's ICD behind the COM port: 19200 baud, initialised, its
// firmware version as the firmware text "MC " + version.
bool McConnect(uint8_t* errBuf, int32_t maxLen);
// Command 0x7F00: the major number in hexadecimal, ".", the minor number
// with its top bit cleared as two hexadecimal digits.
std::string McGetFirmwareVersion(int timeoutMs);

// The COM port number of the last connection (1-9), 1 at the start.
int PortNumber();
// The COM port number the PORT setting of the last connection attempt
// names; comdiag::kNoPort when it names none, or there was no attempt.
int SettingsPortNumber();
// The six option lines of DBG_GET_OPTIONS; false, with no lines, when a
// connected ICD of the maker does not answer.
bool OptionLines(std::vector<std::string>& lines);

// Library load: port 1.
void ResetSerialConnection();

}  // namespace serialconnect
