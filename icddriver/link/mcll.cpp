#include "icddriver/link/mcll.h"

#include <cstdio>
#include <thread>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/clock.h"

namespace mcll {

using namespace icdexceptions;

namespace {

// The answer has no framing: a byte left over from an answer that came too
// late would be taken as the first byte of the next one, and every word
// after it would be read out of step. So a read that gives up marks the
// line, and the next command waits until it has been quiet this long (at
// most kSettleMaxMs), throws away what came, and acknowledges the abandoned
// answer so that the ICD listens again.
bool outOfStep = false;
constexpr int kQuietMs = 100;
constexpr int kSettleMaxMs = 1000;
constexpr uint8_t kAnswerAck = 0x24;

// Passes polled back to back before the read loop starts sleeping 1 ms a
// pass, as the link's other reads do.
constexpr int kSpinPasses = 200;

icdtransport::TIcdTransport& Port() {
    auto* port = comdeviceu::IcdPort();
    if (port == nullptr) throw EICDException("The ICD port is not open");
    return *port;
}

void Idle() { applicationinfo::ApplicationInfo().Idle(); }

// Takes one byte under the handshake: the ICD sends the next one only after
// RTS has been lowered for this one and raised again.
uint8_t TakeByte(icdtransport::TIcdTransport& port) {
    port.SetRts(false);
    const uint8_t b = port.ReadByte();
    port.SetRts(true);
    return b;
}

void Settle(icdtransport::TIcdTransport& port) {
    while (port.Available(1) > 0) TakeByte(port);
    if (!outOfStep) return;
    auto& clock = platform::Clock();
    const int64_t start = clock.NowMs();
    int64_t quietFrom = start;
    while (clock.NowMs() - quietFrom < kQuietMs && clock.NowMs() - start < kSettleMaxMs) {
        Idle();
        if (port.Available(1) > 0) {
            while (port.Available(1) > 0) TakeByte(port);
            quietFrom = clock.NowMs();
        }
        clock.SleepMs(1);
    }
    port.WriteByte(kAnswerAck);
    outOfStep = false;
}

std::string NoRsp(uint16_t word) { return "The ICD did not respond to a MC command " + Hex4(word); }

}  // namespace

void ResetMcLink() { outOfStep = false; }

void SendMcCommand(uint16_t word) {
    auto& port = Port();
    Settle(port);
    port.SetRts(true);
    char text[8];
    std::snprintf(text, sizeof text, "$%04X\r", static_cast<unsigned>(word));
    port.WriteString(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text), 6));
}

TBytes ReadMcBytes(int n, int timeoutMs) {
    if (n <= 0) return {};
    auto& port = Port();
    auto& clock = platform::Clock();
    const int64_t start = clock.NowMs();
    TBytes got;
    int pass = 0;
    do {
        Idle();
        while (port.Available(1) > 0) {
            got.push_back(TakeByte(port));
            if (static_cast<int>(got.size()) == n) {
                port.SetRts(false);
                return got;
            }
        }
        if (++pass > kSpinPasses)
            clock.SleepMs(1);
        else
            std::this_thread::yield();
    } while (clock.NowMs() - start < timeoutMs);
    outOfStep = true;
    return {};
}

void ReadMcWord(uint16_t& word, int timeoutMs) {
    const TBytes b = ReadMcBytes(2, timeoutMs);
    if (b.size() != 2) throw EICDMCNoRsp(NoRsp(word));
    word = static_cast<uint16_t>(b[0] << 8 | b[1]);
    Port().WriteByte(kAnswerAck);
}

void ExpectMcEcho(uint16_t word, int timeoutMs) {
    uint16_t answer = word;
    try {
        ReadMcWord(answer, timeoutMs);
    } catch (const EICDException&) {
        throw EICDMCNoRsp(NoRsp(word));
    }
    if (answer != word)
        throw EICDMCBadCommand("The response " + Hex4(answer) + " did not match " + Hex4(word));
}

}  // namespace mcll
