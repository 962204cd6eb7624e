// The DBG_* exports that both driver builds share: each takes its guard
// (lock, connection check, kind of ICD) through the export frame and hands
// the work to its operation. Nothing raised inside reaches the host: every
// body runs under Guarded or RunLocked, or catches for itself where the
// export has no error text.
#include <algorithm>
#include <cstring>
#include <functional>
#include <span>
#include <string>

#include "abi/zuvicd.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/debugcapable.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/exports/comdiag.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icdfirmware.h"
#include "icddriver/exports/icdproduction.h"
#include "icddriver/exports/icdprogram.h"
#include "icddriver/exports/llprocessor.h"
#include "icddriver/exports/tavilauncher.h"
#include "icddriver/exports/zuvicdexports.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/debuglog.h"
#include "icddriver/link/zuvll.h"
#include "icddriver/serial/comport.h"

using namespace zuvicdimp;

namespace zuvicdexports {

void StoreText(const std::string& text, uint8_t* buf, int32_t maxLen) {
    const size_t limit = static_cast<size_t>(std::clamp<int32_t>(maxLen, 0, 255));
    ToShortString(std::string_view(text).substr(0, std::min(text.size(), limit)), buf);
}

bool RefuseWhileBusy(uint8_t* errBuf, int32_t maxLen) {
    if (comdeviceu::BusyFlag == 0) return false;
    StoreError(errBuf, maxLen, BusyMessage());
    return true;
}

}  // namespace zuvicdexports

using namespace zuvicdexports;

namespace {

// The kinds that kind 0 serves beside the maker's ICD and programmer.
constexpr TIcdTypes kWithNone = kIcdAndVorka | IcdTypeBit(itNone);

}  // namespace

extern "C" {

// --- Library and connection ---

uint8_t DBG_SET_DIRECTORY(void) {
    LoadLibraryOnce();
    try {
        // devicesp.dat only when it is strictly newer than devices.dat (or
        // devices.dat is missing).
        pc_chipr::SetDeviceDb(pc_dirs::DeviceDbPath(true));
    } catch (...) {
    }
    return 1;
}

uint8_t DBG_IS_PORT_AVALIBLE(int32_t Port) {
    LoadLibraryOnce();
    try {
        return comport::IsComPortAvailable(Port) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

uint8_t DBG_LAUNCH_CONFIGURATION(const uint8_t* Dir, TConnectionSettings* Settings, uint8_t* ErrBuf,
                                 int32_t MaxLen) {
    LoadLibraryOnce();
    // It takes no lock, but it would close the port under a running call.
    if (RefuseWhileBusy(ErrBuf, MaxLen)) return 0;
    return Guarded(ErrBuf, MaxLen, [&] {
        TConnectionSettings settings{};
        if (!tavilauncher::LaunchConfiguration(FromShortString(Dir), settings, ErrBuf, MaxLen))
            return false;
        if (Settings) *Settings = settings;
        return true;
    });
}

uint8_t DBG_SET_WARNING_CALLBACK(TZuvWarningCallback Callback, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked(
        "DBG_SET_WARNING_CALLBACK", ErrBuf, MaxLen, kEveryIcdType,
        [&] {
            State().WarningCallback = Callback;
            return true;
        },
        false);
}

uint8_t DBG_LOCK(void) {
    LoadLibraryOnce();
    return comdeviceu::BusyFlag;
}

uint8_t DBG_GET_SUPPORTED_TARGETS(uint8_t* Families, uint8_t* Raw, uint8_t* ErrBuf,
                                  int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_GET_SUPPORTED_TARGETS", ErrBuf, MaxLen, kEveryIcdType, [&] {
        uint8_t families = 0, raw = 0;
        if (!icdconnect::GetSupportedTargets(families, raw, ErrBuf, MaxLen)) return false;
        if (Families) *Families = families;
        if (Raw) *Raw = raw;
        return true;
    });
}

uint8_t DBG_STARTLOG(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Guarded(ErrBuf, MaxLen, [] {
        debuglog::DebugLog().Start();
        return true;
    });
}

uint8_t DBG_FINISHLOG(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Guarded(ErrBuf, MaxLen, [] {
        debuglog::DebugLog().Finish();
        return true;
    });
}

// --- ICD maintenance ---

uint8_t DBG_TEST_ICD(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_TEST_ICD", ErrBuf, MaxLen, kIcdAndVorka,
                     [&] { return icdconnect::TestIcd(ErrBuf, MaxLen); });
}

