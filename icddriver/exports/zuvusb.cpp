// The exports of the USB build (zuvusb): its name, the connection over the
// USB-serial driver library, the option lines built from its device list,
// and the library's own load and unload, which bind the driver library
// first and free it last.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "abi/zuvicd.h"
#include "common/byteorder.h"
#include "common/portname.h"
#include "icddriver/exports/comdiag.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icdproduction.h"
#include "icddriver/exports/tavilauncher.h"
#include "icddriver/exports/usbdiag.h"
#include "icddriver/exports/zuvicdexports.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/d2commu.h"
#include "icddriver/link/d2xxunit.h"
#include "platform/clock.h"
#include "platform/inifile.h"

using namespace zuvicdimp;

namespace {

constexpr const char* kDriverName = "VED-IDO";
constexpr const char* kDllVersion = "0.01";
constexpr int kDefaultUsbBaudRate = 250000;

// The driver library is bound before the modules start and freed after
// they stopped, so the port is closed while its entry points still exist.
// Made on the first export call rather than by a static initialiser: the
// statics of the modules it starts are only certain to exist by then.
bool Establish(const std::string& iniFile, uint8_t* ErrBuf, int32_t MaxLen);
bool SwitchPort(bool open);
int SettingsDeviceIndex();

struct TLibraryLifetime {
    TLibraryLifetime() noexcept {
        try {
            d2xxunit::LoadFtdiDriver();
            LibraryLoad();
            zuvicdimp::SetEstablishHandler(Establish);
            tavilauncher::SetPortSwitch(SwitchPort);
            icdproduction::SetProductionRules(icdproduction::kUsbRules);
            usbdiag::InstallUsbPortSteps(SettingsDeviceIndex);
        } catch (...) {
        }
    }
    ~TLibraryLifetime() {
        try {
            LibraryUnload();
            d2xxunit::FreeFtdiDriver();
        } catch (...) {
        }
    }
};

struct TPortSettings {
    std::optional<std::string> port;  // none: the settings have no PORT
    int baud;
};

TPortSettings ReadPortSettings() {
    platform::TIniFile ini(State().SettingsFile);
    const std::string section = IniSectionName(kDriverName);
    std::optional<std::string> port;
    if (ini.ValueExists(section, "PORT")) port = ini.ReadString(section, "PORT", "");
    return {port, ReadBaudRate(ini, section, "BAUD_RATE", kDefaultUsbBaudRate)};
}

d2commu::TD2Comm* UsbPort() { return dynamic_cast<d2commu::TD2Comm*>(comdeviceu::IcdPort()); }

// The launch of icd closes the device and opens it again the way it was
// opened, at the speed it ran at (closing forgets the speed).
bool SwitchPort(bool open) {
    d2commu::TD2Comm* port = UsbPort();
    if (!port) return false;
    if (!open) {
        const int baud = port->BaudRate();
        if (!port->IsOpen() || !port->Close()) return false;
        port->SetBaudRate(baud);
        return true;
    }
    if (!port->Reopen()) throw std::runtime_error(port->LastErrorText());
    return true;
}

// The maker's devices the USB driver lists (none open: the driver's own
// device is closed first).
std::vector<portname::TListedDevice> ListedDevices() {
    std::vector<uint8_t> list(static_cast<size_t>(d2commu::kMaxUsbDevices) *
                              d2commu::kUsbDeviceInfoSize);
    int32_t count = 0;
    d2commu::GetDeviceInfo(count, list);
    std::vector<portname::TListedDevice> devices;
    for (int32_t i = 0; i < count; ++i) {
        const std::span<const uint8_t> entry(list.data() + i * d2commu::kUsbDeviceInfoSize,
                                             d2commu::kUsbDeviceInfoSize);
        devices.push_back({FromShortString(entry.data() + d2commu::kUsbInfoDescription),
                           static_cast<int>(byteorder::GetU32(entry, d2commu::kUsbInfoIndex))});
    }
    return devices;
}

// The devices as the option line shows them: the description without the
// maker's prefix, and the index after every device but device 0.
std::string DeviceList(const std::vector<portname::TListedDevice>& devices) {
    std::string text;
    for (const auto& d : devices)
        text += (text.empty() ? "" : ",") +
                portname::DeviceEntry(portname::ShortName(d.description), d.index);
    return text.empty() ? "No USB Devices found" : text;
}

// The device index a PORT setting names: the hosts store a listed device's
// entry, by its description or its short name ("Umbo40", "ZUV Umbo4013").
// Anything else is no device, and none is opened for it; nor is one for an
// entry two listed devices share. Without a PORT, the first device listed.
int DeviceIndex(const std::optional<std::string>& port,
                const std::vector<portname::TListedDevice>& devices) {
    if (!port) return devices.empty() ? comdiag::kNoPort : devices.front().index;
    return portname::ListedDeviceIndex(*port, devices).value_or(comdiag::kNoPort);
}

// Why a PORT setting opens no device.
std::string NoDeviceText(const std::optional<std::string>& port,
                         const std::vector<portname::TListedDevice>& devices) {
    return port ? portname::NoListedDeviceText(*port, devices) : comdiag::kNoSuchPort;
}

// The device the settings of the last connection attempt name.
int SettingsDeviceIndex() {
    if (State().SettingsFile.empty()) return comdiag::kNoPort;
    return DeviceIndex(ReadPortSettings().port, ListedDevices());
}

// The connection step under the lock: the firmware update runs it again
// without letting go of the lock.
bool Establish(const std::string& iniFile, uint8_t* ErrBuf, int32_t MaxLen) {
    ForgetConnection();
    State().SettingsFile = iniFile;
    if (!comdeviceu::IcdPort()) {
        auto port = std::make_unique<d2commu::TD2Comm>();
        port->SetReconnectCallback([] { icdconnect::EnsureIcdResponds(); });
        comdeviceu::SetIcdPort(std::move(port));
    }
    const TPortSettings settings = ReadPortSettings();
    State().PortSetting = settings.port.value_or("");
    State().BaudRate = settings.baud;
    d2commu::TD2Comm* port = UsbPort();
    if (!port) throw std::runtime_error("The port is not a USB port");
    if (port->IsOpen()) port->Close();
    port->SetBaudRate(settings.baud);
    const std::vector<portname::TListedDevice> devices = ListedDevices();
    const int index = DeviceIndex(settings.port, devices);
    if (index == comdiag::kNoPort) {
        StoreError(ErrBuf, MaxLen, NoDeviceText(settings.port, devices));
        return false;
    }
    if (!port->OpenByIndex(index)) {
        StoreError(ErrBuf, MaxLen, "Could not open the USB port. " + port->LastErrorText());
        return false;
    }
    return icdconnect::ConnectIcd(ErrBuf, MaxLen);
}

}  // namespace

