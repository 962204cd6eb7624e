/*
 * Implements the connection-level operations against the ICD. IdentifyIcd resets the ICD and
 * classifies it by the code it announces. ConnectIcd stores that kind in the shared State() and
 * hands off to EstablishCommunication or AcceptReloadKind. Nearly every later operation first
 * calls EnsureIcdResponds, which pings the ICD and, if it stays silent, resets it and restores the
 * port's baud rate. DetectTarget either reads device IDs family by family under programming
 * voltage or takes the part forced through ForceChip, and it backs connection, target tests, reset
 * release and the forced-part check. Failures become text in the caller's error buffer through
 * StoreError, with a false return.
 */
#include "icddriver/exports/icdconnect.h"

#include <algorithm>
#include <string>

#include "common/pc_chipr.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/link/cmdutil.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"

namespace icdconnect {

using namespace icdexceptions;
using zuvicdimp::State;
using zuvicdimp::StoreError;
using zuvicdimp::TIcdType;

namespace {

constexpr const char* kNoTarget = "Could not detect target chip";
constexpr const char* kNotSupported =
    "The currently selected chip does not support ICD debugging. Edit the device database to "
    "provide this support.";
constexpr const char* kReload = "The ZUV firmware needs to be reloaded";

// The rate the ICD must be put back to after a reset: the open port's current rate, or the
// configured State().BaudRate when there is no port.
int PortBaud() {
    auto* port = comdeviceu::IcdPort();
    return port ? port->BaudRate() : State().BaudRate;
}

// The programming voltage for reading the target: the ICD's hardware
// revision decides with the target's supply; the production programmer's
// boot loader brings its own.
void ProgrammingVoltageForTarget() {
    if (!zuvll::VorkaBootloaderPresent)
        cmdutil::SelectProgrammingVoltage(cmdutil::GetIcdRevision(0), true);
}

// Reads a device ID. Mode and index select the target ROM access, then count bytes are read from
// address and the first two combine little-endian, so bytes 0x34, 0x12 give 0x1234. The dsPIC read
// asks for three bytes but uses only two. A reply shorter than two bytes gives 0, which
// DetectTarget treats as no ID.
uint16_t ReadId(uint8_t mode, int index, uint32_t address, uint8_t count) {
    zuvcommands::SetTargetRomAccess(mode, index);
    hexfile::memdata block;
    zuvcommands::ReadTargetRom(address, count, block);
    if (block.Data.size() < 2) return 0;
    return static_cast<uint16_t>(block.Data[0] | block.Data[1] << 8);
}

std::string UnknownId(const char* family, uint16_t id) {
    return std::string("Unknown ") + family + " device, ID: " + Hex4(id) +
           " if this is a valid id, then make sure the algorithm inside partedit is set "
           "correctly.";
}

// The ICD now talks at baud: a line that fails only there (it carries the
// short commands, or nothing at all) is no connection. A frame as long as
// a download's must go both ways before the connection counts as made.
void ProveLinkAt(int baud) {
    // The 1000 here is shorter than the 3000 the ICD tests use. Any EICDException is rethrown with
    // the baud rate in front of the original text, e.g. "The ICD does not communicate at 115200
    // baud, choose a lower baud rate: ...".
    try {
        zuvcommands::TestRs232Link(1000);
    } catch (const EICDException& e) {
        throw EICDException("The ICD does not communicate at " + std::to_string(baud) +
                            " baud, choose a lower baud rate: " + e.Message());
    }
}

std::string VersionText(const std::string& version) {
    return (State().IcdType == zuvicdimp::itVorka ? "ZUV VORKA " : "ZUV ") + version;
}

}  // namespace

void EnsureIcdResponds() {
    // Taken before the ping, since the recovery below resets the ICD and must switch it back to
    // this rate.
    const int baud = PortBaud();
    // Either firmware-version reply within 200 means the ICD is alive. A different-command
    // exception also ends the check and only marks the firmware text Unknown. Any other
    // EICDException falls through to the recovery.
    try {
        zuvll::ZUVPacket request;
        zuvll::BuildPacket(request, zuvcommands::cmdReportFirmwareVersion);
        zuvll::SendPacket(request);
        zuvll::ZUVPacket reply;
        zuvll::ExpectEitherResponse(zuvcommands::rspFirmwareVersion,
                                    zuvcommands::rspVorkaFirmwareVersion, 200, reply);
        return;
    } catch (const EICDZUVDifferentCommand&) {
        State().IcdFirmwareText = "Unknown";
        return;
    } catch (const EICDException&) {
    }
    // Recovery is a reset, a wait for the announcement, then a change to the saved rate. The two
    // reload exceptions are absorbed with the same firmware texts AcceptReloadKind uses. Any other
    // exception propagates as the failure to bring the ICD back.
    try {
        comdeviceu::PulseIcdReset();
        zuvll::WaitForIcdAnnouncement();
        zuvcommands::ChangeBaudRate(baud, 1000);
    } catch (const EICDZUVFirmwareNeedsReloading&) {
        State().IcdFirmwareText = "Unknown";
    } catch (const EICDZUVNewFirmwareNeedsReloading&) {
        State().IcdFirmwareText = "Unknownnew";
    }
}

// The code announced after a reset and a 500 wait picks the kind: the two firmware-version codes
// give the two ICD kinds, any other code or a bad response gives itUnexpected, and silence gives
// itNone. The two reload exceptions map to their own kinds, and other exceptions propagate to
// ConnectIcd.
TIcdType IdentifyIcd() {
    comdeviceu::PulseIcdReset();
    comdeviceu::Delay(500);
    try {
        const uint8_t code = zuvll::WaitForIcdAnnouncement();
        if (code == zuvcommands::rspFirmwareVersion) return zuvicdimp::itZuvIcd;
        if (code == zuvcommands::rspVorkaFirmwareVersion) return zuvicdimp::itVorka;
        return zuvicdimp::itUnexpected;
    } catch (const EICDZUVNoRsp&) {
        return zuvicdimp::itNone;
    } catch (const EICDZUVBadRsp&) {
        return zuvicdimp::itUnexpected;
    } catch (const EICDZUVFirmwareNeedsReloading&) {
        return zuvicdimp::itNeedsReload;
    } catch (const EICDZUVNewFirmwareNeedsReloading&) {
        return zuvicdimp::itFirmwareFailed;
    }
}

bool ConnectIcd(uint8_t* errBuf, int32_t maxLen) {
    // Cleared first because both flags steer the voltage choice and the ID-read path in
    // DetectTarget, so they must describe only the ICD found now.
    zuvll::IcdBootloaderPresent = false;
    zuvll::VorkaBootloaderPresent = false;
    try {
        State().IcdType = IdentifyIcd();
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, e.what());
        comdeviceu::FreeIcdPort();
        return false;
    }
    switch (State().IcdType) {
        case zuvicdimp::itZuvIcd:
        case zuvicdimp::itVorka:
            return EstablishCommunication(errBuf, maxLen);
        case zuvicdimp::itNeedsReload:
        case zuvicdimp::itFirmwareFailed:
            return AcceptReloadKind(errBuf, maxLen);
        // A failed connection leaves no port behind.
        case zuvicdimp::itUnexpected:
            StoreError(errBuf, maxLen, "The current ICD firmware is not supported");
            comdeviceu::FreeIcdPort();
            return false;
        // itNone and any kind not listed above end here.
        default:
            StoreError(errBuf, maxLen, "No response from icd");
            comdeviceu::FreeIcdPort();
            return false;
    }
}