uint8_t DBG_TEST_ICD1(uint8_t* IcdInfo, int32_t InfoLen, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_TEST_ICD1", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        std::string info;
        if (!icdconnect::TestIcd1(info, InfoLen, ErrBuf, MaxLen)) return false;
        StoreText(info, IcdInfo, InfoLen);
        return true;
    });
}

uint8_t DBG_ICD_RESET(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_ICD_RESET", ErrBuf, MaxLen, kEveryIcdType, [] {
        comdeviceu::PulseIcdReset();
        return true;
    });
}

// Also without a connection: the tests are for the ICD that would not
// connect.
uint8_t DBG_TEST_COMM(int32_t Port, uint8_t* Report, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked(
        "DBG_TEST_COMM", Report, MaxLen, kEveryIcdType,
        [&] { return comdiag::TestCommunication(Port, Report, MaxLen); }, false);
}

uint8_t DBG_READ_REVISION(uint8_t* Revision, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_READ_REVISION", ErrBuf, MaxLen, kIcdAndVorka | IcdTypeBit(itNeedsReload),
                     [&] {
                         if (State().IcdType == itVorka) {
                             if (zuvll::VorkaBootloaderPresent && Revision)
                                 *Revision = zuvll::BootloaderRevision;
                             // Without its boot loader the programmer keeps
                             // no revision byte to report.
                             return true;
                         }
                         if (zuvll::IcdBootloaderPresent) {
                             if (Revision) *Revision = zuvll::BootloaderRevision;
                             return true;
                         }
                         uint8_t revision = 0;
                         if (!icdconnect::ReadRevision(revision, ErrBuf, MaxLen)) return false;
                         if (Revision) *Revision = revision;
                         return true;
                     });
}

uint8_t DBG_WRITE_REVISION(uint8_t Revision, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_WRITE_REVISION", ErrBuf, MaxLen, IcdTypeBit(itZuvIcd),
                     [&] { return icdconnect::WriteRevision(Revision, ErrBuf, MaxLen); });
}

uint8_t DBG_UPDATE_FIRMWARE(const uint8_t* FileName, TZuvProgressCallback Progress, uint8_t* ErrBuf,
                            int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_UPDATE_FIRMWARE", ErrBuf, MaxLen,
                     kEveryIcdType & ~IcdTypeBit(itUnexpected), [&] {
                         return icdfirmware::UpdateFirmware(FromShortString(FileName),
                                                            WrapProgress(Progress), ErrBuf, MaxLen);
                     });
}

uint8_t DBG_START_BOOTLOADER(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_START_BOOTLOADER", ErrBuf, MaxLen, IcdTypeBit(itZuvIcd),
                     [&] { return icdfirmware::StartBootloader(ErrBuf, MaxLen); });
}

uint8_t DBG_SEND_LL_COMMAND(int32_t Command, const uint8_t* Params, uint8_t* Result,
                            int32_t ResultLen, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked(
        "DBG_SEND_LL_COMMAND", ErrBuf, MaxLen, kEveryIcdType,
        [&] {
            return llprocessor::LLProcessor().Execute(Command, FromShortString(Params), Result,
                                                      ResultLen, ErrBuf, MaxLen);
        },
        false);
}

