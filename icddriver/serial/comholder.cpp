#include "icddriver/serial/comholder.h"

#include "icddriver/link/comdeviceu.h"

namespace comholder {

comport::TComPort* ComIcdPort() { return dynamic_cast<comport::TComPort*>(comdeviceu::IcdPort()); }

void PulseIcdReset() {
    comport::TComPort* port = ComIcdPort();
    if (port == nullptr) return;
    port->SetBaudRate(19200);
    port->PurgeTx();
    port->PurgeRx();
    port->SetActive(false);
    port->SetActive(true);
    comdeviceu::Delay(100);
    port->SetDtr(false);
    comdeviceu::Delay(100);
    // The announcement that reopening the port brought on is dropped.
    port->PurgeRx();
    port->SetDtr(true);
}

void ReleaseIcdPort() {
    if (comdeviceu::IcdPort() == nullptr) return;
    if (comport::TComPort* port = ComIcdPort()) {
        port->SetActive(false);
        while (port->Active()) comdeviceu::Delay(100);
        comdeviceu::Delay(100);
    }
    comdeviceu::FreeIcdPort();
}

void ShutdownIcdPort() {
    ReleaseIcdPort();
    comdeviceu::Delay(100);
}

}  // namespace comholder