// Returns true even though errBuf holds the reload notice, so a caller must inspect errBuf to tell
// this case from a clean connection. itFirmwareFailed maps to Unknownnew and itNeedsReload to
// Unknown.
bool AcceptReloadKind(uint8_t* errBuf, int32_t maxLen) {
    State().IcdFirmwareText =
        State().IcdType == zuvicdimp::itFirmwareFailed ? "Unknownnew" : "Unknown";
    StoreError(errBuf, maxLen, kReload);
    return true;
}

// Order matters. Stale bytes are purged before the version request, and the version is read at the
// old rate. Then the ICD moves to State().BaudRate and a long test frame proves the new rate. Only
// the ZUV ICD kind gets a target detection; a missing target stores its message but still returns
// true with DetectedTargetName empty. Any exception frees the port.
bool EstablishCommunication(uint8_t* errBuf, int32_t maxLen) {
    try {
        if (auto* port = comdeviceu::IcdPort()) port->PurgeRx();
        std::string version;
        zuvcommands::GetFirmwareVersion(500, version);
        State().IcdFirmwareText = VersionText(version);
        zuvcommands::ChangeBaudRate(State().BaudRate, 1000);
        ProveLinkAt(State().BaudRate);
        if (State().IcdType == zuvicdimp::itZuvIcd) {
            std::string message;
            icdchips::TFPIC* chip = DetectTarget(false, message);
            State().DetectedTargetName = chip ? chip->GetPartName() : "";
            if (!chip) StoreError(errBuf, maxLen, message);
        } else {
            State().DetectedTargetName.clear();
        }
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, e.what());
        comdeviceu::FreeIcdPort();
        return false;
    }
}

