// The connection dialog "Start Connection" without its form: it chooses the
// driver build and the port, opens the connection to the ICD, reads the
// driver's option lines and hands the result to the main window in a
// Tconnectioninfo. It connects automatically from the settings in qel.ini,
// falling back to the dialog, or when the user presses Connect. The form
// derives from it and shows its state; without a form the dialog counts as
// cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/portname.h"

namespace platform {
class TIniFile;
}

namespace icd {

// The kind of ICD, from the first letter of its firmware text.
enum TIcdKind : uint8_t {
    ikMicrochip = 0,    // "MC " and a version
    ikOwn = 1,          // "ZUV " and a version
    ikNeedsReload = 2,  // "Unknown" or "Unknownnew"
};

struct Tconnectioninfo {
    bool Connected = false;
    std::string Processor;  // the detected target's part name
    std::string Port;       // "COM1", or a USB device entry
    // What Port names, for the checks that go by the kind of unit: the
    // listed USB device's description ("ZUV Umbo40" for "Umbo4013"), else
    // Port itself (portname::UnitName).
    std::string Unit;
    int32_t BaudRate = 0;
    uint8_t IcdKind = ikMicrochip;
    std::string Firmware;  // the "ICD F/W" option
    std::string LastError;
    uint8_t TargetFamilies = 0;     // 0x02 PIC16, 0x04 PIC18, 0x10 dsPIC
    uint8_t TargetFamiliesRaw = 0;  // bit 0 PIC16, bit 1 PIC18, bit 2 dsPIC
    bool IsProgrammer = false;      // the production programmer ("ZUV VORKA ")
    bool NewFirmware = false;       // the fifth character is "2"
};

// What a firmware text says about the ICD. The kind stays as it was for a
// text that names none.
struct TFirmwareClass {
    uint8_t IcdKind = ikMicrochip;
    bool IsProgrammer = false;
    bool NewFirmware = false;
};
// automatic: the connect sequence's own reading, in which "Unknownnew"
// also counts as the new kind; the Connect button goes by the fifth
// character alone.
void ClassifyFirmware(const std::string& firmware, bool automatic, TFirmwareClass& result);

// The value (fourth field) of the first option line "Name;Type;Choices;
// Value;Description" whose name matches without case; empty when none.
std::string OptionValue(const std::vector<std::string>& lines, const std::string& name);

// The driver's own qel.ini section: its name upper-cased, blanks as "_".
std::string DriverSection(const std::string& driverName);
// The main window's display section for a port: "ZER-IZIVUR" for a COM
// port, else "VED-IDO".
std::string DisplaySection(const std::string& port);

// Whether a port name names a serial port of the computer ("COMn") rather
// than a USB ICD.
bool IsComPort(const std::string& port);

// The box that says qel.ini at path could not be written, and why, with
// what follows from it; said once a run for each file, as every later
// write fails alike.
void ShowReadOnly(const std::string& path, const std::string& reason,
                  const std::string& consequence = {});
// The settings file the driver reads the connection from: qel.ini, or,
// once qel.ini could not keep the connection chosen, for the rest of the
// run a copy of it in the per-user state folder that holds it (the copy
// goes when the program ends).
std::string ConnectionSettingsPath();
// A new run (tests): qel.ini holds the connection again, and a failure to
// write it is said again.
void ResetSettingsRun();
// Removes the copy a run ended by force (kill -9, a crash) left behind;
// called while this copy holds the one-copy lock, so no other run owns it.
void DropLeftoverConnectionCopy();

// The communication test of the selected build on one port (USB: a device
// index; serial: a COM port number; -1: the driver's own port). Ran: the
// tests went through to their report; otherwise Report says what
// interrupted them.
struct TCommTest {
    bool Ran = false;
    std::string Report;
    // The line of the first step that failed, or what interrupted the
    // tests; empty when every step passed.
    std::string FirstFailure() const;
};
TCommTest TestComm(int32_t port);
// The report as Check COMM shows it: in a plain box when the tests ran,
// with caption "ICD" when they were interrupted; heading, when given, is
// its first line.
void ShowCommReport(const TCommTest& test, const std::string& heading = {});

// The baud rates the list offers for a COM port, and for a USB ICD, whose
// own speed is 250000: a line that fails there can be taken down to one of
// the others.
inline const std::vector<std::string> kBaudRates = {"9600", "19200", "38400", "57600", "115200"};
inline constexpr const char* kUsbBaudText = "250000";
inline const std::vector<std::string> kUsbBaudRates = {"9600",  "19200",  "38400",
                                                       "57600", "115200", kUsbBaudText};

// What the dialog says when it finds no ICD at all, and when it finds none
// of the kind the settings name.
inline constexpr const char* kNoIcdFound =
    "No ICD was found: no USB ICD is listed and no serial port (COM1 to COM8) opens. Check "
    "that the ICD is plugged in and has power, that the USB driver library (libftd2xx.so) is "
    "installed, and that you may open the serial port.";
inline constexpr const char* kNoUsbIcdFound =
    "No USB ICD was found: check that it is plugged in and has power, and that the USB driver "
    "library (libftd2xx.so) is installed.";
inline constexpr const char* kNoSerialPortFound =
    "No serial port (COM1 to COM8) opens: check that you may open it.";

class TCntdlgModel {
 public:
    TCntdlgModel();
    virtual ~TCntdlgModel() = default;
    TCntdlgModel(const TCntdlgModel&) = delete;
    TCntdlgModel& operator=(const TCntdlgModel&) = delete;

