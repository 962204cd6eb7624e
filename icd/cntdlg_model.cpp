#include "icd/cntdlg_model.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string_view>

#include "common/icdbuild.h"
#include "common/icdtext.h"
#include "common/icdthere.h"
#include "common/pc_dirs.h"
#include "common/portname.h"
#include "icd/icddll.h"
#include "icd/targetloadsup.h"
#include "icd/targetstate.h"
#include "icd/xmessagebox.h"
#include "platform/filelimit.h"
#include "platform/inifile.h"
#include "platform/userdirs.h"

namespace icd {

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgrammerRefused =
    "ICD software will not connect to Vorka unit Choose a icd unit";

constexpr const char* kNoPortSet =
    "The settings name no port for the ICD: choose its port and press Connect.";

// A COM port the list can never hold: one past kLastListedCom, or a name
// that holds no port number at all.
bool BeyondTheList(const std::string& port) {
    if (!IsComPort(port)) return false;
    const auto number = portname::ComPortNumber(port);
    return !(number && *number <= icdthere::kLastListedCom);
}

// What a port the settings give the driver of the other build is: each
// build opens only its own kind, and Connect takes the build the port's
// kind asks for. Empty for a port of the build's kind, or of no kind.
std::string OtherDriversPort(const std::string& port, bool serial,
                             std::span<const portname::TListedDevice> usbDevices) {
    if (!serial && portname::ComPortNumber(port))
        return ". " + port +
               " is a serial port, which the USB driver does not open: Connect opens it through "
               "the serial driver";
    if (serial && !IsComPort(port) && portname::ListedDeviceIndex(port, usbDevices))
        return ". " + port +
               " is a USB ICD, which the serial driver does not open: Connect opens it through "
               "the USB driver";
    return {};
}

// The driver's name, from the current build.
std::string CurrentDriverName() {
    TShortString name = {};
    Driver().DBG_NAME(name);
    return FromShortString(name);
}

}  // namespace

bool IsComPort(const std::string& port) { return UpperCase(port).find("COM") != std::string::npos; }

void ClassifyFirmware(const std::string& firmware, bool automatic, TFirmwareClass& result) {
    if (!firmware.empty() && firmware[0] == 'Z')
        result.IcdKind = ikOwn;
    else if (!firmware.empty() && firmware[0] == 'M')
        result.IcdKind = ikMicrochip;
    else if (firmware == "Unknown" || firmware == "Unknownnew")
        result.IcdKind = ikNeedsReload;
    const char fifth = firmware.size() >= 5 ? firmware[4] : '\0';
    result.IsProgrammer = fifth == 'V';
    result.NewFirmware = fifth == '2' || (automatic && firmware == "Unknownnew");
}

std::string OptionValue(const std::vector<std::string>& lines, const std::string& name) {
    for (const auto& line : lines) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t end = line.find(';', start);
            fields.push_back(line.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (!platform::SameText(fields[0], name)) continue;
        return fields.size() > 3 ? fields[3] : std::string();
    }
    return {};
}

std::string DriverSection(const std::string& driverName) {
    std::string section = UpperCase(driverName);
    std::replace(section.begin(), section.end(), ' ', '_');
    return section;
}

std::string DisplaySection(const std::string& port) {
    return platform::SameText(port.substr(0, 3), "COM") ? "ZER-IZIVUR" : "VED-IDO";
}

namespace {

// A report line that says its step passed: "Port result: ok", "Baud result:
// ok for all rates".
bool PassedLine(const std::string& line) {
    const size_t at = line.find("result: ");
    if (at == std::string::npos) return false;
    const std::string rest = line.substr(at + 8);
    return rest == "ok" || rest == "ok for all rates";
}

}  // namespace

std::string TCommTest::FirstFailure() const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= Report.size()) {
        const size_t end = Report.find_first_of("\r\n", start);
        const std::string line = Report.substr(start, end - start);
        if (!line.empty()) lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (const auto& line : lines)
        if (!PassedLine(line)) return line;
    if (Ran) return {};
    return lines.empty() ? "the test was interrupted" : lines.back();
}

