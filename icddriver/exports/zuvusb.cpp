// The exports of the USB build (zuvusb): its name, the connection over the
// USB-serial driver library, the option lines built from its device list,
// and the library's own load and unload, which bind the driver library
// first and free it last.
#include <array>
#include <span>
#include <string>
#include <vector>

#include "abi/zuvicd.h"
#include "common/byteorder.h"
#include "common/portname.h"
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
constexpr const char* kDefaultPort = "Umbo40";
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
    std::string port;
    int baud;
};

TPortSettings ReadPortSettings() {
    platform::TIniFile ini(State().SettingsFile);
    const std::string section = IniSectionName(kDriverName);
    return {ini.ReadString(section, "PORT", kDefaultPort),
            ReadBaudRate(ini, section, "BAUD_RATE", kDefaultUsbBaudRate)};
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

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

struct TListedDevice {
    std::string description;  // as the device reports it ("ZUV Umbo40")
    int32_t index;
};

// The maker's devices the USB driver lists (none open: the driver's own
// device is closed first).
std::vector<TListedDevice> ListedDevices() {
    std::vector<uint8_t> list(static_cast<size_t>(d2commu::kMaxUsbDevices) *
                              d2commu::kUsbDeviceInfoSize);
    int32_t count = 0;
    d2commu::GetDeviceInfo(count, list);
    std::vector<TListedDevice> devices;
    for (int32_t i = 0; i < count; ++i) {
        const std::span<const uint8_t> entry(list.data() + i * d2commu::kUsbDeviceInfoSize,
                                             d2commu::kUsbDeviceInfoSize);
        devices.push_back({FromShortString(entry.data() + d2commu::kUsbInfoDescription),
                           static_cast<int32_t>(byteorder::GetU32(entry, d2commu::kUsbInfoIndex))});
    }
    return devices;
}

// The description without the maker's prefix, as the option line shows it.
std::string DeviceShortName(const std::string& description) {
    return Trim(description.size() > 4 ? description.substr(4) : "");
}

// The devices as the option line shows them: the description without the
// maker's prefix, and the index after every device but the first.
std::string DeviceList(const std::vector<TListedDevice>& devices) {
    std::string text;
    for (const auto& d : devices) {
        if (d.index == 0)
            text += DeviceShortName(d.description);
        else
            text += "," + DeviceShortName(d.description) + std::to_string(d.index);
    }
    return text.empty() ? "No USB Devices found" : text;
}

using usbdiag::kNoDevice;

// The device index a PORT setting names. The hosts store a device's name
// (its description, with or without the maker's prefix) and its index
// after it, none for index 0: "Umbo40", "Umbo4013" (index 13, never 3). A
// setting that begins with a listed device's name takes the whole number
// after it. Any other names the index of its last character when that is
// 1-9, else 0; a number of two digits or more ending in 1-9 ("COM13")
// would then be read by its last digit alone, and names no device the
// driver can open: kNoDevice.
int DeviceIndex(const std::string& port, const std::vector<TListedDevice>& devices) {
    for (const auto& d : devices)
        for (const std::string& name : {d.description, DeviceShortName(d.description)})
            if (const auto index = portname::IndexAfterName(port, name)) return *index;
    if (port.empty()) return 0;
    size_t first = 0;
    portname::NumberAtEnd(port, &first);
    const char last = port.back();
    if (last < '1' || last > '9') return 0;
    return port.size() - first == 1 ? last - '0' : kNoDevice;
}

int SettingsDeviceIndex() { return DeviceIndex(ReadPortSettings().port, ListedDevices()); }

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
    State().PortSetting = settings.port;
    State().BaudRate = settings.baud;
    d2commu::TD2Comm* port = UsbPort();
    if (!port) throw std::runtime_error("The port is not a USB port");
    if (port->IsOpen()) port->Close();
    port->SetBaudRate(settings.baud);
    const int index = DeviceIndex(settings.port, ListedDevices());
    if (index == kNoDevice) {
        StoreError(ErrBuf, MaxLen, usbdiag::kNoSuchPort);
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
        const std::vector<TListedDevice> devices = ListedDevices();
        const TPortSettings settings = ReadPortSettings();
        if (port) {
            const int index = DeviceIndex(settings.port, devices);
            if (index != kNoDevice) port->OpenByIndex(index);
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
