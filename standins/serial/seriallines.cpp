// The serial lines' entry points over simulated devices: the COM ports that
// QEL_SERIAL_PORTS lists, each with its device on the far end of the cable
// (the simulated ICD in one of its personalities, a loop-back plug, or a
// device that is no ICD of ours). The ICD keeps its memories in the file
// that QEL_SIMICD_STATE names, loaded when its port is first opened and
// written when the port is closed and when the library unloads.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>

#include "abi/seriallines.h"
#include "platform/clock.h"
#include "standins/serial/seriallines_control.h"
#include "standins/simicd/simicd.h"
#include "standins/simicd/simicdenv.h"

// The library's side must match what the serial port layer binds.
static_assert(std::is_same_v<decltype(&SL_Open), SL_Open_t>);
static_assert(std::is_same_v<decltype(&SL_Setup), SL_Setup_t>);
static_assert(std::is_same_v<decltype(&SL_Read), SL_Read_t>);
static_assert(std::is_same_v<decltype(&SL_Write), SL_Write_t>);
static_assert(std::is_same_v<decltype(&SL_Purge), SL_Purge_t>);
static_assert(std::is_same_v<decltype(&SL_SetDtr), SL_SetLine_t>);
static_assert(std::is_same_v<decltype(&SL_GetCts), SL_GetCts_t>);
static_assert(std::is_same_v<decltype(&SL_Close), SL_Close_t>);

// What a handle stands for: one opening of one port.
struct SL_LINE {
    int port;
};

namespace {

// The far end of one COM port. A new kind of device (a test fixture, say)
// is one more subclass and one more name in MakeDevice.
class TDevice {
 public:
    virtual ~TDevice() = default;
    // The first opening of the port; false, with the reason, keeps the
    // port away.
    virtual bool Start(std::string&) { return true; }
    // Closing the port drops DTR and RTS.
    virtual void Closed(int64_t nowMs) {
        SetDtr(false, nowMs);
        SetRts(false, nowMs);
    }
    virtual void SetBaud(int) {}
    virtual size_t Read(std::span<uint8_t> into, int64_t nowMs) = 0;
    virtual void Write(std::span<const uint8_t> bytes, int64_t nowMs) = 0;
    virtual void PurgeRx(int64_t nowMs) = 0;
    virtual void SetDtr(bool, int64_t) {}
    virtual void SetRts(bool, int64_t) {}
    virtual bool Cts(int64_t) { return false; }
    // Keeps what the device must remember (the ICD's state file).
    virtual bool Save(std::string&) { return true; }
};

// The simulated ICD, started from the environment on its port's first
// opening.
class TIcdDevice final : public TDevice {
 public:
    enum class TKind { Application, Bootloader, NeedsReload, Vorka, Microchip };
    explicit TIcdDevice(TKind kind) : kind_(kind) {}

    bool Start(std::string& error) override {
        if (icd_ != nullptr) return !broken_;
        icd_ = std::make_unique<simicd::TSimIcd>();
        switch (kind_) {
            case TKind::Application:
                break;
            case TKind::Bootloader:
                // Fresh from the maker: its bootloader, no application yet.
                icd_->SetPersonality(simicd::TPersonality::IcdBootloader);
                icd_->SetApplicationValid(false);
                break;
            case TKind::NeedsReload:
                icd_->SetApplicationValid(false);
                break;
            case TKind::Vorka:
                // The production programmer always comes up in its
                // bootloader, which starts its application.
                icd_->SetPersonality(simicd::TPersonality::VorkaBootloader);
                break;
            case TKind::Microchip:
                icd_->SetPersonality(simicd::TPersonality::MicrochipIcd);
                break;
        }
        try {
            simicd::SetUpFromEnvironment(*icd_, env_);
        } catch (const std::exception& e) {
            broken_ = true;
            error = e.what();
        }
        return !broken_;
    }
    void SetBaud(int baud) override { icd_->HostSetBaudRate(baud); }
    size_t Read(std::span<uint8_t> into, int64_t nowMs) override {
        size_t n = 0;
        while (n < into.size() && icd_->HostAvailable(nowMs) > 0) into[n++] = icd_->HostRead(nowMs);
        return n;
    }
    void Write(std::span<const uint8_t> bytes, int64_t nowMs) override {
        icd_->HostWrite(bytes, nowMs);
    }
    void PurgeRx(int64_t nowMs) override { icd_->HostPurgeRx(nowMs); }
    void SetDtr(bool on, int64_t nowMs) override { icd_->HostSetDtr(on, nowMs); }
    void SetRts(bool on, int64_t nowMs) override { icd_->HostSetRts(on, nowMs); }
    bool Cts(int64_t) override { return icd_->HostCts(); }
    bool Save(std::string& error) override {
        if (icd_ == nullptr || broken_) return true;
        return simicd::SaveEnvironmentState(*icd_, env_, error);
    }

