// The link to Microchip's ICD: ASCII commands "$XXXX" + carriage return,
// answered by a 16-bit word (high byte first) that the PC takes byte by byte
// under an RTS handshake and acknowledges with "$". None of this traffic goes
// to the communication log.
#pragma once

#include <cstdint>

#include "icddriver/link/icdtransport.h"

namespace mcll {

using icdtransport::TBytes;

// Raises RTS and writes "$", the word as four upper-case hex digits, and a
// carriage return. After a read that gave up it first waits for the line to
// fall quiet, discards what came and acknowledges the abandoned answer, so
// the next answer is read from its first byte.
void SendMcCommand(uint16_t word);
// Exactly n bytes, each taken with RTS lowered and raised again (RTS is left
// low after the last one), or nothing when they did not all come within
// timeoutMs; a part that came is discarded and the line marked out of step.
TBytes ReadMcBytes(int n, int timeoutMs);
// One answer word; acknowledges it with "$". Raises EICDMCNoRsp with the
// value word held on entry when no whole word came.
void ReadMcWord(uint16_t& word, int timeoutMs);
// The answer must be word itself.
void ExpectMcEcho(uint16_t word, int timeoutMs);

// Connection start: the line is taken as in step.
void ResetMcLink();

}  // namespace mcll
