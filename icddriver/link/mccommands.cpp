#include "icddriver/link/mccommands.h"

#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/mcll.h"

namespace mccommands {

using namespace icdexceptions;
using mcll::ExpectMcEcho;
using mcll::SendMcCommand;

uint32_t McProgramAddress = 0;
uint32_t McDataAddress = 0;
uint32_t McIcdAddress = 0;

namespace {

constexpr int kWaitMs = 1000;

void Echo(uint16_t word, int timeoutMs = kWaitMs) {
    SendMcCommand(word);
    ExpectMcEcho(word, timeoutMs);
}

// Commands answered with a value of their own that is not checked.
void Word(uint16_t word, int timeoutMs = kWaitMs) {
    SendMcCommand(word);
    uint16_t answer = word;
    mcll::ReadMcWord(answer, timeoutMs);
}

// Address commands carry the low 16 bits of the address.
uint16_t With(uint16_t command, uint32_t address) {
    return static_cast<uint16_t>(command | (address & 0xFFFF));
}

// The data words of a block, low byte first; an odd last byte is ignored.
template <class F>
void ForEachWord(const memdata& block, F&& f) {
    for (size_t i = 0; i + 1 < block.Data.size(); i += 2)
        f(static_cast<uint16_t>(block.Data[i] | block.Data[i + 1] << 8));
}

}  // namespace

void ResetMcAddresses() {
    McProgramAddress = 0;
    McDataAddress = 0;
    McIcdAddress = 0;
}

void McStartTargetReload(const memdata& block) {
    WithPrefix("Cannot start target reload: ", [&] {
        Echo(0x7005);
        Word(0x7020);
        Word(0x7000, 2000);
        Echo(0x7005);
        Word(With(0x2000, block.Address));
        McProgramAddress = block.Address;
    });
}

void McFinishTargetReload() {
    WithPrefix("Cannot finish target reload: ", [&] { Echo(0x7001); });
}

void McWriteProgramWord(const memdata& block) {
    if (block.Data.empty()) return;
    WithPrefix("Cannot write to target program memory: ", [&] {
        if (block.Address != McProgramAddress) {
            McFinishTargetReload();
            McStartTargetReload(block);
        }
        ForEachWord(block, [](uint16_t w) {
            SendMcCommand(static_cast<uint16_t>(0x8000 | w));
            ExpectMcEcho(w, kWaitMs);
            ++McProgramAddress;
        });
    });
}

void McStartDataWrite(const memdata& block) {
    WithPrefix("Could not start writting to target data memory: ", [&] {
        McDataAddress = block.Address;
        Word(0x7000);
        Echo(0x7006);
        Word(With(0x2000, block.Address));
    });
}

void McFinishDataWrite() {
    WithPrefix("Could not finish the write to target data memory: ", [&] { Echo(0x7001); });
}

void McWriteDataByte(const memdata& block) {
    WithPrefix("Could not write target data: ", [&] {
        if (block.Address != McDataAddress) {
            McFinishDataWrite();
            McStartDataWrite(block);
        }
        ForEachWord(block, [](uint16_t w) {
            const uint8_t b = static_cast<uint8_t>(w);
            SendMcCommand(static_cast<uint16_t>(0x8000 + b));
            ExpectMcEcho(static_cast<uint16_t>(0x3F00 + b), kWaitMs);
            ++McDataAddress;
        });
    });
}

void McStartIcdWrite(const memdata& block) {
    WithPrefix("Could not start writting to ICD memory: ", [&] {
        Word(With(0x4000, block.Address));
        Echo(0x6356);
        Echo(0x6365);
        McIcdAddress = block.Address;
    });
}

void McFinishIcdWrite() {
    WithPrefix("Could not finish writting to ICD memory: ", [&] { Echo(0x6308); });
}

void McWriteIcdMemory(const memdata& block) {
    WithPrefix("Could not write to ICD memory: ", [&] {
        if (block.Address != McIcdAddress) {
            comdeviceu::Delay(100);
            McFinishIcdWrite();
            comdeviceu::Delay(100);
            McStartIcdWrite(block);
            comdeviceu::Delay(100);
        }
        ForEachWord(block, [](uint16_t w) {
            Echo(w);
            ++McIcdAddress;
        });
    });
}

void McInitializeIcd(int timeoutMs) {
    WithPrefix("Could not initialize ICD: ", [&] { Echo(0x6300, timeoutMs); });
}

void McSetBaudRate(int baud) {
    auto* port = comdeviceu::IcdPort();
    if (port == nullptr) throw EICDException("The ICD port is not open");
    const int oldBaud = port->BaudRate();
    port->SetBaudRate(baud);
    port->SetRts(true);
    bool answered = false;
    for (int attempt = 0; attempt < 5; ++attempt) {
        port->WriteByte('U');
        const icdtransport::TBytes b = mcll::ReadMcBytes(1, 50);
        if (!b.empty() && b[0] == 'u') {
            port->SetRts(true);
            return;
        }
        answered = !b.empty();
    }
    port->SetBaudRate(oldBaud);
    if (answered) throw EICDCannotChangeBaudRate("Cannot change the baud rate of MC");
    throw EICDnoresponse("No response");
}

}  // namespace mccommands