 private:
    TKind kind_;
    std::unique_ptr<simicd::TSimIcd> icd_;
    simicd::TEnvironmentIcd env_;
    bool broken_ = false;
};

// A device whose answers wait in a queue until they are read.
class TQueueDevice : public TDevice {
 public:
    size_t Read(std::span<uint8_t> into, int64_t) override {
        size_t n = 0;
        while (n < into.size() && !pending_.empty()) {
            into[n++] = pending_.front();
            pending_.pop_front();
        }
        return n;
    }
    void PurgeRx(int64_t) override { pending_.clear(); }

 protected:
    void Send(std::span<const uint8_t> bytes) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    }

 private:
    std::deque<uint8_t> pending_;
};

// A loop-back plug: what is sent comes back, RTS is wired to CTS.
class TLoopbackDevice final : public TQueueDevice {
 public:
    void Write(std::span<const uint8_t> bytes, int64_t) override { Send(bytes); }
    void SetRts(bool on, int64_t) override { rts_ = on; }
    bool Cts(int64_t) override { return rts_; }

 private:
    bool rts_ = false;
};

// A device with firmware of another kind: it frames its packets as the ICD
// does, but greets each raise of DTR with a code no ICD of ours announces,
// and ignores what it is sent.
class TForeignDevice final : public TQueueDevice {
 public:
    static constexpr uint8_t kGreeting = 0x5A;

    void Write(std::span<const uint8_t>, int64_t) override {}
    void SetDtr(bool on, int64_t) override {
        if (on && !dtr_) Send(simicd::TSimIcd::MakeFrame(kGreeting, {}));
        dtr_ = on;
    }

 private:
    bool dtr_ = false;
};

// A test fixture on a port of its own, as the production tests of the ICD
// and of the production programmer use them. It takes one command at a
// time and answers it the way a good fixture on a good unit does, unless a
// script says otherwise: each scripted reply answers the next command in
// turn (an empty one answers nothing), and once the script is used up the
// fixture is good again. It keeps every byte it was sent.
//
// The ICD's fixture ("fixture"): "C" reads the supply current as the count
// of its converter ("244" and CR LF, 116 mA); any other byte selects a group
// of pin tests and runs the next test of that group, answering the five
// characters of the pin levels it found. The production programmer's
// fixture ("vorka-fixture"): "E" echoes; "T" and a pin letter test that pin
// ("T", the letter, "00" when good); "P" and the two digits of a failed pin
// report on it in 14 characters.
class TFixtureDevice final : public TQueueDevice {
 public:
    explicit TFixtureDevice(bool vorka) : vorka_(vorka) {}

    void Write(std::span<const uint8_t> bytes, int64_t) override {
        received_.insert(received_.end(), bytes.begin(), bytes.end());
        command_.insert(command_.end(), bytes.begin(), bytes.end());
        while (!command_.empty() && command_.size() >= CommandLength(command_[0])) {
            const std::string command(command_.begin(),
                                      command_.begin() + CommandLength(command_[0]));
            command_.erase(command_.begin(), command_.begin() + CommandLength(command_[0]));
            Answer(command);
        }
    }
    // Each opening starts the pin tests again.
    void Opened() {
        ++opens_;
        groupStep_ = 0;
        lastSelector_ = -1;
        command_.clear();
    }
    void Script(const std::string& script) {
        script_.clear();
        if (script.empty()) return;
        std::stringstream items(script);
        std::string item;
        while (std::getline(items, item, '|')) script_.push_back(item);
        if (script.back() == '|') script_.push_back("");
    }
    const std::string& Received() const { return received_; }
    int Opens() const { return opens_; }

