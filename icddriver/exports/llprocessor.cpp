#include "icddriver/exports/llprocessor.h"

#include <charconv>

#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvll.h"
#include "platform/inifile.h"

namespace llprocessor {

using icdexceptions::EICDException;
using icdtransport::TBytes;

namespace {

TPortCommands portCommands;
std::unique_ptr<TLLProcessor> processor;

constexpr int kDefaultTimeOutMs = 500;
constexpr int kExchangeReplyMs = 1000;
constexpr int kReadPauseMs = 100;

TIcdTransport& Port() {
    TIcdTransport* port = comdeviceu::IcdPort();
    if (port == nullptr) throw EICDException("The ICD port is not open");
    return *port;
}

// The packet of Params: its first character the command code, the rest
// the payload; sent as one write, start byte and checksum included.
void SendPacketOf(const std::string& params) {
    const TBytes payload(params.begin() + 1, params.end());
    zuvll::ZUVPacket packet;
    zuvll::BuildPacket(packet, static_cast<uint8_t>(params[0]), payload);
    TBytes frame{zuvll::kStart};
    frame.insert(frame.end(), packet.Data.begin(), packet.Data.end());
    frame.push_back(packet.Checksum);
    Port().WriteString(frame);
}

// Bytes one at a time, each within TimeOut, until one does not come or
// MaxChars (0: no limit) are there; pauseMs after each attempt.
std::string ReadRaw(const TParams& params, int pauseMs) {
    const int timeOut = params.Integer("TimeOut", kDefaultTimeOutMs);
    const int maxChars = params.Integer("MaxChars", 0);
    std::string bytes;
    for (;;) {
        const TBytes b = comdeviceu::ReadBytes(Port(), 1, timeOut);
        if (pauseMs > 0) comdeviceu::Delay(pauseMs);
        if (b.empty()) break;
        bytes.push_back(static_cast<char>(b[0]));
        if (maxChars > 0 && static_cast<int>(bytes.size()) >= maxChars) break;
    }
    return bytes;
}

}  // namespace

TParams::TParams(const std::string& text) : text_(text) {}

std::string TParams::Value(const std::string& name, const std::string& fallback) const {
    size_t at = 0;
    while (at <= text_.size()) {
        size_t end = text_.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text_.size();
        const std::string line = text_.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos && platform::SameText(line.substr(0, eq), name))
            return line.substr(eq + 1);
        at = end + 1;
    }
    return fallback;
}

int TParams::Integer(const std::string& name, int fallback) const {
    const std::string text = Value(name);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
    return value;
}

void SetPortCommands(TPortCommands commands) { portCommands = std::move(commands); }

bool TLLProcessor::Execute(int32_t command, const std::string& params, uint8_t* result,
                           int32_t resultLen, uint8_t* errBuf, int32_t maxLen) {
    std::string data;
    bool hasResult = false;
    try {
        const bool ok = Run(command & 0x7F, params, data, hasResult, errBuf, maxLen);
        if (ok && hasResult) zuvicdimp::StoreError(result, resultLen, data);
        return ok;
    } catch (const std::exception& e) {
        zuvicdimp::StoreError(errBuf, maxLen, e.what());
        return false;
    }
}

bool TLLProcessor::Run(int command, const std::string& params, std::string& result, bool& hasResult,
                       uint8_t* errBuf, int32_t maxLen) {
    const TParams lines(params);
    switch (command) {
        case 0:  // detach: the host owns the port until it attaches
            if (comdeviceu::IcdPort() == nullptr) return true;
            if (portCommands.Detach) portCommands.Detach(*comdeviceu::IcdPort());
            keptPort_ = comdeviceu::TakeIcdPort();
            return true;
        case 1:  // attach
            comdeviceu::FreeIcdPort();
            if (keptPort_) {
                comdeviceu::SetIcdPort(std::move(keptPort_));
                if (portCommands.Attach) portCommands.Attach(Port());
            }
            return true;
        case 2:
            if (portCommands.Open) portCommands.Open(lines);
            return true;
        case 3:  // close
            if (comdeviceu::IcdPort() != nullptr && portCommands.Close)
                portCommands.Close(*comdeviceu::IcdPort());
            comdeviceu::FreeIcdPort();
            return true;
        case 4:  // reset
            if (comdeviceu::IcdPort() == nullptr) {
                zuvicdimp::StoreError(errBuf, maxLen, "Cannot reset: the port was not opened");
                return false;
            }
            comdeviceu::PulseIcdReset();
            zuvll::WaitForIcdAnnouncement();
            return true;
        case 5:  // exchange: the packet, then the one byte that answers it
        case 6:  // send
            if (params.empty()) {
                zuvicdimp::StoreError(errBuf, maxLen, "Internal error");
                return false;
            }
            SendPacketOf(params);
            if (command == 5) {
                const TBytes b = comdeviceu::ReadBytes(Port(), 1, kExchangeReplyMs);
                result.assign(b.begin(), b.end());
                hasResult = true;
            }
            return true;
        case 7:  // read and acknowledge
            result = ReadRaw(lines, kReadPauseMs);
            Port().WriteByte(zuvll::kAck);
            hasResult = true;
            return true;
        case 8:  // read
            result = ReadRaw(lines, 0);
            hasResult = true;
            return true;
        case 9:  // acknowledge
            Port().WriteByte(zuvll::kAck);
            return true;
        case 10:  // purge
            Port().PurgeRx();
            return true;
        default:
            return false;
    }
}

TLLProcessor& LLProcessor() {
    if (!processor) processor = std::make_unique<TLLProcessor>();
    return *processor;
}

void FreeLLProcessor() { processor.reset(); }

}  // namespace llprocessor
