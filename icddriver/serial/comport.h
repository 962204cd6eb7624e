// The serial port transport: a COM port ("\\.\COMn") that the driver uses as
// the ICD's port in the serial build and to reach the production test
// fixtures in both builds. Every failure raises TComException. The system
// side (open, line settings, modem lines) sits behind TSerialLine, so the
// port runs over termios on a real device and over the simulated ICD in
// tests. "COMn" is the device named in the settings file's [Ports] section
// (COMn=...), by default /dev/ttyS(n-1).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "icddriver/link/icdtransport.h"

namespace comport {

class TComException : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

// One open serial device. Each call answers whether the system did it.
class TSerialLine {
 public:
    virtual ~TSerialLine() = default;
    virtual bool SetQueues(int inBytes, int outBytes) = 0;
    // 8 data bits, no parity, one stop bit, no flow control, DTR and RTS off.
    virtual bool SetupLine(int baud) = 0;
    virtual bool GetTimeouts() = 0;
    // Reads return at once with what has arrived.
    virtual bool SetReadsReturnAtOnce() = 0;
    // Changes the speed of an open line; DTR on, RTS off, as a fresh setup.
    virtual bool ChangeBaudRate(int baud) = 0;
    // Bytes read without waiting (0 when none), or -1.
    virtual int Read(std::span<uint8_t> into) = 0;
    // Bytes written, or -1.
    virtual int Write(std::span<const uint8_t> bytes) = 0;
    virtual bool PurgeRx() = 0;
    virtual bool PurgeTx() = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetRts(bool on) = 0;
    virtual bool GetCts(bool& cts) = 0;
};

// Opens serial devices by their port name ("\\.\COM3", or a path).
class TSerialSystem {
 public:
    virtual ~TSerialSystem() = default;
    // Read and write, not shared; nullptr when it cannot be opened.
    virtual std::unique_ptr<TSerialLine> Open(const std::string& deviceName) = 0;
};

// The system in force: the one a test installed, else the serial lines of
// QEL_SERIAL_LINES, else termios.
TSerialSystem& SerialSystem();
// Installs system (not owned); nullptr restores termios.
void SetSerialSystem(TSerialSystem* system);
// The termios system, for tests of the plumbing itself.
TSerialSystem& TermiosSystem();

// The serial lines of the library that QEL_SERIAL_LINES names (the
// serial-lines stand-in, for tests and demos), in force in place of termios
// while the variable is set. A driver library binds them when it loads and
// frees them when it unloads; otherwise the first port opened binds them.
void LoadSerialLines();
void FreeSerialLines();
// The library's system, or nullptr when QEL_SERIAL_LINES names none.
TSerialSystem* SerialLinesSystem();

// The device path of a port name: "\\.\COMn" or "COMn" (any case) is the
// [Ports] COMn key of iniPath, else /dev/ttyS(n-1); other names are paths.
std::string ComDevicePath(const std::string& deviceName, const std::string& iniPath);

class TComPort final : public icdtransport::TIcdTransport {
 public:
    static constexpr int kRingSize = 4097;

    TComPort() = default;
    ~TComPort() override;
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    void SetActive(bool open);
    bool Active() const { return active_; }
    void SetPortNumber(int n);
    void SetDeviceName(const std::string& name);
    const std::string& DeviceName() const { return deviceName_; }
    int PortNumber() const;

    void SetBaudRate(int baud) override;
    int BaudRate() const override { return baudRate_; }
    void SetDtr(bool on) override;
    void SetRts(bool on) override;
    bool GetCts() override;
    bool Dtr() const { return dtr_; }
    bool Rts() const { return rts_; }

    void Fill();
    int Available(int n) override;
    bool HasData() override;
    uint8_t ReadByte() override;
    uint8_t PeekByte(int pos) override;
    void WriteByte(uint8_t b) override;
    void WriteString(std::span<const uint8_t> bytes) override;
    void PurgeRx() override;
    void PurgeTx() override;
    void CheckOpen() const;

    int Count() const { return count_; }
    int ReadPos() const { return readPos_; }

 private:
    void Open();
    void Close();

    bool active_ = false;
    std::string deviceName_ = "\\\\.\\COM1";
    bool dtr_ = false;
    int baudRate_ = 19200;
    bool rts_ = false;
    std::array<uint8_t, kRingSize> rxRing_{};
    int readPos_ = 0;
    int count_ = 0;
    std::unique_ptr<TSerialLine> handle_;
};

// The COM port numbers that this process holds open (0 to 99).
class TPortTracker {
 public:
    bool IsMarked(int n) const;
    void Mark(int n);
    void Unmark(int n);

 private:
    std::array<bool, 100> marked_{};
};

TPortTracker& PortTracker();

// The port is held by this process, or can be opened now.
bool IsComPortAvailable(int n);

}  // namespace comport