icdchips::TFPIC* DetectTarget(bool prepare, std::string& message) {
    using pc_chipr::FamilyBit;
    using pc_chipr::TDeviceFamily;
    message.clear();
    try {
        EnsureIcdResponds();
        auto& factory = icdchips::GetPic();
        // A forced part skips ID reading entirely. The chip comes from its name and, with prepare,
        // is prepared for the following operation.
        if (!State().ForcedPartName.empty()) {
            icdchips::TFPIC* chip = factory.ChipForName(State().ForcedPartName);
            if (chip && prepare) chip->PrepareTarget(0);
            if (!chip) message = kNoTarget;
            return chip;
        }
        // If the ICD cannot report its families, bits 1 and 2 (PIC12/16 and PIC18) are assumed and
        // dsPIC is left out.
        uint8_t families = 3;
        try {
            families = zuvcommands::GetSupportedFamilies();
        } catch (const EICDException&) {
            families = 3;
        }
        // The 1000 delay follows the voltage switch-on and comes before the first ID read.
        if (!zuvll::VorkaBootloaderPresent) {
            ProgrammingVoltageForTarget();
            comdeviceu::Delay(1000);
        }
        uint16_t id16 = 0, id18 = 0, idDs = 0;
        icdchips::TFPIC* chip = nullptr;
        // Families are tried in the order PIC12/16, PIC18, dsPIC, stopping at the first ID the
        // factory knows. A PIC12/16 ID is also tried as a memory device, and IDs of families not
        // tried stay 0.
        if (families & 1) {
            id16 = ReadId(0, 0, 0x2006, 2);
            chip = factory.ChipForDeviceId(id16, FamilyBit(TDeviceFamily::Pic14Bit));
            if (!chip) chip = factory.ChipForDeviceId(id16, FamilyBit(TDeviceFamily::Memory));
        }
        if (!chip && (families & 2)) {
            id18 = ReadId(1, 7, 0x3FFFFE, 2);
            chip = factory.ChipForDeviceId(id18, FamilyBit(TDeviceFamily::Pic18));
        }
        if (!chip && (families & 4)) {
            idDs = ReadId(2, 34, 0xFF0000, 3);
            chip = factory.ChipForDeviceId(idDs, FamilyBit(TDeviceFamily::Pic24Bit));
        }
        // Voltage goes off only when prepare is false; with prepare it stays on for the caller's
        // next step.
        if (!prepare) zuvcommands::ProgrammingVoltageOff();
        if (chip) return chip;

        // The message names the first family whose ID is neither 0 nor 0x3FFF (PIC12/16) or 0xFFFF
        // (the others). For example, id16 = 0x3FFF and id18 = 0x0A40 report an unknown PIC18
        // device.
        if (id16 != 0 && id16 != 0x3FFF)
            message = UnknownId("PIC12/16", id16);
        else if (id18 != 0 && id18 != 0xFFFF)
            message = UnknownId("PIC18", id18);
        else if (idDs != 0 && idDs != 0xFFFF)
            message = UnknownId("DSPIC", idDs);
        else
            message = kNoTarget;
        // The families are queried again, and any answer other than 3 appends the firmware-update
        // hint. A failed query leaves the message as it is.
        try {
            if (zuvcommands::GetSupportedFamilies() != 3)
                message += std::string("\r\n") +
                           "Make sure you update the ICD to firmware that supports the target" +
                           "\n\r" + "chip's device family.";
        } catch (const EICDException&) {
        }
        return nullptr;
    } catch (const EICDException& e) {
        message = e.Message();
        return nullptr;
    }
}

