#include "icddriver/exports/icdprogram.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "common/coff_dump.h"
#include "common/fuseinfo.h"
#include "common/hexfile.h"
#include "icddriver/chips/chip_icd.h"
#include "icddriver/chips/debugcapable.h"
#include "icddriver/chips/getpic.h"
#include "icddriver/chips/verifyresults.h"
#include "icddriver/exports/icdconnect.h"
#include "icddriver/exports/icdfirmware.h"
#include "icddriver/exports/zuvicdimp.h"
#include "icddriver/link/fileloaders.h"
#include "icddriver/link/icdexceptions.h"
#include "icddriver/link/zuvcommands.h"

namespace icdprogram {

using icdchips::TFPIC;
using icdexceptions::EICDException;
using pc_chipr::TDeviceFamily;
using zuvicdimp::StoreError;

namespace {

constexpr const char* kNoTargetChip = "Could not detect the target chip";

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A failure inside an operation that reaches its own end: the message goes
// to the caller and the operation answers false.
struct TFail {
    std::string message;
};

// Loads fileName into chip through the loader registry.
void LoadInto(TFPIC& chip, const std::string& fileName) {
    auto loader = fileloaders::FileLoaderRegistry().LoaderFor(fileName);
    if (!loader) throw TFail{"Unrecognized file format for file: " + fileName};
    std::string error;
    chip.LoadFile(loader.get(), error);
    if (!error.empty()) throw TFail{error};
}

// Why no chip was found, as far as the file tells the target.
std::string NoChipMessage(const std::string& fileName) {
    std::string ext = Upper(std::filesystem::path(fileName).extension().string());
    std::string part;
    if (ext == ".COF" || ext == ".O" || ext == ".OUT") {
        coff::TCoff reader;
        try {
            reader.LoadFromFile(fileName);
        } catch (const std::exception& e) {
            return "Error loading the COF file: " + fileName + ": " + e.what();
        }
        if (!reader.IsLoaded()) return "Error loading the COF file: " + fileName;
        part = reader.PartName();
    } else {
        part = hexfile::THEXLoader::ReadTrailerComment(fileName);
    }
    bool supported = true;
    if (!part.empty()) {
        uint8_t families = 0xFF;
        try {
            families = zuvcommands::GetSupportedFamilies();
        } catch (const std::exception&) {
            families = 0xFF;
        }
        const std::string name = Upper(part);
        if (name.find("PIC16") != std::string::npos)
            supported = families & 1;
        else if (name.find("PIC18") != std::string::npos)
            supported = families & 2;
        else if (name.find("DSPIC") != std::string::npos)
            supported = families & 4;
    }
    if (supported) return kNoTargetChip;
    return std::string("The ICD cannot detect the target.") + "\n\r" +
           "It may be that the firmware of the connected ICD does not support the " + "\n\r" +
           "target you are trying to program. Make sure you update to firmware that supports " +
           "\n\r" + part.substr(0, 5) + " target chips.";
}

void VoltageOffQuietly() {
    try {
        zuvcommands::ProgrammingVoltageOff();
    } catch (const std::exception&) {
    }
}

// Runs body for an operation that catches the driver's exceptions.
template <class F>
bool Run(uint8_t* errBuf, int32_t maxLen, F&& body) {
    try {
        return body();
    } catch (const TFail& f) {
        StoreError(errBuf, maxLen, f.message);
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.Message());
    }
    return false;
}

TFPIC* PreparedTarget() {
    icdconnect::EnsureIcdResponds();
    std::string message;
    TFPIC* chip = icdconnect::DetectTarget(true, message);
    if (!chip) throw TFail{message};
    return chip;
}

bool IsBandgapPart(const TFPIC& chip) {
    const std::string part = chip.GetPartName();
    return part == "PIC12F675" || part == "PIC12F629" || part == "PIC16F676" || part == "PIC16F630";
}

}  // namespace