uint8_t DBG_TEST_PRODUCTION(uint8_t Test, uint8_t Option, uint8_t* OutText, int32_t OutLen,
                            uint8_t* CurrentMa, uint8_t* Analog0, uint8_t* Analog1, uint8_t* ErrBuf,
                            int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_TEST_PRODUCTION", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        std::string text;
        uint8_t current = CurrentMa ? *CurrentMa : 0;
        uint8_t analog0 = Analog0 ? *Analog0 : 0;
        uint8_t analog1 = Analog1 ? *Analog1 : 0;
        const bool ok = icdproduction::TestProduction(Test, Option, text, current, analog0, analog1,
                                                      ErrBuf, MaxLen);
        if (ok && !text.empty()) StoreText(text, OutText, OutLen);
        if (CurrentMa) *CurrentMa = current;
        if (Analog0) *Analog0 = analog0;
        if (Analog1) *Analog1 = analog1;
        return ok;
    });
}

// --- Target identification and programming ---

uint8_t DBG_TEST_TARGET(uint8_t* TargetName, int32_t NameLen, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_TEST_TARGET", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        std::string name;
        if (!icdconnect::TestTarget(name, ErrBuf, MaxLen)) return false;
        StoreText(name, TargetName, NameLen);
        return true;
    });
}

uint8_t DBG_GET_TARGET_NAME(uint8_t* Name, int32_t NameLen, uint8_t Prepare, uint8_t* ErrBuf,
                            int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_GET_TARGET_NAME", ErrBuf, MaxLen, kWithNone, [&] {
        std::string name;
        if (State().IcdType != itNone &&
            !icdconnect::GetTargetName(Prepare != 0, name, ErrBuf, MaxLen))
            return false;
        StoreText(name, Name, NameLen);
        return true;
    });
}

uint8_t DBG_FORCE_CHIP(const uint8_t* PartName, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_FORCE_CHIP_ID", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        return icdconnect::ForceChip(FromShortString(PartName), ErrBuf, MaxLen);
    });
}

uint8_t DBG_GET_DEVICE_ID(uint8_t Family, uint8_t* Text, int32_t TextLen, uint8_t* ErrBuf,
                          int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_GET_DEVICE_ID", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        std::string text;
        if (!icdconnect::GetDeviceIds(Family, text, TextLen, ErrBuf, MaxLen)) return false;
        StoreText(text, Text, TextLen);
        return true;
    });
}

namespace {

bool Download(const char* name, const uint8_t* fileName, uint8_t* debug,
              TZuvProgressCallback progress, uint8_t* errBuf, int32_t maxLen, bool erase) {
    return RunLocked(name, errBuf, maxLen, kEveryIcdType, [&] {
        if (State().IcdType == itNone) {
            uint8_t flag = 0;
            const bool ok = icdprogram::McDownloadToTarget(FromShortString(fileName), flag,
                                                           WrapProgress(progress), errBuf, maxLen);
            if (debug) *debug = flag;
            return ok;
        }
        uint8_t flag = debug ? *debug : 0;
        const bool ok = icdprogram::DownloadToTarget(FromShortString(fileName), flag,
                                                     WrapProgress(progress), erase, errBuf, maxLen);
        if (debug) *debug = flag;
        return ok;
    });
}

}  // namespace

uint8_t DBG_DOWNLOAD_TO_TARGET(const uint8_t* FileName, uint8_t* Debug,
                               TZuvProgressCallback Progress, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return Download("DBG_DOWNLOAD_TO_TARGET", FileName, Debug, Progress, ErrBuf, MaxLen, true);
}

uint8_t DBG_DOWNLOAD_TO_TARGET1(const uint8_t* FileName, uint8_t* Debug,
                                TZuvProgressCallback Progress, uint8_t* ErrBuf, int32_t MaxLen,
                                uint8_t Erase) {
    LoadLibraryOnce();
    return Download("DBG_DOWNLOAD_TO_TARGET1", FileName, Debug, Progress, ErrBuf, MaxLen,
                    Erase != 0);
}

uint8_t DBG_VERIFY_HEX_FILE(const uint8_t* FileName, TZuvProgressCallback Progress, uint8_t* ErrBuf,
                            int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_VERIFY_HEX_FILE", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        return icdprogram::VerifyHexFile(FromShortString(FileName), WrapProgress(Progress), ErrBuf,
                                         MaxLen);
    });
}

