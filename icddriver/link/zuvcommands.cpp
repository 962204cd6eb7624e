/*
 * Turns each ICD command into one exchange over the zuvll link. A request payload is an address of
 * one, two or three bytes, followed by a count or by data. It is framed by BuildPacket and sent
 * through SendExpectResponse, which hands back the reply carrying the expected code. Reads then
 * check that the reply begins by echoing the requested address before copying out the data. Status
 * commands decode a status byte and a 24-bit program counter. WriteIcdRom reads zuvll's bootloader
 * flags, so it relies on the connect-time announcement having set them.
 */
#include "icddriver/link/zuvcommands.h"

#include <algorithm>
#include <cstdio>

#include "common/byteorder.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/targetaccess.h"
#include "icddriver/link/zuvll.h"
#include "platform/clock.h"

namespace zuvcommands {

using namespace icdexceptions;
using zuvll::ZUVPacket;

namespace {

constexpr const char* kWrongAddress = "The returned address was not the one requested";
constexpr const char* kBadLength = "Invalid packet length returned from the ICD";

// Callers pass only widths 1, 2 or 3. Width 1 keeps just the low byte, so 0x1234 becomes 0x34, and
// width 3 writes through PutU24 at offset 0.
TBytes Addr(uint32_t address, int width) {
    TBytes b(static_cast<size_t>(width));
    if (width == 1)
        b[0] = static_cast<uint8_t>(address);
    else if (width == 2)
        byteorder::PutU16(b, 0, static_cast<uint16_t>(address));
    else
        byteorder::PutU24(b, 0, address);
    return b;
}

TBytes Cat(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Address then count: the request of every read.
TBytes ReadRequest(uint32_t address, int width, uint8_t count) {
    return Cat(Addr(address, width), {count});
}

// There is no length field: the packet's length byte already gives the size, so the data simply
// follows the address.
TBytes WriteRequest(const memdata& block, int width) {
    return Cat(Addr(block.Address, width), block.Data);
}

// BuildPacket throws when the payload exceeds kMaxPayload, so an oversized block fails here before
// anything is sent.
ZUVPacket Packet(uint8_t code, const TBytes& payload = {}) {
    ZUVPacket p;
    zuvll::BuildPacket(p, code, payload);
    return p;
}

// The reply code is dropped because SendExpectResponse has already matched it. The payload is cut
// to whichever is shorter, the declared length or the bytes actually received.
TBytes PayloadOf(const ZUVPacket& reply) {
    uint8_t code = 0;
    TBytes payload;
    zuvll::ParsePacket(reply, code, payload);
    return payload;
}

// One command with the link's three attempts; the reply's payload.
TBytes Exchange(uint8_t code, const TBytes& payload, uint8_t replyCode, int timeoutMs) {
    ZUVPacket reply;
    // SendExpectResponse makes three attempts only for codes that IsRepeatSafe accepts.
    // Single-step and clock-data toggle get a single attempt.
    zuvll::SendExpectResponse(Packet(code, payload), replyCode, timeoutMs, reply);
    return PayloadOf(reply);
}

// The reply of a read must start with the address it was asked for: the link
// has no sequence numbers, so this is what tells a reply to this request from
// a late one to an earlier request.
void CheckEcho(const TBytes& reply, const TBytes& request, size_t n) {
    // A reply shorter than the echo counts as a mismatch. For example, a 2-byte reply to a 3-byte
    // address throws.
    if (reply.size() < n ||
        !std::equal(request.begin(), request.begin() + static_cast<long>(n), reply.begin()))
        throw EICDException(kWrongAddress);
}

// Reads count bytes at address. The request is address then count, the reply is the address echo
// then data, and block receives the data. With width 3 and count 8, the request is 4 bytes and the
// data starts at reply offset 3.
void ReadBlock(uint8_t code, uint8_t replyCode, int timeoutMs, uint32_t address, int width,
               uint8_t count, bool checkLength, memdata& block) {
    const TBytes request = ReadRequest(address, width, count);
    const TBytes reply = Exchange(code, request, replyCode, timeoutMs);
    CheckEcho(reply, request, static_cast<size_t>(width));
    // Only the target ROM reads set checkLength. With width 3 and count 8, the reply must be
    // exactly 11 bytes. Without the check, a shorter or longer reply passes through as it came.
    if (checkLength && reply.size() != static_cast<size_t>(count) + static_cast<size_t>(width))
        throw EICDException(kWrongAddress);
    block.Address = address;
    block.Data.assign(reply.begin() + width, reply.end());
}

// Status byte and 24-bit program counter of a target-status reply.
struct TStatus {
    uint8_t status;
    uint32_t pc;
};

// For a payload {s, b1, b2, b3}, status is s and pc is GetU24 from offset 1. Any bytes after the
// fourth are ignored.
TStatus StatusOf(const TBytes& payload) {
    if (payload.size() < 4) throw EICDException(kBadLength);
    return {payload[0], byteorder::GetU24(payload, 1)};
}

TStatus StatusExchange(uint8_t code, int timeoutMs) {
    return StatusOf(Exchange(code, {}, rspTargetStatus, timeoutMs));
}

// An empty payload reads as 0, so GetSupportedFamilies and GetMaxPacketSize report nothing instead
// of throwing.
uint8_t FirstOrZero(const TBytes& payload) { return payload.empty() ? 0 : payload[0]; }

// Waits for the acknowledgement reply and discards its payload. Failures surface as the link
// layer's exceptions.
void Done(uint8_t code, const TBytes& payload, int timeoutMs) {
    Exchange(code, payload, rspAcknowledgement, timeoutMs);
}

}  // namespace

void ReportSignalStates(TSignalStates& s) {
    WithPrefix("Cannot report signal states: ", [&] {
        const TBytes p = Exchange(cmdReportSignalStates, {}, rspSignalStates, 1000);
        // The reply must hold at least the five states. Extra bytes are ignored.
        if (p.size() < s.size()) throw EICDException(kBadLength);
        std::copy_n(p.begin(), s.size(), s.begin());
    });
}

void SetSignalStates(const TSignalTargets& t, TSignalStates& s) {
    WithPrefix("Cannot set signal states ", [&] {
        const TBytes p =
            Exchange(cmdSetSignalStates, TBytes(t.begin(), t.end()), rspSignalStates, 1000);
        if (p.size() < s.size()) throw EICDException(kBadLength);
        std::copy_n(p.begin(), s.size(), s.begin());
    });
}

void StartFirmwareReload(int timeoutMs, uint8_t icdType) {
    WithPrefix("Cannot start firmware reload: ", [&] {
        // The baud change must come first, because the reload command has to arrive at the speed
        // the ICD listens on afterwards.
        if (icdType != 2 && icdType != 5) ChangeBaudRate(19200, 1000);
        Exchange(cmdStartFirmwareReload, {}, rspFirmwareNeedsReloading, timeoutMs);
    });
}

void FinishFirmwareReload() {
    WithPrefix("Cannot finish firmware reload: ", [&] {
        // Only the ACK handshake of SendPacket can fail with the prefix. The wait for the reply
        // below swallows its exception.
        ZUVPacket p = Packet(cmdFinishFirmwareReload);
        zuvll::SendPacket(p);
    });
    // The ICD restarts as it finishes; its acknowledgement may never come.
    try {
        ZUVPacket reply;
        zuvll::ExpectResponse(rspAcknowledgement, 1000, reply);
    } catch (const EICDException&) {
    }
}

void StartVorkaFirmware() {
    WithPrefix("Cannot start firmware: ",
               [&] { Exchange(cmdStartFirmware, {}, rspVorkaFirmwareVersion, 3000); });
}

void StartIcdFirmware() {
    WithPrefix("Cannot start firmware: ",
               [&] { Exchange(cmdStartFirmware, {}, rspFirmwareVersion, 3000); });
}

void GetFirmwareVersion(int, std::string& text) {
    WithPrefix("Cannot get firmware version: ", [&] {
        ZUVPacket p = Packet(cmdReportFirmwareVersion);
        zuvll::SendPacket(p);
        ZUVPacket reply;
        // Either firmware may be the one answering, so both version reply codes are accepted.
        zuvll::ExpectEitherResponse(rspFirmwareVersion, rspVorkaFirmwareVersion, 200, reply);
        const TBytes v = PayloadOf(reply);
        if (v.size() < 2) throw EICDException(kBadLength);
        char buf[16];
        // Bytes {0x02, 0x05} give "2.05" and {0x1A, 0x0B} give "1A.0B". Even the longest result,
        // "FF.FF", fits in buf.
        std::snprintf(buf, sizeof buf, "%X.%02X", v[0], v[1]);
        text = buf;
    });
}

void ChangeBaudRate(int baud, int timeoutMs) {
    const uint8_t code = zuvll::BaudToCode(baud);
    // The rate is checked before any traffic, so an unsupported rate such as 4800 sends nothing.
    if (code == 255) throw EICDInvalidBaudRate("Invalid baud rate " + std::to_string(baud));
    WithPrefix("Could not change baud rate: ", [&] {
        Exchange(cmdChangeBaudRate, {code}, rspBaudRate, timeoutMs);
        // Plain sleeps: nothing may reach the ICD while both ends switch.
        auto& clock = platform::Clock();
        clock.SleepMs(100);
        // With no open port, the local rate stays unchanged while the ICD has already switched.
        if (auto* port = comdeviceu::IcdPort()) port->SetBaudRate(baud);
        clock.SleepMs(100);
    });
}

void TestRs232Link(int timeoutMs) {
    TBytes sent(64);
    // The pattern wraps modulo 256: byte 51 is 255, byte 52 is 4, and byte 63 is 59.
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 5);
    TBytes reply;
    try {
        // Transport failures are rewrapped so the caller sees the link-test exception type in
        // every case.
        reply = Exchange(cmdTestRs232Link, sent, rspRs232Test, timeoutMs);
    } catch (const EICDException& e) {
        throw EICDZUVRS232LinkFailed(std::string("RS232 link test failed: ") + e.what());
    }
    const char* reason = nullptr;
    // A good reply is a status byte of 0 followed by the 64 bytes echoed in order.
    if (reply.size() != 65)
        reason = "The data received did not have the correct length";
    else if (reply[0] != 0)
        reason = "The ICD reported that it received bad data";
    else if (!std::equal(sent.begin(), sent.end(), reply.begin() + 1))
        reason = "The data received did not match the data sent";
    if (reason != nullptr)
        throw EICDZUVRS232LinkFailed(std::string("RS232 link failed: ") + reason);
}

void SetTargetRomAccess(uint8_t, int index) {
    // The mode argument is unused. index must be a valid table position, 0 to 48.
    if (index < 0 || index >= static_cast<int>(targetaccess::kTargetAccessCodes.size()))
        throw EICDException("Internal error with programming algorithm.");
    const uint8_t code = targetaccess::kTargetAccessCodes[static_cast<size_t>(index)].code;
    // A first failure is retried once. Only a second failure carries the prefix.
    try {
        Done(cmdSetTargetAccess, {code}, 2000);
    } catch (const EICDException&) {
        WithPrefix("Could not set target ROM access: ",
                   [&] { Done(cmdSetTargetAccess, {code}, 2000); });
    }
}

void ReadTargetRom(uint32_t address, uint8_t count, memdata& block) {
    WithPrefix("Could not read target ROM: ", [&] {
        ReadBlock(cmdReadTargetRom, rspTargetRomData, 2000, address, 3, count, true, block);
    });
}

void WriteTargetRom(const memdata& block) {
    WriteTargetRomTimeout(block, kTargetRomWriteTimeoutMs);
}

void WriteTargetRomTimeout(const memdata& block, int timeoutMs) {
    WithPrefix("Could not write to target ROM: ",
               [&] { Done(cmdWriteTargetRom, WriteRequest(block, 3), timeoutMs); });
}

void ReadTargetEeprom(uint32_t address, uint8_t count, memdata& block) {
    WithPrefix("Could not read target data EEPROM: ", [&] {
        ReadBlock(cmdReadTargetEeprom, rspTargetEepromData, 2000, address, 2, count, false, block);
    });
}

void WriteTargetEeprom(const memdata& block) {
    WithPrefix("Could not write to target data EEPROM: ",
               [&] { Done(cmdWriteTargetEeprom, WriteRequest(block, 2), 2000); });
}

void EraseTarget(uint8_t kind) {
    WithPrefix("Could not erase the target: ",
               [&] { Done(cmdEraseTarget, kind <= 2 ? TBytes{kind} : TBytes{}, 1000); });
}

void WriteIcdRom(const memdata& block) {
    WithPrefix("Cannot write to ICD ROM: ", [&] {
        // The bootloader takes 24-bit addresses, the application 16-bit ones;
        // the ICD writes whole words, so an odd last byte stays behind.
        const int width = zuvll::IcdBootloaderPresent || zuvll::VorkaBootloaderPresent ? 3 : 2;
        TBytes payload = Addr(block.Address, width);
        // Only an even number of bytes is sent: a 5-byte block sends 4 bytes, because 5 & ~1 is 4.
        payload.insert(payload.end(), block.Data.begin(),
                       block.Data.begin() + static_cast<long>(block.Data.size() & ~size_t{1}));
        Done(cmdWriteIcdRom, payload, 1000);
    });
}

void ReadIcdRom(uint32_t address, uint8_t count, memdata& block) {
    ReadBlock(cmdReadIcdRom, rspIcdRomData, 300, address, 3, count, false, block);
    // An address above 24 bits is reported by its low three bytes, so 0x12345678 becomes 0x345678.
    block.Address = address & 0xFFFFFF;  // as the reply gives it
}

// The ICD's own EEPROM takes a one-byte address, so only the low byte of block.Address is sent.
void WriteIcdEeprom(const memdata& block) { Done(cmdWriteIcdEeprom, WriteRequest(block, 1), 300); }

void ReadIcdEeprom(uint32_t address, uint8_t count, memdata& block) {
    ReadBlock(cmdReadIcdEeprom, rspIcdEepromData, 300, address, 1, count, false, block);
    block.Address = address & 0xFF;  // as the reply gives it
}

void EraseIcdRom(uint32_t address, uint8_t count) {
    // The request has the same shape as a read, three address bytes and then a count. It gets a
    // longer wait of 4000 ms.
    Done(cmdEraseIcdRom, ReadRequest(address, 3, count), 4000);
}

void HoldTargetReset() {
    // A held reset reports status 0 and a released one reports status 1. Any other value throws.
    if (StatusExchange(cmdHoldReset, 1000).status != 0)
        throw EICDException("The ICD did not hold the reset");
}

void ReleaseTargetReset() {
    if (StatusExchange(cmdReleaseReset, 1000).status != 1)
        throw EICDException("The ICD did not release the reset");
}

void ProgrammingVoltageOff() { Done(cmdProgrammingVoltageOff, {}, 1000); }

void ProgrammingVoltageOn(uint8_t v) {
    // Any value other than 1 is sent as 0.
    Done(cmdProgrammingVoltageOn, {static_cast<uint8_t>(v == 1 ? 1 : 0)}, 1000);
}

void ResetIntoDebugger() {
    // Sent once without SendExpectResponse's retries. The reply is read only after a 500 ms delay.
    ZUVPacket p = Packet(cmdResetIntoDebugger);
    zuvll::SendPacket(p);
    comdeviceu::Delay(500);
    ZUVPacket reply;
    zuvll::ExpectResponse(rspTargetStatus, 2000, reply);
    const TStatus s = StatusOf(PayloadOf(reply));
    if (s.status != 0) throw EICDDebugNotHalted("The target was not halted after reset");
    // PC values 0, 1 and 2 are accepted as reset. Anything higher throws.
    if (s.pc > 2) throw EICDDebugNotReset("The target was not reset");
}

uint32_t HaltTarget() {
    const TStatus s = StatusExchange(cmdHalt, 1000);
    if (s.status != 0) throw EICDDebugNotHalted("The target was not halted");
    return s.pc;
}

uint32_t SingleStep(const std::function<void()>& beforeStatus) {
    // Without a callback this is a plain exchange, with a single attempt because 0x55 is not
    // repeat-safe.
    if (!beforeStatus) return StatusExchange(cmdSingleStep, 1000).pc;
    ZUVPacket request = Packet(cmdSingleStep);
    zuvll::SendPacket(request);
    // Runs after the ACK and before the status frame is read.
    beforeStatus();
    ZUVPacket reply;
    zuvll::ExpectResponse(rspTargetStatus, 1000, reply);
    return StatusOf(PayloadOf(reply)).pc;
}

void ContinueTarget(uint32_t address, uint8_t flag) {
    // The payload is three address bytes, then a flag sent as 1 or 0. Nothing is awaited beyond
    // the ACK; CheckDebugger later reads the PC.
    ZUVPacket p =
        Packet(cmdContinue, Cat(Addr(address, 3), {static_cast<uint8_t>(flag == 1 ? 1 : 0)}));
    zuvll::SendPacket(p);
}

void DebugReadRam(uint32_t address, uint8_t count, memdata& block) {
    // This read waits up to kDebugRamReadTimeoutMs, which is 20000 ms.
    ReadBlock(cmdDebugReadRam, rspRamData, kDebugRamReadTimeoutMs, address, 2, count, false, block);
}

void DebugWriteRam(const memdata& block) { Done(cmdDebugWriteRam, WriteRequest(block, 2), 1000); }

void DebugReadEeprom(uint32_t address, uint8_t count, memdata& block) {
    ReadBlock(cmdDebugReadEeprom, rspTargetEepromData, 3000, address, 2, count, false, block);
}

void DebugWriteEeprom(const memdata& block) {
    const TBytes payload = WriteRequest(block, 2);
    // The wait grows with the payload: 16 data bytes make an 18-byte payload and a 5180 ms
    // timeout.
    Done(cmdDebugWriteEeprom, payload, 5000 + 10 * static_cast<int>(payload.size()));
}

// The status byte is ignored; only the PC is returned.
uint32_t CheckDebugger() { return StatusExchange(cmdCheckDebugger, 1000).pc; }

uint16_t ReadTargetSpeed() {
    uint16_t count = 0;
    WithPrefix("Cannot determine the target speed: ", [&] {
        const TBytes p = Exchange(cmdReadTargetSpeed, {}, rspTargetSpeed, 1000);
        if (p.size() < 2) throw EICDException(kBadLength);
        // The two bytes from offset 0 are read with GetU16. A short reply throws, so count is
        // returned only on success.
        count = byteorder::GetU16(p, 0);
    });
    return count;
}

uint8_t GetSupportedFamilies() {
    uint8_t bits = 0;
    WithPrefix("Cannot get the supported target family: ", [&] {
        bits = FirstOrZero(Exchange(cmdGetSupportedFamilies, {}, rspSupportedFamilies, 1000));
    });
    return bits;
}

uint8_t GetMaxPacketSize() {
    try {
        // Any driver exception, including timeouts, yields 0.
        return FirstOrZero(Exchange(cmdGetMaxPacketSize, {}, rspMaxPacketSize, 1000));
    } catch (const EICDException&) {
        return 0;  // older firmware does not know the command
    }
}

void DebugWriteRom(const memdata& block) {
    WithPrefix("Could not write to target ROM: ",
               [&] { Done(cmdDebugWriteRom, WriteRequest(block, 3), 5000); });
}

void DebugReadRom(uint32_t address, uint8_t count, memdata& block) {
    WithPrefix("Could not read target ROM: ", [&] {
        ReadBlock(cmdDebugReadRom, rspTargetRomData, 5000, address, 3, count, true, block);
    });
}

void DebugWriteStack(const memdata& block) {
    WithPrefix("Could not write to target ROM: ",
               [&] { Done(cmdDebugWriteStack, WriteRequest(block, 2), 1000); });
}

void DebugReadStack(uint32_t address, uint8_t count, memdata& block) {
    // The reply repeats the whole request (address and count) before the data.
    WithPrefix("Could not read target ROM: ", [&] {
        const TBytes request = ReadRequest(address, 2, count);
        const TBytes reply = Exchange(cmdDebugReadStack, request, rspStackData, 2000);
        CheckEcho(reply, request, request.size());
        // For count 4, the request is 3 bytes and the reply must be exactly 7, leaving 4 data
        // bytes.
        if (reply.size() != count + request.size()) throw EICDException(kWrongAddress);
        block.Address = address;
        block.Data.assign(reply.begin() + static_cast<long>(request.size()), reply.end());
    });
}

void VorkaSetPinout(uint8_t pinout, uint8_t vddLow, uint8_t vddHigh) {
    WithPrefix("Could not set pinout: ", [&] {
        // The three bytes are sent in argument order.
        Done(cmdVorkaSetPinout, {pinout, vddLow, vddHigh}, 4000);
    });
}

void VorkaSelectVpp(uint8_t v) {
    WithPrefix("Could not select VPP: ", [&] { Done(cmdVorkaSetVpp, {v}, 2000); });
}

void VorkaDeactivate(uint8_t s) {
    WithPrefix("Could not deactivate socket: ", [&] { Done(cmdVorkaDeactivate, {s}, 2000); });
}

void VorkaSetStatusLeds(uint8_t s) {
    WithPrefix("Could not set led status: ", [&] { Done(cmdVorkaSetStatus, {s}, 2000); });
}

void VorkaButtonControl(uint8_t e) {
    WithPrefix("Could not set led status: ", [&] { Done(cmdVorkaButtonControl, {e}, 2000); });
}

uint16_t VorkaReadVdd(uint8_t source) {
    uint16_t value = 0;
    WithPrefix("Could read  target vdd: ", [&] {
        // The reply must carry at least two bytes, read with GetU16 from offset 0.
        const TBytes p = Exchange(cmdVorkaReadVdd, {source}, rspVorkaVdd, 200);
        if (p.size() < 2) throw EICDException(kBadLength);
        value = byteorder::GetU16(p, 0);
    });
    return value;
}

void ToggleClockData() {
    // 0x1C is not repeat-safe, so a lost reply is never answered with a second toggle.
    WithPrefix("Could not toggle clkdata: ", [&] { Done(cmdToggleClockData, {}, 200); });
}

void ConfigurePinout() {
    WithPrefix("Could not configure pinout: ", [&] { Done(cmdConfigurePinout, {}, 200); });
}

}  // namespace zuvcommands