    // "+S" and "+U" of the command line: the build to use first.
    bool ForceSerial = false;
    bool ForceUsb = false;
    // The main window's connection, which Connect fills directly, and its
    // display settings, loaded after Connect reached the maker's ICD.
    Tconnectioninfo* MainConnection = nullptr;
    std::function<void(platform::TIniFile&, const std::string&)> LoadMainWindowSettings;
    // "Abort": the program ends.
    std::function<void()> OnAbort;
    // Told each step of the connect sequence as it starts, so the notice
    // that the program shows meanwhile can say how far it got.
    std::function<void(const std::string& step)> OnProgress;

    // The connect sequence: automatically from the stored settings (then
    // the dialog when that fails), or the dialog alone. info.Connected is
    // the result.
    void ConnectFromSettings(bool autoConnect, Tconnectioninfo& info);

    // The port list: the USB devices of the USB build, then COM1 to COM8
    // where the serial build finds the port. The port chosen stays chosen,
    // listed or not (first in the list when it is not); without one, the
    // first entry is.
    void FormCreate();
    // Disconnects the current driver; when that worked, lists the ports
    // again. Then the port rule.
    void FormShow();
    // The port rule: a COM port offers its baud rates with 115200 selected,
    // a USB ICD its own with 250000 selected.
    void ComportChange();
    // Connect: true when the dialog closes with OK.
    bool Button1Click();
    // Check COMM: the communication test on the port chosen, for an ICD
    // that does not connect; the report is shown and the dialog stays.
    void CheckCommClick();
    void AbortClick();
    void EnableAll();
    void DisableAll();

    // The port combo.
    const std::vector<std::string>& Ports() const { return ports_; }
    const std::string& PortText() const { return portText_; }
    // What the chosen port names among the devices listed with the ports,
    // as Tconnectioninfo::Unit says it.
    std::string PortUnit() const;
    // Selects the entry equal to text without case; false (nothing
    // changes) when there is none.
    bool SelectPort(const std::string& text);
    void SetPortText(const std::string& text);
    // The baud combo: a drop-down list of the rates the port's kind offers.
    const std::string& BaudText() const { return baudText_; }
    void SetBaudText(const std::string& text);
    const std::vector<std::string>& BaudRates() const;
    // What the dialog says above its buttons: why the last connection
    // failed, or that no ICD was found; empty when there is nothing to say.
    const std::string& Message() const { return message_; }
    // Connect, Abort and both combos; Connect also needs a port to offer.
    bool ControlsEnabled() const { return controlsEnabled_; }
    bool ConnectEnabled() const { return controlsEnabled_ && !ports_.empty(); }

