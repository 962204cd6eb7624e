// The USB-serial driver library's entry points over the simulated ICD: one
// attached device whose line carries the simulated ICD, plus whatever
// further devices a test attaches. The ICD keeps its memories in the file
// that QEL_SIMICD_STATE names, loaded when the device first starts and
// written when it is closed and when the library unloads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "abi/d2xx.h"
#include "platform/clock.h"
#include "standins/ftd2xx/ftd2xx_control.h"
#include "standins/simicd/simicd.h"
#include "standins/simicd/simicdenv.h"

// Every entry point, with the type the transport binds it by.
#define QEL_FT_ENTRY_POINTS(X)                                \
    X(FT_ListDevices, FT_ListDevices_t)                       \
    X(FT_Open, FT_Open_t)                                     \
    X(FT_OpenEx, FT_OpenEx_t)                                 \
    X(FT_Close, FT_Close_t)                                   \
    X(FT_Read, FT_Read_t)                                     \
    X(FT_Write, FT_Write_t)                                   \
    X(FT_SetBaudRate, FT_SetBaudRate_t)                       \
    X(FT_SetDivisor, FT_SetDivisor_t)                         \
    X(FT_SetDataCharacteristics, FT_SetDataCharacteristics_t) \
    X(FT_SetFlowControl, FT_SetFlowControl_t)                 \
    X(FT_ResetDevice, FT_ResetDevice_t)                       \
    X(FT_SetDtr, FT_SetLine_t)                                \
    X(FT_ClrDtr, FT_SetLine_t)                                \
    X(FT_SetRts, FT_SetLine_t)                                \
    X(FT_ClrRts, FT_SetLine_t)                                \
    X(FT_GetModemStatus, FT_GetModemStatus_t)                 \
    X(FT_SetChars, FT_SetChars_t)                             \
    X(FT_Purge, FT_Purge_t)                                   \
    X(FT_SetTimeouts, FT_SetTimeouts_t)                       \
    X(FT_GetQueueStatus, FT_GetQueueStatus_t)                 \
    X(FT_SetBreakOn, FT_SetLine_t)                            \
    X(FT_SetBreakOff, FT_SetLine_t)                           \
    X(FT_GetStatus, FT_GetStatus_t)                           \
    X(FT_EE_Read, FT_EE_Read_t)                               \
    X(FT_EE_Program, FT_EE_Program_t)

