// The command set of the maker's ICD: one function per command, each one
// packet out and (as a rule) one reply back through the link layer. The
// chip models and the operations never build packets themselves; they call
// these. A function with a prefix puts it in front of the message of any
// driver exception raised inside it and raises it again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/hexfile.h"
#include "icddriver/link/icdtransport.h"

namespace zuvcommands {

using hexfile::memdata;
using icdtransport::TBytes;

// Command codes, PC to ICD.
enum : uint8_t {
    cmdReportFirmwareVersion = 0x10,
    cmdChangeBaudRate = 0x11,
    cmdTestRs232Link = 0x12,
    cmdSetSignalStates = 0x14,
    cmdReportSignalStates = 0x15,
    cmdTestTarget = 0x16,
    cmdWriteIcdEeprom = 0x17,
    cmdReadIcdEeprom = 0x18,
    cmdGetBootloaderRevision = 0x19,
    cmdGetSupportedFamilies = 0x1A,
    cmdGetMaxPacketSize = 0x1B,
    cmdToggleClockData = 0x1C,
    cmdVorkaSetPinout = 0x20,
    cmdVorkaDeactivate = 0x21,
    cmdVorkaSetVpp = 0x22,
    cmdVorkaSetStatus = 0x23,
    cmdVorkaReadVdd = 0x24,
    cmdVorkaButtonControl = 0x25,
    cmdConfigurePinout = 0x26,
    cmdStartFirmwareReload = 0x31,
    cmdWriteIcdRom = 0x32,
    cmdFinishFirmwareReload = 0x33,
    cmdReadIcdRom = 0x34,
    cmdEraseIcdRom = 0x3A,
    cmdProgrammingVoltageOn = 0x40,
    cmdSetTargetAccess = 0x41,
    cmdWriteTargetRom = 0x42,
    cmdEraseTarget = 0x43,
    cmdReadTargetRom = 0x44,
    cmdWriteTargetEeprom = 0x45,
    cmdReadTargetEeprom = 0x46,
    cmdProgrammingVoltageOff = 0x47,
    cmdHoldReset = 0x50,
    cmdReleaseReset = 0x51,
    cmdResetIntoDebugger = 0x52,
    cmdHalt = 0x53,
    cmdContinue = 0x54,
    cmdSingleStep = 0x55,
    cmdCheckDebugger = 0x56,
    cmdDebugReadRam = 0x60,
    cmdDebugWriteRam = 0x61,
    cmdDebugReadEeprom = 0x62,
    cmdDebugWriteEeprom = 0x63,
    cmdDebugWriteRom = 0x64,
    cmdDebugReadRom = 0x65,
    cmdReadTargetSpeed = 0x66,
    cmdDebugReadStack = 0x67,
    cmdDebugWriteStack = 0x68,
    cmdStartFirmware = 0xB0,
    cmdSetTargetFamily = 0xB2,
};

// Reply codes, ICD to PC.
enum : uint8_t {
    rspAcknowledgement = 0x07,
    rspIcdRomData = 0x38,
    rspFirmwareVersion = 0x90,
    rspBaudRate = 0x91,
    rspRs232Test = 0x92,
    rspSignalStates = 0x95,
    rspTargetSpeed = 0x97,
    rspVorkaButton = 0xA0,
    rspVorkaFirmwareVersion = 0xA1,
    rspVorkaVdd = 0xA2,
    rspFirmwareNeedsReloading = 0xB1,
    rspTargetRomData = 0xC4,
    rspTargetStatus = 0xD0,
    rspRamData = 0xE0,
    rspVorkaBootloader = 0xE1,
    rspTargetEepromData = 0xE2,
    rspIcdEepromData = 0xE3,
    rspIcdBootloader = 0xE4,
    rspSupportedFamilies = 0xE5,
    rspStackData = 0xE6,
    rspMaxPacketSize = 0xE7,
    rspWrongMode = 0xFF,
};

// The default reply wait; program-memory writes and the debugger's RAM read
// take longer.
inline constexpr int ReplyTimeoutMs = 1000;
inline constexpr int kTargetRomWriteTimeoutMs = 5000;
inline constexpr int kDebugRamReadTimeoutMs = 20000;

// Ports A, B, C, analog inputs 0 and 1.
using TSignalStates = std::array<uint8_t, 5>;
// Directions (tris) of ports A, B, C, then their levels.
using TSignalTargets = std::array<uint8_t, 6>;

void ReportSignalStates(TSignalStates& s);
void SetSignalStates(const TSignalTargets& t, TSignalStates& s);

// icdType is the kind of ICD the last identification found: unless it is 2
// (firmware needs reloading) or 5 (new firmware did not start) the ICD is
// first brought back to 19200 baud, the speed of its bootloader.
void StartFirmwareReload(int timeoutMs, uint8_t icdType);
void FinishFirmwareReload();
void StartVorkaFirmware();
void StartIcdFirmware();
// "major.minor" as "%x.%.2x", e.g. "2.05".
void GetFirmwareVersion(int ignored, std::string& text);
void ChangeBaudRate(int baud, int timeoutMs);
void TestRs232Link(int timeoutMs);

void SetTargetRomAccess(uint8_t mode, int index);
void ReadTargetRom(uint32_t address, uint8_t count, memdata& block);
void WriteTargetRom(const memdata& block);
void WriteTargetRomTimeout(const memdata& block, int timeoutMs);
void ReadTargetEeprom(uint32_t address, uint8_t count, memdata& block);
void WriteTargetEeprom(const memdata& block);
// 0 program space, 1 data EEPROM, 2 bulk erase.
void EraseTarget(uint8_t kind);

void WriteIcdRom(const memdata& block);
void ReadIcdRom(uint32_t address, uint8_t count, memdata& block);
void WriteIcdEeprom(const memdata& block);
void ReadIcdEeprom(uint32_t address, uint8_t count, memdata& block);
void EraseIcdRom(uint32_t address, uint8_t count);

void HoldTargetReset();
void ReleaseTargetReset();
void ProgrammingVoltageOff();
// 1 selects the 3 V supply, anything else 5 V.
void ProgrammingVoltageOn(uint8_t v);

void ResetIntoDebugger();
uint32_t HaltTarget();
// One instruction; the program counter it halted at. beforeStatus, when
// given, runs after the command went out and before its status is read: a
// stepped call of the executive's user-stream entry sends its frames first.
uint32_t SingleStep(const std::function<void()>& beforeStatus = {});
void ContinueTarget(uint32_t address, uint8_t flag);
void DebugReadRam(uint32_t address, uint8_t count, memdata& block);
void DebugWriteRam(const memdata& block);
void DebugReadEeprom(uint32_t address, uint8_t count, memdata& block);
void DebugWriteEeprom(const memdata& block);
// The program counter; 0xFFFFFF while the target runs.
uint32_t CheckDebugger();
uint16_t ReadTargetSpeed();
// Bit 0 PIC16, bit 1 PIC18, bit 2 dsPIC.
uint8_t GetSupportedFamilies();
// 0 when the firmware does not report it.
uint8_t GetMaxPacketSize();
void DebugWriteRom(const memdata& block);
void DebugReadRom(uint32_t address, uint8_t count, memdata& block);
void DebugWriteStack(const memdata& block);
void DebugReadStack(uint32_t address, uint8_t count, memdata& block);

void VorkaSetPinout(uint8_t pinout, uint8_t vddLow, uint8_t vddHigh);
void VorkaSelectVpp(uint8_t v);
void VorkaDeactivate(uint8_t s);
void VorkaSetStatusLeds(uint8_t s);
void VorkaButtonControl(uint8_t e);
uint16_t VorkaReadVdd(uint8_t source);
void ToggleClockData();
void ConfigurePinout();

}  // namespace zuvcommands
