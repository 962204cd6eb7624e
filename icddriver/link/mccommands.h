// The command sequences of Microchip's ICD: writing a target's program and
// data memory through it, reprogramming its own processor, initialising it
// and finding its baud rate. Each write function continues where the last
// block ended and restarts its sequence when a block starts elsewhere.
#pragma once

#include <cstdint>

#include "common/hexfile.h"

namespace mccommands {

using hexfile::memdata;

// The next address (in words, or bytes for data memory) the ICD expects in
// the target's program memory, its data memory and the ICD's own memory.
extern uint32_t McProgramAddress;
extern uint32_t McDataAddress;
extern uint32_t McIcdAddress;

void McStartTargetReload(const memdata& block);
void McFinishTargetReload();
// One word per two data bytes, low byte first.
void McWriteProgramWord(const memdata& block);
void McStartDataWrite(const memdata& block);
void McFinishDataWrite();
// The low byte of each data word is one byte of data memory.
void McWriteDataByte(const memdata& block);
void McStartIcdWrite(const memdata& block);
void McFinishIcdWrite();
void McWriteIcdMemory(const memdata& block);
void McInitializeIcd(int timeoutMs);
// Sets the own port to baud and probes the ICD with "U" until it answers "u".
void McSetBaudRate(int baud);

// Library load: the three addresses are 0.
void ResetMcAddresses();

}  // namespace mccommands
