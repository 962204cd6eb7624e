// The maker's own production operations: the production test of an ICD on
// its test fixture (numbered steps over the ICD's signal lines, its
// programming voltage, its analog inputs and its supply current), and the
// production programmer's socket, status, button and fixture test. The
// fixtures hang on COM ports of their own, whose numbers are kept in
// QEL.INI in the host program's folder. Each operation returns false with
// its message in the caller's error buffer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "icddriver/link/icdtransport.h"

namespace icdproduction {

// One pin test of the fixture: the tris A, B, C and data A, B, C bytes the
// ICD sets, and the five characters the fixture must answer.
struct TTestRec {
    std::array<uint8_t, 6> Pattern;
    std::string Expected;
};
inline constexpr int kTestGroups = 7;
// The tests of each group, one group per ICD hardware revision.
using TTestValues = std::array<std::vector<TTestRec>, kTestGroups>;
// The selector byte of each group.
using TIntArray = std::array<uint8_t, kTestGroups>;
inline constexpr TIntArray kGroupSelectors{0, 32, 64, 96, 100, 128, 160};

TTestValues BuildProductionTestVectors();

// What the two builds do differently in the production test.
struct TProductionRules {
    int DefaultFixturePort;
    // The wait for a pin test's five characters.
    int VectorReplyTimeoutMs;
    // Whether a failed pin test's message ends with " rev" and the group.
    bool RevisionInMessage;
    // After "C": the pause, then the wait for the first character.
    int CurrentPauseMs;
    int CurrentReplyTimeoutMs;
    // The highest supply current that passes.
    int MaxCurrentMa;
    // Whether the current test writes the port it used back to QEL.INI.
    bool StoreFixturePort;
};
inline constexpr TProductionRules kUsbRules{1, 10000, true, 500, 500, 140, true};
inline constexpr TProductionRules kSerialRules{2, 1000, false, 50, 1000, 120, false};
// Each build sets its own when it loads; the USB build's hold until then.
void SetProductionRules(const TProductionRules& rules);

// Exactly count characters from port, or "" when they did not all arrive
// within timeoutMs. It waits in 1 ms sleeps, calling the host's idle hook.
std::string ReadFixtureReply(icdtransport::TIcdTransport& port, int count, int timeoutMs);

// The supply current a "C" reply gives, or false when the part before its
// last two characters is no count from 0 to 256.
bool CurrentFromReply(const std::string& reply, std::string& count, int& milliamps);

bool TestProduction(uint8_t test, uint8_t arg, std::string& outText, uint8_t& currentMa,
                    uint8_t& analog0, uint8_t& analog1, uint8_t* errBuf, int32_t maxLen);

// The oscillator calibration of a PIC12F629/675 or PIC16F630/676: our
// calibration program (or, with noProgram 1, the debug executive alone)
// runs in the target while the chip model steps its OSCCAL to 4 MHz; the
// word found (value) is written at kCalibrationAddress and read back, and
// frequency is the speed last measured. With noProgram other than 0 no
// calibration program is loaded.
inline constexpr uint32_t kCalibrationAddress = 0x3FF;
bool Calibrate(uint16_t& value, double& frequency, uint8_t* errBuf, int32_t maxLen,
               uint8_t noProgram);

// The production programmer's socket, status and fixture.
// The socket's pinout for a pin letter: "A"-"Z" count from 0 with VPP
// selection 4, "a"-"z" with selection 3; any other value is the pinout
// itself, with selection 4.
uint8_t VorkaPinout(char pin, uint8_t& vpp);
bool VorkaSetTarget(char pin, uint16_t vdd, uint8_t* errBuf, int32_t maxLen);
bool VorkaDeactivateSocket(uint8_t status, uint8_t* errBuf, int32_t maxLen);
bool VorkaButtonPressed(uint8_t& pressed, uint8_t* errBuf, int32_t maxLen);
bool VorkaSetStatus(uint8_t status, uint8_t* errBuf, int32_t maxLen);
bool VorkaSetButtonControl(uint8_t enable, uint8_t* errBuf, int32_t maxLen);
bool VorkaProduction(uint8_t* errBuf, int32_t maxLen);
// The fixture test of the programmer's 17 socket pins, "A" to "Q", on the
// fixture whose port QEL.INI [VORKA Production Tests] names.
bool VorkaProductionTest(uint8_t* errBuf, int32_t maxLen);

}  // namespace icdproduction
