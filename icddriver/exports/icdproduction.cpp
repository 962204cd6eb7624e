/*
 * Runs the ICD's production tests, calibrates a target's oscillator value, and drives the Vorka
 * production programmer and its socket fixture. Each step reports failure by throwing TFail or
 * EICDException. The exported function catches it, stores the message in errBuf and answers false.
 * Fixture ports come from QEL.INI beside the executable and are opened by TFixturePort for one
 * operation only. The module-wide rules, replaced by SetProductionRules, set the fixture timeouts,
 * default port and message options. Test 5 writes the two analog readings into the caller's
 * variables, and tests 6 and 7 check whatever values the caller passes back in.
 */
#include "icddriver/exports/icdproduction.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "common/pc_dirs.h"
#include "icddriver/chips/debugcapable.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/fileloaders.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"
#include "icddriver/serial/comport.h"
#include "platform/inifile.h"

namespace icdproduction {

namespace {

using icdexceptions::EICDException;
using zuvcommands::TSignalStates;
using zuvcommands::TSignalTargets;

// Starts as kUsbRules and is read on every call, so a SetProductionRules call takes effect at the
// next test.
TProductionRules rules = kUsbRules;

constexpr const char* kProductionSection = "Production Tests";
constexpr int kFixtureBaud = 9600;
// Bit 4 of the port B byte, which the ICD reports in byte 1 of the signal states.
constexpr uint8_t kPortB4 = 0x10;

// A failure that ends a step: its message goes to the caller.
struct TFail {
    // The whole error text given to the host; the export adds nothing to it.
    std::string message;
};

// Turns each received byte into one char, with no decoding.
std::string Text(const icdtransport::TBytes& bytes) { return {bytes.begin(), bytes.end()}; }

void Send(icdtransport::TIcdTransport& port, const std::string& text) {
    // Writes the characters raw, with no terminator; the fixture commands are single letters such
    // as "C" or "E", or letter pairs such as "TA".
    port.WriteString(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// The QEL.INI in the host program's folder (never the user's settings).
std::filesystem::path HostIni() {
    return applicationinfo::ApplicationInfo().ExeName().parent_path() / "QEL.INI";
}

constexpr long kMaxFixturePort = 255;

// A fixture's COM port, held for one operation and closed at every end.
class TFixturePort {
 public:
    // Any failure here (reading the INI, the range check or opening the port) becomes a TFail that
    // names the INI path and key to edit.
    TFixturePort(const char* section, int defaultPort) {
        try {
            const platform::TIniFile ini(HostIni());
            // COM1 to COM255; a number past them once wrapped onto another
            // port (4294967299 opened COM3).
            const long number = ini.ReadInteger(section, "Port", defaultPort);
            // Both 0 and 256 are refused; the runtime_error is caught just below and rewrapped.
            if (number < 1 || number > kMaxFixturePort)
                throw std::runtime_error("COM" + std::to_string(number) + " is no port");
            // Kept so that TestSupplyCurrent can write back the port that actually answered.
            number_ = static_cast<int>(number);
            // Named rather than numbered: a number is first tried by
            // opening the port, and the fixture is opened only once.
            port_.SetDeviceName("\\\\.\\COM" + std::to_string(number_));
            port_.SetBaudRate(kFixtureBaud);
            port_.SetActive(true);
        } catch (const std::exception& e) {
            // Which QEL.INI and which key: the user's own settings file is
            // another one, and changing it changes nothing here.
            throw TFail{"Could not set up COMM port: " + std::string(e.what()) +
                        ". Try modifying " + HostIni().string() + " ([" + section + "] Port)."};
        }
    }
    // Swallows errors so that closing the port while a TFail is unwinding never replaces that
    // failure.
    ~TFixturePort() {
        try {
            port_.SetActive(false);
        } catch (...) {
        }
    }
    // Copying is disallowed so that exactly one object opens and closes the port.
    TFixturePort(const TFixturePort&) = delete;
    TFixturePort& operator=(const TFixturePort&) = delete;

    comport::TComPort& Port() { return port_; }
    int Number() const { return number_; }

 private:
    comport::TComPort port_;
    int number_ = 0;
};

// Throws the not-connected error when no ICD port is open, before any RTS or CTS line is touched.
icdtransport::TIcdTransport& IcdPort() {
    icdtransport::TIcdTransport* port = comdeviceu::IcdPort();
    if (port == nullptr) throw EICDException(zuvicdimp::kNotConnected);
    return *port;
}

// The reset that brings the ICD back to its starting state.
void RestartIcd() {
    // The reset pulse comes first, then the wait for the ICD's announcement, then a check that it
    // answers commands; a failure at any stage throws.
    comdeviceu::PulseIcdReset();
    zuvll::WaitForIcdAnnouncement();
    icdconnect::EnsureIcdResponds();
}

// Used only on a failure path, so it swallows its own errors and leaves the original failure as
// the answer.
void VoltageOffQuietly() {
    try {
        zuvcommands::ProgrammingVoltageOff();
    } catch (const std::exception&) {
    }
}

// The signal lines of tests 3 and 4: B4 an input, B5 an output.
TSignalTargets SignalLines(uint8_t dataB) { return {0xFF, 0xDF, 0x99, 0x00, dataB, 0x40}; }

void TestRtsLoop() {
    // Drives B5 and the other lines with data byte 0xFF, then reads B4 back. The loop inverts: RTS
    // false must read B4 as 1, and RTS true must read it as 0.
    TSignalStates s{};
    zuvcommands::SetSignalStates(SignalLines(0xFF), s);
    IcdPort().SetRts(false);
    zuvcommands::ReportSignalStates(s);
    if ((s[1] & kPortB4) == 0) throw TFail{"B4 did not reflect RTS when set high"};
    IcdPort().SetRts(true);
    zuvcommands::ReportSignalStates(s);
    if ((s[1] & kPortB4) != 0) throw TFail{"B4 did not reflect RTS when set low"};
}

void TestCtsLoop() {
    TSignalStates s{};
    // Also inverted: a B5 data byte of 0x00 must give CTS true, and 0xFF must give CTS false.
    zuvcommands::SetSignalStates(SignalLines(0x00), s);
    if (!IcdPort().GetCts()) throw TFail{"CTS did not reflect B5 when set to high"};
    zuvcommands::SetSignalStates(SignalLines(0xFF), s);
    if (IcdPort().GetCts()) throw TFail{"CTS did not reflect B5 when set to low"};
}

// The group that a selector picks, and the byte sent to the fixture; -1
// when no group answers to it.
int ChooseGroup(uint8_t arg, uint8_t& sent) {
    // Tries the selector as given, then with its low five bits cleared. For arg 0x47 it tries 0x47
    // and then 0x40. The first candidate found in kGroupSelectors is both the byte sent and,
    // through its index, the vector group.
    for (const uint8_t candidate : {arg, static_cast<uint8_t>(arg & 0xE0)}) {
        const auto* it = std::find(kGroupSelectors.begin(), kGroupSelectors.end(), candidate);
        if (it != kGroupSelectors.end()) {
            sent = candidate;
            return static_cast<int>(it - kGroupSelectors.begin());
        }
    }
    return -1;
}

void RunVectors(TFixturePort& fixture, uint8_t arg) {
    uint8_t sent = 0;
    const int group = ChooseGroup(arg, sent);
    // An unknown selector runs no vectors, so test 5 still succeeds.
    if (group < 0) return;
    const TTestValues values = BuildProductionTestVectors();
    const auto& tests = values[static_cast<size_t>(group)];
    comport::TComPort& port = fixture.Port();
    for (size_t i = 0; i < tests.size(); ++i) {
        TSignalStates s{};
        // Each vector sets the six signal bytes, waits, sends the selector byte and waits again.
        // It then expects a five-character reply such as "*HLUL" and purges anything extra so the
        // next vector starts clean.
        zuvcommands::SetSignalStates(tests[i].Pattern, s);
        comdeviceu::Delay(500);
        port.WriteByte(sent);
        comdeviceu::Delay(500);
        const std::string reply = ReadFixtureReply(port, 5, rules.VectorReplyTimeoutMs);
        port.PurgeRx();
        if (reply == tests[i].Expected) continue;
        // An empty reply means the fixture sent too little; any other mismatch is quoted together
        // with the expected text.
        std::string message = reply.empty()
                                  ? "The test fixture did not provide enough data"
                                  : "The test fixture provided an incorrect response: " + reply;
        message += " for test #" + std::to_string(i) + " the response should have been " +
                   tests[i].Expected;
        // The number after "rev" is the group index, not a revision read from the fixture.
        if (rules.RevisionInMessage) message += " rev" + std::to_string(group);
        throw TFail{message};
    }
}

void TestFixtureVectors(uint8_t arg, uint8_t& analog0, uint8_t& analog1) {
    try {
        // With programming voltage on and one second to settle, signal bytes 3 and 4 hold the
        // analog readings that tests 6 and 7 check.
        zuvcommands::ProgrammingVoltageOn(0);
        zuvcommands::SetTargetRomAccess(0, 0);
        comdeviceu::Delay(1000);
        TSignalStates s{};
        zuvcommands::ReportSignalStates(s);
        analog0 = s[3];
        analog1 = s[4];
    } catch (const EICDException& e) {
        throw TFail{"Could not set the programming voltage: " + e.Message()};
    }
    // Catches anything, TFail included, so that the programming voltage is turned off before the
    // same failure is rethrown.
    try {
        TFixturePort fixture(kProductionSection, rules.DefaultFixturePort);
        RunVectors(fixture, arg);
    } catch (...) {
        // The target is never left at programming voltage; the failure
        // stays the answer.
        VoltageOffQuietly();
        throw;
    }
    try {
        // The ICD is restarted before the programming voltage is turned off; a failure in either
        // step becomes one TFail.
        RestartIcd();
        zuvcommands::ProgrammingVoltageOff();
    } catch (const EICDException& e) {
        throw TFail{"Could not turn off the programming voltage: " + e.Message()};
    }
}

void TestSupplyCurrent(uint8_t& currentMa) {
    TFixturePort fixture(kProductionSection, rules.DefaultFixturePort);
    comport::TComPort& port = fixture.Port();
    // The fixture must send at least one byte in reply to "C". The bytes already waiting, up to
    // the ring size, are then appended so that the whole reading is parsed.
    Send(port, "C");
    comdeviceu::Delay(rules.CurrentPauseMs);
    std::string reply = ReadFixtureReply(port, 1, rules.CurrentReplyTimeoutMs);
    if (reply.empty()) throw TFail{"The test fixture did not respond to command \"C\""};
    const int more = port.Available(comport::TComPort::kRingSize);
    for (int i = 0; i < more; ++i) reply += static_cast<char>(port.ReadByte());
    // The port is saved only after the fixture has answered, so the INI keeps a port known to
    // work.
    if (rules.StoreFixturePort) {
        platform::TIniFile ini(HostIni());
        ini.WriteInteger(kProductionSection, "Port", fixture.Number());
    }
    std::string count;
    int milliamps = 0;
    if (!CurrentFromReply(reply, count, milliamps))
        throw TFail{"The test fixture gave no current reading in its response to command \"C\": " +
                    reply};
    // Only the low byte reaches the host, so 300 mA is reported as 44. It is set even when the
    // range check below fails.
    currentMa = static_cast<uint8_t>(milliamps & 0xFF);
    if (milliamps > rules.MaxCurrentMa)
        throw TFail{"The current(C=" + count + " " + std::to_string(milliamps) +
                    " ma) is not in range"};
}

// There is only a lower bound: test 6 needs at least 164 and test 7 at least 90.
void CheckAnalog(int input, uint8_t value, uint8_t least) {
    if (value < least)
        throw TFail{"Analog input " + std::to_string(input) + " (" + std::to_string(value) +
                    ") was not in range"};
}

// Our calibration program for the part, "" for a part that has none.
std::string CalibrationProgram(const std::string& part) {
    // Only these four parts have a program; the file is looked for in the utilities folder.
    std::string name;
    if (part == "PIC12F675" || part == "PIC12F629") name = "zuvdbgpic12f629_675-calib.hex";
    if (part == "PIC16F630" || part == "PIC16F676") name = "zuvdbgpic16f630_676-calib.hex";
    return name.empty() ? "" : (std::filesystem::path(pc_dirs::UtilsDir()) / name).string();
}

// Programs the calibration program into chip and lets it run.
void StartCalibrationProgram(icdchips::TFPIC& chip, const std::string& file) {
    // An empty name gets no loader, so a part without a program fails here with the format
    // message.
    auto loader = file.empty() ? nullptr : fileloaders::FileLoaderRegistry().LoaderFor(file);
    if (!loader) throw TFail{"Invalid file format. This format is not supported."};
    std::string error;
    chip.LoadFile(loader.get(), error);
    if (!error.empty()) throw TFail{error};
    // The order is: mask the configuration, keep the bandgap bits, program, write the
    // configuration, and only then check the verification results.
    chip.ApplyConfigMask();
    chip.KeepBandgapBits();
    chip.ProgramAll(nullptr, false, false, true);
    chip.WriteConfiguration();
    const auto& results = icdchips::VerificationResults();
    if (results.HasProgramProblems() || results.HasEepromProblems())
        throw TFail{"There were verification errors when downloading the calibration program."};
    // Programming voltage off and reset released let the calibration program run on the target.
    chip.EnterProgrammingMode();
    zuvcommands::ProgrammingVoltageOff();
    zuvcommands::ReleaseTargetReset();
}

// Runs the debug executive alone in chip, for a measurement without a
// calibration program.
void StartDebugExecutive(icdchips::TDebugCapable& chip) {
    // Erases the part and loads only the debug executive, using byte addresses when the part name
    // contains PIC18.
    chip.PrepareCalibrationConfig();
    chip.KeepBandgapBits();
    chip.EraseForCalibration();
    const bool byteAddresses = chip.GetPartName().find("PIC18") != std::string::npos;
    chip.DownloadDebugExecutive(nullptr, false, false, 0, 0, 0, 0, byteAddresses);
    chip.WriteConfiguration();
    // The reset into the debugger needs the part out of programming mode.
    chip.ExitProgrammingMode();
    chip.ResetTarget();
}

}  // namespace

// Seven groups, indexed by ChooseGroup: groups 0, 1, 2 and 5 share the five common vectors, groups
// 3 and 6 the four third ones, and group 4 the five fourth ones. Each vector pairs six signal
// bytes with the fixture's expected five-character reply.
TTestValues BuildProductionTestVectors() {
    using P = std::array<uint8_t, 6>;
    const std::vector<TTestRec> common{{P{0x2F, 0x00, 0x81, 0x00, 0x06, 0x30}, "*HLUL"},
                                       {P{0x2F, 0x00, 0x81, 0x00, 0x04, 0x0A}, "*LHDP"},
                                       {P{0x0B, 0x02, 0x98, 0x04, 0x04, 0x01}, "*DUHH"},
                                       {P{0x2F, 0x02, 0x80, 0x00, 0x04, 0x1B}, "*HHHP"},
                                       {P{0x0B, 0x02, 0x98, 0x20, 0x04, 0x20}, "*UDLL"}};
    const std::vector<TTestRec> third{{P{0x0B, 0x00, 0x99, 0x24, 0x06, 0x02}, "*UUUP"},
                                      {P{0x0F, 0x00, 0x91, 0x20, 0x06, 0x20}, "*ULUL"},
                                      {P{0x2B, 0x02, 0x88, 0x04, 0x04, 0x00}, "*LULH"},
                                      {P{0x2F, 0x02, 0x80, 0x00, 0x04, 0x20}, "*LLLL"}};
    const std::vector<TTestRec> fourth{{P{0x2F, 0x00, 0x81, 0x00, 0x06, 0x0A}, "*LHUP"},
                                       {P{0x2F, 0x00, 0x81, 0x00, 0x06, 0x18}, "*HHUH"},
                                       {P{0x2F, 0x00, 0x81, 0x00, 0x06, 0x00}, "*LLUH"},
                                       {P{0x2F, 0x02, 0x80, 0x00, 0x04, 0x10}, "*HLLH"},
                                       {P{0x2F, 0x02, 0x80, 0x00, 0x04, 0x20}, "*LLLL"}};
    return {common, common, common, third, fourth, common, third};
}

void SetProductionRules(const TProductionRules& r) { rules = r; }

std::string ReadFixtureReply(icdtransport::TIcdTransport& port, int count, int timeoutMs) {
    return Text(comdeviceu::WaitForBytes(port, count, timeoutMs));
}

// The last two characters are dropped and the rest must be one to three digits no greater than
// 256. Example: "128\r\n" gives count "128" and (128·4950+256)/512 = 1238 mA; a count of 256 gives
// 0 mA.
bool CurrentFromReply(const std::string& reply, std::string& count, int& milliamps) {
    if (reply.size() < 3) return false;
    count = reply.substr(0, reply.size() - 2);
    if (count.size() > 3 ||
        !std::all_of(count.begin(), count.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const int c = std::stoi(count);
    if (c > 256) return false;
    // (1 - c / 256) x 4.95 V / 2 x 1000, rounded half up, in whole numbers.
    milliamps = ((256 - c) * 2475 * 2 + 256) / 512;
    return true;
}

bool TestProduction(uint8_t test, uint8_t arg, std::string& outText, uint8_t& currentMa,
                    uint8_t& analog0, uint8_t& analog1, uint8_t* errBuf, int32_t maxLen) {
    try {
        // Each case returns true on success; any TFail or EICDException falls through to the
        // handlers, which store the message.
        switch (test) {
            case 1:
                // Any reset failure is reported with the same fixed text, whatever the cause.
                try {
                    RestartIcd();
                } catch (const std::exception&) {
                    throw TFail{"The device did not reset correctly"};
                }
                return true;
            case 2:
                // The firmware version text goes to outText, with a 500 ms wait for the reply.
                zuvcommands::GetFirmwareVersion(500, outText);
                return true;
            case 3:
                TestRtsLoop();
                return true;
            case 4:
                TestCtsLoop();
                return true;
            case 5:
                TestFixtureVectors(arg, analog0, analog1);
                return true;
            case 6:
                CheckAnalog(0, analog0, 164);
                return true;
            case 7:
                CheckAnalog(1, analog1, 90);
                return true;
            case 8:
                TestSupplyCurrent(currentMa);
                return true;
            default:
                throw TFail{"This test is not supported in this DLL"};
        }
    } catch (const TFail& f) {
        zuvicdimp::StoreError(errBuf, maxLen, f.message);
    } catch (const EICDException& e) {
        zuvicdimp::StoreError(errBuf, maxLen, e.Message());
    }
    return false;
}

bool Calibrate(uint16_t& value, double& frequency, uint8_t* errBuf, int32_t maxLen,
               uint8_t noProgram) {
    try {
        icdconnect::EnsureIcdResponds();
        std::string message;
        icdchips::TFPIC* chip = icdconnect::DetectTarget(true, message);
        if (!chip) throw TFail{"Could not detect target"};
        // noProgram 0 picks the calibration program by part name; any other value means no program
        // file.
        const std::string file = noProgram == 0 ? CalibrationProgram(chip->GetPartName()) : "";
        auto* debugChip = dynamic_cast<icdchips::TDebugCapable*>(chip);
        if (!debugChip)
            throw EICDException("Cannot calibrate target that does not support debugging");
        // A program file means the program is loaded. Otherwise noProgram 1 starts the bare debug
        // executive. Any other case, such as noProgram 0 on a part without a program, reaches
        // StartCalibrationProgram with an empty name and fails with the format message.
        if (!file.empty() || noProgram != 1)
            StartCalibrationProgram(*chip, file);
        else
            StartDebugExecutive(*debugChip);

        debugChip->Calibrate(value, frequency);

        // The calibration area is erased, and the value is written low byte first (0x3480 becomes
        // 0x80, 0x34) at kCalibrationAddress. It is then read back.
        debugChip->EraseForCalibration();
        const uint8_t word[2] = {static_cast<uint8_t>(value & 0xFF),
                                 static_cast<uint8_t>(value >> 8)};
        chip->WriteProgramBytes(nullptr, "", word, kCalibrationAddress);
        uint8_t back[2] = {};
        chip->ReadProgramBytes(kCalibrationAddress, 2, back);
        // The bandgap bits are restored before the comparison, so they are put back even when the
        // write-back check fails.
        chip->RestoreBandgapBits();
        if (static_cast<uint16_t>(back[0] | (back[1] << 8)) != value)
            throw TFail{"Calibration value was not written correctly"};
        return true;
    } catch (const TFail& f) {
        zuvicdimp::StoreError(errBuf, maxLen, f.message);
    } catch (const std::exception& e) {
        zuvicdimp::StoreError(errBuf, maxLen, e.what());
    }
    return false;
}

namespace {

constexpr const char* kVorkaSection = "VORKA Production Tests";
constexpr int kVorkaDefaultFixturePort = 1;
constexpr int kVorkaPins = 17;

// Runs a production programmer operation; the driver's exceptions become
// the message.
template <class F>
bool VorkaOperation(uint8_t* errBuf, int32_t maxLen, bool checkIcd, F&& body) {
    try {
        if (checkIcd) icdconnect::EnsureIcdResponds();
        body();
        return true;
    } catch (const TFail& f) {
        zuvicdimp::StoreError(errBuf, maxLen, f.message);
    } catch (const EICDException& e) {
        zuvicdimp::StoreError(errBuf, maxLen, e.Message());
    }
    return false;
}

// Tests one pin of the socket on the fixture; "" when it is good.
std::string TestVorkaPin(comport::TComPort& port, uint8_t n) {
    // The VDD bytes are low 244 and high 1, which is 244 + 256 = 500.
    zuvcommands::VorkaSetPinout(n, 244, 1);  // VDD 500: 5.00 V
    zuvcommands::SetTargetRomAccess(0, 0);
    zuvcommands::ConfigurePinout();
    // Pins 0 to 16 map to the letters A to Q. A good pin answers "T" plus its letter plus "00",
    // for example "TA00".
    const std::string letter(1, static_cast<char>('A' + n));
    const std::string expected = "T" + letter + "00";
    Send(port, "T" + letter);
    comdeviceu::Delay(75);
    const std::string reply = ReadFixtureReply(port, 4, 100);
    port.PurgeRx();
    if (reply == expected) return "";
    if (reply.empty()) return "didnot receive response, expected " + expected + "received nothing";
    // Characters 2 and 3 of the reply name the failing pin, and "P" plus that pin asks the fixture
    // for a fourteen-character description.
    const std::string pin = reply.substr(2, 2);
    Send(port, "P" + pin);
    const std::string response = ReadFixtureReply(port, 14, 1000);
    port.PurgeRx();
    return "expected " + expected + " received " + reply + "\n\r" + "pin " + pin + " in group " +
           reply[1] + " failed " + "\n\r" + "the pin response is " + response;
}

}  // namespace

// An uppercase letter gives its index with Vpp selector 4, and a lowercase letter gives its index
// with selector 3. Example: 'c' gives 2 with selector 3. Any other char is passed through as its
// code, with selector 4.
uint8_t VorkaPinout(char pin, uint8_t& vpp) {
    vpp = 4;
    if (pin >= 'A' && pin <= 'Z') return static_cast<uint8_t>(pin - 'A');
    if (pin >= 'a' && pin <= 'z') {
        vpp = 3;
        return static_cast<uint8_t>(pin - 'a');
    }
    return static_cast<uint8_t>(pin);
}

bool VorkaSetTarget(char pin, uint16_t vdd, uint8_t* errBuf, int32_t maxLen) {
    return VorkaOperation(errBuf, maxLen, true, [&] {
        uint8_t vpp = 0;
        const uint8_t pinout = VorkaPinout(pin, vpp);
        zuvcommands::VorkaSelectVpp(vpp);
        // vdd is sent low byte first, as TestVorkaPin does with 244 and 1.
        zuvcommands::VorkaSetPinout(pinout, static_cast<uint8_t>(vdd & 0xFF),
                                    static_cast<uint8_t>(vdd >> 8));
    });
}

bool VorkaDeactivateSocket(uint8_t status, uint8_t* errBuf, int32_t maxLen) {
    return VorkaOperation(errBuf, maxLen, true, [&] { zuvcommands::VorkaDeactivate(status); });
}

bool VorkaButtonPressed(uint8_t& pressed, uint8_t* errBuf, int32_t maxLen) {
    return VorkaOperation(errBuf, maxLen, false, [&] { pressed = zuvll::ReadVorkaButton(); });
}

bool VorkaSetStatus(uint8_t status, uint8_t* errBuf, int32_t maxLen) {
    return VorkaOperation(errBuf, maxLen, true, [&] { zuvcommands::VorkaSetStatusLeds(status); });
}

bool VorkaSetButtonControl(uint8_t enable, uint8_t* errBuf, int32_t maxLen) {
    return VorkaOperation(errBuf, maxLen, true, [&] { zuvcommands::VorkaButtonControl(enable); });
}

bool VorkaProduction(uint8_t* errBuf, int32_t maxLen) {
    return VorkaOperation(errBuf, maxLen, true, [] {
        zuvcommands::SetTargetRomAccess(0, 0);
        zuvcommands::ToggleClockData();
    });
}

bool VorkaProductionTest(uint8_t* errBuf, int32_t maxLen) {
    return VorkaOperation(errBuf, maxLen, true, [] {
        // Reads its port from the "VORKA Production Tests" section, defaulting to COM1.
        TFixturePort fixture(kVorkaSection, kVorkaDefaultFixturePort);
        comport::TComPort& port = fixture.Port();
        // The fixture must echo "E" within a second before any pin is tested.
        Send(port, "E");
        const std::string echo = ReadFixtureReply(port, 1, 1000);
        if (echo != "E")
            throw TFail{"VorkA Test Fixture didnot echo properly, expected an E got" + echo};
        // The pins are tested in order and the test stops at the first failing pin, whose report
        // becomes the message.
        for (uint8_t n = 0; n < kVorkaPins; ++n) {
            const std::string failure = TestVorkaPin(port, n);
            if (!failure.empty()) throw TFail{failure};
        }
    });
}

}  // namespace icdproduction
