// The USB build's port steps of the communication test and of the
// low-level command processor: a test opens the ICD's USB device by its
// index at 250000 baud; the processor lends the open device to the host
// as it is.
#pragma once

#include <functional>

namespace usbdiag {

// Installs both, at library load; settingsPort gives the device index
// the driver's settings name (comdiag::kNoPort when they name none).
void InstallUsbPortSteps(std::function<int()> settingsPort);

}  // namespace usbdiag