uint8_t DBG_GET_VERIFICATION_RESULTS(char* Buffer, int32_t BufSize, uint32_t* Size, uint8_t* Msg) {
    LoadLibraryOnce();
    const uint8_t type = State().IcdType;
    if (type != itZuvIcd && type != itVorka) {
        StoreError(Msg, 255, kUnsupportedIcdType);
        return 0;
    }
    return Guarded(Msg, 255, [&] {
        std::span<char> buffer;
        if (Buffer && BufSize > 0) buffer = std::span<char>(Buffer, static_cast<size_t>(BufSize));
        int32_t size = 0;
        const bool ok = icdprogram::GetVerificationResults(buffer, size, Msg, 255);
        if (Size) *Size = static_cast<uint32_t>(size);
        return ok;
    });
}

uint8_t DBG_VERIFY_BLANK(int32_t Region, uint8_t Flag, TZuvProgressCallback Progress,
                         uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_VERIFY_BLANK", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        return icdprogram::VerifyBlank(static_cast<uint8_t>(Region), Flag != 0,
                                       WrapProgress(Progress), ErrBuf, MaxLen);
    });
}

uint8_t DBG_ERASE_CHIP(uint8_t Mode, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_ERASE_CHIP", ErrBuf, MaxLen, kIcdAndVorka,
                     [&] { return icdprogram::EraseChip(Mode, ErrBuf, MaxLen); });
}

uint8_t DBG_UPLOAD_FROM_TARGET(const uint8_t* FileName, TZuvProgressCallback Progress,
                               uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_UPLOAD_FROM_TARGET", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        return icdprogram::UploadFromTarget(FromShortString(FileName), WrapProgress(Progress),
                                            ErrBuf, MaxLen);
    });
}

uint8_t DBG_CALC_CHECKSUM(uint16_t* Checksum, TZuvProgressCallback Progress, uint8_t* ErrBuf,
                          int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_CALC_CHECKSUM", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        uint16_t sum = 0;
        if (!icdprogram::CalcChecksum(WrapProgress(Progress), sum, ErrBuf, MaxLen)) return false;
        if (Checksum) *Checksum = sum;
        return true;
    });
}

uint8_t DBG_READ_CONFIGURATION(uint8_t* Values, int32_t ValuesLen, uint8_t* Names, int32_t NamesLen,
                               uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_READ_CONFIGURATION", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        std::string values, names;
        if (!icdprogram::ReadConfigurationWords(values, ValuesLen, names, NamesLen, ErrBuf, MaxLen))
            return false;
        StoreText(values, Values, ValuesLen);
        StoreText(names, Names, NamesLen);
        return true;
    });
}

uint8_t DBG_SET_ERASE_MODE(uint8_t EraseMode, uint8_t ProgramMode, uint8_t* ErrBuf,
                           int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_SET_ERASE_MODE", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        return icdprogram::SetEraseMode(EraseMode, ProgramMode, ErrBuf, MaxLen);
    });
}

uint8_t DBG_SET_BURN_MODE(uint8_t Mode, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_SET_BURN_MODE", ErrBuf, MaxLen, kIcdAndVorka,
                     [&] { return icdprogram::SetBurnMode(Mode, ErrBuf, MaxLen); });
}

uint8_t DBG_SET_PROGRAMMING_VOLTAGE(uint8_t Level, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_SET_PROGRAMMING_VOLTAGE", ErrBuf, MaxLen, kIcdAndVorka,
                     [&] { return icdconnect::SetProgrammingVoltage(Level, ErrBuf, MaxLen); });
}

uint8_t DBG_READ_VDD(uint8_t Source, double* Vdd, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_READ_VDD", ErrBuf, MaxLen, kIcdAndVorka, [&] {
        double volts = 0;
        const bool ok = State().IcdType == itVorka
                            ? icdconnect::ReadTargetVddVorka(Source, volts, ErrBuf, MaxLen)
                            : icdconnect::ReadTargetVddIcd(volts, ErrBuf, MaxLen);
        if (ok && Vdd) *Vdd = volts;
        return ok;
    });
}