// The library's side, at this build's widths, must be what the transport
// binds.
#define QEL_FT_CHECK_BOUND(name, bound)                                        \
    static_assert(std::is_same_v<qeld2xx::TBoundType<decltype(&name)>, bound>, \
                  #name " is bound as the library declares it");
QEL_FT_ENTRY_POINTS(QEL_FT_CHECK_BOUND)

// A library whose status is 32 bits wide may leave anything in the upper
// half of the result register. Built so, the stand-in leaves garbage there:
// each entry point is reached through a trampoline that calls the C++ one
// and then fills those bits, so a binding that reads more than the low 32
// bits of a status fails.
#if QEL_D2XX_ULONG_BITS == 32 && defined(__x86_64__)
#define QEL_FT_DIRTY_STATUS 1
#define QEL_FT_ENTRY(name) StandIn_##name
#else
#define QEL_FT_ENTRY(name) name
#endif

namespace {

constexpr uint16_t kVendorId = 0x0403;

struct TDevice {
    uint16_t vendorId;
    uint16_t productId;
    std::string description;
    std::string serial;
    bool open = false;
};

struct THandle {
    size_t device;
    uint64_t plugging;  // a handle dies with the plugging it was opened in
};

class TStandIn {
 public:
    ~TStandIn() {
        if (started_) Save();
        WriteTranscript();
    }

    std::mutex mutex;
    qel_ftd2xx_clock_fn clock = nullptr;

    int64_t Now() {
        if (clock != nullptr) return clock();
        return platform::Clock().NowMs();
    }

    void Start() {
        if (started_) return;
        started_ = true;
        const char* description = std::getenv("QEL_FTD2XX_DESCRIPTION");
        const char* serial = std::getenv("QEL_FTD2XX_SERIAL");
        TDevice icd{kVendorId, 0xF9D0, description != nullptr ? description : "ZUV Umbo40",
                    serial != nullptr ? serial : "ZUV00001"};
        icd_ = std::make_shared<simicd::TSimIcd>();
        // The production programmer comes up in its bootloader (0xE1),
        // which starts its application (0xA1) when told to.
        if (icd.description == "ZUV VORKA") {
            icd.productId = 0xF9D2;
            icd_->SetPersonality(simicd::TPersonality::VorkaBootloader);
        }
        devices_.insert(devices_.begin(), std::move(icd));
        const char* transcript = std::getenv("QEL_FTD2XX_TRANSCRIPT");
        transcriptPath_ = transcript != nullptr ? transcript : "";
        try {
            simicd::SetUpFromEnvironment(*icd_, env_);
        } catch (const std::exception& e) {
            Fail(e.what());
        }
    }

    void Reset() {
        devices_.clear();
        icdAt_ = 0;
        handles_.clear();
        icd_.reset();
        started_ = false;
        broken_ = false;
        attached_ = true;
        held_ = false;
        silent_ = false;
        failIndex_ = -1;
        lastError_.clear();
    }

    // The devices a listing sees, in index order: the simulated ICD first
    // while it is plugged in and working.
    std::vector<size_t> Visible() {
        Start();
        std::vector<size_t> v;
        for (size_t i = 0; i < devices_.size(); ++i)
            if (i != icdAt_ || (attached_ && !broken_)) v.push_back(i);
        return v;
    }

    FT_STATUS ListText(int index, uint32_t what, char* buffer) {
        const auto v = Visible();
        if (index == failIndex_) return failStatus_;
        if (index < 0 || static_cast<size_t>(index) >= v.size() || buffer == nullptr)
            return FT_DEVICE_NOT_FOUND;
        const TDevice& d = devices_[v[static_cast<size_t>(index)]];
        const std::string& text = what == FT_OPEN_BY_SERIAL_NUMBER ? d.serial : d.description;
        const size_t n = std::min<size_t>(text.size(), 63);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return FT_OK;
    }

    FT_STATUS OpenDevice(size_t device, FT_HANDLE* handle) {
        if (handle == nullptr) return FT_INVALID_PARAMETER;
        TDevice& d = devices_[device];
        if (d.open || (device == icdAt_ && held_)) return FT_DEVICE_NOT_OPENED;
        d.open = true;
        const uintptr_t id = nextHandle_++;
        handles_[id] = {device, plugging_};
        *handle = reinterpret_cast<FT_HANDLE>(id);
        return FT_OK;
    }

    FT_STATUS OpenIndex(int index, FT_HANDLE* handle) {
        const auto v = Visible();
        if (index < 0 || static_cast<size_t>(index) >= v.size()) return FT_DEVICE_NOT_FOUND;
        return OpenDevice(v[static_cast<size_t>(index)], handle);
    }

    FT_STATUS OpenNamed(const char* text, uint32_t how, FT_HANDLE* handle) {
        if (text == nullptr) return FT_INVALID_PARAMETER;
        for (size_t i : Visible()) {
            const TDevice& d = devices_[i];
            if ((how == FT_OPEN_BY_SERIAL_NUMBER ? d.serial : d.description) == text)
                return OpenDevice(i, handle);
        }
        return FT_DEVICE_NOT_FOUND;
    }

    // The device of a live handle, or the status that says why there is none.
    FT_STATUS Lookup(FT_HANDLE handle, size_t& device) {
        const auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
        if (it == handles_.end()) return FT_INVALID_HANDLE;
        device = it->second.device;
        if (device == icdAt_ && (!attached_ || it->second.plugging != plugging_))
            return FT_IO_ERROR;
        return FT_OK;
    }

    FT_STATUS Close(FT_HANDLE handle) {
        const auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
        if (it == handles_.end()) return FT_INVALID_HANDLE;
        size_t device = 0;
        const FT_STATUS status = Lookup(handle, device);
        devices_[it->second.device].open = false;
        handles_.erase(it);
        // Closing the handle leaves the lines as they were driven, as the
        // adapter does: the ICD goes on at its speed, and a host that reopens
        // finds it there. Only DTR low (a host's reset or disconnect, a
        // pulled cable) stops it.
        if (device == icdAt_ && status == FT_OK) Save();
        return status;
    }

    FT_STATUS ReadEeprom(FT_HANDLE handle, FT_PROGRAM_DATA& data) {
        size_t device = 0;
        if (const FT_STATUS status = Lookup(handle, device); status != FT_OK) return status;
        const TDevice& d = devices_[device];
        data.VendorId = d.vendorId;
        data.ProductId = d.productId;
        // Texts are cut to the buffers the caller hands over.
        auto put = [](char* buffer, size_t size, const std::string& text) {
            if (buffer == nullptr) return;
            const size_t n = std::min(text.size(), size - 1);
            std::memcpy(buffer, text.data(), n);
            buffer[n] = '\0';
        };
        put(data.Manufacturer, FT_EE_MANUFACTURER_SIZE, "ZUV");
        put(data.ManufacturerId, FT_EE_MANUFACTURER_ID_SIZE, "ZU");
        put(data.Description, FT_EE_DESCRIPTION_SIZE, d.description);
        put(data.SerialNumber, FT_EE_SERIAL_NUMBER_SIZE, d.serial);
        return FT_OK;
    }

    // The simulated ICD behind a live handle, or nullptr for a device
    // without one (its line stays silent).
    simicd::TSimIcd* Icd(size_t device) {
        return device == icdAt_ && !silent_ ? icd_.get() : nullptr;
    }

    void Plug(bool attached) {
        Start();
        if (attached == attached_) return;
        attached_ = attached;
        ++plugging_;
        // The ICD is powered by the cable: pulled, it drops what it was
        // sending and waits in reset until a host raises DTR again.
        if (icd_ != nullptr) icd_->HostSetDtr(false, Now());
        if (!attached) devices_[icdAt_].open = false;
    }

    // The ICD loses its power behind a device that stays: it waits in
    // reset until a host raises DTR once it has power again.
    void Silence(bool silent) {
        Start();
        if (silent && icd_ != nullptr) icd_->HostSetDtr(false, Now());
        silent_ = silent;
    }

    void Hold(bool held) {
        Start();
        held_ = held;
    }

    // After the others, or ahead of every other device, the simulated ICD
    // among them; the index it is listed at.
    int AddDevice(TDevice d, bool first) {
        Start();
        if (!first) {
            devices_.push_back(std::move(d));
            return static_cast<int>(Visible().size()) - 1;
        }
        devices_.insert(devices_.begin(), std::move(d));
        ++icdAt_;
        for (auto& [id, h] : handles_) ++h.device;
        return 0;
    }

    void FailListing(int index, FT_STATUS status) {
        failIndex_ = index;
        failStatus_ = status;
    }

    bool Save() {
        if (!started_ || broken_ || icd_ == nullptr) return true;
        return simicd::SaveEnvironmentState(*icd_, env_, lastError_);
    }

    const std::string& LastError() const { return lastError_; }

    const std::vector<simicd::TWireByte>* Transcript() const {
        return icd_ ? &icd_->Transcript() : nullptr;
    }

    // The line's bytes for a program in another process (a benchmark of a
    // whole host run): one line per byte, its time on the stand-in's clock
    // in ms, ">" to the ICD or "<" from it, and its value in hex.
    void WriteTranscript() const {
        if (transcriptPath_.empty() || icd_ == nullptr) return;
        std::FILE* f = std::fopen(transcriptPath_.c_str(), "w");
        if (f == nullptr) return;
        for (const auto& w : icd_->Transcript())
            std::fprintf(f, "%lld %c %02X\n", static_cast<long long>(w.timeMs),
                         w.direction == simicd::TDirection::ToIcd ? '>' : '<', w.value);
        std::fclose(f);
    }

 private:
    // The simulated ICD stays away, and its state file is left as it is.
    void Fail(const std::string& message) {
        broken_ = true;
        lastError_ = message;
        std::cerr << "ftd2xx stand-in: " << message << '\n';
    }

    bool started_ = false;
    bool broken_ = false;
    bool attached_ = true;
    bool held_ = false;
    bool silent_ = false;
    uint64_t plugging_ = 0;
    int failIndex_ = -1;
    FT_STATUS failStatus_ = FT_OK;
    std::vector<TDevice> devices_;
    // Where the simulated ICD stands among them.
    size_t icdAt_ = 0;
    std::map<uintptr_t, THandle> handles_;
    uintptr_t nextHandle_ = 0x1000;
    std::shared_ptr<simicd::TSimIcd> icd_;
    simicd::TEnvironmentIcd env_;
    std::string transcriptPath_;
    std::string lastError_;
};

// The state is made when the library loads, not on first use: a host's
// driver closes its port from its own exit-time destructors, and only an
// object older than those is destroyed after them, when this library
// unloads.
TStandIn standIn;

TStandIn& StandIn() { return standIn; }

int AddFurtherDevice(bool first, uint16_t vendorId, uint16_t productId, const char* description,
                     const char* serial) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    return s.AddDevice({vendorId, productId, description != nullptr ? description : "",
                        serial != nullptr ? serial : ""},
                       first);
}

// Runs fn on the simulated ICD behind a live handle; a device without one
// takes the call and does nothing.
template <typename Fn>
FT_STATUS WithIcd(FT_HANDLE handle, Fn fn) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    size_t device = 0;
    const FT_STATUS status = s.Lookup(handle, device);
    if (status != FT_OK) return status;
    if (auto* icd = s.Icd(device)) return fn(*icd, s.Now());
    return FT_OK;
}