bool DownloadToTarget(const std::string& fileName, uint8_t& debug,
                      const TProgressCallback& progress, bool erase, uint8_t* errBuf,
                      int32_t maxLen) {
    // The patches given for this download go with it, written or not: a
    // later download must never take an ID meant for an earlier chip.
    struct TDropPatches {
        ~TDropPatches() {
            if (TFPIC* chip = icdchips::GetPic().TargetChip()) chip->ClearPatches();
        }
    } dropPatches;
    bool voltageOn = false;
    try {
        icdconnect::EnsureIcdResponds();
        std::string message;
        // The detection leaves the programming voltage on from here.
        voltageOn = true;
        TFPIC* chip = icdconnect::DetectTarget(true, message);
        if (!chip) throw TFail{NoChipMessage(fileName)};

        LoadInto(*chip, fileName);
        chip->ApplyConfigMask();
        const pc_chipr::TDeviceRecord& rec = chip->DeviceRecord;
        if (rec.IcdRecordNo() != 0 && debug != 1) chip->DisableDebugBit();
        if (debug == 1 && rec.NeedsIcdChip() == 0) debug = chip->DebugBitEnabled() ? 1 : 0;
        chip->KeepBandgapBits();
        chip->SaveCalibrationWord();

        auto* debugChip = dynamic_cast<icdchips::TDebugCapable*>(chip);
        if (debug != 0 && debugChip) {
            chip->Program(progress, true, true, 0, 50, 51, 98, true);
            const TDeviceFamily family = rec.Family();
            if (family == TDeviceFamily::Pic18)
                debugChip->DownloadDebugExecutive(progress, false, true, 99, 99, 100, 100, true);
            else if (family == TDeviceFamily::Pic14Bit)
                debugChip->DownloadDebugExecutive(progress, false, true, 99, 99, 100, 100, false);
            debug = 1;
        } else {
            chip->ProgramAll(progress, true, true, erase);
        }
        chip->RestoreCalibrationWord();
        chip->WriteConfiguration();
    } catch (const std::exception& e) {
        // Never leave the target at programming voltage after a failure.
        if (voltageOn) VoltageOffQuietly();
        StoreError(errBuf, maxLen, e.what());
        return false;
    } catch (const TFail& f) {
        if (voltageOn) VoltageOffQuietly();
        StoreError(errBuf, maxLen, f.message);
        return false;
    }
    try {
        zuvcommands::ProgrammingVoltageOff();
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, e.what());
        return false;
    }
    return true;
}