TCommTest TestComm(int32_t port) {
    TCommTest test;
    TShortString report = {};
    test.Ran = Driver().DBG_TEST_COMM(port, report, 255) != 0;
    test.Report = FromShortString(report);
    return test;
}

void ShowCommReport(const TCommTest& test, const std::string& heading) {
    const std::string text = heading.empty() ? test.Report : heading + "\r\n" + test.Report;
    if (test.Ran)
        PlainMessage(text);
    else
        IcdErrorBox(text, "ICD");
}

TCntdlgModel::TCntdlgModel() = default;

void TCntdlgModel::FormCreate() {
    ports_.clear();
    // Each build lists its own kind, looked up in its library whichever
    // build is current.
    usbDevices_ = icdthere::ListUsbDevices(
        [](int32_t* count, TUsbDeviceInfo* devices) { return GetUsbDeviceInfo(*count, devices); });
    for (const auto& d : usbDevices_)
        ports_.push_back(portname::DeviceEntry(d.description, d.index));
    comPorts_ = icdthere::ListComPorts(
        [](int32_t port) { return static_cast<uint8_t>(IsPortAvailable(port) ? 1 : 0); });
    ports_.insert(ports_.end(), comPorts_.begin(), comPorts_.end());
    ChoosePort(portText_);
    Changed();
}

void TCntdlgModel::ChoosePort(const std::string& port, std::optional<bool> serial) {
    if (port.empty()) {
        const auto ofKind = std::find_if(ports_.begin(), ports_.end(), [&](const auto& p) {
            return serial && IsComPort(p) == *serial;
        });
        portText_ = ofKind != ports_.end() ? *ofKind
                    : ports_.empty()       ? std::string()
                                           : ports_.front();
        return;
    }
    // What the settings name is what the driver opens: it is shown as it
    // is spelled, and stored so again, never another port in its place.
    // The entry of the same port takes its spelling, so no port is listed
    // twice.
    auto listed = std::find(ports_.begin(), ports_.end(), port);
    if (listed == ports_.end())
        listed = std::find_if(ports_.begin(), ports_.end(), [&](const std::string& p) {
            const auto number = PortNumber(p);
            return IsComPort(p) == IsComPort(port) && number && number == PortNumber(port);
        });
    if (listed != ports_.end())
        *listed = port;
    else
        ports_.insert(ports_.begin(), port);
    portText_ = port;
}

std::string TCntdlgModel::PortUnit() const { return portname::UnitName(portText_, usbDevices_); }

void TCntdlgModel::FormShow() {
    TShortString err = {};
    bool disconnected = false;
    try {
        disconnected = Driver().DBG_DISCONNECT(err, 255) != 0;
    } catch (const EICDDLLError&) {
        // No driver bound yet: nothing is connected.
        disconnected = true;
    }
    if (disconnected) FormCreate();
    // Without a port to choose nothing here can connect: the user is told
    // what to look at instead.
    if (ports_.empty()) message_ = kNoIcdFound;
    ComportChange();
}

void TCntdlgModel::ComportChange() {
    baudText_ = IsComPort(portText_) ? "115200" : kUsbBaudText;
    Changed();
}

const std::vector<std::string>& TCntdlgModel::BaudRates() const {
    return IsComPort(portText_) ? kBaudRates : kUsbBaudRates;
}

bool TCntdlgModel::SelectPort(const std::string& text) {
    for (const auto& p : ports_) {
        if (!platform::SameText(p, text)) continue;
        portText_ = p;
        Changed();
        return true;
    }
    return false;
}

void TCntdlgModel::SetPortText(const std::string& text) {
    portText_ = text;
    Changed();
}

void TCntdlgModel::SetBaudText(const std::string& text) {
    baudText_ = text;
    Changed();
}

void TCntdlgModel::EnableAll() {
    controlsEnabled_ = true;
    Changed();
}

