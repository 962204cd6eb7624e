#include "icd/commdiagwnd_model.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "abi/zuvicd.h"
#include "common/icdtext.h"
#include "icd/icddll.h"
#include "icd/xmessagebox.h"
#include "platform/atomicfile.h"

namespace icd {

namespace {

// The driver's low-level sub-commands the tests use.
constexpr int32_t kTakePort = 0;
constexpr int32_t kGivePort = 1;
constexpr int32_t kOpenPort = 2;
constexpr int32_t kClosePort = 3;
constexpr int32_t kResetIcd = 4;
constexpr int32_t kExchange = 5;  // the command packet, then the byte that answers it
constexpr int32_t kReadReply = 7;

constexpr uint8_t kBaudCommand = 0x11;
constexpr uint8_t kBaudReply = 0x91;
constexpr uint8_t kAck = 0x06;
constexpr int32_t kRatesTried[] = {9600, 19200, 38400, 57600, 115200};

std::string HexBytes(const std::string& bytes) {
    std::string out;
    char b[3];
    for (const char c : bytes) {
        std::snprintf(b, sizeof b, "%02X", static_cast<uint8_t>(c));
        out += b;
    }
    return out;
}

}  // namespace

uint8_t BaudCode(int32_t rate) {
    switch (rate) {
        case 9600:
            return 0;
        case 19200:
            return 1;
        case 38400:
            return 2;
        case 57600:
            return 3;
        case 115200:
            return 6;
        case 250000:
            return 7;
        default:
            return 255;
    }
}

void TCommDiagModel::SetPortNumber(int value) {
    port_ = std::clamp(value, 1, 99);
    ViewChanged();
}

void TCommDiagModel::Start() {
    results_.clear();
    busy_ = true;
    ViewChanged();
}

void TCommDiagModel::Finish(const std::string& text) {
    if (results_.empty()) results_.push_back(text);
    flashing_ = true;
    ViewChanged();
    ProcessMessages();
    Pause(500);
    flashing_ = false;
    ViewChanged();
    ProcessMessages();
    busy_ = false;
    ViewChanged();
}

void TCommDiagModel::AddLine(const std::string& line) {
    results_.push_back(line);
    ViewChanged();
}

bool TCommDiagModel::Command(int32_t command, const std::string& params, const std::string& prefix,
                             std::string* reply) {
    TShortString in = {}, out = {}, err = {};
    ToShortString(params, in);
    if (!Driver().DBG_SEND_LL_COMMAND(command, in, out, 255, err, 255)) {
        AddLine(prefix + FromShortString(err));
        return false;
    }
    if (reply != nullptr) *reply = FromShortString(out);
    return true;
}

std::string TCommDiagModel::PortParams(int32_t baud) const {
    return "Port=" + std::to_string(port_) + "\n\rBaud=" + std::to_string(baud);
}

bool TCommDiagModel::Open() { return Command(kOpenPort, PortParams(kLineBaud)); }

void TCommDiagModel::FormShow() {
    Start();
    Command(kTakePort, {});
    Finish("Troubleshooter initialized");
}

void TCommDiagModel::FormHide() {
    // No Finish: the window is going, and the next showing starts afresh.
    Start();
    if (Command(kGivePort, {})) AddLine("Troubleshooter closed");
}

void TCommDiagModel::PortClick() {
    Start();
    Open();
    Command(kClosePort, PortParams(kLineBaud));
    Finish("Port test finished sucessfully");
}

void TCommDiagModel::ResetClick() {
    Start();
    Open();
    Command(kResetIcd, PortParams(kLineBaud));
    Command(kClosePort, PortParams(kLineBaud));
    Finish("Reset test finished sucessfully");
}

void TCommDiagModel::BaudRateClick() {
    Start();
    Open();
    Command(kResetIcd, PortParams(kLineBaud));
    for (const int32_t rate : kRatesTried) TestBaud(rate);
    Command(kClosePort, PortParams(kLineBaud));
    Finish("Baud rate test finished sucessfully");
}

bool TCommDiagModel::BaudExchange(int32_t rate, bool& reached) {
    const std::string prefix = "Baud " + std::to_string(rate) + ": ";
    const std::string params = {static_cast<char>(kBaudCommand), static_cast<char>(BaudCode(rate))};
    std::string reply;
    reached = false;
    if (!Command(kExchange, params, prefix, &reply)) return false;
    reached = true;
    bool good = true;
    if (reply.empty() || static_cast<uint8_t>(reply[0]) != kAck) {
        AddLine(prefix + "No ack for baud rate command: " + HexBytes(reply));
        good = false;
    }
    // A failed read leaves the acknowledgement as the reply held.
    if (!Command(kReadReply, params, prefix, &reply)) good = false;
    if (reply.size() < 5 || static_cast<uint8_t>(reply[2]) != kBaudReply) {
        AddLine(prefix + "Bad rsp for baud rate command: " + HexBytes(reply));
        good = false;
    }
    Pause(10);
    return good;
}

void TCommDiagModel::TestBaud(int32_t rate) {
    const std::string prefix = "Baud " + std::to_string(rate) + ": ";
    bool reached = false;
    bool good = BaudExchange(rate, reached);
    if (!reached) return;
    // The ICD speaks at rate once it has answered; the line follows, and the
    // command goes once more at the new speed, so a speed the line cannot
    // carry is listed under its own number (the next rate would otherwise
    // be blamed, and every later one fail for the mismatch).
    if (good) good = Command(kOpenPort, PortParams(rate), prefix) && BaudExchange(rate, reached);
    // After a failure the ICD is reset to the line's own speed, so the next
    // rate starts where the first did.
    if (!good) {
        Command(kOpenPort, PortParams(kLineBaud), prefix);
        Command(kResetIcd, PortParams(kLineBaud), prefix);
    }
}

void TCommDiagModel::SaveResultsClick() {
    std::filesystem::path file;
    if (!ChooseSaveFile(file)) return;
    try {
        platform::WriteFileAtomically(file, JoinCrLf(results_));
    } catch (const std::exception& e) {
        IcdErrorBox(e.what(), "ICD");
    }
}

}  // namespace icd
