// The exports of the USB device list and its checks, which both builds
// carry: each binds the USB-serial driver library when it loads, and icd
// asks the serial build for the list too when the USB build is missing.
#include <span>

#include "abi/zuvicd.h"
#include "icddriver/exports/zuvicdexports.h"
#include "icddriver/link/d2commu.h"

using zuvicdexports::LoadLibraryOnce;

extern "C" {

uint8_t DBG_Get_Device_info(int32_t* Count, TUsbDeviceInfo* Devices) {
    LoadLibraryOnce();
    try {
        int32_t count = 0;
        std::span<uint8_t> room;
        if (Devices)
            room = std::span<uint8_t>(reinterpret_cast<uint8_t*>(Devices),
                                      sizeof(TUsbDeviceInfo) * ZUVICD_MAX_USB_DEVICES);
        const bool ok = d2commu::GetDeviceInfo(count, room);
        if (Count) *Count = count;
        return ok;
    } catch (...) {
        if (Count) *Count = 0;
        return 0;
    }
}

uint8_t DBG_UMBO_CHECK(void) {
    LoadLibraryOnce();
    try {
        return d2commu::UmboCheck();
    } catch (...) {
        return 0;
    }
}

uint8_t DBG_VORKA_CHECK(void) {
    LoadLibraryOnce();
    try {
        return d2commu::VorkaCheck();
    } catch (...) {
        return 0;
    }
}

}  // extern "C"