void TCntdlgModel::DisableAll() {
    controlsEnabled_ = false;
    Changed();
}

void TCntdlgModel::AbortClick() {
    if (OnAbort) OnAbort();
}

std::optional<int32_t> TCntdlgModel::PortNumber(const std::string& entry) const {
    if (IsComPort(entry)) return portname::ComPortNumber(entry);
    return portname::ListedDeviceIndex(entry, usbDevices_);
}

std::string TCntdlgModel::NoPortText(const std::string& entry) const {
    if (IsComPort(entry)) return portname::kNoSuchPort;
    return portname::NoListedDeviceText(entry, usbDevices_);
}

void TCntdlgModel::CheckCommClick() {
    if (portText_.empty()) return;
    DisableAll();
    try {
        const bool serial = IsComPort(portText_);
        if (!SelectDriver(serial ? kSerialDriver : kUsbDriver)) {
            IcdErrorBox("Cannot find debuggers", "Connection");
        } else if (const auto number = PortNumber(portText_); !number) {
            // Connect would open no port for it either: none is tested in
            // its place.
            ShowCommReport({false, NoPortText(portText_)}, "Port tested: " + portText_);
        } else {
            // The tests take seconds on an ICD that does not answer.
            ShowDisplayMessage("ICD", "Checking the communication on " + portText_);
            const TCommTest test = TestComm(*number);
            HideDisplayMessage();
            // A serial port listed is one of the machine's, ICD or not: the
            // report says which kind of port it looked at.
            ShowCommReport(test,
                           "Port tested: " + portText_ +
                               (serial ? " (a serial port of this computer)" : " (a USB ICD)"));
        }
    } catch (const EICDDLLError& e) {
        HideDisplayMessage();
        IcdMessageBox(e.what(), "ICD Error", imbOK);
    }
    EnableAll();
}

void TCntdlgModel::ReadOptions(bool automatic) {
    std::vector<std::string> options;
    GetDriverOptions(options);
    baudRate_ = 0;
    int32_t baud = 0;
    if (StrToInt(OptionValue(options, "Baud Rate"), baud)) baudRate_ = baud;
    processor_ = OptionValue(options, "Processor");
    firmware_ = OptionValue(options, "ICD F/W");
    TFirmwareClass kind{icdKind_, isProgrammer_, newFirmware_};
    ClassifyFirmware(firmware_, automatic, kind);
    icdKind_ = kind.IcdKind;
    isProgrammer_ = kind.IsProgrammer;
    newFirmware_ = kind.NewFirmware;
}

void TCntdlgModel::ReadFamilies(uint8_t fallback) {
    TShortString err = {};
    for (int attempt = 0; attempt < 2; ++attempt)
        if (Driver().DBG_GET_SUPPORTED_TARGETS(&families_, &familiesRaw_, err, 255)) return;
    families_ = fallback;
    familiesRaw_ = 3;
}

void TCntdlgModel::FillInfo(Tconnectioninfo& info) const {
    info.Connected = true;
    info.Processor = processor_;
    info.Port = portText_;
    info.Unit = PortUnit();
    info.BaudRate = baudRate_;
    info.IcdKind = icdKind_;
    info.Firmware = firmware_;
    info.LastError = lastError_;
    info.TargetFamilies = families_;
    info.TargetFamiliesRaw = familiesRaw_;
    info.IsProgrammer = isProgrammer_;
    info.NewFirmware = newFirmware_;
}

void TCntdlgModel::WriteConnection(platform::TIniFile& ini, const std::string& port,
                                   const std::string& baud) const {
    const std::string section = DriverSection(CurrentDriverName());
    ini.WriteString(section, "PORT", port);
    ini.WriteString(section, "BAUD_RATE", baud);
    icdbuild::StoreBuild(ini, SelectedDriver());
}

