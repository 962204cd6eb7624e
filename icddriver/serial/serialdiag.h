// The serial build's port steps of the communication test and of the
// low-level command processor: a test opens COM port n at 19200 baud, and
// the processor closes the port it lends to the host, opens it again when
// it comes back, and opens and closes the port the host names.
#pragma once

namespace serialdiag {

// Installs both, at library load.
void InstallSerialPortSteps();

}  // namespace serialdiag