 private:
    size_t CommandLength(uint8_t first) const {
        if (!vorka_) return 1;
        return first == 'T' ? 2 : first == 'P' ? 3 : 1;
    }
    void Answer(const std::string& command) {
        std::string reply = GoodReply(command);
        if (!script_.empty()) {
            reply = script_.front();
            script_.pop_front();
        }
        Send(std::span(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()));
    }
    std::string GoodReply(const std::string& command) {
        const uint8_t c = static_cast<uint8_t>(command[0]);
        if (vorka_) {
            if (c == 'E') return "E";
            if (c == 'T') return command + "00";
            if (c == 'P') return "PIN " + command.substr(1) + " GOOD    ";
            return "";
        }
        if (c == 'C') return "244\r\n";
        // The pin levels of each group's tests: High, Low, pulled Up, pulled
        // Down, Pulsing.
        static const std::map<int, std::vector<std::string>> kGroups = [] {
            const std::vector<std::string> a{"*HLUL", "*LHDP", "*DUHH", "*HHHP", "*UDLL"};
            const std::vector<std::string> b{"*UUUP", "*ULUL", "*LULH", "*LLLL"};
            const std::vector<std::string> c4{"*LHUP", "*HHUH", "*LLUH", "*HLLH", "*LLLL"};
            return std::map<int, std::vector<std::string>>{{0, a},  {32, a},  {64, a},  {128, a},
                                                           {96, b}, {160, b}, {100, c4}};
        }();
        const auto group = kGroups.find(c);
        if (group == kGroups.end()) return "";
        if (c != lastSelector_) groupStep_ = 0;
        lastSelector_ = c;
        const auto& steps = group->second;
        return groupStep_ < steps.size() ? steps[groupStep_++] : "";
    }

    bool vorka_;
    std::deque<std::string> script_;
    std::string received_;
    std::string command_;
    int opens_ = 0;
    int lastSelector_ = -1;
    size_t groupStep_ = 0;
};

std::unique_ptr<TDevice> MakeDevice(const std::string& kind) {
    using TKind = TIcdDevice::TKind;
    if (kind == "icd") return std::make_unique<TIcdDevice>(TKind::Application);
    if (kind == "icd-bootloader") return std::make_unique<TIcdDevice>(TKind::Bootloader);
    if (kind == "icd-reload") return std::make_unique<TIcdDevice>(TKind::NeedsReload);
    if (kind == "vorka") return std::make_unique<TIcdDevice>(TKind::Vorka);
    if (kind == "microchip") return std::make_unique<TIcdDevice>(TKind::Microchip);
    if (kind == "loopback") return std::make_unique<TLoopbackDevice>();
    if (kind == "foreign") return std::make_unique<TForeignDevice>();
    if (kind == "fixture") return std::make_unique<TFixtureDevice>(false);
    if (kind == "vorka-fixture") return std::make_unique<TFixtureDevice>(true);
    return nullptr;
}

bool IsIcd(const std::string& kind) {
    return kind == "icd" || kind == "icd-bootloader" || kind == "icd-reload" || kind == "vorka" ||
           kind == "microchip";
}

struct TPort {
    std::unique_ptr<TDevice> device;
    bool held = false;
    // Openings still to come before the line carries again.
    int muteOpens = 0;
    bool muted = false;
    // Pulled out: a held line fails every call, and nothing opens it.
    bool unplugged = false;
    // The speed that pulls it out when its line is set to it (0: none).
    int unplugAtBaud = 0;
    // Pulled out when a host next drops DTR on its line after raising it.
    bool unplugAtReset = false;
    bool dtrUp = false;
};

// The port number of "\\.\COMn" or "COMn" (any case), or 0.
int PortNumber(const std::string& name) {
    std::string bare = name.rfind("\\\\.\\", 0) == 0 ? name.substr(4) : name;
    if (bare.size() < 4 || bare.size() > 5) return 0;
    for (size_t i = 0; i < 3; ++i)
        bare[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(bare[i])));
    if (bare.compare(0, 3, "COM") != 0) return 0;
    int n = 0;
    for (size_t i = 3; i < bare.size(); ++i) {
        if (bare[i] < '0' || bare[i] > '9') return 0;
        n = n * 10 + (bare[i] - '0');
    }
    return n;
}

class TStandIn {
 public:
    ~TStandIn() { SaveAll(); }

    std::mutex mutex;

    static int64_t Now() { return platform::Clock().NowMs(); }

    void Reset() {
        lines_.clear();
        ports_.clear();
        started_ = false;
        lastError_.clear();
    }

    SL_HANDLE Open(const char* name) {
        Start();
        const int n = name != nullptr ? PortNumber(name) : 0;
        const auto it = ports_.find(n);
        if (it == ports_.end() || it->second.held || it->second.unplugged) return nullptr;
        TPort& port = it->second;
        std::string error;
        if (!port.device->Start(error)) {
            if (!error.empty()) Fail(error);
            return nullptr;
        }
        port.held = true;
        if (auto* fixture = dynamic_cast<TFixtureDevice*>(port.device.get())) fixture->Opened();
        if (port.muteOpens > 0 && --port.muteOpens == 0) port.muted = false;
        auto line = std::make_unique<SL_LINE>(SL_LINE{n});
        SL_HANDLE handle = line.get();
        lines_[handle] = std::move(line);
        return handle;
    }

