// The packet link of the maker's ICD: framed, XOR-checksummed packets with
// a per-packet ACK/NAK, the user-stream bytes of a running target beside
// them, the announcement after a reset, and replies checked against the
// code a command expects. All traffic goes through IcdPort and is handed to
// the communication log.
#pragma once

#include <cstdint>
#include <span>

#include "icddriver/link/icdtransport.h"

namespace zuvll {

using icdtransport::TBytes;

// Data is Length, Code, payload; Length = 1 + payload size (one byte, so
// payloads hold at most 254 bytes). Checksum is the XOR of Data.
struct ZUVPacket {
    TBytes Data;
    uint8_t Checksum = 0;
};

inline constexpr uint8_t kStart = 0x04;
inline constexpr uint8_t kStartAlt = 0x03;  // the ICD may start a frame with it
inline constexpr uint8_t kNak = 0x05;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kAcknowledgement = 0x07;
inline constexpr uint8_t kUserStream = 0x08;
inline constexpr int kMaxPayload = 254;

// What the last reset announced (cleared at the start of each connection).
extern bool IcdBootloaderPresent;
extern bool VorkaBootloaderPresent;
extern uint8_t BootloaderRevision;

void BuildPacket(ZUVPacket& packet, uint8_t code, std::span<const uint8_t> payload = {});
// code := the Code byte, payload := the bytes after it; an empty packet
// raises EICDZUVInvalidCheckSum.
void ParsePacket(const ZUVPacket& packet, uint8_t& code, TBytes& payload);
uint8_t PacketChecksum(const ZUVPacket& packet);

// Sends packet and waits up to 1000 ms (or timeoutMs) for its ACK, sending
// it again on a NAK; raises EICDZUVNoAck when none came.
void SendPacket(ZUVPacket& packet);
void SendPacketTimeout(ZUVPacket& packet, int timeoutMs);
// Receives one packet (or the single acknowledgement byte), refusing bad
// frames with a NAK, up to 10 attempts. False when none arrived; garbage
// is left in packet.Data for the caller's message.
bool ReceivePacket(ZUVPacket& packet, int timeoutMs);
// The receive of a running target: a packet, or a user-stream frame
// (request 0x01, push 0x02 0x08 b, pop 0x03, or a display byte).
bool ReceiveWithUserStream(ZUVPacket& packet, uint8_t& firstByte, int timeoutMs);
void SendUserStreamByte(uint8_t b);

void ExpectResponse(uint8_t code, int timeoutMs, ZUVPacket& packet);
void ExpectEitherResponse(uint8_t code1, uint8_t code2, int timeoutMs, ZUVPacket& packet);
// Sends request and receives a reply that must carry code, up to three
// attempts (one for a command that must not be carried out twice).
void SendExpectResponse(const ZUVPacket& request, uint8_t code, int timeoutMs, ZUVPacket& reply);

// Reads what the ICD sends after a reset and brings it into its application:
// 0x90 (the ICD) or 0xA1 (the production programmer).
uint8_t WaitForIcdAnnouncement();
uint8_t ExpectVorkaBootloader();
uint8_t ExpectIcdBootloader();
// 1 when the production programmer reports its button pressed, else 0.
uint8_t ReadVorkaButton();

uint8_t BaudToCode(int baud);
int CodeToBaud(uint8_t code);

// False for the commands that change the target each time they run (single
// step, toggle clock and data): the link never sends them a second time on
// its own, since a lost reply cannot tell whether the first one ran.
bool IsRepeatSafe(uint8_t code);

// Connection start: the announcement flags and the line state are cleared.
void ResetLinkState();

}  // namespace zuvll