bool TCntdlgModel::StoresConnection(const std::string& iniPath, const std::string& port,
                                    const std::string& baud) const {
    try {
        const platform::TIniFile ini(iniPath);
        const std::string section = DriverSection(CurrentDriverName());
        return ini.ValueExists(section, "PORT") && ini.ReadString(section, "PORT", "") == port &&
               ini.ReadString(section, "BAUD_RATE", "") == baud &&
               icdbuild::FirstBuild(ini) == (SelectedDriver() & 0x7f);
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// What a run has said about its settings file, and the copy that holds the
// connection while the file cannot.
struct TSettingsRun {
    std::set<std::string> told;  // the settings files whose failure was said
    fs::path session;            // empty while qel.ini holds the connection
    ~TSettingsRun() { DropSession(); }
    void DropSession() {
        std::error_code ec;
        if (!session.empty()) fs::remove(session, ec);
        session.clear();
    }
};

TSettingsRun& SettingsRun() {
    static TSettingsRun run;
    return run;
}

// The copy's name in the per-user state folder; one icd runs at a time.
constexpr const char* kSessionSettings = "icd-connection.ini";

// A failure of a settings file is said once a run: every later setting it
// cannot keep fails for the same reason. A setting the user chose
// (consequence says which) is said once of its own, so that it is not
// lost without a word after another was said.
bool FirstTimeFor(const std::string& path, const std::string& consequence = {}) {
    auto& told = SettingsRun().told;
    const bool first = told.insert(path).second;
    return consequence.empty() ? first : told.insert(path + "\n" + consequence).second;
}

}  // namespace

void ShowReadOnly(const std::string& path, const std::string& reason,
                  const std::string& consequence) {
    if (!FirstTimeFor(path, consequence)) return;
    IcdMessageBox("Could not write to the ini file. Make sure " + path + " is not read-only. (" +
                      reason + ")" + (consequence.empty() ? "" : " " + consequence),
                  "ICD Error", imbOK);
}

void ResetSettingsRun() {
    SettingsRun().DropSession();
    SettingsRun().told.clear();
}

void DropLeftoverConnectionCopy() {
    try {
        std::error_code ec;
        fs::remove(platform::UserStateDir() / kSessionSettings, ec);
    } catch (const std::exception&) {
        // No state folder: no copy can have been left there.
    }
}

std::string ConnectionSettingsPath() {
    return SettingsRun().session.empty() ? pc_dirs::IniFilePath() : SettingsRun().session.string();
}

std::string TCntdlgModel::RememberConnection(const std::string& port, const std::string& baud,
                                             bool beforeConnecting) const {
    const std::string iniPath = pc_dirs::IniFilePath();
    constexpr const char* kNotRemembered =
        "The connection is used for this run, but it is not remembered.";
    // A connection qel.ini already holds needs no write, and a file that
    // cannot be written has then nothing to be said about.
    if (StoresConnection(iniPath, port, baud)) {
        SettingsRun().DropSession();
        return iniPath;
    }
    try {
        platform::TIniFile ini(iniPath);
        WriteConnection(ini, port, baud);
        SettingsRun().DropSession();
        return iniPath;
    } catch (const platform::EIniFileError& e) {
        ShowReadOnly(iniPath, e.Reason(), kNotRemembered);
    } catch (const platform::EFileRefused& e) {
        if (FirstTimeFor(iniPath))
            IcdMessageBox(std::string(e.what()) + " " + kNotRemembered, "ICD Error", imbOK);
    }
    // The driver reads the port from the file it is given: a copy of the
    // settings with the connection in it, for this run alone.
    try {
        SettingsRun().DropSession();
        const fs::path session = platform::UserStateDir() / kSessionSettings;
        std::error_code ec;
        fs::remove(session, ec);
        platform::TIniFile copy(session);
        copy.BeginUpdate();
        try {
            const platform::TIniFile settings(iniPath);
            for (const std::string& section : settings.ReadSections())
                for (const auto& [key, value] : settings.ReadSectionValues(section))
                    copy.WriteString(section, key, value);
        } catch (const platform::EFileRefused&) {
            // A settings file that cannot be read gives the connection alone.
        }
        WriteConnection(copy, port, baud);
        copy.EndUpdate();
        SettingsRun().session = session;
        return session.string();
    } catch (const std::exception& e) {
        // A connection already made stands; one still to make cannot be.
        if (beforeConnecting)
            IcdMessageBox(
                "The connection on " + port + " cannot be handed to the driver: " + e.what(),
                "ICD Error", imbOK);
        return {};
    }
}

TCntdlgModel::TAutoResult TCntdlgModel::AutoConnect(bool forced, bool forcedSelected) {
    // The connection this run chose, when qel.ini could not keep it.
    const std::string iniPath = ConnectionSettingsPath();
    platform::TIniFile ini(iniPath);
    // The build every program connects through first; the other one when
    // its library is not there.
    const uint8_t first = icdbuild::FirstBuild(ini);
    if (forced ? !forcedSelected
               : !SelectDriver(first) && !SelectDriver(icdbuild::OtherBuild(first))) {
        IcdMessageBox("Cannot find debuggers", "ICD Error", imbOK);
        return arStop;
    }

    const std::string db = pc_dirs::DeviceDbPath(true);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(db, ec))
        IcdMessageBox("Can not find " + db, "ICD Error", imbOK);
    Driver().DBG_SET_DIRECTORY();

    const std::string section = DriverSection(CurrentDriverName());
    const bool serial = SelectedDriver() == kSerialDriver;
    const bool listed = !ports_.empty();
    const bool listedOfKind = std::any_of(ports_.begin(), ports_.end(),
                                          [&](const auto& p) { return IsComPort(p) == serial; });
    // The driver opens the port the settings name, and nothing else: that
    // port is the one shown, named when it fails and stored again, listed
    // or not (COM13, a device unplugged, a name that is no port). Without
    // one, the driver's own default: COM1, or the first USB device listed.
    const bool stored = ini.ValueExists(section, "PORT");
    const std::string port =
        stored   ? ini.ReadString(section, "PORT", "")
        : serial ? std::string("COM1")
        : usbDevices_.empty()
            ? std::string()
            : portname::DeviceEntry(usbDevices_.front().description, usbDevices_.front().index);
    ChoosePort(port, serial);
    baudText_ = ini.ReadString(section, "BAUD_RATE", "115200");
    ComportChange();
    // A failure says its reason, and names the ICD that is there through
    // the other build: a USB ICD listed, or, when none is, the serial ports
    // an ICD may be on.
    const std::string other = icdthere::OtherBuildsIcd(SelectedDriver(), usbDevices_, comPorts_,
                                                       icdthere::TAsker::IcdProgram);
    if (port.empty()) {
        message_ = !listed  ? kNoIcdFound
                   : stored ? kNoPortSet
                            : icdthere::WithIcdThere(kNoUsbIcdFound, other);
        return arFailed;
    }

    Progress("Opening " + portText_);
    TShortString file = {}, err = {};
    ToShortString(iniPath, file);
    const bool ok = Driver().DBG_ESTABLISH_COMMUNICATION(file, err, 255) != 0;
    lastError_ = FromShortString(err);
    // The dialog that follows a failure opens with its reason.
    if (!ok && !listedOfKind && !(serial && BeyondTheList(port)))
        message_ =
            !listed ? kNoIcdFound
                    : icdthere::WithIcdThere(serial ? kNoSerialPortFound : kNoUsbIcdFound, other);
    else if (!ok)
        message_ =
            icdthere::WithIcdThere("Could not connect to the ICD on " + portText_ +
                                       (lastError_.empty() ? std::string() : ": " + lastError_) +
                                       OtherDriversPort(port, serial, usbDevices_),
                                   other);
    return ok ? arConnected : arFailed;
}

