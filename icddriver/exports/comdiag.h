// The communication test behind DBG_TEST_COMM: a fixed series of link tests
// against one port (does it open, does the ICD restart and announce itself,
// does a packet exchange work, at which baud rates does the link hold),
// each on a fresh port of its own, and the short report of what each found.
// The tests are shared; each build hands in how it opens a port for a test
// and how it puts the driver's own port aside and takes it back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/portname.h"
#include "icddriver/link/icdtransport.h"

namespace comdiag {

using icdtransport::TIcdTransport;

// The port of settings that name none, and what each test says of it: no
// other port is tried in its place.
constexpr int kNoPort = -1;
constexpr const char* kNoSuchPort = portname::kNoSuchPort;

// How a build reaches the port under test.
struct TDiagnosticPorts {
    // Creates a fresh port for port number `port` as IcdPort and opens it at
    // the tests' speed; raises with the reason when it cannot. Unchecked
    // (the baud test), a port that did not open is left for the first
    // exchange to find out.
    std::function<void(int port, bool checked)> Open;
    // The port test's text for a port that is not there at all, before any
    // opening; empty when there is nothing to say.
    std::function<std::string(int port)> Missing;
    // The number of the port that port is (what port -1 tests).
    std::function<int(TIcdTransport& port)> NumberOf;
    // Whether the driver's own port holds its device open. A connection
    // attempt that failed leaves a port that never opened, whose number
    // may be its default and no port the settings name.
    std::function<bool(TIcdTransport& port)> IsOpen;
    // The number of the port the driver's settings name (what port -1
    // tests while the driver holds no open port); kNoPort when they name
    // none.
    std::function<int()> SettingsPort;
    // Lets go of the device of the driver's own port, keeping its settings,
    // and takes it again.
    std::function<void(TIcdTransport& port)> Suspend;
    std::function<void(TIcdTransport& port)> Resume;
    // The port's own speed once the baud test is done (0: as it is).
    int BaudAfterBaudTest = 0;
};

// The build's steps, installed when the library loads.
void SetDiagnosticPorts(TDiagnosticPorts ports);
const TDiagnosticPorts& DiagnosticPorts();

// Each test leaves its text empty when it passed. The port under test
// stays as IcdPort afterwards; the caller frees it.
class TComDiagnostics {
 public:
    explicit TComDiagnostics(const TDiagnosticPorts& ports) : ports_(ports) {}
    // A saved port that was never put back is freed with the diagnostics.
    ~TComDiagnostics() = default;
    TComDiagnostics(const TComDiagnostics&) = delete;
    TComDiagnostics& operator=(const TComDiagnostics&) = delete;

    void PortTest(int port, std::string& text);
    void ResetTest(int port, std::string& text);
    // baud is the speed the caller asks for; the test runs at the speed
    // the build opens its ports with.
    void PacketTest(int port, int baud, std::string& text);
    void BaudTest(int port, std::vector<std::string>& failedRates, std::string& text);

    // Takes the driver's own port over (IcdPort is left empty) and lets go
    // of its device, so the tests can open it themselves.
    void SavePort();
    // Frees IcdPort; the saved port, if any, becomes IcdPort again and,
    // unless it was no port of the driver's (HoldsDriversPort), is opened and made to answer
    // (raises when the ICD does not, or the port does not open; the saved port is IcdPort all the
    // same).
    void RestorePort();
    // SavePort found a port, and RestorePort has not handed it back yet.
    bool HoldsSavedPort() const { return savedPort_ != nullptr; }

 private:
    // The opening every test starts with; false with the reason in text.
    bool Open(int port, bool checked, std::string& text);

    const TDiagnosticPorts& ports_;
    std::unique_ptr<TIcdTransport> savedPort_;
    bool savedOpen_ = false;
};

// Whether the driver holds a port of its own to test (what port -1 tests
// when it does): one open, or closed but the port its settings name.
bool HoldsDriversPort(const TDiagnosticPorts& ports);

// The whole series and its report, lines ended by CR LF, into report (cut
// to 255 and then to maxLen characters). Port -1 tests the port of the
// current IcdPort, or without one (HoldsDriversPort) the port the settings of
// the last connection attempt name (each test says kNoSuchPort when they
// name none). Without a port to begin with, the
// tests open their own and leave none behind, so a silent or foreign ICD
// can be looked at. False when an exception stopped
// the series; the report then ends with a driver exception's class name,
// or the message of another (a serial port's), and the driver's own port
// is back.
bool TestCommunication(int port, uint8_t* report, int32_t maxLen);

}  // namespace comdiag