    void Close(SL_HANDLE handle) {
        TPort* port = Lookup(handle);
        if (port == nullptr) return;
        port->held = false;
        port->dtrUp = false;
        port->device->Closed(Now());
        std::string error;
        if (!port->device->Save(error)) lastError_ = error;
        lines_.erase(handle);
    }

    // The port of a live handle, or nullptr.
    TPort* Lookup(SL_HANDLE handle) {
        const auto line = lines_.find(handle);
        if (line == lines_.end()) return nullptr;
        const auto port = ports_.find(line->second->port);
        return port != ports_.end() ? &port->second : nullptr;
    }

    int Mute(int n, int opens) {
        Start();
        const auto it = ports_.find(n);
        if (it == ports_.end()) return 0;
        it->second.muteOpens = std::max(opens, 0);
        it->second.muted = opens > 0;
        return 1;
    }

    int Unplug(int n, int baud) {
        Start();
        const auto it = ports_.find(n);
        if (it == ports_.end()) return 0;
        it->second.unplugged = baud == 0;
        it->second.unplugAtBaud = std::max(baud, 0);
        it->second.unplugAtReset = false;
        return 1;
    }

    int UnplugAtReset(int n) {
        Start();
        const auto it = ports_.find(n);
        if (it == ports_.end()) return 0;
        it->second.unplugAtReset = true;
        return 1;
    }

    int IsOpen(int n) {
        Start();
        const auto it = ports_.find(n);
        return it != ports_.end() && it->second.held ? 1 : 0;
    }

    const std::string& LastError() const { return lastError_; }

    // The fixture on port n, or nullptr.
    TFixtureDevice* Fixture(int n) {
        Start();
        const auto it = ports_.find(n);
        return it == ports_.end() ? nullptr
                                  : dynamic_cast<TFixtureDevice*>(it->second.device.get());
    }

 private:
    // The ports as QEL_SERIAL_PORTS lists them ("1=icd,3=loopback"; unset,
    // the maker's ICD on COM1; empty, no port). A list that cannot be read,
    // or that names more than one ICD (there is one simulated ICD and one
    // state file), leaves no port at all.
    void Start() {
        if (started_) return;
        started_ = true;
        try {
            simicd::UseClockFromEnvironment();
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
        const char* text = std::getenv("QEL_SERIAL_PORTS");
        const std::string list = text != nullptr ? text : "1=icd";
        std::map<int, TPort> ports;
        int icds = 0;
        std::stringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
            const size_t eq = item.find('=');
            const std::string number = item.substr(0, eq);
            const std::string kind = eq == std::string::npos ? "" : item.substr(eq + 1);
            const int n = PortNumber("COM" + number);
            auto device = MakeDevice(kind);
            if (n < 1 || n > 99 || device == nullptr || ports.count(n) != 0)
                return Fail("QEL_SERIAL_PORTS " + list + ": \"" + item +
                            "\" is no port number (1-99, once) and kind");
            if (IsIcd(kind) && ++icds > 1)
                return Fail("QEL_SERIAL_PORTS " + list + ": more than one simulated ICD");
            ports[n].device = std::move(device);
        }
        ports_ = std::move(ports);
    }

    void Fail(const std::string& message) {
        lastError_ = message;
        std::cerr << "serial-lines stand-in: " << message << '\n';
    }

    void SaveAll() {
        for (auto& [n, port] : ports_) {
            if (port.held) port.device->Closed(Now());
            std::string error;
            port.device->Save(error);
        }
    }

    bool started_ = false;
    std::map<int, TPort> ports_;
    std::map<SL_HANDLE, std::unique_ptr<SL_LINE>> lines_;
    std::string lastError_;
};

// Made when the library loads, so that it is destroyed (and the ICD's state
// written) only when the library unloads, after a host's driver has closed
// its port from its own exit-time destructors.
TStandIn standIn;

// Runs fn on the device behind a live handle; a dead handle fails.
template <typename Fn>
int32_t WithPort(SL_HANDLE handle, int32_t failed, Fn fn) {
    std::lock_guard lock(standIn.mutex);
    TPort* port = standIn.Lookup(handle);
    if (port == nullptr || port->unplugged) return failed;
    return fn(*port, TStandIn::Now());
}

}  // namespace

