// The ICD that is there through the other build of the driver, which a
// first connection that fails names with the way to reach it: icd's
// automatic connection and the debugger's session start say it in the same
// words. Each build lists its own kind: the USB build the maker's USB
// devices, the serial build the COM ports that open.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "abi/zuvicd.h"
#include "common/portname.h"

namespace icdthere {

// The serial build's ports are looked for up to this one.
inline constexpr int kLastListedCom = 8;

// The USB devices the USB build lists through its DBG_Get_Device_info;
// none without it.
std::vector<portname::TListedDevice> ListUsbDevices(decltype(&::DBG_Get_Device_info) list);
// The COM ports ("COM1") the serial build opens, through its
// DBG_IS_PORT_AVALIBLE; none without it.
std::vector<std::string> ListComPorts(decltype(&::DBG_IS_PORT_AVALIBLE) available);

// Who asks: each says how its user reaches the other build.
enum class TAsker : uint8_t { IcdProgram, Debugger };

// What a failed first connection through failedBuild (icdbuild::kSerial or
// kUsb) adds: after the serial build, the USB ICDs listed; after the USB
// build, when it lists no ICD, the serial ports there are (com is read only
// then). Empty when there is none to name.
std::string OtherBuildsIcd(uint8_t failedBuild, std::span<const portname::TListedDevice> usb,
                           std::span<const std::string> com, TAsker asker);

// The failure's own words with that sentence after them.
std::string WithIcdThere(const std::string& said, const std::string& icdThere);

}  // namespace icdthere