uint8_t DBG_CALIBRATE_TARGET(uint16_t* Value, double* Frequency, uint8_t* ErrBuf, int32_t MaxLen,
                             uint8_t Flag) {
    LoadLibraryOnce();
    return RunLocked("DBG_CALIBRATE_TARGET", ErrBuf, MaxLen, kEveryIcdType, [&] {
        uint16_t value = Value ? *Value : 0;
        double frequency = 0;
        if (!icdproduction::Calibrate(value, frequency, ErrBuf, MaxLen, Flag)) return false;
        if (Value) *Value = value;
        if (Frequency) *Frequency = frequency;
        return true;
    });
}

uint8_t DBG_HALT(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_HALT", ErrBuf, MaxLen, kIcdAndVorka,
                     [&] { return icdconnect::HoldReset(ErrBuf, MaxLen); });
}

uint8_t DBG_RUN(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_RUN", ErrBuf, MaxLen, kIcdAndVorka,
                     [&] { return icdconnect::ReleaseReset(ErrBuf, MaxLen); });
}

uint8_t DBG_MCLR_VDD(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return RunLocked("DBG_MCLR_VDD", ErrBuf, MaxLen, kIcdAndVorka,
                     [&] { return icdconnect::PowerAndRelease(ErrBuf, MaxLen); });
}

// --- Production programmer ---

namespace {

uint8_t VorkaLocked(const char* name, uint8_t* errBuf, int32_t maxLen,
                    const std::function<bool()>& op) {
    return RunLocked(name, errBuf, maxLen, IcdTypeBit(itVorka), op);
}

}  // namespace

uint8_t DBG_VORKA_SET_TARGET(char Pin, uint16_t Vdd, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return VorkaLocked("DBG_VORKA_SET_TARGET", ErrBuf, MaxLen,
                       [&] { return icdproduction::VorkaSetTarget(Pin, Vdd, ErrBuf, MaxLen); });
}

uint8_t DBG_VORKA_DEACTIVATE(uint8_t Status, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return VorkaLocked("DBG_VORKA_DEACTIVATE", ErrBuf, MaxLen, [&] {
        return icdproduction::VorkaDeactivateSocket(Status, ErrBuf, MaxLen);
    });
}

uint8_t DBG_VORKA_BUTTON_PRESSED(uint8_t* Pressed, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    if (!CheckConnected(ErrBuf, MaxLen)) return 0;
    // It would talk to the programmer under the running call's feet.
    if (RefuseWhileBusy(ErrBuf, MaxLen)) return 0;
    if (State().IcdType != itVorka) {
        StoreError(ErrBuf, MaxLen, kUnsupportedIcdType);
        return 0;
    }
    return Guarded(ErrBuf, MaxLen, [&] {
        uint8_t pressed = 0;
        if (!icdproduction::VorkaButtonPressed(pressed, ErrBuf, MaxLen)) return false;
        if (Pressed) *Pressed = pressed;
        return true;
    });
}

uint8_t DBG_VORKA_SET_STATUS(uint8_t Status, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return VorkaLocked("DBG_VORKA_SET_STATUS", ErrBuf, MaxLen,
                       [&] { return icdproduction::VorkaSetStatus(Status, ErrBuf, MaxLen); });
}

uint8_t DBG_VORKA_PRODUCTION(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return VorkaLocked("DBG_VORKA_PRODUCTION", ErrBuf, MaxLen,
                       [&] { return icdproduction::VorkaProduction(ErrBuf, MaxLen); });
}

uint8_t DBG_VORKA_BUTTON_CONTROL(uint8_t Enable, uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return VorkaLocked("DBG_VORKA_BUTTON_CONTROL", ErrBuf, MaxLen, [&] {
        return icdproduction::VorkaSetButtonControl(Enable, ErrBuf, MaxLen);
    });
}

uint8_t DBG_VORKA_PRODUCTION_TEST(uint8_t* ErrBuf, int32_t MaxLen) {
    LoadLibraryOnce();
    return VorkaLocked("DBG_VORKA_PRODUCTION_TEST", ErrBuf, MaxLen,
                       [&] { return icdproduction::VorkaProductionTest(ErrBuf, MaxLen); });
}

}  // extern "C"
