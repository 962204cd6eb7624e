#include "common/icdthere.h"

#include <algorithm>

#include "common/icdbuild.h"
#include "common/icdtext.h"

namespace icdthere {

std::vector<portname::TListedDevice> ListUsbDevices(decltype(&::DBG_Get_Device_info) list) {
    std::vector<portname::TListedDevice> devices;
    if (list == nullptr) return devices;
    std::vector<TUsbDeviceInfo> info(ZUVICD_MAX_USB_DEVICES);
    int32_t count = 0;
    list(&count, info.data());
    // The count is the library's word: never past the room it was given.
    info.resize(static_cast<size_t>(std::clamp<int32_t>(count, 0, ZUVICD_MAX_USB_DEVICES)));
    for (const TUsbDeviceInfo& d : info)
        devices.push_back({icd::FromShortString(d.Description), d.Index});
    return devices;
}

std::vector<std::string> ListComPorts(decltype(&::DBG_IS_PORT_AVALIBLE) available) {
    std::vector<std::string> ports;
    if (available == nullptr) return ports;
    for (int n = 1; n <= kLastListedCom; ++n)
        if (available(n) != 0) ports.push_back("COM" + std::to_string(n));
    return ports;
}

std::string OtherBuildsIcd(uint8_t failedBuild, std::span<const portname::TListedDevice> usb,
                           std::span<const std::string> com, TAsker asker) {
    const bool serial = failedBuild == icdbuild::kSerial;
    std::vector<std::string> there;
    if (serial)
        for (const auto& d : usb) there.push_back(portname::DeviceEntry(d.description, d.index));
    else if (usb.empty())
        there.assign(com.begin(), com.end());
    if (there.empty()) return {};
    std::string names;
    for (const auto& p : there) names += (names.empty() ? "" : ", ") + p;
    const bool one = there.size() == 1;
    const bool icd = asker == TAsker::IcdProgram;
    if (serial)
        return std::string(one ? "A USB ICD is" : "USB ICDs are") + " listed (" + names + "): " +
               (icd ? std::string("choose ") + (one ? "it" : "one") +
                          " and press Connect, or start icd with +U."
                    : std::string("choose ") + icdbuild::kUsbName +
                          " in the \"Debug Configure\" window.");
    return "The ports listed are serial ports of this computer (" + names +
           "): for an ICD on one of them, " +
           (icd ? std::string("choose its port and press Connect.")
                : std::string("choose ") + icdbuild::kSerialName +
                      " in the \"Debug Configure\" window, and its port in the ICD Program.");
}

std::string WithIcdThere(const std::string& said, const std::string& icdThere) {
    if (icdThere.empty()) return said;
    if (said.empty()) return icdThere;
    return said + (said.ends_with('.') ? " " : ". ") + icdThere;
}

}  // namespace icdthere