// Uses longer timeouts than the connection path: 1000 for the version and 3000 for the link test.
bool TestIcd(uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        std::string version;
        zuvcommands::GetFirmwareVersion(1000, version);
        zuvcommands::TestRs232Link(3000);
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, std::string("ICD test failed: ") + e.what());
        return false;
    }
}

bool TestIcd1(std::string& info, int32_t infoLen, uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        std::string version;
        zuvcommands::GetFirmwareVersion(500, version);
        // The text is cut to infoLen characters, and a negative infoLen yields an empty string.
        info = VersionText(version).substr(0, static_cast<size_t>(std::max(infoLen, 0)));
        zuvcommands::TestRs232Link(3000);
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, std::string("ICD test failed: ") + e.what());
        return false;
    }
}

bool TestTarget(std::string& targetName, uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        std::string message;
        icdchips::TFPIC* chip = DetectTarget(false, message);
        const std::string& forced = State().ForcedPartName;
        // With a forced part, no chip means the factory does not know the forced name, so the
        // not-supported text replaces DetectTarget's message.
        if (!chip) {
            StoreError(errBuf, maxLen, forced.empty() ? message : kNotSupported);
            return false;
        }
        targetName = chip->GetPartName();
        // A forced part whose device record name differs from the forced name fails, although
        // targetName has already been filled in.
        if (!forced.empty() && forced != chip->DeviceRecord.Name()) {
            StoreError(errBuf, maxLen,
                       "The ICD's advanced options has selected a different chip thanthe one "
                       "detected. A " +
                           targetName + " was detected");
            return false;
        }
        return true;
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, "Could not test target: " + e.Message());
        return false;
    }
}

bool GetTargetName(bool prepare, std::string& targetName, uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        std::string message;
        icdchips::TFPIC* chip = DetectTarget(prepare, message);
        if (!chip) {
            targetName.clear();
            // kNoTarget replaces whatever message DetectTarget produced.
            StoreError(errBuf, maxLen, kNoTarget);
            return false;
        }
        targetName = chip->GetPartName();
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, e.what());
        return false;
    }
}

bool ForceChip(const std::string& partName, uint8_t* errBuf, int32_t maxLen) {
    // The new name is set before detection because DetectTarget reads it. An empty name just
    // clears the forced part with no ICD traffic, and a failed detection restores the previous
    // name.
    const std::string old = State().ForcedPartName;
    State().ForcedPartName = partName;
    if (partName.empty()) return true;
    std::string message;
    if (!DetectTarget(false, message)) {
        State().ForcedPartName = old;
        StoreError(errBuf, maxLen, kNotSupported);
        return false;
    }
    return true;
}

bool ReadRevision(uint8_t& revision, uint8_t* errBuf, int32_t maxLen) {
    // Taken up front for the reset path, which must return the ICD to this rate.
    const int baud = PortBaud();
    hexfile::memdata block;
    bool responds = true;
    try {
        EnsureIcdResponds();
    } catch (const std::exception&) {
        responds = false;
    }
    // When the ICD answers, a failed EEPROM read is not an error: the block is emptied and the
    // revision becomes 255. When it does not answer, the reset path must succeed or the call
    // fails.
    if (responds) {
        try {
            zuvcommands::ReadIcdEeprom(0, 1, block);
        } catch (const std::exception&) {
            block = {};
        }
    } else {
        try {
            comdeviceu::PulseIcdReset();
            zuvll::WaitForIcdAnnouncement();
            zuvcommands::ReadIcdEeprom(0, 1, block);
            zuvcommands::ChangeBaudRate(baud, 500);
        } catch (const std::exception& e) {
            StoreError(errBuf, maxLen,
                       std::string("Could not read the revision number: ") + e.what());
            return false;
        }
    }
    revision = block.Data.empty() ? 255 : block.Data[0];
    return true;
}

