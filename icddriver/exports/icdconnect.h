// Finding out what is at the other end of the port: which kind of ICD
// answers, whether it still answers before each operation, which target
// chip sits behind it, and the small operations built on them (connection,
// tests, target name, forced part, revision byte, reset, device IDs,
// families, programming voltage, target supply). Each operation returns
// false with its message in the caller's error buffer.
#pragma once

#include <cstdint>
#include <string>

#include "icddriver/chips/fpic.h"
#include "icddriver/exports/zuvicdimp.h"

namespace icdconnect {

// Raises when the ICD does not answer and cannot be brought back.
void EnsureIcdResponds();
zuvicdimp::TIcdType IdentifyIcd();
// The connection step of DBG_ESTABLISH_COMMUNICATION, after the port was
// opened: identifies the ICD and connects by its kind.
bool ConnectIcd(uint8_t* errBuf, int32_t maxLen);
// The connection to an ICD whose firmware needs reloading (IcdType 2 or 5):
// it stands, with the reload notice in errBuf, so the firmware can be loaded.
bool AcceptReloadKind(uint8_t* errBuf, int32_t maxLen);
bool EstablishCommunication(uint8_t* errBuf, int32_t maxLen);
// The target's chip object, or null with message. With prepare the
// programming voltage stays on for the operation that follows.
icdchips::TFPIC* DetectTarget(bool prepare, std::string& message);

bool TestIcd(uint8_t* errBuf, int32_t maxLen);
bool TestIcd1(std::string& info, int32_t infoLen, uint8_t* errBuf, int32_t maxLen);
bool TestTarget(std::string& targetName, uint8_t* errBuf, int32_t maxLen);
bool GetTargetName(bool prepare, std::string& targetName, uint8_t* errBuf, int32_t maxLen);
bool ForceChip(const std::string& partName, uint8_t* errBuf, int32_t maxLen);
bool ReadRevision(uint8_t& revision, uint8_t* errBuf, int32_t maxLen);
bool WriteRevision(uint8_t revision, uint8_t* errBuf, int32_t maxLen);
bool HoldReset(uint8_t* errBuf, int32_t maxLen);
bool ReleaseReset(uint8_t* errBuf, int32_t maxLen);
bool PowerAndRelease(uint8_t* errBuf, int32_t maxLen);
// families: 0x02 PIC16, 0x04 PIC18, 0x10 dsPIC; raw as the ICD reports it.
bool GetSupportedTargets(uint8_t& families, uint8_t& raw, uint8_t* errBuf, int32_t maxLen);
// mask: bit 1 PIC16, bit 2 PIC18, bit 4 dsPIC.
bool GetDeviceIds(uint8_t mask, std::string& text, int32_t textLen, uint8_t* errBuf,
                  int32_t maxLen);
bool ReadTargetVddIcd(double& volts, uint8_t* errBuf, int32_t maxLen);
bool ReadTargetVddVorka(uint8_t source, double& volts, uint8_t* errBuf, int32_t maxLen);
bool SetProgrammingVoltage(uint8_t on, uint8_t* errBuf, int32_t maxLen);

}  // namespace icdconnect
