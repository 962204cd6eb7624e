// What the link layer needs of a transport to the ICD. The USB transport,
// the serial port and the in-process simulated ICD all sit behind it, so the
// waits and the packet layer never know which one carries the bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace icdtransport {

using TBytes = std::vector<uint8_t>;

class TIcdTransport {
 public:
    virtual ~TIcdTransport() = default;

    // Makes at least n bytes available when the device has them and returns
    // how many are buffered (it may be fewer than n).
    virtual int Available(int n) = 0;
    virtual bool HasData() { return Available(1) > 0; }
    // The oldest buffered byte; callers ask Available first.
    virtual uint8_t ReadByte() = 0;
    // The byte at 1-based position pos without taking it.
    virtual uint8_t PeekByte(int pos) = 0;
    virtual void WriteByte(uint8_t b) = 0;
    virtual void WriteString(std::span<const uint8_t> bytes) = 0;

    virtual void SetBaudRate(int baud) = 0;
    virtual int BaudRate() const = 0;
    // Discard what waits to be received (including our own buffer) or sent.
    virtual void PurgeRx() = 0;
    virtual void PurgeTx() = 0;
    // DTR is the ICD's reset line: off holds it in reset.
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    virtual bool GetCts() = 0;
};

}  // namespace icdtransport
