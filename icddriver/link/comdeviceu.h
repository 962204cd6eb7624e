// The port holder and the waits of the driver. All traffic with the ICD goes
// through IcdPort, and every wait polls on the caller's thread, calling the
// idle hook on each pass so the host stays responsive; time comes from the
// process clock, so tests on a virtual clock wait for nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "icddriver/link/icdtransport.h"

namespace comdeviceu {

using icdtransport::TBytes;
using icdtransport::TIcdTransport;

// Receiver of the bytes a running target program sends over its user stream.
using TTargetOutputCallback = void (*)(uint8_t value);

// The open transport of the build, or nullptr before the first connection.
TIcdTransport* IcdPort();
// Replaces (and frees) the port.
void SetIcdPort(std::unique_ptr<TIcdTransport> port);
void FreeIcdPort();
// Hands the port to the caller, who owns it from now on; IcdPort is left
// empty.
std::unique_ptr<TIcdTransport> TakeIcdPort();

// The one-call-at-a-time flag of the exports and the host's user-stream
// receiver; their rules belong to the export frame. The flag is atomic so
// that a call from another host thread is refused as surely as a re-entrant
// one from the host's messages.
extern std::atomic<uint8_t> BusyFlag;
extern TTargetOutputCallback TargetOutputCallback;

// Waits ms milliseconds, calling the idle hook and sleeping 1 ms a pass.
bool Delay(int ms);

// Exactly count bytes taken from port (and added to the receive history), or
// nothing when they did not arrive within timeoutMs; a short arrival stays in
// the port. The port is always asked at least once.
TBytes ReadBytes(TIcdTransport& port, int count, int timeoutMs);
// The same without the receive history, for a port that is not the ICD's.
TBytes WaitForBytes(TIcdTransport& port, int count, int timeoutMs);
// ReadBytes on IcdPort (nothing when there is no port).
TBytes ReadIcdBytes(int count, int timeoutMs);

// Resets the ICD through DTR at 19200 baud, so it restarts and announces itself.
void PulseIcdReset();

// A build's own step in place of the common one (the serial build closes
// and reopens its COM port in both); an empty step restores the common one.
// The library load clears them.
using TPortStep = std::function<void()>;
void SetResetPulse(TPortStep step);
void SetPortShutdown(TPortStep step);

void AppendReceiveHistory(const TBytes& bytes);
void ClearReceiveHistory();
TBytes TakeReceiveHistory();

// Library load: no port, flags cleared, empty history.
void InitComDevice();
// Library unload: frees the port (through the build's shutdown step when it
// has one), lets the line settle, clears the history.
void ShutdownComDevice();

}  // namespace comdeviceu