    // What the last connection reported.
    uint8_t IcdKind() const { return icdKind_; }
    const std::string& Processor() const { return processor_; }
    const std::string& Firmware() const { return firmware_; }
    const std::string& LastError() const { return lastError_; }
    bool IsProgrammer() const { return isProgrammer_; }
    bool NewFirmware() const { return newFirmware_; }

 protected:
    // Shows the dialog modally; true when it closed with OK (Connect did
    // the connecting). Without a form it cannot be answered.
    virtual bool ShowDialog() { return false; }
    // The form follows the state.
    virtual void ViewChanged() {}

 private:
    enum TAutoResult { arConnected, arFailed, arStop };
    // The automatic attempt; arStop when no driver can be bound.
    TAutoResult AutoConnect(bool forced, bool forcedSelected);
    // Reads the option lines into the dialog's state.
    void ReadOptions(bool automatic);
    // DBG_GET_SUPPORTED_TARGETS, tried twice; fallback when both fail.
    void ReadFamilies(uint8_t fallback);
    void FillInfo(Tconnectioninfo& info) const;
    // The port, baud rate and driver index; throws when the file cannot be
    // written.
    // Whether the settings file at iniPath already holds this connection
    // (port, rate and driver build) as WriteConnection would write it.
    bool StoresConnection(const std::string& iniPath, const std::string& port,
                          const std::string& baud) const;
    void WriteConnection(platform::TIniFile& ini, const std::string& port,
                         const std::string& baud) const;
    // Stores the connection in qel.ini; when that cannot be written, says
    // so once and keeps the connection for this run in the copy that
    // ConnectionSettingsPath names, leaving qel.ini as it was. The path the
    // driver is to read it from; empty when not even the copy can be made,
    // which is said when the connection is still to be made
    // (beforeConnecting).
    std::string RememberConnection(const std::string& port, const std::string& baud,
                                   bool beforeConnecting) const;
    void Progress(const std::string& step) const {
        if (OnProgress) OnProgress(step);
    }
    void Changed() { ViewChanged(); }
    // Chooses port as it is spelled: in place of the entry that names the
    // same port ("com3" for COM3, "Umbo40" for "ZUV Umbo40"), else put
    // first in the list. Without a port, the first entry of the kind
    // serial says, or the first of all.
    void ChoosePort(const std::string& port, std::optional<bool> serial = std::nullopt);
    // The number the communication test takes for an entry, by the rule of
    // the driver that opens it: a COM port's number, a USB entry's device
    // index among the devices listed; none when the entry names no port.
    std::optional<int32_t> PortNumber(const std::string& entry) const;
    // Why an entry opens no port: portname's texts for a USB entry.
    std::string NoPortText(const std::string& entry) const;

    std::vector<std::string> ports_;
    // The USB devices listed with ports_: a device the driver holds open is
    // not listed, so their indexes are read as the list is made.
    std::vector<portname::TListedDevice> usbDevices_;
    // The COM ports listed with ports_, as the serial build found them.
    std::vector<std::string> comPorts_;
    std::string portText_;
    std::string baudText_ = "115200";
    std::string message_;
    bool controlsEnabled_ = true;

    bool connected_ = false;
    int32_t baudRate_ = 0;
    std::string processor_;
    std::string firmware_;
    std::string lastError_;
    uint8_t icdKind_ = ikMicrochip;
    bool isProgrammer_ = false;
    bool newFirmware_ = false;
    uint8_t families_ = 0;
    uint8_t familiesRaw_ = 0;
};

}  // namespace icd
