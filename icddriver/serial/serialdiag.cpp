#include "icddriver/serial/serialdiag.h"

#include <memory>
#include <string>

#include "icddriver/exports/comdiag.h"
#include "icddriver/exports/llprocessor.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/serial/comport.h"
#include "icddriver/serial/serialconnect.h"

namespace serialdiag {

namespace {

constexpr int kTestBaudRate = 19200;

comport::TComPort& Com(icdtransport::TIcdTransport& port) {
    auto* com = dynamic_cast<comport::TComPort*>(&port);
    if (com == nullptr) throw comport::TComException("The port is not a COM port");
    return *com;
}

// The driver's port, made when there is none.
comport::TComPort& ComPortMadeIfMissing() {
    if (comdeviceu::IcdPort() == nullptr)
        comdeviceu::SetIcdPort(std::make_unique<comport::TComPort>());
    return Com(*comdeviceu::IcdPort());
}

void OpenForTest(int n, bool) {
    comdeviceu::SetIcdPort(std::make_unique<comport::TComPort>());
    comport::TComPort& port = Com(*comdeviceu::IcdPort());
    port.SetPortNumber(n);
    port.SetBaudRate(kTestBaudRate);
    port.SetActive(true);
}

std::string Missing(int n) {
    if (comport::IsComPortAvailable(n)) return {};
    return "Port number: " + std::to_string(n) + " is not avalible";
}

void Close(icdtransport::TIcdTransport& port) { Com(port).SetActive(false); }

void Open(icdtransport::TIcdTransport& port) { Com(port).SetActive(true); }

// "Port=" and "Baud=" lines name the port and its speed.
void OpenNamed(const llprocessor::TParams& params) {
    comport::TComPort& port = ComPortMadeIfMissing();
    port.SetPortNumber(params.Integer("Port", 0));
    port.SetBaudRate(params.Integer("Baud", port.BaudRate()));
    port.SetActive(true);
}

}  // namespace

void InstallSerialPortSteps() {
    comdiag::TDiagnosticPorts ports;
    ports.Open = OpenForTest;
    ports.Missing = Missing;
    ports.NumberOf = [](icdtransport::TIcdTransport& port) { return Com(port).PortNumber(); };
    ports.IsOpen = [](icdtransport::TIcdTransport& port) { return Com(port).Active(); };
    ports.SettingsPort = serialconnect::SettingsPortNumber;
    ports.Suspend = Close;
    ports.Resume = Open;
    comdiag::SetDiagnosticPorts(std::move(ports));
    llprocessor::SetPortCommands({Close, Open, OpenNamed, Close});
}

}  // namespace serialdiag
