// The exports of the serial build (zuvicd): its name, the connection over a
// COM port (also to Microchip's ICD), its option lines, its disconnect, and
// the library's own load and unload. The build puts its own reset pulse
// (which closes and reopens the port), its port shutdown and its connection
// step into the shared frame, so the shared operations use them.
#include <string>
#include <vector>

#include "abi/zuvicd.h"
#include "icddriver/exports/icdproduction.h"
#include "icddriver/exports/tavilauncher.h"
#include "icddriver/exports/zuvicdexports.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/d2xxunit.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/serial/comholder.h"
#include "icddriver/serial/comport.h"
#include "icddriver/serial/serialconnect.h"
#include "icddriver/serial/serialdiag.h"

using namespace zuvicdimp;

namespace {

constexpr const char* kDllVersion = "0.01";

bool SwitchPort(bool open) {
    comport::TComPort* port = comholder::ComIcdPort();
    if (!port) return false;
    const bool wasOpen = port->Active();
    port->SetActive(open);
    return wasOpen;
}

// The USB-serial driver library and the serial lines are bound before the
// modules start and freed after they stopped, so the port is closed while
// their entry points still exist. Made on the first export call, when
// every static of the library exists.
struct TLibraryLifetime {
    TLibraryLifetime() noexcept {
        try {
            d2xxunit::LoadFtdiDriver();
            comport::LoadSerialLines();
            LibraryLoad();
            // Its own log: a host that loads both builds logs each apart.
            debuglog::DebugLog().SetFileName(debuglog::kSerialLogFileName);
            serialconnect::ResetSerialConnection();
            SetEstablishHandler(serialconnect::EstablishCommunication);
            comdeviceu::SetResetPulse(comholder::PulseIcdReset);
            comdeviceu::SetPortShutdown(comholder::ShutdownIcdPort);
            tavilauncher::SetPortSwitch(SwitchPort);
            icdproduction::SetProductionRules(icdproduction::kSerialRules);
            serialdiag::InstallSerialPortSteps();
        } catch (...) {
        }
    }
    ~TLibraryLifetime() {
        try {
            LibraryUnload();
            comport::FreeSerialLines();
            d2xxunit::FreeFtdiDriver();
        } catch (...) {
        }
    }
};

}  // namespace

void zuvicdexports::LoadLibraryOnce() noexcept { static TLibraryLifetime lifetime; }

using zuvicdexports::LoadLibraryOnce;

extern "C" {

void DBG_NAME(uint8_t* Result) {
    LoadLibraryOnce();
    ToShortString(serialconnect::kDriverName, Result);
}

void DBG_DLL_VERSION(uint8_t* Result) {
    LoadLibraryOnce();
    ToShortString(kDllVersion, Result);
}

uint8_t DBG_ESTABLISH_COMMUNICATION(const uint8_t* IniFile, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    // Nothing is recorded before the lock is taken: a call refused because
    // another one runs must leave that call's settings alone.
    return RunLocked(
        "DBG_ESTABLISH_COMMUNICATION", ErrBuf, MaxLen, kEveryIcdType,
        [&] {
            return serialconnect::EstablishCommunication(FromShortString(IniFile), ErrBuf, MaxLen);
        },
        false);
}

uint8_t DBG_GET_OPTIONS(TShortString* Options, int32_t* Count) {
    LoadLibraryOnce();
    if (!Options || !Count) return 0;
    *Count = 0;
    // Asking the ICD under a running locked call would cut into its talk.
    if (comdeviceu::BusyFlag != 0) return 0;
    TShortString ignored;
    return Guarded(ignored, 255, [&] {
        std::vector<std::string> lines;
        if (!serialconnect::OptionLines(lines)) return false;
        for (const auto& line : lines) ToShortString(line, Options[(*Count)++]);
        return true;
    });
}

uint8_t DBG_DISCONNECT(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    if (!comdeviceu::IcdPort()) return 1;
    return RunLocked(
        "DBG_DISCONNECT", ErrBuf, MaxLen, kEveryIcdType,
        [] {
            comholder::ReleaseIcdPort();
            ForgetConnection();
            return true;
        },
        false);
}

}  // extern "C"