extern "C" {

SL_HANDLE SL_Open(const char* name) {
    std::lock_guard lock(standIn.mutex);
    return standIn.Open(name);
}

int32_t SL_Setup(SL_HANDLE line, int32_t baud) {
    return WithPort(line, 0, [&](TPort& port, int64_t) {
        if (port.unplugAtBaud != 0 && baud == port.unplugAtBaud) {
            port.unplugged = true;
            return 0;
        }
        port.device->SetBaud(baud);
        return 1;
    });
}

int32_t SL_Read(SL_HANDLE line, uint8_t* into, int32_t size) {
    if (size < 0 || (into == nullptr && size > 0)) return -1;
    return WithPort(line, -1, [&](TPort& port, int64_t now) {
        const std::span<uint8_t> room(into, static_cast<size_t>(size));
        if (!port.muted) return static_cast<int32_t>(port.device->Read(room, now));
        // A silent line: what the device sent is lost.
        uint8_t sink[64];
        while (port.device->Read(sink, now) > 0) {
        }
        return 0;
    });
}

int32_t SL_Write(SL_HANDLE line, const uint8_t* bytes, int32_t size) {
    if (size < 0 || (bytes == nullptr && size > 0)) return -1;
    return WithPort(line, -1, [&](TPort& port, int64_t now) {
        if (!port.muted) port.device->Write(std::span(bytes, static_cast<size_t>(size)), now);
        return size;
    });
}

int32_t SL_Purge(SL_HANDLE line, int32_t what) {
    return WithPort(line, 0, [&](TPort& port, int64_t now) {
        if (what & SL_PURGE_RX) port.device->PurgeRx(now);
        return 1;
    });
}

int32_t SL_SetDtr(SL_HANDLE line, int32_t on) {
    return WithPort(line, 0, [&](TPort& port, int64_t now) {
        if (on == 0 && port.dtrUp && port.unplugAtReset) {
            port.unplugAtReset = false;
            port.unplugged = true;
            return 0;
        }
        port.dtrUp = on != 0;
        port.device->SetDtr(on != 0, now);
        return 1;
    });
}

int32_t SL_SetRts(SL_HANDLE line, int32_t on) {
    return WithPort(line, 0, [&](TPort& port, int64_t now) {
        port.device->SetRts(on != 0, now);
        return 1;
    });
}

int32_t SL_GetCts(SL_HANDLE line, int32_t* on) {
    if (on == nullptr) return 0;
    *on = 0;
    return WithPort(line, 0, [&](TPort& port, int64_t now) {
        *on = port.device->Cts(now) ? 1 : 0;
        return 1;
    });
}

void SL_Close(SL_HANDLE line) {
    std::lock_guard lock(standIn.mutex);
    standIn.Close(line);
}

// --- the stand-in's own knobs ---

void qel_serial_reset(void) {
    std::lock_guard lock(standIn.mutex);
    standIn.Reset();
}

int qel_serial_mute(int port, int opens) {
    std::lock_guard lock(standIn.mutex);
    return standIn.Mute(port, opens);
}

int qel_serial_unplug(int port, int baud) {
    std::lock_guard lock(standIn.mutex);
    return standIn.Unplug(port, baud);
}

int qel_serial_unplug_at_reset(int port) {
    std::lock_guard lock(standIn.mutex);
    return standIn.UnplugAtReset(port);
}

int qel_serial_is_open(int port) {
    std::lock_guard lock(standIn.mutex);
    return standIn.IsOpen(port);
}

int qel_serial_fixture_script(int port, const char* script) {
    std::lock_guard lock(standIn.mutex);
    TFixtureDevice* fixture = standIn.Fixture(port);
    if (fixture == nullptr) return 0;
    fixture->Script(script != nullptr ? script : "");
    return 1;
}

int qel_serial_fixture_received(int port, uint8_t* buffer, int size) {
    std::lock_guard lock(standIn.mutex);
    TFixtureDevice* fixture = standIn.Fixture(port);
    if (fixture == nullptr) return -1;
    const std::string& got = fixture->Received();
    if (buffer != nullptr && size > 0)
        std::memcpy(buffer, got.data(), std::min(got.size(), static_cast<size_t>(size)));
    return static_cast<int>(got.size());
}

int qel_serial_fixture_opens(int port) {
    std::lock_guard lock(standIn.mutex);
    TFixtureDevice* fixture = standIn.Fixture(port);
    return fixture != nullptr ? fixture->Opens() : -1;
}

const char* qel_serial_last_error(void) {
    std::lock_guard lock(standIn.mutex);
    return standIn.LastError().c_str();
}

}  // extern "C"
