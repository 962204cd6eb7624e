/*
 * Holds the driver's single ICD port, the receive history and two replaceable port steps in
 * file-level state, and implements the polling waits over any TIcdTransport. Reads flow from
 * WaitForBytes to ReadBytes, which records the history, to ReadIcdBytes on the held port.
 * InitComDevice and ShutdownComDevice bracket the library's lifetime.
 */
#include "icddriver/link/comdeviceu.h"

#include <thread>

#include "icddriver/link/applicationinfo.h"
#include "platform/clock.h"

namespace comdeviceu {

std::atomic<uint8_t> BusyFlag = 0;
TTargetOutputCallback TargetOutputCallback = nullptr;

namespace {

std::unique_ptr<TIcdTransport> icdPort;
TBytes receiveHistory;
TPortStep resetPulse;
TPortStep portShutdown;

// ReadBytes polls this many passes back to back, so bytes already on their
// way are picked up at once; after that it sleeps 1 ms between passes so a
// long wait does not keep a processor busy.
constexpr int kSpinPasses = 200;

void Idle() { applicationinfo::ApplicationInfo().Idle(); }

}  // namespace

TIcdTransport* IcdPort() { return icdPort.get(); }

void SetIcdPort(std::unique_ptr<TIcdTransport> port) { icdPort = std::move(port); }

void FreeIcdPort() { icdPort.reset(); }

std::unique_ptr<TIcdTransport> TakeIcdPort() { return std::move(icdPort); }

bool Delay(int ms) {
    auto& clock = platform::Clock();
    const int64_t start = clock.NowMs();
    while (clock.NowMs() - start < ms) {
        Idle();
        clock.SleepMs(1);
    }
    // Always true. The loop ends only on elapsed time, and when ms is 0 or less it makes no idle
    // call.
    return true;
}

TBytes ReadBytes(TIcdTransport& port, int count, int timeoutMs) {
    TBytes bytes = WaitForBytes(port, count, timeoutMs);
    AppendReceiveHistory(bytes);
    return bytes;
}

TBytes WaitForBytes(TIcdTransport& port, int count, int timeoutMs) {
    if (count <= 0) return {};
    auto& clock = platform::Clock();
    const int64_t start = clock.NowMs();
    bool queried = false;
    for (int pass = 0;; ++pass) {
        // The timeout is checked only after one failed query, so even a timeout of 0 asks the port
        // once.
        if (queried && clock.NowMs() - start >= timeoutMs) return {};
        Idle();
        if (port.Available(count) >= count) break;
        queried = true;
        if (pass >= kSpinPasses)
            clock.SleepMs(1);
        else
            std::this_thread::yield();
    }
    TBytes bytes;
    bytes.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) bytes.push_back(port.ReadByte());
    return bytes;
}

TBytes ReadIcdBytes(int count, int timeoutMs) {
    if (icdPort == nullptr) return {};
    return ReadBytes(*icdPort, count, timeoutMs);
}

void SetResetPulse(TPortStep step) { resetPulse = std::move(step); }

void SetPortShutdown(TPortStep step) { portShutdown = std::move(step); }

void PulseIcdReset() {
    // A build's reset step replaces the whole sequence, including the baud change and the purges.
    if (resetPulse) {
        resetPulse();
        return;
    }
    if (icdPort == nullptr) return;
    icdPort->SetBaudRate(19200);
    icdPort->PurgeTx();
    icdPort->PurgeRx();
    // Each DTR level is held for 100 ms, and the idle hook keeps running during the waits.
    Delay(100);
    icdPort->SetDtr(false);
    Delay(100);
    icdPort->SetDtr(true);
}

void AppendReceiveHistory(const TBytes& bytes) {
    receiveHistory.insert(receiveHistory.end(), bytes.begin(), bytes.end());
}

void ClearReceiveHistory() { receiveHistory.clear(); }

TBytes TakeReceiveHistory() {
    TBytes taken;
    // Swapping hands over the collected bytes without copying and leaves the history empty in one
    // step.
    taken.swap(receiveHistory);
    return taken;
}

void InitComDevice() {
    icdPort.reset();
    BusyFlag = 0;
    TargetOutputCallback = nullptr;
    receiveHistory.clear();
    resetPulse = nullptr;
    portShutdown = nullptr;
}

void ShutdownComDevice() {
    if (portShutdown) {
        portShutdown();
        icdPort.reset();
    } else {
        icdPort.reset();
        // Only the common path waits 100 ms for the line to settle. A build's own shutdown step
        // runs before the port is freed, with no extra wait.
        Delay(100);
    }
    receiveHistory.clear();
}

}  // namespace comdeviceu
