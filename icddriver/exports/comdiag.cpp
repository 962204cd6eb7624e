#include "icddriver/exports/comdiag.h"

#include <array>

#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"

namespace comdiag {

using namespace icdexceptions;

namespace {

TDiagnosticPorts diagnosticPorts;

constexpr std::array<int, 6> kBaudRates{9600, 19200, 38400, 57600, 115200, 250000};

TIcdTransport& Port() {
    TIcdTransport* port = comdeviceu::IcdPort();
    if (port == nullptr) throw EICDException("The ICD port is not open");
    return *port;
}

// A reset and the announcement, whatever comes of them, then the line let
// settle and cleared.
void ResetIgnoringFailures() {
    try {
        comdeviceu::PulseIcdReset();
        zuvll::WaitForIcdAnnouncement();
    } catch (const EICDException&) {
    }
    comdeviceu::Delay(1000);
    Port().PurgeRx();
}

void SendFirmwareVersionRequest() {
    zuvll::ZUVPacket request;
    zuvll::BuildPacket(request, zuvcommands::cmdReportFirmwareVersion);
    zuvll::SendPacket(request);
}

bool IsAnnouncementCode(uint8_t code) {
    return code == zuvcommands::rspFirmwareVersion || code == zuvcommands::rspVorkaFirmwareVersion;
}

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string Result(const char* name, const std::string& text) {
    return std::string(name) + (text.empty() ? "ok" : text);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// Between two tests the port under test goes, and the line rests.
void Discard() {
    comdeviceu::FreeIcdPort();
    comdeviceu::Delay(100);
}

}  // namespace

void SetDiagnosticPorts(TDiagnosticPorts ports) { diagnosticPorts = std::move(ports); }

const TDiagnosticPorts& DiagnosticPorts() { return diagnosticPorts; }

bool TComDiagnostics::Open(int port, bool checked, std::string& text) {
    if (port == kNoPort) {
        text = kNoSuchPort;
        return false;
    }
    try {
        if (!ports_.Open) throw EICDException("The communication test is not available");
        ports_.Open(port, checked);
        comdeviceu::Delay(100);
        Port().PurgeRx();
        return true;
    } catch (const std::exception& e) {
        text = e.what();
        return false;
    }
}

void TComDiagnostics::PortTest(int port, std::string& text) {
    text.clear();
    if (port == kNoPort) text = kNoSuchPort;
    if (ports_.Missing && text.empty()) text = ports_.Missing(port);
    if (!text.empty()) return;
    std::string reason;
    if (!Open(port, true, reason))
        text = "Could not open com port: " + std::to_string(port) + " " + reason;
}

void TComDiagnostics::ResetTest(int port, std::string& text) {
    text.clear();
    if (!Open(port, true, text)) return;
    try {
        comdeviceu::PulseIcdReset();
        zuvll::WaitForIcdAnnouncement();
    } catch (const EICDException& e) {
        text = e.Message();
    }
}

void TComDiagnostics::PacketTest(int port, int, std::string& text) {
    text.clear();
    if (!Open(port, true, text)) return;
    try {
        ResetIgnoringFailures();
        // The reply is read raw, as it stands on the line, and judged by
        // its code alone.
        SendFirmwareVersionRequest();
        comdeviceu::Delay(1000);
        zuvll::ZUVPacket reply;
        while (Port().Available(1) > 0) {
            const auto b = comdeviceu::ReadIcdBytes(1, 0);
            if (b.empty()) break;
            reply.Data.push_back(b[0]);
        }
        if (!reply.Data.empty()) reply.Data.erase(reply.Data.begin());
        uint8_t code = 0;
        zuvll::TBytes payload;
        zuvll::ParsePacket(reply, code, payload);
        if (!IsAnnouncementCode(code)) text = "Response code was invalid. ";

        // Then the way every command goes: acknowledged, and answered in time.
        ResetIgnoringFailures();
        SendFirmwareVersionRequest();
        zuvll::ZUVPacket answer;
        zuvll::ExpectEitherResponse(zuvcommands::rspFirmwareVersion,
                                    zuvcommands::rspVorkaFirmwareVersion, 200, answer);
    } catch (const EICDZUVNoAck&) {
        text += "No Acknowledgment";
    } catch (const std::exception& e) {
        text += e.what();
    }
}

void TComDiagnostics::BaudTest(int port, std::vector<std::string>& failedRates, std::string& text) {
    text.clear();
    if (!Open(port, false, text)) return;
    try {
        icdconnect::EnsureIcdResponds();
    } catch (const std::exception& e) {
        text = std::string("COMM test failed: ") + e.what();
        return;
    }
    for (const int rate : kBaudRates) {
        // A change is asked at the rate before (the port's own speed, the
        // first time), so a line that fails there fails the change too: a
        // rate counts as failed only when it fails again from the ICD's
        // start. After each failure the ICD is brought back to its start;
        // what that raises ends the series.
        bool held = false;
        for (int attempt = 0; attempt < 2 && !held; ++attempt) {
            try {
                zuvcommands::ChangeBaudRate(rate, 500);
                zuvcommands::TestRs232Link(500);
                held = true;
            } catch (const std::exception&) {
                icdconnect::IdentifyIcd();
            }
        }
        if (!held) failedRates.push_back(std::to_string(rate));
    }
    if (ports_.BaudAfterBaudTest != 0) Port().SetBaudRate(ports_.BaudAfterBaudTest);
}

bool HoldsDriversPort(const TDiagnosticPorts& ports) {
    TIcdTransport* port = comdeviceu::IcdPort();
    if (port == nullptr) return false;
    if (!ports.IsOpen || ports.IsOpen(*port) || !ports.SettingsPort || !ports.NumberOf) return true;
    // Closed: a port the tests or an unplugged cable closed is still the
    // port the settings name; the one a failed attempt made before it read
    // them holds its default number, which they may not name at all.
    const int named = ports.SettingsPort();
    return named != kNoPort && named == ports.NumberOf(*port);
}

void TComDiagnostics::SavePort() {
    savedOpen_ = HoldsDriversPort(ports_);
    // The saved port is ours alone from here on: the tests free IcdPort
    // after each step, and must not free the port they are to put back.
    savedPort_ = comdeviceu::TakeIcdPort();
    if (savedPort_ && ports_.Suspend) ports_.Suspend(*savedPort_);
    comdeviceu::Delay(100);
}

void TComDiagnostics::RestorePort() {
    comdeviceu::FreeIcdPort();
    if (!savedPort_) return;
    comdeviceu::SetIcdPort(std::move(savedPort_));
    // A port that never opened goes back as it was: opening it now would
    // make a connection nobody asked for.
    if (!savedOpen_) return;
    if (ports_.Resume) ports_.Resume(Port());
    icdconnect::EnsureIcdResponds();
}

namespace {

// After a test that failed: the port under test goes and the driver's own
// comes back. The report says what stopped the series; a saved port that
// does not answer again must not hide it.
void PutPortBack(TComDiagnostics& diagnostics) {
    comdeviceu::FreeIcdPort();
    comdeviceu::Delay(100);
    try {
        diagnostics.RestorePort();
    } catch (const std::exception&) {
    }
}

}  // namespace

bool TestCommunication(int port, uint8_t* report, int32_t maxLen) {
    const TDiagnosticPorts& ports = DiagnosticPorts();
    const bool held = HoldsDriversPort(ports);
    if (port == -1 && held && ports.NumberOf) port = ports.NumberOf(*comdeviceu::IcdPort());
    if (port == -1 && !held && ports.SettingsPort) port = ports.SettingsPort();
    TComDiagnostics diagnostics(ports);
    std::vector<std::string> lines;
    try {
        diagnostics.SavePort();
        std::string text;
        diagnostics.PortTest(port, text);
        Discard();
        lines.push_back(Result("Port result: ", text));

        diagnostics.ResetTest(port, text);
        Discard();
        lines.push_back(Result("Reset result: ", text));

        diagnostics.PacketTest(port, 19200, text);
        Discard();
        lines.push_back(Result("Packet result: ", text));

        std::vector<std::string> failed;
        diagnostics.BaudTest(port, failed, text);
        Discard();
        if (!failed.empty()) {
            text += "Baud rates that failed:";
            for (const auto& rate : failed) text += " " + rate;
        }
        lines.push_back(Trimmed(text).empty() ? "Baud result: ok for all rates"
                                              : "Baud result: " + text);

        if (!held) {
            // The tests borrowed the port; a driver without a connection
            // keeps none but the one its last attempt left, unopened.
            diagnostics.RestorePort();
        } else {
            // The port just tested stays the driver's when it opens;
            // otherwise the driver's own comes back.
            diagnostics.PortTest(port, text);
            if (!text.empty()) diagnostics.RestorePort();
        }
        zuvicdimp::StoreError(report, maxLen, Joined(lines));
        return true;
    } catch (const EICDException& e) {
        PutPortBack(diagnostics);
        zuvicdimp::StoreError(report, maxLen,
                              Joined(lines) + "Interrupted by exception: " + e.ClassName());
        return false;
    } catch (const std::exception& e) {
        // A serial port's own error. The port in hand is one under test,
        // unless the driver's own was being put back: that one stays, as
        // it is.
        if (!held || diagnostics.HoldsSavedPort()) PutPortBack(diagnostics);
        zuvicdimp::StoreError(report, maxLen,
                              Joined(lines) + "Interrupted by exception: " + e.what());
        return false;
    }
}

}  // namespace comdiag
