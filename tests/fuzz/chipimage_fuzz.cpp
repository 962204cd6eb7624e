// The chip image a download builds from a user's file: the first input byte
// picks the part (PIC16F877A, PIC10F200, PIC18F452, DSPIC30F2010: one of
// each family, all in the shipped database), the second the way in (the
// HEX loader, the chip's own LoadHexFile, the COFF loader); the rest is the
// file. Each chip first holds a good image. A file that is refused
// (damaged, a record outside the part, nothing for it) leaves that image
// as it was; a file that loads leaves no word outside the part's memories.
// The part's configuration comes from the simulated ICD, as the
// configuration check reads it.
#include <memory>
#include <stdexcept>

#include "common/partmemory.h"
#include "common/pc_chipr.h"
#include "common/pc_dirs.h"
#include "icddriver/chips/chip_dspic.h"
#include "icddriver/chips/chip_pic16.h"
#include "icddriver/chips/chip_pic18.h"
#include "icddriver/link/comdeviceu.h"
#include "icddriver/link/fileloaders.h"
#include "standins/simicd/simicdport.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

using fuzzsupport::Expect;
using icdchips::TFPIC;

constexpr const char* kParts[] = {"PIC16F877A", "PIC10F200", "PIC18F452", "DSPIC30F2010"};
// A good image of each part: a program word, and its configuration record.
constexpr const char* kGood[] = {
    ":020000000528D1\r\n:02400E00723FFF\r\n:00000001FF\r\n",
    ":020000000A0AEA\r\n:021FFE00EA0FE8\r\n:00000001FF\r\n",
    ":020000000AEF05\r\n:020000040030CA\r\n:0100010022DC\r\n:00000001FF\r\n",
    ":0400000000000000FC\r\n:00000001FF\r\n",
};

struct TSetup {
    TSetup() {
        fuzzsupport::Scratch();
        pc_dirs::ResetForTest(std::string(QEL_TEST_BASE) + "/ide/qel");
        pc_chipr::SetDeviceDb(std::string(QEL_TEST_BASE) + "/utils/devices.dat");
        fileloaders::RegisterFileLoaders();
        icd = std::make_shared<simicd::TSimIcd>();
        comdeviceu::SetIcdPort(std::make_unique<simicd::TSimIcdPort>(icd));
    }
    std::shared_ptr<simicd::TSimIcd> icd;
};

std::unique_ptr<TFPIC> Chip(const pc_chipr::TDeviceRecord& rec) {
    std::unique_ptr<TFPIC> chip;
    switch (rec.Family()) {
        case pc_chipr::TDeviceFamily::Pic18:
            chip = std::make_unique<icdchips::TFPIC18>();
            break;
        case pc_chipr::TDeviceFamily::Pic24Bit:
            chip = std::make_unique<icdchips::Tfdspic>();
            chip->DsPicAddressing = true;
            break;
        default:
            chip = std::make_unique<icdchips::TFPIC16>();
            break;
    }
    chip->SetDeviceRecord(rec);
    return chip;
}

// Loads file the chosen way; the error text, or the exception's text.
std::string Load(TFPIC& chip, int way, const std::string& file) {
    std::string error, comment;
    try {
        if (way == 1) {
            chip.LoadHexFile(file, comment, error);
        } else {
            auto loader = fileloaders::FileLoaderRegistry().LoaderFor(file);
            Expect(loader != nullptr);
            chip.LoadFile(loader.get(), error);
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    return error;
}

struct TImage {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> program, eeprom;
    std::vector<uint8_t> config;
    bool operator==(const TImage&) const = default;
};

TImage ImageOf(const TFPIC& chip) {
    TImage image;
    for (const auto& b : chip.ProgramImage) image.program.emplace_back(b.Address, b.Data);
    for (const auto& b : chip.EepromImage) image.eeprom.emplace_back(b.Address, b.Data);
    image.config = chip.ConfigBlock.Data;
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TSetup setup;
    if (size < 2) return 0;
    const size_t part = data[0] % 4;
    const int way = data[1] % 3;
    pc_chipr::TDeviceRecord rec;
    Expect(pc_chipr::FindDevice(kParts[part], rec));
    auto chip = Chip(rec);

    const std::string good = kGood[part];
    const auto goodFile = fuzzsupport::WriteFile(
        "good.hex", std::span(reinterpret_cast<const uint8_t*>(good.data()), good.size()));
    Expect(Load(*chip, 0, goodFile.string()).empty());
    const TImage before = ImageOf(*chip);

    const auto file =
        fuzzsupport::WriteFile(way == 2 ? "in.cof" : "in.hex", std::span(data + 2, size - 2));
    const std::string error = Load(*chip, way, file.string());
    if (!error.empty()) {
        // The configuration check runs on the image it was given; every
        // other refusal comes before the image is touched.
        if (error != "Bad HEX file config bits") Expect(ImageOf(*chip) == before);
        return 0;
    }
    const uint32_t eeprom = rec.DataEeBytes();
    for (const auto& b : chip->ProgramImage) {
        const auto n = static_cast<uint32_t>(b.Data.size());
        const uint32_t units = chip->DsPicAddressing ? n / 3 * 4 + n % 3 : n;
        Expect(partmemory::PlaceOf(rec, static_cast<uint32_t>(b.Address), units) ==
               partmemory::TPlace::Inside);
    }
    for (const auto& b : chip->EepromImage)
        Expect(b.Address >= 0 && uint64_t(b.Address) + b.Data.size() <= eeprom);
    return 0;
}
