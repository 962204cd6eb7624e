// Serial lines from a library (abi/seriallines.h) in place of termios, when
// QEL_SERIAL_LINES names one: the serial-lines stand-in puts the simulated
// ICD, with real modem lines, behind the COM ports of the serial build.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "abi/seriallines.h"
#include "icddriver/serial/comport.h"
#include "platform/dynamiclibrary.h"

namespace comport {

namespace {

struct TEntries {
    SL_Open_t Open = nullptr;
    SL_Setup_t Setup = nullptr;
    SL_Read_t Read = nullptr;
    SL_Write_t Write = nullptr;
    SL_Purge_t Purge = nullptr;
    SL_SetLine_t SetDtr = nullptr;
    SL_SetLine_t SetRts = nullptr;
    SL_GetCts_t GetCts = nullptr;
    SL_Close_t Close = nullptr;
};

int32_t Clamped(size_t n) { return static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)); }

class TLibraryLine final : public TSerialLine {
 public:
    TLibraryLine(const TEntries& e, SL_HANDLE handle) : e_(e), handle_(handle) {}
    ~TLibraryLine() override { e_.Close(handle_); }
    TLibraryLine(const TLibraryLine&) = delete;
    TLibraryLine& operator=(const TLibraryLine&) = delete;

    bool SetQueues(int, int) override { return true; }
    bool SetupLine(int baud) override {
        return e_.Setup(handle_, baud) == 1 && SetDtr(false) && SetRts(false);
    }
    bool GetTimeouts() override { return true; }
    bool SetReadsReturnAtOnce() override { return true; }
    bool ChangeBaudRate(int baud) override {
        return e_.Setup(handle_, baud) == 1 && SetDtr(true) && SetRts(false);
    }
    int Read(std::span<uint8_t> into) override {
        return into.empty() ? 0 : e_.Read(handle_, into.data(), Clamped(into.size()));
    }
    int Write(std::span<const uint8_t> bytes) override {
        return bytes.empty() ? 0 : e_.Write(handle_, bytes.data(), Clamped(bytes.size()));
    }
    bool PurgeRx() override { return e_.Purge(handle_, SL_PURGE_RX) == 1; }
    bool PurgeTx() override { return e_.Purge(handle_, SL_PURGE_TX) == 1; }
    bool SetDtr(bool on) override { return e_.SetDtr(handle_, on ? 1 : 0) == 1; }
    bool SetRts(bool on) override { return e_.SetRts(handle_, on ? 1 : 0) == 1; }
    bool GetCts(bool& cts) override {
        int32_t on = 0;
        const bool ok = e_.GetCts(handle_, &on) == 1;
        cts = ok && on != 0;
        return ok;
    }

 private:
    TEntries e_;
    SL_HANDLE handle_;
};

// A library that is named but cannot be bound opens no port at all, rather
// than falling back to the machine's own ports.
class TLibrarySystem final : public TSerialSystem {
 public:
    void Load(const char* file) {
        Free();
        if (!lib_.TryLoad(file)) return;
        try {
            e_.Open = lib_.Function<SL_Open_t>("SL_Open");
            e_.Setup = lib_.Function<SL_Setup_t>("SL_Setup");
            e_.Read = lib_.Function<SL_Read_t>("SL_Read");
            e_.Write = lib_.Function<SL_Write_t>("SL_Write");
            e_.Purge = lib_.Function<SL_Purge_t>("SL_Purge");
            e_.SetDtr = lib_.Function<SL_SetLine_t>("SL_SetDtr");
            e_.SetRts = lib_.Function<SL_SetLine_t>("SL_SetRts");
            e_.GetCts = lib_.Function<SL_GetCts_t>("SL_GetCts");
            e_.Close = lib_.Function<SL_Close_t>("SL_Close");
            bound_ = true;
        } catch (const platform::EDynamicLibraryError&) {
            Free();
        }
    }
    void Free() {
        bound_ = false;
        e_ = {};
        lib_.Unload();
    }
    std::unique_ptr<TSerialLine> Open(const std::string& deviceName) override {
        if (!bound_) return nullptr;
        SL_HANDLE handle = e_.Open(deviceName.c_str());
        if (handle == nullptr) return nullptr;
        return std::make_unique<TLibraryLine>(e_, handle);
    }

 private:
    platform::TDynamicLibrary lib_;
    TEntries e_;
    bool bound_ = false;
};

// At namespace scope, so that it outlives the driver library's own shutdown,
// which may still close a port through it.
TLibrarySystem libraryLines;
bool linesChosen = false;
bool linesNamed = false;

}  // namespace

void LoadSerialLines() {
    const char* file = std::getenv("QEL_SERIAL_LINES");
    linesChosen = true;
    linesNamed = file != nullptr && *file != '\0';
    if (linesNamed)
        libraryLines.Load(file);
    else
        libraryLines.Free();
}

void FreeSerialLines() {
    libraryLines.Free();
    linesChosen = false;
    linesNamed = false;
}

TSerialSystem* SerialLinesSystem() {
    if (!linesChosen) LoadSerialLines();
    return linesNamed ? &libraryLines : nullptr;
}

}  // namespace comport
