/*
 * Implements the serial link to the ICD. A frame is a start byte, a length byte, a code, the
 * payload and an XOR checksum. Every frame sent must be answered by a one-byte ACK, and a NAK
 * triggers a resend. SendPacketTimeout and ReceivePacket carry out that handshake, while
 * ExpectResponse, ExpectEitherResponse and SendExpectResponse add reply-code checks and retries on
 * top. At connect time, WaitForIcdAnnouncement decides whether the application or a bootloader
 * answered. The module state is shared by all calls: the bootloader flags, the bootloader
 * revision, and lineSuspect, which any fault sets so that the next send first waits for a quiet
 * line. ResetLinkState clears all of it.
 */
#include "icddriver/link/zuvll.h"

#include <algorithm>

#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/link/icdexceptions.h"
#include "platform/clock.h"

namespace zuvll {

using namespace icdexceptions;
using comdeviceu::ReadIcdBytes;

// Set only by StartFromBootloader and cleared by ResetLinkState. When either flag is set,
// WriteIcdRom sends 3-byte addresses.
bool IcdBootloaderPresent = false;
bool VorkaBootloaderPresent = false;
// The third payload byte of the bootloader announcement, or 0 when the payload is shorter.
uint8_t BootloaderRevision = 0;

namespace {

// Replies carry no sequence number, so after a fault (a resend, a lost or
// refused frame) a duplicate or late reply may still be on its way. Such a
// line is "suspect": before the next command is sent the driver waits until
// the line has been quiet for kQuietMs (at most kSettleMaxMs) and discards
// what came, so a stale reply is never taken for the next command's.
bool lineSuspect = false;
constexpr int kQuietMs = 100;
constexpr int kSettleMaxMs = 1000;

void Idle() { applicationinfo::ApplicationInfo().Idle(); }

// Throws when the port is closed, so every send and receive path fails with EICDException instead
// of using a null port.
icdtransport::TIcdTransport& Port() {
    auto* port = comdeviceu::IcdPort();
    if (port == nullptr) throw EICDException("The ICD port is not open");
    return *port;
}

void Write(const TBytes& bytes) { Port().WriteString(bytes); }

void LogSent(const TBytes& bytes) { debuglog::DebugLog().LogSent(bytes); }
void LogReceived(const TBytes& bytes) { debuglog::DebugLog().LogReceived(bytes); }
void LogLine(const std::string& text) { debuglog::DebugLog().WriteLine(text); }

// Data already holds the length and the code. With BuildPacket's example below, the frame is
// kStart, 03, 18, 20, 04, 3F.
TBytes Frame(const ZUVPacket& packet) {
    TBytes frame;
    frame.reserve(packet.Data.size() + 2);
    frame.push_back(kStart);
    frame.insert(frame.end(), packet.Data.begin(), packet.Data.end());
    frame.push_back(packet.Checksum);
    return frame;
}

// Packets too short to carry a code report 0.
uint8_t CodeOf(const ZUVPacket& packet) { return packet.Data.size() >= 2 ? packet.Data[1] : 0; }

// Everything the port holds now, taken through the reads so it joins the
// receive history.
TBytes DrainPort(TBytes into = {}) {
    // Collects only what is already waiting and never waits for more. It stops when nothing is
    // available or when a zero-timeout read returns empty.
    auto& port = Port();
    while (port.Available(1) > 0) {
        TBytes b = ReadIcdBytes(1, 0);
        if (b.empty()) break;
        into.push_back(b[0]);
    }
    return into;
}

// Discards what waits on the line before a command goes out; after a fault
// also what arrives until the line is quiet.
void SettleLine() {
    auto& port = Port();
    auto& clock = platform::Clock();
    TBytes stale;
    auto take = [&] {
        while (port.Available(1) > 0) stale.push_back(port.ReadByte());
    };
    take();
    if (lineSuspect) {
        const int64_t start = clock.NowMs();
        int64_t quietFrom = start;
        // If a byte arrives 30 ms after start, quietFrom moves to 30 and the loop ends near 130
        // ms. A continuous stream is cut off at 1000 ms.
        while (clock.NowMs() - quietFrom < kQuietMs && clock.NowMs() - start < kSettleMaxMs) {
            Idle();
            const size_t before = stale.size();
            take();
            if (stale.size() != before) quietFrom = clock.NowMs();
            clock.SleepMs(1);
        }
        lineSuspect = false;
    }
    // Discarded bytes are still logged, so the log shows the stale reply.
    if (!stale.empty()) LogReceived(stale);
}

std::string ExpectLine(uint8_t expected) { return "ERROR: Expect " + Hex2(expected); }

}  // namespace

void ResetLinkState() {
    IcdBootloaderPresent = false;
    VorkaBootloaderPresent = false;
    BootloaderRevision = 0;
    lineSuspect = false;
}

// 0x55 and 0x1C match cmdSingleStep and cmdToggleClockData. SendPacketTimeout refuses to resend
// them after an interleaved packet, and SendExpectResponse gives them one attempt.
bool IsRepeatSafe(uint8_t code) { return code != 0x55 && code != 0x1C; }

// Codes 4 and 5 are not used. CodeToBaud mirrors this map, with 255 and 0 as the "unknown"
// results.
uint8_t BaudToCode(int baud) {
    switch (baud) {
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

int CodeToBaud(uint8_t code) {
    switch (code) {
        case 0:
            return 9600;
        case 1:
            return 19200;
        case 2:
            return 38400;
        case 3:
            return 57600;
        case 6:
            return 115200;
        case 7:
            return 250000;
        default:
            return 0;
    }
}

uint8_t PacketChecksum(const ZUVPacket& packet) {
    // XOR over the length, code and payload; the checksum byte itself is excluded. For Data {03,
    // 18, 20, 04}: 03^18 = 1B, 1B^20 = 3B, 3B^04 = 3F.
    uint8_t cs = 0;
    for (uint8_t b : packet.Data) cs ^= b;
    return cs;
}

void BuildPacket(ZUVPacket& packet, uint8_t code, std::span<const uint8_t> payload) {
    // Checked before anything changes, so packet is untouched when this throws.
    if (payload.size() > static_cast<size_t>(kMaxPayload))
        throw EICDException("Packet payload of " + std::to_string(payload.size()) +
                            " bytes is too long");
    packet.Data.clear();
    // The length counts the code plus the payload, so an empty payload gives 1.
    packet.Data.push_back(static_cast<uint8_t>(1 + payload.size()));
    packet.Data.push_back(code);
    packet.Data.insert(packet.Data.end(), payload.begin(), payload.end());
    packet.Checksum = PacketChecksum(packet);
}

void ParsePacket(const ZUVPacket& packet, uint8_t& code, TBytes& payload) {
    // An empty packet has no code to show; it is reported as code 0.
    if (packet.Data.size() < 2) throw EICDZUVInvalidCheckSum("Packet code 0.2 has a bad checksum");
    code = packet.Data[1];
    // For Data {03, E3, 20}, want is 2 and have is 1, so payload becomes {20}. A length of 0
    // yields no payload.
    const size_t want = packet.Data[0] > 0 ? packet.Data[0] - 1u : 0u;
    const size_t have = packet.Data.size() - 2;
    payload.assign(packet.Data.begin() + 2, packet.Data.begin() + 2 + std::min(want, have));
}

void SendPacket(ZUVPacket& packet) { SendPacketTimeout(packet, 1000); }

void SendPacketTimeout(ZUVPacket& packet, int timeoutMs) {
    // The line is settled before the receive history is cleared and before writing, so a stale
    // byte cannot be read as this frame's ACK.
    SettleLine();
    comdeviceu::ClearReceiveHistory();
    auto& clock = platform::Clock();
    const int64_t start = clock.NowMs();
    const TBytes frame = Frame(packet);
    const uint8_t code = CodeOf(packet);
    LogSent(frame);
    Write(frame);
    // Each read waits up to timeoutMs, and the loop as a whole stops after timeoutMs from start. A
    // read that times out leaves at once. Bytes other than ACK, NAK and start are skipped.
    do {
        Idle();
        clock.SleepMs(1);
        TBytes b = ReadIcdBytes(1, timeoutMs);
        if (b.empty()) break;
        LogReceived(b);
        if (b[0] == kAck) return;
        if (b[0] == kNak) {
            // A NAK resends the same frame and marks the line suspect.
            lineSuspect = true;
            LogSent(frame);
            Write(frame);
        } else if (b[0] == kStart || b[0] == kStartAlt) {
            // The ICD talks while we wait for the ACK: take its packet, accept
            // it and send ours again.
            TBytes len = ReadIcdBytes(1, timeoutMs);
            if (len.empty()) continue;
            TBytes body = ReadIcdBytes(len[0], timeoutMs);
            // A partial interleaved packet is abandoned, and the wait for the ACK goes on.
            if (len[0] > 0 && body.empty()) continue;
            TBytes cs = ReadIcdBytes(1, timeoutMs);
            if (cs.empty()) continue;
            uint8_t x = len[0];
            for (uint8_t v : body) x ^= v;
            lineSuspect = true;
            // A damaged interleaved packet gets neither an ACK nor a resend of ours.
            if (x != cs[0]) continue;
            TBytes whole{b[0], len[0]};
            whole.insert(whole.end(), body.begin(), body.end());
            whole.push_back(cs[0]);
            LogReceived(whole);
            // The ICD's packet is acknowledged to complete its handshake. Its content is only
            // logged, never returned.
            Write({kAck});
            LogSent({kAck});
            if (!IsRepeatSafe(code)) {
                // This may be the reply of our command after its ACK was lost;
                // sending it again could carry it out twice.
                LogLine("ERROR: No ACK ");
                throw EICDZUVNoAck("Did not ack message " + Hex2(code));
            }
            LogSent(frame);
            Write(frame);
        }
    } while (clock.NowMs() - start < timeoutMs);
    // Reached on a read timeout or when the overall time runs out.
    lineSuspect = true;
    LogLine("ERROR: No ACK ");
    // For 0x10, cmdReportFirmwareVersion, the message points to power instead.
    if (code == 0x10) throw EICDZUVNoAck("Check ICD power");
    throw EICDZUVNoAck("Did not ack message " + Hex2(code));
}

bool ReceivePacket(ZUVPacket& packet, int timeoutMs) {
    comdeviceu::ClearReceiveHistory();
    // Up to ten frames are tried, and each damaged one is NAKed. After ten failures this returns
    // false.
    for (int attempt = 0; attempt < 10; ++attempt) {
        TBytes first = ReadIcdBytes(1, timeoutMs);
        // On timeout the packet is left untouched. Callers passing a fresh packet see empty Data,
        // which means "no response".
        if (first.empty()) {
            lineSuspect = true;
            return false;
        }
        const uint8_t b = first[0];
        if (b == kStart || b == kStartAlt) {
            TBytes got = first;
            TBytes len = ReadIcdBytes(1, timeoutMs);
            if (!len.empty()) {
                got.push_back(len[0]);
                // A length of 0 yields an empty body and is treated as incomplete.
                TBytes body = len[0] > 0 ? ReadIcdBytes(len[0], timeoutMs) : TBytes{};
                if (!body.empty()) {
                    got.insert(got.end(), body.begin(), body.end());
                    TBytes cs = ReadIcdBytes(1, timeoutMs);
                    if (!cs.empty()) {
                        got.push_back(cs[0]);
                        uint8_t x = len[0];
                        for (uint8_t v : body) x ^= v;
                        if (x == cs[0]) {
                            // The start byte and the checksum are stripped, leaving the same
                            // layout BuildPacket produces.
                            packet.Data.assign(got.begin() + 1, got.end() - 1);
                            packet.Checksum = cs[0];
                            LogReceived(got);
                            Write({kAck});
                            LogSent({kAck});
                            return true;
                        }
                    }
                }
            }
            // Incomplete or damaged: let the rest arrive, drop it and ask again.
            lineSuspect = true;
            // Waits 100 ms so the rest of a broken frame arrives, drops it, then sends NAK so the
            // ICD sends the frame again.
            comdeviceu::Delay(100);
            got = DrainPort(std::move(got));
            LogReceived(got);
            Write({kNak});
            LogSent({kNak});
            continue;
        }
        if (b == kAcknowledgement) {
            LogReceived(first);
            // A bare acknowledgement byte becomes a one-byte packet, so callers match its code
            // like a framed reply.
            packet.Data = {0x01, kAcknowledgement};
            packet.Checksum = PacketChecksum(packet);
            return true;
        }
        // Not a frame: keep what came for the caller's message.
        lineSuspect = true;
        // The raw bytes go into Data with a false return. Non-empty Data lets the announcement
        // checks report "bad" instead of "no" response.
        packet.Data = DrainPort(std::move(first));
        packet.Checksum = 0;
        LogReceived(packet.Data);
        return false;
    }
    return false;
}

bool ReceiveWithUserStream(ZUVPacket& packet, uint8_t& firstByte, int timeoutMs) {
    comdeviceu::ClearReceiveHistory();
    auto& clock = platform::Clock();
    auto& port = Port();
    const int64_t start = clock.NowMs();
    do {
        Idle();
        if (port.Available(1) > 0) {
            // Peeks without consuming, so a normal frame still reaches ReceivePacket whole.
            firstByte = port.PeekByte(1);
            if (firstByte != kUserStream) return ReceivePacket(packet, timeoutMs);
            TBytes frame = ReadIcdBytes(1, timeoutMs);
            TBytes sub = ReadIcdBytes(1, timeoutMs);
            if (sub.empty()) {
                LogReceived(frame);
                return false;
            }
            frame.push_back(sub[0]);
            // Data here holds the sub-code in Data[0], not a length. Only sub-code 2 carries a
            // further byte, and it must arrive as kUserStream followed by that byte.
            switch (sub[0]) {
                case 1:
                    packet.Data = {0x01};
                    break;
                case 2: {
                    TBytes pushed = ReadIcdBytes(2, timeoutMs);
                    if (pushed.empty() || pushed[0] != kUserStream) {
                        frame.insert(frame.end(), pushed.begin(), pushed.end());
                        LogReceived(frame);
                        return false;
                    }
                    frame.insert(frame.end(), pushed.begin(), pushed.end());
                    packet.Data = {0x02, kUserStream, pushed[1]};
                    break;
                }
                case 3:
                    packet.Data = {0x03};
                    break;
                default:
                    packet.Data = {sub[0]};
                    break;
            }
            // The checksum is recomputed so the synthesized packet stays self-consistent.
            packet.Checksum = PacketChecksum(packet);
            LogReceived(frame);
            return true;
        }
        clock.SleepMs(1);
    } while (clock.NowMs() - start < timeoutMs);
    return false;
}

void SendUserStreamByte(uint8_t b) {
    const TBytes frame{kUserStream, b};
    // User-stream bytes go out raw, without a frame and without waiting for an ACK.
    Write(frame);
    LogSent(frame);
}

void ExpectResponse(uint8_t code, int timeoutMs, ZUVPacket& packet) {
    // A single receive with no resend. A reply code of 0xFF (wrong mode) is reported separately
    // from any other mismatch.
    if (!ReceivePacket(packet, timeoutMs))
        throw MakeNoRsp("No response from the ICD", comdeviceu::IcdPort());
    uint8_t got = 0;
    TBytes payload;
    ParsePacket(packet, got, payload);
    if (got == 0xFF) {
        lineSuspect = true;
        throw EICDZUVBadCommand("Unit in wrong mode or command not supported");
    }
    if (got != code) {
        lineSuspect = true;
        LogLine(ExpectLine(code) + "  Got " + Hex2(got));
        throw EICDZUVDifferentCommand("An unexpected response " + Hex2(got) + ", Need " +
                                      Hex2(code));
    }
}

void ExpectEitherResponse(uint8_t code1, uint8_t code2, int timeoutMs, ZUVPacket& packet) {
    if (!ReceivePacket(packet, timeoutMs))
        throw MakeNoRsp("No response from the ICD", comdeviceu::IcdPort());
    uint8_t got = 0;
    TBytes payload;
    ParsePacket(packet, got, payload);
    if (got == 0xFF) {
        lineSuspect = true;
        throw EICDZUVBadCommand("Unit in wrong mode or command not supported");
    }
    if (got != code1 && got != code2) {
        lineSuspect = true;
        LogLine(ExpectLine(code1) + " or" + Hex2(code2) + "  Got " + Hex2(got));
        throw EICDZUVDifferentCommand("An unexpected response " + Hex2(got) + ", Need " +
                                      Hex2(code1) + " or " + Hex2(code2));
    }
}

void SendExpectResponse(const ZUVPacket& request, uint8_t code, int timeoutMs, ZUVPacket& reply) {
    // For example, a reply of 0x38 on the second attempt after a first attempt with no response
    // ends with noResponse false, so EICDZUVDifferentCommand names 0x38.
    const int attempts = IsRepeatSafe(CodeOf(request)) ? 3 : 1;
    bool noResponse = false;
    uint8_t got = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A fresh copy is made per attempt because SendPacket takes a non-const reference.
        ZUVPacket copy = request;
        SendPacket(copy);
        noResponse = !ReceivePacket(reply, timeoutMs);
        if (noResponse) {
            // Since noResponse is checked first after the loop, the 0xFF branch is reached only
            // when the last reply really carried code 0xFF.
            got = 0xFF;
            LogLine("ERROR: No response");
            continue;
        }
        got = CodeOf(reply);
        if (got == code) return;
        lineSuspect = true;
        // 0xA0 is rspVorkaButton, and it is logged as a button press.
        if (got == 0xA0)
            LogLine(ExpectLine(code) + "  Got button pressed");
        else
            LogLine(ExpectLine(code) + "  Got " + Hex2(got));
    }
    if (noResponse) throw MakeNoRsp("No response from the ICD", comdeviceu::IcdPort());
    if (got == 0xFF) throw EICDZUVBadCommand("Unit in wrong mode or command not supported");
    LogLine(ExpectLine(code) + "  Got " + Hex2(got));
    throw EICDZUVDifferentCommand("An unexpected response " + Hex2(got) + ", Need " + Hex2(code));
}

namespace {

// The bootloader has announced itself: start the application and wait for it.
uint8_t StartFromBootloader(const TBytes& payload, bool vorka) {
    BootloaderRevision = payload.size() >= 3 ? payload[2] : 0;
    (vorka ? VorkaBootloaderPresent : IcdBootloaderPresent) = true;
    ZUVPacket start;
    // 0xB0 is cmdStartFirmware. The application must answer with 0x90, or 0xA1 for Vorka, within
    // 7000 ms.
    BuildPacket(start, 0xB0);
    SendPacket(start);
    ZUVPacket app;
    const uint8_t wanted = vorka ? 0xA1 : 0x90;
    if (ReceivePacket(app, 7000) && CodeOf(app) == wanted) return wanted;
    throw EICDZUVNewFirmwareNeedsReloading("The Zuv firmware needs reloading");
}

uint8_t ExpectBootloader(uint8_t wanted, const std::string& who) {
    ZUVPacket packet;
    // A fresh packet keeps Data empty on timeout, which separates "no response" from a garbled
    // one.
    if (!ReceivePacket(packet, 1000)) {
        if (packet.Data.empty())
            throw MakeNoRsp("No response from the " + who + ".", comdeviceu::IcdPort());
        throw EICDZUVBadRsp("Bad response from the " + who + ".");
    }
    if (CodeOf(packet) != wanted) throw EICDZUVBadRsp("Bad response from the " + who + ".");
    return wanted;
}

}  // namespace

uint8_t WaitForIcdAnnouncement() {
    ZUVPacket packet;
    if (!ReceivePacket(packet, 1000)) {
        if (packet.Data.empty())
            throw MakeNoRsp("No response from the device.", comdeviceu::IcdPort());
        throw EICDZUVBadRsp("Bad response from the device.");
    }
    uint8_t code = 0;
    TBytes payload;
    ParsePacket(packet, code, payload);
    // 0x90 means the application is already running. 0xE1 and 0xE4 are the Vorka and ICD
    // bootloaders, which start the application. 0xB1 means the firmware must be reloaded.
    switch (code) {
        case 0x90:
            return 0x90;
        case 0xE1:
            return StartFromBootloader(payload, true);
        case 0xE4:
            return StartFromBootloader(payload, false);
        case 0xB1:
            throw EICDZUVFirmwareNeedsReloading("The Zuv firmware needs reloading");
        default:
            throw EICDZUVBadRsp("Bad response from the ICD.");
    }
}

uint8_t ExpectVorkaBootloader() { return ExpectBootloader(0xE1, "Vorka"); }

uint8_t ExpectIcdBootloader() { return ExpectBootloader(0xE4, "ICD"); }

uint8_t ReadVorkaButton() {
    ZUVPacket packet;
    // Returns 0 on timeout, on a wrong code or on an empty payload. Data[2] is the first payload
    // byte, so a byte of 0 returns 1 and a byte of 1 returns 0.
    if (!ReceivePacket(packet, 1000) || CodeOf(packet) != 0xA0 || packet.Data.size() < 3) return 0;
    return static_cast<uint8_t>(1 - packet.Data[2]);
}

}  // namespace zuvll