bool WriteRevision(uint8_t revision, uint8_t* errBuf, int32_t maxLen) {
    const int baud = PortBaud();
    hexfile::memdata block;
    block.Address = 0;
    block.Data = {revision};
    // The write is tried without a responsiveness check. Any failure falls through to one retry
    // after resetting the ICD, which then returns to the saved rate.
    try {
        zuvcommands::WriteIcdEeprom(block);
        return true;
    } catch (const std::exception&) {
    }
    try {
        comdeviceu::PulseIcdReset();
        zuvll::WaitForIcdAnnouncement();
        zuvcommands::WriteIcdEeprom(block);
        zuvcommands::ChangeBaudRate(baud, 500);
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, std::string("Could not write the revision number: ") + e.what());
        return false;
    }
}

bool HoldReset(uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        zuvcommands::HoldTargetReset();
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, std::string("Could not hold reset: ") + e.what());
        return false;
    }
}

bool ReleaseReset(uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        std::string message;
        // Release is refused unless a target can be detected; the throw is caught below and given
        // the release prefix.
        if (!DetectTarget(false, message)) throw EICDException(kNoTarget);
        zuvcommands::ReleaseTargetReset();
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, std::string("Could not release reset: ") + e.what());
        return false;
    }
}

// Unlike ReleaseReset, there is no target detection. ROM access mode 0, index 0 is selected and
// the programming voltage applied before the reset is released.
bool PowerAndRelease(uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        zuvcommands::SetTargetRomAccess(0, 0);
        ProgrammingVoltageForTarget();
        zuvcommands::ReleaseTargetReset();
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, std::string("Could not release reset: ") + e.what());
        return false;
    }
}

bool GetSupportedTargets(uint8_t& families, uint8_t& raw, uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        raw = zuvcommands::GetSupportedFamilies();
        families = 0;
        // Raw bits 1, 2 and 4 map to 0x02, 0x04 and 0x10, so raw 5 gives families 0x12 (PIC16 and
        // dsPIC).
        if (raw & 1) families |= 0x02;
        if (raw & 2) families |= 0x04;
        if (raw & 4) families |= 0x10;
        return true;
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.Message());
        return false;
    }
}

bool GetDeviceIds(uint8_t mask, std::string& text, int32_t textLen, uint8_t* errBuf,
                  int32_t maxLen) {
    try {
        EnsureIcdResponds();
        ProgrammingVoltageForTarget();
        comdeviceu::Delay(1000);
        std::string out;
        // Uses the same reads as DetectTarget, each written as NAME=hex followed by CR LF. A mask
        // of 0x06 yields the PIC16 and PIC18 lines.
        if (mask & 0x02) out += "PIC16=" + Hex4(ReadId(0, 0, 0x2006, 2)) + "\r\n";
        if (mask & 0x04) out += "PIC18=" + Hex4(ReadId(1, 7, 0x3FFFFE, 2)) + "\r\n";
        if (mask & 0x10) out += "DSPIC=" + Hex4(ReadId(2, 34, 0xFF0000, 3)) + "\r\n";
        zuvcommands::ProgrammingVoltageOff();
        // The text is capped at 255 characters, then at textLen, and a negative textLen gives an
        // empty string.
        out = out.substr(0, 255);
        text = out.substr(0, static_cast<size_t>(std::max(textLen, 0)));
        return true;
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.Message());
        return false;
    }
}

bool ReadTargetVddIcd(double& volts, uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        zuvcommands::TSignalStates s{};
        zuvcommands::ReportSignalStates(s);
        // The fourth signal state is the supply reading, counted in steps of cmdutil::kVddPerStep
        // volts.
        volts = s[3] * cmdutil::kVddPerStep;
        return true;
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.Message());
        return false;
    }
}

bool ReadTargetVddVorka(uint8_t source, double& volts, uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        // The Vorka reports hundredths of a volt, so 330 gives 3.3.
        volts = zuvcommands::VorkaReadVdd(source) / 100.0;
        return true;
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.Message());
        return false;
    }
}

bool SetProgrammingVoltage(uint8_t on, uint8_t* errBuf, int32_t maxLen) {
    try {
        EnsureIcdResponds();
        // Switching on waits 500 after applying the voltage, then selects ROM access mode 0, index
        // 0. Switching off just drops the voltage.
        if (on != 0) {
            ProgrammingVoltageForTarget();
            comdeviceu::Delay(500);
            zuvcommands::SetTargetRomAccess(0, 0);
        } else {
            zuvcommands::ProgrammingVoltageOff();
        }
        return true;
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.Message());
        return false;
    }
}

}  // namespace icdconnect