// The entry points called, in order, while a test records them.
struct TCallLog {
    std::mutex mutex;
    bool recording = false;
    std::string calls;
};

TCallLog callLog;

TCallLog& CallLog() { return callLog; }

void Called(const char* entry) {
    auto& log = CallLog();
    std::lock_guard lock(log.mutex);
    if (!log.recording) return;
    if (!log.calls.empty()) log.calls += ' ';
    log.calls += entry;
}

}  // namespace

extern "C" {

FT_STATUS QEL_FT_ENTRY(FT_ListDevices)(void* arg1, void* arg2, FT_DWORD flags) {
    Called("FT_ListDevices");
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    if (flags & FT_LIST_NUMBER_ONLY) {
        if (arg1 == nullptr) return FT_INVALID_PARAMETER;
        *static_cast<FT_DWORD*>(arg1) = static_cast<FT_DWORD>(s.Visible().size());
        return FT_OK;
    }
    if (flags & FT_LIST_BY_INDEX) {
        const int index = static_cast<int>(reinterpret_cast<intptr_t>(arg1));
        return s.ListText(index, static_cast<uint32_t>(flags & 3u), static_cast<char*>(arg2));
    }
    return FT_INVALID_PARAMETER;
}

FT_STATUS QEL_FT_ENTRY(FT_Open)(int deviceNumber, FT_HANDLE* handle) {
    Called("FT_Open");
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    return s.OpenIndex(deviceNumber, handle);
}

FT_STATUS QEL_FT_ENTRY(FT_OpenEx)(void* arg1, FT_DWORD flags, FT_HANDLE* handle) {
    Called("FT_OpenEx");
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION)
        return FT_INVALID_PARAMETER;
    return s.OpenNamed(static_cast<const char*>(arg1), static_cast<uint32_t>(flags), handle);
}

