#include "icddriver/serial/serialconnect.h"

#include <cstdio>

#include "common/portname.h"
#include "icddriver/exports/comdiag.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/mccommands.h"
#include "icddriver/link/mcll.h"
#include "icddriver/serial/comholder.h"
#include "icddriver/serial/comport.h"
#include "platform/clock.h"
#include "platform/inifile.h"

namespace serialconnect {

using namespace icdexceptions;
using zuvicdimp::State;
using zuvicdimp::StoreError;

namespace {

int portNumber = 1;

// The port number a PORT setting names ("Com12" is port 12, never port 2);
// 0 when it names none ("Com-3").
int PortOf(const std::string& setting) { return portname::ComPortNumber(setting).value_or(0); }

// Opens the port of the settings; false with the reason in errBuf.
bool OpenPort(const std::string& setting, uint8_t* errBuf, int32_t maxLen) {
    if (!comdeviceu::IcdPort()) comdeviceu::SetIcdPort(std::make_unique<comport::TComPort>());
    comport::TComPort* port = comholder::ComIcdPort();
    if (!port) throw std::runtime_error("The port is not a COM port");
    const int n = PortOf(setting);
    if (n != 0) portNumber = n;
    try {
        port->SetActive(false);
        if (n == 0) throw comport::TComException("No port number");
        port->SetPortNumber(n);
    } catch (const std::exception&) {
        StoreError(errBuf, maxLen, comdiag::kNoSuchPort);
        return false;
    }
    try {
        port->SetActive(false);
        comdeviceu::Delay(100);
        port->SetActive(true);
    } catch (const comport::TComException& e) {
        StoreError(errBuf, maxLen, e.what());
        return false;
    } catch (const std::exception&) {
        StoreError(errBuf, maxLen, "Could not open COM port");
        return false;
    }
    return true;
}

bool Refuse(uint8_t* errBuf, int32_t maxLen, const std::string& text) {
    StoreError(errBuf, maxLen, text);
    comdeviceu::FreeIcdPort();
    return false;
}

}  // namespace

std::string McGetFirmwareVersion(int timeoutMs) {
    uint16_t word = 0x7F00;
    WithPrefix("Could not get the firmware version: ", [&] {
        mcll::SendMcCommand(0x7F00);
        mcll::ReadMcWord(word, timeoutMs);
    });
    char text[16];
    std::snprintf(text, sizeof text, "%x.%.2x", static_cast<unsigned>(word >> 8),
                  static_cast<unsigned>(word & 0x7F));
    return text;
}

bool McConnect(uint8_t* errBuf, int32_t maxLen) {
    State().DetectedTargetName.clear();
    try {
        mcll::ResetMcLink();
        mccommands::McSetBaudRate(19200);
        mccommands::McInitializeIcd(500);
        State().IcdFirmwareText = "MC " + McGetFirmwareVersion(500);
        return true;
    } catch (const EICDCannotChangeBaudRate&) {
        return Refuse(errBuf, maxLen, "Cannot detect ICD type");
    } catch (const EICDnoresponse&) {
        return Refuse(errBuf, maxLen, "No response from icd, check connection and power to icd");
    } catch (const EICDException& e) {
        return Refuse(errBuf, maxLen, e.Message());
    }
}

bool EstablishCommunication(const std::string& iniFile, uint8_t* errBuf, int32_t maxLen) {
    zuvicdimp::ForgetConnection();
    State().SettingsFile = iniFile;
    const platform::TIniFile ini(iniFile);
    const std::string section = zuvicdimp::IniSectionName(kDriverName);
    State().PortSetting = ini.ReadString(section, "PORT", "Com1");
    State().BaudRate = zuvicdimp::ReadBaudRate(ini, section, "BAUD_RATE", kDefaultBaudRate);
    if (!OpenPort(State().PortSetting, errBuf, maxLen)) return false;

    try {
        State().IcdType = icdconnect::IdentifyIcd();
    } catch (const std::exception& e) {
        return Refuse(errBuf, maxLen, e.what());
    }
    platform::Clock().SleepMs(1);
    switch (State().IcdType) {
        case zuvicdimp::itZuvIcd:
        case zuvicdimp::itVorka:
            return icdconnect::EstablishCommunication(errBuf, maxLen);
        case zuvicdimp::itNeedsReload:
        case zuvicdimp::itFirmwareFailed:
            return icdconnect::AcceptReloadKind(errBuf, maxLen);
        case zuvicdimp::itUnexpected:
            return Refuse(errBuf, maxLen, "No response from icd, The firmware loaded is wrong ");
        case zuvicdimp::itNone:
            return McConnect(errBuf, maxLen);
        default:
            return Refuse(errBuf, maxLen, "The current ICD firmware is not supported");
    }
}

int PortNumber() { return portNumber; }

int SettingsPortNumber() {
    if (State().SettingsFile.empty()) return comdiag::kNoPort;
    const int n = PortOf(State().PortSetting);
    return n != 0 ? n : comdiag::kNoPort;
}

bool OptionLines(std::vector<std::string>& lines) {
    lines.clear();
    const uint8_t type = State().IcdType;
    const bool maker = type == zuvicdimp::itZuvIcd || type == zuvicdimp::itNeedsReload ||
                       type == zuvicdimp::itVorka || type == zuvicdimp::itFirmwareFailed;
    // Without a port there is nothing to ask: the lines still tell the
    // host which ports there are.
    if (maker && comdeviceu::IcdPort()) {
        try {
            icdconnect::EnsureIcdResponds();
        } catch (const std::exception&) {
            return false;
        }
    }
    std::string ports;
    for (int n = 1; n <= 9; ++n) {
        if (!comport::IsComPortAvailable(n)) continue;
        if (!ports.empty()) ports += ",";
        ports += "Com" + std::to_string(n);
    }
    lines =
        zuvicdimp::OptionLines("Port;L;" + ports + ";Com" + std::to_string(portNumber) +
                                   ";PC Serial communications port to be used for the ICD",
                               "Baud Rate;I;;" + std::to_string(State().BaudRate) +
                                   ";Speed for the serial communications from the PC to the ICD");
    return true;
}

void ResetSerialConnection() { portNumber = 1; }

}  // namespace serialconnect