bool McDownloadToTarget(const std::string& fileName, uint8_t& debug,
                        const TProgressCallback& progress, uint8_t* errBuf, int32_t maxLen) {
    icdfirmware::McEnsureResponds();
    // A chip of its own for this download, with the regions the host chose.
    icdchips::TFMCTARGET chip;
    chip.Flags = icdchips::GetPic().Flags;
    std::string comment, error;
    try {
        chip.LoadHexFile(fileName, comment, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty()) {
        StoreError(errBuf, maxLen, error);
        return false;
    }
    debug = 0;
    try {
        chip.ProgramAll(progress, true, true, true);
        // The ICD keeps a program-memory write open until it is told the
        // write has ended; leaving it open would lose the last words.
        if ((chip.Flags & icdchips::mfProgram) && chip.ProgramImageSize() > 0) chip.EndRomWrite();
    } catch (const EICDException& e) {
        StoreError(errBuf, maxLen, e.what());
        return false;
    }
    return true;
}

bool EraseChip(uint8_t mode, uint8_t* errBuf, int32_t maxLen) {
    return Run(errBuf, maxLen, [&] {
        std::string message;
        TFPIC* chip = icdconnect::DetectTarget(true, message);
        if (!chip) throw TFail{message};
        chip->SaveCalibrationWord();
        const bool bandgap = IsBandgapPart(*chip);
        if (bandgap) chip->ReadConfiguration();
        chip->BeginRead(0);
        const bool dsPic = chip->DeviceRecord.Family() == TDeviceFamily::Pic24Bit;
        switch (mode) {
            case 0:
                if (!dsPic) zuvcommands::EraseTarget(0);
                break;
            case 1:
                if (!dsPic) zuvcommands::EraseTarget(1);
                break;
            case 2:
                if ((chip->Flags & icdchips::mfAll) == icdchips::mfAll) zuvcommands::EraseTarget(2);
                if ((chip->Flags & icdchips::mfProgram) && !dsPic) zuvcommands::EraseTarget(0);
                if ((chip->Flags & icdchips::mfEeprom) && !dsPic) zuvcommands::EraseTarget(1);
                break;
            default:
                break;
        }
        chip->RestoreCalibrationWord();
        if (bandgap) chip->RestoreBandgapBits();
        zuvcommands::ProgrammingVoltageOff();
        return true;
    });
}

bool VerifyHexFile(const std::string& fileName, const TProgressCallback& progress, uint8_t* errBuf,
                   int32_t maxLen) {
    return Run(errBuf, maxLen, [&] {
        TFPIC* chip = PreparedTarget();
        LoadInto(*chip, fileName);
        chip->ApplyConfigMask();
        chip->KeepBandgapBits();
        // Only the debug bit may differ: a download sets it as its session
        // needs, whatever the file says.
        chip->VerifyAll(progress, true, true, true, true);
        return true;
    });
}

bool GetVerificationResults(std::span<char> buffer, int32_t& size, uint8_t* errBuf,
                            int32_t maxLen) {
    auto& results = icdchips::VerificationResults();
    const std::string text = results.ReportText();
    size = static_cast<int32_t>(text.size() + (text.empty() ? 0 : 1));
    if (buffer.empty()) return true;
    if (buffer.size() < static_cast<size_t>(size)) {
        StoreError(errBuf, maxLen, "Internal memory error in function: GetVerificationResultsZUV");
        return false;
    }
    std::memcpy(buffer.data(), text.data(), text.size());
    if (text.size() < buffer.size()) buffer[text.size()] = '\0';
    results.Clear();
    return true;
}

bool VerifyBlank(uint8_t region, bool canCancel, const TProgressCallback& progress, uint8_t* errBuf,
                 int32_t maxLen) {
    return Run(errBuf, maxLen, [&] {
        TFPIC* chip = PreparedTarget();
        if (region == 1)
            chip->BlankImage();
        else if (region == 2)
            chip->BlankProgramImage();
        else if (region == 3)
            chip->BlankEepromImage();
        chip->VerifyAll(progress, canCancel, true, true);
        return true;
    });
}

bool ReadConfigurationWords(std::string& values, int32_t valuesLen, std::string& fuses,
                            int32_t fusesLen, uint8_t* errBuf, int32_t maxLen) {
    return Run(errBuf, maxLen, [&] {
        TFPIC* chip = PreparedTarget();
        chip->ReadConfiguration();
        hexfile::memdata block;
        chip->GetConfigBlock(block);
        std::string fuseText;
        // A 24-bit part's word is three bytes, the upper one unimplemented.
        const size_t width = chip->DeviceRecord.Family() == TDeviceFamily::Pic24Bit ? 3 : 2;
        for (size_t i = 0; i + 1 < block.Data.size(); i += width) {
            const uint16_t word = static_cast<uint16_t>(block.Data[i] | block.Data[i + 1] << 8);
            fuseText += fuseinfo::FuseNamesForConfigWord(chip->DeviceRecord,
                                                         static_cast<uint8_t>(i / width + 1), word);
        }
        std::replace(fuseText.begin(), fuseText.end(), ' ', '\t');
        const size_t first = fuseText.find_first_not_of(" \t");
        const size_t last = fuseText.find_last_not_of(" \t");
        fuseText = first == std::string::npos ? "" : fuseText.substr(first, last - first + 1);
        std::string valueText;
        for (size_t i = 0; i < block.Data.size(); ++i) {
            if (i) valueText += '\t';
            valueText += icdexceptions::Hex2(block.Data[i]);
        }
        values = valueText.substr(0, static_cast<size_t>(std::max(valuesLen, 0)));
        fuses = fuseText.substr(0, 255).substr(0, static_cast<size_t>(std::max(fusesLen, 0)));
        return true;
    });
}

bool UploadFromTarget(const std::string& fileName, const TProgressCallback& progress,
                      uint8_t* errBuf, int32_t maxLen) {
    return Run(errBuf, maxLen, [&] {
        icdconnect::EnsureIcdResponds();
        std::string message;
        TFPIC* chip = icdconnect::DetectTarget(true, message);
        if (!chip) throw TFail{kNoTargetChip};
        // The data EEPROM alone, of a part that has none or whose model
        // reads none (a 24-bit part's), would be a file that holds nothing.
        if (chip->DeviceLoaded && (chip->Flags & icdchips::mfAll) == icdchips::mfEeprom) {
            if (chip->DeviceRecord.DataEeBytes() == 0)
                throw TFail{"The " + chip->GetPartName() + " has no data EEPROM: nothing was read"};
            if (chip->DsPicAddressing)
                throw TFail{"The data EEPROM of the " + chip->GetPartName() +
                            " cannot be read back: nothing was read"};
        }
        chip->FileName = std::filesystem::path(fileName).filename().string();
        chip->ReadTarget(progress, true, true);
        if (!chip->SaveHexFile(fileName)) throw TFail{"Could not open file: " + fileName};
        return true;
    });
}

bool CalcChecksum(const TProgressCallback& progress, uint16_t& checksum, uint8_t* errBuf,
                  int32_t maxLen) {
    return Run(errBuf, maxLen, [&] {
        icdconnect::EnsureIcdResponds();
        std::string message;
        TFPIC* chip = icdconnect::DetectTarget(true, message);
        if (!chip) throw TFail{kNoTargetChip};
        chip->FileName = "Checksum";
        chip->ReadTarget(progress, true, false);
        // The read-back has left programming mode; the part answers for its
        // configuration only inside it.
        chip->BeginRead(0);
        chip->ReadConfiguration();
        chip->ExitProgrammingMode();
        checksum = chip->Checksum();
        return true;
    });
}

namespace {

template <class F>
bool Patch(const char* prefix, uint8_t* errBuf, int32_t maxLen, F&& add) {
    try {
        icdconnect::EnsureIcdResponds();
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, std::string("Communication failed ") + e.what());
        return false;
    }
    try {
        TFPIC* chip = icdchips::GetPic().TargetChip();
        if (!chip) throw EICDException("Could not detect target chip");
        add(*chip);
        return true;
    } catch (const std::exception& e) {
        StoreError(errBuf, maxLen, prefix + std::string(e.what()));
        return false;
    }
}

}  // namespace