void TCntdlgModel::ConnectFromSettings(bool autoConnect, Tconnectioninfo& info) {
    info.Connected = false;
    message_.clear();
    try {
        connected_ = false;
        const bool forced = ForceSerial || ForceUsb;
        const bool forcedSelected =
            forced && SelectDriver(ForceSerial ? kSerialDriver : kUsbDriver);
        if (autoConnect) {
            const TAutoResult result = AutoConnect(forced, forcedSelected);
            if (result == arStop) return;
            connected_ = result == arConnected;
        }
        if (!connected_) connected_ = ShowDialog();
        if (!connected_ || portText_.empty()) return;

        Progress("Reading the ICD's firmware and target");
        ReadOptions(true);
        if (isProgrammer_) {
            IcdErrorBox(kProgrammerRefused, "Connection");
            // Only a unit the dialog connects to counts; the programmer does not.
            connected_ = false;
            connected_ = ShowDialog();
            if (!connected_ || portText_.empty()) return;
        }
        if (icdKind_ == ikNeedsReload) baudRate_ = 19200;
        baudText_ = std::to_string(baudRate_);
        if (!IsComPort(portText_))
            SelectPort("USB " + portText_);
        else
            SelectPort(portText_);
        Changed();
        if (icdKind_ == ikOwn) {
            Progress("Reading the target families the firmware supports");
            ReadFamilies(0x06);
        }
        FillInfo(info);

        // The connection is made: a settings file that cannot keep it is
        // said, and the run goes on with it.
        RememberConnection(portText_, std::to_string(baudRate_), false);
        if (icdKind_ == ikOwn) {
            try {
                platform::TIniFile ini(pc_dirs::IniFilePath());
                TargetState().LoadSettings(ini, DisplaySection(portText_));
            } catch (const platform::EFileRefused&) {
                // Said above; the display keeps its defaults.
            }
        }
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
        info.Connected = false;
    }
}

