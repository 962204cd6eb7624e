#include "icd/icddll.h"

#include <array>
#include <type_traits>

#include "common/icdtext.h"
#include "common/pc_dirs.h"
#include "icd/xmessagebox.h"
#include "platform/dynamiclibrary.h"

namespace icd {

namespace {

constexpr std::array<const char*, 2> kDriverNames = {"zuvicd", "zuvusb"};

struct TDrivers {
    std::array<platform::TDynamicLibrary, 2> libraries;
    uint8_t selected = 0;
    TDriverEntries entries;
    // The run asked for the link's log: each build logs to its own file,
    // started when the run first selects that build, so a build the run
    // never uses leaves its last log as it was.
    bool logWanted = false;
    std::array<bool, 2> logStarted{};
    std::array<TForcedPart, 2> forced;
};

TDrivers& Drivers() {
    static TDrivers d;
    return d;
}

void ClearEntries() {
    auto& e = Drivers().entries;
#define ICD_CLEAR_ENTRY(name) e.name.Clear();
    ICD_DRIVER_ENTRIES(ICD_CLEAR_ENTRY)
#undef ICD_CLEAR_ENTRY
}

bool ValidIndex(uint8_t index) { return index < kDriverNames.size(); }

template <typename Fn>
Fn FindIn(uint8_t index, const char* name) {
    const auto& lib = Drivers().libraries[index];
    return lib.IsLoaded() ? lib.FindFunction<Fn>(name) : nullptr;
}

}  // namespace

const TDriverEntries& Driver() { return Drivers().entries; }

int BoundDriverEntries() {
    int n = 0;
    const auto& e = Drivers().entries;
#define ICD_COUNT_ENTRY(name) n += e.name.Bound() ? 1 : 0;
    ICD_DRIVER_ENTRIES(ICD_COUNT_ENTRY)
#undef ICD_COUNT_ENTRY
    return n;
}

const char* DriverName(uint8_t index) { return ValidIndex(index) ? kDriverNames[index] : ""; }

bool LoadDriverLibrary(uint8_t index) {
    if (!ValidIndex(index)) return false;
    auto& d = Drivers();
    auto& lib = d.libraries[index];
    // The entries bound to a library loaded again would call into the one
    // that goes: it is let go as UnloadDrivers lets it go.
    if (index == d.selected && lib.IsLoaded() && d.entries.DBG_DISCONNECT.Bound()) {
        TShortString err = {};
        d.entries.DBG_DISCONNECT(err, 255);
        ClearEntries();
    }
    lib.Unload();
    d.forced[index] = {};
    return lib.TryLoad(pc_dirs::DebuggerDllPath(kDriverNames[index]));
}

bool LoadDriverLibraries() {
    const bool serial = LoadDriverLibrary(kSerialDriver);
    const bool usb = LoadDriverLibrary(kUsbDriver);
    return serial || usb;
}

bool DriverLoaded(uint8_t index) {
    return ValidIndex(index) && Drivers().libraries[index].IsLoaded();
}

uint8_t SelectedDriver() { return Drivers().selected; }

bool SelectDriver(uint8_t index) {
    auto& d = Drivers();
    if (DriverLoaded(d.selected) && d.entries.DBG_DISCONNECT.Bound()) {
        TShortString err = {};
        if (!d.entries.DBG_DISCONNECT(err, 255)) return false;
    }
    if (!DriverLoaded(index)) return false;
    d.selected = index;
    if (!BindDriver()) return false;
    if (d.logWanted && !d.logStarted[index]) {
        d.logStarted[index] = true;
        TShortString err = {};
        if (auto start = FindIn<decltype(&::DBG_STARTLOG)>(index, "DBG_STARTLOG");
            start && !start(err, 255))
            IcdErrorBox(FromShortString(err), kApplicationTitle);
    }
    return true;
}

void* GetDriverProc(const char* name) {
    const auto& lib = Drivers().libraries[Drivers().selected];
    void* p = lib.IsLoaded() ? lib.FindSymbol(name) : nullptr;
    if (p == nullptr) throw EICDDLLError(std::string("Could not load function: ") + name);
    return p;
}

bool BindDriver() {
    auto& e = Drivers().entries;
    try {
#define ICD_BIND_ENTRY(name) e.name.Bind(reinterpret_cast<decltype(&::name)>(GetDriverProc(#name)));
        ICD_DRIVER_ENTRIES(ICD_BIND_ENTRY)
#undef ICD_BIND_ENTRY
    } catch (const EICDDLLError& error) {
        // Entries of two libraries, or of none, must never be called.
        ClearEntries();
        IcdMessageBox(std::string(error.what()) + ". Make sure you are running the latest version.",
                      "ICD Error", imbOK);
        return false;
    }
    TShortString err = {};
    if (!e.DBG_SET_WARNING_CALLBACK(&DriverWarningCallback, err, 255))
        IcdMessageBox(FromShortString(err), "ICD Error", imbOK);
    return true;
}

bool GetDriverOptions(std::vector<std::string>& list) {
    // Room for as many lines as a driver may ever write.
    std::vector<TShortString> lines(256);
    for (auto& l : lines) l[0] = 0;
    int32_t count = 0;
    const bool ok = Driver().DBG_GET_OPTIONS(lines.data(), &count) != 0;
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(lines.size()); ++i)
        list.push_back(FromShortString(lines[static_cast<size_t>(i)]));
    return ok;
}

uint8_t GetUsbDeviceInfo(int32_t& count, TUsbDeviceInfo* devices) {
    count = 0;
    auto fn = FindIn<decltype(&::DBG_Get_Device_info)>(kUsbDriver, "DBG_Get_Device_info");
    return fn != nullptr ? fn(&count, devices) : 0;
}

bool IsPortAvailable(int32_t port) {
    auto fn = FindIn<decltype(&::DBG_IS_PORT_AVALIBLE)>(kSerialDriver, "DBG_IS_PORT_AVALIBLE");
    return fn != nullptr && fn(port) != 0;
}

void StartDriverLogs() { Drivers().logWanted = true; }

bool FinishDriverLogs(uint8_t* errBuf, int32_t maxLen) {
    auto& d = Drivers();
    bool result = true;
    for (uint8_t i = 0; i < kDriverNames.size(); ++i) {
        if (!d.logStarted[i]) continue;
        if (auto fn = FindIn<decltype(&::DBG_FINISHLOG)>(i, "DBG_FINISHLOG"))
            result = fn(errBuf, maxLen) != 0 && result;
    }
    return result;
}

void UnloadDrivers() {
    auto& d = Drivers();
    if (d.entries.DBG_DISCONNECT.Bound() && DriverLoaded(d.selected)) {
        TShortString err = {};
        d.entries.DBG_DISCONNECT(err, 255);
    }
    ClearEntries();
    // A library let go finishes its log.
    for (auto& lib : d.libraries) lib.Unload();
    d.forced = {};
    d.logWanted = false;
    d.logStarted = {};
}

TForcedPart& ForcedPart() { return Drivers().forced[Drivers().selected]; }

}  // namespace icd
