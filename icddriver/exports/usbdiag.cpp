#include "icddriver/exports/usbdiag.h"

#include <memory>
#include <string>
#include <utility>

#include "icddriver/exports/comdiag.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/llprocessor.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/d2commu.h"
#include "icddriver/link/icdexceptions.h"

namespace usbdiag {

namespace {

constexpr int kTestBaudRate = 250000;

d2commu::TD2Comm& Usb(icdtransport::TIcdTransport& port) {
    auto* usb = dynamic_cast<d2commu::TD2Comm*>(&port);
    if (usb == nullptr) throw icdexceptions::EICDException("The port is not a USB port");
    return *usb;
}

void OpenForTest(int index, bool checked) {
    auto fresh = std::make_unique<d2commu::TD2Comm>();
    fresh->SetReconnectCallback([] { icdconnect::EnsureIcdResponds(); });
    d2commu::TD2Comm& port = *fresh;
    comdeviceu::SetIcdPort(std::move(fresh));
    if (port.IsOpen()) port.Close();
    port.OpenByIndex(index);
    port.SetBaudRate(kTestBaudRate);
    if (checked && !port.IsOpen())
        throw icdexceptions::EICDException("Could not open the USB port. " + port.LastErrorText());
}

// Closing forgets the speed; the port keeps it for when it is opened again.
void Suspend(icdtransport::TIcdTransport& port) {
    d2commu::TD2Comm& usb = Usb(port);
    const int baud = usb.BaudRate();
    if (usb.IsOpen()) usb.Close();
    usb.SetBaudRate(baud);
}

void Resume(icdtransport::TIcdTransport& port) {
    d2commu::TD2Comm& usb = Usb(port);
    if (!usb.Reopen())
        throw icdexceptions::EICDException("Could not open the USB port. " + usb.LastErrorText());
}

}  // namespace

void InstallUsbPortSteps(std::function<int()> settingsPort) {
    comdiag::TDiagnosticPorts ports;
    ports.Open = OpenForTest;
    ports.NumberOf = [](icdtransport::TIcdTransport& port) { return Usb(port).DeviceIndex(); };
    ports.IsOpen = [](icdtransport::TIcdTransport& port) { return Usb(port).IsOpen(); };
    ports.SettingsPort = std::move(settingsPort);
    ports.Suspend = Suspend;
    ports.Resume = Resume;
    ports.BaudAfterBaudTest = kTestBaudRate;
    comdiag::SetDiagnosticPorts(std::move(ports));
    // The device stays open while the host borrows it, and nothing is
    // opened from parameters.
    llprocessor::SetPortCommands({});
}

}  // namespace usbdiag