void zuvicdexports::LoadLibraryOnce() noexcept { static TLibraryLifetime lifetime; }

using zuvicdexports::LoadLibraryOnce;

extern "C" {

void DBG_NAME(uint8_t* Result) {
    LoadLibraryOnce();
    ToShortString(kDriverName, Result);
}

void DBG_DLL_VERSION(uint8_t* Result) {
    LoadLibraryOnce();
    ToShortString(kDllVersion, Result);
}

uint8_t DBG_ESTABLISH_COMMUNICATION(const uint8_t* IniFile, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    // Nothing is recorded before the lock is taken: a call refused because
    // another one runs must leave that call's settings and flags alone.
    if (!BeginCommand("DBG_ESTABLISH_COMMUNICATION", ErrBuf, MaxLen)) return 0;
    const bool ok = Guarded(ErrBuf, MaxLen,
                            [&] { return Establish(FromShortString(IniFile), ErrBuf, MaxLen); });
    EndCommand();
    return ok;
}

uint8_t DBG_GET_OPTIONS(TShortString* Options, int32_t* Count) {
    LoadLibraryOnce();
    // Reopening the port under a running locked call would pull it from
    // under that call's feet.
    if (comdeviceu::BusyFlag != 0 || !comdeviceu::IcdPort() || !Options || !Count) return 0;
    TShortString ignored;
    return Guarded(ignored, 255, [&] {
        icdconnect::EnsureIcdResponds();
        *Count = 0;
        d2commu::TD2Comm* port = UsbPort();
        if (port && port->IsOpen()) port->Close();
        const std::vector<portname::TListedDevice> devices = ListedDevices();
        const TPortSettings settings = ReadPortSettings();
        if (port) {
            const int index = DeviceIndex(settings.port, devices);
            if (index != comdiag::kNoPort) port->OpenByIndex(index);
            port->SetBaudRate(settings.baud);
        }
        const auto lines =
            OptionLines("Port;SR;;" + DeviceList(devices) +
                            ";PC USB communications device to be used for the ICD",
                        "Baud Rate;IR;;" + std::to_string(settings.baud) +
                            ";Speed for the serial communications from the PC to the ICD");
        for (const auto& line : lines) ToShortString(line, Options[(*Count)++]);
        return true;
    });
}

uint8_t DBG_DISCONNECT(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    if (!comdeviceu::IcdPort()) return 1;
    if (!BeginCommand("DBG_DISCONNECT", ErrBuf, MaxLen)) return 0;
    const bool ok = Guarded(ErrBuf, MaxLen, [] {
        auto* port = comdeviceu::IcdPort();
        port->SetDtr(false);
        if (auto* usb = UsbPort(); usb && usb->IsOpen()) usb->Close();
        // The ICD needs the line down a while; the host's messages wait.
        platform::Clock().SleepMs(1000);
        comdeviceu::FreeIcdPort();
        ForgetConnection();
        return true;
    });
    EndCommand();
    return ok;
}

}  // extern "C"