bool ModifyRom(uint32_t address, std::span<const uint16_t> words, uint8_t* errBuf, int32_t maxLen) {
    return Patch("Could not modify ROM: ", errBuf, maxLen, [&](TFPIC& chip) {
        std::vector<uint8_t> bytes;
        for (uint16_t w : words) {
            bytes.push_back(static_cast<uint8_t>(w));
            bytes.push_back(static_cast<uint8_t>(w >> 8));
        }
        chip.AddRomPatch(address, bytes);
    });
}

bool ModifyEeprom(uint32_t address, std::span<const uint8_t> bytes, uint8_t* errBuf,
                  int32_t maxLen) {
    return Patch("Could not modify EEPROM: ", errBuf, maxLen,
                 [&](TFPIC& chip) { chip.AddEepromPatch(address, bytes); });
}

bool SetEraseMode(uint8_t eraseMode, uint8_t programMode, uint8_t* errBuf, int32_t maxLen) {
    constexpr const char* kProgramMode = "This program mode is not supported for this chip";
    constexpr const char* kEraseMode =
        "This erase mode cannot be used with the programming mode selected";
    if (programMode != 0 && programMode != 1) return true;
    // Program only never goes with no erase, whatever the chip.
    if (programMode == 0 && eraseMode == 2) {
        StoreError(errBuf, maxLen, kEraseMode);
        return false;
    }
    auto& factory = icdchips::GetPic();
    if (TFPIC* chip = factory.TargetChip()) {
        const auto& rec = chip->DeviceRecord;
        const uint8_t algorithm = rec.ProgrammingAlgorithm();
        if (programMode == 1) {
            if (rec.ThreeVoltProgramming() == 0 && algorithm != 10) {
                StoreError(errBuf, maxLen, kProgramMode);
                return false;
            }
            if (algorithm == 9 && eraseMode == 2) {
                StoreError(errBuf, maxLen, kEraseMode);
                return false;
            }
        } else {
            if (eraseMode == 2) {
                StoreError(errBuf, maxLen, kEraseMode);
                return false;
            }
            if (algorithm == 10) {
                StoreError(errBuf, maxLen, kProgramMode);
                return false;
            }
        }
    }
    // Stored even without a current chip, so the next chip the factory makes
    // takes the user's choice instead of the defaults.
    factory.SetProgramMode(programMode);
    factory.SetEraseMode(eraseMode);
    return true;
}

bool SetBurnMode(uint8_t regions, uint8_t* /*errBuf*/, int32_t /*maxLen*/) {
    icdchips::GetPic().SetFlags(regions);
    return true;
}

}  // namespace icdprogram
