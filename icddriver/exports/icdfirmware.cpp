#include "icddriver/exports/icdfirmware.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/hexfile.h"
#include "icddriver/chips/chip_icd.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/applicationinfo.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/mccommands.h"
#include "icddriver/link/mcll.h"
#include "icddriver/link/zuvcommands.h"
#include "icddriver/link/zuvll.h"
#include "platform/filelimit.h"

namespace icdfirmware {

using icdexceptions::EICDException;
using icdexceptions::EICDZUVBadRsp;
using zuvicdimp::State;
using zuvicdimp::StoreError;

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsBootloaderFile(const std::string& fileName) {
    return Lower(std::filesystem::path(fileName).filename().string()) == kBootloaderFile;
}

// The file's whole text trimmed, and its last line; false when it cannot be read.
bool ReadLastLine(const std::string& fileName, std::string& line) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return false;
    std::string s = text.str();
    auto blank = [](unsigned char c) { return c <= ' '; };
    while (!s.empty() && blank(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t from = 0;
    while (from < s.size() && blank(static_cast<unsigned char>(s[from]))) ++from;
    s.erase(0, from);
    const size_t nl = s.find_last_of("\r\n");
    line = nl == std::string::npos ? s : s.substr(nl + 1);
    return true;
}

// Pulses the reset and expects the bootloader's announcement; a different
// packet gets one more try.
void EnterBootloader(bool vorka) {
    for (int attempt = 0;; ++attempt) {
        comdeviceu::PulseIcdReset();
        comdeviceu::Delay(1000);
        try {
            if (vorka)
                zuvll::ExpectVorkaBootloader();
            else
                zuvll::ExpectIcdBootloader();
            return;
        } catch (const EICDZUVBadRsp&) {
            if (attempt == 1)
                throw EICDZUVBadRsp(vorka ? "Cannot reset Vorka." : "Cannot reset ICD.");
        }
    }
}

// The maker's firmware onto Microchip's ICD: its bootloader first, then a
// new connection to what now answers as the maker's ICD, then the file.
// The export's lock stays taken throughout.
bool UpdateMicrochipIcd(const std::string& fileName, const icdchips::TProgressCallback& progress,
                        uint8_t* errBuf, int32_t maxLen) {
    const std::filesystem::path bootloader =
        applicationinfo::ApplicationInfo().ExeName().parent_path() / kBootloaderFile;
    if (!UpdateFirmware(bootloader.string(), progress, errBuf, maxLen)) return false;
    if (!zuvicdimp::Reestablish(errBuf, maxLen)) return false;
    // The new connection says the firmware needs reloading: that is what
    // comes next, so the note does not outlive a successful update.
    StoreError(errBuf, maxLen, "");
    return UpdateFirmware(fileName, progress, errBuf, maxLen);
}

}  // namespace

void McEnsureResponds() {
    try {
        mcll::SendMcCommand(0x6300);
        mcll::ExpectMcEcho(0x6300, 500);
        return;
    } catch (const EICDException&) {
    }
    // The reset pulse sets the port to 19200 baud: the ICD is brought back
    // to the rate the port had before it.
    const int baud = comdeviceu::IcdPort() ? comdeviceu::IcdPort()->BaudRate() : 19200;
    try {
        comdeviceu::PulseIcdReset();
        mccommands::McSetBaudRate(baud);
        mccommands::McInitializeIcd(500);
        comdeviceu::Delay(500);
    } catch (const EICDException&) {
    }
}

bool UpdateFirmware(const std::string& fileName, const icdchips::TProgressCallback& progress,
                    uint8_t* errBuf, int32_t maxLen) {
    const uint8_t type = State().IcdType;
    const bool bootloaderFile = IsBootloaderFile(fileName);
    // Every step below reads the file whole.
    try {
        platform::CheckFileSize(fileName, hexfile::kMaxFileBytes, hexfile::kFileKind);
    } catch (const platform::EFileRefused& e) {
        StoreError(errBuf, maxLen, e.what());
        return false;
    }
    try {
        if (type != zuvicdimp::itNone) {
            icdconnect::EnsureIcdResponds();
        } else {
            McEnsureResponds();
            if (hexfile::THEXLoader::HasTrailerComment(fileName) && !bootloaderFile)
                return UpdateMicrochipIcd(fileName, progress, errBuf, maxLen);
        }
        if (type == zuvicdimp::itVorka)
            EnterBootloader(true);
        else if (type == zuvicdimp::itZuvIcd && zuvll::IcdBootloaderPresent)
            EnterBootloader(false);
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.what());
        return false;
    }

    icdchips::TFPIC* chip = icdchips::GetPic().IcdChip(type);
    if (!chip) {
        StoreError(errBuf, maxLen, "The current device does not support this operation");
        return false;
    }
    auto* zuv = dynamic_cast<icdchips::TFZUVICD*>(chip);
    if (zuv) {
        std::string last;
        if (!ReadLastLine(fileName, last)) {
            StoreError(errBuf, maxLen, "Could not open file: " + fileName);
            return false;
        }
        zuv->SetPic18Firmware(Upper(last).find("PIC18") != std::string::npos);
        zuv->SetIcdType(type);
    }
    std::string comment, error;
    try {
        chip->LoadHexFile(fileName, comment, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) {
        StoreError(errBuf, maxLen, error);
        return false;
    }
    // Without the PIC18 line the addresses would be halved and written in
    // the wrong places: a file holding PIC18 places is refused instead.
    if (zuv && zuv->HeldPic18Records) {
        StoreError(errBuf, maxLen,
                   "The firmware file holds PIC18 addresses but its last line does not name "
                   "PIC18: " +
                       fileName);
        return false;
    }
    // A file without program data would leave the ICD as it was while the
    // update answered success.
    if (chip->ProgramImageSize() == 0) {
        StoreError(errBuf, maxLen, "The firmware file holds no program data: " + fileName);
        return false;
    }
    chip->SplitBlocks(icdchips::TFZUVICD::kBlockBytes);
    chip->ToDeviceAddresses();

    try {
        chip->ProgramAll(progress, !bootloaderFile, true, true);
        if ((type == zuvicdimp::itVorka || type == zuvicdimp::itFirmwareFailed) &&
            zuvll::VorkaBootloaderPresent) {
            zuvcommands::StartVorkaFirmware();
            icdconnect::EnsureIcdResponds();
        } else if ((type == zuvicdimp::itZuvIcd || type == zuvicdimp::itFirmwareFailed) &&
                   zuvll::IcdBootloaderPresent) {
            zuvcommands::StartIcdFirmware();
            icdconnect::EnsureIcdResponds();
        }
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.what());
        return false;
    }
    return true;
}

bool StartBootloader(uint8_t* errBuf, int32_t maxLen) {
    try {
        icdconnect::EnsureIcdResponds();
        zuvcommands::StartFirmwareReload(1000, State().IcdType);
        return true;
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.what());
        return false;
    }
}

}  // namespace icdfirmware
