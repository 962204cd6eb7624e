// The USB build's port steps of the communication test and of the
// low-level command processor: a test opens the ICD's USB device by its
// index at 250000 baud; the processor lends the open device to the host
// as it is.
#pragma once

#include <functional>

namespace usbdiag {

// The index of a PORT setting that names no device the driver can open,
// and what the user is told of it. The communication test's -1 ("the
// driver's own port") becomes this when the settings name no device.
constexpr int kNoDevice = -1;
constexpr const char* kNoSuchPort = "COMM port does not exist";

// Installs both, at library load; settingsPort gives the device index
// the driver's settings name (kNoDevice when they name none).
void InstallUsbPortSteps(std::function<int()> settingsPort);

}  // namespace usbdiag