FT_STATUS QEL_FT_ENTRY(FT_Close)(FT_HANDLE handle) {
    Called("FT_Close");
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    return s.Close(handle);
}

FT_STATUS QEL_FT_ENTRY(FT_Read)(FT_HANDLE handle, void* buffer, FT_DWORD count, FT_DWORD* read) {
    Called("FT_Read");
    if (read == nullptr || (buffer == nullptr && count > 0)) return FT_INVALID_PARAMETER;
    *read = 0;
    // Never blocks: hands over what has arrived, up to count.
    return WithIcd(handle, [&](simicd::TSimIcd& icd, int64_t now) {
        auto* out = static_cast<uint8_t*>(buffer);
        while (*read < count && icd.HostAvailable(now) > 0) out[(*read)++] = icd.HostRead(now);
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_Write)(FT_HANDLE handle, void* buffer, FT_DWORD count,
                                 FT_DWORD* written) {
    Called("FT_Write");
    if (written == nullptr || (buffer == nullptr && count > 0)) return FT_INVALID_PARAMETER;
    *written = 0;
    return WithIcd(handle, [&](simicd::TSimIcd& icd, int64_t now) {
        icd.HostWrite(std::span(static_cast<const uint8_t*>(buffer), count), now);
        *written = count;
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_SetBaudRate)(FT_HANDLE handle, FT_ULONG baud) {
    Called("FT_SetBaudRate");
    return WithIcd(handle, [&](simicd::TSimIcd& icd, int64_t) {
        icd.HostSetBaudRate(static_cast<int>(baud));
        return FT_STATUS{FT_OK};
    });
}

// Settings the simulated line has no use for are taken and forgotten.
FT_STATUS QEL_FT_ENTRY(FT_SetDivisor)(FT_HANDLE handle, uint16_t) {
    Called("FT_SetDivisor");
    return WithIcd(handle, [](simicd::TSimIcd&, int64_t) { return FT_STATUS{FT_OK}; });
}

FT_STATUS QEL_FT_ENTRY(FT_SetDataCharacteristics)(FT_HANDLE handle, uint8_t, uint8_t, uint8_t) {
    Called("FT_SetDataCharacteristics");
    return WithIcd(handle, [](simicd::TSimIcd&, int64_t) { return FT_STATUS{FT_OK}; });
}

FT_STATUS QEL_FT_ENTRY(FT_SetFlowControl)(FT_HANDLE handle, uint16_t, uint8_t, uint8_t) {
    Called("FT_SetFlowControl");
    return WithIcd(handle, [](simicd::TSimIcd&, int64_t) { return FT_STATUS{FT_OK}; });
}

FT_STATUS QEL_FT_ENTRY(FT_ResetDevice)(FT_HANDLE handle) {
    Called("FT_ResetDevice");
    return WithIcd(handle, [](simicd::TSimIcd&, int64_t) { return FT_STATUS{FT_OK}; });
}

FT_STATUS QEL_FT_ENTRY(FT_SetChars)(FT_HANDLE handle, uint8_t, uint8_t, uint8_t, uint8_t) {
    Called("FT_SetChars");
    return WithIcd(handle, [](simicd::TSimIcd&, int64_t) { return FT_STATUS{FT_OK}; });
}

FT_STATUS QEL_FT_ENTRY(FT_SetTimeouts)(FT_HANDLE handle, FT_ULONG, FT_ULONG) {
    Called("FT_SetTimeouts");
    return WithIcd(handle, [](simicd::TSimIcd&, int64_t) { return FT_STATUS{FT_OK}; });
}

FT_STATUS QEL_FT_ENTRY(FT_SetBreakOn)(FT_HANDLE handle) {
    Called("FT_SetBreakOn");
    return WithIcd(handle, [](simicd::TSimIcd&, int64_t) { return FT_STATUS{FT_OK}; });
}

FT_STATUS QEL_FT_ENTRY(FT_SetBreakOff)(FT_HANDLE handle) {
    Called("FT_SetBreakOff");
    return WithIcd(handle, [](simicd::TSimIcd&, int64_t) { return FT_STATUS{FT_OK}; });
}

FT_STATUS QEL_FT_ENTRY(FT_SetDtr)(FT_HANDLE handle) {
    Called("FT_SetDtr");
    return WithIcd(handle, [](simicd::TSimIcd& icd, int64_t now) {
        icd.HostSetDtr(true, now);
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_ClrDtr)(FT_HANDLE handle) {
    Called("FT_ClrDtr");
    return WithIcd(handle, [](simicd::TSimIcd& icd, int64_t now) {
        icd.HostSetDtr(false, now);
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_SetRts)(FT_HANDLE handle) {
    Called("FT_SetRts");
    return WithIcd(handle, [](simicd::TSimIcd& icd, int64_t now) {
        icd.HostSetRts(true, now);
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_ClrRts)(FT_HANDLE handle) {
    Called("FT_ClrRts");
    return WithIcd(handle, [](simicd::TSimIcd& icd, int64_t now) {
        icd.HostSetRts(false, now);
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_GetModemStatus)(FT_HANDLE handle, FT_ULONG* status) {
    Called("FT_GetModemStatus");
    if (status == nullptr) return FT_INVALID_PARAMETER;
    *status = 0;  // the ICD drives CTS only, never DSR
    return WithIcd(handle, [&](simicd::TSimIcd& icd, int64_t) {
        if (icd.HostCts()) *status |= FT_MODEM_STATUS_CTS;
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_Purge)(FT_HANDLE handle, FT_ULONG mask) {
    Called("FT_Purge");
    return WithIcd(handle, [&](simicd::TSimIcd& icd, int64_t now) {
        if (mask & FT_PURGE_RX) icd.HostPurgeRx(now);
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_GetQueueStatus)(FT_HANDLE handle, FT_DWORD* rxBytes) {
    Called("FT_GetQueueStatus");
    if (rxBytes == nullptr) return FT_INVALID_PARAMETER;
    *rxBytes = 0;
    return WithIcd(handle, [&](simicd::TSimIcd& icd, int64_t now) {
        *rxBytes = static_cast<FT_DWORD>(icd.HostAvailable(now));
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_GetStatus)(FT_HANDLE handle, FT_DWORD* rxBytes, FT_DWORD* txBytes,
                                     FT_DWORD* eventStatus) {
    Called("FT_GetStatus");
    if (rxBytes == nullptr || txBytes == nullptr || eventStatus == nullptr)
        return FT_INVALID_PARAMETER;
    *rxBytes = *txBytes = *eventStatus = 0;
    return WithIcd(handle, [&](simicd::TSimIcd& icd, int64_t now) {
        *rxBytes = static_cast<FT_DWORD>(icd.HostAvailable(now));
        return FT_STATUS{FT_OK};
    });
}

FT_STATUS QEL_FT_ENTRY(FT_EE_Read)(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
    Called("FT_EE_Read");
    if (data == nullptr) return FT_INVALID_PARAMETER;
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    return s.ReadEeprom(handle, *data);
}

FT_STATUS QEL_FT_ENTRY(FT_EE_Program)(FT_HANDLE, FT_PROGRAM_DATA*) {
    Called("FT_EE_Program");
    return FT_OTHER_ERROR;
}

// --- the stand-in's own knobs ---

void qel_ftd2xx_set_clock(qel_ftd2xx_clock_fn nowMs) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    s.clock = nowMs;
}

void qel_ftd2xx_reset(void) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    s.Reset();
}

void qel_ftd2xx_plug(int attached) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    s.Plug(attached != 0);
}

void qel_ftd2xx_silence(int silent) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    s.Silence(silent != 0);
}

void qel_ftd2xx_hold(int held) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    s.Hold(held != 0);
}

int qel_ftd2xx_add_device(uint16_t vendorId, uint16_t productId, const char* description,
                          const char* serial) {
    return AddFurtherDevice(false, vendorId, productId, description, serial);
}

int qel_ftd2xx_add_device_first(uint16_t vendorId, uint16_t productId, const char* description,
                                const char* serial) {
    return AddFurtherDevice(true, vendorId, productId, description, serial);
}

void qel_ftd2xx_fail_listing(int index, uint32_t status) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    s.FailListing(index, status);
}

int qel_ftd2xx_save(void) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    return s.Save() ? 1 : 0;
}

void qel_ftd2xx_record_calls(int on) {
    auto& log = CallLog();
    std::lock_guard lock(log.mutex);
    log.recording = on != 0;
    log.calls.clear();
}

int qel_ftd2xx_calls(char* buffer, int size) {
    auto& log = CallLog();
    std::lock_guard lock(log.mutex);
    const int n = static_cast<int>(log.calls.size());
    if (buffer != nullptr && size > 0) {
        const size_t copied = std::min(log.calls.size(), static_cast<size_t>(size - 1));
        std::memcpy(buffer, log.calls.data(), copied);
        buffer[copied] = '\0';
    }
    return n;
}

int qel_ftd2xx_transcript(int first, qel_ftd2xx_wire_byte* bytes, int count) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    const auto* transcript = s.Transcript();
    if (transcript == nullptr) return 0;
    const size_t from = static_cast<size_t>(std::max(first, 0));
    for (size_t i = 0; bytes != nullptr && i < static_cast<size_t>(std::max(count, 0)) &&
                       from + i < transcript->size();
         ++i) {
        const auto& w = (*transcript)[from + i];
        bytes[i] = {w.timeMs, static_cast<uint8_t>(w.direction == simicd::TDirection::ToIcd),
                    w.value};
    }
    return static_cast<int>(transcript->size());
}

const char* qel_ftd2xx_last_error(void) {
    auto& s = StandIn();
    std::lock_guard lock(s.mutex);
    return s.LastError().c_str();
}

void qel_ftd2xx_widths(int* ulongBits, int* dwordBits) {
    if (ulongBits != nullptr) *ulongBits = QEL_D2XX_ULONG_BITS;
    if (dwordBits != nullptr) *dwordBits = QEL_D2XX_DWORD_BITS;
}

}  // extern "C"

#ifdef QEL_FT_DIRTY_STATUS
// The exported name calls the C++ entry point (its arguments still in their
// registers, the stack aligned again for the call) and ors garbage into the
// upper half of the result.
// clang-format off
#define QEL_FT_TRAMPOLINE(name, bound)                                         \
    static_assert(std::is_same_v<decltype(&StandIn_##name), decltype(&name)>); \
    asm(".pushsection .text\n"                                                 \
        ".globl " #name "\n"                                                   \
        ".type " #name ", @function\n"                                         \
        #name ":\n"                                                            \
        "  .cfi_startproc\n"                                                   \
        "  subq $8, %rsp\n"                                                    \
        "  .cfi_adjust_cfa_offset 8\n"                                         \
        "  call StandIn_" #name "@PLT\n"                                       \
        "  movabsq $0x5A5A5A5A00000000, %rcx\n"                                \
        "  orq %rcx, %rax\n"                                                   \
        "  addq $8, %rsp\n"                                                    \
        "  .cfi_adjust_cfa_offset -8\n"                                        \
        "  ret\n"                                                              \
        "  .cfi_endproc\n"                                                     \
        ".size " #name ", . - " #name "\n"                                     \
        ".popsection\n");
// clang-format on
QEL_FT_ENTRY_POINTS(QEL_FT_TRAMPOLINE)
#endif
