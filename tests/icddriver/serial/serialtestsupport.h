// Test support for the serial port: lines behind the serial-line interface
// whose every system call can be made to fail, with the simulated ICD or a
// loop-back plug on the far end, and a system that opens them by port name.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "icddriver/serial/comport.h"
#include "platform/clock.h"
#include "standins/simicd/simicd.h"

namespace serialtest {

// Which system calls of a line fail.
struct TFailures {
    bool queues = false, setup = false, getTimeouts = false, setTimeouts = false;
    bool baud = false, dtr = false, rts = false, cts = false, purge = false;
    int writeLimit = -1;  // at most this many bytes are written per call
};

// A line on which each step can be made to fail; the bytes and the modem
// lines go to a subclass.
class TTestLine : public comport::TSerialLine {
 public:
    TTestLine(const TFailures& f, bool& held) : f_(f), held_(held) { held_ = true; }
    ~TTestLine() override { held_ = false; }
    TTestLine(const TTestLine&) = delete;
    TTestLine& operator=(const TTestLine&) = delete;

    bool SetQueues(int, int) override { return !f_.queues; }
    bool SetupLine(int baud) override { return !f_.setup && Setup(baud); }
    bool GetTimeouts() override { return !f_.getTimeouts; }
    bool SetReadsReturnAtOnce() override { return !f_.setTimeouts; }
    bool ChangeBaudRate(int baud) override { return !f_.baud && Setup(baud) && SetDtr(true); }
    int Write(std::span<const uint8_t> bytes) override {
        if (f_.writeLimit >= 0 && bytes.size() > static_cast<size_t>(f_.writeLimit))
            bytes = bytes.first(static_cast<size_t>(f_.writeLimit));
        Send(bytes);
        return static_cast<int>(bytes.size());
    }
    bool PurgeRx() override { return !f_.purge && Purge(); }
    bool PurgeTx() override { return !f_.purge; }
    bool SetDtr(bool on) override { return !f_.dtr && Dtr(on); }
    bool SetRts(bool on) override {
        if (f_.rts) return false;
        rts = on;
        return Rts(on);
    }
    bool GetCts(bool& cts) override {
        cts = Cts();
        return !f_.cts;
    }

    bool rts = false;

 protected:
    virtual bool Setup(int baud) = 0;
    virtual void Send(std::span<const uint8_t> bytes) = 0;
    virtual bool Purge() = 0;
    virtual bool Dtr(bool on) = 0;
    virtual bool Rts(bool) { return true; }
    virtual bool Cts() { return false; }

 private:
    const TFailures& f_;
    bool& held_;
};

inline int64_t Now() { return platform::Clock().NowMs(); }

// The simulated ICD on the far end of the cable.
class TSimLine final : public TTestLine {
 public:
    TSimLine(simicd::TSimIcd& icd, const TFailures& f, bool& held)
        : TTestLine(f, held), icd_(icd) {}
    int Read(std::span<uint8_t> into) override {
        size_t n = 0;
        while (n < into.size() && icd_.HostAvailable(Now()) > 0) into[n++] = icd_.HostRead(Now());
        return static_cast<int>(n);
    }

 protected:
    bool Setup(int baud) override {
        icd_.HostSetBaudRate(baud);
        return true;
    }
    void Send(std::span<const uint8_t> bytes) override { icd_.HostWrite(bytes, Now()); }
    bool Purge() override {
        icd_.HostPurgeRx(Now());
        return true;
    }
    bool Dtr(bool on) override {
        icd_.HostSetDtr(on, Now());
        return true;
    }
    bool Rts(bool on) override {
        icd_.HostSetRts(on, Now());
        return true;
    }

 private:
    simicd::TSimIcd& icd_;
};

// A loop-back plug: what is sent comes back, RTS is wired to CTS.
class TLoopLine final : public TTestLine {
 public:
    using TTestLine::TTestLine;
    int Read(std::span<uint8_t> into) override {
        size_t n = 0;
        while (n < into.size() && !pending.empty()) {
            into[n++] = pending.front();
            pending.pop_front();
        }
        return static_cast<int>(n);
    }
    std::deque<uint8_t> pending;

 protected:
    bool Setup(int) override { return true; }
    void Send(std::span<const uint8_t> bytes) override {
        pending.insert(pending.end(), bytes.begin(), bytes.end());
    }
    bool Purge() override {
        pending.clear();
        return true;
    }
    bool Dtr(bool) override { return true; }
    bool Cts() override { return rts; }
};

// Ports by name; a port held open by a line cannot be opened again.
class TTestSystem final : public comport::TSerialSystem {
 public:
    struct TDevice {
        std::function<std::unique_ptr<TTestLine>(bool& held)> make;
        bool held = false;
        int opens = 0;
        TTestLine* line = nullptr;
    };
    std::unique_ptr<comport::TSerialLine> Open(const std::string& name) override {
        const auto it = devices.find(name);
        if (it == devices.end() || it->second.held) return nullptr;
        ++it->second.opens;
        auto line = it->second.make(it->second.held);
        it->second.line = line.get();
        return line;
    }
    std::map<std::string, TDevice> devices;
};

}  // namespace serialtest