bool TCntdlgModel::Button1Click() {
    if (portText_.empty()) return false;
    const bool serial = IsComPort(portText_);
    int32_t baud = 0;
    if (!StrToInt(baudText_, baud)) {
        IcdErrorBox("Invalid Baud Rate", "Connection");
        return false;
    }
    DisableAll();
    try {
        if (!SelectDriver(serial ? kSerialDriver : kUsbDriver)) {
            IcdErrorBox("Cannot find debuggers", "Connection");
            EnableAll();
            return false;
        }
        // The driver takes its port from the file it is given: the one
        // chosen, whether or not qel.ini can keep it.
        const std::string connectionPath = RememberConnection(portText_, baudText_, true);
        if (connectionPath.empty()) {
            EnableAll();
            return false;
        }
        Driver().DBG_SET_DIRECTORY();
        TShortString file = {}, err = {};
        ToShortString(connectionPath, file);
        if (!Driver().DBG_ESTABLISH_COMMUNICATION(file, err, 255)) {
            message_ = "Could not connect: " + FromShortString(err);
            IcdErrorBox(message_, "Connection");
            EnableAll();
            return false;
        }
        message_.clear();
        lastError_ = FromShortString(err);
        // The rule goes by the part of the previous connection; the main
        // window applies it again with the new one.
        ApplyEraseRule(processor_);
        EnableAll();
        ReadOptions(false);
        if (isProgrammer_) {
            IcdErrorBox(kProgrammerRefused, "Connection");
            return false;
        }
        ReadFamilies(0x16);
        if (MainConnection != nullptr) FillInfo(*MainConnection);
        if (icdKind_ == ikOwn && LoadMainWindowSettings) {
            const std::string iniPath = pc_dirs::IniFilePath();
            try {
                platform::TIniFile ini(iniPath);
                LoadMainWindowSettings(ini, DisplaySection(portText_));
            } catch (const platform::EIniFileError& e) {
                // The display keeps what it showed; the connection stands.
                ShowReadOnly(iniPath, e.Reason());
            } catch (const platform::EFileRefused&) {
                // Said when the connection was remembered.
            }
        }
        return true;
    } catch (const EICDDLLError& e) {
        IcdMessageBox(e.what(), "ICD Error", imbOK);
        EnableAll();
        return false;
    }
}

}  // namespace icd
